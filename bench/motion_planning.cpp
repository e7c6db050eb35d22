// mp_grid_path on a 200 x 200 grid called through the registry as compiled code calls it, against a
// plain C++ A* (binary heap, Manhattan or octile estimate) over the same cells in the same run.
// The grid has walls every 20 columns with one gap each, alternating top and bottom, so both
// searches wind through the whole grid; the route runs from the top-left cell to the bottom-right.
#include <benchmark/benchmark.h>

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Motion/Motion_Commands.h"
#include "Files/Path/Path_Class.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <vector>

namespace {

constexpr int kSide = 200, kCell = 8;

bool Blocked(int h, int v) {
    if (h % 20 != 10) return false;
    const bool gapAtTop = (h / 20) % 2 == 0;
    return gapAtTop ? v > 2 : v < kSide - 3;
}

struct Runtime {
    int grid = -1, path = -1, pathId = -1;
    Runtime() {
        MemoryManager_Init();
        Runner_MarkMainThread();
        GC_SetAllocationGeneration(4);
        GC_SetGlobalObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        GC_SetAllocationGeneration(0);
        Function_ResetRegistry();
        Function_Motion_Register([](const char* n, BuiltinFunction fn, int argc) { Function_Add(n, fn, argc, false); });
        path = Path_Add();
        Function_FindIdByName("mp_grid_path", &pathId);
        int create = -1, add = -1;
        Function_FindIdByName("mp_grid_create", &create);
        Function_FindIdByName("mp_grid_add_cell", &add);
        RValue out, a[6];
        const double sizes[6] = {0, 0, kSide, kSide, kCell, kCell};
        RValue* argv[7];
        for (int k = 0; k < 6; ++k) a[k].InitNumber(sizes[k]), argv[k] = &a[k];
        out.InitUndefined();
        Builtin_Call(nullptr, nullptr, out, 6, create, argv);
        grid = static_cast<int>(out.ToReal());
        for (int h = 0; h < kSide; ++h)
            for (int v = 0; v < kSide; ++v)
                if (Blocked(h, v)) {
                    a[0].InitNumber(grid), a[1].InitNumber(h), a[2].InitNumber(v);
                    Builtin_Call(nullptr, nullptr, out, 3, add, argv);
                }
    }
};
Runtime& Rt() {
    static Runtime rt;
    return rt;
}

// A* over the same cells, with the same moves (a diagonal only past two free cells), each of cost 1.
int AStar(bool diagonal, std::vector<int>& cost, std::vector<int>& from) {
    const int n = kSide * kSide, goal = n - 1;
    cost.assign(n, -1);
    from.assign(n, -1);
    auto estimate = [&](int c) {
        const int dh = std::abs(c / kSide - (kSide - 1)), dv = std::abs(c % kSide - (kSide - 1));
        return diagonal ? std::max(dh, dv) : dh + dv;
    };
    using Entry = std::pair<int, int>; // estimate + cost, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[0] = 0;
    open.push({estimate(0), 0});
    const int moves[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    while (!open.empty()) {
        const auto [f, c] = open.top();
        open.pop();
        if (c == goal) return cost[c];
        if (f - estimate(c) > cost[c]) continue;
        const int h = c / kSide, v = c % kSide;
        for (int k = 0; k < (diagonal ? 8 : 4); ++k) {
            const int nh = h + moves[k][0], nv = v + moves[k][1];
            if (nh < 0 || nv < 0 || nh >= kSide || nv >= kSide || Blocked(nh, nv)) continue;
            if (k >= 4 && (Blocked(nh, v) || Blocked(h, nv))) continue;
            const int next = nv + nh * kSide;
            if (cost[next] >= 0 && cost[next] <= cost[c] + 1) continue;
            cost[next] = cost[c] + 1;
            from[next] = c;
            open.push({cost[next] + estimate(next), next});
        }
    }
    return -1;
}

void BM_MpGridPath(benchmark::State& state) {
    Runtime& rt = Rt();
    RValue out, a[7];
    RValue* argv[7];
    const double values[7] = {double(rt.grid),   double(rt.path),       4, 4, kSide * kCell - 4,
                              kSide * kCell - 4, double(state.range(0))};
    for (int k = 0; k < 7; ++k) a[k].InitNumber(values[k]), argv[k] = &a[k];
    out.InitUndefined();
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, out, 7, rt.pathId, argv);
        benchmark::DoNotOptimize(out.val);
    }
    state.counters["points"] = Path_Get(rt.path)->GetNumber();
}
void BM_AStar(benchmark::State& state) {
    std::vector<int> cost, from;
    int length = 0;
    for (auto _ : state) {
        length = AStar(state.range(0) != 0, cost, from);
        // The route's cells, as the path built-in writes them.
        std::vector<int> route;
        for (int c = kSide * kSide - 1; c >= 0; c = from[c]) route.push_back(c);
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["points"] = length + 1;
}
BENCHMARK(BM_MpGridPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStar)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
