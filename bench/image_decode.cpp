// Image decoding and page streaming.
//
// png_ours / png_libpng: a 1024 x 1024 RGBA PNG through the runner's decoder (what texture
// creation calls) and through libpng called directly with the same transformations; jpeg_ours /
// jpeg_libjpeg: a 1024 x 1024 colour JPEG through the runner's decoder (to RGBA) and through
// libjpeg called directly (to its own RGB scanlines). Counter "ms_per_mp": milliseconds per
// megapixel.
//
// gif_huge_screen: a GIF of a 2 x 1 frame on a screen of 8697 x 8481 (a file of some 60 bytes)
// decoded with the transparent fill, the screen's 295 MB of pixels included.
//
// stream_50_pages: 50 external 256 x 256 PNG pages requested in one frame and streamed in by the
// texture load manager (reads and decodes on job threads); each iteration is the whole stream,
// and the counters give the main thread's time per frame: the longest frame in wall time
// ("max_frame_ms") and in the main thread's own CPU time ("max_frame_cpu_ms"), the mean, with the
// number of frames it took. stream_8_pages_1024: the same with 8 pages of 1024 x 1024, which go
// up in bands.
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ImageFiles.h"

#include "ThreadCpu.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

namespace {

// The four PNG and JPEG benchmarks share this side, and PerMegapixel divides by its square, so a
// benchmark that times an image of another size cannot use PerMegapixel as it stands.
constexpr int kSide = 1024;

// A photo-like test image: smooth gradients with noise (neither trivially compressible nor noise).
std::vector<std::uint8_t> TestPixels(int side, int channels) {
    std::vector<std::uint8_t> px(std::size_t(side) * side * channels);
    // The seed is fixed and the standard defines the sequence of mt19937, so each run encodes and
    // decodes the same pixels.
    std::mt19937 random(11);
    // Each channel has its own slope, and the sum wraps modulo 256 in the cast. At x = 100, y =
    // 40, channel 0 gives (100 + 120) / 4 = 55 plus noise of 0 to 15; at x = y = 1023 it gives
    // 1023 plus noise, which wraps.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < channels; ++c)
                px[(std::size_t(y) * side + x) * channels + c] =
                    std::uint8_t((x * (c + 1) + y * (3 - c % 3)) / 4 + int(random() % 16) + (c == 3 ? 128 : 0));
    return px;
}

std::vector<std::uint8_t> EncodePng(int side) {
    const std::vector<std::uint8_t> px = TestPixels(side, 4);
    std::uint8_t* out = nullptr;
    std::uint32_t length = 0;
    Image_EncodePNG(px.data(), side, side, &out, &length);
    // The encoder hands over a buffer that the caller must release, so the bytes are copied out
    // before MemoryManager_Free.
    std::vector<std::uint8_t> blob(out, out + length);
    MemoryManager_Free(out);
    return blob;
}

std::vector<std::uint8_t> EncodeJpeg() {
    const std::vector<std::uint8_t> px = TestPixels(kSide, 3);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and grows it as needed.
    // mem and size are final only after jpeg_finish_compress, so they are read after that call.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kSide;
    c.image_height = kSide;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the
    // quantisation tables, so the quality has to be set afterwards.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        // Rows are packed without padding: row 2 starts at byte 2 * 1024 * 3 = 6144. The cast is
        // there because libjpeg's row type is not const.
        JSAMPROW row = const_cast<JSAMPROW>(px.data() + std::size_t(c.next_scanline) * kSide * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> blob(mem, mem + size);
    jpeg_destroy_compress(&c);
    // Destroying the compressor leaves the memory destination's buffer to the caller; libjpeg took
    // it from malloc, hence free.
    std::free(mem);
    return blob;
}

const std::vector<std::uint8_t>& PngBlob() {
    // Encoded once, on the first call, which both PNG benchmarks make before their timed loop;
    // both then decode the very same bytes.
    static const std::vector<std::uint8_t> blob = EncodePng(kSide);
    return blob;
}
const std::vector<std::uint8_t>& JpegBlob() {
    static const std::vector<std::uint8_t> blob = EncodeJpeg();
    return blob;
}

// The decode time of one image per megapixel, from the wall time measured around each decode.
struct PerMegapixel {
    benchmark::State& state;
    double totalMs = 0;
    std::chrono::steady_clock::time_point start;
    void Begin() { start = std::chrono::steady_clock::now(); }
    void End() {
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    // Runs when the benchmark function returns, after the loop, so the iteration count is
    // complete. Ten decodes totalling 52.4288 ms give 5.24288 ms each, and over 1.048576
    // megapixels that is 5 ms_per_mp. The test avoids dividing by zero when no iteration ran.
    ~PerMegapixel() {
        if (state.iterations() > 0)
            state.counters["ms_per_mp"] = totalMs / double(state.iterations()) / (double(kSide) * kSide / 1e6);
    }
};

void png_ours(benchmark::State& state) {
    const auto& blob = PngBlob();
    PerMegapixel timing{state, 0, {}};
    for (auto _ : state) {
        int w = 0, h = 0;
        timing.Begin();
        std::uint8_t* px = Image_DecodePNGOwned(blob.data(), std::uint32_t(blob.size()), &w, &h, false);
        timing.End();
        benchmark::DoNotOptimize(px);
        // Released after End, so the cost of freeing stays out of ms_per_mp, though it still
        // counts in the library's own time per iteration.
        Image_FreePixels(px);
    }
}
BENCHMARK(png_ours)->Unit(benchmark::kMillisecond);

// Read cursor over an encoded image held elsewhere; it does not own the bytes, and position moves
// forward with each read.
struct PngRead {
    const std::uint8_t* data;
    std::size_t length, position;
};

void png_libpng(benchmark::State& state) {
    const auto& blob = PngBlob();
    PerMegapixel timing{state, 0, {}};
    for (auto _ : state) {
        timing.Begin();
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        PngRead src{blob.data(), blob.size(), 0};
        std::vector<std::uint8_t> px;
        std::vector<png_bytep> rows;
        // With no error handlers given, libpng reports an error by jumping back here with a
        // nonzero value, so this must be set up before the calls that read the image.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        // libpng takes a plain function pointer, so the lambda captures nothing and finds its
        // cursor through the io pointer.
        png_set_read_fn(png, &src, [](png_structp p, png_bytep out, png_size_t n) {
            auto* s = static_cast<PngRead*>(png_get_io_ptr(p));
            std::memcpy(out, s->data + s->position, n);
            s->position += n;
        });
        png_read_info(png, info);
        // Brings the row size up to date with the output format before it is asked for; an 8-bit
        // RGBA row of 1024 pixels is 4096 bytes.
        png_read_update_info(png, info);
        const std::size_t rowBytes = png_get_rowbytes(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        // The buffer gets its full size before the row pointers are taken, since a later resize
        // could move it and leave them dangling.
        px.resize(rowBytes * h);
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = px.data() + y * rowBytes;
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        timing.End();
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(png_libpng)->Unit(benchmark::kMillisecond);

void jpeg_ours(benchmark::State& state) {
    const auto& blob = JpegBlob();
    PerMegapixel timing{state, 0, {}};
    for (auto _ : state) {
        int w = 0, h = 0;
        timing.Begin();
        std::uint8_t* px = Image_DecodeJPEG(blob.data(), std::uint32_t(blob.size()), &w, &h);
        timing.End();
        benchmark::DoNotOptimize(px);
        // Each decoder is paired with its own release call here: Image_FreePixels for PNG,
        // ImageBuffer_Free2 for JPEG, ImageBuffer_Free for GIF.
        ImageBuffer_Free2(px);
    }
}
BENCHMARK(jpeg_ours)->Unit(benchmark::kMillisecond);

void jpeg_libjpeg(benchmark::State& state) {
    const auto& blob = JpegBlob();
    PerMegapixel timing{state, 0, {}};
    for (auto _ : state) {
        timing.Begin();
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        // libjpeg reads straight from this memory without copying it, so the blob must outlive the
        // decompressor; it is static.
        jpeg_mem_src(&d, blob.data(), blob.size());
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        // The output dimensions are settled by jpeg_start_decompress, so the buffer is sized after
        // it: 1024 * 1024 * 3 = 3,145,728 bytes. Zero-filling the vector falls inside the timed
        // part.
        std::vector<std::uint8_t> px(std::size_t(d.output_width) * d.output_height * d.output_components);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = px.data() + std::size_t(d.output_scanline) * d.output_width * d.output_components;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        timing.End();
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(jpeg_libjpeg)->Unit(benchmark::kMillisecond);

void gif_huge_screen(benchmark::State& state) {
    MemoryManager_Init();
    const std::vector<std::uint8_t> file = ImageFiles::Gif(ImageFiles::SmallFrameOnHugeScreen());
    for (auto _ : state) {
        int w = 0, h = 0;
        // The output covers the whole screen, not just the frame: 8697 * 8481 * 4 = 295,037,028
        // bytes for two pixels of image.
        std::uint8_t* px = Image_DecodeGIF(file.data(), std::uint32_t(file.size()), &w, &h, false, true);
        benchmark::DoNotOptimize(px);
        if (!px) state.SkipWithError("not decoded");
        ImageBuffer_Free(px);
    }
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(gif_huge_screen)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Streaming pages

bool OpenDevice() {
    // -1 means not yet tried, 0 failed, 1 open. Both streaming benchmarks share the one attempt,
    // and a failure is remembered rather than retried.
    static int opened = -1;
    if (opened >= 0) return opened == 1;
    // The final 0 keeps a driver already set in the environment; the variable has to be in place
    // before the window is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    *g_RunnerBlock = SharedRunnerBlock_Default();
    g_RunnerBlockFresh = true;
    g_GameHeader.optionFlags = 0;
    opened = Window_Create(160, 120) && GR_D3D_Init(Window_GetHandle(), 160, 120, 0) ? 1 : 0;
    if (!g_JobManager) JobManager_CreateAndInit();
    TextureLoadManager_Create();
    return opened == 1;
}

// Writes the page files, registers one texture per file, then in each iteration requests them all
// and calls the load manager's update until no request is left. The files and folder settings last
// only for this call.
void StreamPages(benchmark::State& state, int kPages, int kPageSide) {
    if (!OpenDevice()) {
        state.SkipWithError("no graphics device");
        return;
    }
    const std::string folder = (std::filesystem::temp_directory_path() / "qf_bench_pages").string();
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> png = EncodePng(kPageSide);
    // Every file holds the same PNG. Each temporary stream closes at the end of its statement, so
    // the files are complete before any is requested.
    for (int i = 0; i < kPages; ++i)
        std::ofstream(folder + "/texture_" + std::to_string(i) + ".zdtex", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    LoadSave_SetFolders((folder + "/none/").c_str(), (folder + "/").c_str());
    std::vector<int> ids;
    for (int i = 0; i < kPages; ++i) {
        const int id = GR_Texture_AddPage(nullptr, 0, false);
        TextureRecord* r = GR_Texture_GetRecord(id);
        // The same i is the number in the file name, which ties this texture to texture_i.zdtex.
        r->pageIndex = i;
        ids.push_back(id);
    }
    // These run over all iterations, so the two maxima are the worst frame of any stream, not an
    // average of each stream's worst.
    double maxFrame = 0, totalFrames = 0, totalTime = 0, maxCpu = 0;
    for (auto _ : state) {
        for (int id : ids) GR_Texture_Prepare(id, false, false, false, true);
        int frames = 0;
        // The frame limit ends a stream that never completes; with the sleep below, that takes at
        // least 50 seconds.
        while (g_TextureLoadManager->PageRequestCount() > 0 && frames < 100000) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            TextureLoadManager_Update();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            maxCpu = std::max(maxCpu, ThreadCpuMs() - cpuStart);
            maxFrame = std::max(maxFrame, ms);
            totalTime += ms;
            ++frames;
            // Stands in for the rest of a frame and gives the job threads time to work. It is
            // outside the per-frame figures but inside the iteration's time.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        totalFrames += frames;
        state.PauseTiming();
        // Freed so that the next iteration has to load the same ids again; the timer is paused
        // because this is not part of streaming.
        for (int id : ids) GR_Texture_Free(id);
        state.ResumeTiming();
    }
    state.counters["max_frame_ms"] = maxFrame;
    state.counters["max_frame_cpu_ms"] = maxCpu;
    state.counters["mean_frame_ms"] = totalFrames > 0 ? totalTime / totalFrames : 0;
    // Frames per stream: 200 frames over 5 iterations give 40.
    state.counters["frames"] = totalFrames / double(state.iterations());
    // The folders are reset before the directory they point to is deleted.
    LoadSave_SetFolders(nullptr, nullptr);
    std::filesystem::remove_all(folder);
}
void stream_50_pages(benchmark::State& state) {
    // Each page decodes to 256 * 256 * 4 = 262,144 bytes, about 13 MB for all 50.
    StreamPages(state, 50, 256);
}
BENCHMARK(stream_50_pages)->Unit(benchmark::kMillisecond)->Iterations(5);

// Pages of 4 MB each go up in bands of 256 KB over frames.
void stream_8_pages_1024(benchmark::State& state) {
    // At those sizes a page takes 16 bands, so the 8 pages make 128.
    StreamPages(state, 8, 1024);
}
BENCHMARK(stream_8_pages_1024)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
