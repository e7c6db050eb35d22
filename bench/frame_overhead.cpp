// The runner's own per-frame overhead with an empty room: Run_Frame with sleeping off (timing
// method 2, no pacing), CPU time of the main thread per frame, median over 10,000 frames.
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Sound/Audio_Services.h"
#include "Host/Video/GLContext.h"
#include "Win32/QuillfenM.h"

#include "ThreadCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

void RunFrames(benchmark::State& state) {
    // What the program's start does before its first frame: this thread marked as the main one and
    // the audio engine started (each frame ticks it; one never started only logs its refusal).
    static const bool s_started = [] {
        Runner_MarkMainThread();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Audio_Init();
        return true;
    }();
    (void)s_started;
    g_Running = true;
    g_PendingRoom = kRoomNone;
    g_RunSyncMode = 2;
    g_RunFramePacing = false;
    g_MainFrameTimer.useTarget = false;
    Run_ResetFrameTiming();
    std::vector<double> times;
    times.reserve(10000);
    for (auto _ : state) {
        const double t0 = ThreadCpuMicros();
        benchmark::DoNotOptimize(Run_Frame());
        times.push_back(ThreadCpuMicros() - t0);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    state.counters["median_cpu_us"] = times[times.size() / 2];
    g_Running = false;
}

// No window: the frame driver, the frame step with every pass, the after-pass work and the room
// check, with the services of a room that holds nothing.
void BM_EmptyRoomFrame(benchmark::State& state) {
    RunFrames(state);
}
BENCHMARK(BM_EmptyRoomFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// The same with the game window on the offscreen driver: each frame is also cleared and
// presented by the software rasterizer (its cost is the rasterizer's, not the runner's).
void BM_EmptyRoomFrameWithWindow(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Window_Create(640, 480);
    if (!Window_CreateGraphics()) {
        state.SkipWithError("no GL context");
        return;
    }
    Window_GL().SetSwapInterval(0);
    RunFrames(state);
    Window_Destroy(Window_GetHandle());
}
BENCHMARK(BM_EmptyRoomFrameWithWindow)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
