// Calling through values: method values, accessors, arguments objects and statics objects.
#include "Files/Code/MethodCall.h"

#include <algorithm>

#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/ExtensionLink.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Script/Script.h"
#include "Platform/MemoryManager.h"

namespace {
// Keeps self from the collector for the length of a native or compiled call, on every exit.
struct LocalRootScope {
    explicit LocalRootScope(ZDObjectBase* object) { GC_PushLocalRoot(object); }
    // The pop takes one root off the top of the stack and does not name the object, so scopes and
    // bare GC_PushLocalRoot calls must nest strictly, last pushed first popped.
    ~LocalRootScope() { GC_PopLocalRoots(1); }
};

// The two casts below change only the static type and leave the address as it is, so null stays
// null.
ZDObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<ZDObjectBase*>(instance);
}
CInstance* AsInstance(ZDObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}

// The null test comes before ObjectKind() because a value can be of object kind and still carry no
// object.
bool IsMethod(const RValue& value) {
    return value.Kind() == VALUE_OBJECT && value.pObject && value.pObject->ObjectKind() == OBJECT_KIND_METHOD;
}

// The compiled-script convention takes pointers to the values.
void CallCompiled(CompiledScript function, CInstance* self, CInstance* other, RValue* result, int argc, RValue* args) {
    RValue* local[16];
    void* heap = nullptr;
    RValue** pointers = local;
    // Up to 16 arguments use the stack array; a call with 17 takes a heap block of 17 pointers.
    if (argc > 16) {
        heap = QF_ALLOC_RAW(sizeof(RValue*) * static_cast<unsigned>(argc));
        if (!heap) return; // refused (reported): the call is not made
        pointers = static_cast<RValue**>(heap);
    }
    // The block is freed by a destructor, so it is also released when the called function leaves
    // by a C++ exception. With the stack array in use, `block` is null and nothing is freed.
    struct FreeScope {
        void* block;
        ~FreeScope() {
            if (block) QF_FREE(block);
        }
    } freeScope{heap};
    // The pointers lead to the caller's own values, not to copies: a callee that writes through
    // one changes `args`.
    for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
    function(self, other, *result, argc, pointers);
}

void* PtrMember(ZDObjectBase* object, std::int32_t slot) {
    RValue* cell = object->FindSlot(slot);
    // A missing slot, a cell of another kind and a stored null pointer all come back as null, so
    // callers treat them alike.
    return cell && cell->Kind() == VALUE_PTR ? cell->ptr : nullptr;
}
} // namespace

int ScriptRef_Invoke(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int argc, RValue* args) {
    // The first holder that can run wins: byte code, native function, compiled function, extension
    // index. A script without byte code falls through to the others. When none applies, `result`
    // keeps what the caller put there, so callers initialise it beforehand.
    if (method->m_pScript && method->m_pScript->GetCode() && method->m_pScript->GetCode()->bytecode) {
        LocalRootScope root(AsObject(self));
        CCode_Run(method->m_pScript->GetCode(), self, other, result, nullptr, argc, args);
    } else if (method->m_pNativeFunction) {
        LocalRootScope root(AsObject(self));
        method->m_pNativeFunction(*result, self, other, argc, args);
    } else if (method->m_pCompiledFunction) {
        LocalRootScope root(AsObject(self));
        CallCompiled(method->m_pCompiledFunction, self, other, result, argc, args);
    } else if (method->m_extensionIndex >= 0) {
        Extension_CallFunction(self, other, method->m_extensionIndex, argc, args, result);
    }
    return PendingException.unwinding ? 2 : 0;
}

int Method_CallBound(CInstance* self, RValue* result, const RValue& method, int argc, RValue* args) {
    if (!IsMethod(method)) return 1;
    CScriptRef* ref = static_cast<CScriptRef*>(method.pObject);
    // A method bound to A and called with self B runs with self A and other B; unbound, it runs
    // with B as both.
    CInstance* runSelf = ref->m_boundSelf.Kind() == VALUE_OBJECT ? AsInstance(ref->m_boundSelf.pObject) : self;
    return ScriptRef_Invoke(runSelf, self, result, ref, argc, args);
}

int Method_CallWithOther(CInstance* self, CInstance* other, RValue* result, const RValue& method, int argc,
                         RValue* args) {
    if (!IsMethod(method)) return 1;
    CScriptRef* ref = static_cast<CScriptRef*>(method.pObject);
    // With self B and other C, an unbound method runs as (B, C), while one bound to A runs as (A,
    // B) and C is dropped.
    if (ref->m_boundSelf.Kind() == VALUE_OBJECT)
        return ScriptRef_Invoke(AsInstance(ref->m_boundSelf.pObject), self, result, ref, argc, args);
    return ScriptRef_Invoke(self, other, result, ref, argc, args);
}

// ---------------------------------------------------------------------------------------------
// Property descriptors

namespace {
// Runs one accessor function (member `which` of a descriptor) with self as self and other.
void Accessor_Run(CInstance* self, RValue* result, const RValue& function, int argc, RValue* args) {
    // Literal properties hold their functions as accessor-kind values; both kinds carry the object.
    if ((function.Kind() != VALUE_OBJECT && function.Kind() != VALUE_ACCESSOR) || !function.pObject) return;
    ZDObjectBase* object = function.pObject;
    // A method object is served by its native function. One that holds neither a native function
    // nor a script goes on to the member lookup below, as objects of other kinds do.
    if (object->ObjectKind() == OBJECT_KIND_METHOD) {
        CScriptRef* ref = static_cast<CScriptRef*>(object);
        if (ref->m_pNativeFunction) {
            LocalRootScope root(AsObject(self));
            ref->m_pNativeFunction(*result, self, self, argc, args);
            return;
        }
        // A byte-code accessor: none exist in a compiled program.
        if (ref->m_pScript) return;
    }
    // Function objects that are not methods carry their native code as a pointer member under this
    // name. Such code gets a null `other`, unlike the method path above; without the member, the
    // result stays untouched.
    RValue* native = object->FindMember("[[Call_Cpp_Builtin]]");
    if (native && native->Kind() == VALUE_PTR && native->ptr) {
        LocalRootScope root(AsObject(self));
        auto call = reinterpret_cast<BuiltinFunction>(native->ptr);
        call(*result, self, nullptr, argc, args);
    }
}
} // namespace

void Accessor_InvokeGetter(CInstance* self, RValue* result, const RValue& descriptor) {
    // A value that is no accessor descriptor leaves `result` as it was, whereas a descriptor
    // without a getter gives undefined.
    if (descriptor.Kind() != VALUE_OBJECT || !descriptor.pObject ||
        descriptor.pObject->ObjectKind() != OBJECT_KIND_ACCESSOR)
        return;
    RValue* getter = descriptor.pObject->FindSlot(0);
    if (!getter || getter->Kind() == VALUE_UNSET) {
        // The old content is released before it is overwritten, so `result` must hold an
        // initialised value on entry.
        result->Release();
        result->InitUndefined();
        return;
    }
    Accessor_Run(self, result, *getter, 0, nullptr);
}

void Accessor_InvokeSetter(CInstance* self, const RValue& value, RValue& descriptor) {
    if (descriptor.Kind() != VALUE_OBJECT || !descriptor.pObject ||
        descriptor.pObject->ObjectKind() != OBJECT_KIND_ACCESSOR)
        return;
    RValue* setter = descriptor.pObject->FindSlot(1);
    if (!setter || setter->Kind() == VALUE_UNSET) {
        // Writing a descriptor without a setter leaves the written value undefined.
        descriptor.kind = VALUE_UNDEFINED;
        return;
    }
    RValue discarded;
    discarded.InitUndefined();
    // The setter works on a copy, so assigning to its argument cannot alter the caller's constant
    // value.
    RValue argument = value;
    Accessor_Run(self, &discarded, *setter, 1, &argument);
    // A setter may still return something; releasing it here drops any reference that the result
    // carries.
    discarded.Release();
}

// ---------------------------------------------------------------------------------------------
// Native accessors

ZDObjectBase* Property_Create(ZDObjectBase* target, CompiledScript getter, CompiledScript setter) {
    return ObjectServices_CreateProperty(target, getter, setter);
}

void Property_Read(ZDObjectBase* self, ZDObjectBase* property, std::int32_t index, RValue* result) {
    ObjectServices_ReadProperty(result, self, property, index);
}

void Property_Write(ZDObjectBase* self, ZDObjectBase* property, std::int32_t index, const RValue& value) {
    // Missing target and setter slots are added as null pointers, so even a write that fails below
    // can leave the property with new members.
    if (!property->FindSlot(0)) property->FindOrAddSlot(0)->InitPtr(nullptr);
    if (!property->FindSlot(2)) property->FindOrAddSlot(2)->InitPtr(nullptr);
    auto setter = reinterpret_cast<CompiledScript>(PtrMember(property, 2));
    if (!setter) {
        Error_Report("Unable to set property");
        return;
    }
    ZDObjectBase* target = static_cast<ZDObjectBase*>(PtrMember(property, 0));
    // A property without a fixed target acts on the object it is written through.
    if (!target) target = self;
    if (!target) {
        Error_Report("Dynamically bound property called with NULL self");
        return;
    }
    RValue argument = value;
    RValue indexValue;
    indexValue.InitInt64(index);
    RValue* arguments[2] = {&argument, &indexValue};
    RValue discarded;
    discarded.InitUndefined();
    setter(AsInstance(target), AsInstance(target), discarded, 1, arguments);
    discarded.Release();
}

// ---------------------------------------------------------------------------------------------
// Arguments objects and prototypes

void Args_Build(RValue* out, ZDObjectBase* function, int argc, RValue* args, bool suppressCallee) {
    StructPrototype_Init(out);
    ZDObjectBase* arguments = out->pObject;
    // Everything below can allocate, so the new object is rooted first and stays rooted until the
    // last pop.
    GC_PushLocalRoot(arguments);
    arguments->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    Object_SetDefaultHooks(arguments);
    arguments->m_pClassName = "Arguments";
    arguments->SetMemberInt("length", argc, 6);
    // The storage has room for every declared parameter even when fewer were passed.
    int declared = 0;
    if (function) {
        RValue length;
        length.InitUndefined();
        Object_GetPropertyFromChain(function, &length, "length");
        // A "length" that is not numeric leaves the declared count at 0, and the storage is then
        // sized by `argc` alone.
        if (length.Kind() == VALUE_REAL || length.Kind() == VALUE_INT32 || length.Kind() == VALUE_INT64)
            declared = static_cast<int>(length.AsReal());
        length.Release();
    }
    // With three declared parameters and one argument passed, the storage is made for 3 and only
    // slot 0 is filled; "length" still says 1.
    ZDObjectBase* storage = ZDObjectBase_New(std::max(declared, argc), VALUE_UNSET, OBJECT_KIND_STRUCT);
    arguments->SetSlotObject(1, storage, 0);
    // The barrier follows the store, telling the collector of the new link from the arguments
    // object to its storage.
    GC_WriteBarrier(arguments, storage);
    GC_PushLocalRoot(storage);
    // Slots are filled from the highest index down: three arguments go to 2, 1, 0, and with `argc`
    // 0 the loop does not run.
    for (int i = argc - 1; i >= 0; --i) {
        RValue* cell = storage->FindOrAddSlot(i);
        *cell = args[i];
        // Set after the copy, so the attribute bits do not depend on those of the passed value.
        cell->flags = 7;
    }
    // This drops the storage's root only; the arguments object must stay rooted while "callee" is
    // defined.
    GC_PopLocalRoots(1);
    if (!suppressCallee && function) {
        RValue callee;
        callee.InitObject(function);
        callee.flags = 6;
        // The object's own define hook takes precedence; the default definition runs only when
        // none is installed.
        if (arguments->m_defineOwnProperty)
            arguments->m_defineOwnProperty(arguments, "callee", &callee, 0);
        else
            Object_DefineProperty(arguments, "callee", callee, false);
    }
    // From here on the caller must keep `out` reachable.
    GC_PopLocalRoots(1);
}

ZDObjectBase* Object_InitBasePrototypes() {
    // Its callers store and pin the result as the one root prototype; nothing is kept here.
    ZDObjectBase* prototype = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    StructPrototype_Prepare(prototype);
    return prototype;
}

ZDObjectBase* Method_NewFunctionObject() {
    ZDObjectBase* statics = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    statics->m_pClassName = "[[Method]]";
    statics->SetPrototype(ObjectServices_RootPrototype());
    statics->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    // The object is handed back as a bare pointer, so the pin is what keeps it alive between
    // collections until something refers to it.
    GC_PinObject(statics);
    return statics;
}
