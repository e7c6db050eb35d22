// The numbering-code expander over 10,000 texts of five codes each, beside a plain loop that scans
// the same texts for "<" ... ">" and writes the item's number in place of each code.
#include "app/courses/Courses.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Called before the timed loop in both benchmarks, so building the strings costs neither of them.
// The first number of the range code cycles through 1 to 90: text 89 gets 90, text 90 gets 1
// again.
std::vector<std::string> Texts() {
    const int n = std::getenv("QF_BENCH_SMOKE") ? 10 : 10000;
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i)
        texts.push_back("Read chapter <basic,1,n,1>, pages <range," + std::to_string(i % 90 + 1) +
                        ",10>, part <basic,1,A,1> of <loop,1,n,a,2> in book <basic,1,I,1>.");
    return texts;
}

void BM_ExpandCodes(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    // The number passed is 1 to 50 by index, the same as in the plain loop.
    for (auto _ : state)
        for (std::size_t i = 0; i < texts.size(); ++i)
            benchmark::DoNotOptimize(app::courses::ExpandCodes(texts[i], double(i % 50 + 1), false));
}
BENCHMARK(BM_ExpandCodes)->Unit(benchmark::kMillisecond);

void BM_PlainReplaceLoop(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    for (auto _ : state)
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& text = texts[i];
            const std::string number = std::to_string(i % 50 + 1);
            std::string out;
            std::size_t copied = 0;
            // Copies the run before each code, then the number. With number 7, "a <x> b" gives "a
            // ", then 7, and copied becomes 5, so the append after the loop adds " b". An unclosed
            // '<' ends the loop and stays in that tail.
            for (std::size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt + 1)) {
                const std::size_t gt = text.find('>', lt);
                if (gt == std::string::npos) break;
                out.append(text, copied, lt - copied);
                out += number;
                copied = gt + 1;
            }
            out.append(text, copied, std::string::npos);
            benchmark::DoNotOptimize(out);
        }
}
BENCHMARK(BM_PlainReplaceLoop)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
