// The debug overlay's cost per frame: the same frame (begun, finished and presented on the GL
// context) with the overlay hidden and with its FPS and memory windows open, alternating in one
// run, measured as the main thread's CPU time per frame.
#include "BenchWindow.h"
#include "FrameFigures.h"

#include "Files/Debug/DebugOverlay.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {
constexpr int kW = 1280, kH = 720;

double FramesCpuMs(int frames) {
    const double start = ThreadCpuMs();
    for (int f = 0; f < frames; ++f) {
        Bench_BeginFrame(kW, kH, 0xFF202020u);
        // Hidden, the overlay leaves the same picture each frame, which the recorder would drop;
        // both sides make and present every frame, so the difference is the overlay's own.
        GLRecorder_Invalidate();
        GR_EndFrame(true);
    }
    return (ThreadCpuMs() - start) / frames;
}

void OpenOnce() {
    static bool open = false;
    if (open) return;
    DebugOverlay_SetSettingsFile(nullptr);
    Bench_OpenWindow(kW, kH, 0);
    open = true;
}

// `windows`: the open bits (0x2 FPS, 0x200 memory).
void OverlayWindows(benchmark::State& state, std::uint32_t windows) {
    OpenOnce();
    const int frames = std::getenv("QF_BENCH_SMOKE") ? 10 : 200;
    // Past the FPS window's first five frames and ImGui's first-use frames.
    g_DebugOverlay.openMask = (0x40000000u | windows);
    g_DebugOverlay.minimisedMask = 0;
    FramesCpuMs(20);
    double hidden = 0, shown = 0;
    std::int64_t hiddenDraws = 0, shownDraws = 0;
    int rounds = 0;
    for (auto _ : state) {
        g_DebugOverlay.openMask = windows;
        std::int64_t draws = g_GLDrawStats.draws;
        hidden += FramesCpuMs(frames);
        hiddenDraws += g_GLDrawStats.draws - draws;
        g_DebugOverlay.openMask = (0x40000000u | windows);
        draws = g_GLDrawStats.draws;
        shown += FramesCpuMs(frames);
        shownDraws += g_GLDrawStats.draws - draws;
        ++rounds;
    }
    // The device's draw calls a frame, the frame's own (clear and present) included.
    state.counters["draws_hidden"] = double(hiddenDraws) / (rounds * frames);
    state.counters["draws_shown"] = double(shownDraws) / (rounds * frames);
    state.counters["hidden_cpu_ms_per_frame"] = hidden / rounds;
    state.counters["shown_cpu_ms_per_frame"] = shown / rounds;
    state.counters["overlay_cpu_ms_per_frame"] = (shown - hidden) / rounds;
    state.counters["overlay_vertices"] = DebugOverlay_Readout().verticesDrawn;
}
void OverlayFpsAndMemoryWindows(benchmark::State& state) {
    OverlayWindows(state, 0x202u);
}
void OverlayFpsWindow(benchmark::State& state) {
    OverlayWindows(state, 0x2u);
}
void OverlayMemoryWindow(benchmark::State& state) {
    OverlayWindows(state, 0x200u);
}
// Whole frames with both windows open, one at a time for 1,000 frames: the frame's p99 and
// whether the overlay's windows hold more memory as they run.
void OverlayWindowsFrames(benchmark::State& state) {
    OpenOnce();
    g_DebugOverlay.openMask = (0x40000000u | 0x202u);
    g_DebugOverlay.minimisedMask = 0;
    FrameFigures(state, 1000, [](int) { FramesCpuMs(1); });
}
BENCHMARK(OverlayFpsAndMemoryWindows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OverlayFpsWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OverlayMemoryWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OverlayWindowsFrames)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
