// The frame recorder's cost and saving on the GL context (offscreen, Mesa's llvmpipe): a 1280 x 720
// frame of 2,000 textured quads (a page of the planner's size) with a spinner of 12 quads over it,
// drawn, presented and finished. Argument "turning": 1 turns the spinner every frame (every frame
// changes: the recorder's list and hash are pure cost), 0 holds it (every frame after the first
// is dropped). Argument "recorder": 0 sends every call straight to the GL (QF_FRAME_SKIP=0).
// The CPU column is the whole process, the rasterizer's threads included.
#include "BenchWindow.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
constexpr int kW = 1280, kH = 720;

struct Scene {
    int page = -1;
    std::vector<TexturePageEntry> entries;
    bool ready = false;

    void Open() {
        if (ready) return;
        Bench_OpenWindow(kW, kH, 0x8);
        page = Bench_ImagePage(&entries);
        ready = true;
    }

    void Frame(float angle) {
        Bench_BeginFrame(kW, kH, 0xFFFFFFFFu);
        for (int i = 0; i < 2000; ++i) {
            TexturePageEntry& e = entries[std::size_t(i & 63)];
            const float x = float((i * 37) % (kW - 32)), y = float((i * 91) % (kH - 32));
            GR_Texture_DrawItem(&e, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1);
        }
        for (int arm = 0; arm < 12; ++arm)
            GR_Texture_DrawItem(&entries[std::size_t(arm)], 16, 40, kW / 2.0f, kH / 2.0f, 0.5f, 1, angle + arm * 30.0f,
                                0xFFFFFF, 1);
        GR_EndFrame(true);
        g_GL.Finish();
    }
};
Scene s_scene;

void BM_SpinnerFrame(benchmark::State& state) {
    s_scene.Open();
    const bool turning = state.range(0) != 0;
    GLRecorder_SetEnabled(state.range(1) != 0);
    float angle = 0;
    for (int i = 0; i < 5; ++i) s_scene.Frame(angle += turning ? 3.0f : 0.0f);
    const int presented = g_FramePacing.presentedFrames;
    std::int64_t frames = 0;
    const double ownCpu = ThreadCpuMs();
    for (auto _ : state) {
        s_scene.Frame(angle += turning ? 3.0f : 0.0f);
        ++frames;
    }
    state.counters["own_cpu_ms_per_frame"] = (ThreadCpuMs() - ownCpu) / double(frames);
    state.counters["presents_per_frame"] = double(g_FramePacing.presentedFrames - presented) / double(frames);
    GLRecorder_SetEnabled(true);
}
BENCHMARK(BM_SpinnerFrame)
    ->ArgNames({"turning", "recorder"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(std::getenv("QF_BENCH_SMOKE") ? 3 : 600)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
