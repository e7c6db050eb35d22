#include "TestSprites.h"

#include "Files/Motion/Motion_Geometry.h"

bool Sprite_GetCollisionBounds(int spriteIndex, SpriteCollisionBounds* out) {
    switch (spriteIndex) {
        case kSprite16:
            *out = {0, 0, 15, 15, 0, 0};
            return true;
        case kSprite16Centre:
            *out = {0, 0, 15, 15, 8, 8};
            return true;
        case kSprite32x8:
            *out = {0, 0, 31, 7, 0, 0};
            return true;
        default:
            return false;
    }
}
