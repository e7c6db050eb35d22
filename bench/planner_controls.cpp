// The input controls' frame cost inside the running planner (its data file): 30 scrollbars over
// their panels and one open time picker, each frame their Draw handlers as the runner raises
// them, with the pointer sweeping over them; beside it a plain C++ loop that issues the drawing
// calls those frames issue (per bar: the three colours, four fills, three outlines, two glyphs;
// the picker's box, and its panel rendered into its surface and copied). The planner starts in
// this process; the benchmarks run in its first step in the sign-in room.
#include "PlannerBench.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
namespace v = app::v;
using planner_bench::C;
using qf::V;

int g_pointerX = 2000, g_pointerY = 2000;

void Pointer(int, int* x, int* y) {
    *x = g_pointerX;
    *y = g_pointerY;
}

qf::Var surfaceTotalH{"surface_total_h"}, parentId{"parent_id"}, mode{"mode"}, surfaceVar{"surface"};

struct Control {
    V id;
    CInstance* self;
    void (*draw)(CInstance*, CInstance*);
};
std::vector<Control> g_controls;
V g_picker = -4;

void Scene() {
    const qf::Ctx c = C();
    for (int i = 0; i < 30; ++i) {
        const V panel =
            app::bi::instance_create_layer(c, 10 + (i % 10) * 120, 10 + (i / 10) * 220, "la_10", app::ob_color_picker);
        app::SetOf(panel, v::w, 100);
        app::SetOf(panel, v::h, 200);
        app::SetOf(panel, surfaceTotalH, 1000 + i * 10);
        const V bar =
            app::bi::instance_create_layer(c, 110 + (i % 10) * 120, 10 + (i / 10) * 220, "la_10", app::ob_scrollbar);
        app::SetOf(bar, v::h, 200);
        app::SetOf(bar, parentId, panel);
        qf::Ctx in = c;
        for (qf::With w(in, bar); w.next();) app::bi::event_user(in, 0);
        g_controls.push_back({bar, Instance_FindById(bar.i32()), &qfl_Object_ob_scrollbar_Draw_0});
    }
    g_picker = app::bi::instance_create_layer(c, 500, 200, "la_10", app::ob_time_picker);
    app::SetOf(g_picker, mode, 1);
    g_controls.push_back({g_picker, Instance_FindById(g_picker.i32()), &qfl_Object_ob_time_picker_Draw_0});
}

void Frame() {
    for (Control& control : g_controls) control.draw(control.self, control.self);
}
void Place(int n) {
    g_pointerX = (n * 37) % 1280;
    g_pointerY = (n * 11) % 700;
}

void BM_Controls(benchmark::State& state) {
    int n = 0;
    for (int warm = 0; warm < 30; ++warm) Place(n++), Frame();
    const V surface = app::Of(g_picker, surfaceVar);
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        Place(n++);
        Frame();
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    // The picker keeps the one surface it made in the warm-up frames.
    state.counters["surface_kept"] = app::Of(g_picker, surfaceVar) == surface ? 1 : 0;
}

// The same drawing calls, from C++.
void BM_Plain(benchmark::State& state) {
    int n = 0;
    for (int warm = 0; warm < 30; ++warm) Place(n++), Frame();
    const qf::Ctx c = C();
    const V surface = app::Of(g_picker, surfaceVar);
    const V accent = app::G(v::accent), primary = app::G(v::primary), ink = app::G(v::primary_inverse);
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        Place(n++);
        for (int i = 0; i < 30; ++i) {
            const double x = 110 + (i % 10) * 120, y = 10 + (i / 10) * 220;
            const V track = app::bi::merge_colour(c, primary, accent, 0.1);
            const V lit = app::bi::merge_colour(c, primary, accent, 0.2);
            for (int k = 0; k < 4; ++k) {
                app::bi::draw_set_colour(c, k == 0 ? track : k == 3 ? lit : primary);
                app::bi::draw_rectangle(c, x + 1, y + 1 + k * 40, x + 19, y + 19 + k * 40, false);
            }
            app::bi::draw_set_colour(c, accent);
            for (int k = 0; k < 3; ++k)
                app::bi::draw_rectangle(c, x + 1, y + 1 + k * 60, x + 19, y + 19 + k * 60, true);
            app::bi::draw_triangle(c, x + 5, y + 15, x + 15, y + 15, x + 10, y + 5, false);
            app::bi::draw_triangle(c, x + 5, y + 185, x + 15, y + 185, x + 10, y + 195, false);
        }
        app::bi::draw_set_colour(c, ink);
        app::bi::draw_text(c, 500, 200, "1:00 AM");
        app::bi::draw_line_width(c, 500, 220, 580, 220, 2);
        app::bi::draw_rectangle(c, 500, 200, 580, 220, false);
        app::bi::surface_set_target(c, surface);
        app::bi::draw_clear(c, primary);
        for (int k = 0; k < 6; ++k) app::bi::draw_circle(c, 80, 100, 20 + k, k % 2 == 0);
        for (int k = 0; k < 3; ++k) app::bi::draw_rectangle(c, 40, 1, 120, 21, k == 2);
        for (int k = 0; k < 16; ++k)
            app::bi::draw_text(c, 80 + 60 * std::cos(k * 0.5), 100 + 60 * std::sin(k * 0.5), "12");
        app::bi::draw_circle(c, 120, 40, 15, false);
        app::bi::draw_line_width(c, 80, 100, 120, 40, 3);
        app::bi::surface_reset_target(c);
        app::bi::draw_surface(c, surface, 460, 230);
    }
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) /
                                         double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void RunBenchmarks() {
    g_WindowViewServices.deviceWindowPosition = &Pointer;
    app::bi::draw_set_font(C(), app::G(v::font_main));
    Scene();
    benchmark::RegisterBenchmark("controls_30_bars_and_picker_sweep", BM_Controls)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_calls_sweep", BM_Plain)->Unit(benchmark::kMillisecond);
    planner_bench::RunRegistered();
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &RunBenchmarks);
}
