// A few made-up sprites in the sprite table: their sizes, boxes and origins.
#pragma once

enum TestSprite : int {
    kSprite16 = 0,       // 16 x 16, origin at the top left
    kSprite16Centre = 1, // 16 x 16, origin at its centre
    kSprite32x8 = 2,     // 32 x 8, origin at the top left
    kSpriteMissing = 9,
};

// Puts them into the table (after a data file was loaded, which empties it).
void TestSprites_Install();
