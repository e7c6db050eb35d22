/*
 * Turns a draw of a texture or page entry into four corner positions, a texture rectangle and four
 * corner colours, then writes them as 24-byte vertices into the vertex builder's pending batch.
 * The functions taking an id or entry look up its TextureRecord and return false without one.
 * Quad_Place then does the scaled and rotated placement and Quad_Write the vertices, while the two
 * tiling functions write their own. A true result means only that the call was handled, since an
 * empty part or a tiny tile step also gives true. Some paths replace zero sizes in the shared
 * record or entry, and later draws see the new values.
 */
#include "Files/Graphics/TexturedQuads.h"

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"

#include <algorithm>
#include <cmath>

namespace {
// Index i means the same corner here, in the colour arrays and in Quad_Write's us and vs, so a
// changed order must change in all of them.
struct Corners {
    float x[4], y[4]; // TL, TR, BR, BL
};

// Corners of the rectangle (left, top)-(right, bottom) around the pivot, turned by the angle.
Corners Quad_Place(float px, float py, float left, float top, float right, float bottom, float angle, float threshold) {
    Corners c;
    const float dx[4] = {left, right, right, left}, dy[4] = {top, top, bottom, bottom};
    // Below the threshold the offsets are added as they are, which skips the sine and cosine and
    // keeps unrotated corners free of rounding from them.
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) {
            c.x[i] = px + dx[i];
            c.y[i] = py + dy[i];
        }
        return c;
    }
    // The angle is in radians and, with y growing downwards, turns counter-clockwise: at a quarter
    // turn the offset (10, 0) lands at (px, py - 10).
    const float s = std::sin(angle), co = std::cos(angle);
    for (int i = 0; i < 4; ++i) {
        c.x[i] = px + co * dx[i] + s * dy[i];
        c.y[i] = py - s * dx[i] + co * dy[i];
    }
    return c;
}

// TL, TR, BR, BR, BL, TL.
void Quad_Write(NativeTexture* texture, const Corners& c, float u0, float v0, float u1, float v1,
                const std::uint32_t colours[4]) {
    // The 24 is the vertex format and must match sizeof(Vertex24). The pointer is good only until
    // the next reservation, which may reallocate or draw the batch.
    auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, texture, 24, 6));
    const float z = Draw_GetCurrentDepth();
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    // The two triangles share the diagonal from corner 0 to corner 2. A list rather than a fan
    // lets successive quads of one texture join the same batch.
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        const int i = order[k];
        v[k] = {us[i], vs[i], colours[i], c.x[i], c.y[i], z};
    }
}

TextureRecord* Texture_Fetch(int id) {
    // Preparing comes first, and a failure there ends the draw before the record is asked for.
    if (!GR_Texture_Prepare(id, false, false, false, true)) return nullptr;
    return GR_Texture_GetForDraw(id, false, false, false, true);
}

TextureRecord* Entry_Fetch(const TexturePageEntry* e) {
    // The cast keeps the low 16 bits as an unsigned number, so a stored -1 is looked up as 65535.
    // A null entry gives a null record, which callers turn into false.
    return e ? GR_Texture_GetForDraw(std::uint16_t(e->texture), false, false, false, true) : nullptr;
}

void Entry_FixDrawnSize(TexturePageEntry* e) {
    // This writes to the entry itself, so the size of 1 stays for later draws, including those
    // that do not call this function.
    if (e->drawnWidth == 0) e->drawnWidth = 1;
    if (e->drawnHeight == 0) e->drawnHeight = 1;
}

void Record_FixEmpty(TextureRecord* r) {
    // One zero side is enough to replace both. The texel size of 0.125 is 1/8, so the full width
    // still maps to 8 * 0.125 = 1.
    if (r->width != 0 && r->height != 0) return;
    r->width = r->height = r->nativeWidth = r->nativeHeight = 8;
    r->texelWidth = r->texelHeight = 0.125f;
}

std::uint32_t Alpha_Truncated(float alpha) {
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127.
    const int a = int(alpha * 255.0f);
    return std::uint32_t(std::clamp(a, 0, 255));
}
} // namespace

bool GR_Texture_Draw(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                     std::uint32_t colour, float alpha) {
    TextureRecord* r = Texture_Fetch(id);
    if (!r) return false;
    std::uint32_t colours[4];
    Draw_GetCornerColours(colour, alpha, colours);
    Record_FixEmpty(r);
    // The origin is scaled with the image and becomes the pivot at (x, y). With a width of 64,
    // xorig 32 and xscale 2, left is -64 and right is 128 - 64 = 64. A negative scale swaps the
    // sides and so mirrors the image.
    const float left = -xorig * xscale, top = -yorig * yscale;
    const float right = float(r->width) * xscale + left, bottom = float(r->height) * yscale + top;
    const Corners c = Quad_Place(x, y, left, top, right, bottom, angle, 0.001f);
    Quad_Write(r->native, c, 0, 0, float(r->width) * r->texelWidth, float(r->height) * r->texelHeight, colours);
    return true;
}

bool GR_Texture_DrawItem(TexturePageEntry* e, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, std::uint32_t colour, float alpha) {
    TextureRecord* r = Entry_Fetch(e);
    if (!r) return false;
    Entry_FixDrawnSize(e);
    std::uint32_t colours[4];
    Draw_GetCornerColours(colour, alpha, colours);
    // The origin is measured in the full frame, while the drawn area starts at the entry's offset
    // within it: xOffset 4, xorig 10 and xscale 2 put the left edge at -12.
    const float left = (float(e->xOffset) - xorig) * xscale, top = (float(e->yOffset) - yorig) * yscale;
    const float right = float(e->drawnWidth) * xscale + left, bottom = float(e->drawnHeight) * yscale + top;
    const Corners c = Quad_Place(x, y, left, top, right, bottom, angle, 0.001f);
    // The position uses the drawn size but the texture rectangle uses the page size, so an entry
    // stored smaller on its page is stretched to its drawn size.
    Quad_Write(r->native, c, float(e->x) * r->texelWidth, float(e->y) * r->texelHeight,
               float(e->x + e->pageWidth) * r->texelWidth, float(e->y + e->pageHeight) * r->texelHeight, colours);
    return true;
}

bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, std::uint32_t colour, float alpha) {
    TextureRecord* r = Texture_Fetch(id);
    if (!r) return false;
    std::uint32_t colours[4];
    Draw_GetCornerColours(colour, alpha, colours);
    // The part's own top left corner is placed at (x, y) and is also the pivot; left and top
    // choose texels only and do not move the quad.
    const Corners c = Quad_Place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.001f);
    Quad_Write(r->native, c, left * r->texelWidth, top * r->texelHeight, (left + width) * r->texelWidth,
               (top + height) * r->texelHeight, colours);
    return true;
}

namespace {
// The trim of a full-frame part rectangle; false when nothing is left.
void Part_Trim(const TexturePageEntry* e, float s, float c, float xscale, float yscale, float* left, float* top,
               float* width, float* height, float* x, float* y) {
    // Converts the part from frame coordinates to coordinates within the drawn area. With xOffset
    // 10, left 4 and width 20, the 6 empty columns are cut: left becomes 0, width 14, and the
    // position moves 6 scaled pixels along the rotated x axis. With left 15 it simply becomes 5.
    if (float(e->xOffset) > *left) {
        const float d = float(e->xOffset) - *left;
        *left = 0;
        *width -= d;
        *x += d * c * xscale;
        *y -= d * s * yscale;
    } else {
        *left -= float(e->xOffset);
    }
    // The same for rows, moving along the rotated y axis (s, c), the direction Quad_Place gives a
    // downward offset. Width or height may end up zero or negative, and no result reports it.
    if (float(e->yOffset) > *top) {
        const float d = float(e->yOffset) - *top;
        *top = 0;
        *height -= d;
        *x += d * s * xscale;
        *y += d * c * yscale;
    } else {
        *top -= float(e->yOffset);
    }
}
} // namespace

bool GR_Texture_DrawItemPart(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, std::uint32_t colour, float alpha) {
    TextureRecord* r = Entry_Fetch(e);
    if (!r) return false;
    std::uint32_t colours[4];
    Draw_GetCornerColours(colour, alpha, colours);
    const float s = std::sin(angle), c = std::cos(angle);
    // Must run before the limits below, since they compare against the drawn size and need left
    // and top relative to the drawn area.
    Part_Trim(e, s, c, xscale, yscale, &left, &top, &width, &height, &x, &y);
    // Cutting the right or bottom side needs no shift of x and y, as the quad hangs from its top
    // left corner: left 30 and width 20 in a drawn width of 40 leave a width of 10.
    if (left + width > float(e->drawnWidth)) width = float(e->drawnWidth) - left;
    if (top + height > float(e->drawnHeight)) height = float(e->drawnHeight) - top;
    // A part wholly within the empty margin is a successful draw of nothing, not a missing
    // texture.
    if (width <= 0 || height <= 0) return true;
    // An entry that was never drawn may still have a zero drawn size.
    if (e->drawnWidth == 0 || e->drawnHeight == 0) return true;
    const Corners q = Quad_Place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.001f);
    // Texels per drawn pixel. A page width of 50 for a drawn width of 100 gives 0.5, so left 20
    // starts 10 texels into the entry. The zero test above keeps these divisions defined.
    const float sx = float(e->pageWidth) / float(e->drawnWidth), sy = float(e->pageHeight) / float(e->drawnHeight);
    const float u0 = (float(e->x) + left * sx) * r->texelWidth, v0 = (float(e->y) + top * sy) * r->texelHeight;
    const float u1 = (float(e->x) + left * sx + width * sx) * r->texelWidth;
    const float v1 = (float(e->y) + top * sy + height * sy) * r->texelHeight;
    Quad_Write(r->native, q, u0, v0, u1, v1, colours);
    return true;
}

bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                            std::uint32_t c4, float alpha) {
    TextureRecord* r = Texture_Fetch(id);
    if (!r) return false;
    // The alpha replaces the top byte of each colour: alpha 0.5 with 0xFF336699 gives 0x7F336699.
    const std::uint32_t a = Alpha_Truncated(alpha) << 24;
    std::uint32_t colours[4] = {a | (c1 & 0xFFFFFF), a | (c2 & 0xFFFFFF), a | (c3 & 0xFFFFFF), a | (c4 & 0xFFFFFF)};
    Draw_ApplyCornerIds(colours);
    // The threshold is a tenth of the one in GR_Texture_DrawPart, so an angle of 0.0005 is turned
    // here but drawn straight there.
    const Corners c = Quad_Place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.0001f);
    Quad_Write(r->native, c, left * r->texelWidth, top * r->texelHeight, (left + width) * r->texelWidth,
               (top + height) * r->texelHeight, colours);
    return true;
}

bool GR_Texture_DrawItemGeneral(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                                float xscale, float yscale, float angle, std::uint32_t c1, std::uint32_t c2,
                                std::uint32_t c3, std::uint32_t c4, float alpha) {
    TextureRecord* r = Entry_Fetch(e);
    if (!r) return false;
    // Rounded, unlike Alpha_Truncated: 0.5 gives 128 here and 127 there. Clamping first keeps the
    // value within the one byte that the shift moves to the top.
    const std::uint32_t a = std::uint32_t(std::lround(std::clamp(alpha * 255.0f, 0.0f, 255.0f))) << 24;
    std::uint32_t colours[4] = {a | (c1 & 0xFFFFFF), a | (c2 & 0xFFFFFF), a | (c3 & 0xFFFFFF), a | (c4 & 0xFFFFFF)};
    Draw_ApplyCornerIds(colours);
    const float s = std::sin(angle), c = std::cos(angle);
    Part_Trim(e, s, c, xscale, yscale, &left, &top, &width, &height, &x, &y);
    width = std::min(float(e->drawnWidth), width);
    height = std::min(float(e->drawnHeight), height);
    const Corners q = Quad_Place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.0001f);
    return GR_Texture_DrawQuadUV(
        r->native, q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], (float(e->x) + left) * r->texelWidth,
        (float(e->y) + top) * r->texelHeight, (float(e->x) + left + width) * r->texelWidth,
        (float(e->y) + top + height) * r->texelHeight, colours[0], colours[1], colours[2], colours[3]);
}

bool GR_Texture_DrawItemPos(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, std::uint32_t colour, float alpha) {
    TextureRecord* r = Entry_Fetch(e);
    if (!r) return false;
    std::uint32_t colours[4];
    Draw_GetCornerColours(colour, alpha, colours);
    // The four points are used as given, in the order TL, TR, BR, BL; the entry's offset and drawn
    // size play no part, and its whole page rectangle is spread over them.
    const Corners c = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    Quad_Write(r->native, c, float(e->x) * r->texelWidth, float(e->y) * r->texelHeight,
               float(e->x + e->pageWidth) * r->texelWidth, float(e->y + e->pageHeight) * r->texelHeight, colours);
    return true;
}

bool GR_Texture_DrawSimple(int id, float x, float y) {
    TextureRecord* r = Texture_Fetch(id);
    if (!r) return false;
    std::uint32_t colours[4];
    Draw_GetCornerColours(0xFFFFFFFFu, Draw_GetAlpha(), colours);
    // An angle of 0 under a threshold of 1 always takes Quad_Place's unrotated path.
    const Corners c = Quad_Place(x, y, 0, 0, float(r->width), float(r->height), 0, 1.0f);
    Quad_Write(r->native, c, 0, 0, float(r->width) * r->texelWidth, float(r->height) * r->texelHeight, colours);
    return true;
}

bool GR_Texture_DrawItemSimple(TexturePageEntry* e, float x, float y) {
    TextureRecord* r = Entry_Fetch(e);
    if (!r) return false;
    Entry_FixDrawnSize(e);
    std::uint32_t colours[4];
    Draw_GetCornerColours(0xFFFFFFFFu, Draw_GetAlpha(), colours);
    // With no origin, (x, y) is the top left of the full frame, and the drawn area begins at the
    // entry's offset from it.
    const float l = float(e->xOffset), t = float(e->yOffset);
    const Corners c = Quad_Place(x, y, l, t, l + float(e->drawnWidth), t + float(e->drawnHeight), 0, 1.0f);
    Quad_Write(r->native, c, float(e->x) * r->texelWidth, float(e->y) * r->texelHeight,
               float(e->x + e->pageWidth) * r->texelWidth, float(e->y + e->pageHeight) * r->texelHeight, colours);
    return true;
}

bool GR_Texture_DrawQuadUV(NativeTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, float uMin, float vMin, float uMax, float vMax, std::uint32_t c1, std::uint32_t c2,
                           std::uint32_t c3, std::uint32_t c4) {
    // Nothing is looked up or adjusted: the texture is the native one, and the colours already
    // carry their alpha.
    const Corners c = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    const std::uint32_t colours[4] = {c1, c2, c3, c4};
    Quad_Write(texture, c, uMin, vMin, uMax, vMax, colours);
    return true;
}

bool GR_Texture_DrawTiled(int id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                          bool tileAcross, bool tileDown, float left, float top, float width, float height,
                          std::uint32_t colour, float alpha) {
    std::uint32_t colours[4];
    Draw_GetCornerColours(colour, alpha, colours);
    TextureRecord* r = Texture_Fetch(id);
    if (!r) return false;
    // 2. Tile steps of at least one pixel.
    const int stepX = int(float(r->width) * xscale), stepY = int(float(r->height) * yscale);
    // A zero step would divide by zero in the remainders below and keep the loops from advancing.
    // Steps are cut to whole pixels, so a negative scale, or a width of 16 at scale 0.05, is
    // refused even when no axis is tiled.
    if (stepX <= 0 || stepY <= 0) return false;
    // 3. The quad of one tile relative to its cell: origin offset, size and texture extent.
    const float ox = -xscale * xorig, oy = -yscale * yorig;
    const float qx = float(r->width) * xscale + ox, qy = float(r->height) * yscale + oy;
    const float uMax = float(r->width) * r->texelWidth, vMax = float(r->height) * r->texelHeight;
    // 4. The first column at or left of the area.
    long long X = std::llround(x);
    // The remainder keeps the sign of X, so a positive one is moved back a step and X starts above
    // -stepX and at most 0. With x 70, stepX 32 and left 100 it goes from 6 to -26, then steps up
    // to 70, whose cell reaches 102.
    if (tileAcross) {
        X %= stepX;
        if (X > 0) X -= stepX;
        while (left > float(X + stepX)) X += stepX;
    }
    const float z = Draw_GetCurrentDepth();
    // 5. One fan per tile.
    while (left + width > float(X)) {
        // Worked out again for each column, because the inner loop leaves Y past the bottom of the
        // area.
        long long Y = std::llround(y);
        if (tileDown) {
            Y %= stepY;
            if (Y > 0) Y -= stepY;
            while (top > float(Y + stepY)) Y += stepY;
        }
        while (top + height > float(Y)) {
            // The vertex builder never lets vertices join a pending fan, so each tile is a batch
            // of its own.
            auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleFan, r->native, 24, 4));
            const float fx = float(X), fy = float(Y);
            v[0] = {0, 0, colours[0], fx + ox, fy + oy, z};
            v[1] = {uMax, 0, colours[1], fx + qx, fy + oy, z};
            v[2] = {uMax, vMax, colours[2], fx + qx, fy + qy, z};
            v[3] = {0, vMax, colours[3], fx + ox, fy + qy, z};
            // An axis that is not tiled gets one tile, and only if its position lies before the
            // far edge of the area.
            if (!tileDown) break;
            Y += stepY;
        }
        if (!tileAcross) break;
        X += stepX;
    }
    return true;
}

bool GR_Texture_DrawItemTiled(TexturePageEntry* e, float xorig, float yorig, float x, float y, float xscale,
                              float yscale, bool tileAcross, bool tileDown, float, float, float, float,
                              std::uint32_t colour, float alpha) {
    if (std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f) return true;
    TextureRecord* r = Entry_Fetch(e);
    if (!r) return false;
    // The grid below is laid over the clip rectangle, which is used only with a plain 2D camera;
    // otherwise a single unrotated copy is drawn.
    if (!GR_ActiveCameraIsPlain2D() || (!tileAcross && !tileDown))
        return GR_Texture_DrawItem(e, xorig, yorig, x, y, xscale, yscale, 0, colour, alpha);
    const ClipRect& clip = GR_GetClipRect();
    // Steps span the full frame, margins included, and are positive even for a mirrored scale, so
    // the grid always runs right and down.
    const float stepX = float(e->frameWidth) * std::fabs(xscale), stepY = float(e->frameHeight) * std::fabs(yscale);
    // Steps below one pixel on a tiled axis would make billions of quads: nothing is drawn.
    if ((tileAcross && stepX < 1.0f) || (tileDown && stepY < 1.0f)) return true;
    const float clipW = clip.right - clip.left, clipH = clip.bottom - clip.top;
    long long across = 1, down = 1;
    float sx = x, sy = y;
    if (tileAcross) {
        // Two spare tiles cover the start before the clip edge. For a clip width of 640 and a step
        // of 100, 739 / 100 + 2 is cut to 9.
        across = (long long)((clipW + stepX - 1) / stepX + 2);
        // The start is always left of the clip edge, by less than two steps: with x 250, a clip
        // edge of 0 and a step of 100 it is 50 - 100 = -50.
        sx = std::fmod(x - clip.left, stepX) + clip.left - stepX;
    }
    if (tileDown) {
        down = (long long)((clipH + stepY - 1) / stepY + 2);
        sy = std::fmod(y - clip.top, stepY) + clip.top - stepY;
    }
    if (across <= 0 || down <= 0) return true;
    std::uint32_t colours[4];
    Draw_GetCornerColours(colour, alpha, colours);
    const float u0 = float(e->x) * r->texelWidth, v0 = float(e->y) * r->texelHeight;
    const float u1 = float(e->x + e->pageWidth) * r->texelWidth, v1 = float(e->y + e->pageHeight) * r->texelHeight;
    // These keep the sign of the scale, so a negative one extends the tile left of or above its
    // start and mirrors it.
    const float w = float(e->drawnWidth) * xscale, h = float(e->drawnHeight) * yscale;
    const float z = Draw_GetCurrentDepth();
    long long remaining = across * down * 6;
    Vertex24* v = nullptr;
    int room = 0;
    float qy = sy + float(e->yOffset) * std::fabs(yscale);
    for (long long row = 0; row < down; ++row, qy += float(e->frameHeight) * std::fabs(yscale)) {
        float qx = sx + float(e->xOffset) * std::fabs(xscale);
        for (long long col = 0; col < across; ++col, qx += float(e->frameWidth) * std::fabs(xscale)) {
            if (room == 0) {
                // Reserves as many whole quads as one batch may hold. 3000 tiles need 18000
                // vertices: the limit of 16384 is cut to 16380, and the second reservation takes
                // the other 1620. Whole quads make room reach exactly 0.
                long long n = std::min<long long>(remaining, VertexBuilder_MaxBatchVertices());
                if (n > 6) n -= n % 6;
                v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, r->native, 24, int(n)));
                room = int(n);
            }
            // TL, TR, BR, TL, BR, BL.
            v[0] = {u0, v0, colours[0], qx, qy, z};
            v[1] = {u1, v0, colours[1], qx + w, qy, z};
            v[2] = {u1, v1, colours[2], qx + w, qy + h, z};
            v[3] = {u0, v0, colours[0], qx, qy, z};
            // Place 4 holds BR here, while the builder's indexed path for whole quads takes BL
            // from that place; this order therefore relies on VertexBuilder_AllocVertices, which
            // has all six vertices copied.
            v[4] = {u1, v1, colours[2], qx + w, qy + h, z};
            v[5] = {u0, v1, colours[3], qx, qy + h, z};
            v += 6;
            room -= 6;
            remaining -= 6;
        }
    }
    return true;
}
