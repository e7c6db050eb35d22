// The image decoders over any bytes: every decoder (and the dispatch by first bytes that texture
// creation uses) must answer pixels of the size it reports, or nothing, without reading or writing
// outside its buffers.
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics_API/ImageCodecs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
struct QuietConsole : tagIConsole {
    int Output(const char*, ...) override { return 0; }
};

void Touch(const std::uint8_t* px, int w, int h) {
    if (!px) return;
    if (w <= 0 || h <= 0) __builtin_trap();
    // The last byte of the reported size must be inside the block.
    volatile std::uint8_t last = px[std::size_t(w) * std::size_t(h) * 4 - 1];
    (void)last;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QuietConsole quiet;
    g_DebugConsole = &quiet;
    g_ErrorSuppress = true;
    const auto n = std::uint32_t(size);
    int w = 0, h = 0;
    GR_ImageQuerySize(data, n, &w, &h);
    // An image of a known kind is decoded once, as a large one takes seconds: by the dispatch, or
    // (a PNG whose last byte is odd) by the kept decoder instead. Every other decoder runs on its
    // own, whatever the first bytes say.
    const ImageKind kind = Image_KindOf(data, n);
    const bool keptPng = kind == ImageKind::kPNG && (data[size - 1] & 1);
    if (!keptPng) {
        const std::uint8_t* px = nullptr;
        if (GR_ImageDecode(data, n, true, &px, &w, &h)) Touch(px, w, h);
        GR_ImageFree(px);
    }
    std::uint8_t* p = nullptr;
    if (kind != ImageKind::kPNG || keptPng) {
        p = Image_DecodePNG(data, n, &w, &h, true);
        Touch(p, w, h);
        Image_ReleasePNGDecoder();
    }
    if (kind != ImageKind::kGIF) {
        p = Image_DecodeGIF(data, n, &w, &h, false, true);
        Touch(p, w, h);
        ImageBuffer_Free(p);
    }
    if (kind != ImageKind::kJPEG) {
        p = Image_DecodeJPEG(data, n, &w, &h);
        Touch(p, w, h);
        ImageBuffer_Free2(p);
    }
    if (kind != ImageKind::kQOI) {
        p = Image_DecodeQOI(data, n, &w, &h);
        Touch(p, w, h);
        Image_FreePixels(p);
    }
    if (kind != ImageKind::kDDS) {
        p = Image_DecodeDDS(data, n, &w, &h);
        Touch(p, w, h);
        Image_FreePixels(p);
    }
    int mips = 0, format = 0;
    std::uint32_t r1 = 0, r2 = 0, payloadLength = 0;
    if (DDS_ParseHeader(data, n, &w, &h, &mips, &format, &r1, &r2))
        DDS_FreePayload(DDS_CopyPayload(data, n, &payloadLength));
    // Raw BC7 and DXT5 block rows over the bytes, at a size taken from the first two bytes.
    if (size >= 2) {
        const int bw = 1 + data[0] % 64, bh = 1 + data[1] % 64;
        for (int blockFormat : {5, 16}) {
            p = Image_DecodeBlocks(data + 2, size - 2, bw, bh, blockFormat);
            if (p) Touch(p, bw, bh);
            Image_FreePixels(p);
        }
    }
    g_ErrorRaised = false;
    return 0;
}
