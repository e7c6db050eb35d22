// Oriented bounding boxes of rotated and scaled instances and their separating-axis tests.
#pragma once

#include <cstdint>

struct OrientedBox {
    float x[4] = {}; // corners P0..P3 going round the box
    float y[4] = {};

    bool OverlapsBox(const OrientedBox& other) const;
    // The box is changed: its x coordinates are scaled so that the ellipse becomes a circle.
    bool OverlapsEllipse(float cx, float cy, float rx, float ry);
    bool OverlapsLine(float x1, float y1, float x2, float y2) const;
    bool ContainsPoint(float px, float py) const;
};

// A sprite's collision bounds: the box (left, top, right, bottom) and the origin, in pixels.
struct SpriteCollisionBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
    float originX = 0, originY = 0;
};

// The bounds of a sprite or mask, false when it does not exist. Sprites are not built yet: the
// body answers false, so that an instance without a known shape collides with nothing.
bool Sprite_GetCollisionBounds(int spriteIndex, SpriteCollisionBounds* out);

// Snaps v to its nearest integer when it lies within 0.0001 of it.
float Motion_Snap(float v);
