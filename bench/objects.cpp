// Objects and the collector, against the same workload in Lua 5.4 for the allocation and member
// figures (bench/lua/objects.lua, run together by bench/run_objects.sh). Names match the Lua script's.
#include "Files/Code/Array.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "app/rt/qf.h"

#include "ThreadCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// A global object in generation 4 and the collector thread, as after loading a game.
struct BenchWorld {
    ZDObjectBase* global = nullptr;
    std::int32_t slots[4] = {};
    BenchWorld() {
        Runner_MarkMainThread();
        GC_SetAllocationGeneration(4);
        global = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_SetGlobalObject(global);
        GC_SetAllocationGeneration(0);
        const char* names[4] = {"bench_a", "bench_b", "bench_c", "bench_d"};
        for (int i = 0; i < 4; ++i) slots[i] = Variable_FindOrAddSlot(nullptr, names[i]);
        GC_StartThread();
    }
    // A small struct kept alive by the global object, for the member rows.
    ZDObjectBase* KeptStruct() {
        ZDObjectBase* s = NewSmallStruct(1);
        global->SetSlotObject(slots[0], s, 0);
        return s;
    }
    ZDObjectBase* NewSmallStruct(double x) {
        ZDObjectBase* s = ZDObjectBase_New(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
        for (int k = 0; k < 4; ++k) s->SetSlotReal(slots[k], x + k, 0);
        return s;
    }
};
// QF_BENCH_SMOKE=1 (the CI's smoke run) shrinks the fixed-size workloads, so that every benchmark
// runs once in a fraction of a second; its figures mean nothing.
bool BenchSmoke() {
    static const bool smoke = std::getenv("QF_BENCH_SMOKE") != nullptr;
    return smoke;
}

double ProcessCpuMicros() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

BenchWorld& World() {
    static BenchWorld world;
    return world;
}

// 1,000,000 structs of 4 number members created and dropped, then the collection that frees them
// (a forced full collection that waits for the collector thread). Time per struct, after one
// untimed round.
void struct_alloc_drop(benchmark::State& state) {
    BenchWorld& w = World();
    const int kCount = BenchSmoke() ? 10000 : 1000000;
    // One untimed round first (as the Lua side warms up): the pools and the table reach their size.
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(w.NewSmallStruct(i));
    GC_StepAndWait();
    double createMicros = 0, collectMicros = 0;
    for (auto _ : state) {
        // The process's CPU clock, as the Lua side's os.clock: the collector thread's share of
        // the freeing counts as well as the main thread's.
        const double t0 = ProcessCpuMicros();
        for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(w.NewSmallStruct(i));
        const double t1 = ProcessCpuMicros();
        GC_StepAndWait();
        const double t2 = ProcessCpuMicros();
        createMicros += t1 - t0;
        collectMicros += t2 - t1;
        state.SetIterationTime((t2 - t0) / 1e6);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    // Per struct: the creation and the collection that frees it.
    state.counters["create_ns"] = createMicros * 1000.0 / static_cast<double>(state.iterations() * kCount);
    state.counters["collect_ns"] = collectMicros * 1000.0 / static_cast<double>(state.iterations() * kCount);
}
BENCHMARK(struct_alloc_drop)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The four members' variable records, resolved as the loader resolves a compiled script's.
struct MemberRecords {
    qf::Var a{"bench_a"}, b{"bench_b"}, c{"bench_c"}, d{"bench_d"};
    explicit MemberRecords(const BenchWorld& w) {
        a.id = w.slots[0], b.id = w.slots[1], c.id = w.slots[2], d.id = w.slots[3];
    }
};

// x = s.a + s.b + s.c + s.d as a compiled script reads it: four qf::Member reads into the
// facade's values, added as its values; time per read.
void member_read(benchmark::State& state) {
    BenchWorld& w = World();
    ZDObjectBase* s = w.KeptStruct();
    static MemberRecords m(w);
    qf::V x;
    for (auto _ : state) {
        x = qf::Member(s, m.a).get() + qf::Member(s, m.b).get() + qf::Member(s, m.c).get() + qf::Member(s, m.d).get();
        benchmark::DoNotOptimize(x.raw());
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(member_read);

// The same four reads raw: the own map's cell and its number, no kind test, no copy into a value;
// no Lua counterpart.
void member_read_raw(benchmark::State& state) {
    BenchWorld& w = World();
    ZDObjectBase* s = w.KeptStruct();
    double sum = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) sum += s->LookupVariable(w.slots[k])->val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(member_read_raw);

// The same four facade reads with their numbers summed as doubles: the read alone, without the
// facade's arithmetic; no Lua counterpart.
void member_read_no_arith(benchmark::State& state) {
    BenchWorld& w = World();
    ZDObjectBase* s = w.KeptStruct();
    static MemberRecords m(w);
    double sum = 0;
    for (auto _ : state) {
        sum += qf::Member(s, m.a).get().raw().val;
        sum += qf::Member(s, m.b).get().raw().val;
        sum += qf::Member(s, m.c).get().raw().val;
        sum += qf::Member(s, m.d).get().raw().val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(member_read_no_arith);

// s.a = x (and b, c, d), then x = x + 1: four member writes by slot as a compiled script writes
// them (qf::Member on variable records resolved at load, the facade's values), with the object
// pushed as the write barrier's parent when the value needs it; time per write.
void member_write(benchmark::State& state) {
    BenchWorld& w = World();
    ZDObjectBase* s = w.KeptStruct();
    static MemberRecords m(w);
    qf::V x = 2.5;
    for (auto _ : state) {
        qf::Member(s, m.a) = x;
        qf::Member(s, m.b) = x;
        qf::Member(s, m.c) = x;
        qf::Member(s, m.d) = x;
        benchmark::DoNotOptimize(s);
        x = x + qf::V(1);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(member_write);

// The same writes through the core's setter (ZDObjectBase::SetSlotValue, as the JSON reader
// stores members); no Lua counterpart.
void member_write_setter(benchmark::State& state) {
    BenchWorld& w = World();
    ZDObjectBase* s = w.KeptStruct();
    RValue x;
    x.InitNumber(2.5);
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) s->SetSlotValue(w.slots[k], &x, 0);
        benchmark::DoNotOptimize(s);
        x.val += 1;
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(member_write_setter);

// The same writes as a plain assignment into the own member (no barrier work); no Lua counterpart.
void member_write_raw(benchmark::State& state) {
    BenchWorld& w = World();
    ZDObjectBase* s = w.KeptStruct();
    RValue x;
    x.InitNumber(2.5);
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) *s->LookupOwnVariable(w.slots[k]) = x;
        benchmark::DoNotOptimize(s);
        x.val += 1;
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(member_write_raw);

// An object stored into a member of an old struct: the write barrier's full path (a young child
// under a parent of generation 4 joins the remembered sets); time per write.
void member_write_object(benchmark::State& state) {
    BenchWorld& w = World();
    ZDObjectBase* child = w.NewSmallStruct(1);
    w.global->SetSlotObject(w.slots[1], child, 0);
    RValue v;
    v.InitObject(child);
    for (auto _ : state) {
        w.global->SetSlotValue(w.slots[2], &v, 0);
        benchmark::DoNotOptimize(w.global);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(member_write_object);

// The per-frame collector step with 1,000,000 live structs (1,000 arrays of 1,000, reachable from
// the global object). Each frame makes 1,000 short-lived structs and replaces range(0) live ones
// (a new struct written into a random old array), then runs GC_Step(-1); the step's wall time is
// recorded. With range(1) = 0 the frames follow each other at once (the collector thread has the
// least time); with 1 each frame is paced to 60 per second.
// Counters: median, 99th percentile and maximum in microseconds, and the target frame time; the
// live count before and after, the collections finished and the objects freed per step; the
// same split into steps that did not finish a collection (mark_*: marking, a slice of its end, or
// waiting for the collector thread) and steps that finished one (end_*); the collections finished
// of each generation (cycles_gN) and the steps run under the catch-up budget (catch_up_steps); the
// work of the steps in the collector's own units, whatever the machine's speed (units_median,
// units_p99, units_max).
void gc_step_1m_live(benchmark::State& state) {
    BenchWorld& w = World();
    const int kOuter = BenchSmoke() ? 10 : 1000, kInner = 1000;
    const bool paced = state.range(1) != 0;
    // 10,000 frames in every row (about 170 s for a paced one); QF_GC_FRAMES gives another count.
    const char* framesSetting = std::getenv("QF_GC_FRAMES");
    const int kFrames = BenchSmoke() ? 10 : framesSetting ? std::max(1, std::atoi(framesSetting)) : 10000;
    const std::int32_t keep = Variable_FindOrAddSlot(nullptr, "bench_live");
    RValue outer;
    outer.InitUndefined();
    for (int i = 0; i < kOuter; ++i) {
        RValue* inner = outer.ArrayElementForWrite(i);
        for (int j = 0; j < kInner; ++j) {
            RValue v;
            v.InitObject(w.NewSmallStruct(j));
            GC_PushLocalRoot(inner->Kind() == VALUE_ARRAY ? inner->pArray->holder : nullptr);
            *inner->ArrayElementForWrite(j) = v;
            GC_PopLocalRoots(1);
        }
    }
    w.global->SetSlotValue(keep, &outer, 0);
    outer.Release();
    // Settle: full collections promote the live set to the old generations.
    for (int i = 0; i < 4; ++i) GC_StepAndWait();
    RValue* live = w.global->FindSlot(keep);

    g_GCFrameTiming.framesPerSecond.store(60.0, std::memory_order_relaxed);
    std::vector<double> times, markTimes, endTimes; // all steps; steps that did not / did end a collection
    std::vector<double> cpuTimes;                   // all steps on the main thread's CPU clock
    std::vector<double> cappedTimes;                // the same, at most the step's wall time
    std::vector<double> stepUnits;                  // the work of each step, in the collector's units
    stepUnits.reserve(kFrames);
    times.reserve(kFrames);
    cpuTimes.reserve(kFrames);
    cappedTimes.reserve(kFrames);
    unsigned seed = 1;
    // The collector's throughput over the timed frames: objects marked (summed over the collections,
    // whose count starts again at each) and objects freed (those made in the frames, less the
    // growth of the live count).
    const double liveBefore = static_cast<double>(g_GCObjectTable.liveCount);
    const double unitsBefore = static_cast<double>(g_GC.markUnits);
    double marked = 0;
    std::int32_t touchedSeen = g_GC.touched;
    std::uint32_t epochSeen = g_GC.epoch;
    double liveMost = liveBefore;
    // Collections finished per generation, and steps run under the catch-up budget.
    double cyclesOf[GC_GENERATION_COUNT] = {};
    double catchUpSteps = 0;
    // QF_GC_TRACE=1 prints a line per collection on stderr.
    const char* traceSetting = std::getenv("QF_GC_TRACE");
    const bool trace = traceSetting != nullptr, trace2 = trace && std::atoi(traceSetting) >= 2;
    int traceSteps = 0, traceOver = 0, traceCatchUp = 0, traceGeneration = 0;
    double traceLongest = 0, traceMostUnits = 0;
    std::int64_t traceUnits = g_GC.markUnits;
    std::int32_t tracePeak = 0;
    double traceCpu = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            const auto frameEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
            // As the frame driver does at each frame's start: what the step may use of the frame
            // when it has to catch up (a game at 60 frames a second).
            g_GCFrameTiming.frameStartMicros.store(GC_TimeMicros(), std::memory_order_relaxed);
            for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(w.NewSmallStruct(i));
            for (int i = 0; i < state.range(0); ++i) {
                // The array and the element each from the generator's high bits, one draw each:
                // its low bits repeat with short periods, and two slices of one draw had reached
                // only 16,000 of the million elements, so the writes soon replaced their own
                // young structs instead of old ones.
                seed = seed * 1103515245u + 12345u;
                const int outerIndex = static_cast<int>((seed >> 16) % static_cast<unsigned>(kOuter));
                seed = seed * 1103515245u + 12345u;
                const int innerIndex = static_cast<int>((seed >> 16) % static_cast<unsigned>(kInner));
                RValue* inner = live->ArrayElementOrNull(outerIndex);
                RValue v;
                v.InitObject(w.NewSmallStruct(f));
                GC_PushLocalRoot(inner->pArray->holder);
                *inner->ArrayElementForWrite(innerIndex) = v;
                GC_PopLocalRoots(1);
            }
            const std::int32_t peakThisFrame = g_GCObjectTable.liveCount; // before the step frees
            liveMost = std::max(liveMost, static_cast<double>(peakThisFrame));
            const std::int64_t units0 = g_GC.workUnits;
            const double c0 = ThreadCpuMicros();
            const std::int64_t t0 = GC_TimeMicros();
            GC_Step(-1);
            const double t = static_cast<double>(GC_TimeMicros() - t0);
            cpuTimes.push_back(ThreadCpuMicros() - c0);
            stepUnits.push_back(static_cast<double>(g_GC.workUnits - units0));
            cappedTimes.push_back(std::min(cpuTimes.back(), t + 1));
            times.push_back(t);
            (g_GC.collectionFinishedThisFrame ? endTimes : markTimes).push_back(t);
            if (g_GC.collectionFinishedThisFrame) {
                const int g = g_GCSettings.lastCollectedGeneration;
                if (g >= 0 && g < GC_GENERATION_COUNT) ++cyclesOf[g];
            }
            if (g_GC.lastStepBudget > GC_GetTargetFrameTime()) ++catchUpSteps;
            marked += g_GC.epoch == epochSeen ? g_GC.touched - touchedSeen : g_GC.touched;
            touchedSeen = g_GC.touched;
            epochSeen = g_GC.epoch;
            liveMost = std::max(liveMost, static_cast<double>(g_GCObjectTable.liveCount));
            if (trace) {
                // One line per collection: generation, steps, steps over 100 us of CPU, steps at
                // the catch-up budget, the CPU time of its longest step, live count at its end and
                // its highest before a step, the units its marking did (in thousands) and the CPU time of
                // all its steps.
                if (traceSteps == 0) traceGeneration = g_GC.collectingGeneration;
                ++traceSteps;
                if (cpuTimes.back() > 100) ++traceOver;
                if (g_GC.lastStepBudget > GC_GetTargetFrameTime()) ++traceCatchUp;
                traceLongest = std::max(traceLongest, cpuTimes.back());
                traceMostUnits = std::max(traceMostUnits, stepUnits.back());
                // QF_GC_TRACE=2 adds a line for each step over 100 us of CPU: its work in units.
                if (trace2 && cpuTimes.back() > 100)
                    std::fprintf(stderr, "  step %d: cpu %.0f us units %.0f%s\n", f, cpuTimes.back(), stepUnits.back(),
                                 g_GC.collectionState == 1 ? " (marking)" : "");
                tracePeak = std::max(tracePeak, peakThisFrame);
                traceCpu += cpuTimes.back();
                if (g_GC.collectionFinishedThisFrame) {
                    std::fprintf(
                        stderr,
                        "frame %d: g%d steps %d over100 %d catch-up %d longest %.0f us most units %.0f live %d "
                        "peak %d marked %lldk cpu %.1f ms\n",
                        f, traceGeneration, traceSteps, traceOver, traceCatchUp, traceLongest, traceMostUnits,
                        g_GCObjectTable.liveCount, tracePeak,
                        static_cast<long long>((g_GC.markUnits - traceUnits) / 1000), traceCpu / 1000.0);
                    traceUnits = g_GC.markUnits;
                    tracePeak = 0;
                    traceCpu = 0;
                    traceSteps = traceOver = traceCatchUp = 0;
                    traceLongest = traceMostUnits = 0;
                }
            }
            if (paced) std::this_thread::sleep_until(frameEnd);
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["max_us"] = times.back();
    // The same steps on the thread's CPU clock: what the step itself used, without the time the
    // machine took the thread off its core.
    std::sort(cpuTimes.begin(), cpuTimes.end());
    state.counters["cpu_median_us"] = cpuTimes[cpuTimes.size() / 2];
    state.counters["cpu_p99_us"] = cpuTimes[cpuTimes.size() * 99 / 100];
    state.counters["cpu_max_us"] = cpuTimes.back();
    // The work of the steps in the collector's units (an object or element marked, a dead object
    // handled, four slots swept): what bounds a step apart from the machine's speed.
    std::sort(stepUnits.begin(), stepUnits.end());
    state.counters["units_median"] = stepUnits[stepUnits.size() / 2];
    state.counters["units_p99"] = stepUnits[stepUnits.size() * 99 / 100];
    state.counters["units_max"] = stepUnits.back();
    state.counters["cpu_over_100us"] =
        static_cast<double>(cpuTimes.end() - std::upper_bound(cpuTimes.begin(), cpuTimes.end(), 100.0));
    // On a virtual machine the thread's CPU clock can run ahead of the wall clock (steps of 70 us
    // wall time read 100-130 us on it here): a thread cannot have used more time on its core than
    // the step took, so each step's CPU time capped at its wall time (which is whole microseconds,
    // so with one microsecond added) is given as well.
    std::sort(cappedTimes.begin(), cappedTimes.end());
    state.counters["cpu_capped_p99_us"] = cappedTimes[cappedTimes.size() * 99 / 100];
    // The split: steps that did not finish a collection, and steps that finished one.
    std::sort(markTimes.begin(), markTimes.end());
    std::sort(endTimes.begin(), endTimes.end());
    if (!markTimes.empty()) {
        state.counters["mark_p99_us"] = markTimes[markTimes.size() * 99 / 100];
        state.counters["mark_max_us"] = markTimes.back();
    }
    if (!endTimes.empty()) {
        state.counters["end_steps"] = static_cast<double>(endTimes.size());
        state.counters["end_median_us"] = endTimes[endTimes.size() / 2];
        state.counters["end_max_us"] = endTimes.back();
    }
    state.counters["target_us"] = static_cast<double>(GC_GetTargetFrameTime());
    // Whether the collector keeps up: the live count before and after the frames, and the
    // collections finished among them (beside the objects freed per step below).
    state.counters["live_start"] = liveBefore;
    state.counters["live"] = g_GCObjectTable.liveCount;
    state.counters["live_max"] = liveMost;
    state.counters["cycles"] = static_cast<double>(endTimes.size());
    for (int g = 0; g < 4; ++g) state.counters["cycles_g" + std::to_string(g)] = cyclesOf[g];
    state.counters["catch_up_steps"] = catchUpSteps;
    const double made = static_cast<double>(kFrames) * static_cast<double>(1000 + state.range(0));
    state.counters["marked_per_step"] = marked / kFrames;
    state.counters["mark_units_per_step"] = (static_cast<double>(g_GC.markUnits) - unitsBefore) / kFrames;
    state.counters["freed_per_step"] = (made - (g_GCObjectTable.liveCount - liveBefore)) / kFrames;
    // The steps' CPU time over everything they freed: the collector's main-thread cost per object,
    // which decides how many a step of the default budget gets through (at about 60 ns a young
    // collection takes as many steps as the one before it, and the next one frees that many frames'
    // objects), and which the machine's load moves less than the step times.
    const double freed = made - (g_GCObjectTable.liveCount - liveBefore);
    double cpuTotal = 0;
    for (double c : cpuTimes) cpuTotal += c;
    state.counters["cpu_ns_per_freed"] = freed > 0 ? cpuTotal * 1000.0 / freed : 0.0;
    g_GCFrameTiming.frameStartMicros.store(0, std::memory_order_relaxed);
    RValue none;
    none.InitUndefined();
    w.global->SetSlotValue(keep, &none, 0);
    GC_StepAndWait();
}
BENCHMARK(gc_step_1m_live)
    ->Args({0, 0})
    ->Args({20, 0})
    ->Args({0, 1})
    ->Args({20, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// What the machine itself takes from a running thread: a loop that does nothing but read the clock
// for 3 seconds counts the gaps between two readings of at least 10, 20, 50 and 100 microseconds.
// A collector step can keep to its budget only up to such gaps; `chance_20us_per_100us_pct` is
// the share of 100-microsecond windows that meet a gap of 20 microseconds or more.
void clock_gaps(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    long gaps10 = 0, gaps20 = 0, gaps50 = 0, gaps100 = 0;
    const auto kRun = std::chrono::milliseconds(BenchSmoke() ? 50 : 3000);
    for (auto _ : state) {
        const auto start = Clock::now();
        auto previous = start;
        for (auto now = start; now - start < kRun; now = Clock::now()) {
            const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - previous).count();
            gaps10 += gap >= 10;
            gaps20 += gap >= 20;
            gaps50 += gap >= 50;
            gaps100 += gap >= 100;
            previous = now;
        }
    }
    const double windows = std::chrono::duration_cast<std::chrono::microseconds>(kRun).count() / 100.0;
    state.counters["gaps_10us"] = static_cast<double>(gaps10);
    state.counters["gaps_20us"] = static_cast<double>(gaps20);
    state.counters["gaps_50us"] = static_cast<double>(gaps50);
    state.counters["gaps_100us"] = static_cast<double>(gaps100);
    state.counters["chance_20us_per_100us_pct"] = 100.0 * static_cast<double>(gaps20) / windows;
}
BENCHMARK(clock_gaps)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    MemoryManager_Init(); // the size-class pools, as the runner starts them
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stops the collector thread and frees every object.
    GC_SetGlobalObject(nullptr);
    GC_Shutdown();
    return 0;
}
