// The id tables that own the live containers (one per kind), the re-entrant lock "DsMutex", and
// the plain entry points through which other subsystems and native extensions make and fill maps
// and lists.
#pragma once

#include "Files/Support/DS_Containers.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

struct RValue;

void DsMutex_Enter();
void DsMutex_Leave();
// Scoped hold of "DsMutex" (made on first use, re-entrant).
struct DsMutex_Guard {
    DsMutex_Guard() { DsMutex_Enter(); }
    ~DsMutex_Guard() { DsMutex_Leave(); }
    DsMutex_Guard(const DsMutex_Guard&) = delete;
    DsMutex_Guard& operator=(const DsMutex_Guard&) = delete;
};

template <typename T> struct DsIdTable {
    T** slots = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    // The emptied slots below `count`, lowest on top (a min-heap): a creation takes the lowest
    // at once, however many live containers lie above it or between the holes.
    std::vector<std::int32_t> freed;

    // Lowest free slot, else a new one (the array grows by 16 slots); the caller fills it. -1 when
    // the array's growth is refused (reported by the memory manager).
    int Allocate();
    // Empties a slot (its container already deleted), so that the next Allocate can find it.
    void Release(int id) {
        if (slots[id]) {
            freed.push_back(id);
            std::push_heap(freed.begin(), freed.end(), std::greater<std::int32_t>());
        }
        slots[id] = nullptr;
    }
    T* Get(int id) const { return id >= 0 && id < count ? slots[id] : nullptr; }
    int CountLive(int* highest) const;
};

extern DsIdTable<CDS_Map> g_DsMaps;
extern DsIdTable<CDS_List> g_DsLists;
extern DsIdTable<CDS_Stack> g_DsStacks;
extern DsIdTable<CDS_Queue> g_DsQueues;
extern DsIdTable<CDS_Grid> g_DsGrids;
extern DsIdTable<CDS_Priority> g_DsPriorities;

// The caller holds "DsMutex".
int DsList_AllocateIndex();
// Takes "DsMutex" itself.
int DsMap_AllocateIndex();
// Stores a new container in a fresh slot and returns its id; -1, the container deleted, when the
// table cannot grow.
int DsMap_Insert(CDS_Map* map);
int DsList_Insert(CDS_List* list);
// Every map stored by DsMap_Insert gets a new generation number in its slot.
std::uint32_t DsMap_SlotGeneration(int id);
// Empties every table completely, counts included (tests and a new runner).
void Ds_ResetTables();

// Null with "Data structure with index does not exist." for a bad id.
CDS_List* DsList_Get(int id);

int DsGrid_CountLive(int* highest, int* slotCount);
int DsList_CountLive(int* highest, int* slotCount);
int DsMap_CountLive(int* highest, int* slotCount);
int DsQueue_CountLive(int* highest, int* slotCount);
int DsStack_CountLive(int* highest, int* slotCount);
int DsPriority_CountLive(int* highest, int* slotCount);
CDS_Grid** DsGrid_GetTable(int* slotCount);
CDS_Stack** DsStack_GetTable(int* slotCount);
CDS_Queue** DsQueue_GetTable(int* slotCount);
CDS_Priority** DsPriority_GetTable(int* slotCount);

// Destroys the live map or list at an id and empties its slot (nested destruction follows marks).
void Ds_DestroyMap(int id);
void Ds_DestroyList(int id);
// Nested destruction of one stored value: a marked value naming a live map or list that is not
// already being destroyed is destroyed with its slot emptied.
void Ds_DestroyMarked(const RValue& stored);

// Checks a built-in's id argument against a kind's table (type and range errors reported); -1
// after a report. `quiet` skips the range report (the destroy built-ins check the range only).
int Ds_CheckId(RValue* args, int index, std::uint32_t refType, bool quiet);
// The live container an id argument names, or null after the reports of Ds_CheckId. A reference of
// the kind naming a live slot, what compiled code nearly always passes, is resolved inline.
template <typename T>
[[gnu::always_inline]] inline T* Ds_Resolve(const DsIdTable<T>& table, RValue* args, int index, std::uint32_t refType) {
    const RValue& a = args[index];
    if (a.kind == VALUE_REF && static_cast<std::uint32_t>(static_cast<std::uint64_t>(a.v64) >> 32) == refType) {
        const auto id = static_cast<std::uint32_t>(static_cast<std::uint64_t>(a.v64));
        if (id < static_cast<std::uint32_t>(table.count) && table.slots[id]) return table.slots[id];
    }
    const int id = Ds_CheckId(args, index, refType, false);
    return id < 0 ? nullptr : table.slots[id];
}
// A kind's reference value with an id (-1: a failed create).
void Ds_MakeRef(RValue& out, std::uint32_t refType, int id);

// Entry points for other subsystems and extensions.
bool DsMap_AddString(int mapId, const char* key, const char* text);
bool DsMap_AddReal(int mapId, const char* key, double number);
bool DsMap_AddInt64(int mapId, const char* key, std::int64_t number);
void DsMap_AddValue(int mapId, const char* key, const RValue& value);
void DsMap_AddList(int mapId, const char* key, int listId);
void DsMap_Clear(int mapId);
int DsList_Create();
void DsList_AddInt64(int listId, std::int64_t number);
void DsList_AddMap(int listId, int mapId);
void DsList_Clear(int listId);

// Every live container destroyed (maps, lists, then the others), async_load set to -1.
void Ds_FreeAll();
