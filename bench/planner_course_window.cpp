// The course window's layout pass inside the running planner (its data file), which the view tabs
// raise every frame: the course room's window with the Edit page of a course of 100 items, its
// pass run once a frame, idle and while the window is resized by a few pixels a frame. Beside it,
// in the same run, a plain C++ loop doing the same placements (the same fields written on the same
// widgets, the same labels measured, the editor's refit raised). Counted beside the time: this
// thread's allocations per frame after warm-up. The planner starts in this process, opens the
// course room, and the benchmarks run there.
#include "PlannerBench.h"

#include "Platform/MemoryManager.h"
#include "app/windows/Windows.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
namespace v = app::v;
namespace wv = app::wv;
using qf::V;

// Hook overwrites this at each call, even with null, and returns before using it in that case. C()
// passes it as both self and other, so C() is used only after Hook's null check.
CInstance* g_controller = nullptr;
qf::Ctx C() {
    return qf::Ctx{g_controller, g_controller};
}
// The same window is held in two forms: this id is what the field reads and writes go through,
// while g_windowSelf is the instance the passes run their events as. RunBenchmarks fills both
// before a benchmark starts.
V g_window = -4;
CInstance* g_windowSelf = nullptr;
// The window's size before the first benchmark. Resize subtracts from these and not from the
// current size, so its steps don't add up from frame to frame.
double g_w0 = 0, g_h0 = 0;

// The course and the controller's fields are filled before the room change is asked for. Hook then
// waits until the course room is current and its editor exists before it measures.
void OpenCourse() {
    const qf::Ctx c = C();
    planner_bench::UseAccount("ann@x.org");
    app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
    const V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
    app::SetOf(course, v::unique_id, "c1");
    app::SetOf(course, v::course_name, "Biology");
    app::SetOf(course, v::schedule_type, "automatic");
    app::SetOf(course, v::course_start, app::G(v::today));
    app::SetOf(course, v::course_end, app::G(v::today) + V(200));
    V content = qf::NewArray();
    for (int i = 0; i < 100; ++i) {
        V item = qf::NewArray();
        // One row of course content, addressed by position. The loop bound 14 below is this
        // table's length, so the two change together: a larger bound would read past the end.
        const V slots[] = {V(("Item " + std::to_string(i)).c_str()),  V(""), V(30), V(-1), V(10),
                           app::G(v::one_blank_entry_ds_list_string), V(-1), V(0),  V(""), V(-1),
                           app::G(v::one_false_entry_ds_list_string), V(0),  V(0),  V(0)};
        for (int k = 0; k < 14; ++k) qf::SetIndex(item, k, slots[k]);
        qf::SetIndex(content, i, item);
    }
    app::SetOf(course, v::course_content, content);
    const V controller(app::ob_persistent);
    app::SetOf(controller, v::course_id, course);
    app::SetOf(controller, v::new_course, false);
    app::SetOf(controller, v::view_room, app::RoomMonth);
    app::bi::room_goto(c, app::RoomCourse);
}

void Pass() {
    qf::Ctx c{g_windowSelf, g_windowSelf};
    app::wb::event_user(c, 3);
}

// The same placements written from C++: the window's rectangle read once, the labels measured in
// the main font, each widget's fields written as the pass writes them.
V F(const V& id, const qf::Var& f) {
    return app::win::FieldOf(id, f);
}
void Put(const V& id, const qf::Var& f, double value) {
    app::SetOf(id, f, V(value));
}
double N(const V& id, const qf::Var& f) {
    return app::Num(F(id, f));
}
// The order of the writes matters, because later positions are built from fields written or read
// earlier. Widget sizes that aren't written here, such as the description's height, are read from
// the widgets in each pass.
void PlainPass() {
    const qf::Ctx c{g_windowSelf, g_windowSelf};
    const double X = N(g_window, v::x), Y = N(g_window, v::y), W = N(g_window, v::w), H = N(g_window, v::h);
    const double M = app::Num(app::G(v::height_mid)), E = app::Num(app::G(v::event_height_max));
    const V P = app::Of(V(app::ob_view_picker), v::id);
    Put(P, v::x, X + W - N(P, v::w) - N(P, wv::gap) - 5);
    Put(P, v::y, Y + M + 5);
    auto width = [&c](const V& text) { return app::Num(app::win::MainFontWidth(c, text)); };
    // The labels are static, so they are joined and built in the first pass only. That pass falls
    // in Run's warm-up, which keeps their building out of the time and the allocation count.
    static const V nameLabel = app::G(v::terminology_course) + V(" name: ");
    static const V datesLabel = app::G(v::terminology_course) + V(" dates: ");
    static const V days("School days: "), back("Days to get back on track: "), method("Scheduling method: "),
        dash(" - "), perDay("Assignments per day: ");
    const V ce = F(P, wv::course_editor_id);
    Put(ce, v::x, X + 5);
    Put(ce, v::y, Y + 2 * M + 10);
    // The height left between the editor's top and the strip for the add button. With H = 700 and
    // M = 40 it is 700 - 90 - 40 - 15 = 555, so the editor ends at Y + 645 and the button goes to
    // Y + 655.
    Put(ce, v::h, H - (2 * M + 10) - M - 15);
    Put(ce, v::w, std::floor(W / 2));
    Put(ce, wv::item_width, std::floor(W / 2));
    app::SetOf(ce, wv::update, V(true));
    const V bar = F(ce, wv::scrollbar_id);
    Put(bar, v::x, X + 5 + std::floor(W / 2));
    Put(bar, v::y, Y + 2 * M + 10);
    Put(bar, v::h, H - (2 * M + 10) - M - 15);
    {
        // The loop gets its own copy of the context, so c stays on the window for the label
        // measuring below. The event comes after the editor's and the scrollbar's fields are
        // written, so what it reads of them is this pass's rectangle.
        qf::Ctx in = c;
        for (qf::With w(in, V(app::ob_course_editor)); w.next();) app::wb::event_user(in, 5);
    }
    // Left edge of the right-hand column, 25 pixels past the editor's right edge: X = 0 and W =
    // 1001 give 5 + 500 + 25 = 530.
    const double D = X + 5 + std::floor(W / 2) + 25;
    const V expand = F(P, wv::expand_all_button_id), collapse = F(P, wv::collapse_all_button_id);
    Put(expand, v::x, std::floor(X + 5));
    Put(expand, v::y, std::floor(Y + M + 5));
    Put(collapse, v::x, X + 15 + N(expand, v::w));
    Put(collapse, v::y, std::floor(Y + M + 5));
    const V add = F(P, wv::add_item_button_id);
    Put(add, v::x, X + 5);
    Put(add, v::y, std::floor(Y + 2 * M + 10 + H - (2 * M + 10) - M - 15 + 10));
    const V name = F(P, wv::course_name_id), description = F(P, wv::course_description_id);
    const double nameX = D + width(nameLabel);
    Put(name, v::x, nameX);
    Put(name, v::y, Y + M + 5 + M + 5);
    // The field takes what its label leaves, up to 5 pixels from the window's right edge.
    Put(name, v::w, X + W - nameX - 5);
    const double descY = std::floor(Y + 2 * M + 10 + N(name, v::h) + E + 5);
    Put(description, v::x, std::floor(D));
    Put(description, v::y, descY);
    Put(description, v::w, X + W - std::floor(D) - 5);
    const V weekdays = F(P, wv::course_weekdays_id), catchUp = F(P, wv::back_on_track_id);
    // From here each row's height follows from the one above, so a taller description pushes them
    // all down. With daysY = 200, M = 40 and E = 30, backY is 265, the two toggles are at 310, the
    // dates at 355 and the assignments field at 390.
    const double daysY = descY + N(description, v::h) + 5;
    Put(weekdays, v::x, std::floor(D) + width(days));
    Put(weekdays, v::y, daysY);
    const double backY = std::floor(daysY + 2 * E + 5);
    Put(catchUp, v::x, std::floor(D + width(back)));
    Put(catchUp, v::y, backY);
    const V manual = F(P, wv::toggle_schedule_manual_id), automatic = F(P, wv::toggle_schedule_automatic_id);
    const double manualX = std::floor(D + width(method));
    Put(manual, v::x, manualX);
    Put(manual, v::y, backY + M + 5);
    Put(automatic, v::x, std::floor(manualX + N(manual, v::w)));
    Put(automatic, v::y, backY + M + 5);
    const V start = F(P, wv::course_start_id), end = F(P, wv::course_end_id);
    const double startX = D + width(datesLabel), startY = std::floor(backY + M + 5 + M + 5);
    Put(start, v::x, startX);
    Put(start, v::y, startY);
    const double endX = startX + N(start, wv::w_min) + width(dash);
    Put(end, v::x, endX);
    Put(end, v::y, startY);
    const V shift = F(P, wv::course_shift_button_id), assignments = F(P, wv::course_assignments_per_day_id);
    Put(shift, v::x, endX + N(end, wv::w_min) + 5);
    // Raised by half the difference of the two heights, so that a button M tall is centred on a
    // row E tall.
    Put(shift, v::y, std::floor(startY - (M - E) / 2));
    Put(assignments, v::x, D + width(perDay));
    Put(assignments, v::y, startY + E + 5);
    const V publish = F(P, wv::publish_button_id), past = F(P, wv::course_change_past_id);
    const V remove = F(P, wv::course_delete_button_id);
    // These three buttons hang from the window's bottom edge and not from the rows above. With H =
    // 700, E = 30 and M = 40 they are at Y + 500, Y + 545 and Y + 590.
    const double publishY = Y + H - 6 * E - 20;
    Put(publish, v::x, X + W - N(publish, v::w) - 5);
    Put(publish, v::y, publishY);
    Put(past, v::x, X + W - N(past, v::w) - 5 + N(past, v::h));
    Put(past, v::y, publishY + M + 5);
    Put(remove, v::x, X + W - N(remove, v::w) - 5);
    Put(remove, v::y, publishY + 2 * (M + 5));
}

// Shared by the benchmarks and not reset between them, so a resized run starts wherever in the
// 40-frame cycle the count has got to.
int g_frame = 0;
void Still(int) {}
// A triangle wave over 40 frames: d is 0 at k = 0, 20 at k = 20 and 1 at k = 39. Each frame
// changes the width by 3 pixels and the height by 2, and the window is at most 60 narrower and 40
// lower than at the start.
void Resize(int n) {
    const int k = n % 40, d = k < 20 ? k : 40 - k;
    app::SetOf(g_window, v::w, V(g_w0 - 3 * d));
    app::SetOf(g_window, v::h, V(g_h0 - 2 * d));
}

// Both passes go through this one loop, so they differ only in the function called. The placing is
// timed too, and its allocations are counted with the pass's.
void Run(benchmark::State& state, void (*frame)(), void (*place)(int)) {
    for (int warm = 0; warm < 30; ++warm) place(g_frame++), frame();
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        place(g_frame++);
        frame();
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    // d is 0 here, which puts the starting size back for the next benchmark. It comes after the
    // counter is read, so its writes aren't counted.
    Resize(0);
}
void BM_Idle(benchmark::State& state) {
    Run(state, &Pass, &Still);
}
void BM_Resized(benchmark::State& state) {
    Run(state, &Pass, &Resize);
}
void BM_PlainIdle(benchmark::State& state) {
    Run(state, &PlainPass, &Still);
}
void BM_PlainResized(benchmark::State& state) {
    Run(state, &PlainPass, &Resize);
}

void RunBenchmarks() {
    // The instance, the id and the starting size must be set before the run below, since the
    // passes and Resize read them without a check.
    Object_ForEachInstance(app::ob_window, &planner_bench::FirstLive, &g_windowSelf);
    g_window = app::Of(V(app::ob_window), v::id);
    g_w0 = app::Num(app::Of(g_window, v::w));
    g_h0 = app::Num(app::Of(g_window, v::h));
    benchmark::RegisterBenchmark("course_window_edit_100_items_idle", BM_Idle)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("course_window_edit_100_items_resized", BM_Resized)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_placements_idle", BM_PlainIdle)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_placements_resized", BM_PlainResized)->Unit(benchmark::kMillisecond);
    planner_bench::RunRegisteredAndEnd();
}

// At the first step in the sign-in room the course room is opened; a few steps after the room and
// its course editor are there, the benchmarks run.
void Hook(CInstance* controller) {
    // settled goes up only in steps where the room and editor tests before it hold, so the
    // benchmarks start at the sixth such step.
    static int phase = 0, settled = 0;
    g_controller = controller;
    if (!controller) return;
    if (phase == 0 && app::CurrentRoom(C()) == V(app::RoomLogin)) {
        OpenCourse();
        phase = 1;
    } else if (phase == 1 && app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor) &&
               ++settled > 5) {
        // Set before the run, so that a later call of Hook can't start the benchmarks again.
        phase = 2;
        RunBenchmarks();
    }
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_course_window", argc, argv, &Hook);
}
