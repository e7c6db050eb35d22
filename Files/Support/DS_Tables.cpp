// Id tables of the six container kinds, "DsMutex", nested destruction and the entry points.
#include "Files/Support/DS_Tables.h"

#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/ShellHooks.h"
#include "Host/Thread/Thread.h"
#include "Platform/Mutex.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

// Each kind numbers its containers from 0 in its own table, so id 3 can name a map and a list at
// the same time. An id means nothing without its kind.
DsIdTable<CDS_Map> g_DsMaps;
DsIdTable<CDS_List> g_DsLists;
DsIdTable<CDS_Stack> g_DsStacks;
DsIdTable<CDS_Queue> g_DsQueues;
DsIdTable<CDS_Grid> g_DsGrids;
DsIdTable<CDS_Priority> g_DsPriorities;

void DsAsync_ResetCurrent();

#if defined(__SANITIZE_THREAD__)
#define QF_DS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The test sits in its own nested #if because a preprocessor without __has_feature could not parse
// the call.
#define QF_DS_THREAD_SANITIZER 1
#endif
#endif
#ifndef QF_DS_THREAD_SANITIZER
#define QF_DS_THREAD_SANITIZER 0
#endif

namespace {
// "DsMutex". Nearly every hold is the main thread's, one per data-structure built-in, where an
// ordinary lock's two locked read-modify-writes (each a full fence) cost about a sixth of a map
// lookup. So one favoured thread, the runner's main thread from the first time it takes the
// lock, enters by setting a flag only it writes, ordered against the compiler alone. Every other
// thread queues on an ordinary re-entrant lock, announces itself, and then makes the favoured
// thread's stores visible with a process-wide barrier before reading its flag; it waits while
// the flag is set. The favoured thread that finds another thread inside waits on the ordinary
// lock instead.
struct DsLock {
    // Other threads keep this for their whole hold. The favoured thread takes it to claim its role
    // and whenever it finds otherIn set.
    Mutex slot;
    std::atomic<int> favouredIn{0}; // written by the favoured thread only
    std::atomic<int> otherIn{0};    // another thread holds the lock (or waits for the flag)
    // Set once, under slot, and not cleared again. While it is false, slot alone is the lock.
    std::atomic<bool> claimed{false};
};
DsLock s_lock; // constant-initialised: usable before any constructor has run

// The ordinary lock, made once (also when two threads come first together); whether the process
// barrier exists is learnt at the same time.
bool SlotAndBias() {
    static const bool biasPossible = [] {
        Mutex_Construct(&s_lock.slot, "DsMutex");
#if QF_DS_THREAD_SANITIZER
        return false; // the thread sanitizer cannot see the process barrier's ordering
#else
        // When this is false no thread becomes favoured: ClaimFavour refuses, claimed stays false,
        // and every entry goes through the ordinary lock.
        return Host::EnableProcessBarrier();
#endif
    }();
    return biasPossible;
}

// Kept per thread, so a nested entry or exit changes depth alone and touches no shared memory.
struct DsHolder {
    int depth = 0;         // this thread's nested holds
    bool favoured = false; // this thread enters by its flag
    bool viaSlot = false;  // the favoured thread's current hold took the ordinary lock
};
thread_local DsHolder t_holder;

bool ClaimFavour(DsLock& l) {
    if (!SlotAndBias() || l.claimed.load(std::memory_order_relaxed) || !ShellHook_IsMainThread()) return false;
    // Claimed under the ordinary lock: a thread holding it knows no favoured thread appears meanwhile.
    Mutex_Lock(&l.slot);
    // Tested again because the first read was made without the lock.
    const bool won = !l.claimed.load(std::memory_order_relaxed);
    if (won) l.claimed.store(true, std::memory_order_relaxed);
    Mutex_Unlock(&l.slot);
    t_holder.favoured = won;
    return won;
}

// Returns with slot held; DsMutex_Leave gives it back.
void EnterOther(DsLock& l) {
    SlotAndBias();
    Mutex_Lock(&l.slot);
    if (!l.claimed.load(std::memory_order_relaxed)) return;
    // The order is announce, barrier, then read the flag. Either the favoured thread's store is
    // seen below, or its own read of otherIn sees the 1. Reading favouredIn before the barrier
    // could let both threads in.
    l.otherIn.store(1, std::memory_order_seq_cst);
    Host::ProcessBarrier();
    // The favoured thread clears its flag both when it leaves and when it backs off to slot, so
    // either ends this wait. After 64 yields the loop sleeps, to spare the processor during a long
    // hold.
    for (int spins = 0; l.favouredIn.load(std::memory_order_acquire) != 0; ++spins) {
        if (spins < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}
} // namespace

void DsMutex_Enter() {
    DsHolder& h = t_holder;
    // Only the outermost entry goes on to the real lock.
    if (h.depth++ > 0) return;
    DsLock& l = s_lock;
    if (!h.favoured && !ClaimFavour(l)) {
        EnterOther(l);
        return;
    }
    l.favouredIn.store(1, std::memory_order_relaxed);
    // Stops the compiler from moving the read of otherIn above the store. Reordering by the
    // processor is covered by the other thread's ProcessBarrier, which is what saves a fence here.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (l.otherIn.load(std::memory_order_acquire) == 0) return;
    // The flag must drop before this thread blocks: the other thread holds slot while it waits for
    // the flag, so locking with it still set would deadlock.
    l.favouredIn.store(0, std::memory_order_release);
    Mutex_Lock(&l.slot);
    h.viaSlot = true;
}

// Must run on the thread that entered, since the depth and the way in are kept per thread.
void DsMutex_Leave() {
    DsHolder& h = t_holder;
    if (--h.depth > 0) return;
    DsLock& l = s_lock;
    if (h.favoured && !h.viaSlot) {
        l.favouredIn.store(0, std::memory_order_release);
        return;
    }
    // A favoured thread that came in by slot never set otherIn and leaves it alone. Any other
    // thread clears it before unlocking, so that it cannot wipe the announcement of the next owner
    // of slot.
    if (h.viaSlot)
        h.viaSlot = false;
    else
        l.otherIn.store(0, std::memory_order_release);
    Mutex_Unlock(&l.slot);
}

// With count 6 and slots 4 and 2 released, the next ids are 2, 4 and then 6. The slot comes back
// still null and its id has left the heap, so the caller must store a container there.
template <typename T> int DsIdTable<T>::Allocate() {
    while (!freed.empty()) {
        std::pop_heap(freed.begin(), freed.end(), std::greater<std::int32_t>());
        const std::int32_t id = freed.back();
        freed.pop_back();
        // An entry whose slot has been filled or lies beyond count is dropped, and the search goes
        // on.
        if (id < count && !slots[id]) return id;
    }
    if (count >= capacity) {
        auto** grown = static_cast<T**>(Ds_Reallocate(slots, sizeof(T*) * static_cast<std::size_t>(count + 16)));
        if (!grown) return -1; // refused (reported)
        // Get and CountLive read null as empty, so the new entries must be cleared. The first
        // growth gives 16 entries; the one at count 16 gives 32.
        for (int i = capacity; i < count + 16; ++i) grown[i] = nullptr;
        slots = grown;
        capacity = count + 16;
    }
    return count++;
}

// Walks the holes too. The highest id is -1 when nothing is live.
template <typename T> int DsIdTable<T>::CountLive(int* highest) const {
    int live = 0, top = -1;
    for (int i = 0; i < count; ++i)
        if (slots[i]) ++live, top = i;
    if (highest) *highest = top;
    return live;
}

// Allocate and CountLive are defined in this file, so other files can link to them only through
// these instantiations. A new kind needs its own line.
template struct DsIdTable<CDS_Map>;
template struct DsIdTable<CDS_List>;
template struct DsIdTable<CDS_Stack>;
template struct DsIdTable<CDS_Queue>;
template struct DsIdTable<CDS_Grid>;
template struct DsIdTable<CDS_Priority>;

int DsList_AllocateIndex() {
    return g_DsLists.Allocate();
}

int DsMap_AllocateIndex() {
    DsMutex_Guard lock;
    return g_DsMaps.Allocate();
}

namespace {
// Indexed by map id. Destroying a map leaves its entry, and the counter runs on through
// Ds_ResetTables, so a reused id can be told from its former map: if the first two inserts both
// land in slot 0, its generation goes from 1 to 2.
std::vector<std::uint32_t> s_mapGenerations;
std::uint32_t s_mapGeneration = 0;
} // namespace

// Takes ownership of the map, so the caller must not touch it after a -1.
int DsMap_Insert(CDS_Map* map) {
    DsMutex_Guard lock;
    const int id = g_DsMaps.Allocate();
    if (id < 0) {
        delete map;
        return -1;
    }
    g_DsMaps.slots[id] = map;
    if (s_mapGenerations.size() <= static_cast<std::size_t>(id))
        s_mapGenerations.resize(static_cast<std::size_t>(id) + 1);
    s_mapGenerations[static_cast<std::size_t>(id)] = ++s_mapGeneration;
    return id;
}

// Zero means DsMap_Insert has not filled this id, as generations start at 1.
std::uint32_t DsMap_SlotGeneration(int id) {
    DsMutex_Guard lock;
    return id >= 0 && static_cast<std::size_t>(id) < s_mapGenerations.size()
               ? s_mapGenerations[static_cast<std::size_t>(id)]
               : 0;
}

int DsList_Insert(CDS_List* list) {
    DsMutex_Guard lock;
    const int id = g_DsLists.Allocate();
    if (id < 0) {
        delete list;
        return -1;
    }
    g_DsLists.slots[id] = list;
    return id;
}

CDS_List* DsList_Get(int id) {
    CDS_List* list = g_DsLists.Get(id);
    if (!list) Error_Report("Data structure with index does not exist.");
    return list;
}

#define QF_DS_COUNTS(Name, table)                                                                                      \
    int Name##_CountLive(int* highest, int* slotCount) {                                                               \
        if (slotCount) *slotCount = table.count;                                                                       \
        return table.CountLive(highest);                                                                               \
    }
// The slot count includes holes: five slots with two emptied give 5 there and 3 as the result.
// Both pointers may be null.
QF_DS_COUNTS(DsGrid, g_DsGrids)
QF_DS_COUNTS(DsList, g_DsLists)
QF_DS_COUNTS(DsMap, g_DsMaps)
QF_DS_COUNTS(DsQueue, g_DsQueues)
QF_DS_COUNTS(DsStack, g_DsStacks)
QF_DS_COUNTS(DsPriority, g_DsPriorities)
#undef QF_DS_COUNTS

CDS_Grid** DsGrid_GetTable(int* slotCount) {
    *slotCount = g_DsGrids.count;
    // This is the table's own array, not a copy. It has null holes, and a growing Allocate may
    // replace it, so fetch it again after any creation.
    return g_DsGrids.slots;
}
CDS_Stack** DsStack_GetTable(int* slotCount) {
    *slotCount = g_DsStacks.count;
    return g_DsStacks.slots;
}
CDS_Queue** DsQueue_GetTable(int* slotCount) {
    *slotCount = g_DsQueues.count;
    return g_DsQueues.slots;
}
CDS_Priority** DsPriority_GetTable(int* slotCount) {
    *slotCount = g_DsPriorities.count;
    return g_DsPriorities.slots;
}

void Ds_DestroyMap(int id) {
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(id);
    if (!map) return;
    // The slot still points to the map while it is being deleted. A nested value that leads back
    // here meets this flag in Ds_DestroyMarked and is skipped instead of deleting the map twice.
    map->destroying = 1;
    delete map;
    // Release queues the id for reuse only if the slot is still non-null, so the slot must not be
    // cleared beforehand.
    g_DsMaps.Release(id);
}

void Ds_DestroyList(int id) {
    DsMutex_Guard lock;
    CDS_List* list = g_DsLists.Get(id);
    if (!list) return;
    list->destroying = 1;
    delete list;
    g_DsLists.Release(id);
}

// A stored 3 marked as a map destroys map 3; an unmarked 3 is just a number and destroys nothing.
void Ds_DestroyMarked(const RValue& stored) {
    if ((stored.kind & DS_MARK_BITS) == 0) return;
    // The marks come off a copy, so ToInt32 sees an ordinary kind and the stored value stays as it
    // was.
    RValue plain = stored;
    plain.kind &= KIND_MASK;
    const int id = plain.ToInt32();
    if (stored.kind & DS_MARK_MAP) {
        CDS_Map* map = g_DsMaps.Get(id);
        if (map && !map->destroying) Ds_DestroyMap(id);
    } else {
        CDS_List* list = g_DsLists.Get(id);
        if (list && !list->destroying) Ds_DestroyList(id);
    }
}

namespace {
template <typename T>
int CheckIn(const DsIdTable<T>& table, RValue* args, int index, std::uint32_t refType, bool rangeOnly) {
    // The common case first: a reference of the kind naming a live slot.
    const RValue& a = args[index];
    // The upper 32 bits of a reference hold its kind and the lower 32 its id.
    if (a.kind == VALUE_REF && static_cast<std::uint32_t>(static_cast<std::uint64_t>(a.v64) >> 32) == refType) {
        const auto id = static_cast<std::int32_t>(a.v64 & 0xFFFFFFFF);
        if (id >= 0 && id < table.count && table.slots[id]) return id;
    }
    // With rangeOnly a null stands in for the table, so an emptied slot within range passes and
    // the caller must test the slot itself.
    const int id = Arg_GetRefIndex(args, index, refType, table.count,
                                   rangeOnly ? nullptr : reinterpret_cast<void* const*>(table.slots), false, false);
    if (id < 0 || id >= table.count) return -1;
    if (!rangeOnly && !table.slots[id]) return -1;
    return id;
}
} // namespace

// An unknown kind gives -1 without a report.
int Ds_CheckId(RValue* args, int index, std::uint32_t refType, bool rangeOnly) {
    switch (refType) {
        case DS_REF_MAP:
            return CheckIn(g_DsMaps, args, index, refType, rangeOnly);
        case DS_REF_LIST:
            return CheckIn(g_DsLists, args, index, refType, rangeOnly);
        case DS_REF_STACK:
            return CheckIn(g_DsStacks, args, index, refType, rangeOnly);
        case DS_REF_QUEUE:
            return CheckIn(g_DsQueues, args, index, refType, rangeOnly);
        case DS_REF_GRID:
            return CheckIn(g_DsGrids, args, index, refType, rangeOnly);
        case DS_REF_PRIORITY:
            return CheckIn(g_DsPriorities, args, index, refType, rangeOnly);
        default:
            return -1;
    }
}

void Ds_MakeRef(RValue& out, std::uint32_t refType, int id) {
    // Whatever the result held is let go first, since InitRef sets it up afresh.
    out.Release();
    out.InitRef(refType, id);
}

// ---------------------------------------------------------------------------------------------
// Entry points

namespace {
// A missing map gives false without a report; callers that want one look the map up first, as
// DsMap_AddValue does.
bool AddNamed(int mapId, const char* key, const RValue& value) {
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(mapId);
    if (!map) return false;
    RValue k;
    k.InitUndefined();
    k.SetString(key);
    const bool added = map->Add(k, value);
    k.Release();
    return added;
}
} // namespace

bool DsMap_AddString(int mapId, const char* key, const char* text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text);
    const bool added = AddNamed(mapId, key, v);
    v.Release();
    return added;
}

bool DsMap_AddReal(int mapId, const char* key, double number) {
    RValue v;
    v.InitNumber(number);
    return AddNamed(mapId, key, v);
}

bool DsMap_AddInt64(int mapId, const char* key, std::int64_t number) {
    RValue v;
    v.InitInt64(number);
    return AddNamed(mapId, key, v);
}

void DsMap_AddValue(int mapId, const char* key, const RValue& value) {
    DsMutex_Guard lock;
    RValue copy;
    copy.CopyInit(value);
    if (!g_DsMaps.Get(mapId)) {
        Error_Report("Data structure with index %d, does not exist", mapId);
    } else {
        // AddNamed enters DsMutex again, which works because the lock is re-entrant.
        AddNamed(mapId, key, copy);
    }
    copy.Release();
}

void DsMap_AddList(int mapId, const char* key, int listId) {
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(mapId);
    if (!map || !g_DsLists.Get(listId)) {
        Error_Report("Data structure with index does not exist.");
        return;
    }
    RValue k, v;
    k.InitUndefined();
    k.SetString(key);
    v.InitNumber(listId);
    // The mark makes the map own the list, so that destroying the map destroys the list too.
    // Without it the value would be a plain number.
    v.kind |= DS_MARK_LIST;
    map->Add(k, v);
    k.Release();
}

void DsMap_Clear(int mapId) {
    DsMutex_Guard lock;
    if (CDS_Map* map = g_DsMaps.Get(mapId))
        map->Clear();
    else
        Error_Report("Data structure with index does not exist.");
}

int DsList_Create() {
    return DsList_Insert(new CDS_List());
}

void DsList_AddInt64(int listId, std::int64_t number) {
    CDS_List* list = DsList_Get(listId);
    if (!list) return;
    RValue v;
    v.InitInt64(number);
    list->Add(v);
}

void DsList_AddMap(int listId, int mapId) {
    DsMutex_Guard lock;
    CDS_List* list = DsList_Get(listId);
    if (!list) return;
    RValue v;
    v.InitNumber(mapId);
    list->Add(v);
    // The mark goes on the stored element, which Add has just put last. The map id is not checked
    // here; Ds_DestroyMarked looks it up when the element is destroyed.
    list->items[list->count - 1].kind |= DS_MARK_MAP;
}

void DsList_Clear(int listId) {
    DsMutex_Guard lock;
    if (CDS_List* list = DsList_Get(listId)) list->Clear();
}

void Ds_FreeAll() {
    DsMutex_Guard lock;
    // Nested destruction may empty slots ahead of the loop, in this table or the lists;
    // Ds_DestroyMap and Ds_DestroyList pass over those.
    for (int i = 0; i < g_DsMaps.count; ++i) Ds_DestroyMap(i);
    for (int i = 0; i < g_DsLists.count; ++i) Ds_DestroyList(i);
    auto freeAll = [](auto& table) {
        // Holes need no test: deleting null does nothing, and Release queues only filled slots.
        // The count stays, so later creations reuse the low ids first.
        for (int i = 0; i < table.count; ++i) {
            delete table.slots[i];
            table.Release(i);
        }
    };
    freeAll(g_DsStacks);
    freeAll(g_DsQueues);
    freeAll(g_DsGrids);
    freeAll(g_DsPriorities);
    DsAsync_ResetCurrent();
}

void Ds_ResetTables() {
    // The containers must go first, as the loops need the arrays and counts that are dropped
    // below. Ids then start from 0 again.
    Ds_FreeAll();
    auto reset = [](auto& table) {
        std::free(table.slots);
        table.slots = nullptr;
        table.count = table.capacity = 0;
        table.freed.clear();
    };
    reset(g_DsMaps);
    reset(g_DsLists);
    reset(g_DsStacks);
    reset(g_DsQueues);
    reset(g_DsGrids);
    reset(g_DsPriorities);
    g_DsPrecision = 1e-08;
}
