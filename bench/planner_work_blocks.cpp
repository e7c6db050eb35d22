// The day room's course work in the week view inside the running planner (its data file): one
// course of 280 items planned 40 a day over the 7 days shown, so the course-work panel holds 280
// work blocks. A frame raises the panel's Draw Begin, every block's Draw Begin and the panel's
// Draw End, as the runner does. `_idle`: the pointer away, nothing asked (each block tested and
// left, its height taken again, the panel's picture copied). `_dragging`: a block of the fourth
// day held by its header and the pointer moved up and down its column by 4 pixels a frame, the
// block's drag move raised each frame (the day stays, so the plan is not made again) and the
// block under the pointer rendered for its hover. Beside each, in the same run, a plain C++ loop
// that does the same per-block tests and issues the same drawing calls. Counted beside the time:
// this thread's allocations per frame after warm-up. The planner starts in this process, signs in
// by hand and enters the day room; the benchmarks run there.
#include "PlannerBench.h"
#include "ItemRow.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Platform/MemoryManager.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>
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
int PerDay() {
    return planner_bench::Smoke() ? 4 : 40;
}

int g_pointerX = 5000, g_pointerY = 5000;
void Pointer(int, int* x, int* y) {
    *x = g_pointerX;
    *y = g_pointerY;
}

std::vector<CInstance*> g_blocks;
V IdOf(CInstance* instance) {
    return app::SelfId(qf::Ctx{instance, instance});
}
CInstance* g_panel = nullptr;
bool Collect(CInstance* instance, void*) {
    g_blocks.push_back(instance);
    return true;
}

void WorkBlocks() {
    const qf::Ctx c = C();
    const double first = app::Num(app::Of(V(app::ob_days), v::view_start_date));
    const int days = std::max(1, app::Of(V(app::ob_days), v::days).i32());
    const int items = PerDay() * days;
    V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
    V content = qf::NewArray();
    for (int i = 0; i < items; ++i) {
        qf::SetIndex(content, i,
                     planner_bench::ItemRow("Exercise " + std::to_string(i),
                                            "Read the section and answer its questions", 10, first + i % days));
    }
    app::SetOf(course, v::unique_id, "c1");
    app::SetOf(course, v::course_name, "Biology");
    app::SetOf(course, v::color, 0x2060C0);
    app::SetOf(course, v::schedule_type, "manual");
    app::SetOf(course, v::course_start, first - 30);
    app::SetOf(course, v::course_end, first + 30);
    app::SetOf(course, v::course_content, content);
    app::SetOf(course, v::course_assignments_per_day, PerDay());
    V row = qf::NewArray();
    qf::SetIndex(row, 0, 0);
    qf::SetIndex(row, 1, "");
    qf::SetIndex(row, 2, course);
    V list = qf::NewArray();
    qf::SetIndex(list, 0, row);
    app::SetOf(V(app::ob_calendar_course_selector), v::list, list);
    qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
    qf::CallScript(c, &qfl_Script_sc_rm_calendar_days_arrange_objects);
}

void Frame() {
    qfl_Object_ob_days_bottom_Draw_72(g_panel, g_panel);
    for (CInstance* block : g_blocks) qfl_Object_ob_day_course_event_Draw_72(block, block);
    qfl_Object_ob_days_bottom_Draw_73(g_panel, g_panel);
}

// The held block: the first of the fourth day's column.
CInstance* g_held = nullptr;
double g_heldX = 0, g_heldTop = 0, g_heldBottom = 0;
int g_frame = 0;
void Idle() {
    g_pointerX = g_pointerY = 5000;
}
void Drag() {
    const int k = g_frame % 100, d = k < 50 ? k : 100 - k;
    g_pointerX = int(g_heldX) + 20;
    g_pointerY = int(g_heldTop) + 4 * d;
}
void DragFrame() {
    qfl_Object_ob_day_course_event_Other_24(g_held, g_held);
    Frame();
}

// The plain loop: per block, its fields read once, its height taken from its task list and its
// text rows, the pointer tested against it; the block under the pointer drawn again into its
// surface (back, band, time and name, corner, copied to the panel's surface); then the panel's
// picture and its top line.
struct Block {
    V id, tasks, surface;
};
std::vector<Block> g_plain;
void PlainFrame(bool dragging) {
    const qf::Ctx c = C();
    const V panel = V(app::ob_days_bottom);
    const double px = app::Num(app::Of(panel, v::x)), py = app::Num(app::Of(panel, v::y));
    const double pw = app::Num(app::Of(panel, v::w)), ph = app::Num(app::Of(panel, v::h));
    const double mid = app::Num(app::G(v::height_mid)), e = app::Num(app::G(v::event_height_max));
    const bool inPanel = g_pointerX >= px && g_pointerX <= px + pw && g_pointerY >= py && g_pointerY <= py + ph;
    const V panelSurface = app::Of(panel, v::surface);
    for (const Block& b : g_plain) {
        const double h = app::Num(app::Of(b.tasks, v::h)) + mid + 10 + qf::Length(app::Of(b.id, v::line)) * e + 5;
        (void)h;
        const double x = app::Num(app::Of(b.id, v::x)), y = app::Num(app::Of(b.id, v::y));
        const double w = app::Num(app::Of(b.id, v::w)), bh = app::Num(app::Of(b.id, v::h));
        const bool over = inPanel && g_pointerX >= px + x && g_pointerX <= px + x + w && g_pointerY >= py + y &&
                          g_pointerY <= py + y + bh;
        if (!over || !dragging) continue;
        const V color = 0x2060C0;
        app::bi::surface_set_target(c, b.surface);
        app::bi::draw_clear(c, app::bi::merge_colour(c, app::G(v::primary), color, app::G(v::alpha_highlight)));
        app::bi::draw_set_colour(c, color);
        app::bi::draw_rectangle(c, 1, 1, w - 1, mid - 1, false);
        app::bi::draw_set_colour(c, 16777215);
        app::bi::draw_set_valign(c, 1);
        app::bi::draw_set_font(c, app::G(v::font_main_bold));
        app::bi::draw_text(c, 5, mid / 2, app::Of(b.id, v::picture_time));
        app::bi::draw_set_font(c, app::G(v::font_main));
        app::bi::draw_text(c, 5 + app::Num(app::Of(b.id, v::picture_time_w)), mid / 2, app::Of(b.id, v::picture_name));
        app::bi::draw_rectangle(c, w - mid, 1, w - 1, mid - 1, false);
        app::bi::draw_sprite_stretched_ext(c, 11, -1, w - mid + 1, 2, mid - 4, mid - 4, 16777215, 1);
        app::bi::draw_set_valign(c, 0);
        app::bi::surface_reset_target(c);
        app::bi::surface_set_target(c, panelSurface);
        app::bi::draw_surface(c, b.surface, x, y);
        app::bi::surface_reset_target(c);
    }
    app::bi::draw_surface(c, panelSurface, px, py);
    app::bi::draw_set_colour(c, app::G(v::accent));
    app::bi::draw_line(c, px, py, px + pw, py);
}
void PlainIdle() {
    PlainFrame(false);
}
void PlainDrag() {
    PlainFrame(true);
}

void Run(benchmark::State& state, void (*frame)(), void (*move)()) {
    for (int warm = 0; warm < 30; ++warm) move(), ++g_frame, frame();
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        move();
        ++g_frame;
        frame();
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    state.counters["blocks"] = double(g_blocks.size());
}
void BM_Idle(benchmark::State& state) {
    Run(state, &Frame, &Idle);
}
void BM_PlainIdle(benchmark::State& state) {
    Run(state, &PlainIdle, &Idle);
}
void BM_Drag(benchmark::State& state) {
    if (!g_held) {
        state.SkipWithError("no block on the fourth day");
        return;
    }
    app::SetOf(IdOf(g_held), v::change, V(true));
    Run(state, &DragFrame, &Drag);
    app::SetOf(IdOf(g_held), v::change, V(false));
    Idle();
}
void BM_PlainDrag(benchmark::State& state) {
    Run(state, &PlainDrag, &Drag);
    Idle();
}

void RunBenchmarks() {
    WorkBlocks();
    Object_ForEachInstance(app::ob_day_course_event, &Collect, nullptr);
    Object_ForEachInstance(app::ob_days_bottom, &planner_bench::FirstLive, &g_panel);
    g_WindowViewServices.deviceWindowPosition = &Pointer;
    if (!g_panel) return planner_bench::RunRegisteredAndEnd();
    // One frame lays the blocks out, a second places them by their heights.
    Frame();
    Frame();
    const double fourth = app::Num(app::Of(V(app::ob_days), v::view_start_date)) + 3;
    double best = 1e18;
    for (CInstance* block : g_blocks) {
        const V id = IdOf(block);
        g_plain.push_back(Block{id, app::Of(id, v::tasks_id), app::Of(id, v::surface)});
        if (std::floor(app::Num(app::Of(id, v::start_date))) != fourth) continue;
        const double y = app::Num(app::Of(id, v::y));
        if (y < best) {
            best = y;
            g_held = block;
        }
    }
    if (g_held) {
        const V id = IdOf(g_held), panel = V(app::ob_days_bottom);
        g_heldX = app::Num(app::Of(panel, v::x)) + app::Num(app::Of(id, v::x));
        g_heldTop = app::Num(app::Of(panel, v::y)) + app::Num(app::Of(id, v::y));
        g_heldBottom = g_heldTop + app::Num(app::Of(id, v::h));
    }
    benchmark::RegisterBenchmark("day_room_week_280_blocks_idle", BM_Idle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("plain_cpp_week_blocks_idle", BM_PlainIdle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("day_room_week_280_blocks_dragging", BM_Drag)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("plain_cpp_week_blocks_dragging", BM_PlainDrag)->Unit(benchmark::kMicrosecond);
    planner_bench::RunRegisteredAndEnd();
}

// At the first step in the sign-in room the account is in use and the week view asked for; a few
// steps after the day room is there, the course work is made and the benchmarks run.
void Hook(CInstance* controller) {
    static int phase = 0, settled = 0;
    g_controller = controller;
    if (!controller) return;
    if (phase == 0 && app::CurrentRoom(C()) == V(app::RoomLogin)) {
        planner_bench::UseAccount("ann@x.org");
        app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
        app::SetOf(V(app::ob_persistent), v::days, 7);
        app::SetOf(V(app::ob_persistent), v::view_date, app::G(v::today));
        app::bi::room_goto(C(), app::RoomDays);
        phase = 1;
    } else if (phase == 1 && app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days_bottom) &&
               ++settled > 5) {
        phase = 2;
        RunBenchmarks();
    }
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_work_blocks", argc, argv, &Hook);
}
