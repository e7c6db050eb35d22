// Drawing of vector sprites: a frame's shapes, either transformed on the CPU into triangles of the
// vertex builder or drawn from the vector cache's buffers under the world matrix: fills of one
// colour or of vertex colours, gradients through their lookup images (on a texture page or made
// on first draw), bitmap fills from their items' page entries or embedded images, and outlines, each with its
// anti-aliasing fringe (a strip fading to alpha 0 outside the shape's edges) when that kind's
// anti-aliasing is on; under a user shader solid fills carry a texture for its sampler. Kind 1
// frames clip through masks kept on the stencil.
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
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector_Cache.h"
#include "Files/Sprite/Vector_Data.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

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

// An embedded image of a bitmap item (records before version 8) as a texture, decoded the first
// time it is drawn (-2 when it cannot be): JPEG (format 0 after the record's shared tables, 2
// with its alpha inflated from the alpha bytes), PNG, GIF, palettised or direct pixels.
// Whether an encoded image's header names a size a texture can hold: a small record could
// otherwise have the decoder ask for gigabytes.
bool Fits(bool (*size)(const std::uint8_t*, std::uint32_t, int*, int*), const std::uint8_t* data, std::size_t length) {
    int w = 0, h = 0;
    const int largest = GR_D3D_MaxTextureSize();
    return length > 0 && length <= 0x7FFFFFFF && size(data, std::uint32_t(length), &w, &h) && w > 0 && h > 0 &&
           w <= largest && h <= largest;
}

int ItemTexture(const VectorSprite& v, const VectorItem& item) {
    if (item.texture != -1) return item.texture;
    item.texture = -2;
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    std::uint8_t* decoded = nullptr;
    const std::vector<std::uint8_t>& image = item.image;
    if (item.format >= 0 && item.format <= 2) {
        std::vector<std::uint8_t> joined;
        const std::uint8_t* data = image.data();
        std::size_t length = image.size();
        if (item.format == 0 && !v.jpegTables.empty()) {
            // The tables first, then the image: the decoder reads a stream of tables alone and
            // goes on to the image after it.
            joined = v.jpegTables;
            joined.insert(joined.end(), image.begin(), image.end());
            data = joined.data(), length = joined.size();
        }
        if (length > 0 && length <= 0x7FFFFFFF && Fits(Image_GetJPEGSize, data, length))
            decoded = Image_DecodeJPEG(data, std::uint32_t(length), &w, &h);
    } else if (item.format == 3 && Fits(Image_GetPNGSize, image.data(), image.size())) {
        decoded = Image_DecodePNGOwned(image.data(), std::uint32_t(image.size()), &w, &h, false);
    } else if (item.format == 4 && Fits(Image_GetGIFSize, image.data(), image.size())) {
        decoded = Image_DecodeGIF(image.data(), std::uint32_t(image.size()), &w, &h, false, false);
    } else if (VectorBitmap_DecodeRaw(item, pixels)) {
        w = item.width, h = item.height;
    }
    if (decoded) {
        if (w > 0 && h > 0) {
            pixels.resize(std::size_t(w) * std::size_t(h));
            std::memcpy(pixels.data(), decoded, pixels.size() * 4);
        }
        Image_FreePixels(decoded);
        if (item.format == 2 && !item.alpha.empty() && !pixels.empty()) {
            // One alpha byte a pixel, in order; an alpha that does not inflate leaves the image opaque.
            std::vector<std::uint8_t> alpha(pixels.size());
            uLongf got = uLongf(alpha.size());
            if (uncompress(alpha.data(), &got, item.alpha.data(), uLong(item.alpha.size())) == Z_OK)
                for (std::size_t i = 0; i < std::size_t(got); ++i)
                    pixels[i] = (pixels[i] & 0xFFFFFFu) | std::uint32_t(alpha[i]) << 24;
        }
    }
    if (pixels.empty() || w <= 0 || h <= 0) return item.texture;
    const int id = GR_Texture_CreateFromPixels(w, h, pixels.data(), std::uint32_t(pixels.size() * 4), kSurfaceRGBA8, 0);
    if (id >= 0) item.texture = id;
    return item.texture;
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

// Texture coordinates of a textured fill: u = ua x + ub y + uc, v = va x + vb y + vc for a point
// in shape coordinates.
struct UvMap {
    float ua = 0, ub = 0, uc = 0, va = 0, vb = 0, vc = 0;
    void At(float x, float y, float& u, float& v) const { u = ua * x + ub * y + uc, v = va * x + vb * y + vc; }
};

// The fill's matrix, then u' = u sx + ox and v' = v sy + oy.
UvMap Through(const VectorMatrix& m, float sx, float ox, float sy, float oy) {
    return {m.a * sx, m.b * sx, m.tx * sx + ox, m.c * sy, m.d * sy, m.ty * sy + oy};
}

// What a gradient or bitmap fill draws with.
struct TexturedFill {
    NativeTexture* texture = nullptr;
    UvMap uv;
    bool clamp = true;
};
enum class FillTexture { kReady, kLeftOut, kPageMissing };

constexpr std::size_t kMostVertices = 0x10000;

// Writes a shape's triangles: transformed into the vertex builder, or, for a cached buffer, in
// shape coordinates into memory. Fills of one colour and of vertex colours, lines, and (drawing
// only) gradients and bitmaps through their textures, each with its fringe first when fringes
// are on.
class ShapeWriter {
public:
    ShapeWriter(const CSprite& sprite, const Affine& t, float fringeWidth, bool fringes, const SolidFill& solid,
                std::vector<std::uint8_t>* memory = nullptr)
        : sprite_(sprite), t_(t), fringeWidth_(fringeWidth), fringes_(fringes), solid_(solid), memory_(memory) {
        TextureRecord* white = GR_Texture_GetForDraw(g_GRFallbackTexture, false, false, false, false);
        texture_ = white ? white->native : nullptr;
        depth_ = Draw_GetCurrentDepth();
    }

    // The triangles written.
    int Shape(const VectorShape& shape, const ColourTransform& ct) {
        for (const VectorStyleGroup& g : shape.groups)
            for (const VectorSubshape& s : g.subshapes)
                if (!Subshape(g, s, ct)) break;
        return triangles_;
    }

    NativeTexture* White() const { return texture_; }

private:
    // False when a fill's page texture cannot be had: the rest of the group is left out.
    bool Subshape(const VectorStyleGroup& g, const VectorSubshape& s, const ColourTransform& ct) {
        const VectorFill* fill = s.fill >= 0 && s.fill < int(g.fills.size()) ? &g.fills[std::size_t(s.fill)] : nullptr;
        if (s.vertices.size() / 2 > kMostVertices) {
            g_DebugConsole->Output("SWF/Vector subshape has too many verts!!");
            return true;
        }
        if (fringes_ && s.fringeNormals.size() / 2 > kMostVertices) {
            g_DebugConsole->Output("SWF/Vector subshape has too many aa verts!!");
            return true;
        }
        const bool oneColour = fill && fill->type == kVectorFillSolid;
        const bool vertexColours = fill && fill->type == kVectorFillGradient && !s.colours.empty();
        if ((oneColour || vertexColours) && !s.triangles.empty()) {
            colours_.resize(s.vertices.size() / 2);
            for (std::size_t i = 0; i < colours_.size(); ++i)
                colours_[i] = ct.Apply(oneColour ? fill->colour : s.colours[i]);
            Emit(s.vertices, s.fringeNormals, s.fringeEdges, s.triangles);
        } else if (fill && !memory_ && !s.triangles.empty() &&
                   (fill->type == kVectorFillGradient || fill->type == kVectorFillBitmap)) {
            TexturedFill tf;
            const FillTexture found = Resolve(*fill, tf);
            if (found == FillTexture::kPageMissing) return false;
            if (found == FillTexture::kReady) {
                // The image is tinted by the colour transform alone.
                std::uint32_t tint = 0;
                for (int k = 0; k < 4; ++k)
                    tint |= std::uint32_t(std::clamp<std::int64_t>(ct.multiply[k] + ct.add[k], 0, 255)) << (8 * k);
                colours_.assign(s.vertices.size() / 2, tint);
                Emit(s.vertices, s.fringeNormals, s.fringeEdges, s.triangles, &tf);
            }
        }
        if (s.line >= 0 && s.line < int(g.lineColours.size()) && !s.lineTriangles.empty()) {
            colours_.assign(s.lineVertices.size() / 2, ct.Apply(g.lineColours[std::size_t(s.line)]));
            Emit(s.lineVertices, s.lineFringeNormals, s.lineFringeEdges, s.lineTriangles);
        }
        return true;
    }

    const TexturePageEntry* PageEntry(int index) const {
        return index >= 0 && index < sprite_.pageEntryCount && sprite_.pageEntries ? sprite_.pageEntries[index]
                                                                                   : nullptr;
    }

    // The texture and texture coordinates of a gradient (its page entry's image, or its own lookup
    // image) or of a bitmap fill (its item's page entry, or the item's own image).
    FillTexture Resolve(const VectorFill& f, TexturedFill& out) const {
        if (f.type == kVectorFillGradient) {
            out.clamp = true;
            if (f.pageEntry >= 0) {
                const TexturePageEntry* e = PageEntry(f.pageEntry);
                if (!e) return FillTexture::kLeftOut;
                TextureRecord* t = GR_Texture_GetForDraw(e->texture, false, false, false, true);
                if (!t || !t->native) return FillTexture::kPageMissing;
                if (t->width <= 0 || t->height <= 0) return FillTexture::kLeftOut;
                const float tw = t->width, th = t->height;
                // Gradient space -16384..16384 onto the entry's rectangle on the page.
                const float sx = float(e->pageWidth - 1) / tw, sy = float(e->pageHeight - 1) / th;
                out.texture = t->native;
                out.uv = Through(f.matrix, sx / 32768.0f, 0.5f * sx + float(e->x) / tw, sy / 32768.0f,
                                 0.5f * sy + float(e->y) / th);
                return FillTexture::kReady;
            }
            const int id = LookupTexture(f);
            TextureRecord* t = id >= 0 ? GR_Texture_GetForDraw(id, false, false, false, true) : nullptr;
            if (!t || !t->native) return FillTexture::kLeftOut;
            out.texture = t->native;
            out.uv = Through(f.matrix, 1 / 32768.0f, 0.5f, 1 / 32768.0f, 0.5f);
            return FillTexture::kReady;
        }
        // Bitmap: clamped at the edges when any flag but bit 1 is set, else repeated.
        out.clamp = (f.flags & ~2) != 0;
        const VectorSprite* v = sprite_.vector;
        if (f.itemIndex < 0 || !v || f.itemIndex >= int(v->items.size())) return FillTexture::kLeftOut;
        const VectorItem& item = v->items[std::size_t(f.itemIndex)];
        if (item.type != kVectorItemBitmap) return FillTexture::kLeftOut;
        if (item.pageEntry >= 0) {
            const TexturePageEntry* e = PageEntry(item.pageEntry);
            if (!e) return FillTexture::kLeftOut;
            TextureRecord* t = GR_Texture_GetForDraw(e->texture, false, false, false, true);
            if (!t || !t->native) return FillTexture::kPageMissing;
            if (t->width <= 0 || t->height <= 0 || e->frameWidth <= 0 || e->frameHeight <= 0 || e->pageWidth <= 0 ||
                e->pageHeight <= 0)
                return FillTexture::kLeftOut;
            // Bitmap pixels of the whole frame onto the entry's rectangle on the page.
            const float sx = float(e->pageWidth) / (float(e->frameWidth) * t->width);
            const float sy = float(e->pageHeight) / (float(e->frameHeight) * t->height);
            const float ox = float(e->x) * e->frameWidth / e->pageWidth,
                        oy = float(e->y) * e->frameHeight / e->pageHeight;
            out.texture = t->native;
            out.uv = Through(f.matrix, sx, ox * sx, sy, oy * sy);
            return FillTexture::kReady;
        }
        const int own = ItemTexture(*v, item);
        TextureRecord* t = own >= 0 ? GR_Texture_GetForDraw(own, false, false, false, true) : nullptr;
        if (!t || !t->native || t->width <= 0 || t->height <= 0) return FillTexture::kLeftOut;
        out.texture = t->native;
        out.uv = Through(f.matrix, 1.0f / t->width, 0, 1.0f / t->height, 0);
        return FillTexture::kReady;
    }

    // Room for count vertices of size bytes: in the vertex builder's batch, or at the end of the
    // memory being built.
    void* Reserve(NativeTexture* texture, int size, int count) {
        if (!memory_) return VertexBuilder_AllocVertices(kPrimTriangleList, texture, std::uint32_t(size), count);
        const std::size_t at = memory_->size();
        memory_->resize(at + std::size_t(size) * std::size_t(count));
        return memory_->data() + at;
    }

    // The fringe first (two triangles an edge, fading outwards), then the triangles; textured by
    // the fill's texture coordinates (for a fringe's outer points, from the point the normal
    // reaches) when given.
    void Emit(const std::vector<float>& local, const std::vector<float>& normals,
              const std::vector<std::uint16_t>& edges, const std::vector<std::uint16_t>& triangles,
              const TexturedFill* tf = nullptr) {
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
            if (tf || solid_.textured) {
                auto* v = static_cast<Vertex24*>(Reserve(tf ? tf->texture : solid_.texture, 24, count));
                if (!v) return false;
                for (int j = 0; j < count; ++j) {
                    const auto [set, i] = corners[j];
                    const std::size_t at = std::size_t(i) * 2;
                    v[j].x = (*points[set])[at], v[j].y = (*points[set])[at + 1], v[j].z = depth_;
                    v[j].colour = set ? colours_[i] & 0xFFFFFFu : colours_[i];
                    if (tf)
                        tf->uv.At((*locals[set])[at], (*locals[set])[at + 1], v[j].u, v[j].v);
                    else
                        v[j].u = solid_.u, v[j].v = solid_.v;
                }
                return true;
            }
            auto* v = static_cast<Vertex16*>(Reserve(texture_, 16, count));
            if (!v) return false;
            for (int j = 0; j < count; ++j) {
                const auto [set, i] = corners[j];
                const std::size_t at = std::size_t(i) * 2;
                v[j] = {(*points[set])[at], (*points[set])[at + 1], depth_,
                        set ? colours_[i] & 0xFFFFFFu : colours_[i]};
            }
            return true;
        };
        std::uint32_t saved[2] = {};
        if (tf) {
            VertexBuilder_Flush(); // what came before keeps its own addressing
            saved[0] = g_RenderStateManager.GetSamplerState(0, kSsAddressU);
            saved[1] = g_RenderStateManager.GetSamplerState(0, kSsAddressV);
            g_RenderStateManager.SetSamplerState(0, kSsAddressU, tf->clamp ? 1 : 0);
            g_RenderStateManager.SetSamplerState(0, kSsAddressV, tf->clamp ? 1 : 0);
        }
        for (std::size_t e = 0; fringe && e + 1 < edges.size(); e += 2) {
            const std::uint16_t a = edges[e], b = edges[e + 1];
            const Corner quad[6] = {{0, a}, {0, b}, {1, a}, {1, a}, {0, b}, {1, b}};
            if (!write(quad, 6)) break;
            triangles_ += 2;
        }
        for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
            const Corner tri[3] = {{0, triangles[k]}, {0, triangles[k + 1]}, {0, triangles[k + 2]}};
            if (!write(tri, 3)) break;
            ++triangles_;
        }
        if (tf) {
            VertexBuilder_Flush(); // drawn while the sampler addresses as the fill asks
            g_RenderStateManager.SetSamplerState(0, kSsAddressU, saved[0]);
            g_RenderStateManager.SetSamplerState(0, kSsAddressV, saved[1]);
        }
    }

    const CSprite& sprite_;
    Affine t_;
    float fringeWidth_;
    bool fringes_;
    SolidFill solid_;
    std::vector<std::uint8_t>* memory_;
    NativeTexture* texture_ = nullptr;
    float depth_ = 0;
    int triangles_ = 0;
    std::vector<float> inner_, outer_, outerLocal_;
    std::vector<std::uint32_t> colours_;
};

// Draws the shape from its cached buffer under the world matrix, building the buffer first on a
// miss; -1 when it is to be drawn at once instead (the cache could not make room).
int DrawCached(const CSprite& sprite, const VectorShape& shape, const Affine& t, float fringeWidth, bool fringes,
               const SolidFill& solid, const ColourTransform& ct) {
    VectorCacheColour colour;
    colour.textured = solid.textured;
    for (int k = 0; k < 4; ++k) colour.multiply[k] = ct.multiply[k], colour.add[k] = ct.add[k];
    VectorCacheKey* key = VectorCache_Key(shape.cache, colour);
    const float wanted = fringes ? fringeWidth : 0;
    const int size = solid.textured ? 24 : 16;
    VectorCacheEntry* entry = VectorCache_Hit(key, wanted);
    NativeTexture* texture = solid.texture;
    if (!entry) {
        const std::int64_t n = fringes ? shape.vertexCountWithFringes : shape.vertexCount;
        const std::int64_t cost = n * size;
        VectorCacheState& cache = VectorCache_State();
        if (cache.used + cost + kVectorCacheEntryOverhead > cache.limit &&
            !VectorCache_Evict(cost + kVectorCacheEntryOverhead, key, true, -1, -1)) {
            VectorCache_DropIfEmpty(key);
            return -1;
        }
        // The vertices in shape coordinates, at this drawing's depth and colours.
        static std::vector<std::uint8_t> memory;
        memory.clear();
        ShapeWriter writer(sprite, Affine{}, fringeWidth, fringes, solid, &memory);
        writer.Shape(shape, ct);
        if (!solid.textured) texture = writer.White();
        const int bytes = int(std::min<std::size_t>(memory.size(), std::size_t(n) * std::size_t(size)));
        if (bytes <= 0) {
            VectorCache_DropIfEmpty(key);
            return 0;
        }
        const unsigned gl = GLDraw_CreateStaticBuffer(bytes, memory.data(), bytes);
        if (!gl) {
            VectorCache_DropIfEmpty(key);
            return -1;
        }
        auto* buffer = new GR_D3D_VertexBuffer;
        buffer->usage = 0, buffer->glBuffer = gl, buffer->format = std::uint32_t(size), buffer->stride = size;
        buffer->size = bytes;
        entry = VectorCache_Insert(key, wanted, buffer, bytes / size, cost);
    } else if (!solid.textured) {
        TextureRecord* white = GR_Texture_GetForDraw(g_GRFallbackTexture, false, false, false, false);
        texture = white ? white->native : nullptr;
    }
    VectorCache_Touch(entry);
    float world[16], placed[16];
    const float shapeToRoom[16] = {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1};
    Matrix_Get(kMatrixWorld, world);
    Matrix_Multiply(placed, shapeToRoom, world);
    Matrix_Set(kMatrixWorld, placed);
    GR_D3D_DrawVertexBuffer(kPrimTriangleList, entry->vertexCount, 0, std::uint32_t(size), texture, entry->buffer);
    Matrix_Set(kMatrixWorld, world);
    return entry->vertexCount / 3;
}

// One shape under a transform: from the cache when it may be cached there, else at once.
int RenderShape(const CSprite& sprite, const VectorShape& shape, const Affine& t, float fringeWidth, bool fringes,
                const SolidFill& solid, const ColourTransform& ct) {
    if (VectorCache_State().limit > 0 && !shape.uncacheable && GR_DeviceExists()) {
        const int drawn = DrawCached(sprite, shape, t, fringeWidth, fringes, solid, ct);
        if (drawn >= 0) return drawn;
    }
    return ShapeWriter(sprite, t, fringeWidth, fringes, solid).Shape(shape, ct);
}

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

namespace {

// The render and sampler states a vector draw changes, put back as they were found.
class SavedStates {
public:
    SavedStates() {
        for (std::size_t i = 0; i < std::size(kStates); ++i)
            render_[i] = g_RenderStateManager.GetRenderState(kStates[i]);
        sampler_[0] = g_RenderStateManager.GetSamplerState(0, kSsAddressU);
        sampler_[1] = g_RenderStateManager.GetSamplerState(0, kSsAddressV);
    }
    ~SavedStates() {
        VertexBuilder_Flush(); // what was batched draws under the states it was made for
        for (std::size_t i = 0; i < std::size(kStates); ++i)
            g_RenderStateManager.SetRenderState(kStates[i], render_[i]);
        g_RenderStateManager.SetSamplerState(0, kSsAddressU, sampler_[0]);
        g_RenderStateManager.SetSamplerState(0, kSsAddressV, sampler_[1]);
    }
    std::uint32_t ColourMask() const { return render_[4]; }
    std::uint32_t DepthWrite() const { return render_[5]; }

private:
    static constexpr int kStates[] = {kRsStencilRef,  kRsStencilEnable,     kRsStencilFunc,
                                      kRsStencilPass, kRsColourWriteEnable, kRsZWriteEnable};
    std::uint32_t render_[std::size(kStates)] = {};
    std::uint32_t sampler_[2] = {};
};

constexpr std::uint32_t kCompareEqual = 3, kCompareAlways = 8;
constexpr std::uint32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;

// Stencil writes only: the mask's shape counts up or down where it covers, nothing is drawn.
void WriteStencilOnly(std::uint32_t operation) {
    VertexBuilder_Flush();
    g_RenderStateManager.SetRenderState(kRsStencilFunc, kCompareAlways);
    g_RenderStateManager.SetRenderState(kRsStencilPass, operation);
    g_RenderStateManager.SetRenderState(kRsColourWriteEnable, 0);
    g_RenderStateManager.SetRenderState(kRsZWriteEnable, 0);
}

// Drawing where all open masks cover (the stencil equals their count).
void DrawInsideMasks(const SavedStates& saved, int masks) {
    VertexBuilder_Flush();
    g_RenderStateManager.SetRenderState(kRsStencilRef, std::uint32_t(masks));
    g_RenderStateManager.SetRenderState(kRsStencilFunc, kCompareEqual);
    g_RenderStateManager.SetRenderState(kRsStencilPass, kStencilKeep);
    g_RenderStateManager.SetRenderState(kRsColourWriteEnable, saved.ColourMask());
    g_RenderStateManager.SetRenderState(kRsZWriteEnable, saved.DepthWrite());
}

// One display object of a kind 1 frame: its matrix, then the sprite's.
void DrawObject(const CSprite& s, const VectorDisplayObject& o, const Affine& sprite, std::uint32_t colour, float alpha,
                bool antiAliased, const SolidFill& solid) {
    const VectorSprite* v = s.vector;
    if (!o.visible || o.item < 0 || o.item >= int(v->items.size())) return;
    const VectorItem& item = v->items[std::size_t(o.item)];
    if (item.type != kVectorItemShape) return;
    const Affine placed = Affine{o.matrix.a, o.matrix.c, o.matrix.b, o.matrix.d, o.matrix.tx, o.matrix.ty}.Then(sprite);
    const float fringe = antiAliased ? FringeWidth(placed, Vector_AntiAliasing(kSpriteSwf).level) : 1.0f;
    RenderShape(s, item.shape, placed, fringe, antiAliased, solid, Effective(o.multiply, o.add, colour, alpha));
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
    const SavedStates saved;
    const SolidFill solid = SolidFillOf(s);
    if (v->kind == kSpriteSvg) {
        const Affine t = SpriteTransform(originX, originY, 1.0f, x, y, xs, ys, angle);
        const int identity[4] = {256, 256, 256, 256}, none[4] = {0, 0, 0, 0};
        RenderShape(s, v->shapes[std::size_t(v->frameShapes[std::size_t(frame)])], t,
                    aa.on ? FringeWidth(t, aa.level) : 1.0f, aa.on, solid, Effective(identity, none, colour, alpha));
        return;
    }
    const Affine sprite = SpriteTransform(originX, originY, kTwip, x, y, xs, ys, angle);
    // Masks open on the stencil: drawing a mask counts the stencil up where it covers, objects
    // up to its clip depth draw where the count equals the open masks, and the mask is drawn
    // again counting down once an object deeper than its clip depth comes (or the frame ends),
    // so the stencil is left as it was found.
    const std::vector<VectorDisplayObject>& objects = v->frames[std::size_t(frame)].objects;
    std::vector<const VectorDisplayObject*> masks;
    masks.reserve(objects.size());
    for (const VectorDisplayObject& o : objects) {
        for (std::size_t m = 0; m < masks.size();) {
            if (masks[m]->clipDepth >= o.depth) {
                ++m;
                continue;
            }
            WriteStencilOnly(kStencilDecrement);
            DrawObject(s, *masks[m], sprite, colour, alpha, false, solid);
            DrawInsideMasks(saved, int(masks.size()) - 1);
            masks.erase(masks.begin() + std::ptrdiff_t(m));
        }
        const bool isMask = o.clipDepth > 0;
        if (isMask) {
            masks.push_back(&o);
            VertexBuilder_Flush();
            g_RenderStateManager.SetRenderState(kRsStencilEnable, 1);
            WriteStencilOnly(kStencilIncrement);
        }
        if (masks.empty() && g_RenderStateManager.GetRenderState(kRsStencilEnable) != 0) {
            VertexBuilder_Flush();
            g_RenderStateManager.SetRenderState(kRsStencilEnable, 0);
        }
        DrawObject(s, o, sprite, colour, alpha, aa.on && !isMask, solid);
        if (isMask) DrawInsideMasks(saved, int(masks.size()));
    }
    if (!masks.empty()) {
        WriteStencilOnly(kStencilDecrement);
        for (const VectorDisplayObject* m : masks) DrawObject(s, *m, sprite, colour, alpha, false, solid);
    }
}

void Vector_FreeTextures(VectorSprite& v) {
    auto free = [](std::vector<VectorStyleGroup>& groups) {
        for (VectorStyleGroup& g : groups)
            for (VectorFill& f : g.fills)
                if (f.lookupTexture >= 0) GR_Texture_Free(f.lookupTexture), f.lookupTexture = -1;
    };
    for (VectorItem& item : v.items) {
        free(item.shape.groups);
        if (item.texture >= 0) GR_Texture_Free(item.texture), item.texture = -1;
    }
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
