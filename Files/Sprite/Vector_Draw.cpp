// Drawing of vector sprites: a frame's shapes transformed on the CPU into triangles of the vertex
// builder: fills of one colour or of vertex colours, gradients through their own lookup images
// (made on first draw), and outlines, each with its anti-aliasing fringe (a strip fading to
// alpha 0 outside the shape's edges) when that kind's anti-aliasing is on; under a user shader
// solid fills carry a texture for its sampler. Gradients held on texture pages, bitmap fills,
// clip masks and the cache of vertex buffers are not drawn here yet.
#include "Files/Sprite/Vector_Draw.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Shader/Shader_Records.h"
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
Affine SpriteTransform(float originX, float originY, float unit, float x, float y, float xs, float ys, float angle) {
    const double r = double(angle) * 0.017453292;
    const float cs = float(std::cos(r)), sn = float(std::sin(r));
    const float sx = xs * unit, sy = ys * unit;
    const float ox = -originX / unit, oy = -originY / unit;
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

// A gradient's own lookup image as a texture, made the first time it is drawn (-2 when it
// cannot be).
int LookupTexture(const VectorFill& f) {
    if (f.lookupTexture == -1) {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        f.lookupTexture = -2;
        if (VectorGradient_Lookup(f, pixels, w, h)) {
            const int id =
                GR_Texture_CreateFromPixels(w, h, pixels.data(), std::uint32_t(pixels.size() * 4), kSurfaceRGBA8, 0);
            if (id >= 0) f.lookupTexture = id;
        }
    }
    return f.lookupTexture;
}

// Texture coordinates of a gradient: shape space through the fill's matrix into gradient space,
// whose -16384..16384 covers the image.
struct GradientUv {
    const VectorMatrix* m = nullptr;
    void At(float x, float y, float& u, float& v) const {
        u = (m->a * x + m->b * y + m->tx) / 32768.0f + 0.5f;
        v = (m->c * x + m->d * y + m->ty) / 32768.0f + 0.5f;
    }
};

// What solid and vertex-coloured fills carry while a user shader draws: the texture of the
// sprite's first page entry at that entry's place on its page, else the 1 x 1 fallback at (0, 0).
// Without a user shader (or without such a texture) they are untextured.
struct SolidFill {
    bool textured = false;
    NativeTexture* texture = nullptr;
    float u = 0, v = 0;
};

SolidFill SolidFillOf(const CSprite& s) {
    SolidFill f;
    if (!Shader_GetSelected()) return f;
    const TexturePageEntry* e = s.pageEntryCount > 0 && s.pageEntries ? s.pageEntries[0] : nullptr;
    TextureRecord* t = GR_Texture_GetForDraw(e ? e->texture : g_GRFallbackTexture, false, false, false, true);
    if (!t || !t->native) return f;
    f.textured = true, f.texture = t->native;
    if (e && t->width > 0 && t->height > 0) f.u = float(e->x) / t->width, f.v = float(e->y) / t->height;
    return f;
}

class ShapeWriter {
public:
    ShapeWriter(const Affine& t, float fringeWidth, bool fringes, const SolidFill& solid)
        : t_(t), fringeWidth_(fringeWidth), fringes_(fringes), solid_(solid) {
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
        } else if (fill && fill->type == kVectorFillGradient && fill->pageEntry < 0 && !s.triangles.empty()) {
            const int id = LookupTexture(*fill);
            TextureRecord* record = id >= 0 ? GR_Texture_GetForDraw(id, false, false, false, true) : nullptr;
            if (record && record->native) {
                // The image is tinted by the colour transform alone.
                std::uint32_t tint = 0;
                for (int k = 0; k < 4; ++k)
                    tint |= std::uint32_t(std::clamp<std::int64_t>(ct.multiply[k] + ct.add[k], 0, 255)) << (8 * k);
                colours_.assign(s.vertices.size() / 2, tint);
                const GradientUv uv{&fill->matrix};
                Emit(s.vertices, s.fringeNormals, s.fringeEdges, s.triangles, record->native, &uv);
            }
        }
        if (s.line >= 0 && s.line < int(g.lineColours.size()) && !s.lineTriangles.empty()) {
            colours_.assign(s.lineVertices.size() / 2, ct.Apply(g.lineColours[std::size_t(s.line)]));
            Emit(s.lineVertices, s.lineFringeNormals, s.lineFringeEdges, s.lineTriangles);
        }
    }

    // The fringe first (two triangles an edge, fading outwards), then the triangles; textured by
    // uv (for a fringe's outer points, from the point the normal reaches) when given.
    void Emit(const std::vector<float>& local, const std::vector<float>& normals,
              const std::vector<std::uint16_t>& edges, const std::vector<std::uint16_t>& triangles,
              NativeTexture* texture = nullptr, const GradientUv* uv = nullptr) {
        const std::size_t n = local.size() / 2;
        inner_.resize(local.size());
        for (std::size_t i = 0; i < n; ++i) t_.Apply(local[i * 2], local[i * 2 + 1], inner_[i * 2], inner_[i * 2 + 1]);
        const bool fringe = fringes_ && normals.size() == local.size() && !edges.empty();
        if (fringe) {
            outer_.resize(local.size());
            outerLocal_.resize(local.size());
            for (std::size_t i = 0; i < n; ++i) {
                const float nx = normals[i * 2] * fringeWidth_, ny = normals[i * 2 + 1] * fringeWidth_;
                outer_[i * 2] = inner_[i * 2] + t_.a * nx + t_.c * ny;
                outer_[i * 2 + 1] = inner_[i * 2 + 1] + t_.b * nx + t_.d * ny;
                outerLocal_[i * 2] = local[i * 2] + nx, outerLocal_[i * 2 + 1] = local[i * 2 + 1] + ny;
            }
        }
        // A corner is (1 for a fringe's outer point else 0, vertex index); outer points fade.
        const std::vector<float>* points[2] = {&inner_, &outer_};
        const std::vector<float>* locals[2] = {&local, &outerLocal_};
        using Corner = std::pair<int, std::uint16_t>;
        auto write = [&](const Corner* corners, int count) {
            if (!uv && solid_.textured) {
                auto* v =
                    static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, solid_.texture, 24, count));
                if (!v) return false;
                for (int j = 0; j < count; ++j) {
                    const auto [set, i] = corners[j];
                    const std::size_t at = std::size_t(i) * 2;
                    v[j].x = (*points[set])[at], v[j].y = (*points[set])[at + 1], v[j].z = depth_;
                    v[j].colour = set ? colours_[i] & 0xFFFFFFu : colours_[i];
                    v[j].u = solid_.u, v[j].v = solid_.v;
                }
                return true;
            }
            if (uv) {
                auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, texture, 24, count));
                if (!v) return false;
                for (int j = 0; j < count; ++j) {
                    const auto [set, i] = corners[j];
                    const std::size_t at = std::size_t(i) * 2;
                    v[j].x = (*points[set])[at], v[j].y = (*points[set])[at + 1], v[j].z = depth_;
                    v[j].colour = set ? colours_[i] & 0xFFFFFFu : colours_[i];
                    uv->At((*locals[set])[at], (*locals[set])[at + 1], v[j].u, v[j].v);
                }
                return true;
            }
            auto* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(kPrimTriangleList, texture_, 16, count));
            if (!v) return false;
            for (int j = 0; j < count; ++j) {
                const auto [set, i] = corners[j];
                const std::size_t at = std::size_t(i) * 2;
                v[j] = {(*points[set])[at], (*points[set])[at + 1], depth_,
                        set ? colours_[i] & 0xFFFFFFu : colours_[i]};
            }
            return true;
        };
        if (uv) {
            saved_[0] = g_RenderStateManager.GetSamplerState(0, kSsAddressU);
            saved_[1] = g_RenderStateManager.GetSamplerState(0, kSsAddressV);
            g_RenderStateManager.SetSamplerState(0, kSsAddressU, 1);
            g_RenderStateManager.SetSamplerState(0, kSsAddressV, 1);
        }
        for (std::size_t e = 0; fringe && e + 1 < edges.size(); e += 2) {
            const std::uint16_t a = edges[e], b = edges[e + 1];
            const Corner quad[6] = {{0, a}, {0, b}, {1, a}, {1, a}, {0, b}, {1, b}};
            if (!write(quad, 6)) break;
        }
        for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
            const Corner tri[3] = {{0, triangles[k]}, {0, triangles[k + 1]}, {0, triangles[k + 2]}};
            if (!write(tri, 3)) break;
        }
        if (uv) {
            VertexBuilder_Flush(); // drawn while the sampler clamps
            g_RenderStateManager.SetSamplerState(0, kSsAddressU, saved_[0]);
            g_RenderStateManager.SetSamplerState(0, kSsAddressV, saved_[1]);
        }
    }

    Affine t_;
    float fringeWidth_;
    bool fringes_;
    SolidFill solid_;
    NativeTexture* texture_ = nullptr;
    float depth_ = 0;
    std::vector<float> inner_, outer_, outerLocal_;
    std::uint32_t saved_[2] = {};
    std::vector<std::uint32_t> colours_;
};

// Shape units that cover the anti-aliasing level in pixels of the current target: the shape's
// unit steps along x and y projected through the world, view and projection matrices at the
// drawing depth, the longer one taken.
float FringeWidth(const Affine& t, float level) {
    const RenderTargetLevel& targets = GR_D3D_CurrentTargets();
    const NativeTexture* target = targets.colour[0] ? targets.colour[0] : GR_D3D_FrameTexture();
    const float w = target ? float(target->width) : 0, h = target ? float(target->height) : 0;
    const float* m = Matrix_WorldViewProj();
    const float depth = Draw_GetCurrentDepth();
    auto project = [&](float x, float y, float& px, float& py) {
        float in[3], out[4];
        t.Apply(x, y, in[0], in[1]);
        in[2] = depth;
        Matrix_TransformPoint(m, in, out);
        const float iw = out[3] != 0 ? 1 / out[3] : 0;
        px = out[0] * iw * w, py = out[1] * iw * h;
    };
    float x0, y0, x1, y1, x2, y2;
    project(0, 0, x0, y0);
    project(1, 0, x1, y1);
    project(0, 1, x2, y2);
    const float r = 0.5f * std::max(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0));
    return r > 0 && std::isfinite(r) ? level / r : level;
}

} // namespace

void Vector_Draw(const CSprite& s, int frame, float originX, float originY, float x, float y, float xs, float ys,
                 float angle, std::uint32_t colour, float alpha) {
    const VectorSprite* v = s.vector;
    if (!v || v->FrameCount() < 1) return;
    const int count = v->FrameCount();
    frame %= count;
    if (frame < 0) frame += count;
    const VectorAntiAliasing& aa = Vector_AntiAliasing(v->kind);
    if (v->kind == kSpriteSvg) {
        const Affine t = SpriteTransform(originX, originY, 1.0f, x, y, xs, ys, angle);
        const int identity[4] = {256, 256, 256, 256}, none[4] = {0, 0, 0, 0};
        ShapeWriter(t, FringeWidth(t, aa.level), aa.on, SolidFillOf(s))
            .Shape(v->shapes[std::size_t(v->frameShapes[std::size_t(frame)])],
                   Effective(identity, none, colour, alpha));
        return;
    }
    const Affine sprite = SpriteTransform(originX, originY, kTwip, x, y, xs, ys, angle);
    const SolidFill solid = SolidFillOf(s);
    for (const VectorDisplayObject& o : v->frames[std::size_t(frame)].objects) {
        // Masks only shape what follows them; without the stencil pass they are left out.
        if (!o.visible || o.clipDepth > 0 || o.item < 0) continue;
        const VectorItem& item = v->items[std::size_t(o.item)];
        if (item.type != kVectorItemShape) continue;
        const Affine placed =
            Affine{o.matrix.a, o.matrix.c, o.matrix.b, o.matrix.d, o.matrix.tx, o.matrix.ty}.Then(sprite);
        ShapeWriter(placed, FringeWidth(placed, aa.level), aa.on, solid)
            .Shape(item.shape, Effective(o.multiply, o.add, colour, alpha));
    }
}

void Vector_FreeTextures(VectorSprite& v) {
    auto free = [](std::vector<VectorStyleGroup>& groups) {
        for (VectorStyleGroup& g : groups)
            for (VectorFill& f : g.fills)
                if (f.lookupTexture >= 0) GR_Texture_Free(f.lookupTexture), f.lookupTexture = -1;
    };
    for (VectorItem& item : v.items) free(item.shape.groups);
    for (VectorShape& shape : v.shapes) free(shape.groups);
}

void Vector_DrawTiled(const CSprite& s, int frame, float x, float y, float xs, float ys, bool tileX, bool tileY,
                      float left, float top, float width, float height, std::uint32_t colour, float alpha) {
    if (xs == 0 || ys == 0) return;
    // Per axis: the first tile at or before the area's start, lined up with (x, y), and the count.
    struct Axis {
        float first = 0;
        int count = 1;
    };
    auto axis = [](bool tiled, float at, float origin, float scale, float size, float start, float extent) {
        const float tile = std::fabs(scale) * size;
        const float offset = origin * scale + (scale < 0 ? tile : 0);
        if (!tiled) start = 0;
        float c = at - start - offset;
        if (tile > 0 && (c < 0 || c >= tile)) c = std::fmod(std::fmod(c, tile) + tile, tile);
        Axis a;
        a.first = offset + start + (c > 0 ? c - tile : c);
        // Counts are bounded: a tile smaller than a thousandth of the area is not tiled further.
        if (tiled && tile > 0) a.count = int(std::min(std::ceil(double(extent) / tile), 1000.0)) + 1;
        return a;
    };
    const float tw = std::fabs(xs) * float(s.width), th = std::fabs(ys) * float(s.height);
    const Axis ax = axis(tileX, x, float(s.originX), xs, float(s.width), left, width);
    const Axis ay = axis(tileY, y, float(s.originY), ys, float(s.height), top, height);
    for (int row = 0; row < ay.count; ++row)
        for (int col = 0; col < ax.count; ++col)
            Vector_Draw(s, frame, float(s.originX), float(s.originY), ax.first + float(col) * tw,
                        ay.first + float(row) * th, xs, ys, 0, colour, alpha);
}
