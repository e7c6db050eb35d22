// DDS: the header, the payload after it, and the top level of a "DXT5" image decoded to RGBA8.
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {

std::uint32_t DdsU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool IsFourCC(std::uint32_t code, const char* text) {
    std::uint32_t want;
    std::memcpy(&want, text, 4);
    return code == want;
}

void Colour565(unsigned c, int out[3]) {
    out[0] = int(((c >> 11) & 31) * 255 + 15) / 31;
    out[1] = int(((c >> 5) & 63) * 255 + 31) / 63;
    out[2] = int((c & 31) * 255 + 15) / 31;
}

// One 4 x 4 block of 16 bytes: eight bytes of interpolated alpha, then the colour block.
void DecodeDxt5Block(const std::uint8_t* b, std::uint8_t out[16][4]) {
    int alpha[8];
    alpha[0] = b[0];
    alpha[1] = b[1];
    if (alpha[0] > alpha[1]) {
        for (int i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    std::uint64_t alphaBits = 0;
    for (int i = 0; i < 6; ++i) alphaBits |= std::uint64_t(b[2 + i]) << (8 * i);
    int colours[4][3];
    Colour565(unsigned(b[8] | b[9] << 8), colours[0]);
    Colour565(unsigned(b[10] | b[11] << 8), colours[1]);
    for (int c = 0; c < 3; ++c) {
        colours[2][c] = (2 * colours[0][c] + colours[1][c]) / 3;
        colours[3][c] = (colours[0][c] + 2 * colours[1][c]) / 3;
    }
    const std::uint32_t colourBits = DdsU32(b + 12);
    for (int i = 0; i < 16; ++i) {
        const int* c = colours[(colourBits >> (2 * i)) & 3];
        out[i][0] = std::uint8_t(c[0]);
        out[i][1] = std::uint8_t(c[1]);
        out[i][2] = std::uint8_t(c[2]);
        out[i][3] = std::uint8_t(alpha[(alphaBits >> (3 * i)) & 7]);
    }
}

} // namespace

bool DDS_ParseHeader(const std::uint8_t* data, std::uint32_t length, int* width, int* height, int* mipCount,
                     int* format, std::uint32_t* reserved1, std::uint32_t* reserved2) {
    if (!data || length < 128 || std::memcmp(data, "DDS ", 4) != 0) return false;
    if (DdsU32(data + 4) != 124 || DdsU32(data + 76) != 32 || DdsU32(data + 80) != 4) return false;
    const std::uint32_t code = DdsU32(data + 84);
    int newFormat = *format;
    if (IsFourCC(code, "DXT5")) {
        newFormat = 5;
    } else if (code == 0xFFFFFFFFu) {
        newFormat = 17;
        if (reserved1) *reserved1 = DdsU32(data + 32);
        if (reserved2) *reserved2 = DdsU32(data + 36);
    } else if (IsFourCC(code, "DX10")) {
        if (length < 148) return false;
        if (DdsU32(data + 128) == 98) newFormat = 16;
    } else {
        return false;
    }
    *height = int(DdsU32(data + 12));
    *width = int(DdsU32(data + 16));
    *mipCount = int(DdsU32(data + 28));
    *format = newFormat;
    return true;
}

std::uint8_t* DDS_CopyPayload(const std::uint8_t* data, std::uint32_t length, std::uint32_t* payloadLength) {
    *payloadLength = 0;
    if (!data || length < 128) return nullptr;
    const std::uint32_t start = IsFourCC(DdsU32(data + 84), "DX10") ? 148 : 128;
    if (length < start) return nullptr;
    const std::uint32_t n = length - start;
    auto* copy = static_cast<std::uint8_t*>(MemoryManager_Alloc(n ? n : 1, __FILE__, __LINE__, false));
    std::memcpy(copy, data + start, n);
    *payloadLength = n;
    return copy;
}

void DDS_FreePayload(std::uint8_t* payload) {
    if (payload) MemoryManager_Free(payload);
}

std::uint8_t* Image_DecodeDDS(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    *width = *height = -1;
    int w = 0, h = 0, mips = 0, format = 0;
    if (!DDS_ParseHeader(data, length, &w, &h, &mips, &format, nullptr, nullptr) || format != 5) return nullptr;
    if (w <= 0 || h <= 0 || w > kImageMaxSide || h > kImageMaxSide) return nullptr;
    const std::uint64_t blocksX = (std::uint64_t(w) + 3) / 4, blocksY = (std::uint64_t(h) + 3) / 4;
    // The header may claim more blocks than the payload holds.
    if (blocksX * blocksY * 16 > length - 128) return nullptr;
    auto* pixels = static_cast<std::uint8_t*>(Mem_AllocNoThrow(std::uint64_t(w) * std::uint64_t(h) * 4));
    if (!pixels) return nullptr;
    const std::uint8_t* block = data + 128;
    std::uint8_t texels[16][4];
    for (std::uint64_t by = 0; by < blocksY; ++by)
        for (std::uint64_t bx = 0; bx < blocksX; ++bx, block += 16) {
            DecodeDxt5Block(block, texels);
            for (int i = 0; i < 16; ++i) {
                const std::uint64_t x = bx * 4 + std::uint64_t(i & 3), y = by * 4 + std::uint64_t(i >> 2);
                if (x < std::uint64_t(w) && y < std::uint64_t(h)) std::memcpy(pixels + (y * w + x) * 4, texels[i], 4);
            }
        }
    *width = w;
    *height = h;
    return pixels;
}
