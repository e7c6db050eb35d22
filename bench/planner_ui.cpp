// The UI toolkit's costs inside the running planner (its data file, the DejaVu theme fonts at
// size 13): wrapping a paragraph with links and one very long word beside a plain C++ greedy wrap
// over the same advances, drawing 200 wrapped texts with links while the pointer moves over
// them, and a resize storm of the day room's layout. The planner starts in this process, signs in
// by hand and enters the day room; the benchmarks run in its first step there, then it ends.
#include "PlannerBench.h"

#include "app/calendar/CourseItems.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Instance.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using qf::V;

CInstance* g_controller = nullptr;
bool g_ran = false;
bool g_signedIn = false;

qf::Ctx C() {
    return qf::Ctx{g_controller, g_controller};
}
bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}

// A paragraph of about 2,000 characters (350 in the smoke run) with 5 links, one of them titled.
std::string Paragraph() {
    const int words = Smoke() ? 60 : 330;
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i % (words / 5) == 7)
            text += i == 7 ? "www.example.org/course \"course page\" " : "https://host.example/x ";
        text += "word" + std::to_string(i % 10) + " ";
    }
    return text;
}
std::string LongWord() {
    return std::string(Smoke() ? 2000 : 10000, 'm');
}

// Allocation requests of this thread per iteration of the loop that follows a warm-up call:
// construct it after the warm-up, call Record after the loop.
struct Requests {
    std::int64_t first = MemoryManager_ThreadRequests();
    void Record(benchmark::State& state) const {
        state.counters["allocs_per_iter"] = double(MemoryManager_ThreadRequests() - first) /
                                            double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }
};

// The plain wrap: greedy over one advance per character, cut where a word is wider than the width.
int GreedyLines(const std::string& text, const std::vector<double>& advance, double width) {
    int lines = 1;
    double x = 0, word = 0;
    for (unsigned char ch : text) {
        if (ch == ' ') {
            x += word + advance[' '];
            word = 0;
            continue;
        }
        word += advance[ch];
        if (x + word > width) {
            if (x > 0) {
                ++lines;
                x = 0;
            }
            if (word > width) {
                ++lines;
                word = advance[ch];
            }
        }
    }
    return lines;
}
std::vector<double> Advances() {
    std::vector<double> advance(256, 0);
    for (int ch = 32; ch < 127; ++ch) {
        const char text[2] = {char(ch), 0};
        advance[std::size_t(ch)] = app::bi::string_width(C(), text).real();
    }
    return advance;
}

// The script wrap and the plain wrap of the same text at width 300.
void BM_Wrap(benchmark::State& state, std::string (*make)()) {
    const std::string text = make();
    qf::CallScript(C(), &qfl_Script_sc_text_multiline, text.c_str(), 300, true);
    const Requests requests;
    for (auto _ : state) qf::CallScript(C(), &qfl_Script_sc_text_multiline, text.c_str(), 300, true);
    requests.Record(state);
    state.counters["lines"] = qf::Length(app::M(C(), v::line));
}
void BM_GreedyWrap(benchmark::State& state, std::string (*make)()) {
    const std::string text = make();
    const std::vector<double> advance = Advances();
    for (auto _ : state) benchmark::DoNotOptimize(GreedyLines(text, advance, 300));
}

// 200 work blocks' texts wrapped once, then drawn with links every "frame" while the pointer
// test moves over them (the offsets walk the pointer across the blocks).
void BM_DrawBlocksWithLinks(benchmark::State& state) {
    const int blocks = Smoke() ? 20 : 200;
    std::vector<V> lines, links;
    for (int i = 0; i < blocks; ++i) {
        const std::string text =
            "Read chapter " + std::to_string(i) + " at www.example.org/ch" + std::to_string(i) + " and take notes";
        qf::CallScript(C(), &qfl_Script_sc_text_multiline, text.c_str(), 140, true);
        lines.push_back(app::M(C(), v::line));
        links.push_back(app::M(C(), v::line_links));
    }
    int frame = 0;
    auto draw = [&] {
        for (int i = 0; i < blocks; ++i)
            qf::CallScript(C(), &qfl_Script_sc_draw_text_links, (i % 10) * 150, (i / 10) * 60, lines[std::size_t(i)],
                           links[std::size_t(i)], -frame % 1500, 0, 16711680, false, true);
        ++frame;
    };
    draw();
    const Requests requests;
    for (auto _ : state) draw();
    requests.Record(state);
    state.SetItemsProcessed(state.iterations() * blocks);
}

// One resize per frame: the general and day layouts at a new room size each time.
void BM_ResizeStormDayLayout(benchmark::State& state) {
    int i = 0;
    auto resize = [&] {
        qf::BuiltinSet(C(), v::room_width, 900 + (i % 60) * 10);
        qf::BuiltinSet(C(), v::room_height, 600 + (i % 60) * 5);
        qf::CallScript(C(), &qfl_Script_sc_rm_calendar_days_arrange_objects);
        ++i;
    };
    resize();
    const Requests requests;
    for (auto _ : state) resize();
    requests.Record(state);
}

// The day room's week with 200 course work blocks, made by the scheduler from one course of 200
// items due over the week, each with a description that wraps and holds a link. A frame runs the
// course-work panel's Draw Begin, every block's and the panel's Draw End, as the runner raises
// them, with the pointer moving 37 and 11 pixels a frame across the panel (`_pointer_moving`: a
// block renders again while the pointer is over it), or with the panel redrawing every frame
// (`_all_rendered`, as after a scroll): a block that did not change copies its kept picture.
int g_pointerX = 0, g_pointerY = 0;
void Pointer(int, int* x, int* y) {
    *x = g_pointerX;
    *y = g_pointerY;
}
std::vector<CInstance*> g_blocks;
CInstance* g_panel = nullptr;
bool FirstOf(CInstance* instance, void* out) {
    *static_cast<CInstance**>(out) = instance;
    return false;
}
bool Collect(CInstance* instance, void*) {
    // A block the last re-plan destroyed stays linked until the step ends.
    if (instance->m_instanceFlags & kInstanceNotLive) return true;
    g_blocks.push_back(instance);
    return true;
}
void WorkBlocks() {
    const qf::Ctx c = C();
    const int blocks = Smoke() ? 20 : 200;
    const double first = app::Num(app::Of(V(app::ob_days), v::view_start_date));
    const int days = std::max(1, app::Of(V(app::ob_days), v::days).i32());
    V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
    V items = qf::NewArray();
    for (int i = 0; i < blocks; ++i) {
        const std::string text =
            "Read chapter " + std::to_string(i) + " at www.example.org/ch" + std::to_string(i) + " and take notes";
        V item = qf::NewArray();
        const V slots[] = {V(("Item " + std::to_string(i)).c_str()),
                           V(text.c_str()),
                           V(30),
                           V(first + i % days),
                           V(""),
                           V(""),
                           V(-1),
                           V(0),
                           V(""),
                           V(-1),
                           V(""),
                           V(-1),
                           V(0),
                           V(0)};
        for (int k = 0; k < 14; ++k) qf::SetIndex(item, k, slots[k]);
        qf::SetIndex(items, i, item);
    }
    app::SetOf(course, v::schedule_type, "manual");
    app::SetOf(course, v::course_start, first - 30);
    app::SetOf(course, v::course_end, first + 30);
    app::SetOf(course, v::course_content, items);
    app::SetOf(course, v::course_assignments_per_day, blocks);
    V row = qf::NewArray();
    qf::SetIndex(row, 0, 0);
    qf::SetIndex(row, 1, "");
    qf::SetIndex(row, 2, course);
    V list = qf::NewArray();
    qf::SetIndex(list, 0, row);
    app::SetOf(V(app::ob_calendar_course_selector), v::list, list);
    qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
    qf::CallScript(c, &qfl_Script_sc_rm_calendar_days_arrange_objects);
    Object_ForEachInstance(app::ob_day_course_event, &Collect, nullptr);
    Object_ForEachInstance(app::ob_days_bottom, &FirstOf, &g_panel);
}
void WorkBlockFrame(bool all) {
    if (all) app::SetOf(V(app::ob_days_bottom), v::update, true);
    qfl_Object_ob_days_bottom_Draw_72(g_panel, g_panel);
    for (CInstance* block : g_blocks) qfl_Object_ob_day_course_event_Draw_72(block, block);
    qfl_Object_ob_days_bottom_Draw_73(g_panel, g_panel);
}
void BM_DayRoomWorkBlocks(benchmark::State& state, bool all) {
    // Made at the first run, after the rows before it ran in the room without them.
    static bool made = false;
    if (!made) WorkBlocks(), made = true;
    if (!g_panel) {
        state.SkipWithError("no course-work panel");
        return;
    }
    const V panel = V(app::ob_days_bottom);
    const int left = app::Of(panel, v::x).i32(), top = app::Of(panel, v::y).i32();
    const int w = std::max(1, app::Of(panel, v::w).i32()), h = std::max(1, app::Of(panel, v::h).i32());
    int n = 0;
    auto frame = [&] {
        g_pointerX = left + (n * 37) % w;
        g_pointerY = top + (n * 11) % h;
        ++n;
        WorkBlockFrame(all);
    };
    for (int warm = 0; warm < 30; ++warm) frame();
    const Requests requests;
    for (auto _ : state) frame();
    requests.Record(state);
    state.counters["blocks"] = double(g_blocks.size());
}

// The same room after a resize: each frame a new room size, the day room's layout for it, then
// the panel's frame. Every item has three tasks first (one of them wraps), so each block's task
// list has rows to lay out. `_width` changes the width (and so every block's and list's width)
// by 10 pixels a frame, back and forth; `_height` the height only, by 5.
void TasksForEveryItem() {
    qf::Ctx c = C();
    V course = -4;
    for (qf::With w(c, V(app::ob_course)); w.next();) course = qf::BuiltinGet(c, v::id);
    V items = app::Of(course, v::course_content);
    for (int i = 0; i < qf::Length(items); ++i) {
        V item = app::At(items, i);
        qf::SetIndex(item, 10,
                     app::items::WriteList(c, {V("Read the chapter"),
                                               V("Write a summary of every section in it, "
                                                 "with the questions it leaves open"),
                                               V("Check the answers")}));
        qf::SetIndex(item, 5, app::items::WriteList(c, {V(i % 2), V(0), V(0)}));
        qf::SetIndex(items, i, item);
    }
    app::SetOf(course, v::course_content, items);
    qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
    qf::CallScript(c, &qfl_Script_sc_rm_calendar_days_arrange_objects);
    g_blocks.clear();
    Object_ForEachInstance(app::ob_day_course_event, &Collect, nullptr);
}
void BM_DayRoomWorkBlocksResized(benchmark::State& state, bool width) {
    static bool tasks = false;
    if (!tasks) TasksForEveryItem(), tasks = true;
    if (!g_panel) {
        state.SkipWithError("no course-work panel");
        return;
    }
    g_pointerX = g_pointerY = 0;
    int i = 0;
    auto frame = [&] {
        const int step = i % 20 < 10 ? i % 10 : 10 - i % 10;
        qf::BuiltinSet(C(), v::room_width, 1280 + (width ? step * 10 : 0));
        qf::BuiltinSet(C(), v::room_height, 720 + (width ? 0 : step * 5));
        qf::CallScript(C(), &qfl_Script_sc_rm_calendar_days_arrange_objects);
        WorkBlockFrame(false);
        ++i;
    };
    for (int warm = 0; warm < 20; ++warm) frame();
    const Requests requests;
    for (auto _ : state) frame();
    requests.Record(state);
    state.counters["blocks"] = double(g_blocks.size());
}

void RunBenchmarks() {
    app::bi::draw_set_font(C(), app::G(v::font_main));
    benchmark::RegisterBenchmark("wrap_paragraph_2000_5_links", BM_Wrap, &Paragraph);
    benchmark::RegisterBenchmark("wrap_word_10000", BM_Wrap, &LongWord);
    benchmark::RegisterBenchmark("greedy_cpp_paragraph", BM_GreedyWrap, &Paragraph);
    benchmark::RegisterBenchmark("greedy_cpp_word", BM_GreedyWrap, &LongWord);
    benchmark::RegisterBenchmark("draw_200_blocks_with_links", BM_DrawBlocksWithLinks)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("resize_storm_day_layout", BM_ResizeStormDayLayout);
    g_WindowViewServices.deviceWindowPosition = &Pointer;
    benchmark::RegisterBenchmark("day_room_200_work_blocks_pointer_moving", BM_DayRoomWorkBlocks, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("day_room_200_work_blocks_all_rendered", BM_DayRoomWorkBlocks, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("day_room_200_work_blocks_with_tasks_resized_width", BM_DayRoomWorkBlocksResized, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("day_room_200_work_blocks_with_tasks_resized_height", BM_DayRoomWorkBlocksResized,
                                 false)
        ->Unit(benchmark::kMillisecond);
    planner_bench::RunRegisteredAndEnd();
}

void Step(CInstance* controller) {
    g_controller = controller;
    if (g_ran || !controller) return;
    if (!g_signedIn && app::CurrentRoom(C()) == V(app::RoomLogin)) {
        // What a sign-in leaves for the calendar rooms: an account in use and the event store.
        planner_bench::UseAccount("ann@x.org");
        app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
        app::bi::room_goto(C(), app::RoomDays);
        g_signedIn = true;
    } else if (g_signedIn && app::CurrentRoom(C()) == V(app::RoomDays)) {
        g_ran = true;
        RunBenchmarks();
    }
}
} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_planner", argc, argv, &Step);
}
