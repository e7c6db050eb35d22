// One interaction as the user meets it, frame after frame: each frame's CPU time on this thread
// with the collector's step that ends a runner frame (median and p99: what a busy core's waits do
// not inflate) and what the heap holds after the last frame against after the warm-up, both taken
// after a full collection so that only growth that stays is counted.
#pragma once

#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Nursery.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

// The heap's and the collector's counts at one point, taken after a full collection.
struct FrameHeldCounts {
    MemoryManagerCounters manager{};
    std::int64_t objects = 0, used = 0, free = 0;
    static FrameHeldCounts Settled() {
        GC_Collect(4, 0, true);
        GC_CompleteFreeing(0);
        FrameHeldCounts c;
        std::int64_t peak = 0;
        c.manager = MemoryManager_GetCounters();
        c.objects = g_GCObjectTable.liveCount;
        MemoryManager_HeapUsage(&c.used, &c.free, &peak);
        return c;
    }
};

inline double FrameCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The frames' warm-up and count (see FrameFigures).
inline int FrameWarmUp() {
    return std::getenv("QF_BENCH_SMOKE") ? 2 : 20;
}
inline int FrameCount(int frames) {
    if (std::getenv("QF_BENCH_SMOKE")) frames = 10;
    if (const char* n = std::getenv("QF_BENCH_FRAMES")) frames = std::max(1, std::atoi(n));
    return frames;
}

// The counters of frames whose CPU times are `ms`, with the counts before and after them.
inline void FrameCounters(benchmark::State& state, std::vector<double> ms, const FrameHeldCounts& before,
                          const FrameHeldCounts& after) {
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    if (n == 0) return;
    state.counters["cpu_median_ms"] = ms[n / 2];
    state.counters["cpu_p99_ms"] = ms[std::min(n - 1, n * 99 / 100)];
    state.counters["cpu_max_ms"] = ms[n - 1];
    state.counters["live_blocks_growth"] = double(after.manager.liveBlocks - before.manager.liveBlocks);
    state.counters["live_objects_growth"] = double(after.objects - before.objects);
    state.counters["pool_chunks_growth"] = double(after.manager.poolChunks - before.manager.poolChunks);
    state.counters["heap_kb_growth"] = double(after.manager.bytesInUse - before.manager.bytesInUse) / 1024.0;
    // The heap less the pools' free elements and free value cells: what the program holds.
    state.counters["live_kb_growth"] = double(after.used - before.used) / 1024.0;
}

// `frame(i)` makes frame i, after the last frame's temporaries are let go as each runner frame
// begins (the frames run inside one of the runner's, which would keep them all); `frames` of them
// are measured after 20 of warm-up (10 and 2 under QF_BENCH_SMOKE; QF_BENCH_FRAMES=n measures n,
// to tell growth that stays level from growth that goes on). Register the benchmark with
// ->Iterations(1): the frames are the rounds.
// Counters: cpu_median_ms, cpu_p99_ms, cpu_max_ms, live_blocks_growth, live_objects_growth
// (the collector's), pool_chunks_growth, heap_kb_growth, live_kb_growth (the pools' free
// elements and free value cells left out).
template <class Frame> void FrameFigures(benchmark::State& state, int frames, Frame frame) {
    const int warm = FrameWarmUp();
    frames = FrameCount(frames);
    std::vector<double> ms(static_cast<std::size_t>(frames));
    FrameHeldCounts before, after;
    for (auto _ : state) {
        for (int i = 0; i < warm; ++i) {
            Nursery_FreeAll();
            frame(i);
            GC_Step(-1);
        }
        before = FrameHeldCounts::Settled();
        for (int i = 0; i < frames; ++i) {
            const double t0 = FrameCpuMs();
            Nursery_FreeAll();
            g_GCFrameTiming.frameStartMicros.store(GC_TimeMicros(), std::memory_order_relaxed);
            frame(warm + i);
            GC_Step(-1);
            ms[static_cast<std::size_t>(i)] = FrameCpuMs() - t0;
        }
        after = FrameHeldCounts::Settled();
    }
    FrameCounters(state, std::move(ms), before, after);
}
