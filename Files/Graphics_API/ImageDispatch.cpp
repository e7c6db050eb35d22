// Picks the decoder of an image blob by its first bytes, for texture creation (size at
// registration, pixels when the device objects are made) and for decode jobs.
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/MemoryManager.h"

#include <atomic>
#include <cstring>

namespace {
// Recognises an image blob by its first bytes and hands it to that format's size query, decoder or
// job starter. Image_KindOf alone decides the kind, so the three switches agree on a blob, and a
// new format has to be added there and in each switch. Raw and unknown blobs get false from all
// three. The decode counter is atomic because codecs raise it from several threads.
std::atomic<std::uint64_t> s_decodes{0};
} // namespace

std::uint64_t Image_DecodeCount() {
    return s_decodes.load();
}

void Image_CountDecode() {
    s_decodes.fetch_add(1);
}

ImageKind Image_KindOf(const std::uint8_t* data, std::uint32_t length) {
    // Four bytes are enough for every comparison below, so none of them reads past the blob.
    if (!data || length < 4) return ImageKind::kUnknown;
    if (std::memcmp(data, "RAW ", 4) == 0) return ImageKind::kRaw;
    if (std::memcmp(data, "\x89PNG", 4) == 0) return ImageKind::kPNG;
    // Covers both signatures, GIF87a and GIF89a.
    if (std::memcmp(data, "GIF8", 4) == 0) return ImageKind::kGIF;
    // Three bytes only, since the fourth belongs to the first marker and differs between JPEG
    // files.
    if (std::memcmp(data, "\xFF\xD8\xFF", 3) == 0) return ImageKind::kJPEG;
    if (std::memcmp(data, "fioq", 4) == 0 || std::memcmp(data, "2zoq", 4) == 0) return ImageKind::kQOI;
    if (std::memcmp(data, "DDS ", 4) == 0) return ImageKind::kDDS;
    return ImageKind::kUnknown;
}

bool Image_DecodeAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                       bool scale) {
    switch (Image_KindOf(data, length)) {
        case ImageKind::kPNG:
            // The false before the scale flag is onMainThread, here and in the calls below.
            return Image_DecodePNGAsync(data, length, callback, userData, false, scale);
        case ImageKind::kGIF:
            return Image_DecodeGIFAsync(data, length, callback, userData, false, scale);
        case ImageKind::kJPEG:
            return Image_DecodeJPEGAsync(data, length, callback, userData, false, scale);
        case ImageKind::kQOI:
            return Image_DecodeQOIAsync(data, length, callback, userData, false, scale);
        case ImageKind::kDDS:
            return Image_DecodeDDSAsync(data, length, callback, userData, false);
        default:
            return false;
    }
}

// Use the size only after true: on failure some queries store -1, while the DDS parser and the
// default case leave the targets as they were.
bool GR_ImageQuerySize(const std::uint8_t* blob, std::uint32_t length, int* w, int* h) {
    switch (Image_KindOf(blob, length)) {
        case ImageKind::kPNG:
            return Image_GetPNGSize(blob, length, w, h);
        case ImageKind::kGIF:
            return Image_GetGIFSize(blob, length, w, h);
        case ImageKind::kJPEG:
            return Image_GetJPEGSize(blob, length, w, h);
        case ImageKind::kQOI:
            return Image_GetQOISize(blob, length, w, h);
        case ImageKind::kDDS: {
            int mips = 0, format = 0;
            // The format is dropped, so a "DX10" file with an unhandled DXGI format still reports
            // its size here, although Image_DecodeDDS gives null for it.
            return DDS_ParseHeader(blob, length, w, h, &mips, &format, nullptr, nullptr);
        }
        default:
            return false;
    }
}

bool GR_ImageDecode(const std::uint8_t* blob, std::uint32_t length, bool allowDownscale, const std::uint8_t** pixels,
                    int* w, int* h) {
    std::uint8_t* out = nullptr;
    switch (Image_KindOf(blob, length)) {
        case ImageKind::kPNG:
            // The owned form is needed because the caller frees the result; Image_DecodePNG would
            // leave the pixels with its kept decoder.
            out = Image_DecodePNGOwned(blob, length, w, h, allowDownscale);
            break;
        case ImageKind::kGIF:
            out = Image_DecodeGIF(blob, length, w, h, allowDownscale, true);
            break;
        case ImageKind::kJPEG:
            out = Image_DecodeJPEG(blob, length, w, h);
            break;
        case ImageKind::kQOI:
            out = Image_DecodeQOI(blob, length, w, h);
            break;
        case ImageKind::kDDS:
            out = Image_DecodeDDS(blob, length, w, h);
            break;
        // The pixel pointer becomes null for these kinds, but the width and height are not
        // written.
        default:
            break;
    }
    *pixels = out;
    return out != nullptr;
}

// Takes the const pointer that GR_ImageDecode gave out. Null is accepted, so the result of a
// failed decode can be passed too.
void GR_ImageFree(const std::uint8_t* pixels) {
    if (pixels) MemoryManager_Free(const_cast<std::uint8_t*>(pixels));
}
