// The calendar benchmark's rows timed inside one step of the planner, and the helpers every row
// uses: the planner's rows and views made in the child, the timed job and its report.
#include "CalendarBench.h"

namespace calendar_bench {

// [SECTION] Calls timed inside one step

qf::Ctx C() {
    return Controller();
}
V Make(int object) {
    return app::bi::instance_create_layer(C(), 0, 0, "la_10", object);
}
V Array(std::initializer_list<V> items) {
    V array = qf::NewArray();
    int i = 0;
    for (const V& item : items) qf::SetIndex(array, i++, item);
    return array;
}
V Row(double start, double end, double startTime, double endTime, const std::string& title, const V& calendar) {
    return Array({start, end, startTime, endTime, title.c_str(), "", calendar, false, true});
}
V NewCalendar(const char* id, bool share) {
    V calendar = Make(app::ob_calendar);
    app::SetOf(calendar, v::unique_id, id);
    app::SetOf(calendar, v::name, id);
    app::SetOf(calendar, v::share, share);
    app::SetOf(calendar, v::event_height, app::G(v::event_height_min));
    return calendar;
}
// 10,000 rows of one calendar, or alternating between two.
V ManyRows(const V& a, const V& b) {
    V rows = qf::NewArray();
    for (int i = 0; i < 10000; ++i)
        qf::SetIndex(rows, i,
                     Row(D + i % 400, D + i % 400 + i % 3, 480 + i % 600, 540 + i % 600, "event " + std::to_string(i),
                         i % 2 ? b : a));
    return rows;
}
void SetRows(const V& rows) {
    app::SetOf(V(app::ob_persistent_events), v::calendar_event, rows);
}
// 300 event blocks of the view's kind over its days.
void Blocks(int object, int days, const V& calendar) {
    for (int i = 0; i < 300; ++i) {
        V block = Make(object);
        const std::pair<const qf::Var*, V> fields[] = {
            {&v::title, ("b" + std::to_string(i)).c_str()},      {&v::start_date, D + i % days},
            {&v::end_date, D + i % days + (i % 5 == 0 ? 2 : 0)}, {&v::start_time, i % 4 ? 480 + i % 500 : 0},
            {&v::end_time, i % 4 ? 540 + i % 500 : 1439},        {&v::calendar, calendar}};
        for (const auto& [field, value] : fields) app::SetOf(block, *field, value);
    }
}

// An empty month view of 700 x 600 pixels, 3 rows shown per cell.
void MonthView() {
    qf::Ctx c = C();
    for (int object :
         {app::ob_month_calendar_event, app::ob_month_course_event, app::ob_month, app::ob_month_day_window})
        app::bi::instance_destroy(c, object);
    V month = Make(app::ob_month);
    for (const auto& [field, value] :
         {std::pair{&v::view_start_date, V(D)}, std::pair{&v::w, V(700)}, std::pair{&v::h, V(600)},
          std::pair{&v::header_h, V(50)}, std::pair{&v::items_max_shown, V(3)}})
        app::SetOf(month, *field, value);
}

// The store's row count after the last call, so that a run shows it did the work.
double rows = 0;
// Allocation requests per call after the warm-up: the first call, and the second too when there are
// more than two (the view's first frames still rebuild its blocks); the job's own resets not
// counted; -1 with one call.
double allocations = 0;
std::array<double, kCounted> counted = [] {
    std::array<double, kCounted> a;
    a.fill(-1);
    return a;
}();

// The mean CPU time of the planner's thread for one call of the last `Timed` job, in seconds (the
// wall time it returns also counts the waits for the driver's threads and for the machine).
double cpuSeconds = 0;
// The same over the calls after the warm-up (as `allocations` counts them); -1 with one call.
double cpuWarmSeconds = 0;
// The same over the calls after the warm-up, counting every thread of the planner's process: the
// software renderer rasterises a frame's draws on threads of its own, so this is what a frame
// costs the machine; -1 with one call.
double processWarmSeconds = 0;
// The page faults of the planner's thread over the calls after the warm-up, per call; -1 with
// one call.
double pageFaults = 0;
long ThreadFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}
double ClockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the job in the planner `reps` times and returns the mean seconds of one call.
double Timed(const std::string& name, const Job& job, int reps, const std::string& feed) {
    Launch run;
    run.saveArea = TempFolder("bench_" + name);
    run.env["TIDEWELL_SERVER"] = "http://127.0.0.1:9"; // nothing listens: requests fail at once
    run.env["TZ"] = "Europe/Berlin";
    if (!feed.empty()) WriteFile(SaveFile(run.saveArea, "ann@x.org/feed.ics"), feed);
    run.hook =
        Play({{[&job] {
                   V entry = Array({true, "Ann", true, "ann@x.org", "pw", true});
                   app::SetG(v::accounts, Array({entry}));
                   Make(app::ob_persistent_events);
                   SetRows(qf::NewArray());
                   app::bi::room_goto(C(), job.room);
               },
               [&job] { return app::CurrentRoom(C()) == V(job.room); },
               [&job, reps](Probe& p) {
                   try {
                       job.setUp();
                       double total = 0, cpu = 0, cpuWarm = 0, processWarm = 0;
                       // Allocation requests of the calls after the warm-up.
                       std::int64_t requests = 0;
                       long faults = 0;
                       const int warm = reps > 2 ? 2 : 1;
                       double windowStart = 0;
                       for (int i = 0; i < reps; ++i) {
                           if (job.reset) job.reset();
                           const long faultsBefore = ThreadFaults();
                           const std::int64_t before = MemoryManager_ThreadRequests();
                           const auto start = std::chrono::steady_clock::now();
                           const double processStart = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
                           const double cpuStart = ThreadCpuSeconds();
                           if (i == warm) windowStart = ClockSeconds(CLOCK_MONOTONIC);
                           job.call();
                           const double spent = ThreadCpuSeconds() - cpuStart;
                           cpu += spent;
                           if (i >= warm) {
                               cpuWarm += spent;
                               processWarm += ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
                           }
                           total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                           if (i >= warm) requests += MemoryManager_ThreadRequests() - before;
                           if (i >= warm) faults += ThreadFaults() - faultsBefore;
                       }
                       const double windowEnd = ClockSeconds(CLOCK_MONOTONIC);
                       p.Put("window", std::to_string(windowStart) + "\t" + std::to_string(windowEnd));
                       p.Put("seconds", std::to_string(total / reps));
                       p.Put("cpu seconds", std::to_string(cpu / reps));
                       p.Put("cpu warm seconds", std::to_string(reps > warm ? cpuWarm / (reps - warm) : -1));
                       p.Put("process warm seconds", std::to_string(reps > warm ? processWarm / (reps - warm) : -1));
                       p.Put("page faults", std::to_string(reps > warm ? double(faults) / (reps - warm) : -1));
                       p.Put("allocations", std::to_string(reps > 1 ? double(requests) / (reps - warm) : -1));
                       p.Put("rows", V(qf::Length(app::Of(V(app::ob_persistent_events), v::calendar_event))));
                       for (int k = 0; k < kCounted; ++k) p.Put("counted " + std::to_string(k), V(counted[k]));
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
    rows = std::stod(r.First("rows"));
    // The warm calls' span on the monotonic clock, appended to the file that QF_BENCH_WINDOW
    // names: a profiler's samples of the warm calls alone are then picked by time (perf record
    // -k CLOCK_MONOTONIC, perf script --time).
    if (const char* path = std::getenv("QF_BENCH_WINDOW"))
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\t%s\n", name.c_str(), r.First("window").c_str());
            std::fclose(f);
        }
    cpuSeconds = std::stod(r.First("cpu seconds"));
    cpuWarmSeconds = std::stod(r.First("cpu warm seconds"));
    processWarmSeconds = std::stod(r.First("process warm seconds"));
    allocations = std::stod(r.First("allocations"));
    pageFaults = std::stod(r.First("page faults"));
    for (int k = 0; k < kCounted; ++k) counted[k] = std::stod(r.First("counted " + std::to_string(k)));
    return std::stod(r.First("seconds"));
}
// QF_BENCH_REPS_TIMES multiplies every row's calls, for a profiler that needs more samples of them.
int Reps(int full) {
    if (std::getenv("QF_BENCH_SMOKE")) return 1;
    const char* times = std::getenv("QF_BENCH_REPS_TIMES");
    return times ? full * std::max(1, std::atoi(times)) : full;
}
void Report(benchmark::State& state, double seconds) {
    for (auto _ : state) state.SetIterationTime(seconds);
    state.counters["rows"] = rows;
    state.counters["allocations"] = allocations;
    state.counters["cpu_ms"] = cpuSeconds * 1000;
    state.counters["cpu_ms_warm"] = cpuWarmSeconds * 1000;
    state.counters["process_cpu_ms_warm"] = processWarmSeconds * 1000;
    state.counters["page_faults"] = pageFaults;
    if (seconds < 0) state.SkipWithError("the planner run failed");
}

} // namespace calendar_bench
