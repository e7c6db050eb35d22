// The calendar model's heavy paths, each timed inside one run of the planner (a forked child with
// the planner's code and data file): a 10,000-event feed read (with the month view's pass), the
// published feed of 10,000 events, a calendar's events removed from 10,000 rows and 200 blocks, the
// day and month passes over 300 blocks, the year pass over 20 courses and 10,000 events, frames of
// the week view with 300 events and 100 work blocks and of the year view beside C++ loops of their
// calls, the month view's rebuild over 10,000 rows beside a plain C++ loop selecting the same rows,
// frames of the month view with 300 bars and 200 course items beside a C++ loop of the same draw
// calls, and the day window opened over 200 bars. The child times the call and hands the mean
// back; the benchmark reports it as manual time, with the allocation requests per call after the
// warm-up. Rows that need the pointer run whole frames instead.
//
// Sections:
//   [SECTION] Calls timed inside one step
//   [SECTION] Whole frames of the running planner
#include "calendar/CalendarBench.h"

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
double ThreadSeconds() {
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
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
                           const double cpuStart = ThreadSeconds();
                           if (i == warm) windowStart = ClockSeconds(CLOCK_MONOTONIC);
                           job.call();
                           const double spent = ThreadSeconds() - cpuStart;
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

// [SECTION] Calls recorded and issued again
//
// The loops that issue a measured frame's own calls. Every drawing built-in (`draw_*` but the
// `draw_get_*` queries), every change of target and every drawing state call (the GPU state and
// its stack, shaders, matrices, texture stages) that the frames make, whatever object or script
// makes it, is recorded with its arguments and its self and other, one list per frame; a loop then
// issues each frame's list again, in its order, straight to the built-ins from plain vectors: no
// fields read, no scripts, no events, no texts measured or cut, no tests of what exists.
std::vector<CallFrame> callFrames;
std::unordered_map<BuiltinFunctionEntry*, BuiltinFunction> swapped;
bool recording = false;

bool RecordedBuiltin(const std::string& name) {
    auto starts = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (starts("draw_")) return !starts("draw_get_");
    static const char* const exact[] = {"surface_reset_target", "gpu_push_state",   "gpu_pop_state",
                                        "shader_reset",         "matrix_set",       "matrix_stack_push",
                                        "matrix_stack_pop",     "matrix_stack_set", "matrix_stack_clear",
                                        "surface_copy",         "surface_copy_part"};
    for (const char* e : exact)
        if (name == e) return true;
    return starts("surface_set_target") || starts("gpu_set_") || starts("shader_set") || starts("texture_set_");
}
void RecordCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinFunctionEntry* entry = Function_CurrentEntry;
    const BuiltinFunction function = swapped.at(entry);
    if (recording && !callFrames.empty()) {
        DrawCall call{function, entry, self, other, {}, {}};
        for (int i = 0; i < argc; ++i) call.owned.emplace_back(args[i]);
        for (const V& arg : call.owned) {
            RValue bits;
            bits.v64 = arg.raw().v64;
            bits.flags = arg.raw().flags;
            bits.kind = arg.raw().kind;
            call.args.push_back(bits);
        }
        callFrames.back().calls.push_back(std::move(call));
    }
    function(result, self, other, argc, args);
}
void StartRecording() {
    for (int i = 0; i < g_FunctionCount; ++i) {
        BuiltinFunctionEntry* e = &g_FunctionTable[i];
        if (!e->name || !RecordedBuiltin(e->name) || swapped.count(e)) continue;
        swapped.emplace(e, e->function);
        e->function = &RecordCall;
    }
    callFrames.clear();
    recording = true;
}
void StopRecording() {
    recording = false;
    for (const auto& [entry, function] : swapped) entry->function = function;
    swapped.clear();
    double calls = 0;
    for (const CallFrame& f : callFrames) calls += double(f.calls.size());
    // The mean calls of a recorded frame.
    counted[0] = callFrames.empty() ? 0 : calls / double(callFrames.size());
    // The same over the frames after the first two (the warm calls of a timed row issue those).
    double warmCalls = 0;
    for (std::size_t k = 2; k < callFrames.size(); ++k) warmCalls += double(callFrames[k].calls.size());
    counted[1] = callFrames.size() > 2 ? warmCalls / double(callFrames.size() - 2) : -1;
}
// Records `count` frames: each is `reset` (not recorded), then `frame`.
void RecordFrames(int count, const std::function<void()>& reset, const std::function<void()>& frame) {
    StartRecording();
    for (int i = 0; i < count; ++i) {
        recording = false;
        if (reset) reset();
        recording = true;
        callFrames.emplace_back();
        frame();
    }
    StopRecording();
}
std::size_t issued = 0; // the calls issued so far (the counts are checked against the recording)
void Issue(const CallFrame& frame, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
        const DrawCall& call = frame.calls[k];
        RValue result;
        result.InitUndefined();
        Function_EntryScope scope(call.entry);
        call.function(result, call.self, call.other, int(call.args.size()), const_cast<RValue*>(call.args.data()));
        V::Adopt(result);
    }
    issued += to - from;
}
// One call of a timed loop row: the next recorded frame's calls, all of them.
// With `passCounts` set, each pass of the idle week frame (the view's, or the same pass's calls
// of its twin) adds its counts to its row of `passSums`: where each side spends its cycles and
// misses, pass by pass.
constexpr int kViewPasses = 8;
const ThreadCounters* passCounts = nullptr;
double (*passSums)[ThreadCounters::kCount] = nullptr;
double viewPassSums[kViewPasses][ThreadCounters::kCount], twinPassSums[kViewPasses][ThreadCounters::kCount];
void AddPassCounts(int pass, const std::array<double, ThreadCounters::kCount>& before) {
    const auto after = passCounts->Read();
    for (int e = 0; e < ThreadCounters::kCount; ++e) passSums[pass][e] += after[e] - before[e];
}
void IssueNextFrame() {
    static std::size_t next = 0;
    const CallFrame& frame = callFrames[next++ % callFrames.size()];
    if (!passCounts || frame.passes.size() != kViewPasses) {
        Issue(frame, 0, frame.calls.size());
        return;
    }
    for (int pass = 0; pass < kViewPasses; ++pass) {
        const auto before = passCounts->Read();
        Issue(frame, frame.passes[pass], pass + 1 < kViewPasses ? frame.passes[pass + 1] : frame.calls.size());
        AddPassCounts(pass, before);
    }
}

std::string Feed() {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Bench\r\nX-WR-TIMEZONE:Europe/Berlin\r\n";
    for (int i = 0; i < 10000; ++i) {
        const int day = 1 + i % 28, month = 1 + (i / 28) % 12;
        char line[256];
        std::snprintf(
            line, sizeof line,
            "BEGIN:VEVENT\r\nUID:%d@bench\r\nDTSTART:2025%02d%02dT%02d0000Z\r\nDTEND:2025%02d%02dT%02d3000Z\r\n"
            "SUMMARY:Event %d\\, part %d\r\nDESCRIPTION:Line one\\nline two\r\nEND:VEVENT\r\n",
            i, month, day, 8 + i % 8, month, day, 9 + i % 8, i, i % 7);
        text += line;
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_ImportTenThousandEvents(benchmark::State& state) {
    static V calendar;
    const Job job{app::RoomMonth,
                  [] {
                      MonthView();
                      calendar = NewCalendar("feed", false);
                  },
                  [] { SetRows(qf::NewArray()); },
                  [] { qf::CallScript(C(), &qfl_Script_sc_ical_load, "ann@x.org/feed.ics", calendar); }};
    Report(state, Timed("import", job, Reps(3), Feed()));
}
void BM_ExportTenThousandEvents(benchmark::State& state) {
    const Job job{app::RoomDashboard, [] { SetRows(ManyRows(NewCalendar("a", true), NewCalendar("b", true))); },
                  nullptr, [] { benchmark::DoNotOptimize(app::PublishedFeed(C(), V(D + 0.5))); }};
    Report(state, Timed("export", job, Reps(5)));
}
void BM_DeleteFromTenThousandRows(benchmark::State& state) {
    static V a, b;
    const Job job{app::RoomMonth, [] { a = NewCalendar("a", false), b = NewCalendar("b", false); },
                  [] {
                      qf::Ctx c = C();
                      app::bi::instance_destroy(c, app::ob_month_calendar_event);
                      SetRows(ManyRows(a, b));
                      for (int i = 0; i < 200; ++i)
                          app::SetOf(Make(app::ob_month_calendar_event), v::calendar_event_index, i * 50);
                  },
                  [] { qf::CallScript(C(), &qfl_Script_sc_delete_calendar_events, a); }};
    Report(state, Timed("delete", job, Reps(5)));
}
void BM_DayPassThreeHundredBlocks(benchmark::State& state) {
    const Job job{app::RoomDays,
                  [] {
                      qf::Ctx c = C();
                      for (int object : {app::ob_day_calendar_event, app::ob_day_course_event, app::ob_days,
                                         app::ob_days_top, app::ob_days_bottom})
                          app::bi::instance_destroy(c, object);
                      V view = Make(app::ob_days);
                      for (const auto& [field, value] :
                           {std::pair{&v::days, V(7)}, std::pair{&v::view_start_date, V(D)},
                            std::pair{&v::calendar_fill, qf::NewArray()},
                            std::pair{&v::calendar_overflow_count, qf::NewArray()}})
                          app::SetOf(view, *field, value);
                      // The view makes its upper and lower areas.
                      app::SetOf(V(app::ob_days_top), v::w, 1400);
                      app::SetOf(V(app::ob_days_top), v::minute_w, 1400.0 / (7 * 1440));
                      Blocks(app::ob_day_calendar_event, 7, NewCalendar("a", false));
                  },
                  nullptr, [] { qf::CallScript(C(), &qfl_Script_sc_ob_day_process_drawing); }};
    Report(state, Timed("day", job, Reps(20)));
}
void BM_MonthPassThreeHundredBlocks(benchmark::State& state) {
    const Job job{app::RoomMonth,
                  [] {
                      MonthView();
                      Blocks(app::ob_month_calendar_event, 42, NewCalendar("a", false));
                  },
                  nullptr, [] { qf::CallScript(C(), &qfl_Script_sc_ob_month_process_drawing); }};
    Report(state, Timed("month", job, Reps(20)));
}
void BM_YearPassTwentyCoursesTenThousandEvents(benchmark::State& state) {
    const Job job{app::RoomYear,
                  [] {
                      qf::Ctx c = C();
                      for (int object : {app::ob_year, app::ob_course, app::ob_calendar_course_selector})
                          app::bi::instance_destroy(c, object);
                      // The panel first: making the view lays its room out, which places the view's
                      // buttons by the panel's.
                      V panel = Make(app::ob_calendar_course_selector);
                      app::SetOf(Make(app::ob_year), v::view_start_date, D);
                      app::SetOf(V(app::ob_persistent_events), v::earliest_course_date, D - 30);
                      V list = qf::NewArray();
                      for (int k = 0; k < 20; ++k) {
                          V course = Make(app::ob_course);
                          app::SetOf(course, v::course_start, D + 10 * k);
                          app::SetOf(course, v::course_end, D + 10 * k + 150);
                          V skew = qf::NewArray(), dates = qf::NewArray();
                          for (int d = 0; d < 400; ++d) qf::SetIndex(skew, d, 0.8 + (d * 7 + k) % 9 * 0.05);
                          for (int d = 0; d < 100; ++d) qf::SetIndex(dates, d, D + 10 * k + d);
                          app::SetOf(course, v::time_free_array_skew, skew);
                          app::SetOf(course, v::course_ai_dates, dates);
                          qf::SetIndex(list, k, Array({"", 0, course}));
                      }
                      app::SetOf(panel, v::list, list);
                      V a = NewCalendar("a", false);
                      SetRows(ManyRows(a, a));
                  },
                  nullptr, [] { qf::CallScript(C(), &qfl_Script_sc_ob_year_process_drawing); }};
    Report(state, Timed("year", job, Reps(10)));
}
// Room 7 with 40 listed courses of 151 days (weights and 100 work dates each) and 2,000 events of
// one calendar in the store, the year pass run once: one call is the view's Draw, idle (nothing
// asks for a render) or with the whole year rendered again into its surface.
void YearView() {
    qf::Ctx c = C();
    for (int object : {app::ob_year, app::ob_course, app::ob_calendar_course_selector})
        app::bi::instance_destroy(c, object);
    V panel = Make(app::ob_calendar_course_selector);
    app::SetOf(Make(app::ob_year), v::view_start_date, D);
    app::SetOf(V(app::ob_persistent_events), v::earliest_course_date, D - 30);
    V list = qf::NewArray();
    for (int k = 0; k < 40; ++k) {
        V course = Make(app::ob_course);
        app::SetOf(course, v::course_start, D + 5 * k);
        app::SetOf(course, v::course_end, D + 5 * k + 150);
        app::SetOf(course, v::color, 0x103050 + 0x040404 * k);
        V skew = qf::NewArray(), dates = qf::NewArray();
        for (int d = 0; d < 400; ++d) qf::SetIndex(skew, d, 0.8 + (d * 7 + k) % 9 * 0.05);
        for (int d = 0; d < 100; ++d) qf::SetIndex(dates, d, D + 5 * k + d);
        app::SetOf(course, v::time_free_array_skew, skew);
        app::SetOf(course, v::course_ai_dates, dates);
        qf::SetIndex(list, k, Array({"", 0, course}));
    }
    app::SetOf(panel, v::list, list);
    V a = NewCalendar("a", false);
    V rows = qf::NewArray();
    for (int i = 0; i < 2000; ++i)
        qf::SetIndex(rows, i, Row(D + i % 365, D + i % 365 + i % 3, 480, 540, "event " + std::to_string(i), a));
    SetRows(rows);
    app::SetG(v::show_year_courses, true);
    qf::CallScript(c, &qfl_Script_sc_ob_year_process_drawing);
}
void YearDraw() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_year)); w.next();) app::bi::event_perform(c, 8, 0);
}
void BM_YearViewFrameIdle(benchmark::State& state) {
    const Job job{app::RoomYear, YearView, nullptr, YearDraw};
    Report(state, Timed("year idle", job, Reps(50)));
}
void BM_YearViewFrameRender(benchmark::State& state) {
    const Job job{app::RoomYear, YearView, [] { app::SetOf(V(app::ob_year), v::update, true); }, YearDraw};
    Report(state, Timed("year render", job, Reps(20)));
}
// The same calls from a plain C++ loop: into one surface, twelve grids of 42 filled cells, the
// days-off hatching, five lines across and six down, the weekday letters, the month's name, a
// course bar per cell and the day numbers made into text; then the surface shown.
void BM_YearViewFrameCppLoop(benchmark::State& state) {
    const Job job{app::RoomYear, YearView, nullptr, [] {
                      qf::Ctx c = C();
                      static V surface;
                      if (!app::bi::surface_exists(c, surface).truthy())
                          surface = app::bi::surface_create(c, 1000, 700);
                      app::bi::surface_set_target(c, surface);
                      app::bi::draw_clear(c, 0xFFFFFF);
                      const double sw = 200, sh = 150, cw = sw / 7, ch = sh / 6;
                      for (int i = 0; i < 12; ++i) {
                          const double X = (i % 4) * 220, Y = 40 + (i / 4) * 210;
                          for (int d = 0; d < 42; ++d) {
                              app::bi::draw_set_colour(c, 0xE0E0E0 + d);
                              app::bi::draw_rectangle(c, X + cw * (d % 7), Y + ch * (d / 7), X + cw * (d % 7 + 1),
                                                      Y + ch * (d / 7 + 1), false);
                          }
                          for (int col : {0, 6})
                              for (double t = Y; t < Y + sh + cw; t += 10)
                                  app::bi::draw_line(c, X + cw * (col + 1), t - cw, X + cw * col, t);
                          for (int r = 1; r <= 5; ++r) app::bi::draw_line(c, X, Y + sh * r / 6, X + sw, Y + sh * r / 6);
                          for (int col = 1; col <= 6; ++col)
                              app::bi::draw_line(c, X + sw * col / 7, Y, X + sw * col / 7, Y + sh);
                          for (int col = 0; col < 7; ++col) app::bi::draw_text(c, X + cw * col + cw / 2, Y - 10, "M");
                          app::bi::draw_text(c, X + sw / 2, Y - 30, "January");
                          for (int d = 0; d < 42; ++d) {
                              app::bi::draw_set_colour(c, 0x103050);
                              app::bi::draw_rectangle(c, X + cw * (d % 7) + 1, Y + ch * (d / 7 + 1) - 4,
                                                      X + cw * (d % 7 + 1) - 1, Y + ch * (d / 7 + 1) - 1, false);
                              app::bi::draw_set_colour(c, 0);
                              app::bi::draw_text(c, X + cw * (d % 7) + cw / 2, Y + ch * (d / 7) + ch / 2,
                                                 app::bi::string(c, 1 + d % 31));
                          }
                      }
                      app::bi::surface_reset_target(c);
                      app::bi::draw_surface(c, surface, 0, 0);
                  }};
    Report(state, Timed("year loop", job, Reps(20)));
}
// The week view of room 4 over the week from D: 300 events of a shown calendar in the store (and
// so 300 strip blocks with their bars after the rebuild) and 100 work blocks of five courses.
void WeekView() {
    qf::Ctx c = C();
    for (int object :
         {app::ob_day_calendar_event, app::ob_day_course_event, app::ob_days, app::ob_days_top, app::ob_days_bottom})
        app::bi::instance_destroy(c, object);
    app::SetOf(V(app::ob_persistent), v::days, 7);
    app::SetOf(V(app::ob_persistent), v::view_date, D + 2);
    V calendar = NewCalendar("a", false);
    app::SetOf(calendar, v::show, true);
    V rows = qf::NewArray();
    for (int i = 0; i < 300; ++i)
        qf::SetIndex(rows, i,
                     Row(D + i % 7, D + i % 7 + (i % 9 == 0), i % 4 ? 480 + i % 500 : 0, i % 4 ? 540 + i % 500 : 1439,
                         "event " + std::to_string(i), calendar));
    SetRows(rows);
    Make(app::ob_days);
    V courses[5];
    for (int k = 0; k < 5; ++k) app::SetOf(courses[k] = Make(app::ob_course), v::order, 4 - k);
    for (int i = 0; i < 100; ++i) {
        V block = Make(app::ob_day_course_event);
        app::SetOf(block, v::start_date, D + i % 7);
        app::SetOf(block, v::course, courses[i % 5]);
        app::SetOf(block, v::course_item, i);
    }
}
// One frame of the view's own drawing, in the pass order: every draw begin, then the draws, then
// the draw ends. Each pass visits the instances of its object and of the object's children, and
// performs the event where the object has it, as the runner's own passes do (no with-statement's
// list gathered, no built-in called to perform it).
void ViewFrame() {
    const std::pair<int, int> passes[kViewPasses] = {
        {app::ob_days_bottom, 72},      {app::ob_days_top, 72},   {app::ob_day_calendar_event, 72},
        {app::ob_day_course_event, 72}, {app::ob_days, 0},        {app::ob_days_top, 0},
        {app::ob_days_top, 73},         {app::ob_days_bottom, 73}};
    for (int pass = 0; pass < kViewPasses; ++pass) {
        const auto& [index, subtype] = passes[pass];
        if (recording && !callFrames.empty()) callFrames.back().passes.push_back(callFrames.back().calls.size());
        const auto before = passCounts ? passCounts->Read() : std::array<double, ThreadCounters::kCount>{};
        const int family[] = {index, index == app::ob_day_course_event ? app::ob_day_course_event_partial : -1};
        for (int member : family) {
            CObject* object = member < 0 ? nullptr : Object_Find(member);
            if (!object || !Object_HasEvent(object, 8, subtype)) continue;
            CObjectInstanceNode* next = nullptr;
            for (CObjectInstanceNode* n = object->ownInstances.first; n; n = next) {
                next = n->next;
                CInstance* i = n->instance;
                if (i && i->IsLive()) Event_Perform(i, i, 8, subtype);
            }
        }
        if (passCounts) AddPassCounts(pass, before);
    }
}
// The idle rows and their twin end each call as the runner ends a frame that went to the driver:
// the last batch drawn, the vertex builder's frame ended, the frame handed to the driver; and the
// next call starts as the runner's next frame does, after the present has waited for the driver
// to finish the frame before, with the vertex builder's frame begun. Without that all the calls
// of a row run as one frame of the runner: the software driver keeps their draws in one pending
// frame that grows call by call into memory it never had (60-70 page faults a call, a tenth of
// a millisecond of the planner's thread and none of it the calls' own), and a row pays that or
// not depending on what its set-up left the driver. The wait is outside the timed call (as the
// present is outside the view's drawing); the frame's end is inside it, the same for both sides.
void FrameEnd() {
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
    GLDraw_Submit();
}
void FrameStart() {
    g_GL.Finish();
    VertexBuilder_BeginFrame();
}
// Kept out of line, so that a profiler can take each frame's costs by these two functions.
[[gnu::noinline]] void IdleViewFrame() {
    ViewFrame();
    FrameEnd();
}
void BM_WeekViewFrameIdle(benchmark::State& state) {
    const Job job{app::RoomDays, WeekView, FrameStart, IdleViewFrame};
    Report(state, Timed("week idle", job, Reps(50)));
}
// The row above after the view's frames have run once untimed, as its twin's recording runs them.
void BM_WeekViewFrameIdleAfterWarmPass(benchmark::State& state) {
    const Job job{app::RoomDays,
                  [] {
                      WeekView();
                      for (int i = 0; i < Reps(50); ++i) {
                          FrameStart();
                          IdleViewFrame();
                      }
                  },
                  FrameStart, IdleViewFrame};
    Report(state, Timed("week idle after warm pass", job, Reps(50)));
}
// The idle frame's own calls: the 50 frames of the row above recorded from the same scene, then
// issued again frame by frame, each frame started and ended as the view's are.
[[gnu::noinline]] void IssueIdleFrame() {
    IssueNextFrame();
    FrameEnd();
}
void BM_WeekViewFrameIdleSameCalls(benchmark::State& state) {
    const Job job{app::RoomDays,
                  [] {
                      WeekView();
                      RecordFrames(Reps(50), FrameStart, IdleViewFrame);
                  },
                  FrameStart, IssueIdleFrame};
    Report(state, Timed("week idle same calls", job, Reps(50)));
    state.counters["draw_calls"] = counted[0];
    state.counters["warm_draw_calls"] = counted[1];
}
// The idle frame and its twin in one planner run, frame by frame: each call makes one frame of
// the view and one of the twin's recorded calls (the order swapped every call), each started and
// ended as above, each timed by the planner thread's CPU on its own. The rows above run each side
// in a process of its own, seconds apart, and this host changes speed in between; here both sides
// share every minute. The view's frames are recorded first (the twin's recording pass, which is
// also the view's warm pass); the counters are the mean of each side over the calls after the
// first two.
void BM_WeekViewFrameIdleBesideSameCalls(benchmark::State& state) {
    static double spent[2];
    static int calls = 0;
    const Job job{app::RoomDays,
                  [] {
                      WeekView();
                      RecordFrames(Reps(50), FrameStart, IdleViewFrame);
                      spent[0] = spent[1] = 0;
                      calls = 0;
                  },
                  nullptr,
                  [] {
                      static ThreadCounters counters;
                      static double sums[2][ThreadCounters::kCount];
                      const int n = calls++;
                      for (int k = 0; k < 2; ++k) {
                          const int side = (n + k) % 2;
                          FrameStart();
                          const auto before = counters.Read();
                          passCounts = n >= 2 && before[0] >= 0 ? &counters : nullptr;
                          passSums = side ? twinPassSums : viewPassSums;
                          const double start = ThreadSeconds();
                          side ? IssueIdleFrame() : IdleViewFrame();
                          const double end = ThreadSeconds();
                          const auto after = counters.Read();
                          passCounts = nullptr;
                          if (n < 2) continue;
                          spent[side] += end - start;
                          for (int e = 0; e < ThreadCounters::kCount; ++e) {
                              double& sum = sums[side][e];
                              sum = before[e] < 0 || after[e] < 0 || sum < 0 ? -1 : sum + after[e] - before[e];
                          }
                      }
                      for (int side = 0; side < 2; ++side) {
                          counted[side] = calls > 2 ? spent[side] / (calls - 2) * 1000 : -1;
                          for (int e = 0; e < ThreadCounters::kCount; ++e)
                              counted[2 + side * ThreadCounters::kCount + e] =
                                  calls > 2 && sums[side][e] >= 0 ? sums[side][e] / (calls - 2) : -1;
                      }
                      // Each side's passes: cycles, instructions and second-level misses a frame.
                      for (int side = 0; side < 2; ++side)
                          for (int pass = 0; pass < kViewPasses; ++pass)
                              for (int e = 0; e < 3; ++e)
                                  counted[18 + side * 24 + pass * 3 + e] =
                                      calls > 2 && counted[2] >= 0
                                          ? (side ? twinPassSums : viewPassSums)[pass][e ? e == 1 ? 1 : 5 : 0] /
                                                (calls - 2)
                                          : -1;
                  }};
    Report(state, Timed("week idle beside same calls", job, Reps(50)));
    state.counters["view_cpu_ms"] = counted[0];
    state.counters["same_calls_cpu_ms"] = counted[1];
    state.counters["view_per_same_calls"] = counted[1] > 0 ? counted[0] / counted[1] : -1;
    // Each side's counts a frame, where the processor's counters are there to read.
    for (int side = 0; side < 2; ++side)
        for (int e = 0; e < ThreadCounters::kCount; ++e)
            if (counted[2 + side * ThreadCounters::kCount + e] >= 0)
                state.counters[std::string(side ? "twin_" : "view_") + ThreadCounters::kNames[e]] =
                    counted[2 + side * ThreadCounters::kCount + e];
    for (int side = 0; side < 2; ++side)
        for (int pass = 0; pass < kViewPasses; ++pass)
            for (int e = 0; e < 3; ++e)
                if (counted[18 + side * 24 + pass * 3 + e] >= 0)
                    state.counters[std::string(side ? "twin_pass" : "view_pass") + std::to_string(pass) + "_" +
                                   (e ? e == 1 ? "instructions" : "l2_misses" : "cycles")] =
                        counted[18 + side * 24 + pass * 3 + e];
}
// Scrolling the course-work panel: a new offset each frame, so it renders and places again.
void BM_WeekViewFrameScrolling(benchmark::State& state) {
    static int frame = 0;
    const Job job{app::RoomDays, WeekView,
                  [] {
                      V bottom(app::ob_days_bottom);
                      app::SetOf(bottom, v::draw_y_offset, -(frame++ % 40));
                      app::SetOf(bottom, v::update, true);
                      app::SetOf(V(app::ob_days_top), v::update, true);
                  },
                  ViewFrame};
    Report(state, Timed("week scrolling", job, Reps(50)));
}
// What the week loops share: the two surfaces (made once), the 100 work blocks' keys sorted as
// the panel sorts them, and a surface's background with it the target: cleared, the two days
// off hatched, the separators.
struct LoopKey {
    double day, order, item;
};
std::vector<LoopKey> SortedKeys() {
    std::vector<LoopKey> keys;
    for (int i = 0; i < 100; ++i) keys.push_back({D + i % 7, double(4 - i % 5), double(i)});
    std::sort(keys.begin(), keys.end(), [](const LoopKey& a, const LoopKey& b) {
        return std::tie(a.day, a.order, a.item) < std::tie(b.day, b.order, b.item);
    });
    return keys;
}
void MakeSurfaces(qf::Ctx& c, V (&surfaces)[2]) {
    for (V& surface : surfaces)
        if (!app::bi::surface_exists(c, surface).truthy()) surface = app::bi::surface_create(c, 1000, 300);
}
void LoopBackground(qf::Ctx& c) {
    app::bi::draw_clear(c, 0xFFFFFF);
    for (int col = 5; col < 7; ++col)
        for (double j = 0; j < 300 + 142; j += 10)
            app::bi::draw_line(c, col * 142 + std::min(j, 142.0), std::max(0.0, j - 142), col * 142,
                               std::min(j, 300.0));
    for (int i = 1; i < 7; ++i) app::bi::draw_line(c, 142 * i, 0, 142 * i, 300);
}
// The same calls without the view's objects: the two surfaces cleared, the two days off hatched in
// each, the separators, 300 bars and 100 boxes filled, the boxes' keys sorted, both surfaces shown.
void BM_WeekViewFrameCppLoop(benchmark::State& state) {
    const Job job{app::RoomDays, WeekView, nullptr, [] {
                      qf::Ctx c = C();
                      static V surfaces[2];
                      MakeSurfaces(c, surfaces);
                      const std::vector<LoopKey> keys = SortedKeys();
                      for (int k = 0; k < 2; ++k) {
                          app::bi::surface_set_target(c, surfaces[k]);
                          LoopBackground(c);
                          const int count = k ? 100 : 300;
                          for (int i = 0; i < count; ++i)
                              app::bi::draw_rectangle(c, (i % 7) * 142 + 5, (i / 7) * 12, (i % 7) * 142 + 137,
                                                      (i / 7) * 12 + 10, false);
                          app::bi::surface_reset_target(c);
                          app::bi::draw_surface(c, surfaces[k], 0, 0);
                      }
                      benchmark::DoNotOptimize(keys.data());
                  }};
    Report(state, Timed("week loop", job, Reps(50)));
}
// The same calls with the view's render-target switches: each of the 300 bars sets the strip's
// surface as the target for its own drawing, and each of the 100 work blocks renders into a
// surface of its own (a box and its header band) that is then copied into the panel's surface.
void BM_WeekViewFrameCppLoopWithTargets(benchmark::State& state) {
    const Job job{app::RoomDays, WeekView, nullptr, [] {
                      qf::Ctx c = C();
                      static V surfaces[2];
                      static V boxes[100];
                      MakeSurfaces(c, surfaces);
                      for (V& box : boxes)
                          if (!app::bi::surface_exists(c, box).truthy()) box = app::bi::surface_create(c, 133, 41);
                      const std::vector<LoopKey> keys = SortedKeys();
                      for (int k = 0; k < 2; ++k) {
                          app::bi::surface_set_target(c, surfaces[k]);
                          LoopBackground(c);
                          app::bi::surface_reset_target(c);
                      }
                      for (int i = 0; i < 300; ++i) {
                          app::bi::surface_set_target(c, surfaces[0]);
                          app::bi::draw_rectangle(c, (i % 7) * 142 + 5, (i / 7) * 12, (i % 7) * 142 + 137,
                                                  (i / 7) * 12 + 10, false);
                          app::bi::surface_reset_target(c);
                      }
                      for (int i = 0; i < 100; ++i) {
                          app::bi::surface_set_target(c, boxes[i]);
                          app::bi::draw_rectangle(c, 0, 0, 132, 40, false);
                          app::bi::draw_rectangle(c, 0, 0, 132, 12, false);
                          app::bi::surface_reset_target(c);
                          app::bi::surface_set_target(c, surfaces[1]);
                          app::bi::draw_surface(c, boxes[i], (i % 7) * 142 + 5, (i / 7) * 45);
                          app::bi::surface_reset_target(c);
                      }
                      for (int k = 0; k < 2; ++k) app::bi::draw_surface(c, surfaces[k], 0, 0);
                      benchmark::DoNotOptimize(keys.data());
                  }};
    Report(state, Timed("week loop targets", job, Reps(50)));
}
// The calls the view's frame makes, from a plain loop over what the laid-out view holds, read once
// after two of the view's own frames: the two backgrounds as above; each bar piece the strip shows
// filled, its tips, its title (the text read once, as the bars keep their cut titles) measured and
// drawn in the main font, its grips and two lines, in one switch to the strip's surface; each work
// block's picture (a surface of the block's size, made once) copied into the panel's surface at
// the block's place in one switch; the 100 keys sorted; both surfaces shown.
struct BarPiece {
    double x, y, w, h;
    bool before, after;
    V title;
};
std::vector<BarPiece> bars;
struct BlockPlace {
    double x, y, w, h;
};
std::vector<BlockPlace> workBlocks;
void ReadWeek() {
    qf::Ctx c = C();
    bars.clear();
    workBlocks.clear();
    const double offset = app::Num(app::Of(V(app::ob_days_top), v::draw_y_offset));
    for (qf::With w(c, V(app::ob_day_calendar_event)); w.next();) {
        const V pieces = app::M(c, v::draw_array), height = app::events::BarHeight(c, app::M(c, v::calendar));
        if (!app::events::LaidOut(pieces)) continue;
        for (int k = 0; k < qf::Length(pieces); ++k) {
            const V piece = app::events::Piece(pieces, k);
            if (piece.undefined() || app::At(piece, 0) == V(-1)) break;
            bars.push_back({app::Num(app::At(piece, 0)), app::Num(app::At(piece, 1)) + offset,
                            app::Num(app::At(piece, 2)), app::Num(height), app::At(piece, 3).truthy(),
                            app::At(piece, 4).truthy(), app::M(c, v::title)});
        }
    }
    for (qf::With w(c, V(app::ob_day_course_event)); w.next();)
        workBlocks.push_back({app::Num(app::M(c, v::x)), app::Num(app::M(c, v::y)), app::Num(app::M(c, v::w)),
                              app::Num(app::M(c, v::h))});
    counted[0] = double(bars.size());
    counted[1] = double(workBlocks.size());
}
void BM_WeekViewFrameCppLoopSameCalls(benchmark::State& state) {
    const Job job{
        app::RoomDays,
        [] {
            WeekView();
            ViewFrame();
            ViewFrame();
            ReadWeek();
        },
        nullptr,
        [] {
            qf::Ctx c = C();
            static V surfaces[2];
            static std::vector<V> boxes;
            MakeSurfaces(c, surfaces);
            if (boxes.empty())
                for (const BlockPlace& b : workBlocks) {
                    boxes.push_back(app::bi::surface_create(c, std::max(1.0, b.w), std::max(1.0, b.h)));
                    app::bi::surface_set_target(c, boxes.back());
                    app::bi::draw_clear(c, 0xE0E0FF);
                    app::bi::draw_rectangle(c, 1, 1, b.w - 1, 12, false);
                    app::bi::surface_reset_target(c);
                }
            const std::vector<LoopKey> keys = SortedKeys();
            for (int k = 0; k < 2; ++k) {
                app::bi::surface_set_target(c, surfaces[k]);
                LoopBackground(c);
                if (k == 0) {
                    app::bi::draw_set_font(c, app::G(v::font_main));
                    for (const BarPiece& b : bars) {
                        const double half = b.h / 2;
                        app::bi::draw_set_colour(c, 0x3050A0);
                        if (b.before)
                            app::bi::draw_triangle(c, b.x, b.y + half, b.x + half, b.y, b.x + half, b.y + b.h, false);
                        if (b.after)
                            app::bi::draw_triangle(c, b.x + b.w, b.y + half, b.x + b.w - half, b.y, b.x + b.w - half,
                                                   b.y + b.h, false);
                        app::bi::draw_rectangle(c, b.before ? b.x + half : b.x, b.y,
                                                b.after ? b.x + b.w - half : b.x + b.w, b.y + b.h, false);
                        app::bi::draw_set_colour(c, 0xFFFFFF);
                        const double tw = app::bi::string_width(c, b.title).real();
                        app::bi::draw_text(c, std::max(3.0, std::min(b.x + 11, b.x + b.w - tw - 11)), b.y, b.title);
                        app::bi::draw_set_colour(c, 0x808080);
                        for (int dx : {4, 6}) {
                            if (!b.before) app::bi::draw_line(c, b.x + dx, b.y + 2, b.x + dx, b.y + b.h - 2);
                            if (!b.after) app::bi::draw_line(c, b.x + b.w - dx, b.y + 2, b.x + b.w - dx, b.y + b.h - 2);
                        }
                        for (int dy : {1, 3})
                            app::bi::draw_line(c, b.x + b.w / 2 - 10, b.y + b.h - dy, b.x + b.w / 2 + 10,
                                               b.y + b.h - dy);
                    }
                } else {
                    for (std::size_t i = 0; i < workBlocks.size(); ++i)
                        app::bi::draw_surface(c, boxes[i], workBlocks[i].x, workBlocks[i].y);
                }
                app::bi::surface_reset_target(c);
                app::bi::draw_surface(c, surfaces[k], 0, 0);
            }
            benchmark::DoNotOptimize(keys.data());
        }};
    Report(state, Timed("week loop same calls", job, Reps(50)));
    state.counters["bar_pieces"] = counted[0];
    state.counters["work_blocks"] = counted[1];
}
// The month view's rebuild (its user event 0) in the month room over 10,000 store rows of which 300
// fall into the 42 shown days: every bar written back, culled or refreshed, the bars made anew,
// then the scheduler's pass and the layout. The bars are taken away before each call, so that
// each call makes all 300.
void BM_MonthRebuildTenThousandRows(benchmark::State& state) {
    const Job job{app::RoomMonth,
                  [] {
                      const V start = app::Of(V(app::ob_month), v::view_start_date);
                      V a = NewCalendar("a", false);
                      app::SetOf(a, v::show, true);
                      V rows = qf::NewArray();
                      for (int i = 0; i < 10000; ++i) {
                          const double day = i < 300 ? app::Num(start) + i % 42 : app::Num(start) + 60 + i % 400;
                          qf::SetIndex(rows, i, Row(day, day + i % 3, 480, 540, "event " + std::to_string(i), a));
                      }
                      SetRows(rows);
                  },
                  [] { app::bi::instance_destroy(C(), app::ob_month_calendar_event); },
                  [] {
                      qf::Ctx c = C();
                      for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
                  }};
    Report(state, Timed("month_rebuild", job, Reps(10)));
}
// The same selection in plain C++: the rows in view found among 10,000, each row's bar looked up
// in a map of the bars and given the row's nine fields.
void BM_MonthRebuildPlainLoop(benchmark::State& state) {
    struct Row9 {
        double start, end, startTime, endTime;
        std::string title, description;
        int calendar;
        bool recover, save;
    };
    std::vector<Row9> store;
    for (int i = 0; i < 10000; ++i) {
        const double day = i < 300 ? i % 42 : 60 + i % 400;
        store.push_back({day, day + i % 3, 480, 540, "event " + std::to_string(i), "", 1, false, true});
    }
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::unordered_map<int, Row9> bars;
        for (std::size_t i = 0; i < store.size(); ++i) {
            const Row9& row = store[i];
            if (row.start < 42 && row.end >= 0) bars[static_cast<int>(i)] = row;
        }
        benchmark::DoNotOptimize(bars);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        rows = static_cast<double>(bars.size());
    }
    state.counters["rows"] = rows;
}

// [SECTION] Whole frames of the running planner
//
// Rows that need the pointer run real frames: the child's hook pushes the frame's pointer events
// and reads, between two of its calls, the main thread's CPU time and allocation requests, so
// that one interval is one whole frame of the planner (input, steps, every draw). Scheduler runs
// are counted through the courses' save, which each full pass makes once.
struct FrameJob {
    int days = 7;
    // The room the frames run in, and the object that shows it is ready.
    int room = app::RoomDays, view = app::ob_days;
    std::function<void()> setUp;
    // The pointer events of frame i of `frames`; returns false when nothing is pushed.
    std::function<void(int)> input;
    int frames = 120;
    // Frames run before the count starts (after the input's first frame): an opening's own work.
    int skip = 0;
    // The row's loop: the frames run as above, untimed, with their calls recorded; then, with every
    // instance of the room deactivated, as many frames of the runner in which only the recorded
    // calls are issued, each frame's in its own frame, timed as the row times its frames.
    bool sameCalls = false;
};
struct Framed {
    double ms = -1, allocations = -1, replans = -1, allocating = -1;
    // The loop's: the mean calls recorded and issued a frame, and those issued after their pass.
    double recorded = -1, issued = -1, late = -1;
};
int g_replans = 0;
// A pointer event pushed into the planner's window, read at its next frame.
void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    const Uint32 window = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.windowID = window;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = window;
    }
    SDL_PushEvent(&e);
}
// A built-in called by name from the benchmark, on the controller.
void CallBuiltin(const char* name, std::initializer_list<V> args) {
    int id = -1;
    if (!Function_FindIdByName(name, &id) || !Function_IsBuiltinId(id)) return;
    std::vector<RValue> bits;
    for (const V& arg : args) bits.push_back(arg.raw());
    RValue result;
    result.InitUndefined();
    CInstance* self = C().self;
    Function_EntryScope scope(&g_FunctionTable[id]);
    g_FunctionTable[id].function(result, self, self, int(bits.size()), bits.data());
    V::Adopt(result);
}
// The draw passes of whole frames, marked by a begin script on the room's deepest layer that the
// view passes draw (the runner calls a layer's begin script at the start of every pass over it):
// while recording it notes where each pass's calls begin; in the loop's frames it issues that
// pass's calls. The same script stands in both, so both frames run the passes alike.
V passScript;
bool replaying = false;
std::size_t replayFrame = 0, passIndex = 0, cursor = 0;
double lateCalls = 0;
std::size_t PassEnd(const CallFrame& f, std::size_t pass) {
    return pass < f.passes.size() ? f.passes[pass] : f.calls.size();
}
void PassBegins(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitUndefined();
    if (recording && !callFrames.empty()) {
        callFrames.back().passes.push_back(callFrames.back().calls.size());
        return;
    }
    if (!replaying || replayFrame >= callFrames.size()) return;
    const CallFrame& f = callFrames[replayFrame];
    const std::size_t end = PassEnd(f, ++passIndex);
    if (end > cursor) Issue(f, cursor, end);
    cursor = std::max(cursor, end);
}
bool MarkPasses() {
    CRoom* room = Room_InPlay();
    CLayer* deepest = nullptr;
    for (CLayer* layer = room ? room->layers.last : nullptr; layer && !deepest; layer = layer->prev)
        if (layer->visible && (layer->kind & kLayerMaskViews)) deepest = layer;
    if (!deepest) return false;
    RValue method;
    method.InitObject(FunctionObject_Create(&PassBegins, 0, false));
    passScript = V::Adopt(method);
    CallBuiltin("layer_script_begin", {V(deepest->id), passScript});
    Layer_EnsureScriptHost();
    return true;
}
// The loop's frame `frame`: its calls before the first pass, at the frame's start; and at its
// end, any the passes did not issue (counted as late).
void IssueFrameStart(int frame) {
    replayFrame = std::size_t(frame), passIndex = 0, cursor = 0;
    if (replayFrame >= callFrames.size()) return;
    const CallFrame& f = callFrames[replayFrame];
    cursor = PassEnd(f, 0);
    Issue(f, 0, cursor);
}
void IssueFrameEnd(int frame) {
    if (std::size_t(frame) >= callFrames.size()) return;
    const CallFrame& f = callFrames[std::size_t(frame)];
    if (cursor < f.calls.size()) {
        lateCalls += double(f.calls.size() - cursor);
        Issue(f, cursor, f.calls.size());
        cursor = f.calls.size();
    }
}
Framed RunFrames(const std::string& name, const FrameJob& job) {
    Launch run;
    run.saveArea = TempFolder("bench_" + name);
    run.env["TIDEWELL_SERVER"] = "http://127.0.0.1:9";
    run.env["TZ"] = "Europe/Berlin";
    run.dataFile = TestDataFile(BoxFonts());
    struct State {
        int phase = 0, wait = 0, frame = 0;
        double cpu = 0, lastCpu = 0;
        std::int64_t requests = 0, lastRequests = 0;
        int allocating = 0; // counted frames that asked for any allocation
    };
    auto state = std::make_shared<State>();
    run.hook = [&job, state](int, Probe& p) {
        State& k = *state;
        try {
            switch (k.phase) {
                case 0:
                    if (!InSignInRoom()) return false;
                    app::SetG(v::accounts, Array({Array({true, "Ann", true, "ann@x.org", "pw", true})}));
                    Make(app::ob_persistent_events);
                    SetRows(qf::NewArray());
                    app::SetOf(V(app::ob_persistent), v::days, job.days);
                    // The one-day view on the whole day's line: a snap is 15 minutes of its width.
                    app::SetG(v::day_display_type, "24");
                    app::SetOf(V(app::ob_persistent), v::view_date, D + 2);
                    app::bi::room_goto(C(), job.room);
                    k.phase = 1;
                    return false;
                case 1:
                    if (app::CurrentRoom(C()) != V(job.room) || !app::Exists(C(), job.view)) {
                        if (++k.wait > 600) {
                            p.Put("error", std::string("the room never showed"));
                            return true;
                        }
                        return false;
                    }
                    job.setUp();
                    app::sched::SaveCoursesHook = [](const qf::Ctx&) { ++g_replans; };
                    k.phase = 2;
                    k.wait = 0;
                    return false;
                case 2:
                    // The rebuilds of the first frames settle.
                    if (++k.wait < 40) return false;
                    k.phase = 3;
                    g_replans = 0;
                    if (job.sameCalls) {
                        if (!MarkPasses()) {
                            p.Put("error", std::string("the room has no layer that the view passes draw"));
                            return true;
                        }
                        StartRecording();
                        callFrames.emplace_back();
                    }
                    k.lastCpu = ThreadSeconds();
                    k.lastRequests = MemoryManager_ThreadRequests();
                    if (job.input) job.input(0);
                    return false;
                case 4:
                    // The deactivation settles before the loop's frames.
                    if (++k.wait < 3) return false;
                    k.phase = 5;
                    k.frame = 0, k.cpu = 0, k.requests = 0, k.allocating = 0;
                    replaying = true;
                    issued = 0;
                    k.lastCpu = ThreadSeconds();
                    k.lastRequests = MemoryManager_ThreadRequests();
                    IssueFrameStart(0);
                    return false;
                default: {
                    if (k.phase == 5) IssueFrameEnd(k.frame);
                    const double now = ThreadSeconds();
                    const std::int64_t requests = MemoryManager_ThreadRequests();
                    if (k.frame >= job.skip) {
                        k.cpu += now - k.lastCpu;
                        k.requests += requests - k.lastRequests;
                        if (requests != k.lastRequests) ++k.allocating;
                    }
                    ++k.frame;
                    if (k.frame >= job.frames) {
                        const int measured = std::max(1, k.frame - job.skip);
                        if (k.phase == 3 && job.sameCalls) {
                            StopRecording();
                            p.Put("recorded", V(counted[0]));
                            p.Put("replans", std::to_string(g_replans));
                            // Every instance of the room, the controller's too, stops taking events.
                            CallBuiltin("instance_deactivate_all", {V(false)});
                            k.phase = 4;
                            k.wait = 0;
                            return false;
                        }
                        p.Put("ms", std::to_string(k.cpu / measured * 1000));
                        p.Put("allocations", std::to_string(double(k.requests) / measured));
                        if (!job.sameCalls) p.Put("replans", std::to_string(g_replans));
                        p.Put("allocating", std::to_string(k.allocating));
                        if (job.sameCalls) {
                            replaying = false;
                            p.Put("issued", V(double(issued) / k.frame));
                            p.Put("late", V(lateCalls / k.frame));
                        }
                        return true;
                    }
                    if (k.phase == 5) {
                        k.lastCpu = ThreadSeconds();
                        k.lastRequests = MemoryManager_ThreadRequests();
                        IssueFrameStart(k.frame);
                        return false;
                    }
                    if (job.input) job.input(k.frame);
                    if (job.sameCalls) callFrames.emplace_back();
                    k.lastCpu = ThreadSeconds();
                    k.lastRequests = MemoryManager_ThreadRequests();
                    return false;
                }
            }
        } catch (const ZDQFLException& e) {
            p.Put("error", app::bi::string(C(), qf::Caught(e)));
            return true;
        }
    };
    const Result r = RunPlanner(run, 600);
    Framed out;
    if (r.First("ms") == "<none>") {
        std::fprintf(stderr, "%s: %s\n%s\n", name.c_str(), r.First("error").c_str(), r.output.c_str());
        return out;
    }
    out.ms = std::stod(r.First("ms"));
    out.allocations = std::stod(r.First("allocations"));
    out.replans = std::stod(r.First("replans"));
    out.allocating = std::stod(r.First("allocating"));
    if (job.sameCalls) {
        out.recorded = std::stod(r.First("recorded"));
        out.issued = std::stod(r.First("issued"));
        out.late = std::stod(r.First("late"));
    }
    return out;
}
void ReportFrames(benchmark::State& state, const Framed& f) {
    for (auto _ : state) state.SetIterationTime(f.ms / 1000);
    state.counters["allocations"] = f.allocations;
    state.counters["replans"] = f.replans;
    state.counters["allocating_frames"] = f.allocating;
    if (f.recorded >= 0) {
        state.counters["calls_recorded"] = f.recorded;
        state.counters["calls_issued"] = f.issued;
        state.counters["calls_late"] = f.late;
        if (f.recorded != f.issued) state.SkipWithError("the loop did not issue the calls recorded");
    }
    if (f.ms < 0) state.SkipWithError("the planner run failed");
}
// The strip's point at a fraction of day column `column`, `dy` pixels below its top.
std::pair<int, int> StripAt(double column, double dy) {
    const V top(app::ob_days_top);
    return {int(std::lround(app::Num(app::Of(top, v::x)) + app::Num(app::Of(top, v::day_w)) * column)),
            int(std::lround(app::Num(app::Of(top, v::y)) + dy))};
}
// One automatic course without items around the shown days: the scheduling range that makes each
// re-plan run the whole pass, down to the courses' save.
void OneCourse(double day) {
    V course = Make(app::ob_course);
    app::SetOf(course, v::course_start, day - 10);
    app::SetOf(course, v::course_end, day + 60);
    app::SetOf(course, v::schedule_type, "automatic");
    app::SetOf(course, v::course_content, qf::NewArray());
}
// The week of the frame rows: 300 events of a shown calendar over the first four days only, so
// that the last three columns have room to press, and a scheduling range, so that each re-plan
// runs the whole pass.
void FrameWeek(int eventDays) {
    V calendar = NewCalendar("a", false);
    app::SetOf(calendar, v::show, true);
    V rows = qf::NewArray();
    const double start = app::Num(app::Of(V(app::ob_days), v::view_start_date));
    for (int i = 0; i < 300; ++i)
        qf::SetIndex(rows, i,
                     Row(start + i % eventDays, start + i % eventDays, 480 + i % 500, 540 + i % 500,
                         "event " + std::to_string(i), calendar));
    SetRows(rows);
    OneCourse(start);
    // A student who may fill the calendar that takes time: a click makes an event there.
    app::SetG(v::permissions, Array({false, false, false, false, false, true, false, false, false, false}));
    app::SetOf(V(app::ob_days_top), v::update, true);
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_days_top)); w.next();) app::bi::event_user(c, 0);
}
// Idle: the pointer rests, for 300 frames, so that the controller's upload pump (every 90 frames)
// and the network layer's look at the interfaces (once a second) fall inside the count.
FrameJob WeekIdleFrames() {
    FrameJob job;
    job.frames = 300;
    job.setUp = [] { FrameWeek(4); };
    return job;
}
// The pointer sweeps across the strip's blocks, a few pixels a frame.
FrameJob WeekSweepFrames() {
    FrameJob job;
    job.setUp = [] { FrameWeek(4); };
    job.input = [](int i) {
        const auto [x, y] = StripAt(0.05 + (i % 120) * 4.0 / 120, 30 + (i % 7) * 3);
        PushMouse(SDL_MOUSEMOTION, x, y);
    };
    return job;
}
// The strip asked to repaint in every frame, the pointer resting: its background and every bar.
FrameJob WeekRepaintFrames() {
    FrameJob job;
    job.setUp = [] { FrameWeek(4); };
    job.input = [](int) { app::SetOf(V(app::ob_days_top), v::update, true); };
    return job;
}
// The stretch: a press on Saturday's empty column makes an event, the drag stretches it to Sunday
// and back over 120 frames: 12 day changes.
FrameJob WeekStretchFrames() {
    FrameJob job;
    job.frames = 124;
    job.setUp = [] { FrameWeek(4); };
    job.input = [](int i) {
        auto column = [](int f) { return f <= 60 ? 6.5 - 6.0 * f / 60 : 0.5 + 6.0 * (f - 60) / 60; };
        if (i == 0) {
            StepClock(1000000);
            const auto [x, y] = StripAt(6.5, 30);
            PushMouse(SDL_MOUSEMOTION, x, y);
            PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
        } else if (i <= 120) {
            const auto [x, y] = StripAt(column(i), 30);
            PushMouse(SDL_MOUSEMOTION, x, y);
        } else if (i == 121) {
            const auto [x, y] = StripAt(6.5, 30);
            PushMouse(SDL_MOUSEBUTTONUP, x, y);
        }
    };
    return job;
}
// Each row of whole frames and its loop of the same calls (the `SameCalls` twin).
void Frames(benchmark::State& state, const char* name, FrameJob job, bool sameCalls) {
    job.sameCalls = sameCalls;
    // A smoke run only shows that the loop still records and issues: a few frames of each.
    if (sameCalls && std::getenv("QF_BENCH_SMOKE")) job.frames = std::min(job.frames, 30), job.skip = 0;
    ReportFrames(state, RunFrames(std::string(name) + (sameCalls ? " same calls" : ""), job));
}
#define FRAME_ROWS(row, name, job)                                                                                     \
    void BM_##row(benchmark::State& state) {                                                                           \
        Frames(state, name, job(), false);                                                                             \
    }                                                                                                                  \
    void BM_##row##SameCalls(benchmark::State& state) {                                                                \
        Frames(state, name, job(), true);                                                                              \
    }
FRAME_ROWS(WeekFramesIdle, "frames idle", WeekIdleFrames)
FRAME_ROWS(WeekFramesSweeping, "frames sweeping", WeekSweepFrames)
FRAME_ROWS(WeekFramesRepaint, "frames repaint", WeekRepaintFrames)
FRAME_ROWS(WeekFramesStretchDrag, "frames stretch", WeekStretchFrames)
#undef FRAME_ROWS
// The one-day view: the body of an event from 10:00 to 11:00 dragged 48 snaps later and back, one
// snap a frame (96 changes), in the calendar that takes time or in the one that does not.
void OneDayDrag(benchmark::State& state, bool impactful) {
    FrameJob job;
    job.days = 1;
    job.frames = 104;
    job.setUp = [impactful] {
        const double day = app::Num(app::Of(V(app::ob_days), v::view_start_date));
        const V calendar = impactful ? app::G(v::impactful_id) : app::G(v::neutral_id);
        app::SetOf(calendar, v::show, true);
        SetRows(Array({Row(day, day, 600, 660, "moved", calendar)}));
        OneCourse(day);
        app::SetG(v::permissions, Array({false, false, false, false, false, true, true, false, false, false}));
        app::SetOf(V(app::ob_days_top), v::update, true);
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_days_top)); w.next();) app::bi::event_user(c, 0);
    };
    // The pointer at the middle of snap `k` of the day's line (10:00 is snap 40).
    auto at = [](int k) {
        const V top(app::ob_days_top);
        return std::pair<int, int>{
            int(std::lround(app::Num(app::Of(top, v::x)) + (k * 15 + 7.5) * app::Num(app::Of(top, v::minute_w)))),
            int(std::lround(app::Num(app::Of(top, v::y)) + app::Num(app::G(v::event_height_max)) + 5))};
    };
    job.input = [at](int i) {
        if (i == 0) {
            StepClock(1000000);
            PushMouse(SDL_MOUSEMOTION, at(42).first, at(42).second);
            PushMouse(SDL_MOUSEBUTTONDOWN, at(42).first, at(42).second);
        } else if (i <= 98) {
            // Two frames for the drag to start (the pointer moved down, inside the snap), then one
            // snap a frame.
            const int k = i <= 2 ? 42 : i <= 50 ? 42 + (i - 2) : 90 - (i - 50);
            PushMouse(SDL_MOUSEMOTION, at(k).first, at(k).second + (i <= 2 ? 6 * i : 12));
        } else if (i == 99) {
            PushMouse(SDL_MOUSEBUTTONUP, at(42).first, at(42).second);
        }
    };
    ReportFrames(state, RunFrames(impactful ? "one day impactful" : "one day neutral", job));
}
void BM_OneDayDragImpactful(benchmark::State& state) {
    OneDayDrag(state, true);
}
void BM_OneDayDragNeutral(benchmark::State& state) {
    OneDayDrag(state, false);
}
// Idle frames with the event pop-up open on a block (its six widgets drawn each frame), counted
// from the 20th frame after the click: the opening's own frames are not idle ones.
void BM_WeekFramesPopupOpen(benchmark::State& state) {
    FrameJob job;
    job.frames = 320;
    job.skip = 20;
    job.setUp = [] { FrameWeek(4); };
    job.input = [](int i) {
        if (i == 0) {
            StepClock(1000000);
            const auto [x, y] = StripAt(5.5, 30);
            PushMouse(SDL_MOUSEMOTION, x, y);
            PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
        } else if (i == 1) {
            const auto [x, y] = StripAt(5.5, 30);
            PushMouse(SDL_MOUSEBUTTONUP, x, y);
        }
    };
    ReportFrames(state, RunFrames("frames popup", job));
}

// The month room with 300 bars of one shown calendar over the 42 days (a fifth over three days, a
// quarter all day) and 200 course items of four courses, laid out by the view's own rebuild and
// layout pass; the pointer off the grid.
// The pointer put where the room shows (x, y): the window's position found through the room's
// scale to the window, read back from the pointer's own built-ins.
void PointerAt(double x, double y) {
    qf::Ctx c = C();
    g_IoFrame.winX[0] = 1000, g_IoFrame.winY[0] = 1000;
    const double sx = app::Num(app::MouseX(c)) / 1000, sy = app::Num(app::MouseY(c)) / 1000;
    g_IoFrame.winX[0] = static_cast<int>(std::lround(x / (sx > 0 ? sx : 1)));
    g_IoFrame.winY[0] = static_cast<int>(std::lround(y / (sy > 0 ? sy : 1)));
}
void MonthFrameScene() {
    qf::Ctx c = C();
    app::bi::instance_destroy(c, app::ob_month_calendar_event);
    const V month(app::ob_month);
    const double start = app::Num(app::Of(month, v::view_start_date));
    V calendar = NewCalendar("a", false);
    app::SetOf(calendar, v::show, true);
    app::SetOf(calendar, v::color, 0x2080E0);
    V rows = qf::NewArray();
    for (int i = 0; i < 300; ++i) {
        const double day = start + i % 42;
        const bool allDay = i % 4 == 0;
        qf::SetIndex(rows, i,
                     Row(day, day + (i % 5 == 0 ? 2 : 0), allDay ? 0 : 480 + i % 500, allDay ? 1439 : 540 + i % 500,
                         "event " + std::to_string(i), calendar));
    }
    SetRows(rows);
    for (qf::With w(c, month); w.next();) app::bi::event_user(c, 0);
    V courses[4];
    for (int k = 0; k < 4; ++k) {
        courses[k] = Make(app::ob_course);
        V items = qf::NewArray();
        for (int i = 0; i < 50; ++i) {
            V item = qf::NewArray();
            for (int slot = 0; slot < 12; ++slot) qf::SetIndex(item, slot, -1);
            qf::SetIndex(item, 0, ("item " + std::to_string(i)).c_str());
            qf::SetIndex(item, 5, "");
            if (i % 3 == 0) qf::SetIndex(item, 3, start + i % 42);
            qf::SetIndex(items, i, item);
        }
        for (const auto& [field, value] :
             {std::pair{&v::course_content, items}, std::pair{&v::color, V(0x40A040 + 0x100000 * k)},
              std::pair{&v::event_height, app::G(v::event_height_min)}, std::pair{&v::order, V(k)},
              std::pair{&v::bars_only, V(false)}, std::pair{&v::show, V(true)}})
            app::SetOf(courses[k], *field, value);
    }
    for (int i = 0; i < 200; ++i) {
        V item = Make(app::ob_month_course_event);
        app::SetOf(item, v::start_date, start + (i * 7) % 42);
        app::SetOf(item, v::course, courses[i % 4]);
        app::SetOf(item, v::course_item, i / 4);
        app::SetOf(item, v::title, ("item " + std::to_string(i / 4)).c_str());
    }
    qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing);
    PointerAt(5, 5);
}
void MonthFramePasses();
// The scene with its first two frames drawn, so that the timed frames find the surfaces made and
// the hover tests that the first frame's repaint asks for in the next one done.
void MonthFrameWarm() {
    MonthFrameScene();
    MonthFramePasses();
    MonthFramePasses();
}
// One timed frame (a function of its own, so that a profile can be cut to the timed frames). It
// counts the walks the runner's draw passes took anew from a layer's elements (`walks_taken`, mean
// a frame): none when nothing the walks read changed.
void MonthFrame() {
    static std::int64_t taken = 0, frames = 0;
    const std::int64_t before = g_LayerWalksTaken;
    MonthFramePasses();
    taken += g_LayerWalksTaken - before;
    counted[0] = double(taken) / double(++frames);
}
// One frame of the view's own events in the pass order: the Step events (hover), every Draw Begin
// (the grid's surface, then the bars and items painting into it when asked), then the Draws.
// Each pass visits the instances as the runner's own passes do, so that the frame measures the
// view's events, not a gathering of their instances: a Step pass only the instances of objects
// that have the event (the runner's per-event object lists); a Draw pass the room's layers from
// the deepest (the grid's, then the one of the bars, items, day window and copies) through the
// walks the runner's draw passes keep of each layer (the instances whose object has the event,
// and for the Draw pass those with a sprite), each instance of the view's objects taking the
// event; when an event changes what a walk was taken from, the rest of the layer is walked along
// its element list, as the runner does.
bool MonthObject(const CInstance* i) {
    const int o = i->m_objectIndex;
    return o == app::ob_month || o == app::ob_month_calendar_event || o == app::ob_month_course_event ||
           o == app::ob_month_day_window || o == app::ob_month_calendar_event_day_window;
}
void MonthPerform(CLayerElement* e, int subtype) {
    if (e->kind != kLayerElementInstance) return;
    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
    // Live, as before the walks (the runner also asks for the visible flag, which the invisible day
    // window lacks; the frame keeps performing its events, as it always has).
    if (!i || !MonthObject(i) || !i->IsLive() || !i->m_pObject || !Object_HasEvent(i->m_pObject, 8, subtype)) return;
    Event_Perform(i, i, 8, subtype);
}
void MonthFramePasses() {
    const int steps[] = {app::ob_month, app::ob_month_calendar_event, app::ob_month_course_event,
                         app::ob_month_day_window, app::ob_month_calendar_event_day_window};
    for (int index : steps) {
        CObject* object = Object_Find(index);
        if (!object || !Object_HasEvent(object, 3, 0)) continue;
        CObjectInstanceNode* next = nullptr;
        for (CObjectInstanceNode* n = object->ownInstances.first; n; n = next) {
            next = n->next;
            CInstance* i = n->instance;
            if (i && i->IsLive()) Event_Perform(i, i, 3, 0);
        }
    }
    CRoom* room = Room_InPlay();
    if (!room) return;
    for (int subtype : {72, 0})
        for (CLayer* layer = room->layers.last; layer; layer = layer->prev) {
            if (!layer->visible || !(layer->kind & kLayerMaskViews) || layer->kind != kLayerKindOrdinary) continue;
            const LayerWalk walk = subtype == 0 ? Layer_DrawWalk(layer) : Layer_EventWalk(layer, 8, subtype);
            const std::uint64_t stamp = Layer_WalkStamp();
            CLayerElement* next = nullptr;
            for (std::size_t k = 0; k < walk.count; ++k) {
                CLayerElement* e = walk.elements[k];
                next = e->next;
                MonthPerform(e, subtype);
                if (Layer_WalkStamp() != stamp) break;
                next = nullptr;
            }
            for (CLayerElement* e = next; e; e = next) {
                next = e->next;
                MonthPerform(e, subtype);
            }
        }
}
// The pointer of sweep frame `frame`: somewhere new over the grid.
void MonthSweepPointer(int frame) {
    const V month(app::ob_month);
    const int x = app::Num(app::Of(month, v::x)), y = app::Num(app::Of(month, v::y));
    const int w = app::Num(app::Of(month, v::w)), h = app::Num(app::Of(month, v::h));
    PointerAt(x + (frame * 37) % std::max(w, 1), y + (frame * 53) % std::max(h, 1));
}
void BM_MonthViewFrameIdle(benchmark::State& state) {
    const Job job{app::RoomMonth, MonthFrameWarm, nullptr, MonthFrame};
    Report(state, Timed("month idle", job, Reps(50)));
    state.counters["walks_taken"] = counted[0];
}
// The pointer somewhere new over the grid in every frame: the bars and items it enters or leaves
// paint themselves again.
void BM_MonthViewFrameSweep(benchmark::State& state) {
    static int frame = 0;
    const Job job{app::RoomMonth, MonthFrameWarm, [] { MonthSweepPointer(++frame); }, MonthFrame};
    Report(state, Timed("month sweep", job, Reps(50)));
    state.counters["walks_taken"] = counted[0];
}
// The grid asked to repaint: its picture, then every bar and item shown into it.
void BM_MonthViewFrameRepaint(benchmark::State& state) {
    const Job job{app::RoomMonth, MonthFrameWarm, [] { app::SetOf(V(app::ob_month), v::update, true); }, MonthFrame};
    Report(state, Timed("month repaint", job, Reps(50)));
}

// Whole idle frames of room 6 over the same scene, the pointer off the grid: 300 frames, so that
// the controller's upload pump and the network layer's look at the interfaces fall inside.
void BM_MonthFramesIdle(benchmark::State& state) {
    FrameJob job;
    job.room = app::RoomMonth;
    job.view = app::ob_month;
    job.frames = 300;
    job.setUp = [] { MonthFrameScene(); };
    ReportFrames(state, RunFrames("month frames idle", job));
}

// The draw calls of a repainted frame, read once from the laid-out view and then issued from plain
// C++ vectors: the grid's surface cleared, the days off hatched, the lines, today's mark, 42 day
// numbers, the title and the weekday names, every bar piece and item shown (body, title, the
// due-date square and icon, the border), then the surface shown and the selected day's frame while
// the view shows one. `idle` issues only what an idle frame draws: the surface and that frame.
struct Piece {
    double x, y, w, h;
    int colour;
    std::string text;
    bool square;
};
std::vector<Piece> pieces;
// The selected day's cell in the room, while the view frames it (x < 0: not framed).
struct Cell {
    double x = -1, y = 0, w = 0, h = 0;
} selected;
void ReadPieces() {
    pieces.clear();
    qf::Ctx c = C();
    const V month(app::ob_month);
    selected = Cell{};
    const double day = app::Num(app::Of(V(app::ob_persistent), v::view_date) - app::Of(month, v::view_start_date));
    if (app::Of(month, v::show_day_selection).truthy() && day >= 0 && day < 42) {
        const double w = app::Num(app::Of(month, v::w)) / 7, h = app::Num(app::Of(month, v::h)) / 6;
        const int cell = static_cast<int>(day);
        selected = {app::Num(app::Of(month, v::x)) + w * (cell % 7), app::Num(app::Of(month, v::y)) + h * (cell / 7), w,
                    h};
    }
    const V shown = app::Of(month, v::items_max_shown);
    for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();) {
        const V list = app::M(c, v::draw_array), calendar = app::M(c, v::calendar);
        for (int k = 0; k < qf::Length(list); ++k) {
            const V p = At(list, k);
            if (qf::Length(p) < 8 || At(p, 0) == V(-1) || !(At(p, 5) + V(1) < shown)) continue;
            pieces.push_back({app::Num(At(p, 0)), app::Num(At(p, 1)), app::Num(At(p, 2)),
                              app::Num(app::Of(calendar, v::event_height)), app::Of(calendar, v::color).i32(),
                              app::Text(app::M(c, v::title)), false});
        }
    }
    for (qf::With w(c, V(app::ob_month_course_event)); w.next();) {
        const V course = app::M(c, v::course);
        if (!(app::M(c, v::draw_order) + V(1) < shown)) continue;
        pieces.push_back({app::Num(app::M(c, v::draw_x)), app::Num(app::M(c, v::draw_y)),
                          app::Num(app::M(c, v::w)) - 10, app::Num(app::Of(course, v::event_height)),
                          app::Of(course, v::color).i32(), app::Text(app::M(c, v::title)), true});
    }
}
void MonthLoop(bool idle) {
    qf::Ctx c = C();
    const V month(app::ob_month);
    static V surface = -1;
    const double W = app::Num(app::Of(month, v::w)), H = app::Num(app::Of(month, v::h)),
                 T = app::Num(app::Of(month, v::header_h));
    if (!app::bi::surface_exists(c, surface).truthy()) surface = app::bi::surface_create(c, W, T + H);
    if (!idle) {
        const double col = W / 7, row = H / 6;
        app::bi::surface_set_target(c, surface);
        app::bi::draw_clear(c, 0xFFFFFF);
        app::bi::draw_set_colour(c, 0x808080);
        for (int day : {0, 6})
            for (double j = T; j < T + H + col; j += 10)
                app::bi::draw_line(c, col * (day + 1), std::max(T, j - col), col * day, std::min(T + H, j));
        app::bi::draw_set_colour(c, 0);
        for (int i = 1; i <= 6; ++i) app::bi::draw_line(c, col * i, T, col * i, T + H);
        for (int i = 1; i <= 5; ++i) app::bi::draw_line(c, 0, T + row * i, W, T + row * i);
        app::bi::draw_triangle(c, col * 4, T, col * 4 + 40, T, col * 4, T + 40, false);
        for (int i = 0; i < 42; ++i)
            app::bi::draw_text(c, col * (i % 7) + 3, T + row * (i / 7), std::to_string(1 + i % 31).c_str());
        app::bi::draw_text(c, 200, T / 2, "January 2026");
        for (int i = 0; i < 7; ++i) app::bi::draw_text(c, W * (i + 0.5) / 7, T - 20, "Wednesday");
        for (const Piece& p : pieces) {
            app::bi::draw_set_colour(c, p.colour);
            app::bi::draw_rectangle(c, p.x, p.y, p.x + p.w, p.y + p.h, false);
            app::bi::draw_set_colour(c, 0);
            app::bi::draw_text(c, p.x + 11, p.y, p.text.c_str());
            if (!p.square) continue;
            app::bi::draw_rectangle(c, p.x + p.w - p.h, p.y + 1, p.x + p.w - 1, p.y + p.h, false);
            app::bi::draw_sprite_stretched_ext(c, 11, -1, p.x + p.w - p.h + 1, p.y + 2, p.h - 2, p.h - 2, 0x808080, 1);
            app::bi::draw_rectangle(c, p.x + 1, p.y + 1, p.x + p.w - 1, p.y + p.h - 1, true);
        }
        app::bi::surface_reset_target(c);
    }
    app::bi::draw_surface(c, surface, app::Of(month, v::x), app::Of(month, v::y) - V(T));
    if (selected.x >= 0) {
        app::bi::draw_set_colour(c, 0x2080E0);
        for (int k = -1; k <= 1; ++k)
            app::bi::draw_rectangle(c, selected.x - k, selected.y - k, selected.x + selected.w + k,
                                    selected.y + selected.h + k, true);
    }
}
// The loop's idle frame (a function of its own, so that a profile can be cut to it).
void MonthLoopIdle() {
    MonthLoop(true);
}
void BM_MonthViewFrameCppLoopIdle(benchmark::State& state) {
    const Job job{app::RoomMonth,
                  [] {
                      MonthFrameScene();
                      ReadPieces();
                      MonthLoop(false);
                  },
                  nullptr, MonthLoopIdle};
    Report(state, Timed("month loop idle", job, Reps(50)));
}
void BM_MonthViewFrameCppLoopRepaint(benchmark::State& state) {
    const Job job{app::RoomMonth,
                  [] {
                      MonthFrameScene();
                      ReadPieces();
                      MonthLoop(false);
                  },
                  nullptr, [] { MonthLoop(false); }};
    Report(state, Timed("month loop repaint", job, Reps(50)));
}
// The repaint's own calls, as the view made them: one repainted frame recorded, then issued again
// in every call.
void BM_MonthViewFrameCppLoopSameCalls(benchmark::State& state) {
    const Job job{app::RoomMonth,
                  [] {
                      MonthFrameWarm();
                      RecordFrames(
                          1, [] { app::SetOf(V(app::ob_month), v::update, true); }, MonthFramePasses);
                  },
                  nullptr, IssueNextFrame};
    Report(state, Timed("month loop same calls", job, Reps(50)));
    state.counters["draw_calls"] = counted[0];
}
// The sweep's own calls: the 50 frames of the sweep above recorded from the same warm scene with
// the same pointer places, then issued again frame by frame.
void BM_MonthViewFrameSweepSameCalls(benchmark::State& state) {
    const Job job{app::RoomMonth,
                  [] {
                      MonthFrameWarm();
                      int frame = 0;
                      RecordFrames(
                          Reps(50), [&frame] { MonthSweepPointer(++frame); }, MonthFramePasses);
                  },
                  nullptr, IssueNextFrame};
    Report(state, Timed("month sweep same calls", job, Reps(50)));
    state.counters["draw_calls"] = counted[0];
}
// The view's frames and its loop's by turns in one run of the planner, so that both meet the
// machine in the same seconds rather than in runs of their own seconds apart: `kTurns` turns of
// each side, `kTurnFrames` frames a turn, the side that goes first swapped every turn; the first
// turn of each side is the warm-up and not counted. Each frame is timed alone by the planner
// thread's CPU clock, its reset (the pointer moved, the repaint asked for) outside the timing.
// Hands back the mean CPU milliseconds a frame of each side (`counted` 0, 1), their ratio (2), the
// lowest and highest ratio of one turn of each (3, 4), and the page faults of the planner's thread
// a frame of each side (5, 6).
constexpr int kTurns = 11, kTurnFrames = 5;
struct Side {
    std::function<void(int)> reset; // before frame i, untimed; may be empty
    std::function<void(int)> frame; // frame i
};
void ByTurns(const Side& view, const Side& loop) {
    // QF_BENCH_TURNS: more turns, for a profile of the two sides.
    const char* asked = std::getenv("QF_BENCH_TURNS");
    const int turns = std::getenv("QF_BENCH_SMOKE") ? 2 : asked ? std::max(2, std::atoi(asked)) : kTurns;
    double spent[2] = {0, 0};
    long faults[2] = {0, 0};
    double lowest = INFINITY, highest = 0;
    for (int turn = 0; turn < turns; ++turn) {
        double turnSpent[2] = {0, 0};
        long turnFaults[2] = {0, 0};
        for (int order = 0; order < 2; ++order) {
            const int side = (order + turn) % 2;
            const Side& s = side == 0 ? view : loop;
            for (int k = 0; k < kTurnFrames; ++k) {
                const int i = turn * kTurnFrames + k;
                if (s.reset) s.reset(i);
                const long faultsBefore = ThreadFaults();
                const double start = ThreadSeconds();
                s.frame(i);
                turnSpent[side] += ThreadSeconds() - start;
                turnFaults[side] += ThreadFaults() - faultsBefore;
            }
        }
        if (turn == 0) continue;
        for (int side = 0; side < 2; ++side) spent[side] += turnSpent[side], faults[side] += turnFaults[side];
        const double ratio = turnSpent[0] / turnSpent[1];
        lowest = std::min(lowest, ratio), highest = std::max(highest, ratio);
    }
    const double frames = double((turns - 1) * kTurnFrames);
    counted[0] = spent[0] / frames * 1000, counted[1] = spent[1] / frames * 1000;
    counted[2] = spent[0] / spent[1];
    counted[3] = lowest, counted[4] = highest;
    counted[5] = double(faults[0]) / frames, counted[6] = double(faults[1]) / frames;
}
void ReportTurns(benchmark::State& state, double seconds) {
    Report(state, seconds);
    const char* const names[] = {"view_cpu_ms",    "loop_cpu_ms",      "ratio",           "turn_ratio_min",
                                 "turn_ratio_max", "view_page_faults", "loop_page_faults"};
    for (int k = 0; k < 7; ++k) state.counters[names[k]] = counted[k];
}
// Idle frames of the view and of `MonthViewFrameCppLoopIdle` by turns.
void BM_MonthViewFrameIdleByTurns(benchmark::State& state) {
    const Job job{app::RoomMonth,
                  [] {
                      MonthFrameWarm();
                      ReadPieces();
                      MonthLoop(false);
                  },
                  nullptr,
                  [] {
                      ByTurns({nullptr, [](int) { MonthFramePasses(); }}, {nullptr, [](int) { MonthLoopIdle(); }});
                  }};
    ReportTurns(state, Timed("month idle by turns", job, 1));
}
// Sweep frames of the view and of `MonthViewFrameSweepSameCalls` by turns: 50 frames recorded from
// the warm scene with the sweep's pointer places, then frame i of each side is recorded frame
// i mod 50, the view's with the pointer where that frame had it.
void BM_MonthViewFrameSweepByTurns(benchmark::State& state) {
    const Job job{
        app::RoomMonth,
        [] {
            MonthFrameWarm();
            int frame = 0;
            RecordFrames(
                50, [&frame] { MonthSweepPointer(++frame); }, MonthFramePasses);
        },
        nullptr,
        [] {
            const auto recorded = [](int i) { return std::size_t(i) % callFrames.size(); };
            ByTurns({[&recorded](int i) { MonthSweepPointer(int(recorded(i)) + 1); }, [](int) { MonthFramePasses(); }},
                    {nullptr, [&recorded](int i) {
                         const CallFrame& f = callFrames[recorded(i)];
                         Issue(f, 0, f.calls.size());
                     }});
        }};
    ReportTurns(state, Timed("month sweep by turns", job, 1));
}
// Repainted frames of the view and of `MonthViewFrameCppLoopSameCalls` by turns.
void BM_MonthViewFrameRepaintByTurns(benchmark::State& state) {
    const Job job{app::RoomMonth,
                  [] {
                      MonthFrameWarm();
                      RecordFrames(
                          1, [] { app::SetOf(V(app::ob_month), v::update, true); }, MonthFramePasses);
                  },
                  nullptr,
                  [] {
                      ByTurns(
                          {[](int) { app::SetOf(V(app::ob_month), v::update, true); }, [](int) { MonthFramePasses(); }},
                          {nullptr, [](int) { Issue(callFrames[0], 0, callFrames[0].calls.size()); }});
                  }};
    ReportTurns(state, Timed("month repaint by turns", job, 1));
}
// A click on the overflow label of a day with 200 bars opens its day window: the bars' copies made
// and laid out. `scheduler_runs` counts the scheduler's passes of one opening.
void BM_MonthDayWindowTwoHundredBars(benchmark::State& state) {
    static unsigned long long passes = 0;
    static int openings = 0;
    const Job job{app::RoomMonth,
                  [] {
                      qf::Ctx c = C();
                      app::bi::instance_destroy(c, app::ob_month_calendar_event);
                      const V month(app::ob_month);
                      const double day = app::Num(app::Of(month, v::view_start_date)) + 10;
                      V calendar = NewCalendar("a", false);
                      app::SetOf(calendar, v::show, true);
                      V rows = qf::NewArray();
                      for (int i = 0; i < 200; ++i)
                          qf::SetIndex(rows, i,
                                       Row(day, day, 480 + i, 540 + i, "event " + std::to_string(i), calendar));
                      SetRows(rows);
                      for (qf::With w(c, month); w.next();) app::bi::event_user(c, 0);
                      passes = 0, openings = 0;
                  },
                  [] {
                      qf::Ctx c = C();
                      const V month(app::ob_month);
                      for (qf::With w(c, V(app::ob_month_day_window)); w.next();) app::bi::event_user(c, 0);
                      app::SetOf(month, v::show_more, -1);
                      // The label of cell 10 (week row 1, column 3).
                      const double cw = app::Num(app::Of(month, v::w)) / 7, rh = app::Num(app::Of(month, v::h)) / 6;
                      PointerAt(app::Num(app::Of(month, v::x)) + 3.5 * cw, app::Num(app::Of(month, v::y)) + rh + 5);
                  },
                  [] {
                      qf::Ctx c = C();
                      const unsigned long long before = app::sched::Passes;
                      for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 11);
                      passes += app::sched::Passes - before;
                      ++openings;
                      int copies = 0;
                      for (qf::With w(c, V(app::ob_month_calendar_event_day_window)); w.next();) ++copies;
                      counted[0] = copies;
                      counted[1] = double(passes) / openings;
                  }};
    Report(state, Timed("month day window", job, Reps(10)));
    state.counters["copies"] = counted[0];
    state.counters["scheduler_runs"] = counted[1];
}
} // namespace calendar_bench

using namespace calendar_bench;

BENCHMARK(BM_ImportTenThousandEvents)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTenThousandEvents)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteFromTenThousandRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayPassThreeHundredBlocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthPassThreeHundredBlocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearPassTwentyCoursesTenThousandEvents)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameIdleAfterWarmPass)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameIdleSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameIdleBesideSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameScrolling)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameCppLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameCppLoopWithTargets)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameCppLoopSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthRebuildTenThousandRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthRebuildPlainLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearViewFrameIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearViewFrameRender)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearViewFrameCppLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesIdleSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesSweeping)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesSweepingSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesRepaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesRepaintSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesStretchDrag)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesStretchDragSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneDayDragImpactful)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneDayDragNeutral)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesPopupOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameSweep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameSweepSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameRepaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthFramesIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameCppLoopIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameCppLoopRepaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameCppLoopSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameIdleByTurns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameSweepByTurns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameRepaintByTurns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthDayWindowTwoHundredBars)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
