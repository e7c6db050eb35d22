// The scheduler's pass inside the running planner: 30 courses of 100 items each (20 automatic,
// 10 manual, every fifth item dated) over a 120-day term with two breaks a day and 300 calendar
// events. Measured: the re-planning pass on the free time already computed (the save of the courses
// replaced by nothing), the full pass, the course editor's end-date preview, and a plain C++ greedy
// planner over the same free time (each course in side-panel order fills each day's remaining
// minutes with its items in order). The planner starts in this process; the benchmarks run in its
// first step in the sign-in room, then the planner ends.
#include "PlannerBench.h"
#include "ThreadCpu.h"
#include "app/Planner.h"
#include "app/calendar/Calendar.h"
#include "app/scheduler/Scheduler.h"
#include "app/rt/qf_files.h"
#include "Files/Code/GCScheduler.h"
#include "Platform/MemoryManager.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using qf::V;

std::vector<V> g_courses;

using planner_bench::C;
using planner_bench::Smoke;
V Array(std::initializer_list<V> items) {
    V a = qf::NewArray();
    int i = 0;
    for (const V& x : items) qf::SetIndex(a, i++, x);
    return a;
}

// The term and its courses, events and settings; the free time computed once.
void Build() {
    qf::Ctx c = C();
    const int courses = Smoke() ? 6 : 30, items = Smoke() ? 20 : 100, events = Smoke() ? 60 : 300;
    const double start = app::WholeDay(c, 2024, 9, 2).real(), term = 120;
    std::mt19937 random(7);
    app::SetG(v::breaks, Array({600, 615, 720, 760}));
    // An account in use, as a sign-in leaves it: the event store loads its settings from it.
    app::SetG(v::accounts, Array({Array({true, "Ann", true, "ann@x.org", "pw", true})}));
    app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_persistent_events);
    V selector = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_calendar_course_selector);
    V calendar = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_calendar);
    app::SetOf(calendar, v::unique_id, "school");
    V rows = qf::NewArray(), panel = qf::NewArray();
    for (int k = 0; k < courses; ++k) {
        V course = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_course);
        const bool automatic = k < courses * 2 / 3;
        V content = qf::NewArray();
        for (int i = 0; i < items; ++i) {
            const double due = i % 5 == 4 ? start + std::floor((i + 1) * term / items) : -1;
            V est = 20 + static_cast<int>(random() % 100);
            qf::SetIndex(content, i, Array({"item", "", est, due, "", "", -1, 0, "", -1, "", -1, 0, 0}));
        }
        app::SetOf(course, v::schedule_type, automatic ? "automatic" : "manual");
        app::SetOf(course, v::course_start, start);
        app::SetOf(course, v::course_end, start + term - 1);
        app::SetOf(course, v::course_content, content);
        app::SetOf(course, v::course_assignments_per_day, 3);
        app::SetOf(course, v::days_to_get_back_on_track, 0);
        app::SetOf(course, v::unique_id, V(("course" + std::to_string(k)).c_str()));
        qf::SetIndex(panel, k, Array({0, "", course}));
        g_courses.push_back(course);
    }
    for (int e = 0; e < events; ++e) {
        const double day = start + static_cast<double>(random() % 120),
                     from = 480 + static_cast<double>(random() % 480);
        qf::SetIndex(
            rows, e,
            Array({day, day, from, from + 30 + static_cast<double>(random() % 120), "e", "", calendar, false, true}));
    }
    app::SetOf(V(app::ob_persistent_events), v::calendar_event, rows);
    app::SetOf(selector, v::list, panel);
    app::SetG(v::today, start);
    app::sched::SaveCoursesHook = [](const qf::Ctx&) {};
    qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
}

// The page faults this thread has taken so far (a first touch of memory the process had not used).
long ThreadFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

// One timed call: the wall clock and the thread's CPU time, and what a slow call may have that a
// typical one has not (allocation requests, page faults).
struct Call {
    double ms, cpu;
    long faults;
    std::int64_t allocs;
};
template <class F> Call TimeCall(F&& body) {
    const double c0 = ThreadCpuMs();
    const long f0 = ThreadFaults();
    const std::int64_t a0 = MemoryManager_ThreadRequests();
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    return {ms, ThreadCpuMs() - c0, ThreadFaults() - f0, MemoryManager_ThreadRequests() - a0};
}

// The collector's steps, counted through the runner's frame service.
long g_gcSteps = 0;
void (*g_gcStep)(int) = nullptr;
std::vector<double> g_gcStepMs; // the wall time of each step while the frames row records
bool g_recordSteps = false;
void CountedGcStep(int generation) {
    ++g_gcSteps;
    const auto t0 = std::chrono::steady_clock::now();
    g_gcStep(generation);
    if (g_recordSteps)
        g_gcStepMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

// The median and the 99th percentile in milliseconds, of the wall clock and of the thread's CPU
// time (`cpu_median_ms`, `cpu_p99_ms`: what waiting for a core on a shared machine does not
// inflate); the allocation requests and page faults of a median call and the mean of the slowest
// 1 % by CPU time (`allocs`, `faults`, `slow_allocs`, `slow_faults`).
std::map<std::string, double> Figures(std::vector<Call> calls) {
    std::map<std::string, double> out;
    if (calls.empty()) return out;
    const std::size_t n = calls.size(), mid = n / 2, p99 = std::min(n - 1, n * 99 / 100);
    auto nth = [&](auto key, std::size_t k) {
        std::vector<double> xs;
        for (const Call& call : calls) xs.push_back(static_cast<double>(key(call)));
        std::nth_element(xs.begin(), xs.begin() + static_cast<long>(k), xs.end());
        return xs[k];
    };
    out["median_ms"] = nth([](const Call& k) { return k.ms; }, mid);
    out["p99_ms"] = nth([](const Call& k) { return k.ms; }, p99);
    out["cpu_median_ms"] = nth([](const Call& k) { return k.cpu; }, mid);
    out["cpu_p99_ms"] = nth([](const Call& k) { return k.cpu; }, p99);
    out["allocs"] = nth([](const Call& k) { return k.allocs; }, mid);
    out["faults"] = nth([](const Call& k) { return k.faults; }, mid);
    std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.cpu > b.cpu; });
    const std::size_t slow = std::max<std::size_t>(1, n / 100);
    double allocs = 0, faults = 0;
    for (std::size_t k = 0; k < slow; ++k)
        allocs += static_cast<double>(calls[k].allocs), faults += static_cast<double>(calls[k].faults);
    out["slow_allocs"] = allocs / static_cast<double>(slow);
    out["slow_faults"] = faults / static_cast<double>(slow);
    return out;
}
void Report(benchmark::State& state, const std::vector<Call>& calls) {
    for (const auto& [name, value] : Figures(calls)) state.counters[name] = value;
}

// Times each iteration (see Report), with the heap's growth over the row (`heap_mb`), the
// collector steps taken meanwhile (`gc_steps`: none, the row runs inside one step) and the calls
// made so far (`calls_so_far`).
template <class F> void Timed(benchmark::State& state, F&& body) {
    std::vector<Call> calls;
    const long steps0 = g_gcSteps;
    const std::int64_t heap0 = MemoryManager_GetCounters().bytesInUse;
    for (auto _ : state) {
        calls.push_back(TimeCall(body));
        state.SetIterationTime(calls.back().ms / 1000);
    }
    Report(state, calls);
    // Every call of the row's runs so far (the library runs a row more than once): what a
    // profile of the row divides by.
    static double total = 0; // one for each row's body
    state.counters["calls_so_far"] = total += static_cast<double>(calls.size());
    state.counters["heap_mb"] = static_cast<double>(MemoryManager_GetCounters().bytesInUse - heap0) / (1 << 20);
    state.counters["gc_steps"] = static_cast<double>(g_gcSteps - steps0);
}

// One re-plan (a function of its own, so that a profile can be cut to it).
void Replan() {
    qf::CallScript(C(), &qfl_Script_sc_ai_change, false, true);
}
// The same in a frame of its own (for a profile of the frames' calls alone).
[[gnu::noinline]] void FrameReplan() {
    Replan();
}
void BM_Replan(benchmark::State& state) {
    Timed(state, Replan);
}
void BM_FullPass(benchmark::State& state) {
    Timed(state, [] { qf::CallScript(C(), &qfl_Script_sc_ai_change, true, true); });
}
void BM_EndDatePreview(benchmark::State& state) {
    qf::Ctx c = C();
    V editor = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_course_editor);
    app::SetOf(editor, v::list, Array({0}));
    app::SetOf(editor, v::course_content, app::Of(g_courses.back(), v::course_content));
    app::SetOf(editor, v::course_start, app::Of(g_courses.back(), v::course_start));
    V order = qf::NewArray();
    for (std::size_t i = 0; i < g_courses.size(); ++i) qf::SetIndex(order, static_cast<int>(i), g_courses[i]);
    app::SetOf(V(app::ob_persistent), v::list_of_courses_in_order, order);
    app::SetOf(V(app::ob_persistent), v::course_id, app::Of(g_courses.back(), v::id));
    Timed(state, [] { qf::CallScript(C(), &qfl_Script_sc_get_manual_end_date_text_for_ce); });
    app::bi::instance_destroy(c, editor);
}

// The baseline: the same free minutes per day, the same items, filled greedily in plain C++.
void BM_GreedyBaseline(benchmark::State& state) {
    qf::Ctx c = C();
    const double E = app::Of(V(app::ob_persistent_events), v::earliest_course_date).real();
    V shared = app::Of(V(app::ob_persistent_events), v::time_free_array);
    std::vector<double> free;
    for (int d = 0; d < qf::Length(shared); ++d) {
        const std::vector<double> list = app::sched::ReadList(c, app::At(shared, d));
        double sum = 0;
        for (std::size_t k = 0; k + 1 < list.size(); k += 2) sum += list[k + 1] - list[k];
        free.push_back(sum);
    }
    struct Course {
        long start;
        std::vector<double> estimates;
    };
    std::vector<Course> courses;
    for (const V& course : g_courses) {
        Course k{std::lround(app::Of(course, v::course_start).real() - E), {}};
        V content = app::Of(course, v::course_content);
        for (int i = 0; i < qf::Length(content); ++i) k.estimates.push_back(app::At(app::At(content, i), 2).real());
        courses.push_back(std::move(k));
    }
    std::vector<double> left(free.size()), done;
    Timed(state, [&] {
        left = free;
        done.clear();
        for (const Course& k : courses) {
            std::size_t d = static_cast<std::size_t>(std::max(0L, k.start));
            for (double est : k.estimates) {
                double need = est;
                while (need > 0 && d < left.size()) {
                    const double take = std::min(need, left[d]);
                    left[d] -= take;
                    need -= take;
                    if (need > 0) ++d;
                }
                done.push_back(static_cast<double>(d));
            }
        }
        benchmark::DoNotOptimize(done.data());
    });
}

// The re-plan in frames of the running planner, one call at the start of each frame's step (in the
// month room, where a pass also makes the month's course bars): the collector steps at every
// frame's end (`gc_steps`, its own time `gc_step_p99_ms` outside the calls) and its thread frees
// what the step found beside the next frame, as in the program. Printed as a row of its own after
// the others (the benchmark library runs its rows once a process). With QF_BENCH_SAVE=1 each
// re-plan also saves the courses as the program does (their files written into the benchmark's
// own save area), in the row `replan_frames_month_room_save_30x100`. With QF_BENCH_EDIT=1 each
// frame first edits one item's estimate (the courses in turn), as a user's edit does (the rows
// named `..._edit_30x100`). The save rows also give the replacing writes the
// frames made themselves (`frame_writes`: none, the files are written after the frame) and the
// files written after them per frame (`files_per_frame`). With QF_BENCH_WHOLE=1 a write between two
// re-plans starts the next one from nothing (rows named `..._whole_...`): the form that reads again
// only what was written must agree with it.
bool RealSave() {
    static const bool save = std::getenv("QF_BENCH_SAVE") && std::string(std::getenv("QF_BENCH_SAVE")) == "1";
    return save;
}
bool Whole() {
    static const bool whole = std::getenv("QF_BENCH_WHOLE") && std::string(std::getenv("QF_BENCH_WHOLE")) == "1";
    return whole;
}
bool EditEachFrame() {
    static const bool edit = std::getenv("QF_BENCH_EDIT") && std::string(std::getenv("QF_BENCH_EDIT")) == "1";
    return edit;
}
// One item's estimate in the course of frame `n` changed by a minute, up and down in turn.
void Edit(std::size_t n) {
    V course = g_courses[n % g_courses.size()];
    V content = app::Of(course, v::course_content);
    V item = app::At(content, static_cast<int>(n / g_courses.size() % 50));
    qf::SetIndex(item, 2, app::At(item, 2).real() + ((n / g_courses.size()) % 2 ? -1 : 1));
    qf::SetIndex(content, static_cast<int>(n / g_courses.size() % 50), item);
    app::SetOf(course, v::course_content, content);
}
std::uint64_t g_frameWrites = 0, g_filesWritten = 0;
std::vector<Call> g_frameCalls;
std::int64_t g_frameHeap = 0;
void PrintFrames() {
    std::map<std::string, double> figures = Figures(g_frameCalls);
    figures["frames"] = static_cast<double>(g_frameCalls.size());
    figures["gc_steps"] = static_cast<double>(g_gcStepMs.size());
    figures["heap_mb"] = static_cast<double>(g_frameHeap) / (1 << 20);
    std::vector<double> steps = g_gcStepMs;
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) figures["gc_step_p99_ms"] = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];
    if (RealSave()) {
        figures["frame_writes"] = static_cast<double>(g_frameWrites);
        figures["files_per_frame"] = static_cast<double>(g_filesWritten) / static_cast<double>(g_frameCalls.size());
    }
    std::printf("replan_frames_month_room%s%s%s_30x100", RealSave() ? "_save" : "", EditEachFrame() ? "_edit" : "",
                Whole() ? "_whole" : "");
    for (const auto& [name, value] : figures) std::printf(" %s=%g", name.c_str(), value);
    std::printf("\n");
    std::fflush(stdout);
}

void RunBenchmarks() {
    benchmark::RegisterBenchmark("replan_30x100", BM_Replan)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("full_pass_30x100", BM_FullPass)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("end_date_preview_30x100", BM_EndDatePreview)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("greedy_cpp_30x100", BM_GreedyBaseline)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    planner_bench::RunRegistered();
}

// The first step in the sign-in room builds the term and runs the rows above inside it; the frames
// after it (the planner has gone on to the month room) re-plan once each, then their row is
// reported and the planner ends.
void Hook(CInstance* controller) {
    static int phase = 0;
    static std::int64_t heap0 = 0;
    planner_bench::g_controller = controller;
    if (!controller || phase == 2) return;
    if (phase == 0) {
        if (app::CurrentRoom(C()) != V(app::RoomLogin)) return;
        phase = 1;
        try {
            Build();
        } catch (const ZDQFLException& e) {
            std::fprintf(stderr, "the term does not build: %s\n", app::bi::string(C(), qf::Caught(e)).text());
            phase = 2;
            g_PendingRoom = kRoomEndGame;
            return;
        }
        RunBenchmarks();
        g_gcStep = g_RunServices.gcStep;
        g_RunServices.gcStep = &CountedGcStep;
        heap0 = MemoryManager_GetCounters().bytesInUse;
        g_recordSteps = true;
        if (RealSave()) app::sched::SaveCoursesHook = nullptr;
        if (Whole()) app::sched::carried::Targeted = false;
        return;
    }
    // QF_BENCH_FRAMES sets the count of frames (0: none, for a profile of the rows above).
    static const std::size_t frames = std::getenv("QF_BENCH_FRAMES")
                                          ? std::strtoul(std::getenv("QF_BENCH_FRAMES"), nullptr, 10)
                                          : (Smoke() ? 20u : 300u);
    static const std::uint64_t files0 = LoadSave_LaterWritesDone();
    if (g_frameCalls.size() < frames) {
        if (EditEachFrame()) Edit(g_frameCalls.size());
        const std::uint64_t before = qf::WritesOnThisThread();
        g_frameCalls.push_back(TimeCall(FrameReplan));
        g_frameWrites += qf::WritesOnThisThread() - before;
        return;
    }
    qf::FinishLaterWrites();
    g_filesWritten = LoadSave_LaterWritesDone() - files0;
    g_recordSteps = false;
    g_frameHeap = MemoryManager_GetCounters().bytesInUse - heap0;
    phase = 2;
    if (frames > 0) PrintFrames();
    g_PendingRoom = kRoomEndGame;
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_scheduler", argc, argv, &Hook);
}
