// Bodies of the value layer's hooks into its neighbours: each forwards to the neighbour that owns
// the fact.
#include "Files/Code/ValueHooks.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ShellHooks.h"
#include "Files/Code/StackTrace.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/InstanceLinks.h"
#include "Platform/MemoryManager.h"

// ---- Collector

ZDObjectBase* ValueHook_PeekLocalRoot() {
    return GC_PeekLocalRoot();
}
void ValueHook_PushLocalRoot(ZDObjectBase* object) {
    GC_PushLocalRoot(object);
}
// Takes off exactly one entry, so each ValueHook_PushLocalRoot needs a pop of its own, in reverse
// order of the pushes.
void ValueHook_PopLocalRoot() {
    GC_PopLocalRoots(1);
}
void ValueHook_WriteBarrier(ZDObjectBase* parent, ZDObjectBase* child) {
    if (child) GC_WriteBarrier(parent, child);
}
void ValueHook_WriteBarrierAt(ZDObjectBase* parent, ZDObjectBase* child, const RValue* slot) {
    if (child) GC_WriteBarrierAt(parent, child, slot);
}
void ValueHook_NoteDroppedReference(ZDObjectBase* object) {
    if (object) GC_NoteDroppedReference(object);
}
ZDObjectBase* ValueHook_GlobalObject() {
    return GC_GetGlobalObject();
}

ArrayPayload* ValueHook_NewArrayPayload() {
    // The holder makes its record (or ends the process when it cannot).
    return (new GCArrayThing())->m_pPayload;
}

ZDObjectBase* ArrayPayload::HolderObject() const {
    return holder;
}

// ---- Objects

int ValueHook_ObjectKind(const ZDObjectBase* object) {
    return object ? object->ObjectKind() : -1;
}

std::int32_t ValueHook_InstanceId(const ZDObjectBase* object) {
    // The kind is checked before Object_AsInstance, since only an instance has an id to read; null
    // and other kinds give -1.
    if (!object || object->ObjectKind() != OBJECT_KIND_INSTANCE) return -1;
    return Instance_GetId(Object_AsInstance(const_cast<ZDObjectBase*>(object)));
}

namespace {
// A member by name, looked up through the prototype chain.
RValue* ValueHook_FindInChain(ZDObjectBase* object, const char* name) {
    for (ZDObjectBase* o = object; o; o = o->m_pPrototype) {
        RValue* member = o->FindMember(name);
        // An unset member does not hide one of the same name further up: the search goes on to the
        // prototype.
        if (member && member->Kind() != VALUE_UNSET) return member;
    }
    return nullptr;
}
} // namespace

// False covers three cases: no toString in the chain, a member that cannot be called, and a call
// that returned nonzero.
bool ValueHook_CallToString(ZDObjectBase* object, RValue& result) {
    RValue* member = ValueHook_FindInChain(object, "toString");
    if (!member || !JS_IsCallable(*member)) return false;
    return ObjectServices_CallBound(object, &result, member) == 0;
}

void ValueHook_ReadThroughAccessor(RValue& result, const RValue& slot, ZDObjectBase* self, std::int32_t index) {
    if (slot.Kind() == VALUE_OBJECT && slot.pObject && slot.pObject->ObjectKind() == OBJECT_KIND_PROPERTY) {
        // The old value is let go and undefined put in its place before the getter runs, so result
        // is valid even if the getter writes nothing. It must therefore arrive initialised.
        result.Release();
        result.InitUndefined();
        ObjectServices_ReadProperty(&result, self, slot.pObject, index);
        return;
    }
    result = slot;
}

// A native accessor in the slot takes the write through its setter; anything else is assigned.
void ValueHook_WriteThroughAccessor(RValue& slot, const RValue& value, ZDObjectBase* self) {
    if (slot.Kind() == VALUE_OBJECT && slot.pObject && slot.pObject->ObjectKind() == OBJECT_KIND_PROPERTY) {
        // The index passed is INT_MIN, the value that c_weak_ref_callback takes to mean that no
        // element was asked for.
        Property_Write(self, slot.pObject, static_cast<std::int32_t>(0x80000000u), value);
        return;
    }
    slot = value;
}

// Asset names belong to the resource tables above the core.
const char* ValueHook_AssetName(std::uint32_t typeCode, std::int32_t index) {
    // The top byte marks the code as an asset reference, and its low 24 bits are passed on as the
    // type of asset; a negative index names nothing.
    if ((typeCode >> 24) != (REFTYPE_ASSET_BASE >> 24) || index < 0) return nullptr;
    return ShellHook_AssetName(static_cast<int>(typeCode & 0xFFFFFF), index);
}

// ---- Registry, call stack and nursery

const char* ValueHook_CurrentBuiltinName() {
    return Function_CurrentEntry ? Function_CurrentEntry->name : nullptr;
}

bool ValueHook_ScriptPosition(const char** name, int* line) {
    // With no record on the stack, name and line are left as they were, so callers must test the
    // result first.
    if (!g_StackTraceHead) return false;
    *name = g_StackTraceHead->name;
    *line = g_StackTraceHead->line;
    return true;
}

void* ValueHook_NurseryAlloc(std::size_t bytes) {
    return Nursery_Alloc(bytes ? bytes : 1);
}

void ValueHook_StringLock() {
    MemoryManagerMutex_Lock();
}
void ValueHook_StringUnlock() {
    MemoryManagerMutex_Unlock();
}

// ---- Exceptions and calls

// A method value, or a value that names a valid function id.
bool ValueHook_IsCallable(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_OBJECT:
            return value.pObject && value.pObject->ObjectKind() == OBJECT_KIND_METHOD;
        case VALUE_REF:
            // The upper 32 bits carry the reference type and the lower 32 the function id; both
            // must fit.
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.v64) >> 32) == REFTYPE_SCRIPT &&
                   Function_IsValidId(static_cast<std::int32_t>(value.v64));
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            // Plain numbers count as function ids after conversion: a real 5.0 is callable exactly
            // when 5 is a valid id.
            return Function_IsValidId(value.ToInt32());
        default:
            return false;
    }
}

// The handler gets a pointer to a local copy, so a write to its argument slot does not replace the
// caller's value. The copy is released once the call returns.
void ValueHook_CallHandler(const RValue& handler, RValue& result, const RValue& argument) {
    RValue arg;
    arg.CopyInit(argument);
    RValue* argv[1] = {&arg};
    auto* global = reinterpret_cast<CInstance*>(GC_GetGlobalObject());
    Method_Call(global, global, result, 1, handler, argv);
    arg.Release();
}

void ValueHook_ClearPendingException() {
    PendingException.pending = false;
}

const char* ValueHook_ClassName(ZDObjectBase* object) {
    return object ? object->m_pClassName : nullptr;
}

bool ValueHook_GetMember(ZDObjectBase* object, const char* name, RValue& out) {
    RValue* member = ValueHook_FindInChain(object, name);
    if (!member) return false;
    // The slot is assigned as it stands: a member holding an accessor yields the accessor object,
    // not what its getter would give. When the member is missing, out is not touched.
    out = *member;
    return true;
}

const char* ValueHook_FunctionName(ZDObjectBase* function) {
    // The kind test comes first because m_pName belongs to CScriptRef and the cast does not check
    // the type itself.
    if (!function || function->ObjectKind() != OBJECT_KIND_METHOD) return nullptr;
    return static_cast<CScriptRef*>(function)->m_pName;
}

// A suppressed interpreter error ends the run of its context.
void ValueHook_StopVMContext(VMContext* context) {
    if (context) context->stopped = true;
}

bool ValueHook_MethodFromIndex(std::int32_t index, RValue& out) {
    return Method_FromFunctionId(index, &out);
}
