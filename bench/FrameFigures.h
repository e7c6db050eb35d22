// One interaction as the user meets it, frame after frame: each frame's CPU time on this thread
// with the collector's step that ends a runner frame (median and p99: what a busy core's waits do
// not inflate) and what the heap holds after the last frame against after the warm-up, both taken
// after a full collection so that only growth that stays is counted.
#pragma once

#include "ThreadCpu.h"

#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Nursery.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// What the heap holds once a full collection has run and freed what it found.
struct HeldFigures {
    MemoryManagerCounters counters{};
    std::int64_t objects = 0, used = 0;
};
inline HeldFigures HeldAfterCollection() {
    // The call carries on a collection under way, whatever its generation, and spares what was
    // made since that one began (the frames' steps mostly leave one under way): it is finished
    // first, then a full collection runs from its start. Counting after the first alone held
    // every object made since the last young collection began (up to a thousand widgets a
    // thousand frames made and destroyed). Whatever a row keeps in its own variables must be
    // pinned, for the full collection frees everything the collector cannot reach.
    for (int i = 0; i < 8 && (i < 2 || g_GC.collectionState != 0); ++i) {
        GC_Collect(4, 0, true);
        GC_CompleteFreeing(0);
    }
    HeldFigures h;
    h.counters = MemoryManager_GetCounters();
    h.objects = g_GCObjectTable.liveCount;
    std::int64_t free = 0, peak = 0;
    MemoryManager_HeapUsage(&h.used, &free, &peak);
    return h;
}
// The counters of frames that took `ms` each, held `before` and `after` them: cpu_median_ms,
// cpu_p99_ms, cpu_max_ms, live_blocks_growth, live_objects_growth (the collector's),
// pool_chunks_growth, heap_kb_growth, live_kb_growth (the pools' free elements and free value
// cells left out: what the program holds).
inline std::vector<std::pair<std::string, double>> FrameCounters(std::vector<double> ms, const HeldFigures& before,
                                                                 const HeldFigures& after) {
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    if (n == 0) return {};
    return {{"cpu_median_ms", ms[n / 2]},
            {"cpu_p99_ms", ms[std::min(n - 1, n * 99 / 100)]},
            {"cpu_max_ms", ms[n - 1]},
            {"live_blocks_growth", double(after.counters.liveBlocks - before.counters.liveBlocks)},
            {"live_objects_growth", double(after.objects - before.objects)},
            {"pool_chunks_growth", double(after.counters.poolChunks - before.counters.poolChunks)},
            {"heap_kb_growth", double(after.counters.bytesInUse - before.counters.bytesInUse) / 1024.0},
            {"live_kb_growth", double(after.used - before.used) / 1024.0}};
}
inline void FrameCounters(benchmark::State& state, std::vector<double> ms, const HeldFigures& before,
                          const HeldFigures& after) {
    for (const auto& [name, value] : FrameCounters(std::move(ms), before, after)) state.counters[name] = value;
}
// The frames' warm-up: 20, 2 under QF_BENCH_SMOKE.
inline int FrameWarmUp() {
    return std::getenv("QF_BENCH_SMOKE") ? 2 : 20;
}
// The frames to measure: `frames`, 10 under QF_BENCH_SMOKE, or QF_BENCH_FRAMES=n (to tell growth
// that stays level from growth that goes on).
inline int FramesToMeasure(int frames) {
    if (std::getenv("QF_BENCH_SMOKE")) frames = 10;
    if (const char* n = std::getenv("QF_BENCH_FRAMES")) frames = std::max(1, std::atoi(n));
    return frames;
}

// `frame(i)` makes frame i, after the last frame's temporaries are let go as each runner frame
// begins (the frames run inside one of the runner's, which would keep them all); `frames` of them
// are measured after the warm-up. Register the benchmark with ->Iterations(1): the frames are the
// rounds.
template <class Frame> void FrameFigures(benchmark::State& state, int frames, Frame frame) {
    const int warm = FrameWarmUp();
    frames = FramesToMeasure(frames);
    std::vector<double> ms(static_cast<std::size_t>(frames));
    HeldFigures before, after;
    for (auto _ : state) {
        for (int i = 0; i < warm; ++i) {
            Nursery_FreeAll();
            frame(i);
            GC_Step(-1);
        }
        before = HeldAfterCollection();
        for (int i = 0; i < frames; ++i) {
            const double t0 = ThreadCpuMs();
            Nursery_FreeAll();
            g_GCFrameTiming.frameStartMicros.store(GC_TimeMicros(), std::memory_order_relaxed);
            frame(warm + i);
            GC_Step(-1);
            ms[static_cast<std::size_t>(i)] = ThreadCpuMs() - t0;
        }
        after = HeldAfterCollection();
    }
    FrameCounters(state, std::move(ms), before, after);
}
