// The per-event object lists: for each (type, subtype) the objects, in ascending index, whose event
// map holds a handler; and the collision marks and pair set built with them.
#include "Files/Code/Console.h"
#include "Files/Function/Function_Services.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"

#include <unordered_set>

// Turns the event maps of the objects into flat index lists, so that an event can go straight to
// the objects that handle it. ObjectLists_Build refills the lists from the object table, then
// passes to ObjectLists_CreateColPairs, which reads the collision handlers into object flags and a
// set of object pairs. It reads the maps as they stand, so the table must be loaded and its
// inheritance resolved first, or heirs would be missing from the lists.
ObjectListCell g_ObjectLists[EVENT_TYPE_COUNT][kObjectListSubtypes];

namespace {
std::unordered_set<std::uint64_t> s_objectPairs;

// The larger index goes in the high half, so the order of the arguments does not matter: (3, 7)
// and (7, 3) both give 0x0000000700000003.
std::uint64_t ObjectLists_PairKey(int a, int b) {
    const int hi = a > b ? a : b, lo = a > b ? b : a;
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) | static_cast<std::uint32_t>(lo);
}

// The last subtype built for each type; -1 builds none.
int ObjectLists_LastSubtype(int type) {
    // The bound is inclusive: alarms give 0 to 12, thirteen lists. A bound raised here must stay
    // below kObjectListSubtypes, the width of g_ObjectLists.
    switch (type) {
        case EVENT_CREATE:
        case EVENT_DESTROY:
        case EVENT_PRECREATE:
            return 0;
        case EVENT_ALARM:
            return 12;
        case EVENT_STEP:
            return 16;
        case EVENT_KEYBOARD:
        case EVENT_MOUSE:
        case EVENT_OTHER:
        case EVENT_KEYPRESS:
        case EVENT_KEYRELEASE:
        case EVENT_GESTURE:
            return 128;
        case EVENT_DRAW:
            return 77;
        default:
            return -1;
    }
}

void ObjectLists_Append(ObjectListCell& cell, int index) {
    if (cell.count >= cell.capacity) {
        // An object left out of its event's list would never get the event: without room the
        // runtime cannot go on.
        const int capacity = cell.capacity + 5;
        const std::uint64_t bytes = sizeof(std::int32_t) * static_cast<unsigned>(capacity);
        // The result goes to a separate pointer first. A full cell of 5 grows to 10 entries, 40
        // bytes.
        auto* grown = static_cast<std::int32_t*>(Mem_Realloc(cell.objects, bytes));
        if (!grown) MemoryManager_StopRefused("the event lists of the objects cannot grow", bytes);
        cell.objects = grown;
        cell.capacity = capacity;
    }
    cell.objects[cell.count++] = index;
}

void ObjectLists_CreateColPairs() {
    const std::int64_t start = Platform_TimeMicros();
    bool anyPhysics = false;
    Object_ForEach([&](CObject* o) { anyPhysics = anyPhysics || o->usesPhysics; });
    // This decides only whether pairs are stored and counted; the collision flags below are set in
    // either case. When it is false the set stays empty and ObjectLists_PairWanted answers false
    // for every pair.
    const bool wanted = ((g_GameHeader.featureMask >> 57) & 1u) != 0 || Object_AnyManaged() || anyPhysics;
    int withCollision = 0;
    const int count = Object_Count();
    for (int i = 0; i < count; ++i) {
        CObject* o = Object_Find(i);
        if (!o) continue;
        bool any = false;
        for (int s = 0; s < o->events.Capacity(); ++s) {
            const auto& e = o->events.At(s);
            // The high 32 bits of an event key hold the type, the low 32 the subtype, which for a
            // collision is the index of the other object.
            if (!e.hash || static_cast<int>(e.key >> 32) != EVENT_COLLISION) continue;
            any = true;
            const int otherIndex = static_cast<std::int32_t>(e.key & 0xFFFFFFFFu);
            o->flags |= kObjectCollisionEvents;
            if (CObject* other = Object_Find(otherIndex)) other->flags |= kObjectCollisionEvents;
            if (wanted) s_objectPairs.insert(ObjectLists_PairKey(i, otherIndex));
        }
        if (any && wanted) ++withCollision;
    }
    const std::int64_t micros = Platform_TimeMicros() - start;
    // The seconds are cut to whole milliseconds: 1234567 microseconds print as 1.234.
    g_OutputConsole->Output(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d final size "
        "%d\n",
        static_cast<double>(micros / 1000) / 1000.0, static_cast<long long>(micros), count, 0, withCollision, 0,
        static_cast<int>(s_objectPairs.size()));
}
} // namespace

void ObjectLists_Build() {
    const int count = Object_Count();
    s_objectPairs.clear();
    for (int type = 0; type < EVENT_TYPE_COUNT; ++type) {
        // Only the count is reset, so a rebuild reuses the memory that the cell already has.
        for (auto& cell : g_ObjectLists[type]) cell.count = 0;
        const int last = ObjectLists_LastSubtype(type);
        for (int s = 0; s <= last; ++s) {
            // Walking the objects by rising index inside each subtype is what keeps every list in
            // ascending order without a sort.
            for (int i = 0; i < count; ++i) {
                CObject* o = Object_Find(i);
                if (!o) continue;
                CEvent* e = o->FindEvent(type, s);
                // An alarm handler without code still makes its alarm count down.
                if (e && (e->code || type == EVENT_ALARM)) ObjectLists_Append(g_ObjectLists[type][s], i);
            }
        }
    }
    ObjectLists_CreateColPairs();
}

void ObjectLists_Free() {
    for (auto& row : g_ObjectLists)
        for (auto& cell : row)
            if (cell.capacity > 0) {
                QF_FREE(cell.objects);
                cell.objects = nullptr;
                cell.capacity = 0;
            }
    s_objectPairs.clear();
}

bool ObjectLists_PairWanted(int a, int b) {
    return s_objectPairs.count(ObjectLists_PairKey(a, b)) != 0;
}

int ObjectLists_PairCount() {
    return static_cast<int>(s_objectPairs.size());
}
