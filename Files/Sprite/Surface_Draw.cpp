/*
 * Draws surfaces through their colour textures, reads their pixels back, copies between them and
 * packs raw pixels into a PNG held in memory. The drawing calls look the id up in the surface
 * table on each use and hand the texture to the texture drawing functions, so they hold no state
 * of their own. Reading and copying also depend on the vertex queue: it is flushed before pixels
 * are read and before changed render states are restored. The PNG encoder touches neither surfaces
 * nor the device.
 */
#include "Files/Sprite/Surface_Draw.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Sprite/Surface_Table.h"
#include "Platform/MemoryManager.h"

#include <zlib.h>

#include <cstring>

namespace {
constexpr float kDegToRad = 0.017453292f;

// Returns -2 for an unknown id, because -1 is already the record's own value for a surface without
// a texture. Callers therefore report false only for a surface that does not exist.
int TextureOf(int id) {
    const SurfaceRecord* r = Surface_Find(id);
    return r ? r->texture : -2;
}
} // namespace

bool Surface_Draw(int id, float x, float y) {
    const int t = TextureOf(id);
    if (t == -2) return false;
    GR_Texture_DrawSimple(t, x, y);
    return true;
}

// The angle arrives in degrees and is passed on in radians: 90 becomes about 1.5708.
bool Surface_DrawExt(int id, float x, float y, float xs, float ys, float angle, std::uint32_t colour, float alpha) {
    const int t = TextureOf(id);
    if (t == -2) return false;
    GR_Texture_Draw(t, 0, 0, x, y, xs, ys, angle * kDegToRad, colour, alpha);
    return true;
}

// True means the surface exists, even when the size leaves nothing to draw. The !(w > 0) form also
// turns away NaN.
bool Surface_DrawStretched(int id, float x, float y, float w, float h, std::uint32_t colour, float alpha) {
    const SurfaceRecord* r = Surface_Find(id);
    if (!r) return false;
    // A negative size draws nothing rather than mirroring.
    if (!(w > 0) || !(h > 0) || r->width <= 0 || r->height <= 0) return true;
    // The size becomes a scale: 200 wide from a surface 50 wide gives 4.
    GR_Texture_Draw(r->texture, 0, 0, x, y, w / float(r->width), h / float(r->height), 0, colour, alpha);
    return true;
}

bool Surface_DrawPart(int id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                      std::uint32_t colour, float alpha) {
    const int t = TextureOf(id);
    if (t == -2) return false;
    GR_Texture_DrawPart(t, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
    return true;
}

bool Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float angle, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3, std::uint32_t c4,
                         float alpha) {
    const int t = TextureOf(id);
    if (t == -2) return false;
    GR_Texture_DrawGeneral(t, left, top, w, h, x, y, xs, ys, angle * kDegToRad, c1, c2, c3, c4, alpha);
    return true;
}

bool Surface_DrawTiled(int id, float x, float y, float xs, float ys, bool tileX, bool tileY, float left, float top,
                       float w, float h, std::uint32_t colour, float alpha) {
    const int t = TextureOf(id);
    if (t == -2) return false;
    GR_Texture_DrawTiled(t, 0, 0, x, y, xs, ys, tileX, tileY, left, top, w, h, colour, alpha);
    return true;
}

bool GR_Surface_Screenshot_Part(int id, int x, int y, int w, int h, std::vector<std::uint32_t>& pixels) {
    // Emptied first, so that each failing return leaves no old pixels behind.
    pixels.clear();
    const SurfaceRecord* r = Surface_Find(id);
    NativeTexture* n = r && r->texture >= 0 ? GR_Texture_GetHandle(r->texture) : nullptr;
    if (!GR_DeviceExists() || !n || w <= 0 || h <= 0) return false;
    VertexBuilder_Flush();
    if (n->format != kSurfaceRGBA8) {
        g_OutputConsole->Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                                Surface_FormatName(n->format), "surface_rgba8unorm");
        return false;
    }
    // The sums are made in 64 bits, since x + w can overflow an int. This only reports: the read
    // still goes ahead.
    if (x < 0 || y < 0 || std::int64_t(x) + w > n->width || std::int64_t(y) + h > n->height)
        g_OutputConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x,
                                y, w, h);
    // The read-back clips to the texture and leaves the rest zeroed.
    std::uint8_t* block = GR_D3D_ReadPixels(n, x, y, w, h);
    if (!block) return false;
    pixels.resize(std::size_t(w) * std::size_t(h));
    // The block is copied at four bytes a pixel, then freed here, as this function owns it.
    std::memcpy(pixels.data(), block, pixels.size() * 4);
    Mem_Free(block);
    return true;
}

bool Surface_CopyPart(int destination, int x, int y, int source, int sx, int sy, int w, int h) {
    const SurfaceRecord* d = Surface_Find(destination);
    const SurfaceRecord* s = Surface_Find(source);
    if (!d || !s) return false;
    // Counted before the target is set, so a refused copy counts too.
    ++g_SurfaceTargetsSet;
    // A refused target would copy into whatever is current: the copy is skipped instead.
    if (!Surface_SetTargetStage(0, destination, -1)) return true;
    // With blending off, source alpha replaces the destination's instead of mixing with it; with
    // the depth test off, stored depth can't reject pixels.
    g_RenderStateManager.PushState();
    g_RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    g_RenderStateManager.SetRenderState(kRsZTestEnable, 0);
    GR_D3D_CopySurface(GR_Texture_GetHandle(d->texture), x, y, GR_Texture_GetHandle(s->texture), sx, sy, w, h);
    // Flushed before the pop, so that nothing still queued is drawn with the restored states or
    // into the previous target.
    VertexBuilder_Flush();
    g_RenderStateManager.PopState(true);
    // Matches the level pushed above, which exists even if the destination was already the target.
    Surface_ResetTarget();
    return true;
}

std::vector<std::uint8_t> Surface_EncodePng(const std::uint8_t* rgba, int width, int height) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG integers are big-endian: 300 is written as 0, 0, 1, 44.
    auto be32 = [&out](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
    };
    // The length counts the data alone, while the CRC covers tag and data: the 13-byte header has
    // length 13 and a CRC over 17 bytes.
    auto chunk = [&](const char* tag, const std::uint8_t* data, std::size_t n) {
        be32(std::uint32_t(n));
        // An index rather than a pointer, because the inserts may reallocate the vector.
        const std::size_t start = out.size();
        out.insert(out.end(), tag, tag + 4);
        if (n) out.insert(out.end(), data, data + n);
        const uLong crc = crc32(0, out.data() + start, uInt(n + 4));
        be32(std::uint32_t(crc));
    };
    // 1. Header: 8 bits a channel, colour type 6 (RGBA), no interlace.
    std::uint8_t ihdr[13];
    for (int i = 0; i < 4; ++i) ihdr[i] = std::uint8_t(std::uint32_t(width) >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) ihdr[4 + i] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * i));
    ihdr[8] = 8, ihdr[9] = 6, ihdr[10] = 0, ihdr[11] = 0, ihdr[12] = 0;
    chunk("IHDR", ihdr, sizeof ihdr);
    // 2. The rows, each after filter byte 0, deflated.
    const std::size_t stride = std::size_t(width) * 4;
    // One extra byte a row for the filter: a 2 by 2 image has stride 8 and takes 18 bytes, with
    // row 1 starting at byte 9.
    std::vector<std::uint8_t> raw((stride + 1) * std::size_t(height));
    for (int r = 0; r < height; ++r) {
        raw[(stride + 1) * std::size_t(r)] = 0;
        std::memcpy(&raw[(stride + 1) * std::size_t(r) + 1], rgba + stride * std::size_t(r), stride);
    }
    // The bound is the worst case; compress2 then overwrites packedSize with the real length,
    // which is why the chunk takes packedSize and not packed.size().
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
    chunk("IDAT", packed.data(), packedSize);
    chunk("IEND", nullptr, 0);
    return out;
}
