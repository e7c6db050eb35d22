// JPEG through libjpeg (interface version 62) from a block of memory.
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/ShellHooks.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace {

// A progressive image is decoded scan by scan into a buffer of the whole image's coefficients, and
// every scan, empty or not, is a pass over all of its blocks: a small file of a thousand scans
// over a large image takes minutes. Encoders write about ten; more than this is refused.
constexpr int kJpegMostScans = 100;
// The library's own memory for one decode, besides the pixels. The coefficient buffer of an image
// of several scans is most of it, 128 bytes a block: a 16384 x 16384 image with its colour halved
// each way needs 768 MiB, with full colour 1.5 GiB (refused).
constexpr long kJpegMostLibraryBytes = 1L << 30;

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Fatal library errors are reported to the scripts' error display, then the decode ends with no
// image. A decode job cannot reach that display from its worker thread: its line goes to the
// console.
void JpegErrorExit(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    if (ShellHook_IsMainThread())
        Error_Report("%s", text);
    else
        g_DebugConsole->Output("%s\n", text);
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void JpegQuiet(j_common_ptr, int) {}
// A refusal of ours, reported and ended as the library's fatal errors are.
[[noreturn]] void JpegRefuse(j_common_ptr info, const char* text) {
    if (ShellHook_IsMainThread())
        Error_Report("%s", text);
    else
        g_DebugConsole->Output("%s\n", text);
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// Called as the input is read, at least once a row of blocks of every scan.
void JpegProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kJpegMostScans) return;
    char text[96];
    std::snprintf(text, sizeof text, "JPEG image of more than %d scans refused", kJpegMostScans);
    JpegRefuse(info, text);
}
// The coefficient buffer a progressive image needs for the whole decode.
std::uint64_t CoefficientBytes(j_decompress_ptr info) {
    std::uint64_t bytes = 0;
    for (int i = 0; i < info->num_components; ++i)
        bytes +=
            std::uint64_t(info->comp_info[i].width_in_blocks) * info->comp_info[i].height_in_blocks * sizeof(JBLOCK);
    return bytes;
}

// The memory source: the whole data is one buffer, and filling adds nothing. Past its end the
// library suspends, which every step below treats as failure: a truncated image gives no image
// instead of looping or reading on.
void SourceInit(j_decompress_ptr) {}
boolean SourceFill(j_decompress_ptr) {
    return FALSE;
}
void SourceSkip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = info->src;
    if (std::size_t(count) > src->bytes_in_buffer) {
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
    } else {
        src->next_input_byte += count;
        src->bytes_in_buffer -= std::size_t(count);
    }
}
void SourceTerm(j_decompress_ptr) {}

void SetSource(j_decompress_ptr info, jpeg_source_mgr* src, const std::uint8_t* data, std::uint32_t length) {
    src->init_source = SourceInit;
    src->fill_input_buffer = SourceFill;
    src->skip_input_data = SourceSkip;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = SourceTerm;
    src->next_input_byte = data;
    src->bytes_in_buffer = length;
    info->src = src;
}

bool ReadHeader(j_decompress_ptr info) {
    int result;
    do result = jpeg_read_header(info, FALSE);
    while (result == JPEG_HEADER_TABLES_ONLY);
    return result == JPEG_HEADER_OK;
}

// Everything the long jump may not lose lives here, outside the frame that calls setjmp.
struct JpegDecode {
    jpeg_decompress_struct info;
    JpegError error;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    std::uint8_t* row = nullptr;
    std::uint8_t* pixels = nullptr;
};

bool RunDecode(JpegDecode* d, const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    if (setjmp(d->error.jump)) return false;
    jpeg_create_decompress(&d->info);
    SetSource(&d->info, &d->source, data, length);
    d->progress.progress_monitor = JpegProgress;
    d->info.progress = &d->progress;
    d->info.mem->max_memory_to_use = kJpegMostLibraryBytes;
    if (!ReadHeader(&d->info)) return false;
    if (int(d->info.image_width) > kImageMaxSide || int(d->info.image_height) > kImageMaxSide) return false;
    // Refused before the library takes the buffer (it would only fail at its limit after).
    if (d->info.progressive_mode && CoefficientBytes(&d->info) > std::uint64_t(kJpegMostLibraryBytes))
        JpegRefuse(reinterpret_cast<j_common_ptr>(&d->info), "JPEG image too large to decode progressively");
#ifdef JCS_EXTENSIONS
    // Grey and colour images: the library writes red, green, blue and an opaque alpha straight into
    // the pixel rows, the same pixels the conversion below makes, without a second pass.
    const bool direct = d->info.jpeg_color_space == JCS_GRAYSCALE || d->info.jpeg_color_space == JCS_YCbCr ||
                        d->info.jpeg_color_space == JCS_RGB;
    if (direct) d->info.out_color_space = JCS_EXT_RGBA;
#else
    const bool direct = false;
#endif
    if (!jpeg_start_decompress(&d->info)) return false;
    const int w = int(d->info.output_width), h = int(d->info.output_height), n = d->info.output_components;
    if (w <= 0 || h <= 0 || (n != 1 && n != 3 && n != 4)) return false;
    d->pixels = static_cast<std::uint8_t*>(Mem_AllocNoThrow(std::uint64_t(w) * std::uint64_t(h) * 4));
    if (!d->pixels) return false;
    if (direct) {
        while (d->info.output_scanline < d->info.output_height) {
            JSAMPROW rows[1] = {d->pixels + std::size_t(d->info.output_scanline) * w * 4};
            if (jpeg_read_scanlines(&d->info, rows, 1) != 1) return false;
        }
        jpeg_finish_decompress(&d->info);
        *width = w;
        *height = h;
        return true;
    }
    d->row = static_cast<std::uint8_t*>(Mem_AllocNoThrow(std::uint64_t(w) * n));
    if (!d->row) return false;
    while (d->info.output_scanline < d->info.output_height) {
        const int y = int(d->info.output_scanline);
        JSAMPROW rows[1] = {d->row};
        if (jpeg_read_scanlines(&d->info, rows, 1) != 1) return false;
        std::uint8_t* out = d->pixels + std::size_t(y) * w * 4;
        const std::uint8_t* in = d->row;
        if (n == 1) {
            for (int x = 0; x < w; ++x, out += 4) out[0] = out[1] = out[2] = in[x], out[3] = 0xFF;
        } else if (n == 3) {
            for (int x = 0; x < w; ++x, out += 4, in += 3)
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0xFF;
        } else {
            std::memcpy(out, in, std::size_t(w) * 4);
        }
    }
    jpeg_finish_decompress(&d->info);
    *width = w;
    *height = h;
    return true;
}

struct JpegJob {
    const std::uint8_t* data;
    std::uint32_t length;
    ImageDecodeCallback callback;
    void* userData;
};

void JpegDecodeJob(void* argument) {
    auto* job = static_cast<JpegJob*>(argument);
    int w = -1, h = -1;
    std::uint8_t* pixels = Image_DecodeJPEG(job->data, job->length, &w, &h);
    if (!pixels) w = h = -1;
    job->callback(pixels, w, h, job->userData);
    delete job;
}

} // namespace

std::uint8_t* Image_DecodeJPEG(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    Image_CountDecode();
    *width = *height = -1;
    if (!data || !length) return nullptr;
    auto* d = new JpegDecode;
    std::memset(&d->info, 0, sizeof d->info);
    d->info.err = jpeg_std_error(&d->error.manager);
    d->error.manager.error_exit = JpegErrorExit;
    d->error.manager.emit_message = JpegQuiet;
    const bool ok = RunDecode(d, data, length, width, height);
    jpeg_destroy_decompress(&d->info);
    if (d->row) MemoryManager_Free(d->row);
    std::uint8_t* pixels = d->pixels;
    if (!ok) {
        if (pixels) MemoryManager_Free(pixels);
        pixels = nullptr;
        *width = *height = -1;
    }
    delete d;
    return pixels;
}

bool Image_GetJPEGSize(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    *width = *height = -1;
    if (!data || !length) return false;
    auto* d = new JpegDecode;
    std::memset(&d->info, 0, sizeof d->info);
    d->info.err = jpeg_std_error(&d->error.manager);
    d->error.manager.error_exit = JpegErrorExit;
    d->error.manager.emit_message = JpegQuiet;
    bool ok = false;
    if (!setjmp(d->error.jump)) {
        jpeg_create_decompress(&d->info);
        SetSource(&d->info, &d->source, data, length);
        if (ReadHeader(&d->info)) {
            jpeg_calc_output_dimensions(&d->info);
            *width = int(d->info.output_width);
            *height = int(d->info.output_height);
            ok = true;
        }
    }
    jpeg_destroy_decompress(&d->info);
    delete d;
    if (!ok) *width = *height = -1;
    return ok;
}

bool Image_DecodeJPEGAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                           bool onMainThread, bool) {
    if (!data || !length || !callback || !g_JobManager) return false;
    auto* job = new JpegJob{data, length, callback, userData};
    if (g_JobManager->AddJob(JpegDecodeJob, job, -1, nullptr, 0, onMainThread) < 0) {
        delete job;
        return false;
    }
    return true;
}
