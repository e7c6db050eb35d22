// Whole frames of the planner's modal windows and bars inside the running planner (its data file):
// the settings window open on each of its six pages, idle and while it is dragged (a layout pass
// every frame), a question dialog over the dashboard, the student wizard's picture page with its
// spinner turning, and the month view with the menu bar's first dropdown open. A frame is the
// runner's own: the begin step, step and end step passes, then the whole draw of the room's layers
// into the application surface and the window. Beside each, in the same run, a plain C++ loop
// issues the very drawing calls that frame made (recorded once from the built-in table, replayed
// straight to the built-ins' functions) into the application surface, then shows that surface.
// Counted after a warm-up: render-target switches (the surfaces rendered again) and this thread's
// allocations per frame. The planner starts in this process; each scene is set up in its room and
// its benchmarks run there in one step.
#include "PlannerBench.h"
#include "ThreadCpu.h"

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using planner_bench::C;
using qf::V;

qf::Var options_index{"options_index"}, save_loading{"save_loading"}, selected_1{"selected_1"},
    selected_2{"selected_2"}, selected{"selected"}, navigation_id{"navigation_id"}, window_title{"window_title"},
    window_color{"window_color"}, lists{"temp_list_of_ccs_ordered"}, type{"type"}, button_0{"button_0"},
    button_1{"button_1"}, text{"text"}, items{"items"}, update{"update"}, next_id{"next_id"}, name_id{"name_id"},
    text_actual{"text_actual"}, pressed{"pressed"};
qf::Var applicationSurface{"application_surface"};
qf::Builtin<> surfaceSave{"surface_save"};

// ---- The drawing built-ins, counted and, while recording, kept call by call.

struct Original {
    BuiltinFunction function = nullptr;
    std::string name;
};
std::map<const BuiltinFunctionEntry*, Original> g_originals;
long g_targets = 0;
bool g_recording = false, g_counting = true;
struct Call {
    BuiltinFunction function;
    bool creates, target, namesSurface;
    std::vector<V> args;
    V result;
};
std::vector<Call> g_calls;

bool Drawing(const std::string& name) {
    return name.rfind("draw_", 0) == 0 || name.rfind("surface_", 0) == 0 || name.rfind("shader_", 0) == 0 ||
           name.rfind("gpu_", 0) == 0 || name == "string_width" || name == "string_height" ||
           name == "string_height_ext" || name == "string_width_ext";
}
void Counting(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const Original& o = g_originals[Function_CurrentEntry];
    o.function(result, self, other, argc, args);
    if (o.name == "surface_set_target" && g_counting) ++g_targets;
    if (!g_recording) return;
    Call call{o.function,
              o.name == "surface_create",
              o.name == "surface_set_target",
              o.name == "surface_set_target" || o.name == "surface_free" || o.name.rfind("draw_surface", 0) == 0 ||
                  o.name == "surface_exists" || o.name == "surface_get_width" || o.name == "surface_get_height",
              {},
              V(result)};
    for (int i = 0; i < argc; ++i) call.args.push_back(V(args[i]));
    g_calls.push_back(std::move(call));
}
void WrapDrawing() {
    for (int i = 0; i < g_FunctionCount; ++i) {
        BuiltinFunctionEntry* e = &g_FunctionTable[i];
        if (!e->name || !Drawing(e->name) || g_originals.count(e)) continue;
        g_originals[e] = {e->function, e->name};
        e->function = &Counting;
    }
}

// ---- A frame of the runner, and the plain loop of its drawing calls.

// The scenes run inside one step of the runner, so each measured frame is closed as the runner
// closes one it does not present, and the next opened: the vertex ring's buffers are taken again
// and the frame recorder's call list starts empty, as in the running program. Without this the
// ring gains a buffer whenever it is full and the call list grows over all the frames.
void EndFrame() {
    GR_FinishFrame();
    GLRecorder_EndFrame();
    GR_BeginFrame();
}
void Frame() {
    planner_bench::State& s = planner_bench::The();
    s.defaultStep(1);
    s.defaultStep(0);
    s.defaultStep(2);
    g_RunServices.layerDrawAll();
    EndFrame();
}
void Record() {
    g_calls.clear();
    g_recording = true;
    Frame();
    g_recording = false;
}
// The kept calls issued again to the built-ins' own functions, into the application surface; a
// surface the frame made is made again, the later calls pointed at it, and freed at the end.
void Plain() {
    const qf::Ctx c = C();
    g_counting = false;
    const V app = qf::BuiltinGet(c, applicationSurface);
    app::bi::surface_set_target(c, app);
    std::vector<std::pair<double, V>> made;
    RValue argv[16];
    for (const Call& call : g_calls) {
        const int n = std::min<int>(int(call.args.size()), 16);
        for (int i = 0; i < n; ++i)
            std::memcpy(static_cast<void*>(&argv[i]), &call.args[static_cast<std::size_t>(i)].raw(), sizeof(RValue));
        for (int i = n; i < 16; ++i) argv[i].InitUndefined();
        if (call.namesSurface && n > 0)
            for (const auto& [was, now] : made)
                if (was == app::Num(call.args[0]))
                    std::memcpy(static_cast<void*>(&argv[0]), &now.raw(), sizeof(RValue));
        RValue result;
        result.InitUndefined();
        call.function(result, nullptr, nullptr, n, argv);
        if (call.target) ++g_targets;
        V kept = V::Adopt(result);
        if (call.creates) made.emplace_back(app::Num(call.result), kept);
    }
    app::bi::surface_reset_target(c);
    for (const auto& [was, now] : made)
        if (app::bi::surface_exists(c, now).truthy()) app::bi::surface_free(c, now);
    app::bi::draw_surface(c, app, 0, 0);
    EndFrame();
    g_counting = true;
}

// What changes before each frame (a drag's new place), none by default.
void (*g_before)(int) = nullptr;
int g_frame = 0;
struct Measured {
    std::string name;
    double ms = 0, allocations = 0, targets = 0;
};
std::vector<Measured> g_rows;
// The frames of one side, in rounds after a warm-up: the thread's CPU time, allocations and
// render-target switches per frame, from the round of least time.
void Measure(const std::string& name, void (*frame)()) {
    const int frames = planner_bench::Smoke() ? 5 : 60, rounds = planner_bench::Smoke() ? 1 : 3;
    for (int warm = 0; warm < 20; ++warm) {
        if (g_before) g_before(g_frame++);
        frame();
    }
    Measured best{name, 1e9, 0, 0};
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t first = MemoryManager_ThreadRequests();
        const long targets = g_targets;
        const double t0 = ThreadCpuSeconds();
        for (int k = 0; k < frames; ++k) {
            if (g_before) g_before(g_frame++);
            frame();
        }
        const double ms = (ThreadCpuSeconds() - t0) * 1000 / frames;
        // Read before the row is made: copying a long row name is an allocation of its own.
        const std::int64_t requests = MemoryManager_ThreadRequests() - first;
        if (ms < best.ms) best = {name, ms, double(requests) / frames, double(g_targets - targets) / frames};
    }
    g_rows.push_back(best);
}
__attribute__((noinline)) void TraceFrameBegin() {
    asm volatile("");
}
__attribute__((noinline)) void TraceFrameEnd() {
    asm volatile("");
}
// A scene's two rows: its frames, then the plain loop of the calls one of them made.
void Scene(const std::string& name, void (*before)(int)) {
    g_before = before;
    for (int i = 0; i < 5; ++i) {
        if (before) before(g_frame++);
        Frame();
    }
    if (before) before(g_frame++);
    Record();
    // QF_BENCH_SAVE_FRAMES=<folder>: the recorded frame as <row>.png there, to look at.
    if (const char* folder = std::getenv("QF_BENCH_SAVE_FRAMES")) {
        const qf::Ctx c = C();
        const std::string file = name + ".png";
        surfaceSave(c, qf::BuiltinGet(c, applicationSurface), file.c_str());
        // The file lands in the save area, which goes with the run.
        std::error_code ec;
        for (const auto& from : {planner_bench::SaveFolder() / file, std::filesystem::current_path() / file})
            if (std::filesystem::exists(from, ec))
                std::filesystem::copy_file(from, std::filesystem::path(folder) / file,
                                           std::filesystem::copy_options::overwrite_existing, ec);
    }
    // QF_BENCH_TRACE_FRAME=<row>: a round of that row's frames (60) between two markers, for a
    // debugger to list its allocations (break on TraceFrameBegin, then on the allocator); the
    // occasional ones show only over many frames.
    if (const char* traced = std::getenv("QF_BENCH_TRACE_FRAME"); traced && name == traced) {
        TraceFrameBegin();
        for (int k = 0; k < 60; ++k) {
            if (before) before(g_frame++);
            Frame();
        }
        TraceFrameEnd();
    }
    Measure(name, &Frame);
    Measure("plain_cpp_" + name, &Plain);
    g_before = nullptr;
}
// The rows measured in the scenes, reported through the benchmark library.
void Report(benchmark::State& state, const Measured& m) {
    for (auto _ : state) state.SetIterationTime(m.ms / 1000);
    state.counters["allocs_per_frame"] = m.allocations;
    state.counters["targets_per_frame"] = m.targets;
}
void ReportAndEnd() {
    for (const Measured& m : g_rows)
        benchmark::RegisterBenchmark(m.name.c_str(), [m](benchmark::State& state) { Report(state, m); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    planner_bench::RunRegisteredAndEnd();
}

// ---- The scenes.

V Window() {
    return app::Of(V(app::ob_window), v::id);
}
double g_x0 = 0;
// The window dragged back and forth by 3 pixels a frame, one layout pass each, as a drag step does.
void Drag(int n) {
    const int k = n % 20, d = k < 10 ? k : 20 - k;
    const V window = Window();
    app::SetOf(window, v::x, V(g_x0 - 3 * d));
    const qf::Ctx c = C();
    qf::Ctx in = c;
    for (qf::With w(in, window); w.next();) app::bi::event_user(in, 3);
}
void SettingsPages() {
    const V window = Window();
    g_x0 = app::Num(app::Of(window, v::x));
    const V list = app::Of(window, navigation_id);
    const int pages = qf::Length(app::Of(list, items));
    const char* names[] = {"interface", "time", "skew", "grading", "share", "permissions"};
    for (int page = 0; page < pages && page < 6; ++page) {
        // As a press on the list leaves it: the item selected and the list drawn again.
        app::SetOf(list, selected, page);
        app::SetOf(list, update, true);
        const qf::Ctx c = C();
        qf::Ctx in = c;
        for (qf::With w(in, window); w.next();) app::bi::event_user(in, 1);
        Scene(std::string("settings_") + names[page] + "_idle", nullptr);
        Scene(std::string("settings_") + names[page] + "_dragged", &Drag);
        Drag(0);
    }
}
void Question() {
    const V q = app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_question);
    app::SetOf(q, text, "Delete this course? Its items and its files go with it.");
    app::SetOf(q, type, "delete_course");
    app::SetOf(app::Of(q, button_0), text, "Yes");
    app::SetOf(app::Of(q, button_1), text, "No");
}

// The scenes in turn: set up at the first step in a room, measured a few steps later.
void Hook(CInstance* controller) {
    static int phase = 0, wait = 0;
    planner_bench::g_controller = controller;
    if (!controller) return;
    const qf::Ctx c = C();
    const V room = app::CurrentRoom(c);
    auto settled = [&](int want, int object) {
        if (room != V(want) || !app::Exists(c, object)) return false;
        return ++wait > 10;
    };
    auto next = [&](int to) {
        wait = 0;
        ++phase;
        app::bi::room_goto(c, to);
    };
    if (phase == 0 && room == V(app::RoomLogin)) {
        planner_bench::UseAccount("ann@x.org");
        WrapDrawing();
        V shared = qf::NewArray();
        for (int i = 0; i < 2; ++i) {
            V row = qf::NewArray();
            qf::SetIndex(row, 0, i ? "Home" : "School");
            qf::SetIndex(row, 1, 0);
            qf::SetIndex(row, 2, app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar));
            qf::SetIndex(shared, i, row);
        }
        const V persistent(app::ob_persistent);
        app::SetOf(persistent, lists, shared);
        app::SetOf(persistent, window_title, "Settings");
        app::SetOf(persistent, window_color, app::G(v::accent));
        qf::CallScript(c, &qfl_Script_sc_goto_room_overlay, app::RoomSettings);
        phase = 1;
    } else if (phase == 1 && settled(app::RoomSettings, app::ob_window)) {
        SettingsPages();
        next(app::RoomDashboard);
    } else if (phase == 2 && settled(app::RoomDashboard, app::ob_persistent)) {
        // The dashboard alone first: what the dialog adds is the difference.
        if (wait == 11) Scene("dashboard_alone", nullptr);
        if (wait == 12) Question();
        if (wait < 16) return;
        Scene("question_over_dashboard", nullptr);
        next(app::RoomStudentWizard);
    } else if (phase == 3 && settled(app::RoomStudentWizard, app::ob_student_wizard)) {
        // "Next" pressed twice, a name typed between, as the wizard's own buttons leave it; then a
        // picture loading.
        const V wizard(app::ob_student_wizard);
        const V forward = app::Of(wizard, next_id);
        if (wait == 11 || wait == 13) {
            app::SetOf(app::Of(wizard, name_id), text_actual, "Ann");
            app::SetOf(forward, pressed, true);
        }
        if (wait < 16) return;
        app::SetOf(wizard, save_loading, true);
        Scene("wizard_picture_page_spinner", nullptr);
        next(app::RoomMonth);
    } else if (phase == 4 && settled(app::RoomMonth, app::ob_toolbar_text)) {
        const V bar(app::ob_toolbar_text);
        Scene("month_menu_closed", nullptr);
        app::SetOf(bar, selected_1, 0);
        app::SetOf(bar, selected_2, 1);
        Scene("month_menu_open", nullptr);
        phase = 5;
        ReportAndEnd();
    }
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_windows", argc, argv, &Hook);
}
