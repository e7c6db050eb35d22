// The garbage-collected script object: a member map from variable slot to value, a prototype link,
// a class name and the virtual operations that the collector and the variable machinery call.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "Files/Code/CompiledCall.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"

class CWeakRef;
class ZDObjectBase;
struct GCDeferredContext;

// Object flag bits.
constexpr std::uint32_t OBJECT_FLAG_EXTENSIBLE = 1u << 0;
constexpr std::uint32_t OBJECT_FLAG_DISPOSED = 1u << 1;
constexpr std::uint32_t OBJECT_FLAG_QUEUED = 1u << 4;
constexpr std::uint32_t OBJECT_FLAG_REMEMBERED_CHILD = 1u << 5;
constexpr std::uint32_t OBJECT_FLAG_REMEMBERED_PARENT = 1u << 6;

// Member map: slot -> pooled value cell; Robin Hood probing, hash (slot + 1) & 0x7FFFFFFF (0 -> 1).
struct MemberEntry {
    RValue* value;
    std::int32_t slot;
    std::uint32_t hash; // 0: empty
};

// The map's block holds, after the header, the value cells of its first members and then its
// first entry array: a small object's members are made and freed without a cell from the shared
// free list, and sit in the cache lines of their map. The cells stay put when the map grows (only
// the entries move to a block of their own), and they go with the block.
struct MemberMap {
    std::uint32_t capacity;
    std::uint32_t used;
    std::uint32_t mask;
    std::uint32_t growThreshold;
    MemberEntry* entries;
    std::uint32_t inlineCellCount;
    std::uint32_t inlineCellsFree; // bit i: inline cell i holds no member

    // Null when the system refuses the block (reported by the memory manager).
    static MemberMap* Create(std::uint32_t capacity);
    RValue* InlineCells() { return reinterpret_cast<RValue*>(this + 1); }
    MemberEntry* InlineEntries() { return reinterpret_cast<MemberEntry*>(InlineCells() + inlineCellCount); }
    std::uint32_t AllInlineCells() const { return inlineCellCount >= 32 ? ~0u : (1u << inlineCellCount) - 1u; }
    bool IsInlineCell(const RValue* cell) const {
        const std::uintptr_t offset =
            reinterpret_cast<std::uintptr_t>(cell) - reinterpret_cast<std::uintptr_t>(this + 1);
        return offset < std::uintptr_t{inlineCellCount} * sizeof(RValue);
    }
    // Members whose cells are outside the block (from the shared free list).
    std::uint32_t OutsideCellCount() const {
        return used - (inlineCellCount - static_cast<std::uint32_t>(__builtin_popcount(inlineCellsFree)));
    }
    // A free inline cell, taken (the caller checks that one is free).
    RValue* PopInlineCell() {
        RValue* cell = InlineCells() + __builtin_ctz(inlineCellsFree);
        inlineCellsFree &= inlineCellsFree - 1;
        return cell;
    }
    // A new member in the common case of a small object: when the slot's home entry is empty (so
    // the slot is not in the map, and the entry is where an insert puts it), no growth is due and
    // an inline cell is free, the member takes that entry and cell; its cell is returned, its
    // value left to the caller. Null otherwise.
    RValue* PlaceAtHome(MemberEntry& home, std::int32_t slot, std::uint32_t hash) {
        if (home.hash != 0 || inlineCellsFree == 0 || used > growThreshold) return nullptr;
        RValue* cell = PopInlineCell();
        home = MemberEntry{cell, slot, hash};
        ++used;
        return cell;
    }
    // Fetches the block of a map of the initial capacity (header, inline cells, entries: four
    // cache lines) ahead of its use.
    void PrefetchBlock(bool forWrite) const {
        const char* at = reinterpret_cast<const char*>(this);
        for (int line = 0; line < 4; ++line)
            if (forWrite)
                __builtin_prefetch(at + 64 * line, 1);
            else
                __builtin_prefetch(at + 64 * line);
    }
    // A cell for a new member: a free inline cell, else one from the shared free list.
    RValue* TakeCell();
    // Gives back the cell of a member that has left the map (or never entered it).
    void GiveCell(RValue* cell);
    // Frees the entries and the map; the cells outside the block are the caller's business.
    static void Destroy(MemberMap* map);
    static std::uint32_t HashSlot(std::int32_t slot) {
        std::uint32_t h = (static_cast<std::uint32_t>(slot) + 1u) & 0x7FFFFFFFu;
        return h != 0 ? h : 1u;
    }
    // Inline: member reads and writes by slot are the commonest operation of compiled code.
    // The entry at the slot's home index is tested first on its own: it holds the member in most
    // lookups, and the probe loop's bookkeeping (the capacity, the distance) is not needed for it.
    RValue* Find(std::int32_t slot) const {
        const std::uint32_t hash = HashSlot(slot);
        const MemberEntry& home = entries[hash & mask];
        if (home.hash == hash && home.slot == slot) return home.value;
        if (home.hash == 0) return nullptr;
        return FindPastHome(slot, hash);
    }
    RValue* FindPastHome(std::int32_t slot, std::uint32_t hash) const {
        std::uint32_t index = ((hash & mask) + 1) & mask;
        for (std::uint32_t distance = 1;; ++distance) {
            const MemberEntry& e = entries[index];
            if (e.hash == hash && e.slot == slot) return e.value;
            if (e.hash == 0 || distance > ((capacity + index - (e.hash & mask)) & mask)) return nullptr;
            index = (index + 1) & mask;
        }
    }
    void Insert(std::int32_t slot, RValue* cell);
    // Inserts a slot that is not present; when it is, changes nothing and returns its entry.
    // Refused() when the slot is not present and the map is full and was refused its growth.
    MemberEntry* Place(std::int32_t slot, RValue* cell);
    static MemberEntry* Refused();
    // Doubles the entries; false (the map as it was) when the system refuses them.
    bool Grow();
    // Forgets every entry, keeping the entry array; the inline cells are free again (their
    // members released by the caller).
    void Clear();
    template <typename Fn> void ForEach(Fn&& fn) const {
        for (std::uint32_t i = 0; i < capacity; ++i)
            if (entries[i].hash != 0) fn(entries[i].slot, entries[i].value);
    }
};

// Property hooks of the object (installed by the JS-style object layer).
using ObjectGetOwnPropertyHook = void (*)(ZDObjectBase* object, RValue* out, const char* name);
using ObjectDeletePropertyHook = void (*)(ZDObjectBase* object, RValue* out, const char* name, bool strict);
using ObjectDefineOwnPropertyHook = void (*)(ZDObjectBase* object, const char* name, RValue* value,
                                             std::uint32_t flags);

// Root interface: the destructor and the two lookups.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* LookupVariable(std::int32_t slot) = 0;
    virtual RValue* LookupOwnVariable(std::int32_t slot) = 0;
};

// One entry of a prototype's methods table for SetupPrototype.
struct ObjectMethodEntry {
    const char* name;
    CompiledScript getter;
    CompiledScript setter;
};

class ZDObjectBase : public CInstanceBase {
public:
    ZDObjectBase(std::int32_t slotCountHint, std::uint32_t defaultMemberKind);
    ~ZDObjectBase() override;
    ZDObjectBase(const ZDObjectBase&) = delete;
    ZDObjectBase& operator=(const ZDObjectBase&) = delete;

    // The ten virtual operations, in this order.
    // An own member that is not a native property is returned inline; the prototype walk, the
    // property read and member creation go out of line.
    RValue* LookupVariable(std::int32_t slot) final {
        if (slot >= 0 && m_pMembers)
            if (RValue* cell = m_pMembers->Find(slot))
                if (cell->Kind() != VALUE_OBJECT || !cell->pObject ||
                    cell->pObject->m_objectKind != OBJECT_KIND_PROPERTY)
                    return cell;
        return LookupVariableSlow(slot);
    }
    RValue* LookupVariableSlow(std::int32_t slot);
    RValue* LookupOwnVariable(std::int32_t slot) final { return FindOrAddSlot(slot); }
    // Marks the object and queues everything it references; false when not newly marked.
    virtual bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount);
    virtual bool GCMarkSelf(std::uint32_t* markBits, std::uint32_t markBitCount) final;
    virtual void GCMarkChildren() final;
    virtual void Free(bool keepSmallMap);
    virtual void FreeDeferred(bool keepSmallMap, GCDeferredContext* context);
    virtual void ClearWeakRefs();
    virtual RValue* GetDisposeMethod() final;

    // Lookups by slot.
    RValue* FindSlot(std::int32_t slot) const { return m_pMembers ? m_pMembers->Find(slot) : nullptr; }
    // An own member found in the map is returned inline; creation, negative slots and the first
    // member go out of line.
    RValue* FindOrAddSlot(std::int32_t slot) {
        if (slot >= 0 && m_pMembers)
            if (RValue* cell = m_pMembers->Find(slot)) return cell;
        return FindOrAddSlotSlow(slot);
    }
    RValue* FindOrAddSlotSlow(std::int32_t slot);
    // Lookups by name.
    RValue* FindMember(const char* name) const;
    bool HasMember(const char* name) const;
    void CopyMembersFrom(const ZDObjectBase* source, bool keepExistingMap);

    // Typed setters: null without doing anything when the object is not extensible.
    // A plain value (no reference to take or drop, no child for the write barrier) over a plain
    // own member is stored inline; everything else goes through SetSlotValueSlow.
    RValue* SetSlotValue(std::int32_t slot, const RValue* value, std::uint32_t flags) {
        constexpr std::uint32_t kHeld = KIND_MASK_COUNTED | KIND_MASK_COLLECTED | (1u << VALUE_UNDEFINED);
        if (IsExtensible() && slot >= 0 && m_pMembers)
            if (RValue* cell = m_pMembers->Find(slot))
                if (cell != value && !Kind_InMask(cell->kind, KIND_MASK_COUNTED | KIND_MASK_COLLECTED) &&
                    !Kind_InMask(value->kind, kHeld)) {
                    cell->v64 = value->v64;
                    cell->kind = value->kind;
                    cell->flags = flags;
                    return cell;
                }
        return SetSlotValueSlow(slot, value, flags);
    }
    RValue* SetSlotValueSlow(std::int32_t slot, const RValue* value, std::uint32_t flags);
    // For readers that fill a new object member by member (JSON): a member map that holds `count`
    // members without growing. An empty map too small for them (one kept by a recycled object) is
    // replaced, so the members land as in a map made for them; a map with members is left alone.
    void ReserveMembers(std::uint32_t count);
    // Adds a member the object does not hold yet and takes `value` over (it is left undefined):
    // no lookup path of the general store, no reference taken and dropped again; a collected value
    // gets the write barrier. A slot that is present already, a negative slot or an object that
    // is not extensible goes through SetSlotValue, and `value` is released.
    RValue* AdoptNewMember(std::int32_t slot, RValue& value, std::uint32_t flags);
    RValue* SetSlotInt(std::int32_t slot, std::int32_t value, std::uint32_t flags);
    RValue* SetSlotReal(std::int32_t slot, double value, std::uint32_t flags);
    RValue* SetSlotObject(std::int32_t slot, ZDObjectBase* value, std::uint32_t flags);
    RValue* SetSlotString(std::int32_t slot, const char* text, std::uint32_t flags);
    RValue* SetSlotInt64(std::int32_t slot, std::int64_t value, std::uint32_t flags);
    RValue* SetSlotBool(std::int32_t slot, bool value, std::uint32_t flags);
    RValue* SetSlotRef(std::int32_t slot, std::int64_t refCode, std::uint32_t flags);
    RValue* SetMemberValue(const char* name, const RValue* value, std::uint32_t flags);
    RValue* SetMemberInt(const char* name, std::int32_t value, std::uint32_t flags);
    RValue* SetMemberReal(const char* name, double value, std::uint32_t flags);
    RValue* SetMemberObject(const char* name, ZDObjectBase* value, std::uint32_t flags);
    RValue* SetMemberString(const char* name, const char* text, std::uint32_t flags);
    RValue* SetMemberInt64(const char* name, std::int64_t value, std::uint32_t flags);
    RValue* SetMemberBool(const char* name, bool value, std::uint32_t flags);
    RValue* SetMemberRef(const char* name, std::int64_t refCode, std::uint32_t flags);
    RValue* SetMemberPtr(const char* name, void* value, std::uint32_t flags);

    // Writes a variable by id (built-in ids on instances go to their setters); false when refused.
    bool SetVariable(std::int32_t id, std::int32_t arrayIndex, RValue* value);

    // Prototypes.
    void SetupPrototype(ZDObjectBase** prototypeCell, const char* className, const char* prototypeClassName,
                        const ObjectMethodEntry* methods, int methodCount);
    void SetPrototype(ZDObjectBase* prototype); // with the write barrier

    // Weak-reference list; false (the list as it was) when its growth is refused.
    bool AddWeakRef(CWeakRef* weakRef);

    // Destroys the object now (outside the collector), recycling plain objects.
    void RemoveFromGCTable(bool keepSmallMap);

    // Releases every member now; with keepSmallMap a map of capacity <= 8 is kept, emptied.
    void ReleaseMembers(bool keepSmallMap);
    // Deferred member release on the collector thread: counted strings and arrays go to the
    // context's decref list, cells to its cell list.
    void FreeDeferredBody(bool keepSmallMap, GCDeferredContext* context);

    std::int32_t ObjectKind() const { return m_objectKind; }
    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // Fields, in order.
    MemberMap* m_pMembers = nullptr;
    ZDObjectBase* m_pFreeNext = nullptr;
    ZDObjectBase* m_pFreePrev = nullptr;
    ZDObjectBase* m_pPrototype = nullptr;
    const char* m_pClassName = nullptr;
    ObjectGetOwnPropertyHook m_getOwnProperty = nullptr;
    ObjectDeletePropertyHook m_deleteProperty = nullptr;
    ObjectDefineOwnPropertyHook m_defineOwnProperty = nullptr;
    CWeakRef** m_pWeakRefs = nullptr;
    std::uint32_t m_weakRefCount = 0;
    std::int32_t m_slotCountHint = 0;
    std::uint32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
    std::int32_t m_largestSlotCountHint = 0;
    std::uint32_t m_lastMarkedEpoch = 0;
    std::int32_t m_generation = 0;
    std::uint32_t m_creationEpoch = 0;
    std::int32_t m_tableSlot = -1;
    std::int32_t m_objectKind = OBJECT_KIND_STRUCT;
    std::uint32_t m_defaultMemberKind = VALUE_UNSET;

protected:
    // Run by every derived constructor after its kind is set: table slot, generation, epoch.
    void RegisterWithCollector();
};

// A plain object of the given kind, recycled from that kind's free list when one is there.
ZDObjectBase* ZDObjectBase_New(std::int32_t slotCountHint, std::uint32_t defaultMemberKind, std::int32_t objectKind);
RValue* ZDObjectBase_FindOrAddMember(ZDObjectBase* object, const char* name);
// The locals object of a called script or method: null for n <= 0, else a plain struct sized for n
// slots, class name "Locals", no prototype.
ZDObjectBase* Struct_NewLocals(std::int32_t slotCount);
// Deletes every object held in the per-kind free lists (game restart).
void ZDObjectBase_FreePools();
// Deletes recycled objects from the backs of the free lists until `deadlineMicros` (GC_TimeMicros) has
// passed or the lists are empty; the frame driver calls it in its spare time. Returns the count deleted.
int ZDObjectBase_DeletePooled(std::int64_t deadlineMicros);
// Number of objects of a kind waiting in its free list.
int ZDObjectBase_PooledCount(std::int32_t objectKind);
// True for an object of the base class itself (recycled, never deleted by its Free).
inline bool ZDObjectBase_IsPlain(const ZDObjectBase* object) {
    return typeid(*object) == typeid(ZDObjectBase);
}
// Puts a freed plain object on the front of its kind's free list.
void ZDObjectBase_Recycle(ZDObjectBase* object);
// Splices a chain (head..tail, linked by m_pFreeNext) of `count` objects in front of a kind's free
// list; a negative count is found by walking the chain.
void ZDObjectBase_SpliceFreeList(std::int32_t objectKind, ZDObjectBase* head, ZDObjectBase* tail, int count = -1);
