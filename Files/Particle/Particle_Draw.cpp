// Drawing a particle system: each particle as a frame of its type's sprite, as a shape from the
// data file's embedded images, or as one of the runner's own shape textures written straight into
// the vertex builder. Blending switches only where additive and normal particles meet.
#include "Files/Graphics/EmbeddedImageTable.h"
#include "Files/Graphics/EmbeddedImage_Chunk.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Chunk.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>
#include <cstring>

namespace {
constexpr const char* kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

// Each channel a x b / 255, truncated.
std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= (((a >> shift) & 255) * ((b >> shift) & 255) / 255) << shift;
    return out;
}

void Multiply4(const float a[16], const float b[16], float out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = v;
        }
}

struct BlendStates {
    std::uint32_t v[4];
    static constexpr int kIds[4] = {kRsSrcBlend, kRsDestBlend, kRsSrcBlendAlpha, kRsDestBlendAlpha};
    void Read() {
        for (int i = 0; i < 4; ++i) v[i] = g_RenderStateManager.GetRenderState(kIds[i]);
    }
    void Restore() const {
        for (int i = 0; i < 4; ++i) g_RenderStateManager.SetRenderState(kIds[i], v[i]);
    }
};

// Shape particles take their vertices from a run of quads reserved at once (what the pending
// batch holds, or a new batch's worth), so that the builder's checks run once a run rather than
// once a particle. What a run did not use is given back before anything else reaches the builder:
// a blend switch, a sprite or an embedded shape, the end of the walk. The vertices, their order
// and the batches they fall into are those of one reservation per particle.
struct QuadRun {
    Vertex24* next = nullptr;
    int left = 0;
    NativeTexture* texture = nullptr;

    void Close() {
        if (left > 0) VertexBuilder_Unreserve(6 * left);
        next = nullptr;
        left = 0;
        texture = nullptr;
    }
    // Six vertices for one particle; `most` bounds the particles still to come.
    Vertex24* Take(NativeTexture* t, int most) {
        if (left == 0 || t != texture) {
            Close();
            // What the pending batch still holds, else a new batch's worth.
            const int room = VertexBuilder_QuadRoom(t, 24);
            const int cap = room > 0 ? room : VertexBuilder_MaxBatchVertices() / 6;
            const int n = most < 1 ? 1 : most > cap ? cap : most;
            next = static_cast<Vertex24*>(VertexBuilder_AllocQuads(t, 24, n));
            if (!next) return nullptr; // the batch was refused its room (reported)
            left = n;
            texture = t;
        }
        Vertex24* v = next;
        next += 6;
        --left;
        return v;
    }
};

// The corner colours of the last shape particle, kept while the next ones have the same colour
// and alpha (a burst's particles mostly do): the same inputs in a row give the same corners. Any
// other draw in between may move the colour cache the corners come from, so it forgets them.
struct CornerColours {
    std::uint32_t colour = 0, alphaBits = 0, corners[4] = {};
    bool known = false;

    const std::uint32_t* For(std::uint32_t c, float alpha) {
        std::uint32_t bits;
        std::memcpy(&bits, &alpha, sizeof bits);
        if (!known || c != colour || bits != alphaBits) {
            Draw_GetCornerColours(c, alpha, corners);
            colour = c;
            alphaBits = bits;
            known = true;
        }
        return corners;
    }
    void Forget() { known = false; }
};

void WriteShape(Vertex24* v, float z, float X, float Y, float hx, float hy, float a, const std::uint32_t corners[4]) {
    if (!v) return;
    float px[4], py[4];
    if (std::fabs(a) < 0.0001f) {
        px[0] = px[3] = X - hx, px[1] = px[2] = X + hx;
        py[0] = py[1] = Y - hy, py[2] = py[3] = Y + hy;
    } else {
        const float cx[4] = {-hx, hx, hx, -hx}, cy[4] = {-hy, -hy, hy, hy};
        const float r = a * kParticleRadians, c = std::cos(r), s = std::sin(r);
        for (int i = 0; i < 4; ++i) px[i] = X + cx[i] * c + cy[i] * s, py[i] = Y - cx[i] * s + cy[i] * c;
    }
    // Corners 0, 1, 2, 2, 3, 0.
    const Vertex24 c0{0, 0, corners[0], px[0], py[0], z}, c2{1, 1, corners[2], px[2], py[2], z};
    v[0] = c0;
    v[1] = {1, 0, corners[1], px[1], py[1], z};
    v[2] = c2;
    v[3] = c2;
    v[4] = {0, 1, corners[3], px[3], py[3], z};
    v[5] = c0;
}

void DrawParticles(const CParticleSystem* s, const CParticleEmitter* e, int first, int end, int step,
                   std::uint32_t colour, float alpha) {
    // Made before the first batch opens, so that no upload comes between a batch and its draw.
    if (g_Particles.shapeTexturesPending) ParticleShapes_CreateTextures();
    const float dx = s->globalSpace ? 0 : s->xdraw, dy = s->globalSpace ? 0 : s->ydraw;
    BlendStates kept;
    kept.Read();
    bool additive = false;
    // Multiplying by white keeps every channel: the common untinted draw skips both products.
    const bool untinted = (s->colour & 0xFFFFFFu) == 0xFFFFFFu && (colour & 0xFFFFFFu) == 0xFFFFFFu;
    const float z = Draw_GetCurrentDepth();
    QuadRun run;
    CornerColours corners;
    int lastType = -1;
    const CParticleType* t = nullptr;
    // A type without wiggles adds nothing to a particle's angle or size (the wave's value times a
    // wiggle of 0), so its particles skip the wave: most types have none.
    bool angleWiggles = false, sizeWiggles = false;
    for (int i = first; i != end; i += step) {
        const CParticle& p = e->particles[std::size_t(i)];
        if (p.type != lastType) {
            lastType = p.type;
            t = ParticleType_Get(p.type);
            angleWiggles = t && t->ang_wiggle != 0;
            sizeWiggles = t && (t->size_xwiggle != 0 || t->size_ywiggle != 0);
        }
        if (p.life <= 0 || !t) continue;
        CSprite* sprite = nullptr;
        if (t->sprite >= 0) {
            sprite = Sprite_Data(t->sprite);
            if (!sprite || sprite->frameCount < 1) continue;
        } else if (t->shape < 0 || t->shape >= kParticleShapeCount) {
            continue;
        }
        float a = p.angle + (t->ang_relative ? Particle_Direction(p) : 0);
        if (angleWiggles) a += Particle_Tri(float((p.age + 2 * p.seed) % 16) / 4.0f) * t->ang_wiggle;
        float sx = p.xsize, sy = p.ysize;
        if (sizeWiggles) {
            const float w = Particle_Tri(float((p.age + p.seed) % 16) / 4.0f);
            sx = w * t->size_xwiggle + p.xsize, sy = w * t->size_ywiggle + p.ysize;
        }
        if (t->additive != additive) {
            run.Close();
            if (t->additive)
                GR_SetBlendMode(1);
            else
                kept.Restore();
            additive = t->additive;
        }
        const std::uint32_t c = untinted ? p.colour & 0xFFFFFFu : Multiply(s->colour, Multiply(p.colour, colour));
        const float al = s->alpha * p.alpha * alpha;
        const float x = dx + p.x, y = dy + p.y;
        TexturePageEntry* entry = sprite ? nullptr : g_Particles.embeddedShapes[t->shape];
        NativeTexture* texture = sprite || entry ? nullptr : g_Particles.shapeTextures[t->shape];
        if (sprite) {
            run.Close();
            corners.Forget();
            sprite->Draw(p.image, x, y, sx * t->xscale, sy * t->yscale, a, c, al);
        } else if (entry) {
            run.Close();
            corners.Forget();
            GR_Texture_DrawItem(entry, 32, 32, x, y, sx * t->xscale, sy * t->yscale, a * kParticleRadians, c, al);
        } else if (texture) {
            WriteShape(run.Take(texture, (end - i) / step), z, std::trunc(x), std::trunc(y), 32 * sx * t->xscale,
                       32 * sy * t->yscale, a, corners.For(c, al));
        }
    }
    run.Close();
    if (additive) kept.Restore();
}
} // namespace

void ParticleSystem_Draw(int id, std::uint32_t colour, float alpha) {
    const CParticleSystem* s = ParticleSystem_Find(id);
    if (!s) return;
    float saved[16];
    if (s->globalSpace) {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Matrix_Get(kMatrixWorld, saved);
        Matrix_Set(kMatrixWorld, kIdentity);
    }
    for (const CParticleEmitter* e : s->emitters) {
        if (!e->enabled) continue;
        if (s->oldtonew)
            DrawParticles(s, e, 0, e->count, 1, colour, alpha);
        else
            DrawParticles(s, e, e->count - 1, -1, -1, colour, alpha);
    }
    if (s->globalSpace) Matrix_Set(kMatrixWorld, saved);
}

void ParticleSystem_DrawIt(int id) {
    const CParticleSystem* s = ParticleSystem_Find(id);
    if (!s) return;
    float saved[16], combined[16];
    Matrix_Get(kMatrixWorld, saved);
    Multiply4(s->matrix, saved, combined);
    Matrix_Set(kMatrixWorld, combined);
    ParticleSystem_Draw(id, 0xFFFFFF, 1);
    Matrix_Set(kMatrixWorld, saved);
}

void ParticleShapes_Register() {
    for (int k = 0; k < kParticleShapeCount; ++k)
        g_Particles.embeddedShapes[k] = EmbeddedImage_Find(kShapeNames[k], true);
}

void ParticleShapes_CreateTextures() {
    ParticleShapes_FreeTextures();
    for (int k = 0; k < kParticleShapeCount; ++k)
        g_Particles.shapeTextures[k] = EmbeddedImage_Load(kBuiltInFirstShape + k);
}

void ParticleShapes_CreateTexturesWhenDrawn() {
    ParticleShapes_FreeTextures();
    g_Particles.shapeTexturesPending = true;
}

void ParticleShapes_FreeTextures() {
    g_Particles.shapeTexturesPending = false;
    for (NativeTexture*& t : g_Particles.shapeTextures) {
        if (t) GR_D3D_FreeTexture(t);
        t = nullptr;
    }
}
