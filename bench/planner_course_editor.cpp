// The course editor's frame inside the running planner (its data file): the course room's Edit
// page holding a course of 50 items, then one of 500, five of them open (items 0, 1, 2, 20 and
// 40), the pointer away. `_step`: the editor's Step alone (the page buttons, the widgets' values,
// the open heights, the open rows in view placed and the others kept off). `_frame`: its Step,
// Draw Begin (the panel rendered again, as every frame asks) and Draw End. Beside them, in the
// same run, plain C++ loops over the open rows only doing the same work: the open rows' widgets
// read and placed, each open task list laid out again, and the drawing calls of the rows that
// reach the panel. The step should not grow with the closed items: the 50 and 500 rows compare.
// Counted beside the time: this thread's allocations per frame after warm-up.
#include "FrameFigures.h"
#include "PlannerBench.h"
#include "ItemRow.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Platform/MemoryManager.h"
#include "app/courses/Pages.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
namespace pv = app::cp::v;
using app::At;
using qf::V;

CInstance* g_controller = nullptr;
qf::Ctx C() {
    return qf::Ctx{g_controller, g_controller};
}
CInstance* g_editor = nullptr;
const int kOpen[] = {0, 1, 2, 20, 40};
int g_items = 50;

void Pointer(int, int* x, int* y) {
    *x = 3000;
    *y = 3000;
}

void OpenCourse(int items) {
    const qf::Ctx c = C();
    if (!app::Exists(c, app::ob_persistent_events))
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
    const V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
    app::SetOf(course, v::unique_id, ("c" + std::to_string(items)).c_str());
    app::SetOf(course, v::course_name, "Biology");
    app::SetOf(course, v::schedule_type, "automatic");
    app::SetOf(course, v::course_start, app::G(v::today));
    app::SetOf(course, v::course_end, app::G(v::today) + V(600));
    V content = qf::NewArray();
    for (int i = 0; i < items; ++i) {
        qf::SetIndex(content, i,
                     planner_bench::ItemRow("Chapter " + std::to_string(i),
                                            "Read the chapter and answer the questions at its end", 30,
                                            i % 3 == 0 ? app::Num(app::G(v::today)) + i : -1.0, 0));
    }
    app::SetOf(course, v::course_content, content);
    const V controller(app::ob_persistent);
    app::SetOf(controller, v::course_id, course);
    app::SetOf(controller, v::new_course, false);
    app::SetOf(controller, pv::load_course_from_temporary, false);
    app::SetOf(controller, pv::course_event_expand, -1);
    app::SetOf(controller, v::view_room, app::RoomMonth);
    app::bi::room_goto(c, app::RoomCourse);
}

V Ed(const qf::Var& f) {
    return app::Of(V(app::ob_course_editor), f);
}
// The five rows opened as a click on their toggles leaves them (the step replaces the flag by
// the row's real height).
void OpenRows() {
    V dropdown = Ed(pv::dropdown);
    for (int i : kOpen) qf::SetIndex(dropdown, i, true);
    app::SetOf(V(app::ob_course_editor), pv::dropdown, dropdown);
    app::SetOf(V(app::ob_course_editor), pv::update, true);
}

void EditorStep() {
    qfl_Object_ob_course_editor_Step_0(g_editor, g_editor);
}
void EditorFrame() {
    qfl_Object_ob_course_editor_Step_0(g_editor, g_editor);
    qfl_Object_ob_course_editor_Draw_72(g_editor, g_editor);
    qfl_Object_ob_course_editor_Draw_73(g_editor, g_editor);
}

// The plain loops: the editor's fields read once a frame, then the open rows only.
V F(const V& id, const qf::Var& f) {
    return app::Of(id, f);
}
double N(const V& id, const qf::Var& f) {
    return app::Num(F(id, f));
}
bool Flag(const V& id, const qf::Var& f) {
    if (!app::Is(F(id, f))) return false;
    app::SetOf(id, f, V(false));
    return true;
}
void Put(const V& id, double x, double y, const double* w) {
    app::SetOf(id, v::x, V(x));
    app::SetOf(id, v::y, V(y));
    if (w) app::SetOf(id, v::w, V(*w));
}
struct Row {
    V title, description, tasks, time, mark, due;
};
std::vector<Row> g_rows; // the open rows' widgets, in kOpen's order
std::vector<double> g_heights;

void PlainStep() {
    const qf::Ctx c = C();
    const V editor = V(app::ob_course_editor);
    const double x = N(editor, v::x), y = N(editor, v::y), h = N(editor, v::h);
    const double ih = N(editor, pv::item_height), iw = N(editor, pv::item_width), offset = N(editor, pv::draw_y_offset);
    const double e = app::Num(app::G(v::event_height_max));
    const double base = N(editor, pv::dropdown_height), listBase = N(editor, pv::default_ob_ce_list_of_tasks_height);
    double opened = 0;
    for (std::size_t k = 0; k < g_rows.size(); ++k) {
        const Row& r = g_rows[k];
        for (const V* w : {&r.title, &r.time, &r.mark, &r.due}) Flag(*w, pv::change);
        Flag(r.description, pv::change);
        Flag(r.tasks, pv::change);
        Flag(r.due, pv::dropdown_changed_to_down);
        Flag(r.due, pv::dropdown_changed_to_up);
        double height = base + N(r.description, v::h) + N(r.tasks, v::h) - e - listBase;
        if (N(r.due, pv::mode) > 0) height += N(r.due, pv::h_gap) + N(r.due, v::h);
        g_heights[k] = height;
        const double t = offset + kOpen[k] * ih + opened;
        opened += height;
        if (!(-(ih + height) <= t && t <= h)) continue;
        const double top = y + t + ih, left = x + 5, width = iw - 10, listWidth = width - e - 5;
        Put(r.title, left, top + 10, &width);
        Put(r.description, left, top + e + 20, &width);
        Put(r.tasks, left, N(r.description, v::y) + N(r.description, v::h) + 10, &listWidth);
        qf::Ctx in = c;
        for (qf::With w(in, r.tasks); w.next();) app::bi::event_user(in, 0);
        Put(r.time, left, N(r.tasks, v::y) + N(r.tasks, v::h) + 10, nullptr);
        Put(r.mark, left, N(r.time, v::y) + N(r.time, v::h) + 10, nullptr);
        Put(r.due, x + iw / 2 - N(r.due, pv::w_min) / 2, N(r.mark, v::y) + N(r.mark, v::h) + 10, nullptr);
    }
    app::SetOf(editor, pv::update, V(true));
}

// The drawing calls of the rows that reach the panel: each header's frame, fill, grip, name,
// arrow and due mark; an open row's labels, separator and "Delete item".
std::vector<V> g_names;
std::vector<bool> g_dated;
void PlainDraw() {
    const qf::Ctx c = C();
    const V editor = V(app::ob_course_editor);
    const double x = N(editor, v::x), y = N(editor, v::y), w = N(editor, v::w), h = N(editor, v::h);
    const double ih = N(editor, pv::item_height), iw = N(editor, pv::item_width), offset = N(editor, pv::draw_y_offset);
    const double e = app::Num(app::G(v::event_height_max));
    const V surface = F(editor, pv::surface);
    const V primary = app::G(v::primary), inverse = app::G(v::primary_inverse), accent = app::G(v::accent);
    const V alpha = app::G(v::alpha_highlight);
    const V closedFill = app::bi::merge_colour(c, primary, accent, alpha);
    const V openFill = app::bi::merge_colour(c, accent, 16777215, 0.5);
    const V closedText = qf::CallScript(c, &qfl_Script_sc_text_color, closedFill);
    const V openText = qf::CallScript(c, &qfl_Script_sc_text_color, accent);
    app::bi::surface_set_target(c, surface);
    app::bi::draw_clear(c, primary);
    app::bi::draw_set_valign(c, 1);
    app::bi::draw_set_halign(c, 0);
    const double cx = iw - ih / 2, q = e / 4;
    double opened = 0;
    std::size_t nextOpen = 0;
    const int n = int(g_names.size());
    // The rows above the panel are passed over by their heights alone.
    int first = 0;
    while (first < n) {
        const bool open = nextOpen < g_rows.size() && kOpen[nextOpen] == first;
        const double d = open ? g_heights[nextOpen] : 0;
        if (std::floor(offset + first * ih) + opened + ih + d > 0) break;
        opened += d;
        nextOpen += open;
        ++first;
    }
    for (int i = first; i < n; ++i) {
        const double top = std::floor(offset + i * ih) + opened;
        if (top >= h) break;
        const bool open = nextOpen < g_rows.size() && kOpen[nextOpen] == i;
        const double d = open ? g_heights[nextOpen] : 0, bottom = top + ih + d, cy = top + ih / 2;
        app::bi::draw_set_colour(c, 8421504);
        app::bi::draw_rectangle(c, 0, top, iw, std::floor(bottom), true);
        app::bi::draw_set_colour(c, open ? openFill : closedFill);
        app::bi::draw_rectangle(c, 0, top, iw, top + ih, false);
        app::bi::draw_set_colour(c, 8421504);
        for (double gy : {std::floor(top + ih - 3), std::floor(top + ih - 5)})
            app::bi::draw_line(c, iw / 2 - 10, gy, iw / 2 + 10, gy);
        app::bi::draw_set_colour(c, open ? openText : closedText);
        app::bi::draw_text(c, 5, std::floor(top + ih / 2), g_names[std::size_t(i)]);
        app::bi::draw_set_colour(c, open ? openText : closedText);
        if (open)
            app::bi::draw_triangle(c, cx - q, cy + q, cx + q, cy + q, cx, cy - q, false);
        else
            app::bi::draw_triangle(c, cx - q, cy - q, cx + q, cy - q, cx, cy + q, false);
        if (g_dated[std::size_t(i)])
            app::bi::draw_sprite_stretched_ext(c, 11, -1, iw - 2 * ih, top + 2, e, e, app::bi::draw_get_colour(c), 1);
        if (!open) continue;
        const Row& r = g_rows[nextOpen];
        app::bi::draw_set_colour(c, inverse);
        const double lx = std::floor(N(r.time, v::w) + 10);
        app::bi::draw_text(c, lx, std::floor(N(r.time, v::y) - y + e / 2),
                           app::Literal("(Approximate time in minutes)"));
        app::bi::draw_text(c, lx, std::floor(N(r.mark, v::y) - y + e / 2), app::Literal("(Grade weight)"));
        app::bi::draw_line(c, 0, std::floor(top + ih), iw, std::floor(top + ih));
        app::bi::draw_set_colour(c, 255);
        const double sw = app::Num(app::bi::string_width(c, app::Literal("Delete item")));
        app::bi::draw_text(c, std::floor(iw - sw - 5), std::floor(bottom - app::Num(app::G(v::event_height_min))),
                           app::Literal("Delete item"));
        opened += d;
        ++nextOpen;
    }
    app::bi::draw_set_valign(c, 0);
    app::bi::surface_reset_target(c);
    qf::Ctx in = c;
    for (qf::With wb(in, F(editor, pv::scrollbar_id)); wb.next();) app::bi::event_user(in, 0);
    app::bi::draw_surface(c, surface, x, y);
    app::bi::draw_set_colour(c, inverse);
    app::bi::draw_rectangle(c, x, y, x + w, y + h, true);
}
void PlainFrame() {
    PlainStep();
    PlainDraw();
}

void Run(benchmark::State& state, void (*frame)()) {
    for (int warm = 0; warm < 30; ++warm) frame();
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) frame();
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
}
void BM_Step(benchmark::State& state) {
    Run(state, &EditorStep);
}
void BM_Frame(benchmark::State& state) {
    Run(state, &EditorFrame);
}
void BM_PlainStep(benchmark::State& state) {
    Run(state, &PlainStep);
}
void BM_PlainFrame(benchmark::State& state) {
    Run(state, &PlainFrame);
}

// The course room's whole frames, 1,000 of them, as the runner makes them: from one step pass to
// the next (events, steps, the draw, the frame's hand-over to the device and its presentation,
// the collector's step). The editor's events called in a loop inside one step instead leave the
// device's drawing queued without a presentation: the software rasterizer then works it off in
// bulk every fifty-odd frames, one frame taking what all of them drew.
struct RunnerFrames {
    int count = 0, frames = 0;
    double last = 0;
    std::vector<double> ms;
    HeldFigures before, after;
    // The frames the recorder found drawing what the window held already, and so left undrawn.
    std::int64_t unchangedBefore = 0, unchanged = 0;
};
RunnerFrames g_runner;

void BM_RunnerFrames(benchmark::State& state) {
    for (auto _ : state) {
    }
    FrameCounters(state, g_runner.ms, g_runner.before, g_runner.after);
    state.counters["frames_unchanged"] = double(g_runner.unchanged);
}

// Called before each step pass; true once the frames are measured. `scrolled`: the list is moved
// by ten pixels before each frame, down and back as a wheel turned to and fro moves it, so that
// every frame draws the panel anew.
bool RunnerFrame(bool scrolled) {
    RunnerFrames& r = g_runner;
    if (scrolled) {
        const V editor(app::ob_course_editor);
        app::SetOf(editor, pv::draw_y_offset, V(r.count % 2 == 0 ? -10.0 : 0.0));
        app::SetOf(editor, pv::update, V(true));
    }
    if (r.count == 0) {
        r.frames = FramesToMeasure(1000);
        r.ms.clear();
    }
    const int n = r.count++;
    if (n < FrameWarmUp()) return false;
    if (n == FrameWarmUp()) {
        r.before = HeldAfterCollection();
        r.unchangedBefore = g_GLRecorderStats.unchangedFrames;
    } else {
        r.ms.push_back(ThreadCpuMs() - r.last);
        if (int(r.ms.size()) == r.frames) {
            r.after = HeldAfterCollection();
            r.unchanged = g_GLRecorderStats.unchangedFrames - r.unchangedBefore;
            r.count = 0;
            return true;
        }
    }
    r.last = ThreadCpuMs();
    return false;
}

void Collect() {
    Object_ForEachInstance(app::ob_course_editor, &planner_bench::FirstLive, &g_editor);
    g_rows.clear();
    g_names.clear();
    g_dated.clear();
    const V list = Ed(pv::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        g_names.push_back(At(At(list, i), 0));
        g_dated.push_back(At(At(list, i), 3) != V(-1));
    }
    for (int i : kOpen)
        g_rows.push_back(Row{At(Ed(pv::title_id), i), At(Ed(pv::description_id), i), At(Ed(pv::tasks_id), i),
                             At(Ed(pv::weight_time_id), i), At(Ed(pv::weight_mark_id), i), At(Ed(pv::due_date_id), i)});
    g_heights.assign(g_rows.size(), 0.0);
    for (std::size_t k = 0; k < g_rows.size(); ++k) g_heights[k] = app::Num(At(Ed(pv::dropdown), kOpen[k]));
}

void Register(int items) {
    const std::string n = std::to_string(items);
    benchmark::RegisterBenchmark(("course_editor_" + n + "_items_5_open_step").c_str(), BM_Step)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("plain_cpp_open_rows_step_" + n).c_str(), BM_PlainStep)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("course_editor_" + n + "_items_5_open_frame").c_str(), BM_Frame)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("plain_cpp_open_rows_frame_" + n).c_str(), BM_PlainFrame)
        ->Unit(benchmark::kMicrosecond);
}

void RunRegistered() {
    static bool initialised = false;
    if (!initialised) benchmark::Initialize(&planner_bench::The().argc, planner_bench::The().argv);
    initialised = true;
    // A reporter of its own for each run: the library's default one does not outlive a run.
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    std::fflush(stdout);
}

// At the first step in the sign-in room the course room is opened with 50 items; a few steps
// after its editor is there its rows are opened, and a few steps later its rows run, then its
// whole frames idle and scrolled; then the same with 500 items.
void Hook(CInstance* controller) {
    static int phase = 0, settled = 0;
    static bool scrolled = false;
    g_controller = controller;
    if (!controller) return;
    if (phase == 0 && app::CurrentRoom(C()) == V(app::RoomLogin)) {
        planner_bench::UseAccount("ann@x.org");
        g_WindowViewServices.deviceWindowPosition = &Pointer;
        g_items = planner_bench::Smoke() ? 45 : 50;
        OpenCourse(g_items);
        phase = 1, settled = 0;
    } else if ((phase == 1 || phase == 4) && app::CurrentRoom(C()) == V(app::RoomCourse) &&
               app::Exists(C(), app::ob_course_editor) && ++settled > 5) {
        OpenRows();
        ++phase, settled = 0;
    } else if ((phase == 2 || phase == 5) && ++settled > 5) {
        Collect();
        Register(g_items);
        RunRegistered();
        ++phase;
    } else if ((phase == 3 || phase == 6) && RunnerFrame(scrolled)) {
        const std::string n = std::to_string(g_items);
        const std::string name = "course_editor_" + n + (scrolled ? "_items_5_open_scrolled" : "_items_5_open");
        benchmark::RegisterBenchmark((name + "_1000_frames").c_str(), BM_RunnerFrames)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        RunRegistered();
        scrolled = !scrolled;
        if (scrolled) return;
        if (phase == 6) {
            g_PendingRoom = kRoomEndGame;
            phase = 7;
            return;
        }
        g_items = planner_bench::Smoke() ? 60 : 500;
        OpenCourse(g_items);
        phase = 4, settled = 0;
    }
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_course_editor", argc, argv, &Hook);
}
