// Textured quads from one texture page, 10,000 and 50,000 a frame, drawn, presented and finished
// on the GL context: time per frame, draw calls, buffer uploads (ring-buffer maps) and batch
// growths per frame after warm-up. bench/love/quads draws the same scene in LOVE (see README).
#include "BenchWindow.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
constexpr int kW = 1280, kH = 720;

struct Scene {
    int page = -1;
    std::vector<TexturePageEntry> entries; // 64 images of 32 x 32 on one 256 x 256 page
    bool ready = false;

    void Open() {
        if (ready) return;
        // Linear filtering, as LOVE filters its images unless told otherwise (flag 0x8: interpolation).
        Bench_OpenWindow(kW, kH, 0x8);
        page = Bench_ImagePage(&entries);
        ready = true;
    }

    void Frame(int quads, bool finish) {
        Bench_BeginFrame(kW, kH, 0xFF202020u);
        for (int i = 0; i < quads; ++i) {
            TexturePageEntry& e = entries[std::size_t(i & 63)];
            const float x = float((i * 37) % (kW - 32)), y = float((i * 91) % (kH - 32));
            GR_Texture_DrawItem(&e, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1);
        }
        // The same picture each frame: made and presented all the same, as a frame that changes.
        GLRecorder_Invalidate();
        GR_EndFrame(true);
        if (finish) g_GL.Finish();
    }
};
Scene s_scene;

void QuadsOneTexture(benchmark::State& state) {
    s_scene.Open();
    const int quads = int(state.range(0));
    const bool finish = state.range(1) != 0;
    for (int i = 0; i < 5; ++i) s_scene.Frame(quads, true); // warm-up: the batch and the ring reach their size
    const std::int64_t draws = g_GLDrawStats.draws, maps = g_GLDrawStats.maps,
                       growths = g_VertexBuilderStats.batchGrowths, nearest = g_GLDrawStats.nearestDraws,
                       unblended = g_GLDrawStats.unblendedDraws;
    const int rings = VertexBuilder_RingBufferCount();
    std::int64_t heapBefore = 0, freeBytes = 0, peak = 0;
    MemoryManager_HeapUsage(&heapBefore, &freeBytes, &peak);
    std::int64_t frames = 0;
    const double ownCpu = ThreadCpuMs();
    for (auto _ : state) {
        s_scene.Frame(quads, finish);
        ++frames;
    }
    const double ownCpuPerFrame = (ThreadCpuMs() - ownCpu) / double(frames);
    std::int64_t heapAfter = 0;
    MemoryManager_HeapUsage(&heapAfter, &freeBytes, &peak);
    // The CPU column is the whole process, the rasterizer's threads included; this is ours alone.
    state.counters["own_cpu_ms_per_frame"] = ownCpuPerFrame;
    // The frame's draws include the blit of the frame texture into the window (one draw).
    state.counters["draws_per_frame"] = double(g_GLDrawStats.draws - draws) / double(frames);
    state.counters["uploads_per_frame"] = double(g_GLDrawStats.maps - maps) / double(frames);
    // Draws the device made cheaper without changing a pixel: point sampling where every pixel centre
    // meets a texel centre, blending left off where every source alpha is 1.
    state.counters["nearest_draws_per_frame"] = double(g_GLDrawStats.nearestDraws - nearest) / double(frames);
    state.counters["unblended_draws_per_frame"] = double(g_GLDrawStats.unblendedDraws - unblended) / double(frames);
    state.counters["batch_growths"] = double(g_VertexBuilderStats.batchGrowths - growths);
    state.counters["new_ring_buffers"] = double(VertexBuilder_RingBufferCount() - rings);
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
    // A checksum of the last frame's pixels: changes to the draw path must leave it as it is.
    std::uint8_t* px = GR_D3D_ReadPixels(GR_D3D_FrameTexture(), 0, 0, kW, kH);
    std::uint32_t sum = 2166136261u;
    for (int i = 0; px && i < kW * kH * 4; ++i) sum = (sum ^ px[i]) * 16777619u;
    MemoryManager_Free(px);
    std::fprintf(stderr, "quads=%d finish=%d frame checksum %08x\n", quads, finish ? 1 : 0, sum);
    if (finish && !Bench_WriteFrame(("quads" + std::to_string(quads)).c_str(), kW, kH))
        state.SkipWithError("the frame could not be written to QF_BENCH_FRAME_OUT");
}
BENCHMARK(QuadsOneTexture)
    ->ArgsProduct({{10000, 50000}, {1, 0}})
    ->ArgNames({"quads", "finish"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
