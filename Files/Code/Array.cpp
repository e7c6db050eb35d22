// Array payloads: creation, copy-on-write between owners, growth and element access.
#include "Files/Code/Array.h"

#include "Files/Code/Error.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/CoreSettings.h"
#include "Platform/MemoryManager.h"

#include <cstring>

bool g_ArrayCopyOnWrite = true;
ZDObjectBase* g_ArrayIndexedHolder = nullptr;
ZDObjectBase* g_ArrayLastHolder = nullptr;
std::uint32_t g_ArrayRefToken = 0;
ArrayIndexErrorRecord g_ArrayIndexError = {false, 0, 0, 0, -1};

ZDObjectBase* g_ArrayCurrentOwner = nullptr;

namespace {

ZDObjectBase* Array_BarrierParentOrGlobal() {
    ZDObjectBase* top = ValueHook_PeekLocalRoot();
    return top ? top : ValueHook_GlobalObject();
}
ZDObjectBase* Array_IndexedParent() {
    return g_ArrayIndexedHolder ? g_ArrayIndexedHolder : ValueHook_GlobalObject();
}

// Makes room for `capacity` elements; new elements read as the number 0. False when the size
// cannot be had (reported).
bool Array_Reserve(ArrayPayload* p, std::int64_t capacity) {
    if (capacity <= p->capacity) return true;
    if (capacity > INT32_MAX) {
        Error_Report("unable to allocate an array of %lld elements", static_cast<long long>(capacity));
        return false;
    }
    // Not the clearing form: only the new part needs zeros, and clearing the whole block on every
    // growth costs more than the copy.
    auto* items = static_cast<RValue*>(MemoryManager_Realloc(
        p->items, static_cast<std::size_t>(capacity) * sizeof(RValue), __FILE__, __LINE__, false));
    if (!items) {
        Error_Report("unable to allocate an array of %lld elements", static_cast<long long>(capacity));
        return false;
    }
    std::memset(static_cast<void*>(items + p->capacity), 0,
                static_cast<std::size_t>(capacity - p->capacity) * sizeof(RValue));
    p->items = items;
    p->capacity = static_cast<std::int32_t>(capacity);
    return true;
}

// Grows the length to index + 1 for a write at `index`; false when the storage cannot grow.
bool Array_GrowForWrite(ArrayPayload* p, std::int32_t index) {
    if (index < p->length) return true;
    const std::int64_t newLength = static_cast<std::int64_t>(index) + 1;
    if (newLength > p->capacity) {
        std::int64_t cap =
            (p->flags & ARRAY_FLAG_GROW_BY_HALF) ? static_cast<std::int64_t>(p->capacity) * 3 / 2 : newLength;
        if (cap < newLength) cap = newLength;
        if (!Array_Reserve(p, cap)) return false;
    }
    p->length = static_cast<std::int32_t>(newLength);
    return true;
}

// False when the copy's storage is refused (reported): the value keeps the shared array, and the
// write that wanted the copy is refused too (writing into the shared one would change the other
// owners' array).
bool Array_CopyOnWrite(RValue& v) {
    ArrayPayload* p = v.pArray;
    if (g_ArrayCurrentOwner == p->owner || p->count == 1) return true;
    ArrayPayload* copy = Array_Create();
    copy->owner = g_ArrayCurrentOwner;
    // The copy nothing holds is the collector's to free.
    if (!Array_Reserve(copy, p->length)) return false;
    copy->length = p->length;
    ValueHook_PushLocalRoot(copy->HolderObject());
    for (int i = 0; i < copy->length; ++i) copy->items[i].AssignFrom(p->items[i]);
    ValueHook_PopLocalRoot();
    --p->count;
    v.pArray = copy;
    ValueHook_WriteBarrier(Array_BarrierParentOrGlobal(), copy->HolderObject());
    return true;
}

bool Array_IsAccessor(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject && ValueHook_ObjectKind(v.pObject) == OBJECT_KIND_PROPERTY;
}

void Array_FillIndexError(std::int32_t index, std::int32_t length) {
    g_ArrayIndexError = {true, index, 0, length, -1};
}

// Makes a plain value an empty array (its old content released).
void Array_MakeEmpty(RValue& v, ZDObjectBase* parent) {
    v.Release();
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_ARRAY;
    v.pArray = Array_Create();
    ValueHook_WriteBarrier(parent, v.pArray->HolderObject());
}

// Steps shared by the variable write and the plain store once V holds a payload.
void Array_StoreIntoPayload(ArrayPayload* p, const RValue& element, ZDObjectBase* self, std::int32_t index) {
    if (p->flags & ARRAY_FLAG_IMMUTABLE) Error_Report("Unable to write to immutable array");
    const RValue* e = &element;
    if (index >= p->length) {
        RValue* oldItems = p->items;
        const std::int32_t oldCapacity = p->capacity;
        if (!Array_GrowForWrite(p, index)) return;
        // The new element may sit inside the storage that just moved.
        if (oldItems && p->items != oldItems && e >= oldItems && e < oldItems + oldCapacity)
            e = p->items + (e - oldItems);
    }
    if (index < 0) {
        Array_FillIndexError(index, p->length);
        return;
    }
    // The holder stays a local root for the write; a setter that throws a script exception still
    // pops it on the way out.
    struct RootScope {
        explicit RootScope(ZDObjectBase* holder) { ValueHook_PushLocalRoot(holder); }
        ~RootScope() { ValueHook_PopLocalRoot(); }
    } root(p->HolderObject());
    RValue& slot = p->items[index];
    if (Array_IsAccessor(slot))
        ValueHook_WriteThroughAccessor(slot, *e, self);
    else
        slot = *e;
}
} // namespace

void Array_SeedRefToken(std::uint32_t seed) {
    g_ArrayRefToken = seed;
}

bool Array_RefTokenValid(const RValue& reference) {
    if (!g_CoreSettings.wallpaper) return true;
    const bool valid = reference.flags == g_ArrayRefToken;
    g_ArrayRefToken += 16;
    return valid;
}

RValue* ArrayPayload::Item(ArrayPayload* payload, int i) {
    return payload->items + i;
}

ArrayPayload* Array_Create() {
    ArrayPayload* p = ValueHook_NewArrayPayload();
    if (g_ArrayCopyOnWrite) p->count = 1;
    return p;
}

ArrayPayload* Array_CreateWithLength(int length, ZDObjectBase* owner) {
    ArrayPayload* p = Array_Create();
    p->owner = owner;
    if (length > 0 && Array_Reserve(p, length)) p->length = length;
    return p;
}

namespace {
// Out of line and cold, so that the path of an element taken over saves few registers.
[[gnu::cold, gnu::noinline]] void Array_AdoptElementSlow(RValue& array, int index, RValue& element) {
    Array_StoreElement(array, element, nullptr, index);
    element.Release();
    element.InitUndefined();
}
} // namespace

void Array_AdoptElement(RValue& array, int index, RValue& element) {
    ArrayPayload* p = array.Kind() == VALUE_ARRAY ? array.pArray : nullptr;
    if (!p || index < 0 || index >= p->length || (p->flags & ARRAY_FLAG_IMMUTABLE) ||
        p->items[index].kind != VALUE_REAL) {
        Array_AdoptElementSlow(array, index, element);
        return;
    }
    RValue& slot = p->items[index];
    // Bits: the element's reference moves over.
    slot.v64 = element.v64;
    slot.flags = element.flags;
    slot.kind = element.kind;
    if (Kind_InMask(slot.kind, KIND_MASK_COLLECTED)) {
        ZDObjectBase* child =
            slot.Kind() == VALUE_ARRAY ? (slot.pArray ? slot.pArray->HolderObject() : nullptr) : slot.pObject;
        ValueHook_WriteBarrierAt(p->HolderObject(), child, &slot);
    }
    element.InitUndefined();
}

ArrayPayload* Array_CreateFromRange(ArrayPayload* source, ZDObjectBase* owner, int start, int count) {
    if (!source) return nullptr;
    if (count == INT32_MAX) count = source->length;
    if (start < 0) start = 0;
    if (start > source->length) start = source->length;
    if (count < 0) count = 0;
    if (count > source->length - start) count = source->length - start;
    ArrayPayload* copy = Array_Create();
    copy->owner = owner;
    if (!Array_Reserve(copy, count)) return nullptr; // the collector frees the empty copy
    copy->length = count;
    ValueHook_PushLocalRoot(copy->HolderObject());
    for (int i = 0; i < copy->length; ++i) copy->items[i].CopyInit(source->items[start + i]);
    ValueHook_PopLocalRoot();
    if (g_ArrayCopyOnWrite) --source->count;
    return copy;
}

RValue* RValue::ArrayElementForWrite(int index) {
    if (Kind() != VALUE_ARRAY || !pArray) {
        Release();
        v64 = 0;
        flags = 0;
        kind = VALUE_ARRAY;
        pArray = Array_Create();
        pArray->owner = g_ArrayCurrentOwner;
        // Arrays that element writes bring into being grow by half, so that filling one element
        // after another does not reallocate on every write.
        pArray->flags |= ARRAY_FLAG_GROW_BY_HALF;
        ValueHook_WriteBarrier(Array_BarrierParentOrGlobal(), pArray->HolderObject());
    } else if (g_ArrayCopyOnWrite && g_ArrayCurrentOwner != pArray->owner && pArray->count != 1) {
        if (!Array_CopyOnWrite(*this)) return nullptr;
    }
    ArrayPayload* p = pArray;
    if (p->flags & ARRAY_FLAG_IMMUTABLE) Error_Report("Unable to write to immutable array");
    if (index >= p->length) {
        // Filling one element after another mostly lands within the capacity already reserved.
        if (index < p->capacity)
            p->length = index + 1;
        else if (!Array_GrowForWrite(p, index))
            return nullptr;
    }
    return index < 0 ? nullptr : p->items + index;
}

RValue* RValue::ArrayElementForWriteRooted(int index) {
    RValue* element = ArrayElementForWrite(index);
    ValueHook_PushLocalRoot(pArray->HolderObject());
    return element;
}

RValue* RValue::ArrayElementRead(int index) {
    if (Kind() != VALUE_ARRAY || !pArray) {
        Error_Report("trying to index variable that is not an array");
        return this;
    }
    ArrayPayload* p = pArray;
    if (!p->owner) p->owner = g_ArrayCurrentOwner;
    if (index >= 0 && index < p->length) return p->items + index;
    Error_Report("index out of bounds request %d maximum size is %d", index, p->length);
    return nullptr;
}

RValue* RValue::ArrayElementOrNull(int index) {
    if (Kind() == VALUE_UNSET) {
        Error_Report("ARRAY argument is unset");
        return nullptr;
    }
    if (Kind() != VALUE_ARRAY || !pArray || index < 0 || index >= pArray->length) return nullptr;
    return pArray->items + index;
}

bool Array_ReadElement(RValue& result, RValue& source, ZDObjectBase* self, int index, bool forWrite, bool grow) {
    if (index == ARRAY_NO_INDEX) {
        if (Array_IsAccessor(source)) {
            ValueHook_ReadThroughAccessor(result, source, self, ARRAY_NO_INDEX);
        } else {
            if (g_ArrayCopyOnWrite && source.Kind() == VALUE_ARRAY && source.pArray && !source.pArray->owner)
                source.pArray->owner = g_ArrayCurrentOwner;
            result = source;
        }
        return true;
    }
    if (source.Kind() != VALUE_ARRAY) {
        if (!forWrite) {
            if (Array_IsAccessor(source)) {
                // An indexed read of an accessor: its getter takes the index.
                ValueHook_ReadThroughAccessor(result, source, self, index);
            } else {
                Error_Report("trying to index a variable which is not an array");
                result = source;
            }
            return true;
        }
        Array_MakeEmpty(source, Array_IndexedParent());
    }
    ArrayPayload* p = source.pArray;
    if (p && !p->owner) p->owner = g_ArrayCurrentOwner;
    if (index >= 0 && p) {
        if (forWrite && grow && index >= p->length) {
            if (index >= p->capacity && !Array_Reserve(p, static_cast<std::int64_t>(index) + 1)) {
                Array_FillIndexError(index, p->length);
                result = 0;
                return false;
            }
            p->length = index + 1;
        }
        if (g_ArrayCopyOnWrite && forWrite && grow && g_ArrayCurrentOwner != p->owner) {
            ArrayPayload* copy = Array_CreateFromRange(p, g_ArrayCurrentOwner, 0, INT32_MAX);
            if (!copy) { // refused (reported): the variable keeps its array
                result = 0;
                return false;
            }
            source.pArray = p = copy;
            ValueHook_WriteBarrier(Array_IndexedParent(), p->HolderObject());
        }
        if (index < p->length) {
            RValue& element = p->items[index];
            if (!forWrite) {
                if (Array_IsAccessor(element))
                    ValueHook_ReadThroughAccessor(result, element, self, ARRAY_NO_INDEX);
                else
                    result = element;
                g_ArrayLastHolder = nullptr;
                return true;
            }
            if (element.Kind() != VALUE_ARRAY) Array_MakeEmpty(element, p->HolderObject());
            result.Release();
            result.InitPtr(&element);
            result.flags = g_ArrayRefToken;
            g_ArrayLastHolder = p->HolderObject();
            return true;
        }
    }
    Array_FillIndexError(index, source.Kind() == VALUE_ARRAY && p ? p->length : 0);
    result = 0;
    return false;
}

void Array_WriteElement(RValue& array, const RValue& element, ZDObjectBase* self, int index) {
    const bool isArray = array.Kind() == VALUE_ARRAY;
    if ((!isArray && index == ARRAY_NO_INDEX) || Array_IsAccessor(array)) {
        ValueHook_WriteThroughAccessor(array, element, self);
        return;
    }
    if (isArray && index == ARRAY_NO_INDEX) {
        array = element;
        return;
    }
    if (isArray && !array.pArray) {
        array.pArray = Array_Create();
        ValueHook_WriteBarrier(ValueHook_PeekLocalRoot(), array.pArray->HolderObject());
    } else if (isArray) {
        if (g_ArrayCopyOnWrite && !Array_CopyOnWrite(array)) return;
    } else {
        // The element may be the value being replaced: keep a copy across the release.
        RValue keep;
        keep.CopyInit(element);
        Array_MakeEmpty(array, ValueHook_PeekLocalRoot());
        ArrayPayload* p = array.pArray;
        p->flags |= ARRAY_FLAG_GROW_BY_HALF;
        if (!p->owner) p->owner = g_ArrayCurrentOwner;
        Array_StoreIntoPayload(p, keep, self, index);
        keep.Release();
        return;
    }
    ArrayPayload* p = array.pArray;
    if (!p->owner) p->owner = g_ArrayCurrentOwner;
    Array_StoreIntoPayload(p, element, self, index);
}

void Array_StoreElement(RValue& array, const RValue& element, ZDObjectBase* self, int index) {
    if (array.Kind() != VALUE_ARRAY) return;
    if (!array.pArray) {
        array.pArray = Array_Create();
        ValueHook_WriteBarrier(ValueHook_PeekLocalRoot(), array.pArray->HolderObject());
    }
    Array_StoreIntoPayload(array.pArray, element, self, index);
}
