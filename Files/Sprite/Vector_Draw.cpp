// Drawing of vector sprites: a frame's shapes transformed on the CPU into untextured triangles
// of the vertex builder, fills of one colour or of vertex colours and outlines, each with its
// anti-aliasing fringe (a strip fading to alpha 0 outside the shape's edges) when that kind's
// anti-aliasing is on. Gradient and bitmap fills through textures, clip masks and the cache of
// vertex buffers are not drawn here yet.
#include "Files/Sprite/Vector_Draw.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector_Data.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwip = 0.05f; // pixels per shape unit of kind 1

struct Vertex16 {
    float x, y, z;
    std::uint32_t colour;
};
static_assert(sizeof(Vertex16) == 16);

// Shape coordinates to room coordinates: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    void Apply(float x, float y, float& ox, float& oy) const { ox = a * x + c * y + tx, oy = b * x + d * y + ty; }
    // This transform, then next.
    Affine Then(const Affine& n) const {
        return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
                c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
    }
};

// The sprite transform: the origin to (0, 0), scaled, turned by angle degrees (anticlockwise on
// the screen), moved to (x, y). Kind 1 shapes are in twentieths of a pixel.
Affine SpriteTransform(const CSprite& s, float unit, float x, float y, float xs, float ys, float angle) {
    const double r = double(angle) * 0.017453292;
    const float cs = float(std::cos(r)), sn = float(std::sin(r));
    const float sx = xs * unit, sy = ys * unit;
    const float ox = -float(s.originX) / unit, oy = -float(s.originY) / unit;
    Affine t;
    t.a = sx * cs, t.b = -sx * sn, t.c = sy * sn, t.d = sy * cs;
    t.tx = ox * t.a + oy * t.c + x, t.ty = ox * t.b + oy * t.d + y;
    return t;
}

// Channel multipliers (256 = unchanged) and adds, red first.
struct ColourTransform {
    std::int64_t multiply[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
    std::uint32_t Apply(std::uint32_t c) const {
        std::uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            const std::int64_t v = std::int64_t((c >> (8 * k)) & 0xFF) * multiply[k] / 256 + add[k];
            out |= std::uint32_t(std::clamp<std::int64_t>(v, 0, 255)) << (8 * k);
        }
        return out;
    }
};

// The draw colour and alpha folded into the multipliers: (byte + 1) x multiplier / 256.
ColourTransform Effective(const int multiply[4], const int add[4], std::uint32_t colour, float alpha) {
    const float a = std::floor(alpha * 255.0f);
    const std::uint32_t alphaByte = !(a > 0) ? 0u : a > 255 ? 255u : std::uint32_t(a);
    const std::uint32_t word = (alphaByte << 24) | (colour & 0xFFFFFFu);
    ColourTransform t;
    for (int k = 0; k < 4; ++k) {
        t.multiply[k] = std::int64_t(((word >> (8 * k)) & 0xFF) + 1) * multiply[k] >> 8;
        t.add[k] = add[k];
    }
    return t;
}

class ShapeWriter {
public:
    ShapeWriter(const Affine& t, float fringeWidth, bool fringes)
        : t_(t), fringeWidth_(fringeWidth), fringes_(fringes) {
        TextureRecord* white = GR_Texture_GetForDraw(g_GRFallbackTexture, false, false, false, false);
        texture_ = white ? white->native : nullptr;
        depth_ = Draw_GetCurrentDepth();
    }

    void Shape(const VectorShape& shape, const ColourTransform& ct) {
        for (const VectorStyleGroup& g : shape.groups)
            for (const VectorSubshape& s : g.subshapes) Subshape(g, s, ct);
    }

private:
    void Subshape(const VectorStyleGroup& g, const VectorSubshape& s, const ColourTransform& ct) {
        const VectorFill* fill = s.fill >= 0 && s.fill < int(g.fills.size()) ? &g.fills[std::size_t(s.fill)] : nullptr;
        const bool oneColour = fill && fill->type == kVectorFillSolid;
        const bool vertexColours = fill && fill->type == kVectorFillGradient && !s.colours.empty();
        if ((oneColour || vertexColours) && !s.triangles.empty()) {
            colours_.resize(s.vertices.size() / 2);
            for (std::size_t i = 0; i < colours_.size(); ++i)
                colours_[i] = ct.Apply(oneColour ? fill->colour : s.colours[i]);
            Emit(s.vertices, s.fringeNormals, s.fringeEdges, s.triangles);
        }
        if (s.line >= 0 && s.line < int(g.lineColours.size()) && !s.lineTriangles.empty()) {
            colours_.assign(s.lineVertices.size() / 2, ct.Apply(g.lineColours[std::size_t(s.line)]));
            Emit(s.lineVertices, s.lineFringeNormals, s.lineFringeEdges, s.lineTriangles);
        }
    }

    // The fringe first (two triangles an edge, fading outwards), then the triangles.
    void Emit(const std::vector<float>& local, const std::vector<float>& normals,
              const std::vector<std::uint16_t>& edges, const std::vector<std::uint16_t>& triangles) {
        const std::size_t n = local.size() / 2;
        inner_.resize(local.size());
        for (std::size_t i = 0; i < n; ++i) t_.Apply(local[i * 2], local[i * 2 + 1], inner_[i * 2], inner_[i * 2 + 1]);
        if (fringes_ && normals.size() == local.size() && !edges.empty()) {
            outer_.resize(local.size());
            for (std::size_t i = 0; i < n; ++i) {
                const float nx = normals[i * 2] * fringeWidth_, ny = normals[i * 2 + 1] * fringeWidth_;
                outer_[i * 2] = inner_[i * 2] + t_.a * nx + t_.c * ny;
                outer_[i * 2 + 1] = inner_[i * 2 + 1] + t_.b * nx + t_.d * ny;
            }
            for (std::size_t e = 0; e + 1 < edges.size(); e += 2) {
                Vertex16* v = Reserve(6);
                if (!v) return;
                const std::uint16_t a = edges[e], b = edges[e + 1];
                Put(v[0], inner_, a, colours_[a]);
                Put(v[1], inner_, b, colours_[b]);
                Put(v[2], outer_, a, colours_[a] & 0xFFFFFFu);
                Put(v[3], outer_, a, colours_[a] & 0xFFFFFFu);
                Put(v[4], inner_, b, colours_[b]);
                Put(v[5], outer_, b, colours_[b] & 0xFFFFFFu);
            }
        }
        for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
            Vertex16* v = Reserve(3);
            if (!v) return;
            for (int j = 0; j < 3; ++j)
                Put(v[j], inner_, triangles[k + std::size_t(j)], colours_[triangles[k + std::size_t(j)]]);
        }
    }

    Vertex16* Reserve(int n) {
        return static_cast<Vertex16*>(VertexBuilder_AllocVertices(kPrimTriangleList, texture_, 16, n));
    }
    void Put(Vertex16& v, const std::vector<float>& points, std::uint16_t i, std::uint32_t colour) const {
        v = {points[std::size_t(i) * 2], points[std::size_t(i) * 2 + 1], depth_, colour};
    }

    Affine t_;
    float fringeWidth_;
    bool fringes_;
    NativeTexture* texture_ = nullptr;
    float depth_ = 0;
    std::vector<float> inner_, outer_;
    std::vector<std::uint32_t> colours_;
};

// Shape units that cover the anti-aliasing level in pixels, with room pixels taken as screen
// pixels.
float FringeWidth(const Affine& t, float level) {
    const float r = std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
    return r > 0 ? level / r : level;
}

} // namespace

void Vector_Draw(const CSprite& s, int frame, float x, float y, float xs, float ys, float angle, std::uint32_t colour,
                 float alpha) {
    const VectorSprite* v = s.vector;
    if (!v || v->FrameCount() < 1) return;
    const int count = v->FrameCount();
    frame %= count;
    if (frame < 0) frame += count;
    const VectorAntiAliasing& aa = Vector_AntiAliasing(v->kind);
    if (v->kind == kSpriteSvg) {
        const Affine t = SpriteTransform(s, 1.0f, x, y, xs, ys, angle);
        const int identity[4] = {256, 256, 256, 256}, none[4] = {0, 0, 0, 0};
        ShapeWriter(t, FringeWidth(t, aa.level), aa.on)
            .Shape(v->shapes[std::size_t(v->frameShapes[std::size_t(frame)])],
                   Effective(identity, none, colour, alpha));
        return;
    }
    const Affine sprite = SpriteTransform(s, kTwip, x, y, xs, ys, angle);
    for (const VectorDisplayObject& o : v->frames[std::size_t(frame)].objects) {
        // Masks only shape what follows them; without the stencil pass they are left out.
        if (!o.visible || o.clipDepth > 0 || o.item < 0) continue;
        const VectorItem& item = v->items[std::size_t(o.item)];
        if (item.type != kVectorItemShape) continue;
        const Affine placed =
            Affine{o.matrix.a, o.matrix.c, o.matrix.b, o.matrix.d, o.matrix.tx, o.matrix.ty}.Then(sprite);
        ShapeWriter(placed, FringeWidth(placed, aa.level), aa.on)
            .Shape(item.shape, Effective(o.multiply, o.add, colour, alpha));
    }
}
