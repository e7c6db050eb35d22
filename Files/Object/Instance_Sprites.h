// The calls of the sprite table that instance geometry makes, in one table so that tests can give
// instances made-up sprites and masks. Filled by InstanceSpriteServices_Defaults from the sprite
// services.
#pragma once

#include "Files/Sprite/Sprite_Services.h"

struct InstanceSpriteServices {
    bool (*bounds)(int sprite, SpriteCollisionBounds* out);
    int (*frameCount)(int sprite);
    int (*collisionKind)(int sprite);
    bool (*collideSprite)(const SpriteMaskPlacement& a, const SpriteMaskPlacement& b, bool compat);
    bool (*collideRectangle)(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2, bool compat);
    bool (*collideEllipse)(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2);
    bool (*collideLine)(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2, bool compat);
    bool (*collidePoint)(const SpriteMaskPlacement& m, float px, float py, bool compat);
};

extern InstanceSpriteServices g_InstanceSprites;
void InstanceSpriteServices_Defaults(InstanceSpriteServices& s);
