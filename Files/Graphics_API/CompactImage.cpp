// The runner's compact image format: run, index and delta coding of RGBA8 pixels, plain ("fioq")
// or packed in a bzip2 stream ("2zoq").
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

#include <bzlib.h>

#include <cstring>

namespace {

constexpr std::uint32_t kPlainMagic = 0x716F6966u, kPackedMagic = 0x716F7A32u;

std::uint32_t QoiU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int QoiU16(const std::uint8_t* p) {
    return int(p[0]) | int(p[1]) << 8;
}

// An n-bit two's-complement field.
inline int Signed(unsigned value, int bits) {
    const int v = int(value & ((1u << bits) - 1));
    return v >= (1 << (bits - 1)) ? v - (1 << bits) : v;
}

// Runs the operations of a plain image into width x height pixels; false when the data ends first.
bool DecodeOperations(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t* out, std::uint64_t pixelCount) {
    std::uint8_t px[4] = {0, 0, 0, 255};
    std::uint32_t index[64] = {};
    std::uint64_t written = 0;
    while (written < pixelCount) {
        if (p >= end) return false;
        const unsigned tag = *p++;
        if ((tag & 0xC0) == 0x00) { // index
            std::memcpy(px, &index[tag & 63], 4);
            std::memcpy(out + written * 4, px, 4);
            ++written;
            continue;
        }
        if ((tag & 0xC0) == 0x40) { // runs
            std::uint64_t run;
            if (tag & 0x20) {
                if (p >= end) return false;
                run = 1 + ((std::uint64_t(tag & 31) << 8 | *p++) + 32);
            } else {
                run = 1 + (tag & 31);
            }
            if (run > pixelCount - written) run = pixelCount - written;
            std::uint32_t word;
            std::memcpy(&word, px, 4);
            std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(out) + written;
            for (std::uint64_t i = 0; i < run; ++i) std::memcpy(dst + i, &word, 4);
            written += run;
            continue;
        }
        if ((tag & 0xC0) == 0x80) { // small delta
            px[0] = std::uint8_t(px[0] + Signed(tag >> 4, 2));
            px[1] = std::uint8_t(px[1] + Signed(tag >> 2, 2));
            px[2] = std::uint8_t(px[2] + Signed(tag, 2));
        } else if ((tag & 0xE0) == 0xC0) { // medium delta
            if (p >= end) return false;
            const unsigned b = *p++;
            px[0] = std::uint8_t(px[0] + Signed(tag, 5));
            px[1] = std::uint8_t(px[1] + Signed(b >> 4, 4));
            px[2] = std::uint8_t(px[2] + Signed(b, 4));
        } else if ((tag & 0xF0) == 0xE0) { // large delta with alpha
            if (end - p < 2) return false;
            const unsigned b1 = p[0], b2 = p[1];
            p += 2;
            px[0] = std::uint8_t(px[0] + Signed(((tag & 15) << 1) | (b1 >> 7), 5));
            px[1] = std::uint8_t(px[1] + Signed(b1 >> 2, 5));
            px[2] = std::uint8_t(px[2] + Signed(((b1 & 3) << 3) | (b2 >> 5), 5));
            px[3] = std::uint8_t(px[3] + Signed(b2, 5));
        } else { // channels given whole
            for (int c = 0; c < 4; ++c)
                if (tag & (8u >> c)) {
                    if (p >= end) return false;
                    px[c] = *p++;
                }
        }
        std::memcpy(&index[(px[0] ^ px[1] ^ px[2] ^ px[3]) & 63], px, 4);
        std::memcpy(out + written * 4, px, 4);
        ++written;
    }
    return true;
}

struct QoiJob {
    const std::uint8_t* data;
    std::uint32_t length;
    ImageDecodeCallback callback;
    void* userData;
};

void QoiDecodeJob(void* argument) {
    auto* job = static_cast<QoiJob*>(argument);
    int w = -1, h = -1;
    std::uint8_t* pixels = Image_DecodeQOI(job->data, job->length, &w, &h);
    if (!pixels) w = h = -1;
    job->callback(pixels, w, h, job->userData);
    delete job;
}

} // namespace

bool Image_GetQOISize(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    // The size lies in the first 12 bytes; a shorter blob has none to give.
    if (!data || length < 12) {
        *width = *height = -1;
        return false;
    }
    *width = QoiU16(data + 4);
    *height = QoiU16(data + 6);
    return true;
}

std::uint8_t* Image_DecodeQOI(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    Image_CountDecode();
    *width = *height = -1;
    // 1. Magic and length.
    if (!data || length < 12) return nullptr;
    const std::uint32_t magic = QoiU32(data);
    if (magic != kPlainMagic && magic != kPackedMagic) return nullptr;
    const int outerW = QoiU16(data + 4), outerH = QoiU16(data + 6);
    // 2. The output for the header's size. A header may claim any size: one beyond what a texture
    // can hold, or (plain) more pixels than its operations could write, is refused before memory
    // is taken for it (a two-byte run, the longest operation, writes 8224 pixels).
    const std::uint64_t pixelCount = std::uint64_t(outerW) * std::uint64_t(outerH);
    if (outerW > kImageMaxSide || outerH > kImageMaxSide) return nullptr;
    if (magic == kPlainMagic && std::uint64_t(length - 12) * 4112 < pixelCount) return nullptr;
    auto* pixels = static_cast<std::uint8_t*>(Mem_AllocNoThrow(pixelCount ? pixelCount * 4 : 4));
    if (!pixels) return nullptr;
    // 3. A packed image is unpacked into a buffer of its stated size.
    const std::uint8_t* plain = data;
    std::uint32_t plainLength = length;
    std::uint8_t* unpacked = nullptr;
    if (magic == kPackedMagic) {
        const std::uint32_t unpackedSize = QoiU32(data + 8);
        // No plain image of this size is longer than its header and five bytes a pixel; a larger
        // stated size is not one.
        if (unpackedSize < 12 || std::uint64_t(unpackedSize) > 12 + 5 * pixelCount) {
            MemoryManager_Free(pixels);
            return nullptr;
        }
        unpacked = static_cast<std::uint8_t*>(Mem_AllocNoThrow(unpackedSize ? unpackedSize : 1));
        unsigned int produced = unpackedSize;
        if (!unpacked || BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(unpacked), &produced,
                                                    const_cast<char*>(reinterpret_cast<const char*>(data + 12)),
                                                    length - 12, 1, 0) != BZ_OK) {
            if (unpacked) MemoryManager_Free(unpacked);
            MemoryManager_Free(pixels);
            return nullptr;
        }
        plain = unpacked;
        plainLength = produced;
    }
    // 4. The plain image: non-zero size, its magic, and the outer size for a packed one.
    bool ok = plainLength >= 12 && QoiU32(plain) == kPlainMagic && QoiU16(plain + 4) != 0 && QoiU16(plain + 6) != 0 &&
              QoiU16(plain + 4) == outerW && QoiU16(plain + 6) == outerH;
    // 5. The operations.
    if (ok) ok = DecodeOperations(plain + 12, plain + plainLength, pixels, pixelCount);
    if (unpacked) MemoryManager_Free(unpacked);
    if (!ok) {
        MemoryManager_Free(pixels);
        return nullptr;
    }
    // 6. The size.
    *width = outerW;
    *height = outerH;
    return pixels;
}

bool Image_DecodeQOIAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                          bool onMainThread, bool) {
    if (!data || !length || !callback || !g_JobManager) return false;
    auto* job = new QoiJob{data, length, callback, userData};
    if (g_JobManager->AddJob(QoiDecodeJob, job, -1, nullptr, 0, onMainThread) < 0) {
        delete job;
        return false;
    }
    return true;
}
