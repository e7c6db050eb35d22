// The object table, the OBJT reader with the resolution of parents and inherited handlers, the
// object instance lists and the instance iterator.
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Services.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Chunk.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

namespace object_detail {
// Loads the object definitions into a hash table of 512 buckets, each a linked list with its first
// node in [0] and its last in [1]. Object_Load reads the entries, inserts them, and then has
// Object_Resolve link parents, copy inherited handlers and spread collision handlers, which needs
// every object in the table. Instances are then listed under their object and all its ancestors,
// and the iterator walks those lists together with the pending changes of the run. Objects belong
// to the table and handler records to s_objectEvents; Object_FreeAll releases both.
TableNode* g_ObjectBuckets[512][2] = {};
} // namespace object_detail

bool Collision_AllTracked = false;

namespace {
using object_detail::g_ObjectBuckets;
using object_detail::TableNode;

// One past the highest index in use, not the number of objects: entries with a zero offset or
// outside the chunk leave gaps, so a loop up to it must test Object_Find for null.
int s_objectCount = 0;
// -1 while no table is loaded.
int s_objectInternalIndex = -1;
int s_objectTableNodes = 0;
// Set by the first entry with a nonzero managed word, and kept until Object_FreeAll.
bool s_objectAnyManaged = false;
// Every handler record made by the reader; shared between heirs, so freed once from here.
std::vector<CEvent*> s_objectEvents;

// Appends to the end of the bucket, and from then on the table owns the object. Indices 3 and 515
// share bucket 3, as 515 & 511 is 3. No check is made for an index already present; Object_Find
// would return the earlier node.
void Object_TableInsert(CObject* object) {
    // An object the table cannot find cannot be run: without the node the runtime cannot go on.
    auto* node = static_cast<TableNode*>(QF_ALLOC(sizeof(TableNode)));
    if (!node) MemoryManager_StopRefused("the object table cannot grow", sizeof(TableNode));
    node->key = object->index;
    node->object = object;
    node->next = nullptr;
    TableNode*& first = g_ObjectBuckets[object->index & 511][0];
    TableNode*& last = g_ObjectBuckets[object->index & 511][1];
    node->prev = last;
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
    ++s_objectTableNodes;
}

// Inserts the handlers of a collected collision pair below the other object's heirs.
void Object_SpreadCollision(CObject* object, CEvent* handler, CObject* other) {
    for (int s = 0; s < other->children.Capacity(); ++s) {
        const auto& e = other->children.At(s);
        if (!e.hash) continue;
        CObject* heir = e.value;
        const std::uint64_t key = Event_Key(EVENT_COLLISION, heir->index);
        // A handler already held for this heir wins, and the descent stops here. The heirs further
        // down are served from that handler's own pair: with handlers for 1 and its child 2,
        // object 3 below 2 gets the one for 2, whichever pair comes first.
        if (object->events.Find(key)) continue;
        object->events.Insert(key, handler);
        Object_SpreadCollision(object, handler, heir);
    }
}

// Scratch storage shared by all calls. The recursion into the parent in Object_ResolveCollisions
// comes before the clear, so no call loses the pairs it has collected.
std::vector<std::pair<CEvent*, CObject*>> s_objectCollisionPairs;

void Object_ResolveCollisions(CObject* object) {
    // The flag makes each object resolve once, however many heirs ask for it through their parent.
    if (object->flags & kObjectCollisionResolved) return;
    // The parent goes first, because the handlers its own spreading adds are copied down to this
    // object below.
    if (object->parent && !(object->parent->flags & kObjectCollisionResolved)) Object_ResolveCollisions(object->parent);
    s_objectCollisionPairs.clear();
    if (s_objectCollisionPairs.capacity() < 256) s_objectCollisionPairs.reserve(256);
    // The pairs are collected before any spreading, since Object_SpreadCollision inserts into the
    // very map this loop walks.
    for (int s = 0; s < object->events.Capacity(); ++s) {
        const auto& e = object->events.At(s);
        if (!e.hash || static_cast<int>(e.key >> 32) != EVENT_COLLISION) continue;
        CObject* other = Object_Find(static_cast<std::int32_t>(e.key & 0xFFFFFFFFu));
        if (other && other->children.Count() > 0) s_objectCollisionPairs.emplace_back(e.value, other);
    }
    const auto pairs = s_objectCollisionPairs;
    for (const auto& [handler, other] : pairs) Object_SpreadCollision(object, handler, other);
    // The general inheritance ran before any spreading, so this second copy brings down the
    // collision keys that the parent gained since. Keys that the object already holds are kept,
    // and keys whose other object is not in the table are passed over.
    if (CObject* p = object->parent) {
        for (int s = 0; s < p->events.Capacity(); ++s) {
            const auto& e = p->events.At(s);
            if (!e.hash || static_cast<int>(e.key >> 32) != EVENT_COLLISION) continue;
            if (!Object_Exists(static_cast<std::int32_t>(e.key & 0xFFFFFFFFu))) continue;
            if (!object->events.Find(e.key)) object->events.Insert(e.key, e.value);
        }
    }
    object->flags |= kObjectCollisionResolved;
}

void Object_Resolve() {
    // 1. Parent links.
    Object_ForEach([](CObject* o) {
        // A negative index means no parent. A parent that is missing, or is the object itself,
        // leaves the link null without a report.
        if (o->parentIndex < 0 || o->parentIndex > 99999) return;
        CObject* p = Object_Find(o->parentIndex);
        if (!p || p == o) return;
        // A link that would close a cycle is refused: every walk up the parents must end.
        for (CObject* a = p->parent; a; a = a->parent)
            if (a == o) {
                DataFile_ChunkProblem("OBJT", "object %d's parent %d makes a cycle; the link is dropped", int(o->index),
                                      int(p->index));
                return;
            }
        o->parent = p;
        p->children.Insert(o->index, o);
    });
    // 2. - 3. Inheritance: the nearest ancestor that declares a key wins.
    const std::int64_t start = Platform_TimeMicros();
    // Ancestors are walked from the nearest up and only missing keys are inserted. If the parent
    // has a step handler and the grandparent step and create, the object gets the parent's step
    // and the grandparent's create. The order of the objects does not matter, since a parent
    // filled earlier already holds its nearest handlers. Only the pointer is copied, so heirs and
    // ancestor share one record.
    Object_ForEach([](CObject* o) {
        int guard = 0;
        for (CObject* a = o->parent; a && a != o && guard < 100000; a = a->parent, ++guard) {
            for (int s = 0; s < a->events.Capacity(); ++s) {
                const auto& e = a->events.At(s);
                if (e.hash && !o->events.Find(e.key)) o->events.Insert(e.key, e.value);
            }
        }
    });
    // 4. Collision handlers spread to the heirs of the other object.
    Object_ForEach([](CObject* o) { Object_ResolveCollisions(o); });
    // 5. The time taken, logged
    g_OutputConsole->Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(Platform_TimeMicros() - start));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CEvent

void CEvent::LoadAction(const std::uint8_t* actionList, const ChunkSpan& span) {
    // The caller must have checked that eight bytes can be read at actionList: the count of
    // actions, then the offset of the first. Only that first action is used. On each early return
    // the event still exists but has no code, which ObjectLists_Build accepts only for alarms.
    code = nullptr;
    if (!actionList) return;
    if (DataFile_U32(actionList) == 0) return;
    const std::uint32_t first = DataFile_U32(actionList + 4);
    if (first == 0) return;
    const std::uint8_t* action = span.At(first, 36);
    if (!action) {
        DataFile_ChunkProblem("OBJT", "an action record at offset %u lies outside the chunk", unsigned(first));
        return;
    }
    // The last word of the 36-byte record; -1 means that the action has no code.
    const std::int32_t codeIndex = DataFile_I32(action + 32);
    if (codeIndex == -1 || !g_CompiledBuild) return;
    code = new CCode(codeIndex, 0);
}

// ---------------------------------------------------------------------------------------------
// CObject

CObject::CObject(std::int32_t objectIndex) : index(objectIndex) {}

// The handler records in the event map are left alone, because heirs may point to the same ones.
// Clearing the lists frees their nodes, not the instances.
CObject::~CObject() {
    QF_FREE(name);
    QF_FREE(shapePoints);
    ownInstances.Clear();
    familyInstances.Clear();
}

// Rises with each append, each removal that found its instance and each Clear, even of an empty
// list. It is one counter for the lists of all objects.
std::uint64_t g_ObjectInstanceListChanges = 0;

// Adds at the end, so a walk meets instances in the order they were added. An instance appended
// twice is listed twice, and Remove takes out only the first of them.
void CObjectInstanceList::Append(CInstance* instance) {
    ++g_ObjectInstanceListChanges;
    // An instance its object does not list would miss its events and outlive its object's walks:
    // without the node the runtime cannot go on.
    auto* n = static_cast<CObjectInstanceNode*>(QF_ALLOC(sizeof(CObjectInstanceNode)));
    if (!n) MemoryManager_StopRefused("an object's instance list cannot grow", sizeof(CObjectInstanceNode));
    n->instance = instance;
    n->next = nullptr;
    n->prev = last;
    if (last)
        last->next = n;
    else
        first = n;
    last = n;
    ++count;
}

// Searches from the front, so the cost grows with the length of the list. The node is freed, so a
// pointer to it kept elsewhere is no longer valid. An instance that is not listed changes nothing
// and gives false.
bool CObjectInstanceList::Remove(CInstance* instance) {
    for (CObjectInstanceNode* n = first; n; n = n->next) {
        if (n->instance != instance) continue;
        if (n->prev)
            n->prev->next = n->next;
        else
            first = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            last = n->prev;
        QF_FREE(n);
        --count;
        ++g_ObjectInstanceListChanges;
        return true;
    }
    return false;
}

void CObjectInstanceList::Clear() {
    ++g_ObjectInstanceListChanges;
    for (CObjectInstanceNode* n = first; n;) {
        // The next pointer is read before the node that holds it is freed.
        CObjectInstanceNode* next = n->next;
        QF_FREE(n);
        n = next;
    }
    first = last = nullptr;
    count = 0;
}

// ---------------------------------------------------------------------------------------------
// The table

void Object_InitTable() {
    Object_FreeAll();
    s_objectCount = 0;
}

// Reads the count, then that many entry offsets. Damaged entries are reported and skipped rather
// than failing the load, so the result is true in every case. Nothing here empties the table, so
// Object_InitTable or Object_FreeAll must come before a second load.
bool Object_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    s_objectCount = 0;
    const std::uint32_t n = view.U32(0);
    // Ten objects need 4 + 40 = 44 bytes. With a chunk under four bytes or a list that does not
    // fit, no entry is read, yet the internal object is still made, at index 0.
    if (length >= 4 && !view.Has(4, std::uint64_t(n) * 4)) {
        DataFile_ChunkProblem("OBJT", "the list of %u objects runs past the chunk (%u bytes); no objects", unsigned(n),
                              unsigned(length));
    } else if (length >= 4) {
        // Object indices are int32 and the parent links stop at 99999: a count beyond that is damage.
        s_objectCount = static_cast<int>(n > 0x7FFFFFFE ? 0x7FFFFFFE : n);
        const unsigned version = g_GameHeader.version;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t offset = view.U32(4 + 4 * std::uint64_t(i));
            if (!offset) continue;
            // The fixed part of the entry: 36 bytes, the physics block (48 or 36 more) from version 6.
            const std::uint64_t fixed = version >= 9 ? 84 : version >= 6 ? 72 : 36;
            const std::uint8_t* e = span.At(offset, fixed);
            if (!e) {
                DataFile_ChunkProblem("OBJT", "object %u at offset %u lies outside the chunk", unsigned(i),
                                      unsigned(offset));
                continue;
            }
            // A refusal ends the reading of entries; the objects inserted so far stay and are
            // resolved.
            if (!span.Take(1, "OBJT")) break;
            auto* o = new CObject(static_cast<std::int32_t>(i));
            // 1. Sprite, flags, depth, parent and mask.
            std::int32_t sprite = DataFile_I32(e + 4);
            // Drops the top bit of a plain index but keeps negative values: 0x80000005 becomes 5,
            // while 0xFFFFFFFF has bits 28 to 30 set and stays -1.
            if ((static_cast<std::uint32_t>(sprite) & 0x70000000u) == 0) sprite &= 0x7FFFFFFF;
            o->spriteIndex = sprite;
            auto setFlag = [o](std::uint32_t bit, bool on) { o->flags = on ? (o->flags | bit) : (o->flags & ~bit); };
            setFlag(kObjectSolid, DataFile_U32(e + 16) != 0);
            setFlag(kObjectVisible, DataFile_U32(e + 8) != 0);
            setFlag(kObjectPersistent, DataFile_U32(e + 24) != 0);
            setFlag(kObjectManaged, DataFile_U32(e + 12) != 0);
            if (DataFile_U32(e + 12) != 0) s_objectAnyManaged = true;
            o->depth = DataFile_I32(e + 20);
            o->parentIndex = DataFile_I32(e + 28);
            o->maskIndex = DataFile_I32(e + 32);
            // 2. The physics block and its shape points, which must lie in the chunk.
            std::uint64_t lists = std::uint64_t(offset) + 36;
            if (version >= 6) {
                o->usesPhysics = DataFile_U32(e + 36) != 0;
                o->sensor = DataFile_U32(e + 40) != 0;
                o->shape = DataFile_I32(e + 44);
                o->density = DataFile_F32(e + 48);
                o->restitution = DataFile_F32(e + 52);
                o->collisionGroup = DataFile_I32(e + 56);
                o->linearDamping = DataFile_F32(e + 60);
                o->angularDamping = DataFile_F32(e + 64);
                o->pointCount = DataFile_I32(e + 68);
                std::uint64_t points = std::uint64_t(offset) + 72;
                if (version >= 9) {
                    o->friction = DataFile_F32(e + 72);
                    o->awake = DataFile_U32(e + 76) != 0;
                    o->kinematic = DataFile_U32(e + 80) != 0;
                    points = std::uint64_t(offset) + 84;
                }
                // The negative test must come first, since the casts after it would turn a
                // negative count into a huge one.
                if (o->pointCount < 0 || std::uint64_t(o->pointCount) > span.RoomFor(points, 8) ||
                    !span.Take(std::uint64_t(o->pointCount), "OBJT")) {
                    DataFile_ChunkProblem("OBJT", "object %u's %d shape points run past the chunk", unsigned(i),
                                          int(o->pointCount));
                    o->pointCount = 0;
                }
                // Worked out before a refused allocation can zero pointCount, so that the event
                // lists are still looked for behind the points in the chunk.
                const std::uint64_t pointBytes = 8 * std::uint64_t(o->pointCount);
                if (o->pointCount > 0) {
                    o->shapePoints = static_cast<PhysicsPoint*>(
                        QF_ALLOC(sizeof(PhysicsPoint) * static_cast<unsigned>(o->pointCount)));
                    if (!o->shapePoints) o->pointCount = 0; // refused (reported): no shape
                    const std::uint8_t* at = span.At(points, pointBytes);
                    for (int p = 0; p < o->pointCount; ++p) {
                        o->shapePoints[p].x = DataFile_F32(at + 8 * p);
                        o->shapePoints[p].y = DataFile_F32(at + 8 * p + 4);
                    }
                }
                // With version 9 and three points the lists start at offset + 84 + 24 = offset +
                // 108.
                lists = points + pointBytes;
            } else {
                o->friction = 0;
                o->awake = false;
            }
            // 3. The event lists, one per event type; every list, entry and action in the chunk.
            std::uint32_t types = 0;
            const std::uint8_t* typeWords = nullptr;
            // Holds gets the full 64-bit offset before it is narrowed to 32 bits for List. If
            // either fails the object is kept, without events of its own.
            if (!span.Holds(lists, 4) || !span.List(std::uint32_t(lists), types, typeWords)) {
                DataFile_ChunkProblem("OBJT", "object %u's event lists run past the chunk", unsigned(i));
                types = 0;
            }
            // The position in this list is the event type itself, so a type without events still
            // takes up a word, which is zero.
            for (std::uint32_t t = 0; t < types; ++t) {
                const std::uint32_t listOffset = DataFile_U32(typeWords + 4 * t);
                if (!listOffset) continue;
                std::uint32_t count = 0;
                const std::uint8_t* entries = nullptr;
                if (!span.List(listOffset, count, entries)) {
                    DataFile_ChunkProblem("OBJT", "object %u's list of event type %u runs past the chunk", unsigned(i),
                                          unsigned(t));
                    continue;
                }
                // Leaves out this and the later event types of the object, but the object is still
                // named and inserted.
                if (!span.Take(count, "OBJT")) break;
                for (std::uint32_t k = 0; k < count; ++k) {
                    const std::uint32_t entryOffset = DataFile_U32(entries + 4 * k);
                    if (!entryOffset) continue;
                    // An event entry: its subtype, then its action list (count, first action).
                    const std::uint8_t* entry = span.At(entryOffset, 12);
                    if (!entry) {
                        DataFile_ChunkProblem("OBJT", "object %u's event entry at offset %u lies outside the chunk",
                                              unsigned(i), unsigned(entryOffset));
                        continue;
                    }
                    auto* ev = new CEvent();
                    // The owner is the object that declares the event. An heir that shares the
                    // record finds its ancestor's index here, not its own.
                    ev->owner = o->index;
                    ev->LoadAction(entry + 4, span);
                    // This list owns the record; the event maps only point to it.
                    s_objectEvents.push_back(ev);
                    o->events.Insert(Event_Key(static_cast<int>(t), DataFile_I32(entry)), ev);
                }
            }
            // 4. The name.
            const char* nameText = span.String(DataFile_U32(e));
            // An empty name is left null: Object_GetName then gives an empty string, and
            // Object_FindByName passes the object over.
            if (nameText && *nameText) o->name = MemoryManager_StrDup(nameText);
            Object_TableInsert(o);
        }
    }
    // Has to wait until all entries are in the table, because a parent may have a higher index
    // than its heir.
    Object_Resolve();
    // The internal object: instances that must run code with no game object behind them.
    auto* internal = new CObject(s_objectCount);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%d", kInternalObjectPrefix, s_objectCount);
    internal->name = MemoryManager_StrDup(buffer);
    internal->flags |= kObjectCollisionResolved;
    Object_TableInsert(internal);
    s_objectInternalIndex = s_objectCount;
    s_objectCount += 1;
    return true;
}

bool Object_PrepareAll() {
    return true;
}

void Object_FreeAll() {
    if (CObject* internal = Object_Find(s_objectInternalIndex)) (void)internal;
    for (int b = 0; b < 512; ++b) {
        for (TableNode* n = g_ObjectBuckets[b][0]; n;) {
            // Both the object and the node go in this step, so the link is saved first.
            TableNode* next = n->next;
            delete n->object;
            QF_FREE(n);
            n = next;
        }
        g_ObjectBuckets[b][0] = g_ObjectBuckets[b][1] = nullptr;
    }
    // Each record is in this list once, however many event maps pointed to it. A record without
    // code has a null pointer there, which delete accepts.
    for (CEvent* e : s_objectEvents) {
        delete e->code;
        delete e;
    }
    s_objectEvents.clear();
    s_objectTableNodes = 0;
    s_objectCount = 0;
    s_objectInternalIndex = -1;
    s_objectAnyManaged = false;
}

// The mask gives a bucket from 0 to 511 for negative numbers too (-1 goes to 511), so any int may
// be asked for; one that is not in the table gives null.
CObject* Object_Find(int index) {
    for (TableNode* n = g_ObjectBuckets[index & 511][0]; n; n = n->next)
        if (n->key == index) return n->object;
    return nullptr;
}

bool Object_Exists(int index) {
    return Object_Find(index) != nullptr;
}

// Tells a missing object ("<undefined>") from one without a name (an empty string). A real name
// belongs to the object and is valid only as long as the object is.
const char* Object_GetName(int index) {
    CObject* o = Object_Find(index);
    if (!o) return "<undefined>";
    return o->name ? o->name : "";
}

// The error headline names the object whose event was running ("<undefined>" outside events).
const char* ErrorDisplay_ObjectName() {
    return Object_GetName(Event_CurrentObject);
}

// And the event that was running, by its readable name ("<undefined>" outside events).
const char* ErrorDisplay_EventName() {
    if (Event_CurrentType < 0) return "<undefined>";
    return Event_GetName(Event_CurrentType, Event_CurrentSubtype);
}

// Compares exact names, bucket by bucket. If two objects share a name the lower bucket wins, not
// the lower index: 512 lies in bucket 0 and is found before 3. A null or unknown name gives -1.
int Object_FindByName(const char* name) {
    if (!name) return -1;
    int found = -1;
    for (int b = 0; b < 512 && found < 0; ++b)
        for (TableNode* n = g_ObjectBuckets[b][0]; n; n = n->next)
            if (n->object->name && std::strcmp(n->object->name, name) == 0) {
                found = n->key;
                break;
            }
    return found;
}

// The internal object is recognised by its name prefix, so any object whose name starts with that
// prefix is left out. The indices are added behind what the vector already holds.
void Object_ListIndices(std::vector<int>& out) {
    const std::size_t prefix = std::strlen(kInternalObjectPrefix);
    Object_ForEach([&](CObject* o) {
        if (o->name && std::strncmp(o->name, kInternalObjectPrefix, prefix) == 0) return;
        out.push_back(o->index);
    });
}

CEvent* Object_FindEvent(CObject* object, int type, int subtype) {
    return object ? object->FindEvent(type, subtype) : nullptr;
}

bool Object_HasEvent(CObject* object, int type, int subtype) {
    return Object_FindEvent(object, type, subtype) != nullptr;
}

// Follows the parentIndex numbers, not the parent links. Object_Resolve keeps the number when it
// drops a link, so a cycle can still be met here: the walk ends when it comes back to the object,
// or after 100000 steps if the cycle lies further up.
bool Object_IsAncestor(CObject* object, int index) {
    if (!object) return false;
    int guard = 0;
    for (int p = object->parentIndex; p >= 0 && guard < 100000; ++guard) {
        if (p == index) return true;
        CObject* o = Object_Find(p);
        if (!o || o == object) return false;
        p = o->parentIndex;
    }
    return false;
}

// For object 7 below 4 below 2, the instance enters the own list of 7 and the family lists of 7, 4
// and 2. The loop needs no guard because Object_Resolve links no cycle.
void Object_AddInstance(CObject* object, CInstance* instance) {
    if (!object || !instance) return;
    object->ownInstances.Append(instance);
    for (CObject* o = object; o; o = o->parent) o->familyInstances.Append(instance);
}

// Must be given the object under which the instance was added. With another one, the lists of the
// first object would keep their nodes.
void Object_RemoveInstance(CObject* object, CInstance* instance) {
    if (!object || !instance) return;
    object->ownInstances.Remove(instance);
    for (CObject* o = object; o; o = o->parent) o->familyInstances.Remove(instance);
}

void Object_SetHasCollisionEvents(CObject* object) {
    // An object that carries either flag ends the descent, and its heirs are left as they are.
    if (!object || (object->flags & (kObjectCollisionEvents | kObjectCollisionTarget))) return;
    object->flags |= kObjectCollisionTarget;
    for (int s = 0; s < object->children.Capacity(); ++s) {
        const auto& e = object->children.At(s);
        if (e.hash) Object_SetHasCollisionEvents(e.value);
    }
}

int Object_Count() {
    return s_objectCount;
}
int Object_InternalIndex() {
    return s_objectInternalIndex;
}
bool Object_AnyManaged() {
    return s_objectAnyManaged;
}

// ---------------------------------------------------------------------------------------------
// The iterator

namespace {
bool Object_IsOrHeir(CObject* o, int target) {
    return o && (o->index == target || Object_IsAncestor(o, target));
}
} // namespace

// The global variables' object: the target -5 and the self and other of queued callbacks.
ZDObjectBase* Global_Object() {
    return g_GlobalObject;
}

// The state chooses what is walked: -1 a single object, -2 the active list of the room, 0 the
// family list, then 1 the changed instances, 2 the activated ones and 3 the deactivated ones. Only
// targets that are object indices pass through 0 to 3, so includeDeactivated matters only for
// them.
void InstanceIterator_Init(InstanceIterator* it, int target, ZDObjectBase* self, ZDObjectBase* other,
                           bool includeDeactivated) {
    *it = InstanceIterator{};
    it->target = target;
    it->includeDeactivated = includeDeactivated;
    // Stays 99 when the target names nothing; InstanceIterator_Current then gives null and
    // InstanceIterator_Next does nothing.
    it->state = 99;
    if (target == -1 || target == -2 || target == -5) {
        if (target == -5) {
            it->single = Global_Object();
        } else {
            it->single = target == -1 ? self : other;
        }
        it->state = -1;
        return;
    }
    if (target == -3) {
        if (CInstanceList* list = Room_ActiveList(Run_Room)) {
            it->roomCursor = list->first;
            it->state = -2;
        }
        return;
    }
    // Numbers from kInstanceIdBase up are instance ids, those below it object indices. An id that
    // is not found leaves a null single, an empty walk.
    if (target >= kInstanceIdBase) {
        it->single = Instance_FindById(target);
        it->state = -1;
        return;
    }
    CObject* o = Object_Find(target);
    if (!o) return;
    it->object = o;
    it->node = o->familyInstances.first;
    // An object with an empty family list starts at the changed instances, since some of those may
    // now belong to it.
    it->state = it->node ? 0 : 1;
    it->position = 0;
}

// Gives the same instance again until InstanceIterator_Next is called, but it is not a pure read:
// it moves the cursor past entries that do not match and may advance the state.
ZDObjectBase* InstanceIterator_Current(InstanceIterator* it) {
    switch (it->state) {
        case -2:
            return it->roomCursor;
        case -1:
            return it->single;
        case 0:
            // Instances whose object changed this frame still sit in their old family list: they
            // are met through the changed list instead (once, under their new object).
            while (it->node && it->node->instance && (it->node->instance->m_instanceFlags & kInstanceObjectChanged))
                it->node = it->node->next;
            return it->node ? it->node->instance : nullptr;
        default:
            break;
    }
    // Tests in a row rather than a switch: when one list is used up, the same call goes on to the
    // next.
    if (it->state == 1) {
        const int n = static_cast<int>(g_RunObjectUnlinkList.size());
        while (it->position < n) {
            CInstance* i = g_RunObjectUnlinkList[it->position];
            // This list holds instances of any object, so each is tested against the target by its
            // present object.
            if (Object_IsOrHeir(i->m_pObject, it->target)) return i;
            ++it->position;
        }
        it->position = 0;
        it->state = 2;
    }
    if (it->state == 2) {
        const int n = Instance_ActivatedCount();
        while (it->position < n) {
            CInstance* i = Instance_ActivatedAt(it->position);
            if ((i->m_instanceFlags & kInstanceInDeactivatedList) && Object_IsOrHeir(i->m_pObject, it->target))
                return i;
            ++it->position;
        }
        it->position = 0;
        it->state = 3;
        // Stays null when deactivated instances are not wanted, and state 3 then yields nothing.
        it->deactivatedCursor = nullptr;
        if (it->includeDeactivated)
            if (CInstanceList* list = Room_DeactivatedList(Run_Room)) it->deactivatedCursor = list->first;
    }
    if (it->state == 3 && it->includeDeactivated) {
        while (it->deactivatedCursor && !Object_IsOrHeir(it->deactivatedCursor->m_pObject, it->target))
            it->deactivatedCursor = it->deactivatedCursor->m_pNext;
        return it->deactivatedCursor;
    }
    return nullptr;
}

// Takes one step without testing whether the new entry matches; InstanceIterator_Current does that
// filtering.
void InstanceIterator_Next(InstanceIterator* it) {
    switch (it->state) {
        case 0:
            if (it->node) it->node = it->node->next;
            // Stepping off the last node of the family list leads on to the changed instances.
            if (!it->node || !it->node->instance) {
                it->state = 1;
                it->position = 0;
            }
            break;
        case 1:
            if (it->position < static_cast<int>(g_RunObjectUnlinkList.size()))
                ++it->position;
            else
                it->state = 2, it->position = 0;
            break;
        case 2:
            if (it->position < Instance_ActivatedCount())
                ++it->position;
            else
                it->state = 3, it->position = 0;
            break;
        case 3:
            if (it->deactivatedCursor) it->deactivatedCursor = it->deactivatedCursor->m_pNext;
            break;
        case -2:
            if (it->roomCursor) it->roomCursor = it->roomCursor->m_pNext;
            break;
        case -1:
            // A single target is given once; after this the walk is over.
            it->single = nullptr;
            break;
        default:
            break;
    }
}

// Returns the next instance that has none of the bits of mask set: with mask 3, flags of 2 are
// enough to pass it over. Null means the end of the walk.
CInstance* Iterator_NextLive(InstanceIterator* it, std::uint32_t mask) {
    for (ZDObjectBase* o = InstanceIterator_Current(it); o; o = InstanceIterator_Current(it)) {
        // Steps on before the instance is returned, so a caller may take that instance out of its
        // lists without leaving the cursor on a freed node.
        InstanceIterator_Next(it);
        // Targets such as -5 can give an object that is not an instance, and it must be passed
        // over before the cast.
        if (o->ObjectKind() != OBJECT_KIND_INSTANCE) continue;
        auto* i = static_cast<CInstance*>(o);
        if (i->m_instanceFlags & mask) continue;
        return i;
    }
    return nullptr;
}
