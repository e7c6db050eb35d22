// Object definitions and their event handlers: the object table, CObject with its event map and
// instance lists, the event dispatcher through which every event of every instance passes, the
// per-event object lists the frame passes walk, and the iterator over what an instance target names.
#pragma once

struct ChunkSpan;

#include "Files/Code/HashMap.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"

#include <cstdint>
#include <vector>

class CCode;
class CInstance;
class ZDObjectBase;

constexpr int kEventDepthLimit = 32;

inline std::uint64_t Event_Key(int type, int subtype) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(type)) << 32) | static_cast<std::uint32_t>(subtype);
}

// One handler of an object definition or a timeline moment. Shared by the event maps of the
// declaring object and of every heir that inherits it.
class CEvent {
public:
    CEvent() = default;
    ~CEvent() = default;
    // Reads an action list (u32 count, then action offsets; only the first is looked at): the
    // action's code index at +32 gives the code unit unless it is -1.
    // Reads the event's action list (a count, then the offset of the first action record, whose
    // code index is at +32); a list or a record outside the OBJT chunk gives no code.
    void LoadAction(const std::uint8_t* actionList, const ChunkSpan& span);
    bool Prepare() { return true; }
    void Execute(CInstance* self, CInstance* other);

    CCode* code = nullptr; // registered in the global code list; not owned
    std::int32_t owner = -1;
};

struct EventKeyTraits {
    static std::uint32_t Hash(std::uint64_t key) {
        return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
    }
    static bool Equal(std::uint64_t a, std::uint64_t b) { return a == b; }
};
struct ObjectIndexTraits {
    static std::uint32_t Hash(std::int32_t key) { return Hash_Int32_2(key); }
    static bool Equal(std::int32_t a, std::int32_t b) { return a == b; }
};

// An instance list of an object: a doubly linked list of nodes holding instances (not owned).
struct CObjectInstanceNode {
    CObjectInstanceNode* next;
    CObjectInstanceNode* prev;
    CInstance* instance;
};
// Bumped by every change of any object's instance list, so that an array taken of a list can
// tell that it no longer matches.
extern std::uint64_t g_ObjectInstanceListChanges;
struct CObjectInstanceList {
    CObjectInstanceNode* first = nullptr;
    CObjectInstanceNode* last = nullptr;
    std::int32_t count = 0;
    void Append(CInstance* instance);
    bool Remove(CInstance* instance); // the first node that holds it
    void Clear();
};

// Object flag bits.
constexpr std::uint32_t kObjectSolid = 0x1, kObjectVisible = 0x2, kObjectPersistent = 0x4, kObjectCollisionEvents = 0x8,
                        kObjectInitial = 0x10, kObjectCollisionTarget = 0x20, kObjectCollisionResolved = 0x40,
                        kObjectManaged = 0x80;

struct PhysicsPoint {
    float x, y;
};

class CObject {
public:
    explicit CObject(std::int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    CEvent* FindEvent(int type, int subtype) const {
        CEvent* const* e = events.Find(Event_Key(type, subtype));
        return e ? *e : nullptr;
    }

    char* name = nullptr;
    CObject* parent = nullptr;
    RobinHoodMap<std::int32_t, CObject*, ObjectIndexTraits> children{4};
    RobinHoodMap<std::uint64_t, CEvent*, EventKeyTraits> events{8};
    PhysicsPoint* shapePoints = nullptr;
    bool usesPhysics = false, sensor = false, awake = true, kinematic = false;
    std::int32_t shape = 0, collisionGroup = 0;
    float density = 0, restitution = 0, linearDamping = 0, angularDamping = 0, friction = 0.2f;
    std::int32_t pointCount = 0;
    CObjectInstanceList ownInstances;
    CObjectInstanceList familyInstances;
    std::uint32_t flags = kObjectInitial | kObjectVisible;
    std::int32_t spriteIndex = -1;
    std::int32_t depth = 0;
    std::int32_t parentIndex = -1;
    std::int32_t maskIndex = -1;
    std::int32_t index = 0;
    // The own list's nodes and their instances as arrays, for the passes to fetch ahead
    // (Object_Event.cpp): taken at list change count passNodesTaken - 1 (0: never), with whether
    // a node had no instance.
    std::vector<CObjectInstanceNode*> passNodes;
    std::vector<CInstance*> passInstances;
    std::uint64_t passNodesTaken = 0;
    bool passHasEmptyNode = false;
};

// ---------------------------------------------------------------------------------------------
// The object table

constexpr const char* kInternalObjectPrefix = "__ZDInternalObject__";

void Object_InitTable();
// The OBJT reader: the chunk's data, its length and the whole data file image.
bool Object_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool Object_PrepareAll();
void Object_FreeAll();
CObject* Object_Find(int index);
bool Object_Exists(int index);
const char* Object_GetName(int index);
int Object_FindByName(const char* name);
void Object_ListIndices(std::vector<int>& out);
CEvent* Object_FindEvent(CObject* object, int type, int subtype);
bool Object_HasEvent(CObject* object, int type, int subtype);
bool Object_IsAncestor(CObject* object, int index);
void Object_AddInstance(CObject* object, CInstance* instance);
void Object_RemoveInstance(CObject* object, CInstance* instance);
void Object_SetHasCollisionEvents(CObject* object);
int Object_Count();         // entries plus the internal object
int Object_InternalIndex(); // -1 before a load
bool Object_AnyManaged();
// Walks the whole table in table order (index mod 512, then index).
template <typename Fn> void Object_ForEach(Fn&& fn);

// ---------------------------------------------------------------------------------------------
// Dispatch

extern std::int32_t Event_CurrentType;
extern std::int32_t Event_CurrentSubtype;
extern std::int32_t Event_CurrentObject;
extern std::int32_t Event_Depth;

bool PerformEvent(ZDObjectBase* self, ZDObjectBase* other, int objectIndex, int type, int subtype, bool force);
bool Event_Perform(CInstance* self, CInstance* other, int type, int subtype);
// Event_Perform(i, i, type, subtype) for the instances of one object's list one after another:
// what a pass does for every instance of a listed object. The handler is found once, and the
// dispatch state that each handler run sets and puts back (the nesting depth, the current event,
// relative arguments off) is saved when the series begins, set before each handler and put back
// when the series ends, before an escaped exception is reported and before an instance goes the
// whole way (one of another object: its object changed within the frame). Between two Performs
// only code that reads none of that state may run (the pass's own tests).
struct EventSeriesState {
    int objectIndex, type, subtype;
    CObject* object;
    CEvent* event;
    CCode* code;
    void (*compiled)(CInstance* self, CInstance* other); // Code_CompiledEvent of the code
    std::int32_t owner;
    bool direct; // within the nesting limit (beyond it each instance goes the whole way, to its error)
    bool savedRelative;
    std::int32_t depth, savedType, savedSubtype, savedObject;
};
class EventSeries {
public:
    EventSeries(int objectIndex, int type, int subtype);
    ~EventSeries();
    EventSeries(const EventSeries&) = delete;
    EventSeries& operator=(const EventSeries&) = delete;
    void Perform(CInstance* self);

private:
    EventSeriesState m_state;
};
// The series for every instance of the object's own list that passes the skip rule of pass
// counter value v (the next node read before each handler runs): the Step pass's share of one
// listed object.
void Event_PerformListed(int objectIndex, int type, int subtype, std::int64_t v);
void Event_PerformAll(int type, int subtype);
void Event_PerformObject(CInstance* self, CInstance* other, int objectIndex, int type, int subtype);
// One moment of a timeline on an instance (the timeline pass).
void Event_PerformTimelineMoment(CInstance* self, CInstance* other, int timelineIndex, int momentIndex);
// What a timeline moment holds: a handler, or a script id; and its time. False when the timeline
// or the moment does not exist. The timelines (Files/Run/TimeLine) provide it.
bool TimeLine_GetMoment(int timelineIndex, int momentIndex, CEvent** event, int* scriptId, int* time);
// User event n of self's object (other event 10 + n).
bool Instance_PerformUserEvent(CInstance* self, CInstance* other, int n);

// Debug visits of the last Event_PerformAll walk (instances created by its handlers included).
extern std::int64_t g_EventPerformAllVisits;

// ---------------------------------------------------------------------------------------------
// Per-event object lists

struct ObjectListCell {
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t* objects = nullptr;
};
constexpr int kObjectListSubtypes = 256;
extern ObjectListCell g_ObjectLists[EVENT_TYPE_COUNT][kObjectListSubtypes];
void ObjectLists_Build();
void ObjectLists_Free();
bool ObjectLists_PairWanted(int a, int b); // the collision pair set
int ObjectLists_PairCount();

// ---------------------------------------------------------------------------------------------
// Instance iterator

struct InstanceIterator {
    std::int32_t target = -4;
    std::int32_t state = 99;
    CObjectInstanceNode* node = nullptr;
    CInstance* roomCursor = nullptr;
    CInstance* deactivatedCursor = nullptr;
    CObject* object = nullptr;
    ZDObjectBase* single = nullptr;
    std::int32_t position = 0;
    bool includeDeactivated = false;
};
void InstanceIterator_Init(InstanceIterator* it, int target, ZDObjectBase* self, ZDObjectBase* other,
                           bool includeDeactivated);
ZDObjectBase* InstanceIterator_Current(InstanceIterator* it);
void InstanceIterator_Next(InstanceIterator* it);
// The object that holds the global variables (target -5).
ZDObjectBase* Global_Object();
// The next instance of the walk that has none of the mask's flags; advances past it.
CInstance* Iterator_NextLive(InstanceIterator* it, std::uint32_t mask = kInstanceNotLive);

// ---------------------------------------------------------------------------------------------

namespace object_detail {
struct TableNode {
    TableNode* prev;
    TableNode* next;
    std::int32_t key;
    CObject* object;
};
extern TableNode* g_ObjectBuckets[512][2];
} // namespace object_detail

template <typename Fn> void Object_ForEach(Fn&& fn) {
    for (int b = 0; b < 512; ++b)
        for (object_detail::TableNode* n = object_detail::g_ObjectBuckets[b][0]; n; n = n->next) fn(n->object);
}
