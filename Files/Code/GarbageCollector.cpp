// The generational, incremental collector.
//
// Sections:
//   (top)                                  collector state, remembered sets, mark bits, the step clock
//   Clock and thread checks                the main-thread rule of the collector
//   Object table                           registration of objects and their slots
//   Generation records                     per-generation roots, ranges and statistics
//   Barrier, queueing and marking          the colours, the tri-colour invariant, the write barrier
//   Local roots                            the stack of objects held by running native code
//   Global object, container and pinning   the permanent roots
//   One collection step                    marking under the budget, then sweep, free, promote, compact
//   Shutdown                               freeing everything at the end of the process
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/CompiledCall.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Files/Code/Console.h"
#include "Files/Code/Array.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/MemberCell.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"
#include "Files/Code/ShellHooks.h"

GCObjectTable g_GCObjectTable;
GCGenerationStats g_GCGenerations[GC_GENERATION_COUNT];
namespace {
// Each record keeps its generation number for the whole run.
struct GCNumberRecords {
    GCNumberRecords() {
        for (int g = 0; g < GC_GENERATION_COUNT; ++g) g_GCGenerations[g].generation = g;
    }
} s_gcNumberRecords;
} // namespace
GCState g_GC;
std::int32_t g_GCDisposeSlot = -1;
GCEndSlicing g_GCEndSlicing;

namespace {

struct GCMarkEntry {
    ZDObjectBase* object;
    bool force;
};

// A growable array that doubles from 1.
template <typename T> struct GCGrowArray {
    T* items = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    void Push(const T& item) {
        if (count == capacity) {
            const std::int32_t used = capacity;
            capacity = capacity ? capacity * 2 : 1;
            GC_GrowOrStop(items, std::size_t(used), std::size_t(capacity));
        }
        items[count++] = item;
    }
    // Room for n items while empty, without the copy of a reallocation: a collection's lists are
    // sized once instead of doubling (and copying) in the middle of a step.
    void ReserveEmpty(std::int32_t n) {
        if (count != 0 || n <= capacity) return;
        GC_GrowOrStop(items, 0, std::size_t(n));
        capacity = n;
    }
    void FreeStorage() {
        QF_FREE(items);
        items = nullptr;
        count = capacity = 0;
    }
};

GCGrowArray<GCMarkEntry> s_gcMarkStack;
std::int32_t s_gcMarkResume = 0;
// The remembered set of the collected generation is walked over its own storage by the marking
// steps, a slice of entries at a time, and each object found is queued with force. Marking is not
// complete before the walk is done. While the walk is paused the set must not move its entries (a
// Robin Hood insert displaces them forward, a removal shifts them back past the cursor), so:
// - an object that leaves the set is struck in place (its entry keeps the key and loses its value)
//   and its key is kept for the removal after the walk;
// - an object that joins the set is kept aside and inserted after the walk. The walk need not see
//   it: the write barrier that remembers it during marking also queues the younger child whose
//   store made it join, which is what the entry stands for in this collection;
// - the set is neither shrunk nor grown.
// Once every entry has been visited, the changes kept aside are applied a slice at a time (see
// GC_ApplyRememberedWalkSlice), under the same rules except that the set may grow.
struct GCRememberedWalk {
    ObjectHashMap* set = nullptr; // the set being walked; null when no walk is under way
    std::uint32_t cursor = 0;     // next entry
    std::uint32_t oldest = 0;
    bool applying = false; // every entry visited; the changes kept meanwhile are being applied
};
GCRememberedWalk s_gcWalk;
GCGrowArray<const void*> s_gcWalkStruck; // keys struck in place
GCGrowArray<const void*> s_gcWalkJoined; // objects to insert after the walk
// Large arrays are marked a slice of elements at a time, with the clock checked between slices, and
// a step may end in the middle of one: the cursor names the array whose entry sits at the resume
// position and the first element still to mark. Elements appended meanwhile are scanned when the
// scan reaches them; stores into the array go through the write barrier, which queues an unmarked
// child of the (already marked) array. An array that has become shorter since the last slice may
// have had elements moved down past the cursor, so its scan starts again from the first element,
// as does one whose elements were moved within it (GC_NoteArrayElementsMoved).
// An old array that a younger collection reaches through a remembered set has only its elements
// that refer to younger objects scanned, once they are known (GCArrayThing::NoteYoungStore); until
// then every element is, and the scan learns them. A scan of the known ones goes by words of bits,
// a slice of kGCYoungSlice elements at a time.
constexpr std::int32_t kGCArraySlice = 128;
constexpr std::int32_t kGCYoungSlice = 4096;
enum GCArrayScan : std::uint8_t { GC_SCAN_ALL = 0, GC_SCAN_YOUNG, GC_SCAN_REBUILD };
struct GCArrayCursor {
    GCArrayThing* holder = nullptr;
    std::int32_t next = 0;
    std::int32_t lengthSeen = 0;
    GCArrayScan scan = GC_SCAN_ALL;
};
GCArrayCursor s_gcArrayCursor;
// Drops the scan in progress; a rebuild left half done leaves the elements unknown.
void GC_DropArrayCursor() {
    if (s_gcArrayCursor.holder && s_gcArrayCursor.scan == GC_SCAN_REBUILD)
        s_gcArrayCursor.holder->AbandonYoungRebuild();
    s_gcArrayCursor = GCArrayCursor{};
}
// The end of a collection (sweep, dispose pass, release, freeing, then promotion and compaction)
// is spread over steps under the same budget as marking. The dead list holds table slots, not
// pointers: an object deleted outside the collector while the sweep is paused leaves its slot
// empty, and a slot taken again in the meantime holds an object of this epoch, which is skipped.
// Until freeing starts nothing is lost: an unmarked object that a weak reference or a store makes
// reachable again goes through the write barrier onto the mark stack, and each step marks what is
// queued before it sweeps or frees on. Once freeing has started, the objects it will free are
// condemned: weak references read undefined for them, so that no freed object can be reached from
// a condemned one that the program got hold of again.
enum GCEndPhase : std::int32_t {
    GC_END_NONE = 0,
    GC_END_SWEEP,
    GC_END_DISPOSE,
    GC_END_RELEASE, // contents of every dead object, before any is deleted (no collector thread)
    GC_END_FREE,
    GC_END_PUBLISH, // the hand-over to the collector thread
    GC_END_FINISH,  // promotion of the remembered sets and the plan of the compaction
    GC_END_COMPACT, // compaction (sliced for generations 0 and 1), then the statistics
};
struct GCEndState {
    GCEndPhase phase = GC_END_NONE;
    bool useThread = false;
    bool disposeActive = false;
    bool disposeRan = false;
    std::int32_t sweepCursor = 0;
    std::int32_t markedCount = 0;
    std::int32_t cursor = 0;         // dispose: next dead entry; release and free: entries left, from the end
    std::int32_t freedInRelease = 0; // plain objects that the release pass freed at once
    std::int32_t firstDeadSlot = 2147483647;
    bool compacting = false;
    bool mergePending = false; // the thread was busy when the end began: wait and merge before disposing
    bool forcedEnd = false;
    std::int32_t compactCursor = 0; // next slot to visit
    std::int32_t compactDst = 0;    // lowest slot that may be free
    std::int32_t compactLast = -1;
};
GCEndState s_gcEnd;
// The end of this collection has been put off once already (see the end of marking in GC_Collect).
bool s_gcEndPutOff = false;
// The lowest live count seen since this collection started, and how far the live count has grown
// past it: a collection that the program outpaces (a busy machine, a small budget, a live set so
// large that marking it takes hundreds of steps while dropped objects pile up) has fallen behind.
// The lowest count, not the first: at the start the count still holds what the collector thread
// has freed but not yet merged, and growth measured from there would add up from one collection to
// the next.
std::int64_t s_gcLiveAtStart = 0;
constexpr std::int64_t kGCBehindFloor = 4096;
// Consecutive steps of this collection that found it behind: each one runs under the larger
// budget (GC_CatchUpBudget), so that the collection catches up in a few longer steps instead of
// letting memory grow, or of finishing in one step of tens of milliseconds.
int s_gcStepsBehind = 0;
// The steps of this collection so far, and those the last young collection (generation 0 or 1)
// took. A young collection frees what the program made while the one before it ran, so one that
// takes more steps than the one before hands the next one more to free: when the steps do a
// little less (a busier machine), the lengths run away from one collection to the next (20, 27,
// 44, 90, 190, ... 590 steps in the paced rows of the collector benchmark) while each collection
// on its own grows the live count by less than the catch-up rule looks for. A young collection
// that has run longer than the one before it, once that one was long, has fallen behind.
int s_gcStepsThisCollection = 0;
int s_gcLastYoungSteps = 0;
constexpr int kGCLongYoungCollection = 32;
// What the last collection kept of the objects that existed when it started (the live count then,
// less what it freed), and the same for the last collection of generation 3 or more: what the
// program really holds, near enough. Objects made while a collection runs are left out: a young
// collection leaves them young, and the next young collection frees those that were dropped, so
// they are no sign of older garbage however long the collection ran (counted in, a young
// collection that ran a hundred frames looked like older garbage grown by a tenth, and the next
// collection marked the whole heap). Dropped objects that an older collection promoted, and old
// objects dropped, stay in what young collections keep: when that climbs past what the last older
// collection kept by a tenth (and at least kGCBehindFloor), the next collection is an older one.
std::int64_t s_gcLiveWhenStarted = 0;
std::int64_t s_gcLastKept = -1;
std::int64_t s_gcOlderKept = -1;
// Set while the collector frees an object whose slot its compaction will close (GC_EndFreeObject).
bool s_gcHoldFreedSlots = false;
// The live count when the last step ended (-1 before the first). What the program has made since
// is the step's share of the work: the step does up to g_GCEndSlicing.workPerObjectMade units of
// work for each such object before it may stop on time (the minimum mark count's rule, three
// units for each object the live count grew by, applied to what has been made since the last step
// rather than to a smoothed growth of the live count, and to the end of a collection as well as
// its marking). A step of the default budget that gets through fewer dead objects than a frame
// makes (a busy machine, cold caches between paced frames) hands each young collection more to
// free than the one before, until the collection falls behind and runs at the catch-up budget:
// with the share, its steps take the time that the frame's objects need, and collections stay
// short. A unit is an object or array element marked, a dead object handled by one of the passes
// of the end, or four slots swept or compacted. A young collection handles about one and a half
// units per dead object, and one of generation 2 or more, which also compacts (and so promotes)
// what was made while it ran, about two and a half: at three per object made each collection
// frees what the one before left sooner than that one did, and at one a young collection's fall
// is slowed (see GC_Collect for how the share follows the live count).
std::int64_t s_gcLiveAfterStep = -1;
// The pace of a collection. Nothing made while a collection runs can be freed before it ends, so
// a collection that runs F frames leaves F frames' objects behind it whatever its steps do; one of
// generation 3 at a million live objects marks the whole live set (two million units or more),
// which the default budget alone would spread over hundreds of frames: such a collection fell
// behind after fifty and caught up in steps of the whole rest of their frames. Paced, a
// collection is given the frames in which the program makes a part of the growth at which it
// would be behind (kGCPaceShareOfBehind of it), at the rate of making measured over the last
// steps, and each step does the units left (what the last collection of the generation did, less
// what this one has done) over the frames left: the long collections spread their work evenly at
// a few hundred microseconds to a few milliseconds a step, and end before memory has grown by
// more than that part.
std::int64_t s_gcUnitsThisCollection = 0;
std::int64_t s_gcLastUnitsOf[GC_GENERATION_COUNT] = {};
double s_gcMadePerStep = 0; // objects made between two steps, smoothed
constexpr double kGCPaceShareOfBehind = 0.75;
// What a step that is still short of its share may take before it stops anyway: the larger
// budget of a collection that has fallen behind (GC_CatchUpBudget).
std::int64_t s_gcShareCeiling = 0;

// The units this step does for the pace (0 while the generation has no finished collection to
// go by, or pacing is off).
std::int64_t GC_PaceShare(std::int64_t headroom) {
    const int g = g_GC.collectingGeneration;
    std::int64_t expected = s_gcLastUnitsOf[g];
    // A first collection of generation 3 marks what one of generation 4 (all but the few objects
    // of generation 4) did: the collections that settle a program's start.
    if (expected <= 0 && g == 3) expected = s_gcLastUnitsOf[4];
    if (!g_GCEndSlicing.paceCollections || expected <= 0 || s_gcMadePerStep < 1.0) return 0;
    const double frames = std::max(1.0, kGCPaceShareOfBehind * static_cast<double>(headroom) / s_gcMadePerStep);
    const double framesLeft = std::max(1.0, frames - static_cast<double>(s_gcStepsThisCollection - 1));
    // A collection that has already done more than the last one keeps the pace it was given.
    const double left =
        std::max(static_cast<double>(expected - s_gcUnitsThisCollection), static_cast<double>(expected) / frames);
    return static_cast<std::int64_t>(left / framesLeft);
}

// The units of a step's work counted in `units`, added to the collection's (and, for marking, to
// `also`, the mark count) when the step ends, or earlier where a later part of the step must find
// them there.
struct GCStepUnits {
    std::int64_t& units;
    std::int64_t* also = nullptr;
    ~GCStepUnits() { Count(); }
    void Count() {
        if (also) *also += units;
        s_gcUnitsThisCollection += units;
        g_GC.workUnits += units;
        units = 0;
    }
};

enum GCBehind { GC_KEEPING_UP, GC_BEHIND, GC_FAR_BEHIND };
// Behind: the live count has grown past the lowest count since this collection started by a
// twentieth (and at least half of kGCBehindFloor objects): the step's budget grows. Far behind, by
// a tenth (and at least kGCBehindFloor): the grown budget has still lost ground, and the step
// finishes the collection whatever the time, since memory that grows without end is worse than one
// long frame.
GCBehind GC_HowFarBehind() {
    const std::int64_t live = g_GCObjectTable.liveCount;
    if (live < s_gcLiveAtStart) s_gcLiveAtStart = live;
    // Both from the lowest count of this collection: the objects made before it started may be
    // what the program keeps. Far behind stays close, so that growth cannot add up from one
    // collection to the next (each starts where the one before left the count).
    const std::int64_t grown = live - s_gcLiveAtStart;
    if (grown > kGCBehindFloor && grown > s_gcLiveAtStart / 10) return GC_FAR_BEHIND;
    if (grown > kGCBehindFloor / 2 && grown > s_gcLiveAtStart / 20) return GC_BEHIND;
    return GC_KEEPING_UP;
}
} // namespace

bool GC_OlderGarbageGrown() {
    const std::int64_t grown = s_gcLastKept - s_gcOlderKept;
    return s_gcOlderKept >= 0 && grown > kGCBehindFloor && grown > s_gcOlderKept / 10;
}

namespace {
std::int64_t s_gcPublishCost = 0; // microseconds that waking the collector thread took of late
GCGrowArray<std::int32_t> s_gcDeadList;

std::uint32_t* s_gcMarkBits = nullptr;
std::int32_t s_gcMarkBitWords = 0;

std::int32_t s_gcSweepLow = 0;
std::int32_t s_gcSweepEnd = 0; // one past the last slot

ZDObjectBase* s_gcFrameRoots[3] = {nullptr, nullptr, nullptr};
bool s_gcRoomRunning = false;
// Debug builds abort when a script object is created or stored off the main thread (worker, HTTP,
// audio and extension threads hand plain data to the main thread instead); release builds warn and
// go on. The abort waits until the main thread has passed a check, so that programs and tests that
// never mark a main thread only warn.
#ifdef NDEBUG
bool s_gcAbortOffMainThread = false;
#else
bool s_gcAbortOffMainThread = true;
#endif
std::atomic<bool> s_gcMainThreadSeen{false};
// Set on the thread the shell has marked as the main thread (GC_NoteMainThreadMark).
thread_local bool t_gcMarkedMainThread = false;

ZDObjectBase* s_gcGlobalObject = nullptr;
GCObjectContainer* s_gcContainer = nullptr;

const char* const kGCAllocOffThread =
    "You are allocating a struct/array on a thread - this can also be caused by putting "
    "an object\\array into a data structure (i.e. a ds_map) on a thread";
const char* const kGCCopyOffThread =
    "You are copying a struct/array to another struct/array or a data structure on a thread";

// What marking, the remembered-set walk and the compaction read of an object: its vtable pointer and
// member map at the start, and the collector's fields (flags, epochs, generation, table slot, kind),
// which may straddle two cache lines (objects are aligned to 16 bytes only). These passes visit
// objects scattered over the heap one after the other, and wait on each miss unless the next
// objects are fetched while the current one is worked on.
void GC_PrefetchCollectorFields(const ZDObjectBase* object) {
    __builtin_prefetch(object);
    __builtin_prefetch(&object->m_flags);
    __builtin_prefetch(&object->m_objectKind);
}
constexpr std::int32_t kGCFetchAhead = 8;

ObjectHashMap* GC_RememberedSet(int generation) {
    GCGenerationStats& record = g_GCGenerations[generation];
    if (!record.rememberedSet) record.rememberedSet = new ObjectHashMap(16);
    return record.rememberedSet;
}

// Inserts into a remembered set, or keeps the object aside while that set is being walked.
void GC_RememberIn(int generation, ZDObjectBase* object) {
    ObjectHashMap* set = GC_RememberedSet(generation);
    if (set != s_gcWalk.set) {
        set->Insert(object, object);
        return;
    }
    if (set->Find(object)) return; // present and not struck
    for (std::int32_t i = 0; i < s_gcWalkJoined.count; ++i)
        if (s_gcWalkJoined.items[i] == object) return;
    s_gcWalkJoined.Push(object);
}

// Removes from a remembered set, or strikes the entry in place while that set is being walked.
void GC_ForgetIn(ObjectHashMap* set, const void* object) {
    if (set != s_gcWalk.set) {
        set->Remove(object);
        return;
    }
    for (std::int32_t i = 0; i < s_gcWalkJoined.count; ++i)
        if (s_gcWalkJoined.items[i] == object) s_gcWalkJoined.items[i] = nullptr;
    if (set->Strike(object)) s_gcWalkStruck.Push(object);
}

// Applies up to `count` of the changes kept while the remembered set was walked; false when none
// is left. A long walk gathers thousands (applying them at once took 52 us), so the marking steps
// apply them in slices once the cursor has passed the last entry. Until the last one is applied the
// set stays under the walk's rules, so the changes made meanwhile join the lists; each change is
// right in any order: a struck key is removed only while its entry is still struck (an object
// remembered again after it was struck is in the joined list, and its insertion gives the entry
// its value back), and an object forgotten after it joined is cleared from the joined list.
bool GC_ApplyRememberedWalkSlice(std::int32_t count) {
    ObjectHashMap* set = s_gcWalk.set;
    for (; count > 0 && s_gcWalkStruck.count > 0; --count) {
        const void* key = s_gcWalkStruck.items[--s_gcWalkStruck.count];
        if (set->Contains(key) && !set->Find(key)) set->Remove(key);
    }
    for (; count > 0 && s_gcWalkJoined.count > 0; --count)
        if (const void* object = s_gcWalkJoined.items[--s_gcWalkJoined.count])
            set->Insert(object, const_cast<void*>(object));
    return s_gcWalkStruck.count > 0 || s_gcWalkJoined.count > 0;
}

// Ends a walk of a remembered set, finished or abandoned, at once: the struck entries are removed
// and the objects kept aside inserted.
void GC_EndRememberedWalk() {
    if (!s_gcWalk.set) return;
    while (GC_ApplyRememberedWalkSlice(s_gcWalkStruck.count + s_gcWalkJoined.count)) {
    }
    s_gcWalk = GCRememberedWalk{};
}

bool GC_IsMarked(const ZDObjectBase* object) {
    return object->m_lastMarkedEpoch == g_GC.epoch;
}

void GC_TablePushRange(std::int32_t first, std::int32_t last) {
    GCObjectTable& t = g_GCObjectTable;
    // The stack normally holds at most one range per slot; it grows further if stale entries pile up.
    std::int32_t room = t.capacity * 2;
    if (t.freeRangeCount + 2 > room) room = t.freeRangeCount + 2;
    if (room > t.freeRangeCapacity) {
        GC_GrowOrStop(t.freeRanges, std::size_t(t.freeRangeCapacity), std::size_t(room));
        t.freeRangeCapacity = room;
    }
    t.freeRanges[t.freeRangeCount++] = first;
    t.freeRanges[t.freeRangeCount++] = last;
}

void GC_TableGrow() {
    GCObjectTable& t = g_GCObjectTable;
    std::int32_t oldCapacity = t.capacity;
    std::int32_t newCapacity = (oldCapacity * 3 + 3) / 2;
    GC_GrowOrStop(t.slots, std::size_t(oldCapacity), std::size_t(newCapacity));
    std::memset(t.slots + oldCapacity, 0, sizeof(ZDObjectBase*) * (newCapacity - oldCapacity));
    t.capacity = newCapacity;
    GC_TablePushRange(oldCapacity, newCapacity - 1);
    std::int32_t words = (newCapacity + 31) / 32;
    GC_GrowOrStop(t.usedBits, std::size_t(t.usedBitWords), std::size_t(words));
    std::memset(t.usedBits + t.usedBitWords, 0, sizeof(std::uint32_t) * (words - t.usedBitWords));
    t.usedBitWords = words;
}

void GC_TableSetUsed(std::int32_t slot, bool used) {
    std::uint32_t bit = 1u << (slot & 31);
    if (used)
        g_GCObjectTable.usedBits[slot >> 5] |= bit;
    else
        g_GCObjectTable.usedBits[slot >> 5] &= ~bit;
}

// Removes an object from the mark stack (it is being destroyed while queued).
void GC_UnqueueObject(ZDObjectBase* object) {
    if (s_gcArrayCursor.holder == object) GC_DropArrayCursor();
    for (std::int32_t i = 0; i < s_gcMarkStack.count; ++i)
        if (s_gcMarkStack.items[i].object == object) s_gcMarkStack.items[i].object = nullptr;
    object->m_flags &= ~OBJECT_FLAG_QUEUED;
}

void GC_ResizeMarkBits(bool clearAll) {
    std::int32_t words = (g_GCObjectTable.capacity + 31) / 32;
    if (words > s_gcMarkBitWords) {
        GC_GrowOrStop(s_gcMarkBits, std::size_t(s_gcMarkBitWords), std::size_t(words));
        std::memset(s_gcMarkBits + s_gcMarkBitWords, 0, sizeof(std::uint32_t) * (words - s_gcMarkBitWords));
        s_gcMarkBitWords = words;
    }
    if (clearAll && s_gcMarkBits) std::memset(s_gcMarkBits, 0, sizeof(std::uint32_t) * s_gcMarkBitWords);
}

// The compaction after a collection of generation 2 or more promotes every object below g - 1
// by one generation as its walk passes it, over several steps, while the remembered sets were
// promoted at once before the walk. Until the walk reaches it, such an object carries its old
// generation but is remembered (and must be treated by the write barrier) as one generation
// older. Objects the walk will still visit are those at or above its cursor within its span; an
// object made meanwhile in such a slot is promoted like the others.
bool GC_PromotionPending(const ZDObjectBase* object) {
    const GCEndState& e = s_gcEnd;
    const int g = g_GC.collectingGeneration;
    return e.compacting && g >= 2 && object->m_generation < g - 1 && object->m_tableSlot >= e.compactCursor &&
           object->m_tableSlot <= e.compactLast;
}
// The generation an object is remembered in (its promotion by the walk counted).
int GC_RememberedGeneration(const ZDObjectBase* object) {
    return object->m_generation + (GC_PromotionPending(object) ? 1 : 0);
}
// The highest generation whose remembered set may hold an object that is leaving: one above its
// own while a promoting compaction is under way (an object leaving the table no longer has the
// slot that tells whether the walk has passed it).
int GC_HighestRememberedGeneration(const ZDObjectBase* object) {
    const int g = g_GC.collectingGeneration;
    const bool promoting = s_gcEnd.compacting && g >= 2 && object->m_generation < g - 1;
    return object->m_generation + (promoting ? 1 : 0);
}

void GC_LeaveRememberedSets(ZDObjectBase* object) {
    if (!(object->m_flags & OBJECT_FLAG_REMEMBERED_CHILD)) return;
    if (object->m_flags & OBJECT_FLAG_REMEMBERED_PARENT) {
        GC_ForgetObject(object);
    } else {
        for (int g = object->m_generation; g <= GC_HighestRememberedGeneration(object); ++g)
            if (g >= 0 && g < GC_GENERATION_COUNT) g_GCGenerations[g].RemoveRemembered(object);
        object->m_flags &= ~OBJECT_FLAG_REMEMBERED_CHILD;
    }
}

// A method value whose tag or bound self holds a string or an array: its destructor releases them,
// which only the main thread may do.
bool GC_MethodHoldsCountedValues(const ZDObjectBase* object) {
    if (object->m_objectKind != OBJECT_KIND_METHOD) return false;
    const auto* method = static_cast<const CScriptRef*>(object);
    constexpr std::uint32_t kCounted = (1u << VALUE_STRING) | (1u << VALUE_ARRAY);
    return Kind_InMask(method->m_tag.kind, kCounted) || Kind_InMask(method->m_boundSelf.kind, kCounted);
}

// Releases what an unreachable object holds before any object of the batch is deleted, so that a
// release never reaches a payload that was freed a moment earlier. A small member map stays, empty:
// a plain object is recycled with it (as the collector thread's freeing does), and any other
// object destroys it with itself.
void GC_ReleaseContents(ZDObjectBase* object) {
    if (object->m_objectKind == OBJECT_KIND_ARRAY) static_cast<GCArrayThing*>(object)->ReleaseElements();
    object->ReleaseMembers(true);
}

void GC_RememberAsRoot(ZDObjectBase* object) {
    object->m_flags |= OBJECT_FLAG_REMEMBERED_CHILD | OBJECT_FLAG_REMEMBERED_PARENT;
    GC_RememberIn(GC_GENERATION_COUNT - 1, object);
}

std::int64_t GC_ElapsedSince(std::int64_t start) {
    return GC_TimeMicros() - start;
}

// The part of a step's budget kept free for what a look at the clock cannot foresee: a cache or
// page miss in the next slice, or the thread being taken off its core for a moment. On the virtual
// machines this runs on, the work of the step itself is stopped for 20-50 us several times a
// second (in a few per cent of steps), far more often than a loop that only reads the clock; a
// step that meets such a stop after its last look at the clock ends that much late, so the margin
// is what absorbs it. A quarter of the budget left the 99th percentile at or over the budget, a
// third over it in quiet spells of the machine (when such stops are most frequent).
// The stops are of that size whatever the budget, so the margin of a larger budget (a collection
// catching up) is the same 40 us: kept at two fifths of 4 ms it left 1.6 ms of each such step
// unused, and the collection needed that many more of them.
std::int64_t GC_StepMargin(std::int64_t budget) {
    constexpr std::int64_t kLargestStop = 40;
    const std::int64_t margin = budget * 2 / 5;
    return margin < kLargestStop ? margin : kLargestStop;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Clock and thread checks

namespace {
std::atomic<std::int64_t (*)()> s_gcClock{nullptr};
} // namespace

void GC_SetClock(std::int64_t (*clock)()) {
    s_gcClock.store(clock);
}

std::int64_t GC_TimeMicros() {
    if (auto* clock = s_gcClock.load(std::memory_order_relaxed)) return clock();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool GC_CheckMainThread(const char* text) {
    if (ShellHook_IsMainThread()) {
        if (!s_gcMainThreadSeen.load(std::memory_order_relaxed)) s_gcMainThreadSeen.store(true);
        return true;
    }
    ShellHook_CheckMainThread(text);
    if (s_gcAbortOffMainThread && s_gcMainThreadSeen.load()) std::abort();
    return false;
}

void GC_SetAbortOffMainThread(bool abortOnFailure) {
    s_gcAbortOffMainThread = abortOnFailure;
}

void GC_NoteMainThreadMark(bool marked) {
    t_gcMarkedMainThread = marked;
    // A main thread that lets go of its mark leaves none behind: until a thread passes a check as
    // the main thread again, a check elsewhere warns and does not abort (as after GC_Shutdown).
    if (!marked) s_gcMainThreadSeen.store(false);
}

// ---------------------------------------------------------------------------------------------
// Object table

std::int32_t GCObjectTable::Add(ZDObjectBase* object) {
    // On the marked main thread, once a check has passed there, the full check has nothing to do.
    if (!t_gcMarkedMainThread || !s_gcMainThreadSeen.load(std::memory_order_relaxed))
        GC_CheckMainThread(kGCAllocOffThread);
    GCObjectTable& t = g_GCObjectTable;
    if (t.liveCount == t.capacity) GC_TableGrow();
    std::int32_t slot = -1;
    while (t.freeRangeCount >= 2) {
        std::int32_t& first = t.freeRanges[t.freeRangeCount - 2];
        std::int32_t last = t.freeRanges[t.freeRangeCount - 1];
        std::int32_t candidate = first++;
        if (first > last) t.freeRangeCount -= 2;
        if (candidate < t.capacity && !t.slots[candidate]) {
            slot = candidate;
            break;
        }
    }
    if (slot < 0) {
        for (std::int32_t i = 0; i < t.capacity; ++i) {
            std::int32_t s = (t.searchHint + i) % t.capacity;
            if (!t.slots[s]) {
                slot = s;
                break;
            }
        }
    }
    t.slots[slot] = object;
    t.searchHint = slot;
    GC_TableSetUsed(slot, true);
    ++t.liveCount;
    object->m_tableSlot = slot;
    return slot;
}

void GCObjectTable::Remove(ZDObjectBase* object) {
    GCObjectTable& t = g_GCObjectTable;
    std::int32_t s = object->m_tableSlot;
    if (s < 0 || s >= t.capacity || t.slots[s] != object) return;
    if (object->m_flags & OBJECT_FLAG_QUEUED) GC_UnqueueObject(object);
    // (An object destroyed while the remembered set is walked has left it already; this keeps the
    // walk from reaching one that has not.)
    if (s_gcWalk.set) GC_ForgetIn(s_gcWalk.set, object);
    t.slots[s] = nullptr;
    // The collector frees its dead objects from the highest slot down: a slot just below the range
    // on top of the stack joins it, which hands the slots out in the same order as ranges of their
    // own would, without a stack entry per freed object.
    if (s_gcHoldFreedSlots) {
        // (Left to the compaction that follows; see GC_EndFreeObject.)
    } else if (t.freeRangeCount >= 2 && t.freeRanges[t.freeRangeCount - 2] == s + 1) {
        t.freeRanges[t.freeRangeCount - 2] = s;
    } else {
        GC_TablePushRange(s, s);
    }
    if (s < t.searchHint) t.searchHint = s;
    GC_TableSetUsed(s, false);
    --t.liveCount;
    object->m_tableSlot = -1;
}

void GC_CountLiveByGeneration(std::int64_t counts[GC_GENERATION_COUNT]) {
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) counts[g] = 0;
    const GCObjectTable& t = g_GCObjectTable;
    std::int32_t seen = 0;
    for (std::int32_t i = 0; t.slots && i < t.capacity && seen < t.liveCount; ++i) {
        const ZDObjectBase* ob = t.slots[i];
        if (!ob) continue;
        ++seen;
        if (ob->m_generation >= 0 && ob->m_generation < GC_GENERATION_COUNT) counts[ob->m_generation] += 1;
    }
}

void GC_RegisterNewObject(ZDObjectBase* object) {
    GCObjectTable::Add(object);
    object->m_generation = g_GC.allocationGeneration;
    object->m_creationEpoch = g_GC.epoch;
    g_GCGenerations[object->m_generation].slotRange.Include(object->m_tableSlot);
    // An object made while a collection runs survives it (it is born in the collection's epoch):
    // its mark bit is set as well, so that a sweep still to come counts it among the marked
    // instead of listing it as dead, for the free pass to read it back from memory only to skip it
    // (a young collection spread over several frames met a frame's worth of such objects or more).
    const std::int32_t slot = object->m_tableSlot;
    if (g_GC.collectionState == 1 && s_gcMarkBits && slot < s_gcMarkBitWords * 32)
        s_gcMarkBits[slot >> 5] |= 1u << (slot & 31);
}

void GC_SetAllocationGeneration(int generation) {
    if (generation >= 0 && generation < GC_GENERATION_COUNT) g_GC.allocationGeneration = generation;
}

// ---------------------------------------------------------------------------------------------
// Generation records

void GCGenerationStats::RemoveRemembered(ZDObjectBase* object) {
    if (object && rememberedSet) GC_ForgetIn(rememberedSet, object);
}

void GCGenerationStats::Reset() {
    if (rememberedSet == s_gcWalk.set) GC_EndRememberedWalk();
    delete rememberedSet;
    rememberedSet = new ObjectHashMap(16);
    rootCount = 0;
    slotRange.Reset();
    baselineTouched = objectsTouched = 0;
    baselineCollected = objectsCollected = 0;
    baselineFreedRatio = 4096.0f;
    oldestAge = 0;
    lastCollectionFrame = -1;
    traversalTime = previousTraversalTime = -1;
    epoch = g_GC.epoch;
}

void GCGenerationStats::AddRoot(ZDObjectBase* object) {
    if (rootCount == rootCapacity) {
        const std::int32_t used = rootCapacity;
        rootCapacity = rootCapacity ? rootCapacity * 2 : 1;
        GC_GrowOrStop(roots, std::size_t(used), std::size_t(rootCapacity));
    }
    roots[rootCount++] = object;
}

// ---------------------------------------------------------------------------------------------
// Barrier, queueing and marking
//
// The colours of the incremental mark. An object of a collected generation is white until it is
// queued, grey while it waits on the mark stack (OBJECT_FLAG_QUEUED), and black once GCMark has
// stamped it with this collection's epoch (m_lastMarkedEpoch) and queued its children. Objects
// made during the collection are born black (m_creationEpoch is the epoch). References from older
// generations into the collected ones are reached through the remembered sets, whose members are
// queued as roots.
//
// Tri-colour invariant: while marking (collection state 1), no black object holds a reference to
// a white object of a collected generation. The marker keeps it by queuing every child of an
// object in the same GCMark call that blackens it; the mutator's stores keep it through the write
// barrier below. So when the mark stack is empty every object still white is unreachable, and the
// sweep may free it.

void GC_QueueMark(ZDObjectBase* object, bool force, ZDObjectBase*) {
    if (!object) return;
    // The generation test first: in a young collection most references lead to older objects.
    if (!force && object->m_generation > g_GC.markLimit) return;
    if (object->m_flags & OBJECT_FLAG_QUEUED) return;
    if (GC_IsMarked(object)) return;
    object->m_flags |= OBJECT_FLAG_QUEUED;
    s_gcMarkStack.Push(GCMarkEntry{object, force});
}

void GC_MarkValue(const RValue* value, ZDObjectBase* parent) {
    switch (value->Kind()) {
        case VALUE_ARRAY:
            if (value->pArray) GC_QueueMark(ObjectValue_ArrayHolder(value), false, parent);
            break;
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            GC_QueueMark(value->pObject, false, parent);
            break;
        default:
            break;
    }
}

void GC_MarkMethodValue(ZDObjectBase* method) {
    CScriptRef* ref = static_cast<CScriptRef*>(method);
    GC_MarkValue(&ref->m_tag, method);
    GC_MarkValue(&ref->m_boundSelf, method);
    if (ref->m_pStatics) GC_QueueMark(ref->m_pStatics, false, method);
}

std::uint32_t* GC_CurrentMarkBits(std::uint32_t* count) {
    *count = static_cast<std::uint32_t>(s_gcMarkBitWords) * 32u;
    return s_gcMarkBits;
}

// Runs on every store of a reference to child into parent, and keeps two invariants:
// - Tri-colour (above): while marking, a white child stored into a black parent (marked in this
//   epoch or made in it) is queued grey before the store can hide it from the marker.
// - Generations: every reference from an older object to a younger one is recorded. The child
//   joins its generation's remembered set and the parent those of the generations in between, so
//   that a collection of the young generations finds the reference without scanning the old ones.
//   A child remembered while marking is queued too: its set may have been walked already.
void GC_WriteBarrier(ZDObjectBase* parent, ZDObjectBase* child) {
    GC_WriteBarrierAt(parent, child, nullptr);
}

void GC_WriteBarrierAt(ZDObjectBase* parent, ZDObjectBase* child, const RValue* slot) {
    GC_CheckMainThread(kGCCopyOffThread);
    if (!parent || !child) return;
    const std::uint32_t epoch = g_GC.epoch;
    const bool marking = g_GC.collectionState == 1;
    bool queued = false;
    if (marking && child->m_creationEpoch != epoch && child->m_lastMarkedEpoch != epoch &&
        child->m_generation <= g_GC.collectingGeneration &&
        (parent->m_lastMarkedEpoch == epoch || parent->m_creationEpoch == epoch)) {
        GC_QueueMark(child, false, parent);
        queued = true;
    }
    const int childGeneration = GC_RememberedGeneration(child);
    const int parentGeneration = GC_RememberedGeneration(parent);
    if (childGeneration >= parentGeneration) return;
    child->m_flags |= OBJECT_FLAG_REMEMBERED_CHILD;
    GC_RememberIn(childGeneration, child);
    if (parent->m_objectKind == OBJECT_KIND_ARRAY) static_cast<GCArrayThing*>(parent)->NoteYoungStore(slot);
    if (marking && !queued && child->m_creationEpoch != epoch && child->m_lastMarkedEpoch != epoch &&
        childGeneration <= g_GC.collectingGeneration)
        GC_QueueMark(child, false, parent);
    for (int g = childGeneration + 1; g < parentGeneration; ++g) {
        parent->m_flags |= OBJECT_FLAG_REMEMBERED_CHILD | OBJECT_FLAG_REMEMBERED_PARENT;
        GC_RememberIn(g, parent);
    }
}

void GC_ForgetObject(ZDObjectBase* object) {
    if (!object) return;
    int top = GC_HighestRememberedGeneration(object);
    if (object->m_flags & OBJECT_FLAG_REMEMBERED_PARENT) top = GC_GENERATION_COUNT - 1;
    for (int g = 0; g <= top && g < GC_GENERATION_COUNT; ++g) g_GCGenerations[g].RemoveRemembered(object);
    object->m_flags &= ~(OBJECT_FLAG_REMEMBERED_CHILD | OBJECT_FLAG_REMEMBERED_PARENT);
}

void GC_NoteArrayElementsMoved(ArrayPayload* payload) {
    GCArrayThing* holder = payload ? payload->holder : nullptr;
    if (!holder) return;
    holder->ForgetYoungElements();
    // A scan paused in this array may have had elements moved behind it: it starts again.
    if (s_gcArrayCursor.holder == holder) {
        if (s_gcArrayCursor.scan == GC_SCAN_REBUILD) holder->AbandonYoungRebuild();
        s_gcArrayCursor.next = 0;
        s_gcArrayCursor.scan = GC_SCAN_ALL;
    }
}

void GC_NoteDroppedReference(ZDObjectBase* object) {
    if (object && object->m_generation > g_GC.droppedGenerationMark) g_GC.droppedGenerationMark = object->m_generation;
}

// ---------------------------------------------------------------------------------------------
// Local roots

GCLocalRootStack g_GCLocalRoots = {nullptr, 0, 0};

void GC_GrowLocalRoots() {
    GCLocalRootStack& s = g_GCLocalRoots;
    const std::int32_t used = s.capacity;
    s.capacity = s.capacity ? s.capacity * 2 : 16;
    GC_GrowOrStop(s.items, std::size_t(used), std::size_t(s.capacity));
}
void GC_PushLocalRoot(ZDObjectBase* object) {
    if (g_GCLocalRoots.count == g_GCLocalRoots.capacity) GC_GrowLocalRoots();
    g_GCLocalRoots.items[g_GCLocalRoots.count++] = object;
}
void GC_PopLocalRoots(int count) {
    g_GCLocalRoots.count -= count;
    if (g_GCLocalRoots.count < 0) g_GCLocalRoots.count = 0;
}
ZDObjectBase* GC_PeekLocalRoot() {
    return g_GCLocalRoots.count ? g_GCLocalRoots.items[g_GCLocalRoots.count - 1] : nullptr;
}
int GC_LocalRootDepth() {
    return g_GCLocalRoots.count;
}

// ---------------------------------------------------------------------------------------------
// Global object, container and pinning

GCObjectContainer* GC_GetObjectContainer() {
    return s_gcContainer;
}
ZDObjectBase* GC_GetGlobalObject() {
    return s_gcGlobalObject;
}

namespace {
GCObjectContainer* GC_EnsureContainer() {
    if (!s_gcContainer) {
        s_gcContainer = new GCObjectContainer();
        // The container lives for the whole run: it is old and traced by every collection through
        // the remembered sets, whether or not a global object holds it yet.
        int g = s_gcContainer->m_generation;
        if (g != GC_GENERATION_COUNT - 1) {
            s_gcContainer->m_generation = GC_GENERATION_COUNT - 1;
            g_GCGenerations[GC_GENERATION_COUNT - 1].slotRange.Include(s_gcContainer->m_tableSlot);
        }
        GC_RememberAsRoot(s_gcContainer);
        if (s_gcGlobalObject)
            s_gcGlobalObject->SetSlotObject(Variable_FindOrAddSlot(s_gcGlobalObject, "@@ObjectContainer@@"),
                                            s_gcContainer, 0);
    }
    return s_gcContainer;
}
} // namespace

void GC_SetGlobalObject(ZDObjectBase* globalObject) {
    if (globalObject == s_gcGlobalObject) return;
    if (s_gcGlobalObject) GC_ForgetObject(s_gcGlobalObject);
    s_gcGlobalObject = globalObject;
    if (!globalObject) {
        if (s_gcContainer) GC_ForgetObject(s_gcContainer);
        s_gcContainer = nullptr;
        return;
    }
    GC_RememberAsRoot(globalObject);
    GCObjectContainer* container = GC_EnsureContainer();
    globalObject->SetSlotObject(Variable_FindOrAddSlot(globalObject, "@@ObjectContainer@@"), container, 0);
}

void GC_PinObject(ZDObjectBase* object) {
    if (!object) return;
    GC_EnsureContainer()->Add(object);
}

void GC_UnpinObject(ZDObjectBase* object) {
    if (!object || !s_gcContainer) return;
    if (!s_gcContainer->Remove(object)) return;
    ObjectHashMap* set = s_gcContainer->m_pObjects;
    if (set->Used() < set->Capacity() / 4) {
        std::uint32_t capacity = HashMap_ShrunkCapacity(set->Used(), 8);
        if (capacity <= set->Capacity()) set->Rebuild(capacity);
    }
}

namespace {
// Instances are the collector's objects in this runner: pinned while a room links them, unpinned
// (not deleted) when they leave it.
bool s_managesInstances = true;
} // namespace

bool GC_ManagesInstances() {
    return s_managesInstances;
}

bool GC_IsPinned(const ZDObjectBase* object) {
    return s_gcContainer && s_gcContainer->Contains(object);
}

void GC_SetFrameRoot(GCFrameRoot which, ZDObjectBase* object) {
    s_gcFrameRoots[which] = object;
}
void GC_SetRoomRunning(bool running) {
    s_gcRoomRunning = running;
}

// ---------------------------------------------------------------------------------------------
// One collection step

namespace {
bool GC_RunEndPhases(std::int64_t stepStart, std::int64_t budget, bool forced, int collectorFrame,
                     std::int64_t workShare);
} // namespace

void GC_Collect(int generation, int collectorFrame, bool forced) {
    const std::int64_t stepStart = GC_TimeMicros();
    GCObjectTable& t = g_GCObjectTable;
    GC_ResizeMarkBits(false);
    // A collection whose dispose methods ran has ended without freeing: the next call marks
    // afresh, as the per-frame step's next one does (carried on, it ended that collection a
    // second time, freeing nothing and promoting every young object, dead or not).
    if (g_GC.collectionState == 2) g_GC.collectionState = 0;

    if (g_GC.collectionState == 0) {
        if (generation < 0 || generation >= GC_GENERATION_COUNT) return;
        GC_EndRememberedWalk(); // of an abandoned collection
        ++g_GC.epoch;
        g_GC.collectingGeneration = generation;
        GCGenerationStats& record = g_GCGenerations[generation];
        record.generation = generation;
        record.previousTraversalTime = record.traversalTime;
        record.traversalTime = 0;
        IntRange sweep;
        for (int g = 0; g <= generation; ++g) {
            const IntRange& r = g_GCGenerations[g].slotRange;
            if (!r.Empty()) {
                sweep.Include(r.lowest);
                sweep.Include(r.highest);
            }
        }
        s_gcSweepLow = sweep.Empty() ? 0 : sweep.lowest;
        s_gcSweepEnd = sweep.Empty() ? 0 : sweep.highest + 1;
        // Only the sweep reads the mark bits, and only over its range: the words outside it keep
        // stale bits, which nothing reads (clearing them all cost tens of microseconds per
        // collection at a million objects).
        if (s_gcSweepEnd > s_gcSweepLow)
            std::memset(s_gcMarkBits + (s_gcSweepLow >> 5), 0,
                        sizeof(std::uint32_t) *
                            static_cast<std::size_t>(((s_gcSweepEnd + 31) >> 5) - (s_gcSweepLow >> 5)));
        for (std::int32_t i = 0; i < s_gcMarkStack.count; ++i)
            if (s_gcMarkStack.items[i].object) s_gcMarkStack.items[i].object->m_flags &= ~OBJECT_FLAG_QUEUED;
        s_gcMarkStack.count = 0;
        s_gcMarkResume = 0;
        GC_DropArrayCursor();
        s_gcEnd = GCEndState{}; // an abandoned collection had freed nothing yet
        s_gcEndPutOff = false;
        s_gcStepsBehind = 0;
        s_gcStepsThisCollection = 0;
        s_gcUnitsThisCollection = 0;
        s_gcLiveAtStart = s_gcLiveWhenStarted = t.liveCount;
        s_gcDeadList.count = 0;
        g_GC.touched = 0;
        g_GC.collected = 0;
        g_GC.markLimit = generation;
        g_GC.collectionState = 1;
        // The remembered set is walked by the marking steps, under the budget.
        s_gcWalk.set = GC_RememberedSet(generation);
    }
    GCGenerationStats& record = g_GCGenerations[g_GC.collectingGeneration];
    std::int64_t budget = GC_StepBudget(stepStart);
    // The step's share of the work: what the program has made since the last step ended.
    std::int64_t made = s_gcLiveAfterStep >= 0 ? t.liveCount - s_gcLiveAfterStep : 0;
    if (made < 0) made = 0;
    struct NoteLiveAfterStep {
        ~NoteLiveAfterStep() { s_gcLiveAfterStep = g_GCObjectTable.liveCount; }
    } noteLiveAfterStep;
    GCBehind behind = forced ? GC_KEEPING_UP : GC_HowFarBehind();
    // A third of the share while the live count stands where the last collection left what the
    // program keeps, rising to the whole share as the objects above that reach the growth at
    // which a collection is behind, and on to five thirds of it at twice that: a collection that
    // keeps up on its budget (a young one that the collector thread paces) is not made to work
    // far ahead of it, and collections that lose ground, each a little longer than the one before
    // (none of them behind on its own), get the time they need. (Each collection of generation 1
    // or 2 frees and promotes what was made while the one before it ran: at the whole share a
    // chain of them held the count a tenth above what the program keeps.)
    const std::int64_t kept =
        s_gcLastKept >= 0 ? std::min<std::int64_t>(s_gcLastKept, s_gcLiveAtStart) : s_gcLiveAtStart;
    const std::int64_t behindAt = std::max<std::int64_t>(kGCBehindFloor / 2, kept / 20);
    const std::int64_t above = std::max<std::int64_t>(0, t.liveCount - kept);
    const double nearBehind = std::min(2.0, static_cast<double>(above) / static_cast<double>(behindAt));
    std::int64_t workShare = static_cast<std::int64_t>(static_cast<double>(made * g_GCEndSlicing.workPerObjectMade) *
                                                       (1.0 + 2.0 * nearBehind) / 3.0);
    s_gcMadePerStep = s_gcLiveAfterStep >= 0 ? 0.9 * s_gcMadePerStep + 0.1 * static_cast<double>(made) : 0.0;
    // Once behind, the collection catches up until it ends: its own freeing brings the live count
    // down again long before it is done, and the budget would fall back with it.
    if (behind == GC_KEEPING_UP && s_gcStepsBehind > 0 && !forced) behind = GC_BEHIND;
    ++s_gcStepsThisCollection;
    if (behind == GC_KEEPING_UP && !forced && g_GC.collectingGeneration <= 1 &&
        s_gcLastYoungSteps >= kGCLongYoungCollection && s_gcStepsThisCollection > s_gcLastYoungSteps)
        behind = GC_BEHIND;
    s_gcStepsBehind = behind == GC_KEEPING_UP ? 0 : s_gcStepsBehind + 1;
    if (!forced) workShare = std::max(workShare, GC_PaceShare(behindAt));
    s_gcShareCeiling = GC_CatchUpBudget(budget, GC_FrameRest(stepStart));
    if (behind == GC_BEHIND) budget = s_gcShareCeiling;
    g_GC.lastStepBudget = budget;
    // Past its budget: the collection is forced or has fallen far behind (it still frees on the
    // thread unless forced).
    const bool unbudgeted = forced || behind == GC_FAR_BEHIND;
    record.ClearCount();
    if (s_gcRoomRunning)
        for (ZDObjectBase* root : s_gcFrameRoots)
            if (root) record.AddRoot(root);
    for (std::int32_t i = 0; i < record.rootCount; ++i) GC_QueueMark(record.roots[i], true, nullptr);

    // Marking. Work is counted per object and per array element, so that the clock is looked at
    // after the minimum mark count and then every 32 units of work however large the objects are.
    // The minimum mark count keeps a step from looking at the clock before it has done some work,
    // but it follows the growth of the live count: at a million live objects it reaches thousands
    // of units, and a unit that misses the caches costs up to half a microsecond, so that the
    // count alone outlasts the budget. It is capped at the check interval.
    constexpr std::int64_t kMinimumItemsCap = 32;
    std::int64_t minimumItems = static_cast<std::int64_t>(g_GCSettings.minimumMarkCount);
    if (minimumItems > kMinimumItemsCap) minimumItems = kMinimumItemsCap;
    std::int64_t handled = 0;
    GCStepUnits countWork{handled, &g_GC.markUnits};
    std::int64_t nextCheck = minimumItems > 32 ? (minimumItems + 31) / 32 * 32 : 32;
    bool markedThisStep = false;
    std::uint32_t markBitCount = static_cast<std::uint32_t>(s_gcMarkBitWords) * 32u;
    // The step stops at the first check that finds too little of the budget left for the longest
    // stretch of work between two checks of this step.
    std::int64_t lastCheck = GC_ElapsedSince(stepStart), longestGap = 0;
    // Short of its share, the step looks at the clock less often and only against the ceiling
    // of the share (s_gcShareCeiling), which a machine that stops the thread for long may reach.
    // Those looks leave the longest gap alone: the first look past the share counts the whole
    // share as one stretch of work, so that a step whose share has taken its budget stops there.
    auto outOfTime = [&]() {
        if (unbudgeted || handled < nextCheck) return false;
        std::int64_t elapsed = GC_ElapsedSince(stepStart);
        if (handled < workShare) {
            // (and once more where the share ends, where the budget's looks begin)
            nextCheck = std::min((handled / 256 + 1) * 256, (workShare + 31) / 32 * 32);
            if (elapsed + GC_StepMargin(s_gcShareCeiling) <= s_gcShareCeiling) return false;
            record.traversalTime += elapsed;
            return true;
        }
        nextCheck = (handled / 32 + 1) * 32;
        if (elapsed - lastCheck > longestGap) longestGap = elapsed - lastCheck;
        lastCheck = elapsed;
        if (elapsed + longestGap + GC_StepMargin(budget) <= budget) return false;
        record.traversalTime += elapsed;
        return true;
    };
    if (s_gcWalk.set) {
        const int g = g_GC.collectingGeneration;
        const ObjectHashMap::Entry* entries = s_gcWalk.set->Entries();
        const std::uint32_t capacity = s_gcWalk.set->Capacity();
        const std::uint32_t slice = static_cast<std::uint32_t>(g_GCEndSlicing.rememberedEntries);
        while (!s_gcWalk.applying && s_gcWalk.cursor < capacity) {
            markedThisStep = true;
            std::uint32_t stop = capacity - s_gcWalk.cursor < slice ? capacity : s_gcWalk.cursor + slice;
            for (std::uint32_t i = s_gcWalk.cursor; i < stop; ++i) {
                if (i + kGCFetchAhead < capacity && entries[i + kGCFetchAhead].value)
                    GC_PrefetchCollectorFields(static_cast<const ZDObjectBase*>(entries[i + kGCFetchAhead].value));
                if (entries[i].hash == 0 || !entries[i].value) continue;
                ZDObjectBase* object = static_cast<ZDObjectBase*>(entries[i].value);
                if (object->m_generation == g) {
                    std::uint32_t age = g_GC.epoch - object->m_creationEpoch;
                    if (age > s_gcWalk.oldest) s_gcWalk.oldest = age;
                }
                GC_QueueMark(object, true, nullptr);
                ++handled;
            }
            handled += (stop - s_gcWalk.cursor) / 16; // the empty entries passed
            s_gcWalk.cursor = stop;
            if (s_gcWalk.cursor < capacity && !unbudgeted && g_GCEndSlicing.stopAfterEachSlice) {
                record.traversalTime += GC_ElapsedSince(stepStart);
                return;
            }
            if (s_gcWalk.cursor < capacity && outOfTime()) return;
        }
        if (!s_gcWalk.applying) record.oldestAge = s_gcWalk.oldest;
        s_gcWalk.applying = true; // the set may grow from here on
        while (GC_ApplyRememberedWalkSlice(static_cast<std::int32_t>(slice))) {
            handled += slice;
            if (!unbudgeted && g_GCEndSlicing.stopAfterEachSlice) {
                record.traversalTime += GC_ElapsedSince(stepStart);
                return;
            }
            if (outOfTime()) return;
        }
        s_gcWalk = GCRememberedWalk{};
    }
    while (s_gcMarkResume < s_gcMarkStack.count) {
        // The stack is worked from the bottom up: the entries above the resume position are next.
        if (s_gcMarkResume + kGCFetchAhead < s_gcMarkStack.count)
            if (const ZDObjectBase* ahead = s_gcMarkStack.items[s_gcMarkResume + kGCFetchAhead].object)
                GC_PrefetchCollectorFields(ahead);
        if (s_gcMarkResume + kGCFetchAhead / 2 < s_gcMarkStack.count)
            if (const ZDObjectBase* near = s_gcMarkStack.items[s_gcMarkResume + kGCFetchAhead / 2].object)
                if (const MemberMap* map = near->m_pMembers) map->PrefetchBlock(false);
        if (s_gcMarkResume + 1 < s_gcMarkStack.count)
            if (const ZDObjectBase* next = s_gcMarkStack.items[s_gcMarkResume + 1].object)
                if (const MemberMap* map = next->m_pMembers)
                    map->ForEach([](std::int32_t, const RValue* cell) { __builtin_prefetch(cell); });
        GCMarkEntry entry = s_gcMarkStack.items[s_gcMarkResume++];
        markedThisStep = true;
        ZDObjectBase* object = entry.object;
        if (object && object->m_objectKind == OBJECT_KIND_ARRAY) {
            GCArrayThing* array = static_cast<GCArrayThing*>(object);
            GCArrayCursor& cursor = s_gcArrayCursor;
            bool scanning = cursor.holder == array;
            if (!scanning) {
                g_GC.forceFlag = entry.force;
                scanning = array->GCMarkHolder(s_gcMarkBits, markBitCount);
                g_GC.forceFlag = false;
                cursor = GCArrayCursor{array, 0, array->ElementCount()};
                // Older than the collected generations: only its younger elements can matter.
                if (scanning && array->m_generation > g_GC.collectingGeneration) {
                    if (array->YoungElementsKnown())
                        cursor.scan = GC_SCAN_YOUNG;
                    else if (array->BeginYoungRebuild())
                        cursor.scan = GC_SCAN_REBUILD;
                }
            } else if (array->ElementCount() < cursor.lengthSeen) {
                cursor.next = 0;
            }
            ++handled;
            while (scanning && cursor.next < array->ElementCount()) {
                cursor.lengthSeen = array->ElementCount();
                std::int32_t from = cursor.next;
                switch (cursor.scan) {
                    case GC_SCAN_YOUNG:
                        cursor.next =
                            array->GCMarkYoungElements(from, from + kGCYoungSlice, handled,
                                                       g_GC.collectingGeneration < GCArrayThing::kSettledGeneration);
                        break;
                    case GC_SCAN_REBUILD:
                        cursor.next = array->GCMarkElementsNotingYoung(from, from + kGCArraySlice);
                        handled += cursor.next - from;
                        break;
                    default:
                        cursor.next = array->GCMarkElements(from, from + kGCArraySlice);
                        handled += cursor.next - from;
                        break;
                }
                if (cursor.next < array->ElementCount() && outOfTime()) {
                    --s_gcMarkResume; // the array's entry stays queued; the scan resumes there
                    return;
                }
            }
            if (cursor.scan == GC_SCAN_REBUILD) array->EndYoungRebuild();
#ifndef NDEBUG
            // Every element younger than the array must have been noted: one that is not was put
            // there by a writer that neither told the barrier where nor reported a move, and a
            // collection that trusts the bits would free what it refers to.
            if (scanning && cursor.scan != GC_SCAN_ALL && array->YoungElementsKnown()) {
                const std::int32_t missed = array->FirstUnnotedYoungElement();
                if (missed >= 0) {
                    std::fprintf(stderr, "collector: element %d of an old array refers to a younger object unnoted\n",
                                 missed);
                    std::abort();
                }
            }
#endif
            cursor = GCArrayCursor{};
            array->m_flags &= ~OBJECT_FLAG_QUEUED;
        } else {
            if (object) {
                g_GC.forceFlag = entry.force;
                object->GCMark(s_gcMarkBits, markBitCount);
                object->m_flags &= ~OBJECT_FLAG_QUEUED;
                g_GC.forceFlag = false;
            }
            ++handled;
        }
        if (outOfTime()) return;
    }
    s_gcMarkStack.count = 0;
    s_gcMarkResume = 0;
    if (markedThisStep && !unbudgeted && !s_gcEndPutOff) {
        // A step whose marking has used up the budget leaves the end of the collection (sweep,
        // freeing, compaction) to the next step, so that the two costs do not add up in one frame.
        // Only once: every step re-marks the roots, and with a budget that marking alone uses up
        // (a small one on a busy machine) the end would be put off for ever while the dropped
        // objects pile up. The next steps go on to the end phases, which always make progress.
        std::int64_t elapsed = GC_ElapsedSince(stepStart);
        if (elapsed > budget || (record.previousTraversalTime > 0 &&
                                 record.previousTraversalTime - (record.traversalTime + elapsed) > budget)) {
            record.traversalTime += elapsed;
            s_gcEndPutOff = true;
            return;
        }
    }

    if (s_gcEnd.phase == GC_END_NONE) {
        // The collector thread must have finished its last item before anything new is handed
        // over; it then stays idle until this collection publishes its list. The sweep reads only
        // the table and the mark bits, so it goes on while the thread finishes: the wait for it
        // comes before the dispose pass (GC_RunEndPhases), where a change of thread use is taken
        // up too (nothing of this collection has been handed over yet).
        const bool threadBusy = g_GCSettings.threadInUse && GC_ThreadBusy();
        if (!threadBusy) {
            if (g_GCSettings.threadInUse && GC_ThreadRunning()) GC_WaitAndMerge();
            g_GCSettings.threadInUse = g_GCSettings.threadUseRequested;
        }
        s_gcEnd = GCEndState{};
        s_gcEnd.phase = GC_END_SWEEP;
        s_gcEnd.mergePending = threadBusy;
        s_gcEnd.forcedEnd = forced;
        s_gcEnd.useThread = g_GCSettings.threadInUse && GC_ThreadRunning() && !forced;
        if (s_gcSweepEnd > t.capacity) s_gcSweepEnd = t.capacity;
        s_gcEnd.sweepCursor = s_gcSweepLow;
        s_gcDeadList.count = 0;
        s_gcDeadList.ReserveEmpty(s_gcSweepEnd - s_gcSweepLow);
    }
    const std::int64_t shareLeft = workShare - handled;
    countWork.Count(); // before the end phases, whose last one keeps the collection's units
    GC_RunEndPhases(stepStart, budget, unbudgeted, collectorFrame, shareLeft);
    record.traversalTime += GC_ElapsedSince(stepStart);
}

namespace {

// The object of a dead-list entry when this collection frees it: still in its slot, of a collected
// generation, not created during the collection and not marked since the sweep saw it.
ZDObjectBase* GC_DeadObject(std::int32_t slot) {
    GCObjectTable& t = g_GCObjectTable;
    if (slot < 0 || slot >= t.capacity) return nullptr;
    ZDObjectBase* object = t.slots[slot];
    if (!object || object->m_generation > g_GC.collectingGeneration || object->m_creationEpoch == g_GC.epoch ||
        GC_IsMarked(object))
        return nullptr;
    return object;
}

// The multiples of the slice size that a cursor counting down passes, at which the release and
// free passes look at the clock: found without an integer division per object, one of the
// slowest instructions, in passes that visit every dead object.
struct GCSliceCountdown {
    std::int32_t next;
    std::int32_t size;
    GCSliceCountdown(std::int32_t cursor, std::int32_t sliceSize)
        : next(cursor > 0 ? (cursor - 1) / sliceSize * sliceSize : -1), size(sliceSize) {}
    bool Reached(std::int32_t cursor) {
        if (cursor != next) return false;
        next -= size;
        return true;
    }
};

// The dead objects of a collection lie scattered over the heap, and releasing and freeing them is
// bound by the cache misses on each object, its member map and its cells. The release and free
// passes walk the dead list in order, so they fetch ahead: the object kDeadAheadFar entries on,
// the map of the one kDeadAheadNear entries on (whose header came in meanwhile), and the member
// cells of the next one.
constexpr std::int32_t kDeadAheadFar = 16;
constexpr std::int32_t kDeadAheadNear = 4;

ZDObjectBase* GC_DeadEntryObject(std::int32_t index) {
    if (index < 0 || index >= s_gcDeadList.count) return nullptr;
    const std::int32_t slot = s_gcDeadList.items[index];
    const GCObjectTable& t = g_GCObjectTable;
    return slot >= 0 && slot < t.capacity ? t.slots[slot] : nullptr;
}

void GC_PrefetchObjectHeader(const ZDObjectBase* object) {
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
}

// What the free pass reads and writes of a dead object: its weak references, flags, generation,
// epochs, slot and kind, from m_pWeakRefs to m_objectKind. Objects are aligned to 16 bytes only,
// so these 48 bytes fall on one or two cache lines wherever the object starts (the second half of
// the object and its first bytes, fetched by the header fetch, missed them in three cases of four).
void GC_PrefetchFreedFields(const ZDObjectBase* object) {
    __builtin_prefetch(&object->m_pWeakRefs, 1);
    __builtin_prefetch(&object->m_objectKind, 1);
}

// For the release pass, walking from the end of the list.
void GC_PrefetchForRelease(std::int32_t cursor) {
    if (const ZDObjectBase* far = GC_DeadEntryObject(cursor - kDeadAheadFar)) GC_PrefetchObjectHeader(far);
    if (const ZDObjectBase* near = GC_DeadEntryObject(cursor - kDeadAheadNear))
        if (const MemberMap* map = near->m_pMembers) map->PrefetchBlock(false);
    // (Members in the map's own cells came in with it.)
    if (const ZDObjectBase* next = GC_DeadEntryObject(cursor - 1))
        if (const MemberMap* map = next->m_pMembers; map && map->OutsideCellCount() != 0)
            map->ForEach([map](std::int32_t, const RValue* cell) {
                if (!map->IsInlineCell(cell)) __builtin_prefetch(cell);
            });
}

void GC_EndSweepSlice(std::int32_t from, std::int32_t to) {
    GCObjectTable& t = g_GCObjectTable;
    std::int32_t markedCount = 0;
    for (std::int32_t s = from; s < to;) {
        std::int32_t word = s >> 5;
        if ((s & 31) == 0 && s + 32 <= to) {
            std::uint32_t bits = s_gcMarkBits[word];
            if (bits == 0xFFFFFFFFu) {
                markedCount += 32;
                s += 32;
                continue;
            }
            if (bits == 0 && t.usedBits[word] == 0) {
                s += 32;
                continue;
            }
        }
        if (s_gcMarkBits[word] & (1u << (s & 31)))
            ++markedCount;
        else if (t.slots[s])
            s_gcDeadList.Push(s);
        ++s;
    }
    s_gcEnd.markedCount += markedCount;
}

// Whether clearing the weak references of a dead object has anything to do. The call is virtual,
// and its dispatch reads the object's first cache line, which the free pass otherwise never
// touches (it fetches ahead the fields from the weak references on): at a thousand dead structs a
// frame that miss was the largest single cost of the main thread's free pass. Plain structs,
// arrays and method values keep the base class's clearing, which only empties the list; every
// kind whose class adds to it (weak references, curves, skins, effect instances) is called.
bool GC_MayHoldWeakRefs(const ZDObjectBase* object) {
    switch (object->m_objectKind) {
        case OBJECT_KIND_STRUCT:
        case OBJECT_KIND_ARRAY:
        case OBJECT_KIND_METHOD:
            return object->m_pWeakRefs || object->m_weakRefCount != 0;
        default:
            return true;
    }
}

void GC_EndFreeObject(ZDObjectBase* object, bool useThread) {
    if (object->m_tableSlot < s_gcEnd.firstDeadSlot) s_gcEnd.firstDeadSlot = object->m_tableSlot;
    // The slots that a collection of generation 2 or more frees are not handed out again before its
    // compaction, which always follows, starts at the lowest of them and closes them. Handed out
    // meanwhile (its end runs over many frames), they took the program's new objects into the
    // middle of the old ones, where every young collection after it had to sweep and compact the
    // whole table to reach them.
    s_gcHoldFreedSlots = g_GC.collectingGeneration >= 2;
    GC_LeaveRememberedSets(object);
    const std::int32_t kind = object->m_objectKind;
    if (!useThread || kind == OBJECT_KIND_INSTANCE || kind == OBJECT_KIND_CONTAINER ||
        GC_MethodHoldsCountedValues(object)) {
        // Instances and resource proxies tear down main-thread state, and counted values may
        // only be released on the main thread: never on the thread.
        if (useThread) GC_ReleaseContents(object);
        object->RemoveFromGCTable(true);
    } else {
        if (GC_MayHoldWeakRefs(object)) object->ClearWeakRefs();
        GCObjectTable::Remove(object);
        g_GCDeferred.AddHandOver(object);
    }
    s_gcHoldFreedSlots = false;
    ++g_GC.collected;
}

constexpr std::int32_t kGCYoungSpanCompacted = 1 << 16;

// Promotion of the remembered sets, and the plan of the compaction: its span, with the slot ranges
// of the compacted generations reset (the walk includes every object again as it passes it).
void GC_EndPromoteAndPlan() {
    GCObjectTable& t = g_GCObjectTable;
    const int g = g_GC.collectingGeneration;
    GCEndState& e = s_gcEnd;
    g_GC.markLimit = GC_MARK_LIMIT_NONE;

    if (g >= 2) {
        // Generation g - 2 is promoted into g - 1: the union of their sets is built in the larger
        // one (inserting every entry of a set of a hundred thousand took milliseconds), and the
        // other one, emptied, becomes generation 0's set; a large one is dropped rather than
        // cleared entry by entry.
        ObjectHashMap* from = GC_RememberedSet(g - 2);
        ObjectHashMap* into = GC_RememberedSet(g - 1);
        if (from->Used() > into->Used()) std::swap(from, into);
        from->ForEach([into](const void* key, void* value) { into->Insert(key, value); });
        g_GCGenerations[g - 1].rememberedSet = into;
        for (int i = g - 3; i >= 0; --i) g_GCGenerations[i + 1].rememberedSet = g_GCGenerations[i].rememberedSet;
        if (from->Capacity() > 4096) {
            delete from;
            from = new ObjectHashMap(16);
        } else {
            from->Clear();
        }
        g_GCGenerations[0].rememberedSet = from;
    }

    e.compacting = false;
    const std::int32_t span = s_gcSweepEnd - s_gcSweepLow;
    const std::int32_t markedCount = e.markedCount;
    // A young collection compacts only a span grown large: the slots it frees are handed out again
    // at once, so the young objects stay in the slots above the old ones, and a small span costs
    // the sweep little. Moving every object made while the collection ran (as many, in a program
    // that drops what it makes, as the collection frees) cost about as much as freeing them.
    const bool youngSpanSmall = g < 2 && span <= kGCYoungSpanCompacted;
    if (g >= 2 || (!youngSpanSmall && ((markedCount > 0 && static_cast<double>(span) / markedCount > 2.0) ||
                                       (markedCount == 0 && span > 0)))) {
        const int top = g >= 2 ? g - 2 : g;
        IntRange combined;
        for (int i = 0; i <= top; ++i) {
            IntRange& r = g_GCGenerations[i].slotRange;
            if (!r.Empty()) {
                combined.Include(r.lowest);
                combined.Include(r.highest);
            }
            r.Reset();
        }
        if (!combined.Empty()) {
            if (e.firstDeadSlot < combined.lowest) combined.lowest = e.firstDeadSlot;
            e.compacting = true;
            e.compactCursor = e.compactDst = combined.lowest;
            e.compactLast = combined.highest < t.capacity ? combined.highest : t.capacity - 1;
        }
    }
}

// One slice of the compaction: every occupied slot is visited in ascending order, its object moved
// to the lowest free slot below it and promoted when below g - 1, and its final slot included in
// its generation's range; once the span is done, the lowest free slot from there on is searched,
// a slice at a time too. True when both are done. The walk runs over several steps; objects
// made while it is paused include their own slots, and are moved (and promoted) like the others
// when the walk reaches them. Until then the write barrier counts the promotion still due.
constexpr std::int32_t kGCCompactAhead = 24;
bool GC_EndCompactSlice(std::int32_t slots) {
    GCObjectTable& t = g_GCObjectTable;
    GCEndState& e = s_gcEnd;
    const int g = g_GC.collectingGeneration;
    std::int32_t stop = e.compactLast - e.compactCursor < slots ? e.compactLast + 1 : e.compactCursor + slots;
    std::int32_t dst = e.compactDst;
    for (std::int32_t s = e.compactCursor; s < stop; ++s) {
        if (s + kGCCompactAhead <= e.compactLast)
            if (const ZDObjectBase* ahead = t.slots[s + kGCCompactAhead]) {
                __builtin_prefetch(&ahead->m_flags);
                __builtin_prefetch(&ahead->m_objectKind);
            }
        ZDObjectBase* object = t.slots[s];
        if (!object) continue;
        if (object->m_generation < g - 1) ++object->m_generation;
        while (dst < s && t.slots[dst]) ++dst;
        if (dst < s) {
            t.slots[dst] = object;
            t.slots[s] = nullptr;
            GC_TableSetUsed(dst, true);
            GC_TableSetUsed(s, false);
            object->m_tableSlot = dst;
        }
        g_GCGenerations[object->m_generation].slotRange.Include(object->m_tableSlot);
    }
    e.compactCursor = stop;
    e.compactDst = dst;
    if (stop <= e.compactLast) return false;
    // The lowest free slot from the span on: the table above the span may be full for hundreds of
    // thousands of slots (one such scan took 48 us), so it is searched in slices as well.
    const std::int32_t scanEnd = t.capacity - dst < slots * 32 ? t.capacity : dst + slots * 32;
    while (dst < scanEnd && t.slots[dst]) ++dst;
    e.compactDst = dst;
    if (dst < t.capacity && t.slots[dst]) return false;
    t.freeRangeCount = 0;
    if (dst < t.capacity) GC_TablePushRange(dst, t.capacity - 1);
    t.searchHint = dst < t.capacity ? dst : 0;
    e.compacting = false;
    return true;
}

void GC_EndStatistics(int collectorFrame) {
    const int g = g_GC.collectingGeneration;
    if (g <= 1) s_gcLastYoungSteps = s_gcStepsThisCollection;
    s_gcLastUnitsOf[g] = s_gcUnitsThisCollection;
    GCGenerationStats& record = g_GCGenerations[g];
    if (record.lastCollectionFrame == -1) {
        record.baselineTouched = g_GC.touched;
        record.baselineCollected = g_GC.collected;
    } else if (record.lastCollectionFrame != collectorFrame - 1) {
        bool olderSince = false;
        for (int i = g + 1; i < GC_GENERATION_COUNT; ++i)
            if (g_GCGenerations[i].lastCollectionFrame > record.lastCollectionFrame) olderSince = true;
        if (olderSince) {
            record.baselineTouched = g_GC.touched;
            record.baselineFreedRatio =
                g_GC.touched ? static_cast<float>(g_GC.collected) / static_cast<float>(g_GC.touched) : 4096.0f;
        }
    }
    s_gcLastKept = s_gcLiveWhenStarted - g_GC.collected;
    if (g >= 3 || s_gcOlderKept < 0 || s_gcLastKept < s_gcOlderKept) s_gcOlderKept = s_gcLastKept;
    record.lastCollectionFrame = collectorFrame;
    record.objectsTouched = g_GC.touched;
    record.objectsCollected = g_GC.collected;
    g_GC.collectionState = 0;
    g_GC.collectionFinishedThisFrame = true;
    s_gcSweepLow = s_gcSweepEnd = 0;
    s_gcEnd = GCEndState{};
}

// The end phases from where the last step stopped; false when the budget ran out first. Each
// call makes progress by at least one slice, and by `workShare` units of work (see
// s_gcLiveAfterStep) before it looks at the clock.
bool GC_RunEndPhases(std::int64_t stepStart, std::int64_t budget, bool forced, int collectorFrame,
                     std::int64_t workShare) {
    GCEndState& e = s_gcEnd;
    const bool publishFirst = e.phase == GC_END_PUBLISH;
    // The step stops before a slice that would end past the budget, judged by the longest slice
    // of this step.
    std::int64_t lastCheck = GC_ElapsedSince(stepStart), longestSlice = 0;
    std::int64_t work = 0;
    GCStepUnits countWork{work};
    // Short of the share, the clock is read every 256 units, against the share's ceiling only and
    // leaving the longest slice alone (as in the marking above).
    std::int64_t nextLook = 0;
    auto outOfTime = [&]() {
        if (forced) return false;
        if (g_GCEndSlicing.stopAfterEachSlice) return true;
        if (work < workShare) {
            if (work < nextLook) return false;
            nextLook = work + 256;
            return GC_ElapsedSince(stepStart) + GC_StepMargin(s_gcShareCeiling) > s_gcShareCeiling;
        }
        const std::int64_t elapsed = GC_ElapsedSince(stepStart);
        if (elapsed - lastCheck > longestSlice) longestSlice = elapsed - lastCheck;
        lastCheck = elapsed;
        return elapsed + longestSlice + GC_StepMargin(budget) > budget;
    };

    if (e.phase == GC_END_SWEEP) {
        while (e.sweepCursor < s_gcSweepEnd) {
            // Slices end on whole mark-bit words, so that the next one starts with the word test.
            std::int32_t to = e.sweepCursor + g_GCEndSlicing.sweepSlots;
            if (g_GCEndSlicing.sweepSlots >= 32) to &= ~31;
            if (to > s_gcSweepEnd || to <= e.sweepCursor) to = s_gcSweepEnd;
            GC_EndSweepSlice(e.sweepCursor, to);
            work += (to - e.sweepCursor) / 4;
            e.sweepCursor = to;
            if (e.sweepCursor < s_gcSweepEnd && outOfTime()) return false;
        }
        e.phase = GC_END_DISPOSE;
        e.cursor = 0;
        g_GCDisposeSlot = Variable_FindSlotOrMinusOne("@@Dispose@@");
        e.disposeActive = g_GCDisposeSlot >= 0 && ShellHook_Running();
        if (outOfTime()) return false;
    }

    if (e.phase == GC_END_DISPOSE && e.mergePending) {
        // The step waits for the thread while its budget lasts (a wait costs the main thread no
        // work): when the thread is what holds the collection back, the program is slowed to its
        // pace rather than let it pile up dropped objects faster than they are freed.
        const std::int64_t left = budget - GC_ElapsedSince(stepStart) - GC_StepMargin(budget);
        if (!forced && GC_ThreadBusy() && !(left > 0 && GC_WaitForThread(left))) return false;
        GC_WaitAndMerge();
        e.mergePending = false;
        g_GCSettings.threadInUse = g_GCSettings.threadUseRequested;
        e.useThread = g_GCSettings.threadInUse && GC_ThreadRunning() && !e.forcedEnd;
    }

    if (e.phase == GC_END_DISPOSE) {
        // Decided for the whole dead list before anything is freed.
        while (e.disposeActive && e.cursor < s_gcDeadList.count) {
            ZDObjectBase* object = GC_DeadObject(s_gcDeadList.items[e.cursor++]);
            ++work;
            bool ran = false;
            if (object && !(object->m_flags & OBJECT_FLAG_DISPOSED)) {
                RValue* method = object->GetDisposeMethod();
                if (method && method->Kind() != VALUE_UNSET) {
                    RValue methodCopy = *method;
                    RValue result{};
                    result.kind = VALUE_UNDEFINED;
                    ObjectServices_CallBound(object, &result, &methodCopy);
                    ObjectValue_Release(&result);
                    object->m_flags |= OBJECT_FLAG_DISPOSED;
                    e.disposeRan = ran = true;
                }
            }
            if ((ran || e.cursor % g_GCEndSlicing.deadObjects == 0) && e.cursor < s_gcDeadList.count && outOfTime())
                return false;
        }
        if (e.disposeRan) {
            // Nothing is freed: the next collection marks afresh and frees what is still unreachable.
            g_GC.markLimit = GC_MARK_LIMIT_NONE;
            g_GC.collectionState = 2;
            s_gcSweepLow = s_gcSweepEnd = 0;
            s_gcDeadList.count = 0;
            e = GCEndState{};
            return true;
        }
        e.phase = e.useThread ? GC_END_FREE : GC_END_RELEASE;
        e.cursor = s_gcDeadList.count;
        if (e.useThread) g_GCDeferred.ReserveHandOver(static_cast<std::uint32_t>(s_gcDeadList.count));
        if (outOfTime()) return false;
    }

    if (e.phase == GC_END_RELEASE) {
        // Contents first, so that no release reaches a payload deleted earlier in the batch. A
        // plain object is never deleted (it goes back to its free list, memory and all, and no
        // release reaches an object), so it is freed at once, while its header and its map are
        // still in the cache; the free pass below skips its empty slot.
        GCSliceCountdown slice(e.cursor, g_GCEndSlicing.deadObjects);
        while (e.cursor > 0) {
            GC_PrefetchForRelease(e.cursor - 1);
            ++work;
            if (ZDObjectBase* object = GC_DeadObject(s_gcDeadList.items[--e.cursor])) {
                GC_ReleaseContents(object);
                if (ZDObjectBase_IsPlain(object)) {
                    GC_EndFreeObject(object, false);
                    ++e.freedInRelease;
                }
            }
            if (slice.Reached(e.cursor) && e.cursor > 0 && outOfTime()) return false;
        }
        e.phase = GC_END_FREE;
        // Nothing is left for the free pass when the release pass has freed every entry.
        e.cursor = e.freedInRelease == s_gcDeadList.count ? 0 : s_gcDeadList.count;
        if (outOfTime()) return false;
    }

    if (e.phase == GC_END_FREE) {
        GCSliceCountdown slice(e.cursor, g_GCEndSlicing.deadObjects);
        while (e.cursor > 0) {
            if (const ZDObjectBase* far = GC_DeadEntryObject(e.cursor - 1 - kDeadAheadFar)) GC_PrefetchFreedFields(far);
            ++work;
            if (ZDObjectBase* object = GC_DeadObject(s_gcDeadList.items[--e.cursor]))
                GC_EndFreeObject(object, e.useThread);
            if (slice.Reached(e.cursor) && e.cursor > 0 && outOfTime()) return false;
        }
        s_gcDeadList.count = 0;
        e.phase = GC_END_PUBLISH;
    }

    if (e.phase == GC_END_PUBLISH) {
        // Hand-over: the thread starts on the list while the main thread goes on. Waking it is a
        // system call whose cost is kept, so that a step that has not that much time left
        // leaves the hand-over to the next one.
        if (e.useThread && (g_GCDeferred.handOverCount > 0 || g_GCDeferred.arrayFreeCount > 0)) {
            // (A step that begins with the hand-over always makes it.)
            if (!forced && !g_GCEndSlicing.stopAfterEachSlice && !publishFirst &&
                GC_ElapsedSince(stepStart) + s_gcPublishCost > budget)
                return false;
            const std::int64_t before = GC_TimeMicros();
            GC_PublishHandOver();
            const std::int64_t cost = GC_TimeMicros() - before;
            s_gcPublishCost = cost > s_gcPublishCost ? cost : (s_gcPublishCost * 7 + cost) / 8;
        }
        e.phase = GC_END_FINISH;
        if (outOfTime()) return false;
    }

    if (e.phase == GC_END_FINISH) {
        GC_EndPromoteAndPlan();
        e.phase = GC_END_COMPACT;
    }
    if (e.phase == GC_END_COMPACT) {
        while (e.compacting && !GC_EndCompactSlice(g_GCEndSlicing.compactSlots)) {
            work += g_GCEndSlicing.compactSlots / 4;
            if (outOfTime()) return false;
        }
    }
    countWork.Count(); // before the statistics, which keep the collection's units
    GC_EndStatistics(collectorFrame);
    return true;
}

} // namespace

bool GC_IsCondemned(const ZDObjectBase* object) {
    return object && s_gcEnd.phase >= GC_END_RELEASE && s_gcEnd.phase <= GC_END_FREE &&
           object->m_generation <= g_GC.collectingGeneration && object->m_creationEpoch != g_GC.epoch &&
           !GC_IsMarked(object) && object->m_tableSlot >= 0;
}

bool GC_EndInProgress() {
    return s_gcEnd.phase != GC_END_NONE;
}

bool GC_FreeingInProgress() {
    return s_gcEnd.phase >= GC_END_RELEASE;
}

bool GC_RememberedWalkInProgress() {
    return s_gcWalk.set != nullptr;
}

bool GC_PromotingCompactionInProgress() {
    return s_gcEnd.compacting && g_GC.collectingGeneration >= 2;
}

void GC_SettleRememberedSets() {
    if (g_GC.collectionState != 1) GC_EndRememberedWalk();
}

void GC_CompleteFreeing(int collectorFrame) {
    if (GC_FreeingInProgress()) GC_Collect(g_GC.collectingGeneration, collectorFrame, true);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void GC_Shutdown() {
    GC_EndRememberedWalk();
    GC_CompleteFreeing(g_GCSettings.collectorFrame);
    GC_DropArrayCursor();
    GC_StopThread();
    GC_MergeThreadResults();
    ObjectServices_ForgetPrototypes();
    Struct_ForgetSharedPrototype();
    s_gcGlobalObject = nullptr;
    s_gcContainer = nullptr;
    // The next start learns its main thread anew: a thread that is no longer marked as the main
    // thread (a game ended, a test's fixture let go of it) must not abort the next one's first check.
    s_gcMainThreadSeen.store(false);
    s_gcEndPutOff = false;
    s_gcLiveAtStart = 0;
    s_gcStepsBehind = 0;
    s_gcStepsThisCollection = s_gcLastYoungSteps = 0;
    s_gcLiveWhenStarted = 0;
    s_gcLastKept = s_gcOlderKept = -1;
    s_gcLiveAfterStep = -1;
    s_gcUnitsThisCollection = 0;
    for (std::int64_t& units : s_gcLastUnitsOf) units = 0;
    s_gcMadePerStep = 0;
    s_gcShareCeiling = 0;
    GCObjectTable& t = g_GCObjectTable;
    for (std::int32_t s = 0; s < t.capacity; ++s)
        if (t.slots[s]) GC_ReleaseContents(t.slots[s]);
    for (std::int32_t s = 0; s < t.capacity; ++s) {
        if (ZDObjectBase* object = t.slots[s]) {
            object->m_flags &= ~(OBJECT_FLAG_REMEMBERED_CHILD | OBJECT_FLAG_REMEMBERED_PARENT | OBJECT_FLAG_QUEUED);
            object->RemoveFromGCTable(false);
        }
    }
    ZDObjectBase_FreePools();
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) {
        GCGenerationStats& record = g_GCGenerations[g];
        delete record.rememberedSet;
        QF_FREE(record.roots);
        record = GCGenerationStats{};
        record.generation = g;
    }
    QF_FREE(t.slots);
    QF_FREE(t.freeRanges);
    QF_FREE(t.usedBits);
    t = GCObjectTable{};
    QF_FREE(s_gcMarkBits);
    s_gcMarkBits = nullptr;
    s_gcMarkBitWords = 0;
    s_gcMarkStack.FreeStorage();
    s_gcMarkResume = 0;
    s_gcArrayCursor = GCArrayCursor{}; // (its array was dropped with the others above)
    s_gcDeadList.FreeStorage();
    s_gcEnd = GCEndState{};
    s_gcWalk = GCRememberedWalk{};
    s_gcWalkStruck.FreeStorage();
    s_gcWalkJoined.FreeStorage();
    QF_FREE(g_GCLocalRoots.items);
    g_GCLocalRoots = GCLocalRootStack{nullptr, 0, 0};
    for (ZDObjectBase*& root : s_gcFrameRoots) root = nullptr;
    g_GC = GCState{};
    g_GCDisposeSlot = -1;
    MemberCell_FreeAll();
    Nursery_Shutdown();
}
