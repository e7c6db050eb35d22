// One interaction as the user meets it, frame after frame: each frame's CPU time on this thread
// with the collector's step that ends a runner frame (median and p99: what a busy core's waits do
// not inflate) and what the heap holds after the last frame against after the warm-up, both taken
// after a full collection so that only growth that stays is counted.
#pragma once

#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

// `frame(i)` makes frame i; `frames` of them are measured after 20 of warm-up (10 and 2 under
// QF_BENCH_SMOKE; QF_BENCH_FRAMES=n measures n, to tell growth that stays level from growth that
// goes on). Register the benchmark with ->Iterations(1): the frames are the rounds.
// Counters: cpu_median_ms, cpu_p99_ms, cpu_max_ms, live_blocks_growth, live_objects_growth
// (the collector's), pool_chunks_growth, heap_kb_growth, live_kb_growth (the pools' free
// elements and free value cells left out).
template <class Frame> void FrameFigures(benchmark::State& state, int frames, Frame frame) {
    const auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    const bool smoke = std::getenv("QF_BENCH_SMOKE") != nullptr;
    const int warm = smoke ? 2 : 20;
    if (smoke) frames = 10;
    if (const char* n = std::getenv("QF_BENCH_FRAMES")) frames = std::max(1, std::atoi(n));
    std::vector<double> ms(static_cast<std::size_t>(frames));
    MemoryManagerCounters before{}, after{};
    std::int64_t objectsBefore = 0, objectsAfter = 0, usedBefore = 0, usedAfter = 0, freeBefore = 0, freeAfter = 0,
                 peak = 0;
    const auto settle = [] {
        GC_Collect(4, 0, true);
        GC_CompleteFreeing(0);
    };
    for (auto _ : state) {
        for (int i = 0; i < warm; ++i) {
            frame(i);
            GC_Step(-1);
        }
        settle();
        before = MemoryManager_GetCounters();
        objectsBefore = g_GCObjectTable.liveCount;
        MemoryManager_HeapUsage(&usedBefore, &freeBefore, &peak);
        for (int i = 0; i < frames; ++i) {
            const double t0 = cpuMs();
            g_GCFrameTiming.frameStartMicros.store(GC_TimeMicros(), std::memory_order_relaxed);
            frame(warm + i);
            GC_Step(-1);
            ms[static_cast<std::size_t>(i)] = cpuMs() - t0;
        }
        settle();
        after = MemoryManager_GetCounters();
        objectsAfter = g_GCObjectTable.liveCount;
        MemoryManager_HeapUsage(&usedAfter, &freeAfter, &peak);
    }
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    state.counters["cpu_median_ms"] = ms[n / 2];
    state.counters["cpu_p99_ms"] = ms[std::min(n - 1, n * 99 / 100)];
    state.counters["cpu_max_ms"] = ms[n - 1];
    state.counters["live_blocks_growth"] = double(after.liveBlocks - before.liveBlocks);
    state.counters["live_objects_growth"] = double(objectsAfter - objectsBefore);
    state.counters["pool_chunks_growth"] = double(after.poolChunks - before.poolChunks);
    state.counters["heap_kb_growth"] = double(after.bytesInUse - before.bytesInUse) / 1024.0;
    // The heap less the pools' free elements and free value cells: what the program holds.
    state.counters["live_kb_growth"] = double(usedAfter - usedBefore) / 1024.0;
}
