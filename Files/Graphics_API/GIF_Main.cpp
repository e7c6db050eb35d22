// GIF through giflib: the first frame over the logical screen, with its transparent index.
#include "Files/Code/Console.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Decodes the first image of a GIF in memory onto a canvas the size of the logical screen. giflib
// pulls its input through ReadGif, which advances a GifSource on the caller's stack, so that
// source must outlive the open file. ReadFirstFrame consumes records in file order up to the first
// image; Image_DecodeGIF then maps its indices to colours, and FillTransparent may recolour the
// clear pixels. Once the file is open, every way out closes it, through GifError or CloseGif.
struct GifSource {
    const std::uint8_t* data;
    std::uint32_t length;
    std::uint32_t position;
};

// Gives all the bytes asked for or none: with 10 bytes and position 8, a request for 4 returns 0,
// which giflib takes as a read error. The position never passes the length, so the subtraction
// cannot wrap.
int ReadGif(GifFileType* gif, GifByteType* out, int count) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    if (count < 0 || std::uint32_t(count) > src->length - src->position) return 0;
    std::memcpy(out, src->data + src->position, std::size_t(count));
    src->position += std::uint32_t(count);
    return count;
}

// Opening already reads the screen descriptor and the global colour table, so both can be used as
// soon as this returns non-null.
GifFileType* OpenGif(GifSource* source) {
    int error = 0;
    return DGifOpen(source, ReadGif, &error);
}

void CloseGif(GifFileType* gif) {
    int error = 0;
    DGifCloseFile(gif, &error);
}

// Needs an open file and closes it, so the caller must not use the handle or its colour tables
// again. The null result lets a decode fail in one return statement.
std::uint8_t* GifError(GifFileType* gif) {
    CloseGif(gif);
    g_DebugConsole->Output("ReadGIF :: a GIF error occured\n");
    return nullptr;
}

// The first frame: its descriptor, colour map and raster (frame-sized), and the transparent
// index of the graphics-control extension before it (-1 none).
struct FirstFrame {
    int left = 0, top = 0, width = 0, height = 0;
    int transparent = -1;
    std::vector<GifByteType> raster;
    ColorMapObject* localMap = nullptr;
};

// Returns false if the file ends before an image appears. The frame may be partly filled by then,
// so it is of use only after true.
bool ReadFirstFrame(GifFileType* gif, FirstFrame* frame) {
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            bool first = true;
            // An extension is a chain of sub-blocks, and giflib sets the pointer to null at its
            // end. The chain has to be drained before the next record type can be read.
            while (block) {
                // Byte 0 of a block is its length and the data follows: bit 0 of byte 1 says
                // whether a transparent index is present, and byte 4 holds it. Only the first
                // sub-block has this layout.
                if (first && code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4 && (block[1] & 1))
                    frame->transparent = int(block[4]);
                first = false;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        const GifImageDesc& d = gif->Image;
        // Checked before the raster is allocated. The frame has its own size, independent of the
        // screen, so the screen check in Image_DecodeGIF does not cover it.
        if (d.Width <= 0 || d.Height <= 0 || d.Width > kImageMaxSide || d.Height > kImageMaxSide) return false;
        frame->left = d.Left;
        frame->top = d.Top;
        frame->width = d.Width;
        frame->height = d.Height;
        // Borrowed from giflib and freed when the file is closed.
        frame->localMap = d.ColorMap;
        frame->raster.assign(std::size_t(d.Width) * std::size_t(d.Height), 0);
        if (d.Interlace) {
            // Interlaced rows arrive in four passes and are put straight into their final places.
            // For height 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            static const int kOffset[] = {0, 4, 2, 1}, kJump[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kOffset[pass]; y < d.Height; y += kJump[pass])
                    if (DGifGetLine(gif, &frame->raster[std::size_t(y) * d.Width], d.Width) == GIF_ERROR) return false;
        } else {
            for (int y = 0; y < d.Height; ++y)
                if (DGifGetLine(gif, &frame->raster[std::size_t(y) * d.Width], d.Width) == GIF_ERROR) return false;
        }
        return true;
    }
}

// Transparent pixels take the average colour of their opaque 3 x 3 neighbours (alpha stays 0). Only
// the drawn frame can hold opaque pixels, so only it and the ring of one pixel around it are looked
// at: a small frame on a huge screen costs what the frame does.
void FillTransparent(std::uint8_t* px, int w, int h, const FirstFrame& frame) {
    // The bounds are clamped to the canvas, with the far ends exclusive: a frame at left 10 and 4
    // wide on a large screen is scanned from x 9 to 14.
    const int x0 = std::max(0, frame.left - 1), y0 = std::max(0, frame.top - 1);
    const int x1 = std::min(w, frame.left + frame.width + 1), y1 = std::min(h, frame.top + frame.height + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = px + (std::size_t(y) * w + x) * 4;
            // Filling leaves alpha at 0, so a filled pixel never counts as an opaque neighbour of
            // the next one. That makes it possible to work in place, with a result that does not
            // depend on the scan order.
            if (p[3] != 0) continue;
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const std::uint8_t* q = px + (std::size_t(ny) * w + nx) * 4;
                    // This also skips the centre pixel, whose alpha is 0.
                    if (q[3] == 0) continue;
                    r += q[0];
                    g += q[1];
                    b += q[2];
                    ++n;
                }
            // Without an opaque neighbour the pixel keeps its colour, and the division by zero is
            // avoided.
            if (n) {
                p[0] = std::uint8_t(r / n);
                p[1] = std::uint8_t(g / n);
                p[2] = std::uint8_t(b / n);
            }
        }
}

// Holds a borrowed pointer to the blob, which must stay valid until the decode on the job thread
// is over.
struct GifJob {
    const std::uint8_t* data;
    std::uint32_t length;
    ImageDecodeCallback callback;
    void* userData;
};

void GifDecodeJob(void* argument) {
    auto* job = static_cast<GifJob*>(argument);
    int w = -1, h = -1;
    // Jobs always fill transparent pixels, as GR_ImageDecode does, so both routes give the same
    // pixels.
    std::uint8_t* pixels = Image_DecodeGIF(job->data, job->length, &w, &h, false, true);
    if (!pixels) w = h = -1;
    job->callback(pixels, w, h, job->userData);
    delete job;
}

} // namespace

// The unnamed scale flag is ignored: a GIF always comes out at its full screen size.
std::uint8_t* Image_DecodeGIF(const std::uint8_t* data, std::uint32_t length, int* width, int* height, bool,
                              bool fill) {
    Image_CountDecode();
    *width = *height = -1;
    if (!data) return nullptr;
    GifSource source{data, length, 0};
    GifFileType* gif = OpenGif(&source);
    if (!gif) return nullptr;
    const int w = gif->SWidth, h = gif->SHeight;
    if (w <= 0 || h <= 0 || w > kImageMaxSide || h > kImageMaxSide) return GifError(gif);
    FirstFrame frame;
    if (!ReadFirstFrame(gif, &frame)) return GifError(gif);
    const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : frame.localMap;
    // The loops below skip pixels the frame does not cover, so the result counts on this block
    // starting out zeroed.
    auto* pixels = static_cast<std::uint8_t*>(Mem_AllocNoThrow(std::uint64_t(w) * std::uint64_t(h) * 4));
    if (!pixels) return GifError(gif);
    // The raster covers only the frame's rectangle; outside it, and for indices beyond the
    // colour table, the pixel stays transparent black.
    const int colours = map ? map->ColorCount : 0;
    for (int fy = 0; fy < frame.height; ++fy) {
        const int y = frame.top + fy;
        if (y >= h) break;
        for (int fx = 0; fx < frame.width; ++fx) {
            const int x = frame.left + fx;
            // A frame may reach past the screen and is clipped: at left 8 and width 5 on a screen
            // 10 wide, only its columns 0 and 1 are drawn.
            if (x >= w) break;
            const int index = frame.raster[std::size_t(fy) * frame.width + fx];
            std::uint8_t* p = pixels + (std::size_t(y) * w + x) * 4;
            if (index >= colours) continue;
            const GifColorType& c = map->Colors[index];
            p[0] = c.Red;
            p[1] = c.Green;
            p[2] = c.Blue;
            // A transparent pixel keeps its table colour under alpha 0 unless FillTransparent
            // replaces it.
            p[3] = index == frame.transparent ? 0 : 0xFF;
        }
    }
    if (fill) FillTransparent(pixels, w, h, frame);
    // The colour table belongs to the open file, so closing has to wait until the pixels are
    // written.
    CloseGif(gif);
    *width = w;
    *height = h;
    return pixels;
}

// Only opens the file, reading no frame and applying no size limit. A true result therefore does
// not promise that the decode will succeed.
bool Image_GetGIFSize(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    *width = *height = -1;
    if (!data) return false;
    GifSource source{data, length, 0};
    GifFileType* gif = OpenGif(&source);
    if (!gif) return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    CloseGif(gif);
    return true;
}

bool Image_DecodeGIFAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                          bool onMainThread, bool) {
    if (!data || !length || !callback || !g_JobManager) return false;
    auto* job = new GifJob{data, length, callback, userData};
    // On a negative answer the job is still ours to delete and no callback will come. Otherwise
    // GifDecodeJob deletes it after the callback.
    if (g_JobManager->AddJob(GifDecodeJob, job, -1, nullptr, 0, onMainThread) < 0) {
        delete job;
        return false;
    }
    return true;
}
