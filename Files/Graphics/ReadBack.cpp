/*
 * Moves pixels between textures and memory, in both directions, and copies one texture into
 * another by drawing a quad. The reads and writes follow one pattern: flush the pending vertices,
 * have GR_D3D_EnsureTexture make and resolve the device texture, then transfer. Colour rectangles
 * are clipped to the texture first, while depth always moves as a whole surface. Blocks returned
 * to the caller come from the memory manager and are the caller's to free.
 */
#include "Files/Graphics/ReadBack.h"

#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Texture.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
struct Clipped {
    int left, top, width, height;
};

// Cuts a rectangle to the texture. With a texture 20 wide, x = -2 and w = 10 give left 0 and width
// 8, while x = 15 and w = 10 give width 5. A rectangle wholly outside comes out with a width or
// height of zero or less, which callers must test.
Clipped Clip(const NativeTexture* t, int x, int y, int w, int h) {
    Clipped c;
    c.left = std::max(x, 0);
    c.top = std::max(y, 0);
    c.width = (x + w > t->width) ? t->width - c.left : w + std::min(x, 0);
    c.height = (y + h > t->height) ? t->height - c.top : h + std::min(y, 0);
    return c;
}
} // namespace

// Returns a block of the full w x h, with the clipped part placed where it belongs in it. The copy
// writes nothing for texels outside the texture. Null means an empty rectangle, no device texture,
// or a failed read or allocation.
std::uint8_t* GR_D3D_ReadPixels(NativeTexture* t, int x, int y, int w, int h) {
    if (!t || w <= 0 || h <= 0) return nullptr;
    VertexBuilder_Flush();
    const Clipped c = Clip(t, x, y, w, h);
    if (c.width <= 0 || c.height <= 0) return nullptr;
    // Mode -1 keeps whatever mip levels exist, so reading does not force a rebuild. The resolve
    // matters for multisampled targets, whose newest drawing is still in the twin.
    GR_D3D_EnsureTexture(t, true, -1, nullptr, 0, 0);
    if (!t->device) return nullptr;
    const int bpp = Surface_BytesPerPixel(t->format);
    // Reading into a temporary first means that a failed read has no block to give back.
    std::vector<std::uint8_t> rows(std::size_t(c.width) * c.height * bpp);
    if (!GLTexture_Read(t->device, t->format, c.left, c.top, c.width, c.height, rows.data())) return nullptr;
    auto* block = static_cast<std::uint8_t*>(
        MemoryManager_Alloc(std::uint64_t(w) * std::uint64_t(h) * bpp, __FILE__, __LINE__, true));
    if (!block) return nullptr; // refused (reported)
    // For x = -2 the first two columns of each block row are skipped, so dx is 2.
    const int dx = std::max(-x, 0), dy = std::max(-y, 0);
    for (int i = 0; i < c.height; ++i)
        std::memcpy(block + (std::size_t(i + dy) * w + dx) * bpp, rows.data() + std::size_t(i) * c.width * bpp,
                    std::size_t(c.width) * bpp);
    return block;
}

std::uint8_t* GR_D3D_ReadPixelsRect(NativeTexture* t, int x, int y, int w, int h) {
    return GR_D3D_ReadPixels(t, x, y, w, h);
}

std::uint8_t* GR_D3D_ReadTargetPixels(int x, int y, int w, int h, int* outFormat) {
    NativeTexture* frame = GR_D3D_FrameTexture();
    // The format is written even if the read then fails, and without a frame texture it is RGBA8.
    if (outFormat) *outFormat = frame ? frame->format : kSurfaceRGBA8;
    return GR_D3D_ReadPixels(frame, x, y, w, h);
}

float* GR_D3D_GetDepthPixels(NativeTexture* t) {
    // Multisampled depth is refused, here and in GR_D3D_SetDepthPixels.
    if (!t || t->sampleCount > 1) return nullptr;
    VertexBuilder_Flush();
    GR_D3D_EnsureTexture(t, true, -1, nullptr, 0, 0);
    if (!t->device || t->format != kSurfaceDepth) return nullptr;
    const std::size_t n = std::size_t(t->width) * t->height;
    std::vector<unsigned> words(n);
    if (!GLTexture_Read(t->device, kSurfaceDepth, 0, 0, t->width, t->height, words.data())) return nullptr;
    auto* out = static_cast<float*>(MemoryManager_Alloc(n * 4, __FILE__, __LINE__, false));
    if (!out) return nullptr; // refused (reported)
    // The low 24 bits hold the depth, so the divisor is 2^24 - 1 and the result runs from 0 to 1.
    // The mask keeps the top byte out of it.
    for (std::size_t i = 0; i < n; ++i) out[i] = float(words[i] & 0xFFFFFFu) / 16777215.0f;
    return out;
}

bool GR_D3D_SetDepthPixels(const float* values, NativeTexture* t) {
    if (!values || !t || t->sampleCount > 1) return false;
    VertexBuilder_Flush();
    GR_D3D_EnsureTexture(t, true, -1, nullptr, 0, 0);
    if (!t->device || t->format != kSurfaceDepth) return false;
    const std::size_t n = std::size_t(t->width) * t->height;
    std::vector<unsigned> words(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Without the clamp, values above 1 would spill past 24 bits and be cut by the mask to an
        // unrelated depth. The conversion truncates: 0.5 becomes 8388607.
        const float d = std::clamp(values[i], 0.0f, 1.0f);
        // The stencil byte of a fresh staging texel is 0.
        words[i] = unsigned(d * 16777215.0f) & 0xFFFFFFu;
    }
    GLTexture_WriteDepth(t->device, words.data());
    return true;
}

// Writes to the device texture and leaves the texture's own pixel copy as it was, so a later
// rebuild from that copy does not contain these pixels.
void GR_D3D_UploadPixels(const std::uint8_t* pixels, NativeTexture* t, int x, int y, int w, int h) {
    if (!pixels || !t) return;
    VertexBuilder_Flush();
    const Clipped c = Clip(t, x, y, w, h);
    if (c.width <= 0 || c.height <= 0) return;
    GR_D3D_EnsureTexture(t, true, -1, nullptr, 0, 0);
    if (!t->device) return;
    const int bpp = Surface_BytesPerPixel(t->format);
    // Skips the source rows and columns that were clipped off. With x = -3, y = -2 and w = 10 it
    // starts at texel 2 * 10 + 3 = 23. The upload still gets w as its row length, because the
    // source rows keep their full width.
    const std::uint8_t* first = pixels + (std::size_t(std::max(-y, 0)) * w + std::max(-x, 0)) * bpp;
    GLTexture_Upload(t->device, t->format, 0, c.left, c.top, c.width, c.height, first, w);
    ++g_TextureUploads;
}

// Draws the source rectangle as a textured quad. The destination is used just for its size, which
// sets the viewport and the view.
void GR_D3D_CopySurface(NativeTexture* dst, int x, int y, NativeTexture* src, int sx, int sy, int w, int h) {
    if (!dst || !src || src->width <= 0 || src->height <= 0) return;
    // Vertices still pending belong to the old matrices and viewport, so they go out before either
    // changes. The quad is flushed for the same reason before the old state is put back.
    VertexBuilder_Flush();
    float saved[3][16];
    Matrix_Get(kMatrixWorld, saved[0]);
    Matrix_Get(kMatrixView, saved[1]);
    Matrix_Get(kMatrixProjection, saved[2]);
    int vx, vy, vw, vh;
    GR_GetDeviceViewport(&vx, &vy, &vw, &vh);
    // An orthographic view of the whole destination.
    GR_D3D_SetViewport(0, 0, dst->width, dst->height);
    GR_SetupView(0, 0, float(dst->width), float(dst->height), 0);
    float identity[16];
    Matrix_Identity(identity);
    Matrix_Set(kMatrixWorld, identity);
    const float fx = float(x), fy = float(y), fw = float(w), fh = float(h);
    // Texture coordinates are fractions of the source size: sx = 16 in a source 64 wide gives
    // 0.25.
    GR_Texture_DrawQuadUV(src, fx, fy, fx + fw, fy, fx + fw, fy + fh, fx, fy + fh, float(sx) / src->width,
                          float(sy) / src->height, float(sx + w) / src->width, float(sy + h) / src->height, 0xFFFFFFFFu,
                          0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    VertexBuilder_Flush();
    Matrix_SetAll(saved[0], saved[1], saved[2]);
    GR_D3D_SetViewport(vx, vy, vw, vh);
}

// Depth and block-compressed formats are turned down in both cases. Code 11, kSurfaceRGBA4, is
// accepted only once the device objects are ready.
bool GR_D3D_CheckFormatSupport(int format) {
    if (!g_GRDeviceObjectsReady) {
        switch (format) {
            case 6:
            case 9:
            case 10:
            case 12:
            case 13:
            case 14:
            case 15:
                return true;
            default:
                return false;
        }
    }
    // Colour formats GL 3.3 renders and blends into.
    return format == 6 || (format >= 9 && format <= 15);
}

// A position outside the frame texture, or a failed read, gives 0 and false.
bool GR_GetPixel(int x, int y, RValue* result) {
    int format = kSurfaceRGBA8;
    std::uint8_t* p = GR_D3D_ReadTargetPixels(x, y, 1, 1, &format);
    if (!p) {
        if (result) result->InitNumber(0.0);
        return false;
    }
    std::uint32_t word = 0;
    // Takes at most four bytes, so narrower formats leave the rest of the word 0 and wider ones
    // return just their first four bytes.
    std::memcpy(&word, p, std::min(4, Surface_BytesPerPixel(format)));
    Mem_Free(p);
    if (result) result->InitNumber(double(word));
    return true;
}
