#include "Files/Code/GCScheduler.h"

#include <pthread.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Files/Code/Console.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MemberCell.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/StackTrace.h"
#include "Files/Code/ZDObjectBase.h"
#include "Platform/MemoryManager.h"

GCDeferredContext g_GCDeferred;
GCSettings g_GCSettings;
GCFrameTiming g_GCFrameTiming;

namespace {

struct GCPendingFreeList {
    ZDObjectBase* head = nullptr;
    ZDObjectBase* tail = nullptr;
    int count = 0;
};
GCPendingFreeList s_gcPendingFree[OBJECT_KIND_COUNT];

// The collector thread. Its stop flag is read and written under `termMutex` ("TermMutex"); the
// condition variables only wake the other side: the counters carry the hand-over itself.
struct GCThreadState {
    std::thread thread;
    std::mutex termMutex;
    bool stop = false;
    std::atomic<bool> running{false};
    std::mutex wakeMutex;
    std::condition_variable wakeThread;
    std::condition_variable wakeMain;
    // For tests: the loop's passes, and whether the thread waits for work now.
    std::atomic<std::uint64_t> passes{0};
    std::atomic<bool> idle{false};
};
// The record is made once and never destroyed: a process may end through exit() from anywhere
// (a load error, a headless exit, an unhandled-exception report), and a joinable std::thread that
// is destroyed ends the process with an abort. The exit hook below stops and joins the thread
// first, so that it never works on state that the exit is about to destroy.
GCThreadState& s_gcThread = *new GCThreadState;
bool s_gcExitHookInstalled = false;
template <typename T> void GCScheduler_Grow(T*& items, std::uint32_t& capacity, std::uint32_t count) {
    if (count < capacity) return;
    const std::uint32_t grown = capacity ? capacity * 2 : 1;
    GC_GrowOrStop(items, count, grown);
    capacity = grown;
}

bool GCScheduler_WorkPending() {
    return g_GCSettings.completionCounter.load(std::memory_order_acquire) <
           g_GCSettings.requestCounter.load(std::memory_order_acquire);
}

bool GCScheduler_StopRequested() {
    std::lock_guard<std::mutex> lock(s_gcThread.termMutex);
    return s_gcThread.stop;
}

// One work item on the collector thread.
void GCScheduler_DoWork() {
    GCDeferredContext& ctx = g_GCDeferred;
    for (std::uint32_t i = ctx.arrayFreeCount; i-- > 0;) {
        GCArrayThing* holder = ctx.arrayFree[i];
        if (!holder) {
            g_DebugConsole->Output("NULL array found in free list\n");
            continue;
        }
        if (!holder->m_pPayload) g_DebugConsole->Output("Array in free list is malformed\n");
        delete holder; // without a payload only the object part is released
    }
    ctx.arrayFreeCount = 0;
    // The handed-over objects lie scattered over the heap, and freeing one reads its first cache
    // line (its class, member map and free-list links) and then its member map: the steps wait for
    // this loop when the program outpaces it, so both are fetched ahead, the object kAheadFar
    // entries on and the map of the one kAheadNear entries on (whose first line came in meanwhile).
    constexpr std::uint32_t kAheadFar = 16, kAheadNear = 4;
    const std::uint32_t count = ctx.itemCount < ctx.handOverCount ? ctx.itemCount : ctx.handOverCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i + kAheadFar < count) __builtin_prefetch(ctx.handOver[i + kAheadFar], 1);
        if (i + kAheadNear < count)
            if (const MemberMap* map = ctx.handOver[i + kAheadNear]->m_pMembers) map->PrefetchBlock(true);
        ZDObjectBase* object = ctx.handOver[i];
        if (ZDObjectBase_IsPlain(object)) {
            object->FreeDeferredBody(true, &ctx);
            std::int32_t kind = object->m_objectKind;
            if (kind < 0 || kind >= OBJECT_KIND_COUNT) kind = OBJECT_KIND_STRUCT;
            GCPendingFreeList& list = s_gcPendingFree[kind];
            object->m_pFreePrev = nullptr;
            object->m_pFreeNext = list.head;
            // The back links matter: the frame driver deletes spare objects from the list's tail.
            if (list.head)
                list.head->m_pFreePrev = object;
            else
                list.tail = object;
            list.head = object;
            ++list.count;
        } else {
            object->FreeDeferred(true, &ctx);
        }
    }
}

void GCScheduler_ThreadBody() {
    pthread_setname_np(pthread_self(), "GC Thread");
    while (!GCScheduler_StopRequested()) {
        s_gcThread.passes.fetch_add(1, std::memory_order_relaxed);
        const std::int64_t t = GC_TimeMicros();
        const bool pending = GCScheduler_WorkPending();
        if (pending) {
            GCScheduler_DoWork();
            g_GCSettings.collectionTime.store(GC_TimeMicros() - t, std::memory_order_relaxed);
            {
                std::lock_guard<std::mutex> lock(s_gcThread.wakeMutex);
                g_GCSettings.completionCounter.fetch_add(1, std::memory_order_release);
            }
            s_gcThread.wakeMain.notify_all();
        }
        // The thread has nothing to do until the main thread hands a list over or stops it, and
        // both wake it: a sleep that ran out first would only pass the loop again with nothing
        // pending, which an idle program paid for at the frame rate (a wake-up, its system calls
        // and cold caches each time).
        std::unique_lock<std::mutex> lock(s_gcThread.wakeMutex);
        s_gcThread.idle.store(true, std::memory_order_relaxed);
        s_gcThread.wakeThread.wait(lock, [] { return GCScheduler_WorkPending() || s_gcThread.stop; });
        s_gcThread.idle.store(false, std::memory_order_relaxed);
    }
}

// Chooses the generation after a finished collection of `plan`.
int GCScheduler_NextPlan(int plan) {
    GCGenerationStats& r = g_GCGenerations[plan];
    const double T = r.objectsTouched, C = r.objectsCollected;
    const double BT = r.baselineTouched, BC = r.baselineCollected;
    const double X = static_cast<double>(r.traversalTime);
    bool escalate = false;
    if (T <= 200 && X <= 500) return 0;
    if (BT - BC > 0 && (T - C) / (BT - BC) > 2.0) {
        escalate = true;
    } else {
        if (plan < 3 && T > 0) {
            const double R = r.baselineFreedRatio;
            if (R == 0) {
                escalate = true;
            } else if (R > 0) {
                escalate = C / T < 4.0 && (C / T) / R < 0.5;
                r.baselineFreedRatio = static_cast<float>(R * 1.1);
            }
        }
        if (!escalate && (plan == 1 || plan == 2)) {
            const std::int64_t younger = g_GCGenerations[plan - 1].traversalTime;
            if (younger > 0 && X / static_cast<double>(younger) > 2.0) escalate = true;
        }
    }
    if (!escalate) return 0;
    if (plan + 1 >= 4) {
        g_GCGenerations[3].baselineTouched = g_GCGenerations[3].objectsTouched;
        return 3;
    }
    return plan + 1;
}

void GCScheduler_ShrinkRememberedSets(int below) {
    GC_SettleRememberedSets(); // a set walked by an abandoned collection may move again
    for (int g = 0; g < below && g < GC_GENERATION_COUNT; ++g) {
        ObjectHashMap* set = g_GCGenerations[g].rememberedSet;
        if (!set || set->Capacity() <= 16 || set->Used() >= set->Capacity() / 16) continue;
        std::uint32_t capacity = HashMap_ShrunkCapacity(set->Used(), 16);
        if (capacity <= set->Capacity()) set->Rebuild(capacity);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Deferred context

void GCDeferredContext::AddDecref(RValue* value, std::uint8_t cellFlag) {
    if (decrefCount == decrefCapacity) {
        std::uint32_t capacity = decrefCapacity;
        GCScheduler_Grow(decrefValues, capacity, decrefCount);
        std::uint32_t flagsCapacity = decrefCapacity;
        GCScheduler_Grow(decrefCellFlags, flagsCapacity, decrefCount);
        decrefCapacity = capacity;
    }
    decrefValues[decrefCount] = value;
    decrefCellFlags[decrefCount] = cellFlag;
    ++decrefCount;
}

void GCDeferredContext::AddArrayToFree(GCArrayThing* holder) {
    GCScheduler_Grow(arrayFree, arrayFreeCapacity, arrayFreeCount);
    arrayFree[arrayFreeCount++] = holder;
}

void GCDeferredContext::AddCell(RValue* cell) {
    cell->ptr = nullptr;
    if (cellTail)
        cellTail->ptr = cell;
    else
        cellHead = cell;
    cellTail = cell;
    ++cellCount;
}

void GCDeferredContext::ReserveHandOver(std::uint32_t n) {
    if (handOverCount + n <= handOverCapacity) return;
    handOverCapacity = handOverCount + n;
    GC_GrowOrStop(handOver, handOverCount, handOverCapacity);
}

void GCDeferredContext::AddHandOver(ZDObjectBase* object) {
    GCScheduler_Grow(handOver, handOverCapacity, handOverCount);
    handOver[handOverCount++] = object;
}

// ---------------------------------------------------------------------------------------------
// Thread control and merge

namespace {
void GCScheduler_SignalStop() {
    {
        std::lock_guard<std::mutex> lock(s_gcThread.termMutex);
        std::lock_guard<std::mutex> wake(s_gcThread.wakeMutex);
        s_gcThread.stop = true;
    }
    s_gcThread.wakeThread.notify_all();
}

// At process exit: the thread finishes the work item it is on and ends. Nothing is merged (the
// exit may come from any thread, and the process keeps no state past it).
void GCScheduler_StopAtExit() {
    if (!s_gcThread.running.load()) return;
    if (s_gcThread.thread.get_id() == std::this_thread::get_id()) {
        s_gcThread.thread.detach();
    } else {
        GCScheduler_SignalStop();
        if (s_gcThread.thread.joinable()) s_gcThread.thread.join();
    }
    s_gcThread.running.store(false);
}
} // namespace

void GC_StartThread() {
    if (s_gcThread.running.load()) return;
    if (!s_gcExitHookInstalled) {
        // Registered after the collector's own globals exist, so it runs before they are destroyed.
        std::atexit(GCScheduler_StopAtExit);
        s_gcExitHookInstalled = true;
    }
    {
        std::lock_guard<std::mutex> lock(s_gcThread.termMutex);
        s_gcThread.stop = false;
    }
    s_gcThread.thread = std::thread(GCScheduler_ThreadBody);
    s_gcThread.running.store(true);
}

void GC_StopThread() {
    if (!s_gcThread.running.load()) return;
    // A collection that is freeing over several steps hands its list over first.
    GC_CompleteFreeing(g_GCSettings.collectorFrame);
    GC_WaitAndMerge();
    GCScheduler_SignalStop();
    s_gcThread.thread.join();
    s_gcThread.running.store(false);
    // Holders queued by the last work item: their elements were released in the merge.
    GCDeferredContext& ctx = g_GCDeferred;
    for (std::uint32_t i = ctx.arrayFreeCount; i-- > 0;) delete ctx.arrayFree[i];
    ctx.arrayFreeCount = 0;
}

bool GC_ThreadRunning() {
    return s_gcThread.running.load(std::memory_order_relaxed);
}
std::uint64_t GC_ThreadPasses() {
    return s_gcThread.passes.load(std::memory_order_relaxed);
}
bool GC_ThreadWaitsForWork() {
    std::lock_guard<std::mutex> lock(s_gcThread.wakeMutex);
    return s_gcThread.idle.load(std::memory_order_relaxed) && !GCScheduler_WorkPending();
}
bool GC_ThreadBusy() {
    return GC_ThreadRunning() && GCScheduler_WorkPending();
}

void GC_PublishHandOver() {
    g_GCDeferred.itemCount = g_GCDeferred.handOverCount;
    {
        std::lock_guard<std::mutex> lock(s_gcThread.wakeMutex);
        g_GCSettings.requestCounter.fetch_add(1, std::memory_order_release);
    }
    s_gcThread.wakeThread.notify_all();
}

void GC_WaitAndMerge() {
    if (GC_ThreadRunning()) {
        std::unique_lock<std::mutex> lock(s_gcThread.wakeMutex);
        s_gcThread.wakeMain.wait(lock, [] { return !GCScheduler_WorkPending(); });
    }
    GC_MergeThreadResults();
}

bool GC_WaitForThread(std::int64_t micros) {
    if (!GC_ThreadRunning()) return true;
    std::unique_lock<std::mutex> lock(s_gcThread.wakeMutex);
    return s_gcThread.wakeMain.wait_for(lock, std::chrono::microseconds(micros),
                                        [] { return !GCScheduler_WorkPending(); });
}

void GC_MergeThreadResults() {
    GCDeferredContext& ctx = g_GCDeferred;
    for (std::int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        GCPendingFreeList& list = s_gcPendingFree[kind];
        if (list.head) ZDObjectBase_SpliceFreeList(kind, list.head, list.tail, list.count);
        list.head = list.tail = nullptr;
        list.count = 0;
    }
    for (std::uint32_t i = ctx.decrefCount; i-- > 0;) {
        RValue* value = ctx.decrefValues[i];
        std::uint32_t kind = value->Kind();
        if (kind == VALUE_ARRAY || kind == VALUE_STRING || (kind == VALUE_PTR && (value->flags & 8u)))
            ObjectValue_Release(value);
        else
            g_DebugConsole->Output("Invalid rval found in decref list\n");
        value->v64 = 0;
        value->flags = 0;
        value->kind = VALUE_UNSET;
        if (ctx.decrefCellFlags[i] == 1) ctx.AddCell(value);
    }
    if (ctx.cellHead) MemberCell_SpliceFree(ctx.cellHead, ctx.cellTail, ctx.cellCount);
    ctx.cellHead = ctx.cellTail = nullptr;
    ctx.cellCount = 0;
    ctx.decrefCount = 0;
    // Only the published part of the hand-over list has been worked. A collection whose freeing
    // is spread over steps fills the list while the thread is idle and publishes it at the end;
    // what it has added so far stays.
    const std::uint32_t done = ctx.itemCount < ctx.handOverCount ? ctx.itemCount : ctx.handOverCount;
    if (done > 0) {
        std::memmove(ctx.handOver, ctx.handOver + done, sizeof(ZDObjectBase*) * (ctx.handOverCount - done));
        ctx.handOverCount -= done;
    }
    ctx.itemCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Budget

void GC_UpdateMinimumMarkCount(std::int64_t liveCount) {
    GCSettings& s = g_GCSettings;
    if (s.previousLiveCount >= 0) {
        std::int64_t growth = liveCount - s.previousLiveCount;
        if (growth < 0) growth = 0;
        s.minimumMarkCount = static_cast<double>(growth) * 3.0 * 0.02 + 0.98 * s.minimumMarkCount;
    } else {
        s.minimumMarkCount = 0;
    }
    s.previousLiveCount = liveCount;
}

std::int64_t GC_FrameRest(std::int64_t stepStartMicros) {
    if (g_GCFrameTiming.timingMethod.load(std::memory_order_relaxed) == 2) return 0;
    const std::int64_t frameStart = g_GCFrameTiming.frameStartMicros.load(std::memory_order_relaxed);
    if (frameStart == 0) return 0; // no frame driver has published a frame
    double fps = g_GCFrameTiming.framesPerSecond.load(std::memory_order_relaxed);
    if (fps <= 0) fps = 60.0;
    std::int64_t rest = static_cast<std::int64_t>(1000000.0 / fps) - (stepStartMicros - frameStart);
    std::int64_t overrun = g_GCFrameTiming.previousOverrunMicros.load(std::memory_order_relaxed);
    if (overrun >= 0) rest -= overrun;
    rest -= g_GCSettings.frameSafetyMargin;
    return rest > 0 ? rest : 0;
}

std::int64_t GC_StepBudget(std::int64_t stepStartMicros) {
    GC_UpdateMinimumMarkCount(g_GCObjectTable.liveCount);
    std::int64_t target = g_GCSettings.targetFrameTime;
    if (target >= 0) return target;
    std::int64_t budget = -target;
    const std::int64_t rest = GC_FrameRest(stepStartMicros);
    return rest > budget ? rest : budget;
}

std::int64_t GC_CatchUpBudget(std::int64_t budget, std::int64_t frameRest) {
    if (frameRest > budget) budget = frameRest;
    return budget > kGCCatchUpBudgetCap ? budget : kGCCatchUpBudgetCap;
}

// ---------------------------------------------------------------------------------------------
// Per-frame step

void GC_Step(int requestedGeneration) {
    GCSettings& s = g_GCSettings;
    g_GC.collectionFinishedThisFrame = false;
    if (!s.collectionActive && !s.forcedRequest) return;
    // Collections run only at frame boundaries, where no compiled frame holds local roots: the
    // locals of compiled code are no roots. (GC_StepAndWait may run inside `game_change`.)
    assert(GC_LocalRootDepth() == 0);
    assert(requestedGeneration >= 0 || g_StackTraceHead == nullptr);
    bool forced = false;
    if (s.forcedRequest || requestedGeneration >= 0) {
        // A collection that has started to free is finished first: its dead objects are out of
        // reach already. One that has not is abandoned.
        if (GC_FreeingInProgress()) {
            const int generation = g_GC.collectingGeneration;
            GC_CompleteFreeing(s.collectorFrame);
            s.lastCollectedGeneration = generation;
            ++s.collectorFrame;
        }
        g_GC.collectionState = 0;
        forced = true;
        s.forcedRequest = false;
    }
    if (g_GC.collectionState != 1) {
        if (requestedGeneration >= 0) {
            s.plannedGeneration = requestedGeneration;
        } else {
            int raised = g_GC.droppedGenerationMark + 1;
            if (raised > 3) raised = 3;
            if (raised >= s.plannedGeneration) s.plannedGeneration = raised;
            g_GC.droppedGenerationMark = -1;
            if (GC_OlderGarbageGrown() && s.plannedGeneration < 3) s.plannedGeneration = 3;
        }
        GCScheduler_ShrinkRememberedSets(s.plannedGeneration);
    } else {
        s.plannedGeneration = g_GC.collectingGeneration;
    }
    const int plan = s.plannedGeneration;
    GC_Collect(plan, s.collectorFrame, forced);
    if (g_GC.collectionState == 1) return;
    if (g_GC.collectionState == 2) {
        s.lastCollectedGeneration = plan;
        g_GC.collectionState = 0;
        ++s.collectorFrame;
        return;
    }
    s.lastCollectedGeneration = plan;
    if (plan >= 0 && plan < GC_GENERATION_COUNT) s.plannedGeneration = GCScheduler_NextPlan(plan);
    // A collection of generation 3 or more runs for hundreds of frames at a large live count, and
    // promotes what the program made meanwhile into generation 1, dropped or not, where a
    // collection of generation 0 never reaches it: the next one collects generation 1 as well.
    // (Without it that garbage waited for the next older collection, whose own long run left the
    // same behind it.)
    if (plan >= 3 && s.plannedGeneration < 1) s.plannedGeneration = 1;
    ++s.collectorFrame;
}

void GC_StepAndWait() {
    if (g_GCSettings.headless) return;
    bool active = g_GCSettings.collectionActive;
    g_GCSettings.collectionActive = true;
    GC_Step(4);
    GC_WaitAndMerge();
    g_GCSettings.collectionActive = active;
}

void GC_FinishFrame() {
    GC_CompleteFreeing(g_GCSettings.collectorFrame);
    GC_WaitAndMerge();
    g_GCSettings.plannedGeneration = 0;
    g_GCSettings.collectorFrame = 0;
    for (GCGenerationStats& record : g_GCGenerations) {
        int generation = record.generation;
        record.Reset();
        record.generation = generation;
    }
}

void GC_FinishFrameAndFree() {
    GC_CompleteFreeing(g_GCSettings.collectorFrame);
    GC_WaitAndMerge();
    ObjectServices_ForgetPrototypes();
    GC_SetGlobalObject(nullptr);
}

void GC_RequestCollect() {
    g_GCSettings.forcedRequest = true;
    g_GCSettings.plannedGeneration = 3;
}

void GC_RequestThreadUse(bool use) {
    g_GCSettings.threadUseRequested = use;
}
void GC_SetTargetFrameTime(std::int64_t micros) {
    g_GCSettings.targetFrameTime = micros;
}
std::int64_t GC_GetTargetFrameTime() {
    return g_GCSettings.targetFrameTime;
}
