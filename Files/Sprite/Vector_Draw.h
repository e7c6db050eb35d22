// Drawing of a vector sprite's frame (kinds 1 and 3; see Vector_Draw.cpp).
#pragma once

#include <cstdint>

class CSprite;
struct VectorSprite;

// Draws frame (wrapped into the sprite's frames) with the origin (in pixels) at (x, y), scaled,
// turned by angle degrees, tinted by colour (0xBBGGRR) and alpha. Nothing without vector data.
void Vector_Draw(const CSprite& s, int frame, float originX, float originY, float x, float y, float xs, float ys,
                 float angle, std::uint32_t colour, float alpha);
// Draws the frame as tiles (angle 0) lined up with (x, y) over the area, along the axes asked
// (an axis not tiled draws one tile).
void Vector_DrawTiled(const CSprite& s, int frame, float x, float y, float xs, float ys, bool tileX, bool tileY,
                      float left, float top, float width, float height, std::uint32_t colour, float alpha);
// Frees the gradient images that drawing made.
void Vector_FreeTextures(VectorSprite& v);
