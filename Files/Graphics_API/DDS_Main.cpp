// DDS: the header, the payload after it, and the top level of a "DXT5", BC7 or packed image decoded
// to RGBA8.
#include "Files/Code/Console.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

#include <zlib.h>

#include <cstring>

namespace {

// Turns a DDS blob in memory into RGBA8 pixels: DDS_ParseHeader checks the header and yields a
// format code, and Image_DecodeDDS uses that code to find the blocks, inflates them first for
// format 17, and passes them to Image_DecodeBlocks. The two reserved words matter only to format
// 17. Image_DecodeDDSAsync wraps the same decode in a heap-held job that ends in a callback.
// Fields are read through memcpy, so the blob needs no alignment.
std::uint32_t DdsU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The text is loaded the same way as the code was, so the comparison holds in either byte order.
// It must have at least four characters.
bool IsFourCC(std::uint32_t code, const char* text) {
    std::uint32_t want;
    std::memcpy(&want, text, 4);
    return code == want;
}

void Colour565(unsigned c, int out[3]) {
    // Adding half the divisor rounds to the nearest value instead of down: 16 of 31 gives (4080 +
    // 15) / 31 = 132, where plain division gives 131.
    out[0] = int(((c >> 11) & 31) * 255 + 15) / 31;
    out[1] = int(((c >> 5) & 63) * 255 + 31) / 63;
    out[2] = int((c & 31) * 255 + 15) / 31;
}

} // namespace

void Image_DecodeDXT5Block(const std::uint8_t b[16], std::uint8_t out[16][4]) {
    int alpha[8];
    alpha[0] = b[0];
    alpha[1] = b[1];
    // The order of the two end values selects the table. A larger first value gives six steps
    // between them: 255 and 0 yield 218 for index 2 and 36 for index 7. Equal values take the
    // other branch.
    if (alpha[0] > alpha[1]) {
        for (int i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
    } else {
        // Four steps here, which leaves the last two indices for exact 0 and 255: ends 0 and 255
        // give 51, 102, 153 and 204.
        for (int i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    std::uint64_t alphaBits = 0;
    // Gathers bytes 2 to 7 into 48 bits, lowest byte first: sixteen indices of three bits. An
    // index may straddle two bytes, so they are joined before any is taken out.
    for (int i = 0; i < 6; ++i) alphaBits |= std::uint64_t(b[2 + i]) << (8 * i);
    int colours[4][3];
    Colour565(unsigned(b[8] | b[9] << 8), colours[0]);
    Colour565(unsigned(b[10] | b[11] << 8), colours[1]);
    for (int c = 0; c < 3; ++c) {
        // Unlike alpha, the order of the end colours is not tested: a block always has four
        // colours. Ends 255 and 0 give 170 and 85.
        colours[2][c] = (2 * colours[0][c] + colours[1][c]) / 3;
        colours[3][c] = (colours[0][c] + 2 * colours[1][c]) / 3;
    }
    const std::uint32_t colourBits = DdsU32(b + 12);
    for (int i = 0; i < 16; ++i) {
        // Texel 0 sits in the lowest bits of both index sets. Texel 5 (row 1, column 1) takes its
        // colour from bits 10 and 11 and its alpha from bits 15 to 17.
        const int* c = colours[(colourBits >> (2 * i)) & 3];
        out[i][0] = std::uint8_t(c[0]);
        out[i][1] = std::uint8_t(c[1]);
        out[i][2] = std::uint8_t(c[2]);
        out[i][3] = std::uint8_t(alpha[(alphaBits >> (3 * i)) & 7]);
    }
}

bool DDS_ParseHeader(const std::uint8_t* data, std::uint32_t length, int* width, int* height, int* mipCount,
                     int* format, std::uint32_t* reserved1, std::uint32_t* reserved2) {
    // The length is tested before any byte is read; 128 is the four-byte magic plus the 124-byte
    // header.
    if (!data || length < 128 || std::memcmp(data, "DDS ", 4) != 0) return false;
    // The header size, the pixel format size and the flags must match exactly, so only files that
    // name their format by a four-character code pass.
    if (DdsU32(data + 4) != 124 || DdsU32(data + 76) != 32 || DdsU32(data + 80) != 4) return false;
    const std::uint32_t code = DdsU32(data + 84);
    // Starts from the caller's value so that an unhandled DXGI format can leave it alone. Outputs
    // are written only on paths that return true.
    int newFormat = *format;
    if (IsFourCC(code, "DXT5")) {
        newFormat = 5;
    } else if (code == 0xFFFFFFFFu) {
        newFormat = 17;
        if (reserved1) *reserved1 = DdsU32(data + 32);
        if (reserved2) *reserved2 = DdsU32(data + 36);
    } else if (IsFourCC(code, "DX10")) {
        // The extra header takes 20 bytes after the first 128, and its first word is the DXGI
        // format.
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
    // Only lengths are checked here, not the magic or the sizes, so a copy is no proof that the
    // header is valid.
    const std::uint32_t start = IsFourCC(DdsU32(data + 84), "DX10") ? 148 : 128;
    if (length < start) return nullptr;
    const std::uint32_t n = length - start;
    // An empty payload still gets one byte, so null always means failure and never an empty
    // payload.
    auto* copy = static_cast<std::uint8_t*>(MemoryManager_Alloc(n ? n : 1, __FILE__, __LINE__, false));
    if (!copy) return nullptr; // refused (reported)
    std::memcpy(copy, data + start, n);
    *payloadLength = n;
    return copy;
}

void DDS_FreePayload(std::uint8_t* payload) {
    if (payload) MemoryManager_Free(payload);
}

std::uint8_t* Image_DecodeDDS(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    Image_CountDecode();
    *width = *height = -1;
    int w = 0, h = 0, mips = 0, format = 0;
    std::uint32_t innerFormat = 0, innerLength = 0;
    if (!DDS_ParseHeader(data, length, &w, &h, &mips, &format, &innerFormat, &innerLength)) {
        g_DebugConsole->Output("DDS :: not a DDS image this runner reads\n");
        return nullptr;
    }
    // A header value above the int range arrives negative and is refused here too. The limit also
    // keeps the size products below in range.
    if (w <= 0 || h <= 0 || w > kImageMaxSide || h > kImageMaxSide) {
        g_DebugConsole->Output("DDS :: image size %d x %d refused\n", w, h);
        return nullptr;
    }
    // Partial blocks at the right and bottom edges count as whole ones: 5 x 5 pixels need 2 x 2
    // blocks, 64 bytes.
    const std::uint64_t need = (std::uint64_t(w) + 3) / 4 * ((std::uint64_t(h) + 3) / 4) * 16;
    std::uint8_t* pixels = nullptr;
    switch (format) {
        case 5:
        case 16: {
            // The blocks follow the header (and the "DX10" header of BC7).
            const std::uint32_t start = format == 16 ? 148 : 128;
            // The subtraction cannot wrap: the parser returned true only after checking the length
            // for this header size.
            pixels = Image_DecodeBlocks(data + start, length - start, w, h, format);
            if (!pixels) g_DebugConsole->Output("DDS :: %u bytes cannot hold %d x %d blocks\n", length - start, w, h);
            break;
        }
        case 17: {
            // The runner's own packed form: the DXT5 or BC7 blocks (first reserved word: 5 or 16)
            // deflated with zlib; the second reserved word is their inflated length.
            if ((innerFormat != 5 && innerFormat != 16) || innerLength != need) {
                g_DebugConsole->Output("DDS :: packed blocks of format %u and length %u do not fit %d x %d\n",
                                       innerFormat, innerLength, w, h);
                break;
            }
            // The size comes from the image dimensions, and the file's own figure has already been
            // required to equal it.
            auto* blocks = static_cast<std::uint8_t*>(Mem_AllocNoThrow(need));
            if (!blocks) break;
            uLongf inflated = uLongf(need);
            // Both tests are needed: a stream that inflates to more than the buffer fails in zlib,
            // while a shorter one can return Z_OK and is caught by the length.
            if (uncompress(blocks, &inflated, data + 128, uLong(length - 128)) == Z_OK && inflated == need)
                pixels = Image_DecodeBlocks(blocks, need, w, h, int(innerFormat));
            else
                g_DebugConsole->Output("DDS :: the packed blocks do not inflate\n");
            MemoryManager_Free(blocks);
            break;
        }
        // Reached with the initial 0, when a "DX10" header named a format the parser does not map.
        default:
            g_DebugConsole->Output("DDS :: no decoder for this DXGI format\n");
            break;
    }
    if (!pixels) return nullptr;
    *width = w;
    *height = h;
    return pixels;
}

namespace {
// The blob is borrowed, not copied: it must stay valid until the job has decoded it.
struct DdsJob {
    const std::uint8_t* data;
    std::uint32_t length;
    ImageDecodeCallback callback;
    void* userData;
};

void DdsDecodeJob(void* argument) {
    auto* job = static_cast<DdsJob*>(argument);
    int w = -1, h = -1;
    std::uint8_t* pixels = Image_DecodeDDS(job->data, job->length, &w, &h);
    if (!pixels) w = h = -1;
    // The callback runs after a failed decode as well, with null and -1 sizes, so its user data
    // can be released there.
    job->callback(pixels, w, h, job->userData);
    delete job;
}
} // namespace

bool Image_DecodeDDSAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                          bool onMainThread) {
    if (!data || !length || !callback || !g_JobManager) return false;
    auto* job = new DdsJob{data, length, callback, userData};
    // A negative answer means the job was not queued, so it is deleted here and the callback never
    // runs. Once queued, DdsDecodeJob deletes it, perhaps before AddJob returns, so it must not be
    // touched afterwards.
    if (g_JobManager->AddJob(DdsDecodeJob, job, -1, nullptr, 0, onMainThread) < 0) {
        delete job;
        return false;
    }
    return true;
}
