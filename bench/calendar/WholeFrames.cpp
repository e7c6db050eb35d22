// The calendar benchmark's rows that run whole frames of the planner (input, steps, every draw),
// for what needs the pointer.
//
// Sections:
//   Frame runner       the child's hook: pointer events, draw passes marked, calls issued again
//   Week frames        idle, sweeping, repaint, stretch drag, scrolled, one-day drags, the pop-up opened
//   Month frames       idle, sweep, repaint, idle with 400 bars, the C++ loops of their calls, the
//                      rows by turns
//   Month day window   opened over 200 bars
#include "CalendarBench.h"
#include "../ItemRow.h"

namespace calendar_bench {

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
    // Each counted frame's CPU time kept for its median and p99, and what the heap holds after a
    // full collection once the skipped frames are done against after the last frame
    // (`FrameFigures.h`).
    bool figures = false;
};
struct Framed {
    double ms = -1, allocations = -1, replans = -1, allocating = -1;
    // The loop's: the mean calls recorded and issued a frame, and those issued after their pass.
    double recorded = -1, issued = -1, late = -1;
    std::vector<std::pair<std::string, double>> figures;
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
        std::vector<double> frameMs;
        HeldFigures held;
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
                    if (job.figures && job.skip == 0) k.held = HeldAfterCollection();
                    k.lastCpu = ThreadCpuSeconds();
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
                    k.lastCpu = ThreadCpuSeconds();
                    k.lastRequests = MemoryManager_ThreadRequests();
                    IssueFrameStart(0);
                    return false;
                default: {
                    if (k.phase == 5) IssueFrameEnd(k.frame);
                    const double now = ThreadCpuSeconds();
                    const std::int64_t requests = MemoryManager_ThreadRequests();
                    if (k.frame >= job.skip) {
                        k.cpu += now - k.lastCpu;
                        k.requests += requests - k.lastRequests;
                        if (requests != k.lastRequests) ++k.allocating;
                        if (job.figures) k.frameMs.push_back((now - k.lastCpu) * 1000);
                    }
                    ++k.frame;
                    if (job.figures && k.frame == job.skip) k.held = HeldAfterCollection();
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
                        if (job.figures)
                            for (const auto& [key, value] : FrameCounters(k.frameMs, k.held, HeldAfterCollection()))
                                p.Put(key, std::to_string(value));
                        p.Put("allocating", std::to_string(k.allocating));
                        if (job.sameCalls) {
                            replaying = false;
                            p.Put("issued", V(double(issued) / k.frame));
                            p.Put("late", V(lateCalls / k.frame));
                        }
                        return true;
                    }
                    if (k.phase == 5) {
                        k.lastCpu = ThreadCpuSeconds();
                        k.lastRequests = MemoryManager_ThreadRequests();
                        IssueFrameStart(k.frame);
                        return false;
                    }
                    if (job.input) job.input(k.frame);
                    if (job.sameCalls) callFrames.emplace_back();
                    k.lastCpu = ThreadCpuSeconds();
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
    if (job.figures)
        for (const auto& [key, unused] : FrameCounters({0}, {}, {}))
            out.figures.emplace_back(key, std::stod(r.First(key)));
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
    for (const auto& [key, value] : f.figures) state.counters[key] = value;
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
// The week with 200 events of a shown calendar over its seven days and one manual course of 200
// items dated over them, planned by the scheduler: 200 work blocks in the course-work panel. The
// panel scrolls 2 pixels a frame down 100 and back, for 1,000 frames after 20 to settle.
void ScrolledWeek() {
    V calendar = NewCalendar("a", false);
    app::SetOf(calendar, v::show, true);
    const double start = app::Num(app::Of(V(app::ob_days), v::view_start_date));
    V rows = qf::NewArray();
    for (int i = 0; i < 200; ++i)
        qf::SetIndex(
            rows, i,
            Row(start + i % 7, start + i % 7, 480 + i % 500, 540 + i % 500, "event " + std::to_string(i), calendar));
    SetRows(rows);
    V course = Make(app::ob_course);
    V content = qf::NewArray();
    for (int i = 0; i < 200; ++i) {
        qf::SetIndex(content, i,
                     planner_bench::ItemRow("Exercise " + std::to_string(i),
                                            "Read the section and answer its questions", 10, start + i % 7));
    }
    for (const auto& [field, value] :
         {std::pair{&v::unique_id, V("c1")}, std::pair{&v::course_name, V("Biology")},
          std::pair{&v::color, V(0x2060C0)}, std::pair{&v::schedule_type, V("manual")},
          std::pair{&v::course_start, V(start - 30)}, std::pair{&v::course_end, V(start + 30)},
          std::pair{&v::course_content, content}, std::pair{&v::course_assignments_per_day, V(200 / 7 + 1)}})
        app::SetOf(course, *field, value);
    // The course as the side panel lists it, for the scheduler.
    app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, "", course})}));
    app::sched::SaveCoursesHook = [](const qf::Ctx&) {};
    qf::Ctx c = C();
    qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
    qf::CallScript(c, &qfl_Script_sc_rm_calendar_days_arrange_objects);
    app::SetOf(V(app::ob_days_top), v::update, true);
    for (qf::With w(c, V(app::ob_days_top)); w.next();) app::bi::event_user(c, 0);
}
void BM_WeekScrolled200Blocks1000Frames(benchmark::State& state) {
    FrameJob job;
    job.skip = 20;
    job.frames = job.skip + FramesToMeasure(1000);
    job.figures = true;
    job.setUp = ScrolledWeek;
    job.input = [](int i) {
        const int k = i % 100;
        const V bottom(app::ob_days_bottom);
        app::SetOf(bottom, v::draw_y_offset, -2 * (k < 50 ? k : 100 - k));
        app::SetOf(bottom, v::update, true);
    };
    ReportFrames(state, RunFrames("week scrolled 1000 frames", job));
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

// The month room with 300 bars (`bars`) of one shown calendar over the 42 days (a fifth over three days, a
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
void MonthFrameScene(int bars = 300) {
    qf::Ctx c = C();
    app::bi::instance_destroy(c, app::ob_month_calendar_event);
    const V month(app::ob_month);
    const double start = app::Num(app::Of(month, v::view_start_date));
    V calendar = NewCalendar("a", false);
    app::SetOf(calendar, v::show, true);
    app::SetOf(calendar, v::color, 0x2080E0);
    V rows = qf::NewArray();
    for (int i = 0; i < bars; ++i) {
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

// The same scene with 400 bars, idle for 1,000 frames after 20 to settle.
void BM_MonthIdle400Bars1000Frames(benchmark::State& state) {
    FrameJob job;
    job.room = app::RoomMonth;
    job.view = app::ob_month;
    job.skip = 20;
    job.frames = job.skip + FramesToMeasure(1000);
    job.figures = true;
    job.setUp = [] { MonthFrameScene(400); };
    ReportFrames(state, RunFrames("month idle 1000 frames", job));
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
                const double start = ThreadCpuSeconds();
                s.frame(i);
                turnSpent[side] += ThreadCpuSeconds() - start;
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
