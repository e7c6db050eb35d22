// The scheduler's pass inside the running planner: 30 courses of 100 items each (20 automatic,
// 10 manual, every fifth item dated) over a 120-day term with two breaks a day and 300 calendar
// events. Measured: the re-planning pass on the free time already computed (the save of the courses
// replaced by nothing), the full pass, the course editor's end-date preview, and a plain C++ greedy
// planner over the same free time (each course in side-panel order fills each day's remaining
// minutes with its items in order). The planner starts in this process; the benchmarks run in its
// first step in the sign-in room, then the planner ends.
#include "PlannerBench.h"
#include "app/Planner.h"
#include "app/calendar/Calendar.h"
#include "app/scheduler/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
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

// The CPU time this thread has used, in milliseconds: what a call costs without the time it waited
// for a core on a shared machine.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times each iteration and reports the median and the 99th percentile in milliseconds, of the wall
// clock and of the thread's CPU time (`cpu_median_ms`, `cpu_p99_ms`: what waiting for a core on a
// shared machine does not inflate).
template <class F> void Timed(benchmark::State& state, F&& body) {
    std::vector<double> ms, cpu;
    for (auto _ : state) {
        const double c0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(ThreadCpuMs() - c0);
        const double x = std::chrono::duration<double, std::milli>(t1 - t0).count();
        ms.push_back(x);
        state.SetIterationTime(x / 1000);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    if (ms.empty()) return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
    state.counters["cpu_p99_ms"] = cpu[std::min(cpu.size() - 1, cpu.size() * 99 / 100)];
}

// One re-plan (a function of its own, so that a profile can be cut to it).
void Replan() {
    qf::CallScript(C(), &qfl_Script_sc_ai_change, false, true);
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

void RunBenchmarks() {
    try {
        Build();
    } catch (const ZDQFLException& e) {
        std::fprintf(stderr, "the term does not build: %s\n", app::bi::string(C(), qf::Caught(e)).text());
        return;
    }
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

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &RunBenchmarks);
}
