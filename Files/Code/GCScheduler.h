// Collector scheduling: the per-frame step and its generation choice, the marking budget, the
// collector thread "GC Thread" that releases members of unreachable objects, and the deferred
// context through which counted values come back to the main thread (the decref list).
#pragma once

#include <atomic>
#include <cstdint>

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

class ZDObjectBase;
class GCArrayThing;

// Grows one of the collector's own tables (its object table, free ranges, mark bits, lists, root
// stacks and the deferred context's lists) from `used` to `count` elements, the new ones zero.
// Without them it can neither track a new object nor finish a collection: they come from the
// allocator that is not held to the test ceiling of a script's large requests, and a system that
// refuses them ends the process with a report, rather than leaving a null table to be written
// through.
template <typename T> void GC_GrowOrStop(T*& items, std::size_t used, std::size_t count) {
    auto* grown = static_cast<T*>(Mem_AllocNoThrow(sizeof(T) * count));
    if (!grown) MemoryManager_StopRefused("the collector cannot grow a table", sizeof(T) * count);
    if (items) std::memcpy(static_cast<void*>(grown), items, sizeof(T) * std::min(used, count));
    QF_FREE(items);
    items = grown;
}


// Shared between the main thread and the collector thread; ownership passes with the counters.
struct GCDeferredContext {
    // Member cells returned by the thread (linked through their payload).
    RValue* cellHead = nullptr;
    RValue* cellTail = nullptr;
    std::uint32_t cellCount = 0;
    // Decref list: values that only the main thread may release; cell flag 1 = pooled member cell.
    RValue** decrefValues = nullptr;
    std::uint8_t* decrefCellFlags = nullptr;
    std::uint32_t decrefCount = 0;
    std::uint32_t decrefCapacity = 0;
    // Array holders deleted by the thread one work item after they were queued.
    GCArrayThing** arrayFree = nullptr;
    std::uint32_t arrayFreeCount = 0;
    std::uint32_t arrayFreeCapacity = 0;
    // Hand-over list of unreachable objects.
    ZDObjectBase** handOver = nullptr;
    std::uint32_t handOverCount = 0;
    std::uint32_t handOverCapacity = 0;
    std::uint32_t itemCount = 0;

    void AddDecref(RValue* value, std::uint8_t cellFlag);
    void AddArrayToFree(GCArrayThing* holder);
    void AddCell(RValue* cell);
    void AddHandOver(ZDObjectBase* object);
    // Room for n more hand-over entries (main thread, while the thread is idle).
    void ReserveHandOver(std::uint32_t n);
};
extern GCDeferredContext g_GCDeferred;

// Collector settings and counters.
struct GCSettings {
    bool collectionActive = true;
    bool forcedRequest = false;
    std::int32_t plannedGeneration = 0;
    std::int32_t lastCollectedGeneration = 0;
    std::int32_t collectorFrame = 0;
    std::int64_t targetFrameTime = 100; // microseconds; negative: at least its magnitude, else the frame's rest
    std::int64_t frameSafetyMargin = 2000;
    std::int64_t previousLiveCount = -1;
    double minimumMarkCount = 0.0;
    bool threadUseRequested = true;
    bool threadInUse = true;
    bool headless = false; // "-headless": collection off and GC_StepAndWait does nothing
    std::atomic<std::uint32_t> requestCounter{0};
    std::atomic<std::uint32_t> completionCounter{0};
    std::atomic<std::int64_t> collectionTime{0};
};
extern GCSettings g_GCSettings;

// Frame timing that the frame driver publishes for the collector and its thread.
struct GCFrameTiming {
    std::atomic<double> framesPerSecond{60.0};
    std::atomic<std::int64_t> frameStartMicros{0};
    std::atomic<std::int64_t> previousOverrunMicros{-1}; // -1: not known
    std::atomic<int> timingMethod{0};                    // display_set_timing_method
};
extern GCFrameTiming g_GCFrameTiming;

// Once per frame with -1; with 4 by GC_StepAndWait.
void GC_Step(int requestedGeneration);
// A forced full collection that waits for the thread and merges its results.
void GC_StepAndWait();
void GC_FinishFrame();
void GC_FinishFrameAndFree();
// `gc_collect`: the next step runs a forced collection of generation 3.
void GC_RequestCollect();
// "MultithreadGCOn" / "MultithreadGCOff": takes effect between collections.
void GC_RequestThreadUse(bool use);
void GC_SetTargetFrameTime(std::int64_t micros);
std::int64_t GC_GetTargetFrameTime();

// The time budget of one marking step and the minimum item count before the first time check.
std::int64_t GC_StepBudget(std::int64_t stepStartMicros);
// What is left of the frame for a step that starts at `stepStartMicros`: the frame period less the
// time the frame has already taken, the previous frame's overrun when known and the safety margin
// (0 when nothing is left, before a frame start has been published, and under the timing method
// that has no frame period to follow, 2).
// It is what a negative target frame time gives a step.
std::int64_t GC_FrameRest(std::int64_t stepStartMicros);
// The budget of a step that finds the collection in progress fallen behind the program: the rest
// of the frame, as a negative target frame time would give it, but at least the cap or the step's
// own budget. The collection so catches up in as few long steps as the frame allows, where waiting
// would let memory grow: each step over the default budget counts against the frames' timing
// however long it is, so a few steps that use the frame's spare time cost fewer late frames than
// many of the cap's length (a collection of the whole live set of a million objects took 13-29 of
// them), and a budget that doubled from the default step by step took five or six steps over the
// default for each time a collection fell behind.
std::int64_t GC_CatchUpBudget(std::int64_t budget, std::int64_t frameRest);
constexpr std::int64_t kGCCatchUpBudgetCap = 4000;
void GC_UpdateMinimumMarkCount(std::int64_t liveCount);
// True when young collections no longer bring the live count down to where the last older one
// left it (dropped objects promoted before they were freed): the next collection should be older.
// Kept by the collection step (GarbageCollector.cpp).
bool GC_OlderGarbageGrown();

// The collector thread: started once at the end of loading, stopped at shutdown.
void GC_StartThread();
void GC_StopThread();
bool GC_ThreadRunning();
// For tests: the thread loop's passes so far; whether it waits now for a hand-over or a stop.
std::uint64_t GC_ThreadPasses();
bool GC_ThreadWaitsForWork();
// True while the thread has not completed the last published work item.
bool GC_ThreadBusy();
// Publishes the hand-over list (main thread; only when the thread is idle).
void GC_PublishHandOver();
// Waits until the thread has completed every request, then merges its results on the main thread.
void GC_WaitAndMerge();
// Waits at most `micros` for the thread to complete every request; true when it has (or when no
// thread runs). Nothing is merged.
bool GC_WaitForThread(std::int64_t micros);
void GC_MergeThreadResults();
