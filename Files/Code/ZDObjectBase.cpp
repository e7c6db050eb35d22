// Script objects: their member maps, construction, lookup, typed setters, prototypes and weak
// references, marking and freeing.
//
// Sections:
//   MemberMap                        the slot-keyed map of an object's members
//   Construction and destruction     new objects, their registration with the collector, reserving members
//   Lookup                           members by slot and by name, own and inherited
//   Typed setters                    stores of each kind, new members adopted, the write barrier
//   Prototypes and weak references   the prototype chain and the weak references to an object
//   Marking                          what an object holds, for the collector
//   Freeing                          members released, maps and cells returned to their pools
#include "Files/Code/ZDObjectBase.h"

#include <cstring>

#include <typeinfo>

#include "Files/Code/Error.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MemberCell.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/WeakRef.h"
#include "Platform/MemoryManager.h"
#include "Files/Variable/Variable.h"
#include "Files/Code/ShellHooks.h"

namespace {

constexpr std::uint32_t kObjectMapInitialCapacity = 8;
constexpr std::int32_t kObjectNoIndex = static_cast<std::int32_t>(0x80000000u);

// The cell a member lookup hands out when the member cannot be stored: its map, the map's growth
// or its cell was refused (the memory manager has reported it). The caller reads and writes it as
// the member; nothing keeps what is written, which each use forgets (never releases: a reference
// a store took there stays taken, as a scratch value's does).
RValue* Object_RefusedCell(std::uint32_t kind) {
    static thread_local RValue cell;
    cell.v64 = 0;
    cell.flags = 0;
    cell.kind = kind;
    return &cell;
}

struct ObjectFreeList {
    ZDObjectBase* head = nullptr;
    ZDObjectBase* tail = nullptr;
    int count = 0;
};
ObjectFreeList s_objectFreeLists[OBJECT_KIND_COUNT];

void ObjectFreeList_PushFront(std::int32_t kind, ZDObjectBase* object) {
    ObjectFreeList& list = s_objectFreeLists[kind];
    object->m_pFreePrev = nullptr;
    object->m_pFreeNext = list.head;
    if (list.head)
        list.head->m_pFreePrev = object;
    else
        list.tail = object;
    list.head = object;
    ++list.count;
}

ZDObjectBase* ObjectFreeList_PopFront(std::int32_t kind) {
    ObjectFreeList& list = s_objectFreeLists[kind];
    ZDObjectBase* object = list.head;
    if (!object) return nullptr;
    list.head = object->m_pFreeNext;
    if (list.head)
        list.head->m_pFreePrev = nullptr;
    else
        list.tail = nullptr;
    --list.count;
    object->m_pFreeNext = object->m_pFreePrev = nullptr;
    // Objects are often made in runs, and recycled objects were freed long ago: the list is
    // fetched ahead, so that the next creation finds its object and its kept member map in the
    // cache. The next object came in when this one was taken (so its links and its map pointer can
    // be read now); the one after it is fetched for the creation after next.
    if (const ZDObjectBase* next = list.head) {
        if (const ZDObjectBase* after = next->m_pFreeNext) {
            __builtin_prefetch(after);
            __builtin_prefetch(reinterpret_cast<const char*>(after) + 64);
        }
        if (const MemberMap* map = next->m_pMembers) map->PrefetchBlock(true);
    }
    return object;
}

ZDObjectBase* ObjectFreeList_PopBack(std::int32_t kind) {
    ObjectFreeList& list = s_objectFreeLists[kind];
    ZDObjectBase* object = list.tail;
    if (!object) return nullptr;
    list.tail = object->m_pFreePrev;
    if (list.tail)
        list.tail->m_pFreeNext = nullptr;
    else
        list.head = nullptr;
    --list.count;
    object->m_pFreeNext = object->m_pFreePrev = nullptr;
    return object;
}

bool ObjectKind_IsValid(std::int32_t kind) {
    return kind >= 0 && kind < OBJECT_KIND_COUNT;
}

// The object held by a value of a collected kind (array: its holder).
ZDObjectBase* ObjectValue_CollectedObject(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_ARRAY:
            return ObjectValue_ArrayHolder(value);
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            return value->pObject;
        default:
            return nullptr;
    }
}

void ObjectCell_SetUnsetKind(RValue* cell, std::uint32_t kind) {
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = kind;
}

// Only counted values and pointers (an owned one) have anything to release.
bool MemberValue_HoldsRelease(std::uint32_t kind) {
    return Kind_InMask(kind, KIND_MASK_COUNTED) || kind == VALUE_PTR;
}

// For a kept map of the initial capacity whose members all sit in its inline cells: marks the
// cells of plain members (numbers, the commonest small struct; nothing to release) undefined, and
// when every member was plain, clears the entries with eight plain stores instead of a walk over
// every entry and returns true. Otherwise the caller's general walk releases the rest, in entry
// order (the cells marked here release nothing there).
bool MemberMap_ClearIfPlainInline(MemberMap* map) {
    RValue* const cells = map->InlineCells();
    bool plain = true;
    std::uint32_t inlineMembers = 0;
    for (std::uint32_t taken = ~map->inlineCellsFree & map->AllInlineCells(); taken != 0; taken &= taken - 1) {
        RValue* cell = cells + __builtin_ctz(taken);
        ++inlineMembers;
        if (MemberValue_HoldsRelease(cell->Kind()))
            plain = false;
        else
            ObjectCell_SetUnsetKind(cell, VALUE_UNDEFINED);
    }
    // (A member in a cell outside the block was not looked at: the general walk has it.)
    if (!plain || inlineMembers != map->used) return false;
    // Not a memset: for this size the compiler makes it a string store, whose start-up costs more
    // than the eight stores (the empty asm keeps the loop from being turned into one).
    for (std::uint32_t i = 0; i < kObjectMapInitialCapacity; ++i) {
        map->entries[i] = MemberEntry{};
        asm("" ::: "memory");
    }
    map->used = 0;
    map->inlineCellsFree = map->AllInlineCells();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MemberMap

// The block holds the header, then inline value cells, then the first entry array: one allocation
// and one release per object, and the header, the entries and the members' values are read
// together. The block is rounded up to the pool element that serves it (256 or 512 bytes) and the
// room left over holds the cells: six for the initial capacity of 8, fourteen for 16. A grown map
// has its entries in a block of their own; its inline cells stay where they are.
MemberMap* MemberMap::Create(std::uint32_t capacity) {
    constexpr std::size_t kCellRoomLimit = 512;
    constexpr std::uint32_t kMostInlineCells = 32; // one bit each in inlineCellsFree
    const std::size_t needed = sizeof(MemberMap) + sizeof(MemberEntry) * capacity;
    std::size_t block = needed;
    if (needed <= kCellRoomLimit) block = needed <= kCellRoomLimit / 2 ? kCellRoomLimit / 2 : kCellRoomLimit;
    std::size_t cells = (block - needed) / sizeof(RValue);
    if (cells > kMostInlineCells) cells = kMostInlineCells;
    // Only the entries need clearing (a zero hash marks an empty entry); a cell is set when it is
    // taken.
    MemberMap* map = static_cast<MemberMap*>(
        QF_ALLOC_RAW(sizeof(MemberMap) + sizeof(RValue) * cells + sizeof(MemberEntry) * capacity));
    if (!map) return nullptr;
    map->inlineCellCount = static_cast<std::uint32_t>(cells);
    map->inlineCellsFree = map->AllInlineCells();
    std::memset(static_cast<void*>(map->InlineEntries()), 0, sizeof(MemberEntry) * capacity);
    map->capacity = capacity;
    map->used = 0;
    map->mask = capacity - 1;
    map->growThreshold = static_cast<std::uint32_t>(capacity * 0.6);
    map->entries = map->InlineEntries();
    return map;
}

RValue* MemberMap::TakeCell() {
    return inlineCellsFree != 0 ? PopInlineCell() : ValueCell_Alloc();
}

void MemberMap::GiveCell(RValue* cell) {
    if (IsInlineCell(cell))
        inlineCellsFree |= 1u << (cell - InlineCells());
    else
        MemberCell_Free(cell);
}

void MemberMap::Destroy(MemberMap* map) {
    if (!map) return;
    if (map->entries != map->InlineEntries()) QF_FREE(map->entries);
    QF_FREE(map);
}

void MemberMap::Insert(std::int32_t slot, RValue* cell) {
    MemberEntry* present = Place(slot, cell);
    if (present && present != Refused()) present->value = cell;
}

MemberEntry* MemberMap::Refused() {
    static MemberEntry refused{};
    return &refused;
}

bool MemberMap::Grow() {
    const std::uint32_t grownCapacity = capacity * 2;
    auto* grown = static_cast<MemberEntry*>(QF_ALLOC(sizeof(MemberEntry) * grownCapacity));
    if (!grown) return false;
    MemberEntry* old = entries;
    const std::uint32_t oldCapacity = capacity;
    capacity = grownCapacity;
    mask = capacity - 1;
    growThreshold = static_cast<std::uint32_t>(capacity * 0.6);
    entries = grown;
    used = 0;
    for (std::uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Insert(old[i].slot, old[i].value);
    if (old != InlineEntries()) QF_FREE(old);
    return true;
}

MemberEntry* MemberMap::Place(std::int32_t slot, RValue* cell) {
    // A growth the system refuses is asked for again at the next new member; meanwhile members go
    // into the entries as they are while one stays empty (the probes end there). A full map that
    // cannot grow still finds a present slot and refuses a new one.
    if (used > growThreshold && !Grow() && used + 1 >= capacity) {
        if (RValue* present = Find(slot))
            for (std::uint32_t i = 0; i < capacity; ++i)
                if (entries[i].value == present) return &entries[i];
        return Refused();
    }
    ++used;
    MemberEntry item{cell, slot, HashSlot(slot)};
    std::uint32_t index = item.hash & mask;
    std::uint32_t distance = 0;
    for (;;) {
        MemberEntry& resident = entries[index];
        if (resident.hash == 0) {
            resident = item;
            return nullptr;
        }
        // Robin Hood order puts a present slot before any entry that the new one would displace,
        // so nothing has moved when it is found.
        if (resident.hash == item.hash && resident.slot == item.slot) {
            --used;
            return &resident;
        }
        std::uint32_t residentDistance = (capacity + index - (resident.hash & mask)) & mask;
        if (residentDistance < distance) {
            MemberEntry displaced = resident;
            resident = item;
            item = displaced;
            distance = residentDistance;
        }
        index = (index + 1) & mask;
        ++distance;
    }
}

void MemberMap::Clear() {
    // An empty map has no entry to forget (a removal shifts the entries back, leaving no marks).
    if (used != 0)
        for (std::uint32_t i = 0; i < capacity; ++i) entries[i] = MemberEntry{};
    used = 0;
    inlineCellsFree = AllInlineCells();
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

ZDObjectBase::ZDObjectBase(std::int32_t slotCountHint, std::uint32_t defaultMemberKind)
    : m_slotCountHint(slotCountHint), m_largestSlotCountHint(slotCountHint), m_creationEpoch(g_GC.epoch),
      m_defaultMemberKind(defaultMemberKind) {}

void ZDObjectBase::RegisterWithCollector() {
    GC_RegisterNewObject(this);
}

ZDObjectBase::~ZDObjectBase() {
    // An object deleted outside the collector must not leave a table entry or a remembered-set entry.
    if (m_tableSlot >= 0) GCObjectTable::Remove(this);
    if (m_flags & OBJECT_FLAG_REMEMBERED_CHILD) GC_ForgetObject(this);
    ReleaseMembers(false);
    // Weak references still listed (classes whose Free keeps the list) must not keep a dangling target.
    for (std::uint32_t i = 0; i < m_weakRefCount; ++i)
        if (m_pWeakRefs[i]) m_pWeakRefs[i]->m_pTarget = nullptr;
    QF_FREE(m_pWeakRefs);
    m_pWeakRefs = nullptr;
    m_weakRefCount = 0;
    m_pPrototype = nullptr;
}

ZDObjectBase* ZDObjectBase_New(std::int32_t slotCountHint, std::uint32_t defaultMemberKind, std::int32_t objectKind) {
    ZDObjectBase* object = ObjectKind_IsValid(objectKind) ? ObjectFreeList_PopFront(objectKind) : nullptr;
    if (object) {
        if (slotCountHint > object->m_largestSlotCountHint) object->m_largestSlotCountHint = slotCountHint;
        object->m_slotCountHint = slotCountHint;
        object->m_pPrototype = nullptr;
        object->m_defaultMemberKind = defaultMemberKind;
    } else {
        object = new ZDObjectBase(slotCountHint, defaultMemberKind);
    }
    object->m_objectKind = objectKind;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    GC_RegisterNewObject(object);
    return object;
}

ZDObjectBase* Struct_NewLocals(std::int32_t slotCount) {
    if (slotCount <= 0) return nullptr;
    ZDObjectBase* locals = ZDObjectBase_New(slotCount, VALUE_UNSET, OBJECT_KIND_STRUCT);
    locals->m_pClassName = "Locals";
    locals->m_pPrototype = nullptr;
    return locals;
}

// ---------------------------------------------------------------------------------------------
// Lookup

RValue* ZDObjectBase::FindOrAddSlotSlow(std::int32_t slot) {
    if (slot < 0) {
        // A negative slot is an unresolved variable; its hash would collide with the empty mark.
        Error_Report("Variable %s(%d) not set before reading it.", "<unknown variable>", slot);
        RValue* temp = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        if (!temp) return Object_RefusedCell(VALUE_UNSET);
        ObjectCell_SetUnsetKind(temp, VALUE_UNSET);
        return temp;
    }
    if (!m_pMembers) m_pMembers = MemberMap::Create(kObjectMapInitialCapacity);
    MemberMap* map = m_pMembers;
    if (!map) return Object_RefusedCell(m_defaultMemberKind);
    const std::uint32_t hash = MemberMap::HashSlot(slot);
    if (RValue* cell = map->PlaceAtHome(map->entries[hash & map->mask], slot, hash)) {
        ObjectCell_SetUnsetKind(cell, m_defaultMemberKind);
        return cell;
    }
    // FindOrAddSlot has looked the slot up already: the cell goes straight in, and in the rare
    // case of a slot that is there after all the cell goes back.
    RValue* cell = m_pMembers->TakeCell();
    if (!cell) return Object_RefusedCell(m_defaultMemberKind);
    ObjectCell_SetUnsetKind(cell, m_defaultMemberKind);
    if (MemberEntry* present = m_pMembers->Place(slot, cell)) {
        ObjectCell_SetUnsetKind(cell, VALUE_UNDEFINED);
        m_pMembers->GiveCell(cell);
        return present == MemberMap::Refused() ? Object_RefusedCell(m_defaultMemberKind) : present->value;
    }
    return cell;
}

RValue* ZDObjectBase::LookupVariableSlow(std::int32_t slot) {
    if (slot < 0) return FindOrAddSlot(slot);
    if (!m_pMembers) m_pMembers = MemberMap::Create(kObjectMapInitialCapacity);
    RValue* result = m_pMembers ? m_pMembers->Find(slot) : nullptr;
    if (!result) {
        for (ZDObjectBase* proto = m_pPrototype; proto && !result; proto = proto->m_pPrototype)
            if (proto->m_pMembers) result = proto->m_pMembers->Find(slot);
        if (!result) result = FindOrAddSlot(slot);
    }
    if (result->Kind() == VALUE_OBJECT && result->pObject && result->pObject->m_objectKind == OBJECT_KIND_PROPERTY) {
        RValue* temp = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        if (!temp) temp = Object_RefusedCell(VALUE_UNDEFINED);
        ObjectCell_SetUnsetKind(temp, VALUE_UNDEFINED);
        ObjectServices_ReadProperty(temp, this, result->pObject, kObjectNoIndex);
        return temp;
    }
    return result;
}

RValue* ZDObjectBase::FindMember(const char* name) const {
    if (!m_pMembers || !name) return nullptr;
    std::int32_t slot = Variable_FindSlot(const_cast<ZDObjectBase*>(this), name);
    return slot < 0 ? nullptr : m_pMembers->Find(slot);
}

RValue* ZDObjectBase_FindOrAddMember(ZDObjectBase* object, const char* name) {
    return object->FindOrAddSlot(Variable_FindOrAddSlot(object, name));
}

bool ZDObjectBase::HasMember(const char* name) const {
    RValue* member = FindMember(name);
    return member && member->Kind() != VALUE_UNSET;
}

void ZDObjectBase::CopyMembersFrom(const ZDObjectBase* source, bool keepExistingMap) {
    if (!source || !source->m_pMembers) return;
    if (!(keepExistingMap && m_pMembers)) {
        ReleaseMembers(false);
        m_pMembers = MemberMap::Create(kObjectMapInitialCapacity); // refused: made again by the first member
    }
    ObjectServices_CloneMembers(this, source);
}

// ---------------------------------------------------------------------------------------------
// Typed setters

RValue* ZDObjectBase::SetSlotValueSlow(std::int32_t slot, const RValue* value, std::uint32_t flags) {
    if (!IsExtensible()) return nullptr;
    RValue* cell = FindOrAddSlot(slot);
    if (cell == value) {
        cell->flags = flags;
        return cell;
    }
    // A plain value over a plain value (numbers, int32, bool and the like): no reference to take
    // or drop and no child for the write barrier, so the parent stack is left alone.
    if (!Kind_InMask(cell->kind, KIND_MASK_COUNTED | KIND_MASK_COLLECTED) &&
        !Kind_InMask(value->kind, KIND_MASK_COUNTED | KIND_MASK_COLLECTED) && value->Kind() != VALUE_UNDEFINED) {
        cell->v64 = value->v64;
        cell->kind = value->kind;
        cell->flags = flags;
        return cell;
    }
    GC_PushLocalRoot(this);
    RValue source = *value; // the source may live in this map
    std::uint32_t oldKind = cell->Kind();
    ZDObjectBase* oldObject = Kind_InMask(oldKind, KIND_MASK_COLLECTED) ? ObjectValue_CollectedObject(cell) : nullptr;
    if (Kind_InMask(oldKind, KIND_MASK_COUNTED)) ObjectValue_Release(cell);
    std::uint32_t newKind = source.Kind();
    if (Kind_InMask(newKind, KIND_MASK_COUNTED)) {
        // The retain applies the write barrier with this object (the top of the stack) as parent.
        ObjectValue_CopyRetain(cell, &source);
    } else {
        *cell = source;
        // Accessor objects are collected too: a store of one needs the barrier like an object.
        if (newKind == VALUE_ACCESSOR && source.pObject) GC_WriteBarrier(GC_PeekLocalRoot(), source.pObject);
        if (newKind == VALUE_UNDEFINED && oldObject) GC_NoteDroppedReference(oldObject);
    }
    GC_PopLocalRoots(1);
    cell->flags = flags;
    return cell;
}

void ZDObjectBase::ReserveMembers(std::uint32_t count) {
    if (count == 0) return;
    std::uint32_t capacity = kObjectMapInitialCapacity;
    while (capacity * 6 < count * 10) capacity *= 2;
    if (m_pMembers && (m_pMembers->used != 0 || m_pMembers->capacity >= capacity)) return;
    // Refused, the map there stays (or the first member makes one): the members then grow it.
    MemberMap* map = MemberMap::Create(capacity);
    if (!map) return;
    MemberMap::Destroy(m_pMembers);
    m_pMembers = map;
}

namespace {
// A member taken over for a map that was refused its growth or a cell (reported by the memory
// manager): the member is not stored, and the value is let go.
[[gnu::cold, gnu::noinline]] RValue* Object_DropRefusedMember(RValue& value) {
    value.Release();
    value.InitUndefined();
    return nullptr;
}

// Out of line and cold, so that the path of a new member saves few registers.
[[gnu::cold, gnu::noinline]] RValue* Object_AdoptMemberSlow(ZDObjectBase* object, std::int32_t slot, RValue& value,
                                                            std::uint32_t flags) {
    RValue* cell = object->SetSlotValue(slot, &value, flags);
    value.Release();
    value.InitUndefined();
    return cell;
}
} // namespace

RValue* ZDObjectBase::AdoptNewMember(std::int32_t slot, RValue& value, std::uint32_t flags) {
    RValue* cell = nullptr;
    if (IsExtensible() && slot >= 0) {
        if (!m_pMembers) m_pMembers = MemberMap::Create(kObjectMapInitialCapacity);
        if (m_pMembers) cell = m_pMembers->TakeCell();
        if (!cell) return Object_DropRefusedMember(value); // a refused map or cell (reported)
        cell->v64 = value.v64;
        cell->flags = flags;
        cell->kind = value.kind;
        if (MemberEntry* present = m_pMembers->Place(slot, cell)) {
            ObjectCell_SetUnsetKind(cell, VALUE_UNDEFINED);
            m_pMembers->GiveCell(cell);
            if (present == MemberMap::Refused()) return Object_DropRefusedMember(value);
            cell = nullptr;
        }
    }
    if (!cell) return Object_AdoptMemberSlow(this, slot, value, flags);
    if (Kind_InMask(cell->kind, KIND_MASK_COLLECTED))
        if (ZDObjectBase* child = ObjectValue_CollectedObject(cell)) GC_WriteBarrier(this, child);
    value.InitUndefined();
    return cell;
}

namespace {
// Gets the member and releases its counted old value; null when the object is not extensible.
RValue* ObjectSetter_Prepare(ZDObjectBase* object, std::int32_t slot) {
    if (!object->IsExtensible()) return nullptr;
    RValue* cell = object->FindOrAddSlot(slot);
    if (Kind_InMask(cell->Kind(), KIND_MASK_COUNTED)) ObjectValue_Release(cell);
    return cell;
}
} // namespace

RValue* ZDObjectBase::SetSlotInt(std::int32_t slot, std::int32_t value, std::uint32_t flags) {
    return SetSlotReal(slot, static_cast<double>(value), flags);
}

RValue* ZDObjectBase::SetSlotReal(std::int32_t slot, double value, std::uint32_t flags) {
    if (!IsExtensible()) return nullptr;
    // A new member of a small map (the commonest store of a struct being filled) goes into its
    // empty home entry and a free inline cell here, as FindOrAddSlotSlow would put it, without
    // its call, its second hash or the unset value that the store below overwrites anyway.
    RValue* cell = nullptr;
    if (MemberMap* map = m_pMembers; map && slot >= 0) {
        const std::uint32_t hash = MemberMap::HashSlot(slot);
        MemberEntry& home = map->entries[hash & map->mask];
        if (home.hash == hash && home.slot == slot) {
            cell = home.value;
            if (Kind_InMask(cell->Kind(), KIND_MASK_COUNTED)) ObjectValue_Release(cell);
        } else {
            cell = map->PlaceAtHome(home, slot, hash);
        }
    }
    if (!cell) cell = ObjectSetter_Prepare(this, slot);
    cell->val = value;
    cell->kind = VALUE_REAL;
    cell->flags = flags;
    return cell;
}

RValue* ZDObjectBase::SetSlotObject(std::int32_t slot, ZDObjectBase* value, std::uint32_t flags) {
    RValue* cell = ObjectSetter_Prepare(this, slot);
    if (!cell) return nullptr;
    cell->pObject = value;
    cell->kind = VALUE_OBJECT;
    GC_WriteBarrier(this, value);
    cell->flags = flags;
    return cell;
}

RValue* ZDObjectBase::SetSlotString(std::int32_t slot, const char* text, std::uint32_t flags) {
    RValue* cell = ObjectSetter_Prepare(this, slot);
    if (!cell) return nullptr;
    ObjectValue_SetString(cell, text);
    cell->flags = flags;
    return cell;
}

RValue* ZDObjectBase::SetSlotInt64(std::int32_t slot, std::int64_t value, std::uint32_t flags) {
    RValue* cell = ObjectSetter_Prepare(this, slot);
    if (!cell) return nullptr;
    cell->v64 = value;
    cell->kind = VALUE_INT64;
    cell->flags = flags;
    return cell;
}

RValue* ZDObjectBase::SetSlotBool(std::int32_t slot, bool value, std::uint32_t flags) {
    RValue* cell = ObjectSetter_Prepare(this, slot);
    if (!cell) return nullptr;
    cell->val = value ? 1.0 : 0.0;
    cell->kind = VALUE_BOOL;
    cell->flags = flags;
    return cell;
}

RValue* ZDObjectBase::SetSlotRef(std::int32_t slot, std::int64_t refCode, std::uint32_t flags) {
    RValue* cell = ObjectSetter_Prepare(this, slot);
    if (!cell) return nullptr;
    cell->v64 = refCode;
    cell->kind = VALUE_REF;
    cell->flags = flags;
    return cell;
}

// The by-name forms resolve the slot only for an extensible object, so that a refused store does
// not add a name either.
#define QF_OBJECT_BY_NAME(call)                                                                                        \
    if (!IsExtensible()) return nullptr;                                                                               \
    return call
RValue* ZDObjectBase::SetMemberValue(const char* name, const RValue* value, std::uint32_t flags) {
    QF_OBJECT_BY_NAME(SetSlotValue(Variable_FindOrAddSlot(this, name), value, flags));
}
RValue* ZDObjectBase::SetMemberInt(const char* name, std::int32_t value, std::uint32_t flags) {
    QF_OBJECT_BY_NAME(SetSlotInt(Variable_FindOrAddSlot(this, name), value, flags));
}
RValue* ZDObjectBase::SetMemberReal(const char* name, double value, std::uint32_t flags) {
    QF_OBJECT_BY_NAME(SetSlotReal(Variable_FindOrAddSlot(this, name), value, flags));
}
RValue* ZDObjectBase::SetMemberObject(const char* name, ZDObjectBase* value, std::uint32_t flags) {
    QF_OBJECT_BY_NAME(SetSlotObject(Variable_FindOrAddSlot(this, name), value, flags));
}
RValue* ZDObjectBase::SetMemberString(const char* name, const char* text, std::uint32_t flags) {
    QF_OBJECT_BY_NAME(SetSlotString(Variable_FindOrAddSlot(this, name), text, flags));
}
RValue* ZDObjectBase::SetMemberInt64(const char* name, std::int64_t value, std::uint32_t flags) {
    QF_OBJECT_BY_NAME(SetSlotInt64(Variable_FindOrAddSlot(this, name), value, flags));
}
RValue* ZDObjectBase::SetMemberBool(const char* name, bool value, std::uint32_t flags) {
    QF_OBJECT_BY_NAME(SetSlotBool(Variable_FindOrAddSlot(this, name), value, flags));
}
RValue* ZDObjectBase::SetMemberRef(const char* name, std::int64_t refCode, std::uint32_t flags) {
    QF_OBJECT_BY_NAME(SetSlotRef(Variable_FindOrAddSlot(this, name), refCode, flags));
}
#undef QF_OBJECT_BY_NAME

RValue* ZDObjectBase::SetMemberPtr(const char* name, void* value, std::uint32_t flags) {
    if (!IsExtensible()) return nullptr;
    RValue* cell = ObjectSetter_Prepare(this, Variable_FindOrAddSlot(this, name));
    cell->ptr = value;
    cell->kind = VALUE_PTR;
    cell->flags = flags;
    return cell;
}

// ---------------------------------------------------------------------------------------------
// Prototypes and weak references

void ZDObjectBase::SetPrototype(ZDObjectBase* prototype) {
    m_pPrototype = prototype;
    GC_WriteBarrier(this, prototype);
}

void ZDObjectBase::SetupPrototype(ZDObjectBase** prototypeCell, const char* className, const char* prototypeClassName,
                                  const ObjectMethodEntry* methods, int methodCount) {
    m_flags |= OBJECT_FLAG_EXTENSIBLE;
    ObjectServices_SetDefaultHooks(this);
    m_pClassName = className;
    if (!prototypeCell) return;
    if (!*prototypeCell) {
        ZDObjectBase* proto = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
        GC_PushLocalRoot(proto);
        proto->SetPrototype(ObjectServices_RootPrototype());
        proto->m_pClassName = prototypeClassName;
        ObjectServices_SetGetOwnHook(proto);
        for (int i = 0; i < methodCount; ++i) {
            std::int32_t slot = Variable_FindOrAddSlot(proto, methods[i].name);
            RValue undefinedValue{};
            undefinedValue.kind = VALUE_UNDEFINED;
            proto->SetSlotValue(slot, &undefinedValue, 0);
            ZDObjectBase* property = ObjectServices_CreateProperty(nullptr, methods[i].getter, methods[i].setter);
            proto->SetSlotObject(slot, property, 0);
        }
        GC_PinObject(proto);
        GC_PopLocalRoots(1);
        *prototypeCell = proto;
    }
    SetPrototype(*prototypeCell);
}

bool ZDObjectBase::AddWeakRef(CWeakRef* weakRef) {
    auto* refs = static_cast<CWeakRef**>(QF_REALLOC(m_pWeakRefs, sizeof(CWeakRef*) * (m_weakRefCount + 1)));
    if (!refs) return false; // reported; the list is as it was
    m_pWeakRefs = refs;
    m_pWeakRefs[m_weakRefCount++] = weakRef;
    GC_WriteBarrier(this, weakRef);
    return true;
}

void ZDObjectBase::ClearWeakRefs() {
    if (!m_pWeakRefs && m_weakRefCount == 0) return;
    for (std::uint32_t i = 0; i < m_weakRefCount; ++i)
        if (m_pWeakRefs[i]) m_pWeakRefs[i]->m_pTarget = nullptr;
    QF_FREE(m_pWeakRefs);
    m_pWeakRefs = nullptr;
    m_weakRefCount = 0;
}

RValue* ZDObjectBase::GetDisposeMethod() {
    // While the runner shuts down, the registry and the scripts a dispose method would call are
    // being freed: no dispose method runs then.
    if (!ShellHook_Running() || ShellHook_ShuttingDown() || g_GCDisposeSlot < 0) return nullptr;
    RValue* member = FindSlot(g_GCDisposeSlot);
    return member && member->Kind() == VALUE_OBJECT ? member : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Marking

bool ZDObjectBase::GCMarkSelf(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (m_lastMarkedEpoch == g_GC.epoch) return false;
    m_lastMarkedEpoch = g_GC.epoch;
    if (m_tableSlot >= 0 && static_cast<std::uint32_t>(m_tableSlot) < markBitCount)
        markBits[m_tableSlot >> 5] |= 1u << (m_tableSlot & 31);
    return true;
}

void ZDObjectBase::GCMarkChildren() {
    std::uint32_t count = 0;
    std::uint32_t* bits = GC_CurrentMarkBits(&count);
    if (m_pPrototype) m_pPrototype->GCMarkSelf(bits, count);
    if (!m_pMembers) return;
    m_pMembers->ForEach([&](std::int32_t, RValue* value) {
        std::uint32_t kind = value->Kind();
        if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->pObject) value->pObject->GCMarkSelf(bits, count);
    });
}

bool ZDObjectBase::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    bool forced = g_GC.forceFlag;
    g_GC.forceFlag = false;
    if (!forced && m_generation > g_GC.markLimit) return false;
    if (m_lastMarkedEpoch == g_GC.epoch) return false;
    m_lastMarkedEpoch = g_GC.epoch;
    ++g_GC.touched;
    m_flags &= ~OBJECT_FLAG_DISPOSED;
    if (m_objectKind == OBJECT_KIND_METHOD) GC_MarkMethodValue(this);
    if (m_tableSlot >= 0 && static_cast<std::uint32_t>(m_tableSlot) < markBitCount)
        markBits[m_tableSlot >> 5] |= 1u << (m_tableSlot & 31);
    if (m_pPrototype) GC_QueueMark(m_pPrototype, false, this);
    if (m_pMembers) m_pMembers->ForEach([this](std::int32_t, RValue* value) { GC_MarkValue(value, this); });
    for (std::uint32_t i = 0; i < m_weakRefCount; ++i)
        if (m_pWeakRefs[i]) GC_QueueMark(m_pWeakRefs[i], false, this);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Freeing

void ZDObjectBase::ReleaseMembers(bool keepSmallMap) {
    MemberMap* map = m_pMembers;
    if (!map) return;
    const bool keep = keepSmallMap && map->capacity <= kObjectMapInitialCapacity;
    // An empty map that stays has nothing to forget, and every inline cell is free already.
    if (keep && map->used == 0) return;
    if (keep && map->capacity == kObjectMapInitialCapacity && MemberMap_ClearIfPlainInline(map)) return;
    if (map->used != 0)
        map->ForEach([map](std::int32_t, RValue* cell) {
            if (MemberValue_HoldsRelease(cell->Kind())) ObjectValue_Release(cell);
            ObjectCell_SetUnsetKind(cell, VALUE_UNDEFINED);
            if (!map->IsInlineCell(cell)) MemberCell_Free(cell);
        });
    if (keep) {
        map->Clear();
    } else {
        MemberMap::Destroy(map);
        m_pMembers = nullptr;
    }
}

void ZDObjectBase::Free(bool keepSmallMap) {
    ClearWeakRefs();
    ReleaseMembers(keepSmallMap);
    m_pPrototype = nullptr;
}

void ZDObjectBase::FreeDeferredBody(bool keepSmallMap, GCDeferredContext* context) {
    if (MemberMap* map = m_pMembers) {
        map->ForEach([context, map](std::int32_t, RValue* cell) {
            const std::uint32_t kind = cell->Kind();
            // Owned pointer objects are handed back too: their destructors may touch main-thread state.
            const bool handedBack =
                kind == VALUE_STRING || kind == VALUE_ARRAY || (kind == VALUE_PTR && (cell->flags & 8u) && cell->ptr);
            if (map->IsInlineCell(cell)) {
                // The main thread releases the value later, when the map may be gone (a derived
                // object deletes itself here): the value moves to a cell of the shared pool,
                // which the main thread frees after the release. Without a cell (the heap
                // refused a chunk) the value is never released rather than released twice.
                if (handedBack)
                    if (RValue* moved = ValueCell_AllocShared()) {
                        std::memcpy(static_cast<void*>(moved), cell, sizeof(RValue)); // the reference moves
                        context->AddDecref(moved, 1);
                    }
                ObjectCell_SetUnsetKind(cell, VALUE_UNDEFINED);
            } else if (handedBack) {
                context->AddDecref(cell, 1);
            } else {
                ObjectCell_SetUnsetKind(cell, VALUE_UNDEFINED);
                context->AddCell(cell);
            }
        });
        if (keepSmallMap && map->capacity <= kObjectMapInitialCapacity) {
            map->Clear();
        } else {
            MemberMap::Destroy(map);
            m_pMembers = nullptr;
        }
    }
    m_pPrototype = nullptr;
}

void ZDObjectBase::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
}

void ZDObjectBase_Recycle(ZDObjectBase* object) {
    if (ObjectKind_IsValid(object->m_objectKind))
        ObjectFreeList_PushFront(object->m_objectKind, object);
    else
        delete object;
}

void ZDObjectBase::RemoveFromGCTable(bool keepSmallMap) {
    if (m_objectKind == OBJECT_KIND_METHOD) {
        if (m_tableSlot >= 0) GCObjectTable::Remove(this);
        ClearWeakRefs();
        delete this;
        return;
    }
    if (m_tableSlot >= 0) GCObjectTable::Remove(this);
    if (m_flags & OBJECT_FLAG_REMEMBERED_CHILD) GC_ForgetObject(this);
    m_generation = 0;
    m_pClassName = nullptr;
    m_pPrototype = nullptr;
    m_flags = OBJECT_FLAG_EXTENSIBLE;
    // Plain objects (of any kind) are recycled; derived classes delete themselves in Free.
    bool plain = ZDObjectBase_IsPlain(this);
    Free(plain && keepSmallMap);
    if (plain) ZDObjectBase_Recycle(this);
}

void ZDObjectBase_SpliceFreeList(std::int32_t objectKind, ZDObjectBase* head, ZDObjectBase* tail, int count) {
    if (!head || !ObjectKind_IsValid(objectKind)) return;
    ObjectFreeList& list = s_objectFreeLists[objectKind];
    if (count < 0) {
        count = 0;
        for (ZDObjectBase* o = head; o; o = o->m_pFreeNext) {
            ++count;
            if (o == tail) break;
        }
    }
    head->m_pFreePrev = nullptr;
    tail->m_pFreeNext = list.head;
    if (list.head)
        list.head->m_pFreePrev = tail;
    else
        list.tail = tail;
    list.head = head;
    list.count += count;
}

void ZDObjectBase_FreePools() {
    for (std::int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind)
        while (ZDObjectBase* object = ObjectFreeList_PopFront(kind)) delete object;
}

int ZDObjectBase_DeletePooled(std::int64_t deadlineMicros) {
    int deleted = 0;
    for (std::int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        while (ZDObjectBase* object = ObjectFreeList_PopBack(kind)) {
            delete object;
            ++deleted;
            // The clock is read after every 8th deletion: cheap, and close enough to the deadline
            // for the frame's spare time.
            if ((deleted & 7) == 0 && GC_TimeMicros() >= deadlineMicros) return deleted;
        }
    }
    return deleted;
}

int ZDObjectBase_PooledCount(std::int32_t objectKind) {
    return ObjectKind_IsValid(objectKind) ? s_objectFreeLists[objectKind].count : 0;
}
