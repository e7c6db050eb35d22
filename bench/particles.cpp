// 10,000 and 100,000 particles with gravity and two colours over their life: one step of the
// system per frame, alone (Update) and with the clear, the draw through the shape textures and the
// present (UpdateDraw, finished on the GL context). The row of 0 particles is the frame's own cost
// (the clear, the copy of the frame texture to the window, the present). Counters: the heap's
// growth after warm-up, the vertex batch's growths, the draws and the mid-frame hand-overs to the
// driver per frame, the share of frames made in parts as they were recorded, and the ring buffers
// the frame's vertices took. bench/love/particles runs the same scene in LOVE
// (run_particles.sh); bench/driver_calls.sh counts what either side asks of the GL driver in a frame.
#include "BenchWindow.h"
#include "Files/Graphics/EmbeddedImageTable.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/Support_Random.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
constexpr int kW = 1280, kH = 720;

struct Scene {
    bool ready = false;
    int system = -1;

    void Open() {
        if (ready) return;
        // Linear filtering, as LOVE filters its images unless told otherwise (flag 0x8: interpolation).
        Bench_OpenWindow(kW, kH, 0x8);
        EmbeddedImage_SetTable(EmbeddedImage_BuiltInTable());
        Particles_ResetTables();
        ParticleShapes_CreateTextures();
        ready = true;
    }
    // n particles over the window, as the LOVE scene makes them.
    void Fill(int n) {
        ParticleSystem_Destroy(system);
        Random_SetSeed(7);
        system = ParticleSystem_CreateOnLayer(-1, true, -1);
        CParticleSystem* s = ParticleSystem_Find(system);
        const int e = ParticleEmitter_Create(s);
        const int t = ParticleType_Create();
        ParticleType_SetShape(t, 1);
        ParticleType_SetSize(t, 0.125f, 0.125f, 0, 0);
        ParticleType_SetLife(t, 60000000, 60000000);
        ParticleType_SetSpeed(t, 0, 0.5f, 0, 0);
        ParticleType_SetDirection(t, 0, 360, 0, 0);
        ParticleType_SetGravity(t, 0.001f, 270);
        const std::int32_t colours[2] = {0xFFFFFF, 0x0080FF};
        ParticleType_SetColours(t, 1, colours, 2);
        ParticleType_SetAlpha2(t, 1, 0.5f);
        CParticleEmitter* em = s->emitters[std::size_t(e)];
        Emitter_Emit(s, em, 0, 0, float(kW), float(kH), 0, 0, t, float(n));
    }
    void Frame(bool draw) {
        ParticleSystem_UpdateOne(system);
        if (!draw) return;
        Bench_BeginFrame(kW, kH, 0xFF000000u);
        ParticleSystem_Draw(system, 0xFFFFFF, 1);
        // The same picture each frame: made and presented all the same, as a frame that changes.
        GLRecorder_Invalidate();
        GR_EndFrame(true);
        g_GL.Finish();
    }
};
Scene s_scene;

void Run(benchmark::State& state, bool draw) {
    s_scene.Open();
    s_scene.Fill(int(state.range(0)));
    for (int i = 0; i < 5; ++i) s_scene.Frame(draw); // warm-up: the batch and the ring reach their size
    std::int64_t heapBefore = 0, freeBytes = 0, peak = 0;
    MemoryManager_HeapUsage(&heapBefore, &freeBytes, &peak);
    const std::int64_t growths = g_VertexBuilderStats.batchGrowths, draws = g_GLDrawStats.draws,
                       submits = g_GLDrawStats.submits, inParts = g_GLRecorderStats.framesMadeInParts;
    for (auto _ : state) s_scene.Frame(draw);
    std::int64_t heapAfter = 0;
    MemoryManager_HeapUsage(&heapAfter, &freeBytes, &peak);
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
    state.counters["batch_growths"] = double(g_VertexBuilderStats.batchGrowths - growths);
    state.counters["draws_per_frame"] = double(g_GLDrawStats.draws - draws) / double(state.iterations());
    state.counters["submits_per_frame"] = double(g_GLDrawStats.submits - submits) / double(state.iterations());
    // The frames made a part at a time as they were recorded (the driver starts on the first parts
    // while the rest of the frame is recorded).
    state.counters["made_in_parts"] =
        double(g_GLRecorderStats.framesMadeInParts - inParts) / double(state.iterations());
    state.counters["ring_buffers"] = double(VertexBuilder_RingBufferCount());
    state.counters["particles"] = double(Particles_Count(ParticleSystem_Find(s_scene.system)));
}
void Update(benchmark::State& state) {
    Run(state, false);
}
void UpdateDraw(benchmark::State& state) {
    Run(state, true);
}
// Five rounds of 60 frames, the fastest kept (the machine is shared: the other rounds show its
// load); QF_BENCH_SMOKE=1 (the CI's smoke run) runs one round of a few frames. QF_BENCH_ROUNDS and
// QF_BENCH_FRAMES set the rounds (at least two) and their frames: bench/run_particles.sh runs
// shorter processes of both sides by turns.
bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}
int FromEnvironment(const char* name, int fallback, int least) {
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : fallback;
    return value < least ? least : value > 100000 ? 100000 : value;
}
double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
// Both benchmarks: the three sizes, the fastest of the rounds.
void Rounds(benchmark::internal::Benchmark* b) {
    b->Arg(0)
        ->Arg(10000)
        ->Arg(100000)
        ->ArgName("particles")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Smoke() ? 2 : FromEnvironment("QF_BENCH_FRAMES", 60, 1))
        ->Repetitions(Smoke() ? 1 : FromEnvironment("QF_BENCH_ROUNDS", 5, 2))
        ->ComputeStatistics("min", Fastest)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}
BENCHMARK(Update)->Apply(Rounds);
BENCHMARK(UpdateDraw)->Apply(Rounds)->MeasureProcessCPUTime();
} // namespace

BENCHMARK_MAIN();
