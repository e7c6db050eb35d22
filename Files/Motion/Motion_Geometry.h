// Oriented bounding boxes of rotated and scaled instances and their separating-axis tests.
#pragma once

#include "Files/Sprite/Sprite_Services.h"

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

// Snaps v to its nearest integer when it lies within 0.0001 of it.
float Motion_Snap(float v);
