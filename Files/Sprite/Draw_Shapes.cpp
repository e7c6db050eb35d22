/*
 * Turns shape calls into vertices written straight into memory from the vertex builder, mostly
 * drawn with the white fallback texture. Simple forms forward to the coloured forms, which put the
 * draw alpha into the colours and add the pixel offset. Free-form primitives are instead recorded
 * in one static buffer from Draw_PrimitiveBegin on and handed over by Draw_PrimitiveEnd, so only
 * one can be open at a time. Clears flush the builder first to keep the drawing order. The last
 * few ellipses are kept so that repeats can be copied.
 */
#include "Files/Sprite/Draw_Shapes.h"

#include "Files/Code/Error.h"
#include "Files/Code/Nursery.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Path/Path_Class.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Draw_Colour.h"
#include "Files/Sprite/Draw_State.h"

#include <cmath>
#include <cstring>
#include <vector>

// Added to the coordinates of the built-in shapes; recorded primitives and paths are drawn without
// it.
float g_DrawPixelOffsetX = 1.0f, g_DrawPixelOffsetY = 1.0f;

namespace {
struct Vertex16 {
    float x, y, z;
    std::uint32_t colour;
};
// The builder is given the vertex size as the literal 16, so the struct must match it exactly.
static_assert(sizeof(Vertex16) == 16);

// Null when the fallback texture has no record; callers pass the result on without a test.
NativeTexture* White() {
    TextureRecord* r = GR_Texture_GetForDraw(g_GRFallbackTexture, false, false, false, false);
    return r ? r->native : nullptr;
}

// Reserves room for n vertices, or returns null, so each caller tests the pointer before writing.
// All n must then be filled, since the room is already part of the batch.
Vertex16* Plain(int primitive, int n) {
    return static_cast<Vertex16*>(VertexBuilder_AllocVertices(primitive, White(), 16, n));
}
Vertex24* Textured(int primitive, int n) {
    return static_cast<Vertex24*>(VertexBuilder_AllocVertices(primitive, White(), 24, n));
}

// What makes an ellipse's vertices (the circle tables follow the precision), compared bytewise.
struct EllipseKey {
    // Compared as bytes, not as numbers: 0.0 and -0.0 count as different, which merely costs a
    // rebuild.
    float cx, cy, rx, ry, z;
    std::uint32_t centre, edge, precision, outline;
};
// Padding bytes would hold arbitrary values and make equal keys compare as different. A new field
// must keep the struct free of gaps.
static_assert(sizeof(EllipseKey) == 36, "no padding between the fields compared");
// A slot not yet used has no vertices, so the size test in Draw_EllipseColour passes over it.
struct KeptEllipse {
    EllipseKey key{};
    std::vector<Vertex16> vertices;
};
constexpr unsigned kKeptEllipses = 4;
KeptEllipse s_keptEllipses[kKeptEllipses];
// Counts up without end and is taken modulo kKeptEllipses; with 4 slots the order survives the
// counter's wrap.
unsigned s_nextKeptEllipse = 0;

void Put(Vertex16& v, float x, float y, std::uint32_t c) {
    v = {x, y, Draw_GetCurrentDepth(), c};
}
void Put(Vertex24& v, float x, float y, std::uint32_t c) {
    // The texture coordinates come first in this layout and stay 0, as the shapes draw with the
    // white texture.
    v = {0, 0, c, x, y, Draw_GetCurrentDepth()};
}

std::uint32_t AlphaByte() {
    return Draw_GetColour() >> 24;
}
// Replaces the top byte with the alpha of the draw colour, so an alpha passed in by the caller is
// dropped. Applied to the draw colour itself it changes nothing.
std::uint32_t WithAlpha(std::uint32_t colour) {
    return (AlphaByte() << 24) | (colour & 0xFFFFFFu);
}
// Takes the alpha as a fraction, NaN counting as 0, and cuts rather than rounds: 0.5 gives 127.
std::uint32_t WithAlpha(std::uint32_t colour, float alpha) {
    if (!(alpha > 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    return (std::uint32_t(alpha * 255.0f) << 24) | (colour & 0xFFFFFFu);
}

bool Whole(float v) {
    return std::floor(v) == v;
}

// Builds a quad by moving both ends sideways by half the width, along (px, py) turned square to
// the line. From (0,0) to (10,0) with width 4, px is 0 and py is 2, so the quad spans y -2 to 2
// before the offset. The colours are used as given, alpha included.
void WideLine(float x1, float y1, float x2, float y2, float width, std::uint32_t c1, std::uint32_t c2) {
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A line without length has no direction and would divide by zero; the second test catches
    // NaN.
    if (len == 0.0f || !(len == len)) return;
    x1 += g_DrawPixelOffsetX, x2 += g_DrawPixelOffsetX;
    y1 += g_DrawPixelOffsetY, y2 += g_DrawPixelOffsetY;
    const float h = width / 2, px = (y2 - y1) * h / len, py = (x2 - x1) * h / len;
    Vertex16* v = Plain(kPrimTriangleList, 6);
    if (!v) return;
    Put(v[0], x1 - px, y1 + py, c1);
    Put(v[1], x2 - px, y2 + py, c2);
    Put(v[2], x2 + px, y2 - py, c2);
    Put(v[3], x2 + px, y2 - py, c2);
    Put(v[4], x1 + px, y1 - py, c1);
    Put(v[5], x1 - px, y1 + py, c1);
}

// The primitive being recorded.
struct PrimitiveBuffer {
    int kind = 0;
    int texture = -1;
    // When set, texture coordinates are fractions of this entry and are converted to fractions of
    // its page.
    const TexturePageEntry* entry = nullptr;
    float pageWidth = 1, pageHeight = 1;
    int count = 0;
    Vertex24 vertices[kPrimitiveMaxVertices];
} s_primitive;

void AddPrimitiveVertex(float x, float y, float u, float v, std::uint32_t colour) {
    // Vertices beyond the buffer's end are dropped without a report.
    if (s_primitive.count >= kPrimitiveMaxVertices) return;
    if (s_primitive.entry) {
        const TexturePageEntry& e = *s_primitive.entry;
        // For an entry at x 64, drawn 32 wide on a page 256 wide, u 0.5 becomes (16 + 64) / 256 =
        // 0.3125.
        u = (float(e.drawnWidth) * u + float(e.x)) / s_primitive.pageWidth;
        v = (float(e.drawnHeight) * v + float(e.y)) / s_primitive.pageHeight;
    }
    // The depth is taken now, so a change of depth between two vertices shows in the primitive.
    s_primitive.vertices[s_primitive.count++] = {u, v, colour, x, y, Draw_GetCurrentDepth()};
}
} // namespace

// ---- Points and lines.

void Draw_Point(float x, float y) {
    Draw_PointColour(x, y, Draw_GetColour());
}

void Draw_PointColour(float x, float y, std::uint32_t colour) {
    if (Vertex16* v = Plain(kPrimPointList, 1))
        Put(v[0], x + g_DrawPixelOffsetX, y + g_DrawPixelOffsetY, WithAlpha(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2) {
    Draw_LineColour(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour());
}

void Draw_LineColour(float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2) {
    Vertex16* v = Plain(kPrimLineList, 2);
    if (!v) return;
    Put(v[0], x1 + g_DrawPixelOffsetX, y1 + g_DrawPixelOffsetY, WithAlpha(c1));
    Put(v[1], x2 + g_DrawPixelOffsetX, y2 + g_DrawPixelOffsetY, WithAlpha(c2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    // The draw colour already carries its alpha, so it goes in as it is.
    WideLine(x1, y1, x2, y2, width, Draw_GetColour(), Draw_GetColour());
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, std::uint32_t c1, std::uint32_t c2) {
    WideLine(x1, y1, x2, y2, width, WithAlpha(c1), WithAlpha(c2));
}

// ---- Rectangles.

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    const std::uint32_t c = Draw_GetColour();
    Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, outline);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                          std::uint32_t c4, bool outline) {
    // 1. The offset goes to the second corner only, before the corners are sorted.
    x2 += g_DrawPixelOffsetX;
    y2 += g_DrawPixelOffsetY;
    // As the offset is already in x2, the order of the corners matters: with offset 1, x from 10
    // to 20 gives 10 to 21, but from 20 to 10 gives 11 to 20. The colours do not follow the
    // sorting: c1 is the top left corner of the result whichever way the corners came.
    const float left = std::fmin(x1, x2), right0 = std::fmax(x1, x2);
    const float top = std::fmin(y1, y2), bottom0 = std::fmax(y1, y2);
    // A whole edge is pushed just past its coordinate: 21 becomes 21.01 with offset 1. A
    // fractional edge stays.
    const float right = Whole(right0) ? right0 + g_DrawPixelOffsetX * 0.01f : right0;
    const float bottom = Whole(bottom0) ? bottom0 + g_DrawPixelOffsetY * 0.01f : bottom0;
    // 2. Corner colours with the draw alpha.
    const std::uint32_t tl = WithAlpha(c1), tr = WithAlpha(c2), br = WithAlpha(c3), bl = WithAlpha(c4);
    if (!outline) {
        // Generic over the vertex type, as the branches below pass different layouts; the Put
        // overloads write either one.
        const auto fill = [&](auto* v) {
            if (!v) return;
            Put(v[0], left, top, tl);
            Put(v[1], right, top, tr);
            Put(v[2], right, bottom, br);
            Put(v[3], right, bottom, br);
            Put(v[4], left, bottom, bl);
            Put(v[5], left, top, tl);
        };
        // After plain triangles (a disc, a rounded rectangle, a wide line) in the batch being
        // filled, with no shader set, the rectangle takes their plain vertices and joins their
        // draw: the built-in textured pair multiplies the colour by the white texture's texel, 1,
        // so both pairs give the colour they are given, and the same pixels.
        if (!Shader_GetSelected() && VertexBuilder_QuadRoom(White(), 16) > 0)
            fill(Plain(kPrimTriangleList, 6));
        else
            fill(Textured(kPrimTriangleList, 6));
        return;
    }
    // 3. Outline: a closed strip, then the corners as points so that every corner pixel is lit.
    if (Vertex24* v = Textured(kPrimLineStrip, 5)) {
        Put(v[0], left, top, tl);
        Put(v[1], right, top, tr);
        Put(v[2], right, bottom, br);
        Put(v[3], left, bottom, bl);
        Put(v[4], left, top, tl);
    }
    if (Vertex24* p = Textured(kPrimPointList, 4)) {
        Put(p[0], left, top, tl);
        Put(p[1], right, top, tr);
        Put(p[2], right, bottom, br);
        Put(p[3], left, bottom, bl);
    }
}

namespace {
// Expects sorted corners without the pixel offset, and colours that already hold their alpha. The
// centre colour counts only when filled.
void RoundRectGeneral(float left, float top, float right, float bottom, float xr, float yr, std::uint32_t centre,
                      std::uint32_t edge, bool outline) {
    // 1. The corners are quarter ellipses whose diameters are the radius arguments, limited to the
    // rectangle's size.
    left += g_DrawPixelOffsetX, right += g_DrawPixelOffsetX;
    top += g_DrawPixelOffsetY, bottom += g_DrawPixelOffsetY;
    const float w = std::fabs(right - left), h = std::fabs(bottom - top);
    const float rx = std::fmin(w, xr), ry = std::fmin(h, yr);
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Distance from the middle to the centres of the corner arcs. With width 100 and xr 20 it is
    // 40, and the arc's own 10 reaches the edge at 50. An xr of the full width or more gives 0, so
    // the arcs meet without a straight side.
    const float hx = w / 2 - rx / 2, hy = h / 2 - ry / 2;
    // 2. The perimeter: four arcs sharing their boundary indices, and the first point again.
    const int n = Draw_GetCirclePrecision();
    const float* cs = Draw_CircleCos();
    const float* sn = Draw_CircleSin();
    // Each arc includes both its end indices, which makes n + 4 points, plus one to close. With n
    // = 24 that is four times 7, and 1, so 29.
    const int count = n + 5;
    auto* pts = static_cast<float*>(Nursery_Alloc(sizeof(float) * 2 * std::size_t(count)));
    if (!pts) return; // refused (reported): nothing is drawn
    int k = 0;
    // The corners go right bottom, left bottom, left top, right top, matching the quarter of the
    // circle tables that q selects. Reordering one without the other would cross the outline.
    const float sx[4] = {hx, -hx, -hx, hx}, sy[4] = {hy, hy, -hy, -hy};
    for (int q = 0; q < 4; ++q)
        for (int i = q * n / 4; i <= (q + 1) * n / 4; ++i) {
            pts[2 * k] = cx + sx[q] + rx / 2 * cs[i];
            pts[2 * k + 1] = cy + sy[q] + ry / 2 * sn[i];
            ++k;
        }
    // Here k is n + 4, the last place in the block.
    pts[2 * k] = pts[0], pts[2 * k + 1] = pts[1];
    // 3. Outline strip, or a fan of triangles around the centre.
    if (outline) {
        if (Vertex16* v = Plain(kPrimLineStrip, count))
            for (int i = 0; i < count; ++i) Put(v[i], pts[2 * i], pts[2 * i + 1], edge);
    } else if (Vertex16* v = Plain(kPrimTriangleList, 3 * (count - 1))) {
        // Neighbouring points of two different arcs form the straight sides, so those need no
        // vertices of their own.
        for (int i = 0; i + 1 < count; ++i) {
            Put(v[3 * i], cx, cy, centre);
            Put(v[3 * i + 1], pts[2 * i], pts[2 * i + 1], edge);
            Put(v[3 * i + 2], pts[2 * i + 2], pts[2 * i + 3], edge);
        }
    }
    // Reached also when the builder gave no vertices, so the block is released on each path after
    // its allocation.
    Nursery_Release(pts);
}

void RoundRectCorners(float x1, float y1, float x2, float y2, float xr, float yr, std::uint32_t centre,
                      std::uint32_t edge, bool outline) {
    // Here wholeness is tested before the offset, which RoundRectGeneral then adds to all four
    // sides. With offset 1, x from 0 to 20 becomes 1 to 21.01, whereas Draw_Rectangle would keep
    // the left side at 0.
    float right = std::fmax(x1, x2), bottom = std::fmax(y1, y2);
    if (Whole(right)) right += g_DrawPixelOffsetX * 0.01f;
    if (Whole(bottom)) bottom += g_DrawPixelOffsetY * 0.01f;
    RoundRectGeneral(std::fmin(x1, x2), std::fmin(y1, y2), right, bottom, xr, yr, centre, edge, outline);
}
} // namespace

void Draw_RoundRect(float x1, float y1, float x2, float y2, float xr, float yr, bool outline) {
    RoundRectCorners(x1, y1, x2, y2, xr, yr, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xr, float yr, std::uint32_t centre,
                          std::uint32_t edge, bool outline) {
    RoundRectCorners(x1, y1, x2, y2, xr, yr, WithAlpha(centre), WithAlpha(edge), outline);
}

// ---- Ellipses and circles.

void Draw_EllipseColour(float x1, float y1, float x2, float y2, std::uint32_t centre, std::uint32_t edge,
                        bool outline) {
    // The colours are used with the alpha they carry. Draw_EllipseColourAlpha and
    // Draw_CircleColour put the draw alpha in before they call this.
    x1 += g_DrawPixelOffsetX, x2 += g_DrawPixelOffsetX;
    y1 += g_DrawPixelOffsetY, y2 += g_DrawPixelOffsetY;
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const int n = Draw_GetCirclePrecision();
    const float* cs = Draw_CircleCos();
    const float* sn = Draw_CircleSin();
    // The depth read once for the shape's vertices: nothing between them changes it, and a
    // circle has a few hundred.
    const float z = Draw_GetCurrentDepth();
    // The outline repeats its first point to close; the fill takes three vertices per step. With
    // precision 24 that is 25 or 72. Both read the circle tables at index n, so the tables need n
    // + 1 entries.
    const int count = outline ? n + 1 : 3 * n;
    Vertex16* v = Plain(outline ? kPrimLineStrip : kPrimTriangleList, count);
    if (!v) return;
    // The same circle as one of the last few (an idle frame draws its discs again) takes its
    // vertices as they were made: the same inputs, the same bytes.
    const EllipseKey key{cx, cy, rx, ry, z, centre, edge, std::uint32_t(n), outline ? 1u : 0u};
    // The vertices are already reserved at this point, so a match must fill all of them before it
    // returns.
    for (const KeptEllipse& k : s_keptEllipses)
        if (k.vertices.size() == std::size_t(count) && std::memcmp(&k.key, &key, sizeof key) == 0) {
            std::memcpy(v, k.vertices.data(), sizeof(Vertex16) * std::size_t(count));
            return;
        }
    if (outline) {
        for (int i = 0; i <= n; ++i) v[i] = {cx + rx * cs[i], cy + ry * sn[i], z, edge};
    } else {
        for (int i = 0; i < n; ++i) {
            v[3 * i] = {cx, cy, z, centre};
            v[3 * i + 1] = {cx + rx * cs[i], cy + ry * sn[i], z, edge};
            v[3 * i + 2] = {cx + rx * cs[i + 1], cy + ry * sn[i + 1], z, edge};
        }
    }
    // Only a newly built ellipse gets here. Slots are replaced in turn, the fifth different one
    // overwriting the first; a match does not renew its slot.
    KeptEllipse& kept = s_keptEllipses[s_nextKeptEllipse++ % kKeptEllipses];
    kept.key = key;
    kept.vertices.assign(v, v + count);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    Draw_EllipseColour(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_EllipseColourAlpha(float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2, bool outline) {
    Draw_EllipseColour(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2), outline);
}

void Draw_Circle(float x, float y, float r, bool outline) {
    // The circle goes in as its bounding box, so it shares the ellipse's kept vertices.
    Draw_EllipseColour(x - r, y - r, x + r, y + r, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_CircleColour(float x, float y, float r, std::uint32_t c1, std::uint32_t c2, bool outline) {
    Draw_EllipseColour(x - r, y - r, x + r, y + r, WithAlpha(c1), WithAlpha(c2), outline);
}

// ---- Triangles, arrows, buttons and health bars.

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    const std::uint32_t c = Draw_GetColour();
    Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, std::uint32_t c1, std::uint32_t c2,
                         std::uint32_t c3, bool outline) {
    const float ox = g_DrawPixelOffsetX, oy = g_DrawPixelOffsetY;
    const std::uint32_t a = WithAlpha(c1), b = WithAlpha(c2), c = WithAlpha(c3);
    if (outline) {
        // The fourth vertex repeats the first to close the strip.
        if (Vertex24* v = Textured(kPrimLineStrip, 4)) {
            Put(v[0], x1 + ox, y1 + oy, a);
            Put(v[1], x2 + ox, y2 + oy, b);
            Put(v[2], x3 + ox, y3 + oy, c);
            Put(v[3], x1 + ox, y1 + oy, a);
        }
        return;
    }
    if (Vertex24* v = Textured(kPrimTriangleList, 3)) {
        Put(v[0], x1 + ox, y1 + oy, a);
        Put(v[1], x2 + ox, y2 + oy, b);
        Put(v[2], x3 + ox, y3 + oy, c);
    }
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f || !(len == len)) return;
    // The head is never longer than the line. From (0,0) to (30,0) with size 12, hx is 12 and hy
    // 0, so the base lies at x 18 from y -4 to 4.
    const float s = std::fmin(len, size), hx = (x2 - x1) * s / len, hy = (y2 - y1) * s / len;
    const float ox = g_DrawPixelOffsetX, oy = g_DrawPixelOffsetY;
    const std::uint32_t c = Draw_GetColour();
    if (Vertex16* v = Plain(kPrimLineList, 2)) {
        Put(v[0], x1 + ox, y1 + oy, c);
        Put(v[1], x2 + ox, y2 + oy, c);
    }
    // The head: the tip at the end point, the base s back along the line and 2s/3 wide.
    if (Vertex24* v = Textured(kPrimTriangleList, 3)) {
        Put(v[0], x2 - hx - hy / 3 + ox, y2 - hy + hx / 3 + oy, c);
        Put(v[1], x2 + ox, y2 + oy, c);
        Put(v[2], x2 - hx + hy / 3 + ox, y2 - hy - hx / 3 + oy, c);
    }
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    // The upper left half gets the first shade and the lower right half the second; swapping them
    // makes the button look pressed. The draw alpha is added by Draw_TriangleColour.
    const std::uint32_t light = up ? 0xFFFFFFu : 0x808080u, dark = up ? 0x808080u : 0xFFFFFFu;
    Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    const std::uint32_t c = Draw_GetColour();
    // Drawn last, as it covers all but a rim about 2 wide of the two triangles.
    Draw_RectangleColour(x1 + 2, y1 + 2, x2 - 2, y2 - 2, c, c, c, c, false);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, std::uint32_t back, std::uint32_t minColour,
                    std::uint32_t maxColour, int direction, bool showBack, bool showBorder) {
    // 1. Back and border.
    const std::uint32_t mid = Colour_Merge(minColour, maxColour, 0.5f);
    if (showBack) {
        Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    // 2. The bar grows from the side the direction names.
    float r = amount;
    if (!(r > 0.0f)) r = 0.0f;
    if (r > 100.0f) r = 100.0f;
    // An empty bar leaves only the back and its border.
    if (r == 0.0f) return;
    const float f = r / 100.0f;
    switch (direction) {
        case 1:
            // Each case moves one side and overwrites the parameter. With x from 0 to 200 and
            // amount 25, this one starts the bar at 150, and the default case ends it at 50.
            x1 = x2 - (x2 - x1) * f;
            break;
        case 2:
            y2 = y1 + (y2 - y1) * f;
            break;
        case 3:
            y1 = y2 - (y2 - y1) * f;
            break;
        default:
            x2 = x1 + (x2 - x1) * f;
            break;
    }
    // 3. The colour runs min -> mid -> max.
    const std::uint32_t c =
        r > 50.0f ? Colour_Merge(mid, maxColour, (r - 50.0f) / 50.0f) : Colour_Merge(minColour, mid, r / 50.0f);
    // Amount 75 lies halfway from mid to max. At 50 the lower half ends at mid, where the upper
    // half begins, so the colour does not jump.
    Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, false);
    // The corners have been moved by now, so this border surrounds the filled part alone.
    if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

// ---- Primitives.

bool Draw_PrimitiveBegin(int kind, std::int64_t texture, bool isPointer) {
    // Starting again discards vertices recorded before. The texture is reset first too, so after a
    // refused one the recording stands as untextured.
    s_primitive.kind = kind;
    s_primitive.count = 0;
    s_primitive.entry = nullptr;
    s_primitive.texture = -1;
    // A page entry only when the value is a pointer to a known entry; every other value is an id.
    const TexturePageEntry* entry = isPointer ? GR_Texture_EntryFromValue(texture) : nullptr;
    if (entry) {
        // Only the pointer is kept, so the entry must outlive the vertices added with it.
        s_primitive.entry = entry;
        s_primitive.texture = entry->texture;
        TextureRecord* r = GR_Texture_GetRecord(entry->texture);
        // A missing or empty page counts as size 1, which keeps the division in AddPrimitiveVertex
        // defined.
        s_primitive.pageWidth = r && r->width > 0 ? float(r->width) : 1.0f;
        s_primitive.pageHeight = r && r->height > 0 ? float(r->height) : 1.0f;
        return true;
    }
    // -1 asks for no texture and succeeds; Draw_PrimitiveEnd then uses the white one.
    if (texture == -1) return true;
    // Values that do not fit an int become -2 and end in the error below. A bare cast would turn
    // 0x100000000 into the id 0.
    const int id = texture >= 0 && texture <= 0x7FFFFFFF ? int(texture) : -2;
    if (id >= 0 && GR_Texture_Prepare(id, false, false, false, false)) {
        s_primitive.texture = id;
        return true;
    }
    Error_Report("Illegal texture supplied.");
    return false;
}

void Draw_Vertex(float x, float y) {
    // With a page entry, coordinates 0, 0 mean the entry's own corner rather than the page's.
    AddPrimitiveVertex(x, y, 0, 0, Draw_GetColour());
}

void Draw_VertexColour(float x, float y, std::uint32_t colour, float alpha) {
    AddPrimitiveVertex(x, y, 0, 0, WithAlpha(colour, alpha));
}

void Draw_VertexTexture(float x, float y, float u, float v) {
    AddPrimitiveVertex(x, y, u, v, Draw_GetColour());
}

void Draw_VertexTextureColour(float x, float y, float u, float v, std::uint32_t colour, float alpha) {
    AddPrimitiveVertex(x, y, u, v, WithAlpha(colour, alpha));
}

void Draw_PrimitiveEnd() {
    const int kind = s_primitive.kind, n = s_primitive.count;
    // The kind is checked here and not at the start, so an unknown one records its vertices and
    // draws nothing.
    if (kind < kPrimPointList || kind > kPrimTriangleFan) return;
    // Complete points, lines or triangles in the recording, used only to skip a draw without any:
    // one vertex of a line strip or two of a triangle list give 0.
    int whole = n;
    switch (kind) {
        case kPrimLineList:
            whole = n / 2;
            break;
        case kPrimLineStrip:
            whole = n - 1;
            break;
        case kPrimTriangleList:
            whole = n / 3;
            break;
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            whole = n - 2;
            break;
        default:
            break;
    }
    if (whole <= 0) return;
    // The handle is looked up now rather than at the start; without one the primitive is drawn
    // with the white texture.
    NativeTexture* texture = s_primitive.texture >= 0 ? GR_Texture_GetHandle(s_primitive.texture) : nullptr;
    if (!texture) texture = White();
    if (auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kind, texture, 24, n)))
        for (int i = 0; i < n; ++i) v[i] = s_primitive.vertices[i];
}

// ---- Clears.

void Draw_ClearExt(std::uint32_t colourWord, float depth, int stencil, unsigned flags) {
    // Returning before the flush leaves the current batch open when there is nothing to clear.
    if (!flags) return;
    // Shapes still waiting in the builder were drawn before the clear; flushed after it, they
    // would appear on top.
    VertexBuilder_Flush();
    GR_D3D_Clear(colourWord, depth, stencil, flags);
}

void Draw_Clear(std::uint32_t colourWord) {
    // Flag 2 goes with the depth and 4 with the stencil, as the single clears below show; 7 sets
    // these and the colour bit together.
    Draw_ClearExt(colourWord, 1.0f, 0, 7);
}

void Draw_ClearAlpha(std::uint32_t colour, float alpha) {
    // The alpha given here is written to the target; the draw alpha plays no part.
    Draw_ClearExt(WithAlpha(colour, alpha), 1.0f, 0, 7);
}

void Draw_ClearDepth(float depth) {
    Draw_ClearExt(0, depth, 0, 2);
}

void Draw_ClearStencil(int value) {
    Draw_ClearExt(0, 1.0f, value, 4);
}

bool Path_DrawAsSprite(int index, float x, float y, bool absolute) {
    const CPath* path = Path_Get(index);
    // False means only that there is no such path; a path too short to draw, or no room for
    // vertices, still answers true.
    if (!path) return false;
    // Sampled about every 4 pixels of its length, the line always reaches the path's end (a closed
    // path's end is its start again); a path shorter than 2 pixels draws nothing.
    const int segments = int(std::lround(path->GetLength() * 0.25f));
    // Length 100 gives 25 segments and 26 vertices. Length 2 gives 0.5, which lround takes up to
    // 1.
    if (segments <= 0) return true;
    float dx = x, dy = y;
    // Relative drawing moves the path so that its start lands on x, y: a start at x 100 drawn at
    // 10 shifts every point by -90. Absolute drawing adds x and y to the path's own coordinates.
    if (!absolute) {
        const PathPoint start = path->GetPosition(0);
        dx -= start.x, dy -= start.y;
    }
    Vertex16* v = Plain(kPrimLineStrip, segments + 1);
    if (!v) return true;
    const std::uint32_t c = WithAlpha(Draw_GetColour());
    for (int i = 0; i <= segments; ++i) {
        // The fraction runs from 0 to exactly 1, and segments is at least 1 here, so the division
        // holds.
        const PathPoint p = path->GetPosition(float(i) / float(segments));
        Put(v[i], p.x + dx, p.y + dy, c);
    }
    return true;
}
