// PNG through libpng: decoding from memory (with the kept decoder of the synchronous path and the
// halving by the texture global scale) and writing 8-bit RGBA files.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/IO/LoadSave.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// At least 1, as Image_SetGlobalScale raises smaller values; 1 means no halving. Each decode reads
// it when it halves, so a change does not touch pixels already handed out.
int s_globalScale = 1;

// One decode: the data it reads and what libpng made of it.
class PNGDecoder {
public:
    // The data is not copied, so it must stay readable until ReadHeader or Decode has returned.
    // Null is accepted here because nothing is read yet; callers test the pointer before calling
    // either method.
    PNGDecoder(const std::uint8_t* data, std::uint32_t length) : m_data(data), m_length(length) {}
    ~PNGDecoder() {
        DestroyStructs();
        if (m_ownsPixels && m_pixels) MemoryManager_Free(m_pixels);
        // The row table is freed here and nowhere else, after success and failure alike.
        if (m_rows) MemoryManager_Free(m_rows);
    }
    // A copy would free the same pixels, rows and libpng structures a second time.
    PNGDecoder(const PNGDecoder&) = delete;
    PNGDecoder& operator=(const PNGDecoder&) = delete;

    // Steps 1 to 4 and the updated info: the size, no pixels.
    bool ReadHeader() {
        // On success the libpng structures stay alive until the destructor.
        if (!Begin()) return Fail();
        if (setjmp(png_jmpbuf(m_png))) return Fail();
        ReadInfo();
        return true;
    }

    // The whole image into preset pixels (width x height x 4 bytes) or into pixels of its own.
    bool Decode(std::uint8_t* preset = nullptr, std::uint64_t presetBytes = 0) {
        // Counted before any check, so a decode that fails counts too; ReadHeader does not count.
        Image_CountDecode();
        if (!Begin()) return Fail();
        // OnError jumps back to this point when a libpng call below fails. The setjmp has to stand
        // in the function that makes those calls, because a jump into a function that has already
        // returned is undefined.
        if (setjmp(png_jmpbuf(m_png))) return Fail();
        ReadInfo();
        const std::uint64_t rowBytes = png_get_rowbytes(m_png, m_info);
        // Every transformation above ends in 4 bytes a pixel; anything else is refused rather
        // than written past the caller's buffer.
        if (rowBytes != std::uint64_t(m_width) * 4) return Fail();
        // The limits set in Begin keep this at or below 16384 x 16384 x 4 bytes, which is 1 GiB.
        const std::uint64_t total = rowBytes * std::uint64_t(m_height);
        if (preset) {
            if (presetBytes < total) return Fail();
            // Ownership is settled before any row is read, so a jump into Fail leaves the caller's
            // block alone.
            m_pixels = preset;
            m_ownsPixels = false;
        } else {
            m_pixels = static_cast<std::uint8_t*>(Mem_AllocNoThrow(total ? total : 1));
            if (!m_pixels) return Fail();
            m_ownsPixels = true;
        }
        m_rows = static_cast<png_bytep*>(Mem_AllocNoThrow(sizeof(png_bytep) * std::uint64_t(m_height)));
        if (!m_rows) return Fail();
        // png_read_image wants one pointer per row. Rows lie back to back, so at width 100 row 3
        // starts at byte 1200.
        for (int y = 0; y < m_height; ++y) m_rows[y] = m_pixels + std::uint64_t(y) * rowBytes;
        png_read_image(m_png, m_rows);
        // Only the pixels are needed from here on; a decoder that is kept does not hold libpng's
        // state or look at the source data again.
        DestroyStructs();
        return true;
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint8_t* Pixels() const { return m_pixels; }
    // Changes only the reported size, after the pixels were halved in place; the block itself is
    // not resized.
    void SetSize(int w, int h) {
        m_width = w;
        m_height = h;
    }
    // The caller takes the pixels; the decoder no longer frees them.
    std::uint8_t* TakePixels() {
        std::uint8_t* p = m_pixels;
        m_pixels = nullptr;
        m_ownsPixels = false;
        return p;
    }

private:
    // Checks the signature and sets up libpng. On false some structures may exist already; the
    // callers then go through Fail, which destroys them.
    bool Begin() {
        // The length is tested first because png_sig_cmp reads 8 bytes.
        if (m_length < 8 || png_sig_cmp(m_data, 0, 8) != 0) {
            g_DebugConsole->Output("Not a PNG\n");
            return false;
        }
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
        if (!m_png) return false;
        m_info = png_create_info_struct(m_png);
        m_endInfo = png_create_info_struct(m_png);
        if (!m_info || !m_endInfo) return false;
        // Reading starts behind the signature just checked. This must agree with png_set_sig_bytes
        // below, which tells libpng that those 8 bytes are already consumed.
        m_position = 8;
        png_set_read_fn(m_png, this, Read);
        png_set_sig_bytes(m_png, 8);
        // A header may claim any size; refuse what no texture could hold before rows are allocated.
        png_set_user_limits(m_png, 16384, 16384);
        return true;
    }

    // Call only after setjmp, since any libpng call here may jump. The transformations are
    // requested between png_read_info and png_read_update_info; the latter makes png_get_rowbytes
    // report the converted row. A 2-bit grey image 5 pixels wide is widened to 8 bits, then to
    // RGB, then given alpha, so its row is 20 bytes.
    void ReadInfo() {
        png_read_info(m_png, m_info);
        const int colourType = png_get_color_type(m_png, m_info);
        const int depth = png_get_bit_depth(m_png, m_info);
        bool paletteAlpha = false;
        // A palette with a tRNS chunk gets its alpha from png_set_expand; one without it expands
        // to RGB and needs the opaque filler below.
        if (colourType == PNG_COLOR_TYPE_PALETTE) paletteAlpha = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
        // Grey below 8 bits is widened first, so that every kind ends in 4 bytes a pixel.
        if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(m_png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(m_png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
            (colourType == PNG_COLOR_TYPE_PALETTE && !paletteAlpha))
            png_set_add_alpha(m_png, 0xFF, PNG_FILLER_AFTER);
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_expand(m_png);
        if (depth == 16) png_set_strip_16(m_png);
        if (png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE) png_set_interlace_handling(m_png);
        png_uint_32 w = 0, h = 0;
        int bitDepth = 0, ct = 0;
        png_get_IHDR(m_png, m_info, &w, &h, &bitDepth, &ct, nullptr, nullptr, nullptr);
        m_width = int(w);
        m_height = int(h);
        png_read_update_info(m_png, m_info);
    }

    // The common way out of a failed step, always answering false. A preset block stays with the
    // caller, while pixels of the decoder's own are freed. The size goes back to -1.
    bool Fail() {
        m_error = true;
        g_DebugConsole->Output("ReadPNG :: a PNG error occured\n");
        DestroyStructs();
        if (m_ownsPixels && m_pixels) MemoryManager_Free(m_pixels);
        m_pixels = nullptr;
        m_ownsPixels = false;
        m_width = m_height = -1;
        return false;
    }

    // Can be called repeatedly, since the pointers are cleared: Decode and Fail call it, and the
    // destructor calls it again. An info structure that was never created is passed as null.
    void DestroyStructs() {
        if (m_png) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, m_endInfo ? &m_endInfo : nullptr);
        m_png = nullptr;
        m_info = m_endInfo = nullptr;
    }

    static void Read(png_structp png, png_bytep out, png_size_t count) {
        auto* self = static_cast<PNGDecoder*>(png_get_io_ptr(png));
        // The position starts at 8 in data of at least 8 bytes and never passes the length, so the
        // unsigned subtraction cannot wrap. png_error does not return, so the copy below is
        // skipped for truncated data.
        if (count > self->m_length - self->m_position) png_error(png, "read past the end of the data");
        std::memcpy(out, self->m_data + self->m_position, count);
        self->m_position += std::uint32_t(count);
    }
    // libpng requires that an error handler does not return. The message is dropped; Fail prints a
    // general line instead.
    static void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void OnWarning(png_structp, png_const_charp) {}

    bool m_error = false;
    const std::uint8_t* m_data;
    std::uint32_t m_length;
    std::uint32_t m_position = 0;
    int m_width = -1, m_height = -1;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr, m_endInfo = nullptr;
    std::uint8_t* m_pixels = nullptr;
    bool m_ownsPixels = false;
    png_bytep* m_rows = nullptr;
};

// The one image kept by Image_DecodePNG, owned here until Image_ReleasePNGDecoder.
PNGDecoder* s_kept = nullptr;

// Halves in place while the global scale allows (factor at least 2, both sides at least 2).
void HalveForScale(std::uint8_t* pixels, int* w, int* h) {
    // A scale of 4 turns 100 x 50 into 50 x 25 and then 25 x 12, the odd row being lost. A scale
    // of 3 halves once, because 3 / 2 is 1. An image 64 x 1 is left as it is.
    for (int s = s_globalScale; s >= 2 && *w >= 2 && *h >= 2; s /= 2) {
        Image_BoxDownscale(*w / 2, *h / 2, pixels, *w, *h, pixels);
        *w /= 2;
        *h /= 2;
    }
}

// Holds only the pointer to the data, so the caller must keep the data alive until the callback
// has run.
struct ImageDecodeJob {
    const std::uint8_t* data;
    std::uint32_t length;
    bool scale;
    ImageDecodeCallback callback;
    void* userData;
};

// Owns the job and deletes it after the callback. The callback also runs on failure, with null
// pixels and a size of -1 x -1; otherwise the pixels become its own to free.
void PNGJob(void* argument) {
    auto* job = static_cast<ImageDecodeJob*>(argument);
    int w = -1, h = -1;
    std::uint8_t* result = Image_DecodePNGOwned(job->data, job->length, &w, &h, job->scale);
    job->callback(result, w, h, job->userData);
    delete job;
}

// Output of the writer: a save-area file, a buffer or a block of memory.
struct PngSink {
    LoadSaveFile* file = nullptr;
    int buffer = -1;
    std::vector<std::uint8_t>* memory = nullptr;
};

// Called by libpng with successive pieces of the file. The file wins over the memory block, and
// the buffer is used when neither is set.
void SinkWrite(png_structp png, png_bytep data, png_size_t count) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (sink->file)
        LoadSaveFile_Write(sink->file, data, 1, int(count));
    else if (sink->memory)
        sink->memory->insert(sink->memory->end(), data, data + count);
    else
        Buffer_WriteRaw(sink->buffer, data, int(count));
}
// Has nothing to do but must be supplied: given a null flush function, libpng would use its own,
// which takes the io pointer for a FILE.
void SinkFlush(png_structp) {}
void WriterError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Expects non-null pixels, tightly packed at 4 bytes each, and positive sides; both callers check
// this first. When it fails, the sink may already hold part of the output.
bool WritePng(PngSink& sink, const std::uint8_t* pixels, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, WriterError, nullptr);
    if (!png) {
        g_DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        g_DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, so that a long jump does not skip its construction or destruction and
    // the vector is released on either return.
    std::vector<png_bytep> rows(std::size_t(std::max(height, 0)));
    // Each stage answers its own failure; the long jump lands here with the stage's line.
    volatile int stage = 0;
    // Indexed by stage, so the order must follow the assignments below: 0 for setting up output, 1
    // for the header, 2 for the rows, 3 for the end.
    static const char* const kStageLines[] = {
        "[write_png_file] Error during init_io\n", "[write_png_file] Error during writing header\n",
        "[write_png_file] Error during writing bytes", "[write_png_file] Error during end of write"};
    // The stage is volatile because it changes after setjmp; without that its value would be
    // indeterminate after the jump.
    if (setjmp(png_jmpbuf(png))) {
        g_DebugConsole->Output("%s", kStageLines[stage]);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, SinkWrite, SinkFlush);
    stage = 1;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    stage = 2;
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(pixels + std::size_t(y) * std::size_t(width) * 4);
    png_write_image(png, rows.data());
    stage = 3;
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

int Image_GetGlobalScale() {
    return s_globalScale;
}

void Image_SetGlobalScale(int scale) {
    s_globalScale = scale < 1 ? 1 : scale;
}

// The pixels belong to the kept decoder: the caller must not free them, and they are valid until
// Image_ReleasePNGDecoder. While an image is kept, data, length and scale are ignored and the same
// pixels are returned, so release it before decoding another image.
std::uint8_t* Image_DecodePNG(const std::uint8_t* data, std::uint32_t length, int* width, int* height, bool scale) {
    if (!s_kept) {
        auto* decoder = new PNGDecoder(data, length);
        // A failed decoder is not kept, so the next call tries again.
        if (!data || !decoder->Decode()) {
            delete decoder;
            *width = *height = -1;
            return nullptr;
        }
        s_kept = decoder;
        if (scale) {
            int w = decoder->Width(), h = decoder->Height();
            HalveForScale(decoder->Pixels(), &w, &h);
            decoder->SetSize(w, h);
        }
    }
    *width = s_kept->Width();
    *height = s_kept->Height();
    return s_kept->Pixels();
}

// The caller owns the returned block and frees it with Image_FreePixels. The kept decoder is not
// involved. On failure the result is null and both sides are -1.
std::uint8_t* Image_DecodePNGOwned(const std::uint8_t* data, std::uint32_t length, int* width, int* height,
                                   bool scale) {
    // The header first, so that the decode writes into a block of exactly the image's size.
    int w = -1, h = -1;
    *width = *height = -1;
    {
        // Scoped so that its libpng structures are gone before the pixels are allocated. The
        // second decoder starts over from the signature.
        PNGDecoder header(data, length);
        if (!data || !header.ReadHeader()) return nullptr;
        w = header.Width();
        h = header.Height();
    }
    if (w <= 0 || h <= 0) return nullptr;
    const std::uint64_t bytes = std::uint64_t(w) * std::uint64_t(h) * 4;
    auto* pixels = static_cast<std::uint8_t*>(Mem_AllocNoThrow(bytes));
    PNGDecoder decoder(data, length);
    if (!pixels || !decoder.Decode(pixels, bytes)) {
        // Decode never frees a preset block, so a failure has to be cleaned up here.
        if (pixels) MemoryManager_Free(pixels);
        return nullptr;
    }
    // The block keeps its full size after halving: 256 x 256 at scale 2 leaves 65536 bytes in use
    // out of 262144.
    if (scale) HalveForScale(pixels, &w, &h);
    *width = w;
    *height = h;
    return pixels;
}

// Invalidates the pixels Image_DecodePNG returned. Harmless when nothing is kept.
void Image_ReleasePNGDecoder() {
    delete s_kept;
    s_kept = nullptr;
}

// Gives the size stored in the header, without the global scale, so it can be larger than what a
// scaled decode returns.
bool Image_GetPNGSize(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    PNGDecoder decoder(data, length);
    const bool ok = data && decoder.ReadHeader();
    *width = ok ? decoder.Width() : -1;
    *height = ok ? decoder.Height() : -1;
    return ok;
}

bool Image_DecodePNGAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                          bool onMainThread, bool scale) {
    // A false answer here or below means that the callback will not be called.
    if (!data || !length || !callback || !g_JobManager) return false;
    auto* job = new ImageDecodeJob{data, length, scale, callback, userData};
    if (g_JobManager->AddJob(PNGJob, job, -1, nullptr, 0, onMainThread) < 0) {
        // A job that was not accepted never reaches PNGJob, which would otherwise delete it.
        delete job;
        return false;
    }
    return true;
}

// Averages a 2 x 2 block of source pixels for each target pixel. Target and source may be the same
// memory when halving, as HalveForScale does: each write lands at or before the pixels just read,
// so it does not disturb those still to be read.
void Image_BoxDownscale(int targetWidth, int targetHeight, std::uint8_t* target, int sourceWidth, int sourceHeight,
                        const std::uint8_t* source) {
    if (targetWidth <= 0 || targetHeight <= 0) return;
    // Source pixels per target pixel in 16.16 fixed point. From 5 to 2 columns the step is 163840
    // (2.5), so the target columns start at source columns 0 and 2.
    const std::uint32_t xStep = std::uint32_t((std::uint64_t(sourceWidth) << 16) / std::uint64_t(targetWidth));
    const std::uint32_t yStep = std::uint32_t((std::uint64_t(sourceHeight) << 16) / std::uint64_t(targetHeight));
    for (int y = 0; y < targetHeight; ++y) {
        const int sy = int((std::uint64_t(y) * yStep) >> 16);
        const int sy2 = std::min(sy + 1, sourceHeight - 1);
        for (int x = 0; x < targetWidth; ++x) {
            const int sx = int((std::uint64_t(x) * xStep) >> 16);
            // Clamped to the last column: at equal sizes the last pixel would otherwise read its
            // neighbour from beyond the row.
            const int sx2 = std::min(sx + 1, sourceWidth - 1);
            const std::uint8_t* a = source + (std::size_t(sy) * sourceWidth + sx) * 4;
            const std::uint8_t* b = source + (std::size_t(sy) * sourceWidth + sx2) * 4;
            const std::uint8_t* c = source + (std::size_t(sy2) * sourceWidth + sx) * 4;
            const std::uint8_t* d = source + (std::size_t(sy2) * sourceWidth + sx2) * 4;
            std::uint8_t out[4];
            // The sum is formed in int, so it cannot overflow a byte, and the division rounds
            // down: 255, 255, 255 and 254 give 254. Alpha is averaged like the colours.
            for (int k = 0; k < 4; ++k) out[k] = std::uint8_t((a[k] + b[k] + c[k] + d[k]) / 4);
            std::memcpy(target + (std::size_t(y) * targetWidth + x) * 4, out, 4);
        }
    }
}

// With a name the picture goes to a file in the save area and bufferId is ignored; with a null
// name it goes to that buffer.
bool write_png_file(const char* name, const std::uint8_t* pixels, int width, int height, int bufferId) {
    PngSink sink;
    if (name) {
        char path[2048];
        if (LoadSave_SavePath(path, sizeof path, name) != 0) return false;
        LoadSave_CreateFoldersForFile(path);
        sink.file = LoadSaveFile_Open(path, "wb");
        if (!sink.file) return false;
    } else {
        sink.buffer = bufferId;
    }
    // Unusable input is found only after the file was opened, and then takes the same discard path
    // as a failed write.
    const bool ok = pixels && width > 0 && height > 0 && WritePng(sink, pixels, width, height);
    if (sink.file) {
        if (ok)
            LoadSaveFile_Close(sink.file);
        else
            LoadSaveFile_Discard(sink.file);
    }
    return ok;
}

// On success the caller owns *out and must free it through the memory manager. *outLength is set
// only on success.
bool Image_EncodePNG(const std::uint8_t* pixels, int width, int height, std::uint8_t** out, std::uint32_t* outLength) {
    std::vector<std::uint8_t> bytes;
    PngSink sink;
    // The encoded size is unknown until the writer ends, so the bytes are gathered here and then
    // copied into a block of exactly that size.
    sink.memory = &bytes;
    if (!pixels || width <= 0 || height <= 0 || !WritePng(sink, pixels, width, height)) return false;
    *out = static_cast<std::uint8_t*>(MemoryManager_Alloc(bytes.size(), __FILE__, __LINE__, false));
    if (!*out) return false; // refused (reported)
    std::memcpy(*out, bytes.data(), bytes.size());
    *outLength = std::uint32_t(bytes.size());
    return true;
}

// Null is accepted. Pixels from Image_DecodePNG must not be passed, since the kept decoder frees
// those itself.
void Image_FreePixels(std::uint8_t* pixels) {
    if (pixels) MemoryManager_Free(pixels);
}

void ImageBuffer_Free(std::uint8_t* pixels) {
    if (pixels) MemoryManager_Free(pixels);
}

void ImageBuffer_Free2(std::uint8_t* pixels) {
    if (pixels) MemoryManager_Free(pixels);
}
