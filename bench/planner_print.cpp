// The print preview's frame cost inside the running planner (its data file): the print room's
// window hosting a 1280 x 720 capture, its Draw End as the runner raises it, idle (the kept
// preview drawn: no render) and while its window is resized by a few pixels a frame (the scaled
// copy made again, the capture filtered and scaled into it). Beside each, in the same run, a plain
// C++ loop issuing the same drawing calls. Counted beside the time: the preview surfaces made
// again per frame, and this thread's allocations per frame after warm-up. The planner starts in
// this process, opens the print room with the capture, and the benchmarks run there.
#include "PlannerBench.h"

#include "Platform/MemoryManager.h"
#include "app/onboarding/Onboarding.h"

#include <algorithm>
#include <cmath>

namespace {
namespace v = app::v;
namespace ob = app::onboarding;
using planner_bench::C;
using qf::V;

qf::Builtin<> bufferCreate{"buffer_create"}, bufferGetSurface{"buffer_get_surface"}, surfaceCreate{"surface_create"},
    surfaceFree{"surface_free"}, surfaceSetTarget{"surface_set_target"}, surfaceResetTarget{"surface_reset_target"},
    drawClear{"draw_clear"}, drawSurface{"draw_surface"}, drawSurfaceStretched{"draw_surface_stretched"},
    shaderSet{"shader_set"}, shaderReset{"shader_reset"}, assetGetIndex{"asset_get_index"},
    drawRectangle{"draw_rectangle"}, drawSetColour{"draw_set_colour"};

// A capture of 1280 x 720 in four colours, stored where a dashboard print leaves it.
void Capture() {
    const qf::Ctx c = C();
    const V surface = surfaceCreate(c, 1280, 720);
    surfaceSetTarget(c, surface);
    drawClear(c, 0xFFFFFF);
    const int colours[] = {0x2E6EBE, 0x33AA55, 0xC84040, 0x20C0E0};
    for (int i = 0; i < 4; ++i) {
        drawSetColour(c, colours[i]);
        drawRectangle(c, 320 * i, 0, 320 * i + 300, 720, false);
    }
    surfaceResetTarget(c);
    const V buffer = bufferCreate(c, 1, 1, 1);
    bufferGetSurface(c, buffer, surface, 0);
    surfaceFree(c, surface);
    const V persistent(app::ob_persistent);
    app::SetOf(persistent, ob::v::print_surface_buffer, buffer);
    app::SetOf(persistent, ob::v::print_surface_buffer_w, 1280);
    app::SetOf(persistent, ob::v::print_surface_buffer_h, 720);
}

CInstance* g_preview = nullptr;
V g_id = -4;
double g_w0 = 0, g_h0 = 0;
int g_frame = 0;

double Num(const qf::Var& field) {
    return app::Num(app::Of(g_id, field));
}
// The hosting window's resize as it reaches the preview: a new width and height.
void Still(int) {}
void Resize(int n) {
    const int k = n % 40, d = k < 20 ? k : 40 - k;
    app::SetOf(g_id, v::w, V(g_w0 - 3 * d));
    app::SetOf(g_id, v::h, V(g_h0 - 2 * d));
}

void Preview() {
    qfl_Object_ob_print_Draw_73(g_preview, g_preview);
}

// The same frame from C++: the scaled copy made again when its size changed, then drawn.
V g_plainScaled = -4, g_source = -4, g_filtered = -4;
double g_plainW = 0, g_plainH = 0;
void Plain() {
    const qf::Ctx c = C();
    const double w = std::floor(Num(v::w)), h = std::floor(Num(v::h));
    if (w != g_plainW || h != g_plainH) {
        if (g_plainScaled != V(-4)) surfaceFree(c, g_plainScaled);
        g_plainScaled = surfaceCreate(c, w, h);
        g_plainW = w, g_plainH = h;
        surfaceSetTarget(c, g_filtered);
        drawClear(c, 0xFFFFFF);
        const V filter = assetGetIndex(c, ob::kShaderPrintFilter);
        shaderSet(c, filter);
        drawSurface(c, g_source, 0, 0);
        shaderReset(c);
        surfaceResetTarget(c);
        surfaceSetTarget(c, g_plainScaled);
        drawClear(c, 0xFFFFFF);
        drawSurfaceStretched(c, g_filtered, 0, 0, w, h);
        surfaceResetTarget(c);
    }
    drawSurface(c, g_plainScaled, Num(v::x), Num(v::y));
}

void Run(benchmark::State& state, void (*frame)(), void (*place)(int), bool preview) {
    for (int warm = 0; warm < 30; ++warm) place(g_frame++), frame();
    const std::int64_t first = MemoryManager_ThreadRequests();
    double remade = 0;
    for (auto _ : state) {
        place(g_frame++);
        const V before = preview ? app::Of(g_id, v::surface) : g_plainScaled;
        frame();
        if (!((preview ? app::Of(g_id, v::surface) : g_plainScaled) == before)) ++remade;
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    state.counters["surfaces_remade_per_frame"] = remade / frames;
    Resize(0);
}
void BM_Idle(benchmark::State& state) {
    Run(state, &Preview, &Still, true);
}
void BM_Resized(benchmark::State& state) {
    Run(state, &Preview, &Resize, true);
}
void BM_PlainIdle(benchmark::State& state) {
    Run(state, &Plain, &Still, false);
}
void BM_PlainResized(benchmark::State& state) {
    Run(state, &Plain, &Resize, false);
}

void RunBenchmarks() {
    Object_ForEachInstance(app::ob_print, &planner_bench::FirstLive, &g_preview);
    g_id = app::Of(V(app::ob_print), v::id);
    g_w0 = Num(v::w);
    g_h0 = Num(v::h);
    g_source = app::Of(g_id, ob::v::print_surface);
    g_filtered = app::Of(g_id, ob::v::print_surface_modified);
    benchmark::RegisterBenchmark("print_preview_1280x720_idle", BM_Idle)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("print_preview_1280x720_resized", BM_Resized)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_preview_idle", BM_PlainIdle)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_preview_resized", BM_PlainResized)->Unit(benchmark::kMillisecond);
    planner_bench::RunRegisteredAndEnd();
}

// At the first step in the sign-in room the capture is made and the print room opened; a few
// steps after its window has made the preview, the benchmarks run.
void Hook(CInstance* controller) {
    static int phase = 0, settled = 0;
    planner_bench::g_controller = controller;
    if (!controller) return;
    if (phase == 0 && app::CurrentRoom(C()) == V(app::RoomLogin)) {
        planner_bench::UseAccount("ann@x.org");
        Capture();
        app::bi::room_goto(C(), app::RoomPrint);
        phase = 1;
    } else if (phase == 1 && app::CurrentRoom(C()) == V(app::RoomPrint) && app::Exists(C(), app::ob_print) &&
               ++settled > 5) {
        phase = 2;
        RunBenchmarks();
    }
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_print", argc, argv, &Hook);
}
