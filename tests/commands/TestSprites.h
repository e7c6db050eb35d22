// Collision bounds of a few made-up sprites, in place of the sprite table (not built yet).
#pragma once

enum TestSprite : int {
    kSprite16 = 0,       // 16 x 16, origin at the top left
    kSprite16Centre = 1, // 16 x 16, origin at its centre
    kSprite32x8 = 2,     // 32 x 8, origin at the top left
    kSpriteMissing = 9,
};
