// A course item's task list of 200 tasks, timed inside one run of the planner (a forked child with
// the planner's code and data file): the owner's build (the scrollbar check and the rebuild), a
// tick (the marks written, the rows sorted and placed again, the plan made again), and the list's
// frames, idle and scrolling; each beside a plain C++ loop making the same wrapping calls (and, for
// the frames, the same drawing) in the same run. The child times the call and hands the mean back;
// the benchmark reports it as manual time, with the allocation requests per call after the
// warm-up.
#include "planner/PlannerRun.h"
#include "planner/Scenario.h"

#include "Platform/MemoryManager.h"
#include "app/calendar/CourseItems.h"
#include "app/scheduler/Scheduler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace planner_test;
using app::At;

namespace {
constexpr int kTasks = 200;

qf::Ctx C() {
    return Controller();
}
V Make(int object) {
    return app::bi::instance_create_layer(C(), 0, 0, "la_12", object);
}
V Array(std::initializer_list<V> items) {
    V array = qf::NewArray();
    int i = 0;
    for (const V& item : items) qf::SetIndex(array, i++, item);
    return array;
}

// Task k: one to three lines at the pop-up's width, every tenth with a link.
std::string TaskText(int k) {
    std::string text = "Task " + std::to_string(k) + ": read the section and write down the main points";
    if (k % 3 == 1) text += " with two worked examples of your own and a short summary";
    if (k % 3 == 2) text += ", then check the answers at the end of the chapter and mark what needs another look";
    if (k % 10 == 0) text += " (see https://example.org/notes/" + std::to_string(k) + ")";
    return text;
}

// The list as the pop-up makes it: 430 pixels wide at (100, 100), 200 tasks with every third one
// ticked, its owner a record naming item 0 of a manual course; then the owner's build.
V List() {
    qf::Ctx c = C();
    for (int object : {app::ob_course_event_details_list_of_tasks, app::ob_course})
        app::bi::instance_destroy(c, object);
    std::vector<V> tasks, marks;
    for (int k = 0; k < kTasks; ++k) {
        tasks.push_back(V(TaskText(k).c_str()));
        marks.push_back(V(k % 3 == 0 ? 1 : 0));
    }
    V item = Array({"Essay", "", 60, 45500, "", app::items::WriteList(c, marks), -1, 0, "", -1,
                    app::items::WriteList(c, tasks), -1, 0, 0});
    V course = Make(app::ob_course);
    for (const auto& [field, value] : {std::pair{&v::schedule_type, V("manual")}, std::pair{&v::course_start, V(45490)},
                                       std::pair{&v::course_end, V(45530)}, std::pair{&v::color, V(0x00A000)},
                                       std::pair{&v::course_content, Array({item})}})
        app::SetOf(course, *field, value);
    V owner = Make(app::ob_button);
    app::SetOf(owner, v::course, course);
    app::SetOf(owner, v::course_item, 0);
    V list = app::bi::instance_create_layer(c, 100, 100, "la_12", app::ob_course_event_details_list_of_tasks);
    app::SetOf(list, v::w, 430);
    app::SetOf(list, v::day_course_event_id, owner);
    app::SetOf(list, v::ds_list_string, At(item, 10));
    app::SetOf(list, v::ds_progress_string, At(item, 5));
    qf::Ctx in = c;
    for (qf::With w(in, list); w.next();) {
        app::bi::event_user(in, 2);
        app::bi::event_user(in, 1);
    }
    // The plan a tick asks for saves nothing here: the save is the data store's to measure.
    app::sched::SaveCoursesHook = [](const qf::Ctx&) {};
    return list;
}
V TheList() {
    return V(app::ob_course_event_details_list_of_tasks);
}
void Users(std::initializer_list<int> events) {
    qf::Ctx c = C();
    for (qf::With w(c, TheList()); w.next();)
        for (int e : events) app::bi::event_user(c, e);
}
// One frame of the list: its Draw Begin, its boxes' Draw (into its surface) and its Draw.
void Frame() {
    qf::Ctx c = C();
    for (qf::With w(c, TheList()); w.next();) app::bi::event_perform(c, 8, 72);
    // Box by box, as the runner's drawing reaches them (a `with` over all 200 would gather them
    // into a new list each frame).
    const V boxes = app::Of(TheList(), v::checkbox_list);
    for (int k = 0; k < qf::Length(boxes); ++k)
        for (qf::With w(c, At(boxes, k)); w.next();) app::bi::event_perform(c, 8, 0);
    for (qf::With w(c, TheList()); w.next();) app::bi::event_perform(c, 8, 0);
}
// The list's own part of a frame, without its boxes.
void ListFrame() {
    qf::Ctx c = C();
    for (qf::With w(c, TheList()); w.next();) app::bi::event_perform(c, 8, 72);
    for (qf::With w(c, TheList()); w.next();) app::bi::event_perform(c, 8, 0);
}
// The first open row's box flipped as its click leaves it.
void FlipFirstBox() {
    const V box = At(app::Of(TheList(), v::checkbox_list), 0);
    app::SetOf(box, v::value, !app::Of(box, v::value).truthy());
    app::SetOf(box, v::change, true);
}
// The wrapping the list's calls make, from a plain loop: `passes` wraps of every task.
void WrapLoop(int passes) {
    qf::Ctx c = C();
    const V texts = app::Of(TheList(), v::tasks_text);
    const double e = app::Num(app::G(v::event_height_max));
    for (int pass = 0; pass < passes; ++pass)
        for (int k = 0; k < qf::Length(texts); ++k)
            qf::CallScript(c, &qfl_Script_sc_text_multiline, At(texts, k), 430 - e - (pass % 2 ? 25 : 5), true);
}

struct Job {
    std::function<void()> setUp;
    std::function<void()> reset;
    std::function<void()> call;
};
double allocations = 0;

// Runs the job in the planner `reps` times and returns the mean seconds of one call.
double Timed(const std::string& name, const Job& job, int reps) {
    Launch run;
    run.saveArea = TempFolder("bench_" + name);
    run.env["TIDEWELL_SERVER"] = "http://127.0.0.1:9";
    run.env["TZ"] = "UTC";
    run.hook = Play({{[] {
                          V entry = Array({true, "Ann", true, "ann@x.org", "pw", true});
                          app::SetG(v::accounts, Array({entry}));
                          app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                          app::bi::room_goto(C(), app::RoomAbout);
                      },
                      [] { return app::CurrentRoom(C()) == V(app::RoomAbout); },
                      [&job, reps](Probe& p) {
                          try {
                              job.setUp();
                              double total = 0;
                              std::int64_t requests = 0;
                              const int warm = reps > 2 ? 2 : 1;
                              for (int i = 0; i < reps; ++i) {
                                  if (job.reset) job.reset();
                                  const std::int64_t before = MemoryManager_ThreadRequests();
                                  const auto start = std::chrono::steady_clock::now();
                                  job.call();
                                  total +=
                                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                                  if (i >= warm) requests += MemoryManager_ThreadRequests() - before;
                              }
                              p.Put("seconds", std::to_string(total / reps));
                              p.Put("allocations", std::to_string(reps > 1 ? double(requests) / (reps - warm) : -1));
                          } catch (const ZDQFLException& e) {
                              p.Put("error", app::bi::string(C(), qf::Caught(e)));
                          }
                      },
                      120}});
    const Result r = RunPlanner(run, 600);
    if (r.First("seconds") == "<none>") {
        std::fprintf(stderr, "%s: %s\n%s\n", name.c_str(), r.First("error").c_str(), r.output.c_str());
        return -1;
    }
    allocations = std::stod(r.First("allocations"));
    return std::stod(r.First("seconds"));
}
int Reps(int full) {
    return std::getenv("QF_BENCH_SMOKE") ? 1 : full;
}
void Report(benchmark::State& state, double seconds) {
    for (auto _ : state) state.SetIterationTime(seconds);
    state.counters["allocations"] = allocations;
    if (seconds < 0) state.SkipWithError("the planner run failed");
}

// The owner's build: the scrollbar check and the rebuild (the boxes refilled, not made again).
void BM_TaskListRebuild(benchmark::State& state) {
    Report(state, Timed("tasks_rebuild", {[] { List(); }, nullptr, [] { Users({2, 1}); }}, Reps(20)));
}
// A tick: the first open box flipped, then the list's click (marks, rows sorted and placed, the
// plan made again).
void BM_TaskListTick(benchmark::State& state) {
    Report(state, Timed("tasks_tick", {[] { List(); }, FlipFirstBox, [] { Users({11}); }}, Reps(20)));
}
// The wrapping of both calls from a plain loop: every task wrapped at the drawing's width and at
// the 20 pixels narrower one the rows are measured at beside a scrollbar.
void BM_TaskListWrapLoop(benchmark::State& state) {
    Report(state, Timed("tasks_wrap_loop", {[] { List(); }, nullptr, [] { WrapLoop(2); }}, Reps(20)));
}
// Frames: idle (nothing asks for a render, the pointer away), and scrolling (the offset moved and
// a render asked for, as the scrollbar does while dragged).
void BM_TaskListFrameIdle(benchmark::State& state) {
    Report(state, Timed("tasks_idle", {[] { List(), Frame(); }, nullptr, Frame}, Reps(50)));
}
void BM_TaskListFrameIdleListAlone(benchmark::State& state) {
    Report(state, Timed("tasks_idle_list", {[] { List(), Frame(); }, nullptr, ListFrame}, Reps(50)));
}
void BM_TaskListFrameScrolling(benchmark::State& state) {
    Report(state, Timed("tasks_scroll",
                        {[] { List(), Frame(); },
                         [] {
                             const V list = TheList();
                             const double offset = app::Num(app::Of(list, v::draw_y_offset));
                             app::SetOf(list, v::draw_y_offset, offset <= -400 ? 0 : offset - 20);
                             app::SetOf(list, v::update, true);
                         },
                         Frame},
                        Reps(20)));
}
// The scrolling frame's work from a plain loop: every task wrapped twice (placing and drawing),
// its lines drawn into one surface, then the surface shown.
void BM_TaskListFrameCppLoop(benchmark::State& state) {
    Report(state, Timed("tasks_frame_loop",
                        {[] { List(); }, nullptr,
                         [] {
                             qf::Ctx c = C();
                             static V surface;
                             if (!app::bi::surface_exists(c, surface).truthy())
                                 surface = app::bi::surface_create(c, 430, 240);
                             app::bi::surface_set_target(c, surface);
                             app::bi::draw_clear(c, 0xFFFFFF);
                             const V texts = app::Of(TheList(), v::tasks_text);
                             const double e = app::Num(app::G(v::event_height_max));
                             double top = 0;
                             for (int k = 0; k < qf::Length(texts); ++k) {
                                 qf::CallScript(c, &qfl_Script_sc_text_multiline, At(texts, k), 430 - e - 5, true);
                                 qf::CallScript(c, &qfl_Script_sc_text_multiline, At(texts, k), 430 - e - 5, true);
                                 const V lines = app::M(c, v::line);
                                 for (int j = 0; j < qf::Length(lines); ++j, top += e)
                                     app::bi::draw_text(c, e + 5, top, At(At(lines, j), 0));
                                 top += 5;
                             }
                             app::bi::surface_reset_target(c);
                             app::bi::draw_surface(c, surface, 100, 100);
                         }},
                        Reps(20)));
}
} // namespace

BENCHMARK(BM_TaskListRebuild)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskListTick)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskListWrapLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskListFrameIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskListFrameIdleListAlone)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskListFrameScrolling)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskListFrameCppLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
