// The UI toolkit's costs inside the running planner (its data file, the DejaVu theme fonts at
// size 13): wrapping a paragraph with links and one very long word beside a plain C++ greedy wrap
// over the same advances, drawing 200 wrapped texts with links while the pointer moves over
// them, and a resize storm of the day room's layout. The planner starts in this process; the
// benchmarks run in its first step in the sign-in room, then the planner ends.
#include "PlannerBench.h"
#include "app/Planner.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using qf::V;

using planner_bench::C;
using planner_bench::Smoke;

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

void RunBenchmarks() {
    // The day room's objects, as the day view's least form makes them, in the sign-in room.
    for (int object : {app::ob_calendar_course_selector, app::ob_view_picker, app::ob_days})
        app::bi::instance_create_layer(C(), 0, 0, "la_10", object);
    app::bi::draw_set_font(C(), app::G(v::font_main));
    benchmark::RegisterBenchmark("wrap_paragraph_2000_5_links", BM_Wrap, &Paragraph);
    benchmark::RegisterBenchmark("wrap_word_10000", BM_Wrap, &LongWord);
    benchmark::RegisterBenchmark("greedy_cpp_paragraph", BM_GreedyWrap, &Paragraph);
    benchmark::RegisterBenchmark("greedy_cpp_word", BM_GreedyWrap, &LongWord);
    benchmark::RegisterBenchmark("draw_200_blocks_with_links", BM_DrawBlocksWithLinks)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("resize_storm_day_layout", BM_ResizeStormDayLayout);
    planner_bench::RunRegistered();
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, "qf_bench_planner", &RunBenchmarks);
}
