// The calendar benchmark's rows whose frames are recorded and issued again, beside the plain C++
// loops of the same calls; apart from the whole frames, which reuse the recording.
//
// Sections:
//   The recording      the draw calls taken from measured frames and issued again
//   Calendar rows      the feed read and published, rows removed, the day, month and year passes
//   Year view frames   idle, rendered, and the C++ loop of its calls
//   Week view frames   idle, scrolling, and the C++ loops of its calls
//   Month rebuild      over 10,000 rows, beside a plain loop selecting the same rows
#include "CalendarBench.h"

namespace calendar_bench {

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
// In the month view: the feed's text does not depend on the room, and the runs' account is a
// student's, whom the dashboard sends on to the month view (a wait for the dashboard never ended).
void BM_ExportTenThousandEvents(benchmark::State& state) {
    const Job job{app::RoomMonth, [] { SetRows(ManyRows(NewCalendar("a", true), NewCalendar("b", true))); }, nullptr,
                  [] { benchmark::DoNotOptimize(app::PublishedFeed(C())); }};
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
                          const double start = ThreadCpuSeconds();
                          side ? IssueIdleFrame() : IdleViewFrame();
                          const double end = ThreadCpuSeconds();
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

} // namespace calendar_bench
