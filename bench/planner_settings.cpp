// A settings page's frame cost inside the running planner (its data file): 40 single-line fields
// and 3 skew curve editors, each frame their Draw handlers as the runner raises them, idle and
// with the pointer sweeping over them. Counted beside the time: the fields that re-rendered their
// surface in a frame (an idle field renders nothing) and this thread's allocations per frame.
// The fields draw into the settings window's surface. The planner starts in this process; the benchmarks run in its
// first step in the sign-in room.
#include "PlannerBench.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using planner_bench::C;
using qf::V;

qf::Builtin<> surfaceCreate{"surface_create"};
int g_pointerX = 2000, g_pointerY = 2000;

void Pointer(int, int* x, int* y) {
    *x = g_pointerX;
    *y = g_pointerY;
}

struct Widget {
    V id;
    CInstance* self;
    void (*draw)(CInstance*, CInstance*);
    bool field;
};
std::vector<Widget> g_widgets;
int g_rendered = 0;

void Scene() {
    const qf::Ctx c = C();
    app::SetOf(app::Of(V(app::ob_login), v::username_id), v::active, false);
    // The settings window: the fields draw into its surface, as they do on the page.
    const V window = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window);
    app::SetOf(window, v::w, 1280);
    app::SetOf(window, v::h, 720);
    app::SetOf(window, v::surface, surfaceCreate(c, 1280, 720));
    for (int i = 0; i < 40; ++i) {
        const V field =
            app::bi::instance_create_layer(c, 20 + (i % 4) * 260, 20 + (i / 4) * 30, "la_10", app::ob_text_line);
        app::SetOf(field, v::w, 240);
        app::SetOf(field, v::draw_to_surface, window);
        app::SetOf(field, v::text_actual, ("Setting number " + std::to_string(i)).c_str());
        g_widgets.push_back({field, Instance_FindById(field.i32()), &qfl_Object_ob_text_line_Draw_0, true});
    }
    for (int i = 0; i < 3; ++i) {
        const V editor = app::bi::instance_create_layer(c, 20 + i * 340, 340, "la_10", app::ob_path);
        g_widgets.push_back({editor, Instance_FindById(editor.i32()), &qfl_Object_ob_path_Draw_0, false});
    }
}

void Frame() {
    for (Widget& w : g_widgets) {
        if (w.field && app::Of(w.id, v::update).truthy()) ++g_rendered;
        w.draw(w.self, w.self);
    }
}
void Sweep(int n) {
    g_pointerX = (n * 37) % 1280;
    g_pointerY = (n * 11) % 700;
}
void Still(int) {
    g_pointerX = 2000;
    g_pointerY = 2000;
}

void Run(benchmark::State& state, void (*place)(int)) {
    int n = 0;
    for (int warm = 0; warm < 30; ++warm) place(n++), Frame();
    g_rendered = 0;
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        place(n++);
        Frame();
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    state.counters["fields_rendered_per_frame"] = double(g_rendered) / frames;
}
void BM_Idle(benchmark::State& state) {
    Run(state, &Still);
}
void BM_Sweep(benchmark::State& state) {
    Run(state, &Sweep);
}

void RunBenchmarks() {
    g_WindowViewServices.deviceWindowPosition = &Pointer;
    app::bi::draw_set_font(C(), app::G(v::font_main));
    Scene();
    benchmark::RegisterBenchmark("settings_40_fields_3_curves_idle", BM_Idle)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("settings_40_fields_3_curves_sweep", BM_Sweep)->Unit(benchmark::kMillisecond);
    planner_bench::RunRegistered();
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &RunBenchmarks);
}
