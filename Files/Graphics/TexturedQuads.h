// Textured quads: a whole texture or a page entry drawn plain, scaled, rotated, in parts, on four
// points and tiled, written straight into the vertex builder's batch.
#pragma once

#include <cstdint>

struct NativeTexture;
struct TexturePageEntry;

// The origin is in unscaled texture pixels and lands on (x, y), which is also the pivot; the angle
// is in radians. False means no texture was found.
bool GR_Texture_Draw(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                     std::uint32_t colour, float alpha);
bool GR_Texture_DrawItem(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                         float yscale, float angle, std::uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, std::uint32_t colour, float alpha);
// Left and top count from the full frame's corner, including its empty margin; whatever falls
// outside the drawn area is cut off.
bool GR_Texture_DrawItemPart(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                             float y, float xscale, float yscale, float angle, std::uint32_t colour, float alpha);
// c1 to c4 colour the corners TL, TR, BR and BL. Their top bytes are ignored in favour of alpha.
bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                            std::uint32_t c4, float alpha);
bool GR_Texture_DrawItemGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                                float y, float xscale, float yscale, float angle, std::uint32_t c1, std::uint32_t c2,
                                std::uint32_t c3, std::uint32_t c4, float alpha);
bool GR_Texture_DrawItemPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                            float x4, float y4, std::uint32_t colour, float alpha);
bool GR_Texture_DrawSimple(int id, float x, float y);
bool GR_Texture_DrawItemSimple(TexturePageEntry* entry, float x, float y);
// Tiles cover the given area and are not cut at its edges, so the outer ones may reach beyond it.
bool GR_Texture_DrawTiled(int id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                          bool tileAcross, bool tileDown, float left, float top, float width, float height,
                          std::uint32_t colour, float alpha);
// The area arguments are ignored: the clip rectangle bounds the tiling.
bool GR_Texture_DrawItemTiled(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                              float yscale, bool tileAcross, bool tileDown, float left, float top, float width,
                              float height, std::uint32_t colour, float alpha);
// Takes texture coordinates as fractions of the texture, not pixels, and colours complete with
// alpha.
bool GR_Texture_DrawQuadUV(NativeTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, float uMin, float vMin, float uMax, float vMax, std::uint32_t c1, std::uint32_t c2,
                           std::uint32_t c3, std::uint32_t c4);

// The 24-byte vertex: texture coordinate, colour, position.
struct Vertex24 {
    // Pixel positions multiplied by the record's texel size.
    float u, v;
    std::uint32_t colour;
    float x, y, z;
};
// Eight bytes of texture coordinate, four of colour and twelve of position. The drawing code
// reserves with a literal 24 and steps through the memory as Vertex24, so a new field needs those
// calls changed too.
static_assert(sizeof(Vertex24) == 24);
