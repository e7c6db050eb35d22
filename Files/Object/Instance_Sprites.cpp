/*
 * Points each slot of the sprite call table at its Sprite_ function, for the global table during
 * static initialisation.
 */
#include "Files/Object/Instance_Sprites.h"

void InstanceSpriteServices_Defaults(InstanceSpriteServices& s) {
    s.bounds = &Sprite_GetCollisionBounds;
    s.frameCount = &Sprite_GetFrameCount;
    s.collisionKind = &Sprite_GetCollisionKind;
    s.collideSprite = &Sprite_CollideSprite;
    s.collideRectangle = &Sprite_CollideRectangle;
    s.collideEllipse = &Sprite_CollideEllipse;
    s.collideLine = &Sprite_CollideLine;
    s.collidePoint = &Sprite_CollidePoint;
}

// Another source file's static initialiser may run first and find these slots still null.
InstanceSpriteServices g_InstanceSprites = [] {
    InstanceSpriteServices s{};
    InstanceSpriteServices_Defaults(s);
    return s;
}();
