// Surfaces used as pictures: drawn into the current target, read back pixel by pixel or as a
// bitmap, copied onto one another and saved as PNG images.
#pragma once

#include <cstdint>
#include <vector>

// The drawing forms; each draws the surface's colour texture with its top-left at the origin.
// False when the surface does not exist.
bool Surface_Draw(int id, float x, float y);
bool Surface_DrawExt(int id, float x, float y, float xscale, float yscale, float angle, std::uint32_t colour,
                     float alpha);
bool Surface_DrawStretched(int id, float x, float y, float width, float height, std::uint32_t colour, float alpha);
bool Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, std::uint32_t colour, float alpha);
bool Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                         std::uint32_t c4, float alpha);
bool Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool tileX, bool tileY, float left,
                       float top, float width, float height, std::uint32_t colour, float alpha);
// A part of an rgba8unorm surface as tightly packed 32-bit pixels; what lies outside the surface
// is transparent black. False (pixels empty) when the surface or its texture is missing or of
// another format.
bool GR_Surface_Screenshot_Part(int id, int x, int y, int width, int height, std::vector<std::uint32_t>& pixels);
// Copies a rectangle of one surface onto another at (x, y), alpha included.
bool Surface_CopyPart(int destination, int x, int y, int source, int sx, int sy, int width, int height);
// An 8-bit RGBA PNG of the pixels (rows top first).
std::vector<std::uint8_t> Surface_EncodePng(const std::uint8_t* rgba, int width, int height);
