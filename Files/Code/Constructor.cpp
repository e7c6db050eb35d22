/*
 * Builds script objects and answers type questions about values. Construction with `new` first
 * puts an empty struct in the result, finds the method behind the first argument, gives the struct
 * that method's statics as prototype and then runs the method with the struct as self. A shared
 * permission counter is 1 meanwhile, which is how the direct-call check tells `new` from a plain
 * call. Objects being worked on are held as local roots, so each push must keep its matching pop.
 * The two array builders share one helper and differ in the order of their stores.
 */
#include "Files/Code/Constructor.h"

#include "Files/Code/Array.h"
#include "Files/Code/CallStack.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Script/Script.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"

#include <cstdarg>
#include <cstring>
#include <vector>

std::int32_t g_ConstructPermission = 0;

// Lowers the counter, tests it and puts it back, so the check itself uses nothing up. With the
// counter at 1 the test sees 0 and allows the call; at 0 it sees -1 and reports.
bool Constructor_CheckCall() {
    bool allowed = --g_ConstructPermission >= 0;
    if (!allowed) Error_Report("calling a constructor directly - constructors should only be called using new");
    ++g_ConstructPermission;
    return allowed;
}

namespace {
// The address is reused without adjustment, so this holds only while the object base lies at the
// very start of an instance. Null stays null.
ZDObjectBase* CtorAsObj(CInstance* instance) {
    return reinterpret_cast<ZDObjectBase*>(instance);
}
// The result need not be a real instance: F_NewQFLObject passes a fresh struct as self this way.
CInstance* CtorAsInst(ZDObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}

// Restores the construct permission counter and pops the local root on every exit.
struct ConstructScope {
    // Kept per scope because constructors nest: an inner `new` sets the counter to 1 again and
    // must hand back the value the outer one was running with.
    std::int32_t saved;
    explicit ConstructScope(ZDObjectBase* root) : saved(g_ConstructPermission) {
        GC_PushLocalRoot(root);
        g_ConstructPermission = 1;
    }
    ~ConstructScope() {
        GC_PopLocalRoots(1);
        g_ConstructPermission = saved;
    }
    ConstructScope(const ConstructScope&) = delete;
    ConstructScope& operator=(const ConstructScope&) = delete;
};

// The constructor named by a script index: the global member of the script's name, made once with
// `method` when absent. Unset when there is no such script.
void ConstructorFromScriptIndex(int c, RValue* out) {
    // Set before any test, so each early return below leaves an unset value, which the caller then
    // refuses as not being a function.
    out->InitUnset();
    if (c < FUNCTION_ID_SCRIPT_BASE) return;
    CScript* script = Script_Get(c - FUNCTION_ID_SCRIPT_BASE);
    if (!script || !script->name || !g_GlobalObject) return;
    const char* name = script->name;
    // Only names that carry the compiled prefix lose it.
    static const char kPrefix[] = "qfl_Script_";
    // "qfl_Script_Foo" becomes "Foo": sizeof counts the terminating zero, so 11 characters are
    // compared and skipped. The shortened name serves both the lookup and the store below.
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0) name += sizeof kPrefix - 1;
    if (RValue* member = g_GlobalObject->FindMember(name); member && member->Kind() != VALUE_UNSET) {
        *out = RValue(*member);
        return;
    }
    RValue methodArgs[2];
    methodArgs[0].InitObject(nullptr);
    methodArgs[1].InitNumber(c);
    RValue made;
    made.InitUndefined();
    F_Method(made, nullptr, nullptr, 2, methodArgs);
    // Only a real method object is stored under the name. Later calls with the same script then
    // find it above, and every `new` of that script shares one method and its statics.
    if (made.Kind() == VALUE_OBJECT) g_GlobalObject->SetMemberValue(name, &made, 7);
    *out = RValue(made);
    made.Release();
}

// Fills a new array from pointers to values. Value i goes to index i in both directions; lastFirst
// changes just the order in which the elements are stored.
void ArrayFromValues(RValue& result, ZDObjectBase* self, int count, RValue* const* values, bool lastFirst) {
    result.Release();
    result.InitUnset();
    result.kind = VALUE_ARRAY;
    result.pArray = Array_Create();
    // The current array owner is global state: it is cleared for the stores and put back at the
    // end, so the code that called this sees its own owner again.
    ZDObjectBase* owner = Array_GetCurrentOwner();
    Array_SetCurrentOwner(nullptr);
    GC_PushLocalRoot(self);
    if (lastFirst) {
        ++result.pArray->count;
        for (int i = count - 1; i >= 0; --i) Array_StoreElement(result, *values[i], self, i);
    } else {
        for (int i = 0; i < count; ++i) Array_StoreElement(result, *values[i], self, i);
    }
    GC_PopLocalRoots(1);
    Array_SetCurrentOwner(owner);
}
} // namespace

// args[0] names the constructor, as a method object or a script index, and the rest are its
// arguments. The struct is made before anything is checked, so a refused constructor still leaves
// a plain empty struct in the result.
void F_NewQFLObject(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    result.Release();
    StructPrototype_Init(&result);
    if (argc < 1) return;
    ZDObjectBase* object = result.pObject;
    RValue constructor;
    if (args[0].Kind() == VALUE_OBJECT) {
        constructor = args[0];
    } else if (args[0].Kind() == VALUE_UNSET) {
        // An unset value is singled out before the index path, since it means the name was never
        // defined and deserves a reference error, not a number conversion.
        Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    } else {
        ConstructorFromScriptIndex(args[0].ToInt32(), &constructor);
    }
    if (constructor.Kind() != VALUE_OBJECT || !constructor.pObject ||
        constructor.pObject->ObjectKind() != OBJECT_KIND_METHOD) {
        Error_Report("Trying to construct something that isn't a function");
        return;
    }
    auto* method = static_cast<CScriptRef*>(constructor.pObject);
    if (!method->m_isConstructor) Error_Report("target function for 'new' must be a constructor");
    object->SetPrototype(method->m_pStatics);
    // Must come before the constructor runs: it roots the new struct and opens the permission. Its
    // destructor undoes both even when an error unwinds through this function.
    ConstructScope scope(object);
    // Inside the constructor `other` is the self of the code that used `new`, unless the method is
    // bound to an object, which then takes that place.
    CInstance* other = self;
    if (method->m_boundSelf.Kind() == VALUE_OBJECT && method->m_boundSelf.pObject)
        other = CtorAsInst(method->m_boundSelf.pObject);
    else
        GC_WriteBarrier(method, object);
    if (method->m_pScript && method->m_pScript->name) {
        object->m_pClassName = method->m_pScript->name;
        if (method->m_pStatics) method->m_pStatics->m_pClassName = method->m_pScript->name;
    }
    RValue returned;
    returned.InitUndefined();
    const int n = argc - 1;
    if (method->m_pNativeFunction) {
        method->m_pNativeFunction(returned, CtorAsInst(object), other, n, args + 1);
    } else {
        // Byte code works on copies, so a constructor that assigns to its arguments does not
        // change the caller's values. Native functions get the caller's argument cells directly.
        std::vector<RValue> copies(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) copies[static_cast<std::size_t>(i)].CopyInit(args[1 + i]);
        // Declared after the vector, so it is destroyed first, while the elements still exist. It
        // also runs when the invoked script throws, and leaves each copy undefined so that nothing
        // stays behind to be released twice.
        struct Release {
            std::vector<RValue>& c;
            ~Release() {
                for (RValue& v : c) {
                    v.Release();
                    v.InitUndefined();
                }
            }
        } release{copies};
        ScriptRef_Invoke(CtorAsInst(object), other, &returned, method, n, copies.data());
    }
    // The constructor's own return value is dropped: `new` yields the struct.
    returned.Release();
}

// Constructs through the callback stored in the function object, which fills the result itself.
// When the function is refused, the result is left as it came in.
void F_New(RValue& result, CInstance*, CInstance* other, int argc, RValue* args) {
    if (argc >= 1 && args[0].Kind() == VALUE_OBJECT) {
        ZDObjectBase* function = args[0].pObject;
        if (!function || function->ObjectKind() != OBJECT_KIND_METHOD) {
            Error_Report("Trying to construct something that isn't a function");
            return;
        }
        FunctionConstructCallback construct = FunctionObject_ConstructCallback(function);
        if (!construct) {
            Error_Report("Trying to construct something that does not have a constructor");
            return;
        }
        GC_PushLocalRoot(function);
        // Pops the root on unwinding as well as on a normal return, so the root stack stays
        // balanced.
        struct Pop {
            ~Pop() { GC_PopLocalRoots(1); }
        } pop;
        construct(&result, function, other, argc - 1, args + 1);
        return;
    }
    if (argc >= 1 && args[0].Kind() == VALUE_UNSET) {
        Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    Error_Report("Trying to construct something which isn't an object");
}

void F_NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.Release();
    StructPrototype_Init(&result);
    ZDObjectBase* object = result.pObject;
    GC_PushLocalRoot(object);
    // Arguments come as name, value, name, value. The division drops an unpaired last one: 5
    // arguments make 2 members.
    for (int k = 0; k < argc / 2; ++k) {
        const char* name = args[2 * k].GetStringOrEmpty();
        RValue* cell = object->FindOrAddSlot(Variable_FindOrAddSlot(object, name));
        *cell = args[2 * k + 1];
        // Set after the assignment, so the member ends with these flags whatever the assigned
        // value carried. They are the same flags the cached script methods get.
        cell->flags = 7;
    }
    GC_PopLocalRoots(1);
}

// Makes an accessor object with two cells. A missing argument leaves a zero cell: with one
// argument, the setter is stored and the getter is 0.
void F_NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZDObjectBase* property = ZDObjectBase_New(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR);
    GC_PushLocalRoot(property);
    for (int slot = 0; slot < 2; ++slot) {
        // Slot 0 the getter (argument 1), slot 1 the setter (argument 0).
        const int from = 1 - slot;
        RValue* cell = property->FindOrAddSlot(slot);
        if (from < argc) {
            // Only the raw payload is copied and the kind becomes VALUE_ACCESSOR, so the collector
            // is told of the function object separately by the barrier.
            cell->v64 = args[from].v64;
            if (args[from].Kind() == VALUE_OBJECT && args[from].pObject) GC_WriteBarrier(property, args[from].pObject);
        } else {
            cell->v64 = 0;
        }
        cell->flags = 0;
        cell->kind = VALUE_ACCESSOR;
    }
    GC_PopLocalRoots(1);
    result.Release();
    result.InitObject(property);
}

void F_NewQFLArray(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    std::vector<RValue*> values(static_cast<std::size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) values[static_cast<std::size_t>(i)] = &args[i];
    ArrayFromValues(result, CtorAsObj(self), argc, values.data(), true);
}

// The arguments after count must be exactly `count` pointers to RValue, since va_arg cannot check
// their number or type. The pointers are read in full before out is released.
RValue* Array_MakeLiteral(RValue* out, ZDObjectBase* self, int count, ...) {
    std::vector<RValue*> values(static_cast<std::size_t>(count > 0 ? count : 0));
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = va_arg(ap, RValue*);
    va_end(ap);
    ArrayFromValues(*out, self, count, values.data(), false);
    return out;
}

// The statics of the running byte-code unit (none outside byte code: both then do nothing).
void F_CopyStatic(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ZDObjectBase* mine = g_VMCurrentContext ? VM_Statics(g_VMCurrentContext->code) : nullptr;
    if (!mine || argc < 1) return;
    int parent = Arg_GetInt32(args, 0);
    // Both forms of the parent number lead to the same script: 100007 and 7 each give 7.
    if (parent >= 100000) parent -= 100000;
    CScript* script = Script_Get(parent);
    CCode* code = script ? script->GetCode() : nullptr;
    // Chains the running unit's statics to the parent's. A parent without a statics object leaves
    // the present prototype alone.
    if (code && code->staticsObject) mine->SetPrototype(code->staticsObject);
}
void F_SetStatic(RValue&, CInstance* self, CInstance*, int, RValue*) {
    ZDObjectBase* statics = g_VMCurrentContext ? VM_Statics(g_VMCurrentContext->code) : nullptr;
    if (statics && self) CtorAsObj(self)->SetPrototype(statics);
}

// Clears the argument cell in place, so the variable behind it reads undefined afterwards. It
// drops this one reference and does not touch other holders of the object.
void F_Delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) {
        args[0].Release();
        args[0].InitUndefined();
    }
    result.Release();
    result.InitUndefined();
}

// args[0] is the constructor (right side) and args[1] the value (left side). A missing argument
// counts as unset, and the left side is tested first, so when both are unset its error is the one
// raised.
void F_InstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue unset;
    unset.InitUnset();
    const RValue& constructor = argc > 0 ? args[0] : unset;
    const RValue& value = argc > 1 ? args[1] : unset;
    if (value.Kind() == VALUE_UNSET) {
        Exception_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (constructor.Kind() == VALUE_UNSET) {
        Exception_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    result.Release();
    // False is set before the remaining checks, so every later exit has a valid answer. A null
    // function object gives false without a report.
    result.InitBool(false);
    if (constructor.Kind() != VALUE_OBJECT) {
        Error_Report("Trying to look for instances of something which isn't an object");
        return;
    }
    ZDObjectBase* function = constructor.pObject;
    if (!function) return;
    if (function->ObjectKind() != OBJECT_KIND_METHOD) {
        Error_Report("Trying to find instances of something which isn't a function (2)");
        return;
    }
    FunctionHasInstanceCallback hasInstance = FunctionObject_HasInstanceCallback(function);
    if (!hasInstance) {
        Error_Report("Trying to find instances of something which isn't a function (1)");
        return;
    }
    switch (hasInstance(function, value)) {
        case 2:
            Error_Report("Left-hand side of instanceof is not an object");
            break;
        case 1:
            result.InitBool(true);
            break;
        default:
            break;
    }
}

void F_TypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = "undefined";
    if (argc > 0) {
        const RValue& v = args[0];
        switch (v.Kind()) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_REF:
                text = "number";
                break;
            case VALUE_STRING:
                text = "string";
                break;
            case VALUE_UNDEFINED:
            case VALUE_UNSET:
                text = "undefined";
                break;
            case VALUE_BOOL:
                text = "boolean";
                break;
            case VALUE_OBJECT:
                // Only method objects are functions. A null object pointer is tested first and
                // counts as "object", like the null value.
                text = v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_METHOD ? "function" : "object";
                break;
            case VALUE_NULL:
                text = "object";
                break;
            default:
                text = "[[unknown]]";
                break;
        }
    }
    result.Release();
    result.InitUndefined();
    result.SetString(text);
}

// Kinds that cannot name an instance are sorted out before the conversion at the end, so a string
// or undefined gives null instead of the error ToInt64 would report.
ZDObjectBase* RValue_ResolveInstance(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_OBJECT:
            return value.pObject;
        case VALUE_REF: {
            // The upper 32 bits of a ref hold its type and the lower 32 its index. The unsigned
            // cast keeps the shift free of sign bits. Once the type is accepted, ToInt64 returns
            // just the index.
            auto type = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.v64) >> 32);
            if (type != REFTYPE_ASSET_BASE && type != REFTYPE_INSTANCE) return nullptr;
            break;
        }
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            break;
        default:
            return nullptr;
    }
    return CtorAsObj(Instance_FindForTarget(static_cast<int>(value.ToInt64())));
}

void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Looked up before the result is released, since both steps could touch the same value. With
    // no argument or no match the result is an object value holding null.
    ZDObjectBase* first =
        argc > 0 ? Instance_FirstForTarget(args[0].ToInt32(), CtorAsObj(self), CtorAsObj(other)) : nullptr;
    result.Release();
    result.InitObject(first);
}

// The intrinsic rows of this file are registered with the whole table (Intrinsics_Register).
void Constructor_RegisterFunctions() {
    Function_Add("debug_get_callstack", F_DebugGetCallstack, 0, false);
}
