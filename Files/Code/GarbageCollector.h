// The generational, incremental mark-and-sweep collector: the object table, generation records,
// write barrier, remembered sets, local-root stack, marking and one collection step.
#pragma once

#include <cstdint>

#include "Files/Code/ObjectHashMap.h"
#include "Files/Code/RValue.h"

class ZDObjectBase;
class GCObjectContainer;

constexpr int GC_GENERATION_COUNT = 5;
constexpr int GC_MARK_LIMIT_NONE = 5;

// Every script object is registered here; its slot is stored in the object.
struct GCObjectTable {
    ZDObjectBase** slots = nullptr;
    std::int32_t capacity = 0;
    std::int32_t liveCount = 0;
    std::int32_t searchHint = 0;
    std::int32_t* freeRanges = nullptr; // {first, last} pairs
    std::int32_t freeRangeCount = 0;    // 32-bit entries in use (two per range)
    std::int32_t freeRangeCapacity = 0;
    std::uint32_t* usedBits = nullptr;
    std::int32_t usedBitWords = 0;

    static std::int32_t Add(ZDObjectBase* object);
    // Slot release: the object leaves the table, its slot becomes -1.
    static void Remove(ZDObjectBase* object);
};
extern GCObjectTable g_GCObjectTable;
// The live objects of each generation, counted over the object table; the walk ends at the last
// live object (the table keeps the count of its occupied slots).
void GC_CountLiveByGeneration(std::int64_t counts[GC_GENERATION_COUNT]);

struct IntRange {
    std::int32_t lowest = 2147483647;
    std::int32_t highest = -1;
    void Include(std::int32_t v) {
        if (v < lowest) lowest = v;
        if (v > highest) highest = v;
    }
    bool Empty() const { return highest < lowest; }
    void Reset() { lowest = 2147483647, highest = -1; }
};

struct GCGenerationStats {
    ObjectHashMap* rememberedSet = nullptr;
    ZDObjectBase** roots = nullptr;
    std::int32_t rootCount = 0;
    std::int32_t rootCapacity = 0;
    std::int32_t generation = 0;
    IntRange slotRange;
    std::int32_t lastCollectionFrame = -1;
    std::int32_t baselineTouched = 0;
    std::int32_t baselineCollected = 0;
    std::int32_t objectsTouched = 0;
    std::int32_t objectsCollected = 0;
    float baselineFreedRatio = 4096.0f;
    std::uint32_t oldestAge = 0;
    std::int64_t traversalTime = -1;
    std::int64_t previousTraversalTime = -1;
    std::uint32_t epoch = 0; // the collector's epoch when the record was last reset

    // The per-generation operations: an object leaves the remembered set (null is ignored); the
    // record starts afresh (an empty remembered set, no slot range, zero counters, the current
    // epoch); the count of roots gathered for the next collection drops to 0.
    void RemoveRemembered(ZDObjectBase* object);
    void Reset();
    void ClearCount() { rootCount = 0; }
    void AddRoot(ZDObjectBase* object);
};
extern GCGenerationStats g_GCGenerations[GC_GENERATION_COUNT];

// Collector state shared with the scheduler.
struct GCState {
    std::uint32_t epoch = 1;
    std::int32_t allocationGeneration = 0;
    std::int32_t collectionState = 0; // 0 idle, 1 marking, 2 ended after dispose methods
    std::int32_t collectingGeneration = 0;
    std::int32_t markLimit = GC_MARK_LIMIT_NONE;
    bool forceFlag = false;
    bool collectionFinishedThisFrame = false;
    std::int32_t touched = 0;
    std::int32_t collected = 0;
    std::int32_t droppedGenerationMark = -1;
    // Marking work of all collections so far (objects, array elements, remembered-set entries):
    // what the steps get through, read by the benchmarks.
    std::int64_t markUnits = 0;
    // All the work of all steps so far, in the same units (marking and the end of each collection:
    // a dead object handled by a pass, four slots swept or compacted): a step's difference is the
    // work it did, whatever the machine's speed.
    std::int64_t workUnits = 0;
    // The time budget the last step ran under: the step's own, or the larger one of a collection
    // that has fallen behind (GC_CatchUpBudget).
    std::int64_t lastStepBudget = 0;
};
extern GCState g_GC;

// Object table and barrier.
void GC_WriteBarrier(ZDObjectBase* parent, ZDObjectBase* child);
void GC_QueueMark(ZDObjectBase* object, bool force, ZDObjectBase* parent);
// Marks a value: an array queues its holder, an object or accessor its object.
void GC_MarkValue(const RValue* value, ZDObjectBase* parent);
void GC_ForgetObject(ZDObjectBase* object);
void GC_NoteDroppedReference(ZDObjectBase* object);
void GC_Collect(int generation, int collectorFrame, bool forced);
// True while a collection whose marking is complete sweeps, disposes or frees over several steps.
bool GC_EndInProgress();
// True from the moment a collection has started to free (its dead objects are decided) until its
// last freeing step: such objects are condemned, and weak references to them read undefined.
bool GC_FreeingInProgress();
bool GC_IsCondemned(const ZDObjectBase* object);
// True while the marking steps walk the collected generation's remembered set.
bool GC_RememberedWalkInProgress();
// True while the compaction after a collection of generation 2 or more (which promotes the objects
// it passes) is paused between two steps.
bool GC_PromotingCompactionInProgress();
// Ends the walk of the remembered set that an abandoned collection had started (before the sets
// are shrunk); nothing while a collection is marking.
void GC_SettleRememberedSets();
// Runs the freeing of a collection that has started to free to its end (before a forced collection
// abandons it, and before the collector is reset or stopped).
void GC_CompleteFreeing(int collectorFrame);

// The local-root (write-barrier parent) stack.
void GC_PushLocalRoot(ZDObjectBase* object);
void GC_PopLocalRoots(int count);
ZDObjectBase* GC_PeekLocalRoot();
// The stack itself: the mark and the restore below are inline, since every built-in call makes
// both (two calls out of the interpreter's loop, and the registers they cost it, were much of the
// call's time). Only the collector's own code and these two touch it.
struct GCLocalRootStack {
    ZDObjectBase** items;
    std::int32_t count;
    std::int32_t capacity;
};
extern GCLocalRootStack g_GCLocalRoots;
// Room for one more root (out of line: it reallocates).
void GC_GrowLocalRoots();
// Depth save and restore for unwinding paths (a thrown exception skips the pops).
int GC_LocalRootDepth();
inline void GC_RestoreLocalRootDepth(int depth) {
    if (depth >= 0 && depth < g_GCLocalRoots.count) g_GCLocalRoots.count = depth;
}
// Pushes a null root (the mark of a native call's own roots) and answers the depth before it, for
// GC_RestoreLocalRootDepth: the two calls of the common entry in one.
inline int GC_PushLocalRootMark() {
    if (__builtin_expect(g_GCLocalRoots.count == g_GCLocalRoots.capacity, 0)) GC_GrowLocalRoots();
    const int depth = g_GCLocalRoots.count;
    g_GCLocalRoots.items[depth] = nullptr;
    g_GCLocalRoots.count = depth + 1;
    return depth;
}

// Pinning into the global object container.
void GC_PinObject(ZDObjectBase* object);
void GC_UnpinObject(ZDObjectBase* object);
// Whether the collector owns (and frees) instances.
bool GC_ManagesInstances();
bool GC_IsPinned(const ZDObjectBase* object);

// The global object and its container: the global object is remembered in generation 4 and holds the
// container under "@@ObjectContainer@@". GC_SetGlobalObject(null) drops both.
void GC_SetGlobalObject(ZDObjectBase* globalObject);
ZDObjectBase* GC_GetGlobalObject();
GCObjectContainer* GC_GetObjectContainer();

// Extra roots that other subsystems own; each collection queues them with force while a room runs.
enum GCFrameRoot { GC_ROOT_LAYER_SCRIPT_INSTANCE = 0, GC_ROOT_CAMERA_MANAGER = 1, GC_ROOT_DEBUGGER_DUMMY = 2 };
void GC_SetFrameRoot(GCFrameRoot which, ZDObjectBase* object);
void GC_SetRoomRunning(bool running);

// The allocation generation: 4 while the data file loads, 0 afterwards.
void GC_SetAllocationGeneration(int generation);
// Assigns a newly constructed object its table slot, generation and creation epoch.
void GC_RegisterNewObject(ZDObjectBase* object);

// The collector's clock in microseconds: the steady clock, or the one a test puts in its place
// (null gives the steady clock back).
std::int64_t GC_TimeMicros();
void GC_SetClock(std::int64_t (*clock)());
// The main-thread check of the table and the barrier: prints `text` off the main thread; debug builds
// (without NDEBUG) then abort once a main thread has passed a check since the collector started (or
// since GC_Shutdown). GC_SetAbortOffMainThread(false) keeps them warning.
bool GC_CheckMainThread(const char* text);
void GC_SetAbortOffMainThread(bool abortOnFailure);
// The shell marks and unmarks the calling thread as the main thread through this as well, so that
// the check of every new object's registration reads a flag of the thread instead of calling into
// the shell (where the rule's owner is asked only when the flag is not set). Unmarking forgets that
// a main thread passed a check.
void GC_NoteMainThreadMark(bool marked);

// The mark bits of the collection in progress.
std::uint32_t* GC_CurrentMarkBits(std::uint32_t* count);
// The method-value branch of the base marking: tag, bound self and statics.
void GC_MarkMethodValue(ZDObjectBase* method);
// The slot of "@@Dispose@@" (-1 until a collection has looked it up).
extern std::int32_t g_GCDisposeSlot;

// How the end of a collection is cut into slices: slots swept and dead objects handled between
// two looks at the clock; tests may end every step after one slice.
struct GCEndSlicing {
    std::int32_t sweepSlots = 512;
    std::int32_t deadObjects = 8;
    std::int32_t compactSlots = 128;
    bool stopAfterEachSlice = false;
    std::int32_t rememberedEntries = 64; // entries of the remembered set walked at the start
    // The whole share of a step: units of work for each object made since the last step that it
    // does before it may stop on time, from a third of it to five thirds as the live count climbs
    // (see GarbageCollector.cpp); a test that needs collections to fall behind sets 0.
    std::int32_t workPerObjectMade = 3;
    // Each step of a collection does its part of the work the last collection of the generation
    // did, so that it ends within the frames the program's rate of making allows (see
    // GarbageCollector.cpp); tests that step collections by their budget alone turn it off.
    bool paceCollections = true;
};
extern GCEndSlicing g_GCEndSlicing;

// Frees every object still in the table and resets the collector (final shutdown).
void GC_Shutdown();
