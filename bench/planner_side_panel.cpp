// The side panel's frame cost inside the running planner (its data file), in the month room with
// 200 rows (subscribed feeds): idle (its Step, Draw Begin and Draw End with the pointer away:
// nothing is rendered again), scrolling (the rows moved by 3 pixels a frame, so the surface is
// rendered again with the clipped names of the rows in view) and dragging a row (the floating highlight
// follows the pointer, rendered every frame). Beside each a plain C++ loop that issues the drawing
// calls those frames issue. Counted beside the time: this thread's allocations per frame after
// warm-up. The scrolled and dragged panel also runs as 1,000 frames (`FrameFigures.h`): each
// frame's CPU time at p99 and what stays held after them. The planner starts in this process,
// enters the month room, and the benchmarks run there.
#include "FrameFigures.h"
#include "PlannerBench.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using app::At;
using qf::V;

CInstance* g_controller = nullptr;
qf::Ctx C() {
    return qf::Ctx{g_controller, g_controller};
}
CInstance* g_panel = nullptr;
int Rows() {
    return planner_bench::Smoke() ? 20 : 200;
}

int g_pointerX = 2000, g_pointerY = 2000;
void Pointer(int, int* x, int* y) {
    *x = g_pointerX;
    *y = g_pointerY;
}

void OpenAccountWithFeeds() {
    const qf::Ctx c = C();
    planner_bench::UseAccount("ann@x.org");
    app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
    for (int i = 0; i < Rows(); ++i) {
        const V feed = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
        app::SetOf(feed, v::name, ("Subscribed calendar number " + std::to_string(i)).c_str());
        app::SetOf(feed, v::unique_id, ("feed" + std::to_string(i)).c_str());
        app::SetOf(feed, v::google, true);
        app::SetOf(feed, v::color, 0x2060C0);
    }
    app::bi::room_goto(c, app::RoomMonth);
}

V Field(const qf::Var& f) {
    return app::Of(V(app::ob_calendar_course_selector), f);
}
void Set(const qf::Var& f, const V& value) {
    app::SetOf(V(app::ob_calendar_course_selector), f, value);
}
double Frames(const benchmark::State& state) {
    return double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// One frame of the panel's own events, as the runner raises them.
void PanelFrame() {
    qfl_Object_ob_calendar_course_selector_Step_0(g_panel, g_panel);
    qfl_Object_ob_calendar_course_selector_Draw_72(g_panel, g_panel);
    qfl_Object_ob_calendar_course_selector_Draw_73(g_panel, g_panel);
}

double g_y0 = 0;
int g_frame = 0;
void Idle() {}
void Scroll() {
    const int k = g_frame % 100;
    Set(v::draw_y_offset, V(-3.0 * (k < 50 ? k : 100 - k)));
    Set(v::update, V(true));
}
void Drag() {
    const int k = g_frame % 100;
    g_pointerX = int(app::Num(Field(v::x))) + 40;
    g_pointerY = int(g_y0) + 60 + 4 * (k < 50 ? k : 100 - k);
}

void Run(benchmark::State& state, void (*frame)(), void (*move)()) {
    for (int warm = 0; warm < 30; ++warm) move(), ++g_frame, frame();
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        move();
        ++g_frame;
        frame();
    }
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / Frames(state);
}

// The drawing calls of the same frames from C++: the band and the surface every frame; when the
// surface is rendered, its background, the separator, the name of each row that reaches the surface
// (measured against the row's text width, as the panel clips) and the highlight.
std::vector<V> g_names;
bool g_render = false, g_dragging = false;
void PlainFrame() {
    const qf::Ctx c = C();
    const double x = app::Num(Field(v::x)), y = app::Num(Field(v::y)), w = app::Num(Field(v::w));
    const double ih = app::Num(Field(v::item_height)), dyo = app::Num(Field(v::draw_y_offset));
    const V surface = Field(v::surface);
    const V primary = app::G(v::primary), accent = app::G(v::accent), H = app::G(v::alpha_highlight);
    if (g_render) {
        app::bi::surface_set_target(c, surface);
        app::bi::draw_clear(c, primary);
        app::bi::draw_set_colour(c, accent);
        app::bi::draw_set_alpha(c, H);
        app::bi::draw_rectangle(c, 0, 0, w, app::Num(Field(v::h)), false);
        app::bi::draw_set_alpha(c, 1);
        app::bi::draw_set_colour(c, 8421504);
        app::bi::draw_line_width(c, 0, dyo - 5, w, dyo - 5, 3);
        app::bi::draw_set_colour(c, app::G(v::primary_inverse));
        const double width = w - (ih - 10) - 10;
        const double h = app::Num(Field(v::h));
        double drawY = dyo;
        for (const V& name : g_names) {
            if (drawY + ih > 0 && drawY < h) {
                const V shown = app::Num(app::bi::string_width(c, name)) <= width ? name : V("");
                app::bi::draw_text(c, ih, drawY + ih / 2, shown);
            }
            drawY += ih;
        }
        if (g_dragging) {
            app::bi::draw_set_alpha(c, V(2) * H);
            app::bi::draw_set_colour(c, accent);
            const double dy = std::clamp(double(g_pointerY) - y, 0.0, (g_names.size() - 1) * ih);
            app::bi::draw_rectangle(c, 0, dy, w, dy + ih, false);
            app::bi::draw_set_alpha(c, 1);
        }
        app::bi::surface_reset_target(c);
    }
    const double left = x - 5, top = app::Num(app::G(v::event_height_max));
    const double right = left + app::Num(app::G(v::ob_calendar_course_selector_width)) + 10;
    const V bottom = qf::BuiltinGet(c, v::room_height);
    app::bi::draw_set_colour(c, primary);
    app::bi::draw_rectangle(c, left, top, right, bottom, false);
    app::bi::draw_set_colour(c, accent);
    app::bi::draw_set_alpha(c, H);
    app::bi::draw_rectangle(c, left, top, right, bottom, false);
    app::bi::draw_set_alpha(c, 1);
    if (app::bi::surface_exists(c, surface).truthy()) app::bi::draw_surface(c, surface, x, y);
}

void BM_Idle(benchmark::State& state) {
    g_pointerX = g_pointerY = 2000;
    Run(state, &PanelFrame, &Idle);
}
void BM_PlainIdle(benchmark::State& state) {
    g_render = false, g_dragging = false;
    Run(state, &PlainFrame, &Idle);
}
void BM_Scroll(benchmark::State& state) {
    g_pointerX = g_pointerY = 2000;
    Run(state, &PanelFrame, &Scroll);
    Set(v::draw_y_offset, V(0));
}
void BM_PlainScroll(benchmark::State& state) {
    g_render = true, g_dragging = false;
    Run(state, &PlainFrame, &Scroll);
    Set(v::draw_y_offset, V(0));
}
void BM_Drag(benchmark::State& state) {
    Set(v::selected, V(3));
    Set(v::dragging, V(true));
    Set(v::y_offset, V(0));
    Run(state, &PanelFrame, &Drag);
    Set(v::dragging, V(false));
    Set(v::selected, V(-1));
    g_pointerX = g_pointerY = 2000;
}
void BM_PlainDrag(benchmark::State& state) {
    g_render = true, g_dragging = true;
    Run(state, &PlainFrame, &Drag);
    g_pointerX = g_pointerY = 2000;
}

// The same frames, 1,000 of them, each ended as the runner ends a frame, with its collector's step.
void Frames(benchmark::State& state, void (*move)()) {
    FrameFigures(state, 1000, [move](int) {
        move();
        ++g_frame;
        PanelFrame();
        planner_bench::NextFrame();
    });
}
void BM_ScrollFrames(benchmark::State& state) {
    g_pointerX = g_pointerY = 2000;
    Frames(state, &Scroll);
    Set(v::draw_y_offset, V(0));
}
void BM_DragFrames(benchmark::State& state) {
    Set(v::selected, V(3));
    Set(v::dragging, V(true));
    Set(v::y_offset, V(0));
    Frames(state, &Drag);
    Set(v::dragging, V(false));
    Set(v::selected, V(-1));
    g_pointerX = g_pointerY = 2000;
}

void RunBenchmarks() {
    Object_ForEachInstance(app::ob_calendar_course_selector, &planner_bench::FirstLive, &g_panel);
    g_WindowViewServices.deviceWindowPosition = &Pointer;
    g_y0 = app::Num(Field(v::y));
    const V list = Field(v::list);
    for (int i = 0; i < qf::Length(list); ++i) g_names.push_back(At(At(list, i), 0));
    app::bi::draw_set_font(C(), app::G(v::font_button));
    // The software driver's first twenty thousand or so idle frames cost this thread two to three
    // times what later ones do (the driver's queue of unpresented work and its memory still grow),
    // whichever row runs first: both idle rows are taken after it has settled.
    g_render = false, g_dragging = false;
    for (int warm = 0; warm < (planner_bench::Smoke() ? 10 : 25000); ++warm) PlainFrame();
    benchmark::RegisterBenchmark("side_panel_200_rows_idle", BM_Idle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("plain_cpp_panel_idle", BM_PlainIdle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("side_panel_200_rows_scrolling", BM_Scroll)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("plain_cpp_panel_scrolling", BM_PlainScroll)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("side_panel_200_rows_dragging", BM_Drag)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("plain_cpp_panel_dragging", BM_PlainDrag)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("side_panel_200_rows_scrolling_1000_frames", BM_ScrollFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("side_panel_200_rows_dragging_1000_frames", BM_DragFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    planner_bench::RunRegisteredAndEnd();
}

// At the first step in the sign-in room the account and its feeds are made and the month room
// entered; a few steps after the panel lists its rows, the benchmarks run.
void Hook(CInstance* controller) {
    static int phase = 0, settled = 0;
    g_controller = controller;
    if (!controller) return;
    if (phase == 0 && app::CurrentRoom(C()) == V(app::RoomLogin)) {
        OpenAccountWithFeeds();
        phase = 1;
    } else if (phase == 1 && app::CurrentRoom(C()) == V(app::RoomMonth) &&
               app::Exists(C(), app::ob_calendar_course_selector) && qf::Length(Field(v::list)) >= Rows() &&
               ++settled > 5) {
        phase = 2;
        RunBenchmarks();
    }
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_side_panel", argc, argv, &Hook);
}
