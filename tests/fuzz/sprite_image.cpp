// The run-time sprite loaders over any bytes: an image blob (or the base64 text of a "data:"
// address) told by its first bytes, cut into frames with or without background removal, then the
// box, the per-pixel masks, the cropped entries of background loading and the convex hull. Every
// step must answer sane frames or nothing, without reading or writing outside its buffers.
// Input: byte 0 the flags (bit 0 remove background, bit 1 smooth, bit 2 a data address), byte 1
// the image count, then the bytes.
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
struct QuietConsole : tagIConsole {
    int Output(const char*, ...) override { return 0; }
};

// Huge claimed images only test the decoders' memory, which their own target covers.
constexpr std::int64_t kPixelLimit = 1 << 20;

void Frames(const std::uint32_t* pixels, int w, int h, int count, bool removeBackground, bool smooth) {
    // 1. Background loading's crops.
    std::vector<TexturePageEntry> entries(std::size_t(std::min(std::max(count, 1), w)));
    float bounds[4];
    Sprite_CropFrames(pixels, w, h, count, entries.data(), bounds);
    // 2. The strip cut into frames of a sprite without textures, its box, masks and hull.
    CBitmap32* strip = Sprite_ConvertStrip(pixels, w, h, removeBackground, smooth);
    if (!strip) return;
    const int id = Sprite_New(nullptr);
    CSprite* s = Sprite_Data(id);
    s->frameBitmapCount = Sprite_CutStrip(*strip, count, &s->frameBitmaps);
    delete strip;
    s->frameCount = s->frameBitmapCount;
    s->width = s->frameBitmaps[0]->width, s->height = h;
    s->transparent = removeBackground;
    s->collisionKind = kCollisionPrecise;
    s->ComputeBoundingBox();
    s->BuildPreciseMasks();
    SpriteHull_Build(id, count % 7 - 1, count % 3);
    Sprite_Init();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QuietConsole quiet;
    g_DebugConsole = g_OutputConsole = &quiet;
    g_ErrorSuppress = true;
    if (size < 2) return 0;
    const bool removeBackground = data[0] & 1, smooth = data[0] & 2, address = data[0] & 4;
    int count = data[1];
    const std::uint8_t* blob = data + 2;
    std::size_t length = size - 2;
    std::uint8_t* decoded = nullptr;
    if (address) {
        const std::string text = "data:" + std::string(reinterpret_cast<const char*>(blob), length);
        decoded = Sprite_DataAddressBytes(text.c_str(), &length);
        blob = decoded;
    }
    int w = 0, h = 0;
    if (blob && length <= 0xFFFFFFFFu && GR_ImageQuerySize(blob, std::uint32_t(length), &w, &h) &&
        std::int64_t(w) * h <= kPixelLimit) {
        if (std::uint8_t* px = Sprite_DecodeImage(blob, std::uint32_t(length), &w, &h, &count)) {
            if (w > 0 && h > 0 && std::int64_t(w) * h <= kPixelLimit)
                Frames(reinterpret_cast<const std::uint32_t*>(px), w, h, count, removeBackground, smooth);
            Image_FreePixels(px);
        }
    }
    if (decoded) QF_FREE(decoded);
    g_ErrorRaised = false;
    return 0;
}
