// Life cycle of dynamic values: release, retain, assignment, kind names and argument lists.
#include "Files/Code/RValue.h"

#include "Files/Code/Array.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueHooks.h"
#include "Platform/MemoryManager.h"

// The top byte of the asset number picks the type code and the low 24 bits become the index.
// 0x01000005 has top 1, so it becomes REFTYPE_SPRITE (0x1000001) with index 5. The cast to
// unsigned before the shift keeps top within 0 to 255 for negative numbers too.
void RValue::InitAssetRef(std::int32_t asset) {
    std::uint32_t top = static_cast<std::uint32_t>(asset) >> 24;
    std::uint32_t type = top == 14   ? REFTYPE_INSTANCE
                         : top == 15 ? REFTYPE_PARTICLE_SYSTEM_INSTANCE
                                     : REFTYPE_ASSET_BASE + top;
    InitRef(type, static_cast<std::int32_t>(static_cast<std::uint32_t>(asset) & 0xFFFFFF));
}

// Gives back the payload's share but leaves kind and flags as they were, so the caller must store
// a new value or reinitialise this one. Objects are in KIND_MASK_COUNTED yet reach the default
// case: they carry no count here.
void RValue::ReleaseCounted() {
    switch (Kind()) {
        case VALUE_STRING:
            if (pString) {
                StringPayload::Release(pString);
                pString = nullptr;
            }
            break;
        case VALUE_ARRAY:
            // Arrays are freed by the collector: only the share count drops here.
            if (g_ArrayCopyOnWrite && pArray) {
                --pArray->count;
                if (!pArray->owner) pArray->owner = Array_GetCurrentOwner();
            }
            break;
        case VALUE_PTR:
            if ((flags & VALUE_FLAG_OWNED_PTR) && ptr) delete static_cast<OwnedPointerBase*>(ptr);
            break;
        default:
            break;
    }
}

// Switches on the kind of src and writes the payload alone, so CopyInit and AssignFrom store flags
// and kind themselves. The old payload is overwritten without a release.
void RValue::RetainPayload(const RValue& src) {
    switch (src.Kind()) {
        case VALUE_STRING:
            pString = src.pString;
            if (pString) pString->Retain();
            break;
        case VALUE_ARRAY:
            pArray = src.pArray;
            if (pArray) {
                if (g_ArrayCopyOnWrite) {
                    ++pArray->count;
                    if (!pArray->owner) pArray->owner = Array_GetCurrentOwner();
                }
                // The barrier stands outside the copy-on-write test: the collector is told of the
                // new reference even when shares are not counted.
                ValueHook_WriteBarrierAt(ValueHook_PeekLocalRoot(), pArray->HolderObject(), this);
            }
            break;
        case VALUE_OBJECT:
            pObject = src.pObject;
            if (pObject) ValueHook_WriteBarrierAt(ValueHook_PeekLocalRoot(), pObject, this);
            break;
        default:
            v64 = src.v64;
            break;
    }
}

void RValue::AssignFrom(const RValue& src) {
    // src may be this very value or lie in storage that the release changes, so everything below
    // reads the snapshot. It is a bit copy and holds no reference.
    const RValue snap = src;
    const std::uint32_t oldKind = Kind();
    ArrayPayload* const oldArray = oldKind == VALUE_ARRAY ? pArray : nullptr;
    void* const oldPayload = ptr;
    if (Kind_InMask(kind, KIND_MASK_COUNTED)) ReleaseCounted();
    flags = snap.flags;
    kind = snap.kind;
    if (Kind_InMask(snap.kind, KIND_MASK_COUNTED)) {
        RetainPayload(snap);
        return;
    }
    // Undefined stored over an array, object or accessor is reported to the collector; an array is
    // reported through its holder object. The old pointers were saved above because kind has been
    // overwritten by now.
    if ((snap.kind & KIND_MASK) == VALUE_UNDEFINED) {
        if (oldArray)
            ValueHook_NoteDroppedReference(oldArray->HolderObject());
        else if (oldKind != VALUE_ARRAY && Kind_InMask(oldKind, KIND_MASK_COLLECTED) && oldPayload)
            ValueHook_NoteDroppedReference(static_cast<ZDObjectBase*>(oldPayload));
    }
    v64 = snap.v64;
}

void RValue::AssignSlow(const RValue& src) {
    // The source array is held across the release of the old value (an element assigned over
    // the variable of its own array), then the count is given back.
    ArrayPayload* held = src.Kind() == VALUE_ARRAY ? src.pArray : nullptr;
    // With copy-on-write on and a count of 1, assigning an array over another variable's only
    // share goes 2, 1, 2, 1 instead of touching 0. The extra share is added and removed in either
    // mode, so it always balances.
    if (held) ++held->count;
    AssignFrom(src);
    if (held) --held->count;
}

RValue& RValue::operator=(ZDObjectBase* object) {
    // Must come before InitObject, which overwrites the payload and would lose the old string or
    // array share. InitObject also clears the flags, whereas AssignFrom takes those of the source.
    Release();
    InitObject(object);
    ValueHook_WriteBarrierAt(ValueHook_PeekLocalRoot(), object, this);
    return *this;
}

const char* RValue::KindName() const {
    switch (Kind()) {
        case VALUE_REAL:
            return "number";
        case VALUE_STRING:
            return "string";
        case VALUE_ARRAY:
            return "array";
        case VALUE_PTR:
            return "ptr";
        case VALUE_VEC3:
            return "vec3";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_OBJECT:
            return (pObject && ValueHook_ObjectKind(pObject) == OBJECT_KIND_METHOD) ? "method" : "struct";
        case VALUE_INT32:
            return "int32";
        case VALUE_VEC4:
            return "vec4";
        case VALUE_VEC44:
            return "vec44";
        case VALUE_INT64:
            return "int64";
        case VALUE_ACCESSOR:
            return "accessor";
        case VALUE_NULL:
            return "null";
        case VALUE_BOOL:
            return "bool";
        case VALUE_ITERATOR:
            return "iterator";
        case VALUE_REF:
            return "ref";
        default:
            return "unknown";
    }
}

// Count 2 with requested capacity 4 gives four pointers followed by four values, the first two
// copied and the rest undefined. An earlier block is not freed here, so call Free before reusing a
// list.
void ArgumentList::Init(int count, int requestedCapacity, RValue* const* values) {
    if (count < 0) count = 0;
    capacity = count > requestedCapacity ? count : requestedCapacity;
    block = nullptr;
    if (capacity <= 0) {
        capacity = 0;
        return;
    }
    const std::size_t n = static_cast<std::size_t>(capacity);
    block = static_cast<RValue**>(QF_ALLOC(n * sizeof(RValue*) + n * sizeof(RValue)));
    if (!block) { // refused (reported): an empty list
        capacity = 0;
        return;
    }
    auto* items = reinterpret_cast<RValue*>(block + n);
    // Every slot up to capacity is initialised, not just count, because Free releases them all.
    for (std::size_t i = 0; i < n; ++i) {
        if (static_cast<int>(i) < count && values && values[i])
            items[i].CopyInit(*values[i]);
        else
            items[i].InitUndefined();
        block[i] = &items[i];
    }
}

void ArgumentList::Free() {
    if (block) {
        // The values are located from capacity, not through the pointer table, so capacity must
        // stay as Init set it.
        auto* items = reinterpret_cast<RValue*>(block + capacity);
        for (int i = 0; i < capacity; ++i) {
            items[i].Release();
            items[i].InitUndefined();
        }
        QF_FREE(block);
    }
    // Clearing both fields makes a second Free do nothing.
    block = nullptr;
    capacity = 0;
}
