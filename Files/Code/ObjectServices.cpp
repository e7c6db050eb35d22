/*
 * Builds and reads native accessor objects, keeps the three shared prototypes and gives the object
 * model its operations on single values. An accessor carries target, getter and setter as plain
 * pointers in slots 0 to 2, written by ObjectServices_CreateProperty and read back by
 * ObjectServices_ReadProperty. The prototypes are made on first request and stay in file statics
 * until ObjectServices_ForgetPrototypes clears them. Cloning members and reading a property follow
 * an object or array with a write barrier, because the value operations raise none themselves.
 */
#include "Files/Code/ObjectServices.h"

#include "Files/Code/JSObject.h"

#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"

namespace {
ZDObjectBase* s_rootPrototype = nullptr;
ZDObjectBase* s_methodPrototype = nullptr;
ZDObjectBase* s_instancePrototype = nullptr;

void ObjectServices_SetPtrMember(ZDObjectBase* object, std::int32_t slot, void* pointer) {
    RValue* cell = object->FindOrAddSlot(slot);
    cell->ptr = pointer;
    // Zero flags mark the pointer as not owned, so releasing the cell does not delete the target
    // or a function. An earlier counted value in the cell is not released here;
    // ObjectServices_CreateProperty writes to a new object.
    cell->flags = 0;
    cell->kind = VALUE_PTR;
}

// An absent slot, a cell of another kind and a stored null all come back as null, so callers need
// one test.
void* ObjectServices_PtrMember(ZDObjectBase* object, std::int32_t slot) {
    RValue* cell = object->FindSlot(slot);
    return cell && cell->Kind() == VALUE_PTR ? cell->ptr : nullptr;
}
} // namespace

ZDObjectBase* ObjectServices_CreateProperty(ZDObjectBase* target, ObjectPropertyFunction getter,
                                            ObjectPropertyFunction setter) {
    ZDObjectBase* property = ZDObjectBase_New(3, VALUE_UNSET, OBJECT_KIND_PROPERTY);
    property->m_pClassName = "Property";
    property->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    Object_SetDefaultHooks(property);
    ObjectServices_SetPtrMember(property, 0, target);
    ObjectServices_SetPtrMember(property, 1, reinterpret_cast<void*>(getter));
    ObjectServices_SetPtrMember(property, 2, reinterpret_cast<void*>(setter));
    // The target is held as a raw pointer; the barrier keeps a younger target remembered.
    GC_WriteBarrier(property, target);
    return property;
}

void ObjectServices_SetDefaultHooks(ZDObjectBase* object) {
    Object_SetDefaultHooks(object);
}

void ObjectServices_SetGetOwnHook(ZDObjectBase* object) {
    object->m_getOwnProperty = Object_GetOwnPropertyDefault;
}

void ObjectServices_ReadProperty(RValue* result, ZDObjectBase* self, ZDObjectBase* property, std::int32_t index) {
    ZDObjectBase* target = static_cast<ZDObjectBase*>(ObjectServices_PtrMember(property, 0));
    auto getter = reinterpret_cast<ObjectPropertyFunction>(ObjectServices_PtrMember(property, 1));
    // A property made without a target acts on the object it is read through.
    if (!target) target = self;
    if (!target) {
        Error_Report("Dynamically bound property called with NULL self");
        return;
    }
    if (!getter) {
        Error_Report("Unable to get property");
        return;
    }
    // Reading through a prototype runs no getter and leaves result as the caller set it.
    if (target->m_objectKind == OBJECT_KIND_PROTOTYPE) return;
    RValue argument{};
    // The index is passed even when there is none: 0x80000000 reaches the getter as the 64-bit
    // value -2147483648.
    argument.v64 = index;
    argument.kind = VALUE_INT64;
    RValue* arguments[1] = {&argument};
    getter(reinterpret_cast<CInstance*>(target), reinterpret_cast<CInstance*>(target), *result, 1, arguments);
    std::uint32_t kind = result->Kind();
    // The returned object is reported against the current local root. An array payload is
    // represented by its holder.
    if (kind == VALUE_ARRAY)
        GC_WriteBarrier(GC_PeekLocalRoot(), ObjectValue_ArrayHolder(result));
    else if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR)
        GC_WriteBarrier(GC_PeekLocalRoot(), result->pObject);
}

int ObjectServices_CallBound(ZDObjectBase* self, RValue* result, const RValue* method) {
    return Method_CallBound(reinterpret_cast<CInstance*>(self), result, *method, 0, nullptr);
}

ZDObjectBase* ObjectServices_RootPrototype() {
    if (!s_rootPrototype) {
        s_rootPrototype = Object_InitBasePrototypes();
        GC_PinObject(s_rootPrototype);
    }
    return s_rootPrototype;
}

ZDObjectBase* ObjectServices_MethodPrototype() {
    if (!s_methodPrototype) {
        s_methodPrototype = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
        s_methodPrototype->m_pClassName = "[[Method]]";
        GC_PinObject(s_methodPrototype);
        s_methodPrototype->m_getOwnProperty = Object_GetOwnPropertyDefault;
        Prototype_AddToString(s_methodPrototype, Method_DefaultToString);
    }
    return s_methodPrototype;
}

ZDObjectBase* ObjectServices_InstancePrototype() {
    if (!s_instancePrototype) {
        s_instancePrototype = Method_NewFunctionObject();
        s_instancePrototype->m_getOwnProperty = Object_GetOwnPropertyDefault;
        s_instancePrototype->m_pClassName = "[[Instance]]";
    }
    return s_instancePrototype;
}

// Unpins the prototypes and clears the pointers, so the next request builds new ones instead of
// returning freed objects.
void ObjectServices_ForgetPrototypes() {
    if (s_rootPrototype) GC_UnpinObject(s_rootPrototype);
    if (s_methodPrototype) GC_UnpinObject(s_methodPrototype);
    if (s_instancePrototype) GC_UnpinObject(s_instancePrototype);
    s_rootPrototype = nullptr;
    s_methodPrototype = nullptr;
    s_instancePrototype = nullptr;
}

void ObjectServices_CloneMembers(ZDObjectBase* target, const ZDObjectBase* source) {
    if (!source->m_pMembers) return;
    source->m_pMembers->ForEach([target](std::int32_t slot, RValue* value) {
        RValue* cell = target->FindOrAddSlot(slot);
        // Cloning an object into itself meets the same cell, and releasing it would destroy the
        // value about to be copied.
        if (cell == value) return;
        ObjectValue_Release(cell);
        ObjectValue_CopyRetain(cell, value);
        std::uint32_t kind = cell->Kind();
        if (kind == VALUE_ARRAY)
            GC_WriteBarrier(target, ObjectValue_ArrayHolder(cell));
        else if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR)
            GC_WriteBarrier(target, cell->pObject);
    });
}

// ---------------------------------------------------------------------------------------------
// Value operations

void ObjectValue_Release(RValue* value) {
    if (value->NeedsRelease()) value->ReleaseCounted();
}

void ObjectValue_CopyRetain(RValue* dest, const RValue* source) {
    // Nothing in dest is released, so a caller replacing a live value calls ObjectValue_Release
    // first, as ObjectServices_CloneMembers does.
    dest->CopyInit(*source);
}

void ObjectValue_SetString(RValue* dest, const char* text) {
    // dest is treated as unused storage: it gets a defined state for SetString, and an earlier
    // counted value is not released here.
    dest->InitUnset();
    dest->SetString(text);
}

// The kind is not checked, so the caller must know that the payload is an array.
ZDObjectBase* ObjectValue_ArrayHolder(const RValue* value) {
    return value->pArray ? value->pArray->holder : nullptr;
}
