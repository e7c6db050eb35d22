// The widget kit's frame cost inside the running planner (its data file): 200 widgets (100
// buttons, 50 checkboxes, 20 counters, 20 date pickers with one open, 10 colour pickers), each
// frame their Step and Draw handlers as the runner raises them, idle and with the pointer
// sweeping over them; beside it a plain C++ loop that issues the drawing calls those frames
// issued (a re-render: target, clear, a rectangle, a text, reset; and every widget's blit). The
// planner starts in this process; the benchmarks run in its first step in the sign-in room.
#include "PlannerBench.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <string>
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

using Handler = void (*)(CInstance*, CInstance*);
struct Widget {
    V id;
    CInstance* self;
    Handler step, draw;
    bool (*rerenders)(const V& id);
};
bool Updating(const V& id) {
    return app::Of(id, v::update).truthy();
}
bool PickerRenders(const V& id) {
    return Updating(id) || app::Of(id, v::hover).truthy();
}
bool CalendarRenders(const V& id) {
    return app::Of(id, v::mode) == V(1) && (Updating(id) || app::Of(id, v::mouse_hover).truthy());
}

std::vector<Widget> g_widgets;
std::vector<char> g_rendered; // per widget: re-rendered in the last frame

struct Made {
    V id;
    CInstance* self;
};
Made Make(int object, int x, int y, const std::vector<std::pair<const qf::Var*, V>>& fields) {
    const V id = app::bi::instance_create_layer(C(), x, y, "la_10", object);
    for (const auto& [field, value] : fields) app::SetOf(id, *field, value);
    return {id, Instance_FindById(id.i32())};
}
void Add(const Made& made, Handler step, Handler draw, bool (*rerenders)(const V&)) {
    g_widgets.push_back({made.id, made.self, step, draw, rerenders});
}
void Scene() {
    for (int i = 0; i < 100; ++i)
        Add(Make(app::ob_button, 10 + (i % 10) * 110, 10 + (i / 10) * 35,
                 {{&v::w, 100}, {&v::h, 30}, {&v::text, "Button"}}),
            nullptr, &qfl_Object_ob_button_Draw_0, &Updating);
    for (int i = 0; i < 50; ++i)
        Add(Make(app::ob_checkbox, 10 + (i % 10) * 110, 370 + (i / 10) * 25, {{&v::w, 100}}), nullptr,
            &qfl_Object_ob_checkbox_Draw_0, &Updating);
    for (int i = 0; i < 20; ++i)
        Add(Make(app::ob_counter, 10 + (i % 10) * 110, 500 + (i / 10) * 30,
                 {{&v::w, 100}, {&v::h, 25}, {&v::number, i}}),
            nullptr, &qfl_Object_ob_counter_Draw_0, &Updating);
    const V day = app::bi::date_create_datetime(C(), 2025, 3, 12, 0, 0, 0);
    for (int i = 0; i < 20; ++i)
        Add(Make(app::ob_date_picker, 10 + (i % 10) * 110, 570 + (i / 10) * 30,
                 {{&v::date, day}, {&v::view_date, day}, {&v::mode, i == 0 ? 1 : 0}}),
            nullptr, &qfl_Object_ob_date_picker_Draw_0, &CalendarRenders);
    for (int i = 0; i < 10; ++i)
        Add(Make(app::ob_color_picker, 1120, 10 + i * 40, {{&v::w, 150}, {&v::h, 30}}),
            &qfl_Object_ob_color_picker_Step_0, &qfl_Object_ob_color_picker_Draw_0, &PickerRenders);
    g_rendered.assign(g_widgets.size(), 0);
}

// One frame of the kit: every widget's Step, then every Draw, counting the re-renders.
int Frame() {
    for (Widget& w : g_widgets)
        if (w.step) w.step(w.self, w.self);
    int rendered = 0;
    for (std::size_t i = 0; i < g_widgets.size(); ++i) {
        Widget& w = g_widgets[i];
        g_rendered[i] = w.rerenders(w.id);
        rendered += g_rendered[i];
        w.draw(w.self, w.self);
    }
    return rendered;
}
// The pointer for frame n: far away when idle, else sweeping across the widgets' rows.
void Place(bool sweep, int n) {
    g_pointerX = sweep ? (n * 37) % 1280 : 2000;
    g_pointerY = sweep ? (n * 11) % 640 : 2000;
}

void BM_Kit(benchmark::State& state, bool sweep) {
    int n = 0;
    for (int warm = 0; warm < 30; ++warm) Place(sweep, n++), Frame();
    const std::int64_t first = MemoryManager_ThreadRequests();
    double rendered = 0;
    for (auto _ : state) {
        Place(sweep, n++);
        rendered += Frame();
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    state.counters["rerendered_per_frame"] = rendered / frames;
    // Each re-render sets its own surface as the target and resets it; nothing draws into an owner.
    state.counters["target_switches_per_frame"] = 2 * rendered / frames;
}

// The drawing calls of the last kit frame of the same kind, issued straight from C++.
void BM_Plain(benchmark::State& state, bool sweep) {
    int n = 0;
    for (int warm = 0; warm < 30; ++warm) Place(sweep, n++), Frame();
    std::vector<V> surfaces, xs, ys;
    for (const Widget& w : g_widgets) {
        const V id = w.id;
        surfaces.push_back(app::Of(id, v::surface));
        xs.push_back(app::Of(id, v::x));
        ys.push_back(app::Of(id, v::y));
    }
    const qf::Ctx c = C();
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        for (std::size_t i = 0; i < g_widgets.size(); ++i) {
            if (g_rendered[i]) {
                app::bi::surface_set_target(c, surfaces[i]);
                app::bi::draw_clear(c, 0xFFFFFF);
                app::bi::draw_set_colour(c, 0x808080);
                app::bi::draw_rectangle(c, 0, 0, 100, 30, false);
                app::bi::draw_text(c, 50, 15, "Button");
                app::bi::surface_reset_target(c);
            }
            if (app::bi::surface_exists(c, surfaces[i]).truthy()) app::bi::draw_surface(c, surfaces[i], xs[i], ys[i]);
        }
    }
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) /
                                         double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void RunBenchmarks() {
    g_WindowViewServices.deviceWindowPosition = &Pointer;
    app::bi::draw_set_font(C(), app::G(v::font_main));
    Scene();
    for (bool sweep : {false, true}) {
        const std::string kind = sweep ? "sweep" : "idle";
        benchmark::RegisterBenchmark(("kit_200_widgets_" + kind).c_str(), BM_Kit, sweep)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("plain_cpp_calls_" + kind).c_str(), BM_Plain, sweep)
            ->Unit(benchmark::kMillisecond);
    }
    planner_bench::RunRegistered();
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &RunBenchmarks);
}
