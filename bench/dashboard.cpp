// The dashboard's pages inside the running planner: the today page of 8 students x 25 blocks
// rendered as a hovered panel renders it every frame (and once with 2,000 equal blocks, 2,000
// lanes), the assignments page of 2,000 rows while it scrolls, 200 rings a frame, and the data scripts over 50 students
// x 20 course files x 50 items. Beside each drawer, a plain C++ loop issues the very drawing calls the drawer made
// (recorded once from the built-in table and replayed through the built-ins' own functions); beside the data scripts, a
// plain C++ loop reads and decodes the same files with json-c. Reported per frame (or per run of the data scripts):
// milliseconds, surfaces created and allocation requests after a warm-up. The assignments page also scrolls for 1,000
// frames (`FrameFigures.h`), over its 2,000 rows and over the 50 x 20 x 50 files (50,000 items): each frame's CPU time
// at p99 and what stays held after them. The planner starts in this process; the benchmarks run in its first step in
// the sign-in room, then the planner ends.
#include "FrameFigures.h"
#include "PlannerBench.h"
#include "app/Planner.h"
#include "app/dashboard/Dashboard.h"

#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

#include <json-c/json.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using planner_bench::C;
using planner_bench::Smoke;
using qf::V;

V Array(std::initializer_list<V> items) {
    V a = qf::NewArray();
    int i = 0;
    for (const V& x : items) qf::SetIndex(a, i++, x);
    return a;
}
V Make(int object) {
    return app::bi::instance_create_layer(C(), 0, 0, "la_10", object);
}

// ---- Students and their files.

struct Group {
    V rows;
    std::vector<std::string> files; // every course file written, for the C++ decoder
};
std::string Item(int i, double day, double start) {
    char text[256];
    std::snprintf(text, sizeof text, "[\"Item %d\",\"\",1,0,1,\"\",0,0,0,%d,\"\",%.0f,%.0f,%.0f]", i,
                  i % 3 ? -1 : 70 + i % 30, day, start, start + 40);
    return text;
}
// `students` students of `files` course files of `items` items each, dated around today.
Group Students(const char* prefix, int students, int files, int items, bool allToday) {
    qf::Ctx c = C();
    Group g;
    g.rows = qf::NewArray();
    // A group waits in this program's variables while another is shown, and the collector does
    // not see them (native values are no roots): its rows are pinned, or a full collection frees
    // them and showing the group again hands the planner freed memory.
    GC_PinObject(ObjectValue_ArrayHolder(&g.rows.raw()));
    const double today = app::Num(app::G(v::today));
    for (int s = 0; s < students; ++s) {
        const std::string user = std::string(prefix) + std::to_string(s) + "@x.org";
        V record = Make(app::ob_student);
        app::SetOf(record, v::name, V(("Student " + std::to_string(s)).c_str()));
        app::SetOf(record, v::username, V(user.c_str()));
        app::SetOf(record, v::color, 0x3080E0 + s * 0x10);
        app::SetOf(record, v::show, true);
        qf::SetIndex(g.rows, s, Array({app::Of(record, v::name), "Nothing", record, true}));
        std::filesystem::create_directories(planner_bench::SaveFolder() / user);
        for (int f = 0; f < files; ++f) {
            std::string json = "{\"settings\":{\"main\":[\"Course " + std::to_string(f) + "\",0," +
                               std::to_string(int(today) - 20) + "]},\"content\":{";
            for (int i = 0; i < items; ++i) {
                const double day = allToday ? today : today - 25 + (i * 7 + f) % 50;
                json += (i ? "," : "") + std::string("\"") + std::to_string(i) +
                        "\":" + Item(i, day, 480 + (i * 37 + s * 11) % 540);
            }
            json += "}}";
            const std::string name = "c" + std::to_string(f) + ".course";
            const std::filesystem::path path = planner_bench::SaveFolder() / user / name;
            std::ofstream(path) << json << "\n";
            g.files.push_back(path.string());
            qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files,
                           app::Cat(V(user.c_str()), app::G(v::slash), name.c_str()));
        }
    }
    return g;
}
void Show(const Group& g) {
    app::SetOf(V(app::ob_calendar_course_selector), v::list, g.rows);
}

// ---- Counting and recording the built-ins.

struct Original {
    BuiltinFunction function = nullptr;
    const char* name = nullptr;
};
std::map<const BuiltinFunctionEntry*, Original> g_originals;
long g_surfacesCreated = 0;
bool g_recording = false;
struct Call {
    BuiltinFunction function;
    bool createsSurface, takesSurface;
    std::vector<V> args;
    V result;
};
std::vector<Call> g_calls;

bool Drawing(const std::string& name) {
    return name.rfind("draw_", 0) == 0 || name.rfind("surface_", 0) == 0 || name.rfind("shader_", 0) == 0 ||
           name == "string_width" || name == "string_height" || name == "string_height_ext";
}
void Wrapper(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const Original& o = g_originals[Function_CurrentEntry];
    const std::string name = o.name;
    o.function(result, self, other, argc, args);
    if (name == "surface_create") ++g_surfacesCreated;
    if (!g_recording) return;
    Call call{o.function,
              name == "surface_create",
              name == "surface_set_target" || name == "surface_free" || name == "draw_surface" ||
                  name == "surface_exists" || name == "surface_get_width" || name == "surface_get_height",
              {},
              V(result)};
    for (int i = 0; i < argc; ++i) call.args.push_back(V(args[i]));
    g_calls.push_back(std::move(call));
}
// Every drawing built-in through the wrapper (which counts surfaces and, while recording, keeps
// each call).
void WrapDrawing() {
    for (int i = 0; i < Function_Count(); ++i) {
        BuiltinFunctionEntry* e = &g_FunctionTable[i];
        if (!e->name || !Drawing(e->name) || g_originals.count(e)) continue;
        g_originals[e] = {e->function, e->name};
        e->function = &Wrapper;
    }
}
// The recorded calls issued again straight to the built-ins' functions; the surfaces the drawer
// made are made again and the later calls pointed at the new ones.
void Replay() {
    std::map<double, V> made;
    RValue argv[16];
    for (const Call& call : g_calls) {
        const int n = std::min<int>(int(call.args.size()), 16);
        // Raw copies, as a call through the table hands them; the slots past the count read undefined.
        for (int i = 0; i < n; ++i)
            std::memcpy(static_cast<void*>(&argv[i]), &call.args[static_cast<std::size_t>(i)].raw(), sizeof(RValue));
        for (int i = n; i < 16; ++i) argv[i].InitUndefined();
        if (call.takesSurface && n > 0) {
            auto it = made.find(app::Num(call.args[0]));
            if (it != made.end()) std::memcpy(static_cast<void*>(&argv[0]), &it->second.raw(), sizeof(RValue));
        }
        RValue result;
        result.InitUndefined();
        call.function(result, nullptr, nullptr, n, argv);
        V kept = V::Adopt(result);
        if (call.createsSurface) {
            made[app::Num(call.result)] = kept;
            ++g_surfacesCreated;
        }
    }
}

// ---- Timing.

template <class F> void Timed(benchmark::State& state, F&& body) {
    body(); // warm-up
    std::vector<double> ms;
    long surfaces = 0;
    std::int64_t requests = 0;
    for (auto _ : state) {
        const long s0 = g_surfacesCreated;
        const std::int64_t r0 = MemoryManager_ThreadRequests();
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const auto t1 = std::chrono::steady_clock::now();
        requests += MemoryManager_ThreadRequests() - r0;
        surfaces += g_surfacesCreated - s0;
        const double x = std::chrono::duration<double, std::milli>(t1 - t0).count();
        ms.push_back(x);
        state.SetIterationTime(x / 1000);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["surfaces"] = double(surfaces) / double(ms.size());
    state.counters["allocations"] = double(requests) / double(ms.size());
}

V g_target;
// A drawer's frame: the panel's Draw Begin as it renders, the target cleared and the drawer run
// with the panel as self. Answers what the drawer answers (the y below its last row).
V DrawPanel(const V& panel, CompiledScript drawer, const V& offset) {
    qf::Ctx c = C();
    app::bi::surface_set_target(c, g_target);
    app::bi::draw_clear(c, app::G(v::primary));
    V end;
    for (qf::With w(c, panel); w.next();) end = qf::CallScript(c, drawer, panel, offset);
    app::bi::surface_reset_target(c);
    return end;
}
void Record(const std::function<void()>& frame) {
    g_calls.clear();
    g_recording = true;
    frame();
    g_recording = false;
}
void ReplayFrame() {
    qf::Ctx c = C();
    app::bi::surface_set_target(c, g_target);
    Replay();
    app::bi::surface_reset_target(c);
}

V Panel(const char* kind, CompiledScript data) {
    qf::Ctx c = C();
    V panel = Make(app::ob_surface_scrollable);
    app::SetOf(panel, v::version, kind);
    for (const auto& [field, value] : {std::pair<const qf::Var*, V>{&v::x, 0}, {&v::y, 0}, {&v::w, 1000}, {&v::h, 600}})
        app::SetOf(panel, *field, value);
    app::SetOf(V(app::ob_dashboard), v::surface_scrollable_id, panel);
    for (qf::With w(c, panel); w.next();) qf::CallScript(c, data);
    return panel;
}

Group g_small, g_large;
V g_today, g_assignments, g_lanes;

// 2,000 equal events of one student on the shown day: 2,000 lanes.
V LanesPanel() {
    qf::Ctx c = C();
    const double D = app::Num(app::G(v::today));
    V panel = Make(app::ob_surface_scrollable);
    for (const auto& [field, value] : {std::pair<const qf::Var*, V>{&v::x, 0}, {&v::y, 0}, {&v::w, 1000}, {&v::h, 600}})
        app::SetOf(panel, *field, value);
    V entries = qf::NewArray();
    for (int i = 0; i < (Smoke() ? 50 : 2000); ++i) {
        V list = app::bi::ds_list_create(c);
        for (const V& x : {V(D), V(D), V(600), V(700), V("E"), V("")}) app::bi::ds_list_add(c, list, x);
        qf::SetIndex(entries, i, Array({0, "p", "neutral_events", 0x3080E0, 1, list}));
    }
    app::SetOf(panel, v::today_array, entries);
    app::SetOf(panel, v::settings_array,
               Array({Array({0, qf::NewArray(), Array({false, false, false, false, false, false, false}), 540, 960})}));
    return panel;
}

void BM_Today(benchmark::State& state) {
    Timed(state, [] { DrawPanel(g_today, &qfl_Script_sc_draw_dashboard_today, 0); });
}
void BM_Lanes(benchmark::State& state) {
    Timed(state, [] { DrawPanel(g_lanes, &qfl_Script_sc_draw_dashboard_today, 0); });
}
void BM_TodayCalls(benchmark::State& state) {
    Record([] { DrawPanel(g_today, &qfl_Script_sc_draw_dashboard_today, 0); });
    state.counters["calls"] = double(g_calls.size());
    Timed(state, ReplayFrame);
}
int g_scroll = 0;
// The height of the rows the drawer drew last (it answers the y below them).
double g_rowsHeight = 0;
// `panel` moved 37 pixels down its rows, back at the top after the last.
void ScrollPanel(const V& panel) {
    g_scroll = (g_scroll + 37) % int(std::max(1.0, g_rowsHeight - 600));
    g_rowsHeight = app::Num(DrawPanel(panel, &qfl_Script_sc_draw_dashboard_assignments, -g_scroll)) + g_scroll;
}
void ScrollFrame() {
    ScrollPanel(g_assignments);
}
void BM_Assignments(benchmark::State& state) {
    Timed(state, ScrollFrame);
}
void BM_AssignmentsCalls(benchmark::State& state) {
    Record(ScrollFrame);
    state.counters["calls"] = double(g_calls.size());
    Timed(state, ReplayFrame);
}
// The page scrolled for 1,000 frames over the side panel's `group`, each frame ended as the
// runner ends one.
V g_allItems;
void ScrollFrames(benchmark::State& state, const Group& group, const V& panel) {
    Show(group);
    app::SetOf(V(app::ob_dashboard), v::surface_scrollable_id, panel);
    // The filter's rows of this panel.
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_dashboard)); w.next();)
        qf::CallScript(c, &qfl_Script_sc_dashboard_assignments_button_titles);
    g_scroll = 0;
    g_rowsHeight = app::Num(DrawPanel(panel, &qfl_Script_sc_draw_dashboard_assignments, 0));
    FrameFigures(state, 1000, [&panel](int) {
        ScrollPanel(panel);
        planner_bench::NextFrame();
    });
    state.counters["entries"] = qf::Length(app::Of(panel, v::assignments_array));
    state.counters["rows_px"] = g_rowsHeight;
    // The rows that hold a grade field after the frames: those in view.
    const V fields = app::Of(panel, v::assignments_grade_id_array);
    int held = 0;
    for (int i = 0; i < qf::Length(fields); ++i) held += app::At(fields, i) != V(app::dash::kNoWidget);
    state.counters["rows_with_widgets"] = held;
    Show(g_small);
}
Group g_rows;
void BM_AssignmentsFrames(benchmark::State& state) {
    ScrollFrames(state, g_rows, g_assignments);
}
void BM_AllItemsFrames(benchmark::State& state) {
    ScrollFrames(state, g_large, g_allItems);
}
void Rings() {
    qf::Ctx c = C();
    app::bi::surface_set_target(c, g_target);
    for (int i = 0; i < 200; ++i)
        qf::CallScript(c, &qfl_Script_sc_draw_progress_circle, 30 + (i % 20) * 48, 30 + (i / 20) * 56, 20,
                       Array({0.3 + (i % 7) * 0.05, 1}), Array({0x3080E0, 0x40A040}), "");
    app::bi::surface_reset_target(c);
}
void BM_Rings(benchmark::State& state) {
    Timed(state, Rings);
}
void BM_RingsCalls(benchmark::State& state) {
    Record(Rings);
    state.counters["calls"] = double(g_calls.size());
    Timed(state, ReplayFrame);
}

// The data scripts of one page over the large group, each run in a panel that is then destroyed.
void DataRun(const char* kind, CompiledScript data) {
    qf::Ctx c = C();
    V panel = Panel(kind, data);
    if (std::string(kind) == "assignments")
        for (qf::With w(c, V(app::ob_dashboard)); w.next();)
            qf::CallScript(c, &qfl_Script_sc_dashboard_assignments_button_titles);
    for (qf::With w(c, panel); w.next();) app::bi::instance_destroy(c);
}
void BM_Data(benchmark::State& state, const char* kind, CompiledScript data) {
    Show(g_large);
    Timed(state, [kind, data] { DataRun(kind, data); });
    Show(g_small);
}
// The same course files read and decoded in plain C++: each file's text read, parsed by json-c,
// every item's slots visited.
void BM_DecodeCpp(benchmark::State& state) {
    Timed(state, [] {
        double sum = 0;
        for (const std::string& path : g_large.files) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            json_object* root = json_tokener_parse(text.str().c_str());
            json_object* content = nullptr;
            if (root && json_object_object_get_ex(root, "content", &content)) {
                json_object_object_foreach(content, key, item) {
                    (void)key;
                    for (std::size_t k = 0; k < json_object_array_length(item); ++k)
                        sum += json_object_get_double(json_object_array_get_idx(item, k));
                }
            }
            json_object_put(root);
        }
        benchmark::DoNotOptimize(sum);
    });
}

// The values this program keeps, let go while the planner runs: their destructors would
// otherwise run at exit, after the runtime has freed what they refer to.
void LetGo() {
    for (Group* g : {&g_small, &g_rows, &g_large}) {
        if (g->rows.kind() == VALUE_ARRAY) GC_UnpinObject(ObjectValue_ArrayHolder(&g->rows.raw()));
        *g = Group{};
    }
    for (V* v : {&g_today, &g_assignments, &g_lanes, &g_allItems, &g_target}) *v = V();
    g_calls.clear();
}

void RunBenchmarks() {
    qf::Ctx c = C();
    planner_bench::UseAccount("ann@x.org");
    if (!app::Exists(c, app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
    if (!app::Exists(c, app::ob_dashboard)) Make(app::ob_dashboard);
    app::SetOf(V(app::ob_dashboard), v::filter, "all");
    try {
        g_small = Students("t", 8, 1, Smoke() ? 5 : 25, true);
        g_rows = Students("a", 8, 1, Smoke() ? 20 : 250, false);
        g_large = Students("d", Smoke() ? 5 : 50, Smoke() ? 2 : 20, Smoke() ? 5 : 50, false);
        Show(g_small);
        g_today = Panel("today", &qfl_Script_sc_dashboard_today_data);
        Show(g_large);
        g_allItems = Panel("assignments", &qfl_Script_sc_dashboard_assignments_data);
        Show(g_rows);
        g_assignments = Panel("assignments", &qfl_Script_sc_dashboard_assignments_data);
        qf::CallScript(c, &qfl_Script_sc_dashboard_assignments_button_titles);
        Show(g_small);
        g_lanes = LanesPanel();
        g_target = app::bi::surface_create(c, 1000, 600);
        // The rendered height gives the scroll range.
        g_rowsHeight = app::Num(DrawPanel(g_assignments, &qfl_Script_sc_draw_dashboard_assignments, 0));
        WrapDrawing();
    } catch (const ZDQFLException& e) {
        std::fprintf(stderr, "the dashboard does not build: %s\n", app::bi::string(C(), qf::Caught(e)).text());
        LetGo();
        return;
    }
    auto ms = [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond); };
    ms(benchmark::RegisterBenchmark("today_8x25_frame", BM_Today));
    ms(benchmark::RegisterBenchmark("today_8x25_same_calls_cpp", BM_TodayCalls));
    ms(benchmark::RegisterBenchmark("today_2000_equal_blocks_frame", BM_Lanes));
    ms(benchmark::RegisterBenchmark("assignments_2000_scroll_frame", BM_Assignments));
    ms(benchmark::RegisterBenchmark("assignments_2000_same_calls_cpp", BM_AssignmentsCalls));
    for (const auto& [name, body] : {std::pair{"assignments_2000_scroll_1000_frames", &BM_AssignmentsFrames},
                                     std::pair{"assignments_50000_items_scroll_1000_frames", &BM_AllItemsFrames}})
        benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->Iterations(1);
    ms(benchmark::RegisterBenchmark("rings_200_frame", BM_Rings));
    ms(benchmark::RegisterBenchmark("rings_200_same_calls_cpp", BM_RingsCalls));
    ms(benchmark::RegisterBenchmark("data_today_50x20x50", BM_Data, "today", &qfl_Script_sc_dashboard_today_data));
    ms(benchmark::RegisterBenchmark("data_progress_50x20x50", BM_Data, "progress",
                                    &qfl_Script_sc_dashboard_progress_data));
    ms(benchmark::RegisterBenchmark("data_grades_50x20x50", BM_Data, "grades", &qfl_Script_sc_dashboard_grades_data));
    ms(benchmark::RegisterBenchmark("data_assignments_50x20x50", BM_Data, "assignments",
                                    &qfl_Script_sc_dashboard_assignments_data));
    ms(benchmark::RegisterBenchmark("decode_same_files_cpp", BM_DecodeCpp));
    planner_bench::RunRegistered();
    LetGo();
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &RunBenchmarks);
}
