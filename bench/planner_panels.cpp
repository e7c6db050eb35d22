// The scrolling panel's frame cost inside the running planner (its data file): an idle panel (its
// Draw Begin and Draw End as the runner raises them: a surface check, a pointer test and a blit),
// and a catch-up list of 500 rows scrolled by 7 pixels every frame (the panel re-renders, lays out
// and copies the rows in its band, and each of those rows re-renders its header, frame and
// title); beside each a plain C++ loop that issues the drawing calls those frames issue. The
// planner starts in this process; the benchmarks run in its first step in the sign-in room.
#include "PlannerBench.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using planner_bench::C;
using app::At;
using qf::V;

qf::Var drawOrder{"draw_order"};

void Pointer(int, int* x, int* y) {
    *x = 2000;
    *y = 2000;
}

struct Instance {
    V id;
    CInstance* self;
};
Instance Make(int object, std::initializer_list<std::pair<const qf::Var*, V>> fields) {
    const V id = app::bi::instance_create_layer(C(), 0, 0, "la_10", object);
    for (const auto& [field, value] : fields) app::SetOf(id, *field, value);
    return {id, Instance_FindById(id.i32())};
}
double Frames(const benchmark::State& state) {
    return double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// [SECTION] An idle panel

Instance g_idle;

void BM_IdlePanel(benchmark::State& state) {
    for (int warm = 0; warm < 5; ++warm) {
        qfl_Object_ob_surface_scrollable_Draw_72(g_idle.self, g_idle.self);
        qfl_Object_ob_surface_scrollable_Draw_73(g_idle.self, g_idle.self);
    }
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        qfl_Object_ob_surface_scrollable_Draw_72(g_idle.self, g_idle.self);
        qfl_Object_ob_surface_scrollable_Draw_73(g_idle.self, g_idle.self);
    }
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / Frames(state);
}

void BM_IdlePlain(benchmark::State& state) {
    const qf::Ctx c = C();
    const V surface = app::Of(g_idle.id, v::surface);
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        if (app::bi::surface_exists(c, surface).truthy()) {
            const bool over = 2000 >= 100 && 2000 <= 400 && 2000 >= 100 && 2000 <= 400;
            benchmark::DoNotOptimize(over);
            app::bi::draw_set_colour(c, 0x808080);
            app::bi::draw_rectangle(c, 100, 70, 400, 100, false);
            app::bi::draw_text(c, 250, 85, "");
            app::bi::draw_surface(c, surface, 100, 100);
            app::bi::draw_rectangle(c, 101, 101, 398, 398, true);
        }
    }
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / Frames(state);
}

// [SECTION] 500 catch-up rows scrolling

Instance g_panel;
std::vector<Instance> g_rows;
constexpr int kRows = 500;
constexpr double kPanelH = 600;

void CatchUpScene() {
    V items = qf::NewArray();
    for (int k = 0; k < kRows; ++k) {
        V item = qf::NewArray();
        const V slots[] = {V("Essay"), V(k % 3 ? "" : "Read the chapter and take notes"),
                           V(60),      V(46000),
                           V(""),      V(""),
                           V(-1),      V(0),
                           V(""),      V(k % 4 ? -1 : 80),
                           V("")};
        for (int s = 0; s < 11; ++s) qf::SetIndex(item, s, slots[s]);
        qf::SetIndex(items, k, item);
    }
    const Instance course = Make(app::ob_course, {{&v::color, 0x2060C0}, {&v::course_content, items}});
    g_panel = Make(app::ob_surface_scrollable,
                   {{&v::version, "back_on_track"}, {&v::x, 50}, {&v::y, 50}, {&v::w, 800}, {&v::h, kPanelH}});
    V ids = qf::NewArray();
    for (int k = 0; k < kRows; ++k) {
        const Instance row =
            Make(app::ob_get_back_on_track_course_event, {{&v::course, course.id},
                                                          {&v::course_item, k},
                                                          {&drawOrder, k},
                                                          {&v::title, "Essay (Maths) Was due on June 1"},
                                                          {&v::description, At(At(items, k), 1)}});
        qf::SetIndex(ids, k, row.id);
        g_rows.push_back(row);
    }
    app::SetOf(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids, ids);
}

// One frame: the panel scrolled and its Draw Begin (which lays out and copies the rows in its
// band), then the Draw Begin of every active row; the number of rows in the band is returned.
int g_offset = 0;
int CatchUpFrame() {
    g_offset -= 7;
    if (g_offset < -20000) g_offset = 0;
    app::SetOf(g_panel.id, v::draw_y_offset, g_offset);
    app::SetOf(g_panel.id, v::update, true);
    qfl_Object_ob_surface_scrollable_Draw_72(g_panel.self, g_panel.self);
    int shown = 0;
    for (const Instance& row : g_rows)
        if (app::bi::instance_exists(C(), row.id).truthy()) {
            qfl_Object_ob_get_back_on_track_course_event_Draw_72(row.self, row.self);
            ++shown;
        }
    qfl_Object_ob_surface_scrollable_Draw_73(g_panel.self, g_panel.self);
    return shown;
}

void BM_CatchUpScroll(benchmark::State& state) {
    for (int warm = 0; warm < 10; ++warm) CatchUpFrame();
    const std::int64_t first = MemoryManager_ThreadRequests();
    double shown = 0;
    for (auto _ : state) shown += CatchUpFrame();
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / Frames(state);
    state.counters["rows_in_band_per_frame"] = shown / Frames(state);
}

// The drawing of the same frames from C++: for each row in the band a re-render of its header,
// frame and title into its surface, then its surface and its task list's copied into the panel's.
void BM_CatchUpPlain(benchmark::State& state) {
    const qf::Ctx c = C();
    const V panelSurface = app::Of(g_panel.id, v::surface);
    std::vector<V> surfaces;
    for (const Instance& row : g_rows) surfaces.push_back(app::Of(row.id, v::surface));
    const double rowH = 70;
    int offset = 0;
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        offset -= 7;
        if (offset < -20000) offset = 0;
        app::bi::surface_set_target(c, panelSurface);
        app::bi::draw_clear(c, 0xFFFFFF);
        for (std::size_t k = 0; k < surfaces.size(); ++k) {
            const double y = offset + double(k) * (rowH + 1);
            if (y + rowH < 0 || y > kPanelH) continue;
            app::bi::surface_set_target(c, surfaces[k]);
            app::bi::draw_clear(c, 0xFFFFFF);
            app::bi::draw_set_colour(c, 0x2060C0);
            app::bi::draw_rectangle(c, 1, 1, 799, 25, false);
            app::bi::draw_set_colour(c, 0);
            app::bi::draw_rectangle(c, 1, 1, 798, rowH - 2, true);
            app::bi::draw_text(c, 5, 13, "Essay (Maths) Was due on June 1");
            app::bi::surface_reset_target(c);
            app::bi::draw_surface(c, surfaces[k], 0, y);
            app::bi::draw_surface(c, surfaces[k], 5, y + 31);
        }
        app::bi::surface_reset_target(c);
        app::bi::draw_surface(c, panelSurface, 50, 50);
    }
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / Frames(state);
}

void RunBenchmarks() {
    g_WindowViewServices.deviceWindowPosition = &Pointer;
    app::bi::draw_set_font(C(), app::G(v::font_main));
    g_idle = Make(
        app::ob_surface_scrollable,
        {{&v::version, "todo"}, {&v::x, 100}, {&v::y, 100}, {&v::w, 300}, {&v::h, 300}, {&v::header_text, "Idle"}});
    benchmark::RegisterBenchmark("panel_idle", BM_IdlePanel)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("plain_cpp_panel_idle", BM_IdlePlain)->Unit(benchmark::kMicrosecond);
    CatchUpScene();
    benchmark::RegisterBenchmark("catch_up_500_rows_scrolling", BM_CatchUpScroll)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_catch_up_500_rows", BM_CatchUpPlain)->Unit(benchmark::kMillisecond);
    planner_bench::RunRegistered();
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &RunBenchmarks);
}
