// Compiled-code calling support: built-ins by id, method and function values, the with-statement,
// instance-target reads, statics objects and the value constructors of compiled code.
#include "Files/Code/CompiledCall.h"

#include "Files/Code/JSObject.h"

#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/ExtensionLink.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/HashMap.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectHashMap.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Code/ShellHooks.h"
#include "Files/Script/Script.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cassert>
#include <cstring>

StackTraceRecord* g_StackTraceHead = nullptr;
int g_NewStructSlotHint = 0;

// ---------------------------------------------------------------------------------------------
// Built-ins by id

namespace {
// A heap block for a call with many arguments, freed on every exit.
struct ArgumentBlock {
    void* block = nullptr;
    ~ArgumentBlock() {
        if (block) QF_FREE(block);
    }
};
} // namespace

RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int id, RValue** argv) {
    // Raw 16-byte copies: the built-in receives values it does not own.
    RValue local[16];
    ArgumentBlock heap;
    RValue* args = local;
    // A built-in of a fixed count reads that many arguments whatever the caller passed: the ones
    // not passed read undefined rather than whatever the stack held.
    const int declared = Function_IsBuiltinId(id) ? g_FunctionTable[id].argc : -1;
    const int slots = declared > argc ? declared : argc;
    if (slots > 16) {
        heap.block = QF_ALLOC_RAW(sizeof(RValue) * static_cast<unsigned>(slots));
        if (!heap.block) { // refused (reported): the call is not made
            result.Release();
            result.InitUndefined();
            return result;
        }
        args = static_cast<RValue*>(heap.block);
    }
    for (int i = 0; i < argc; ++i) {
        // The result is released below, before the built-in reads its raw argument copies: a result
        // that is also an argument would hand the built-in a freed payload.
        assert(argv[i] != &result && "Builtin_Call: the result must be a fresh value, not an argument");
        std::memcpy(static_cast<void*>(&args[i]), argv[i], sizeof(RValue));
    }
    for (int i = argc; i < slots; ++i) args[i].InitUndefined();
    result.Release();
    result.InitUndefined();
    // One unsigned compare: a record left unresolved (-1) must not index the table.
    if (!Function_IsBuiltinId(id)) {
        Error_Report("attempting to call invalid function with script index %d", id);
        return result;
    }
    BuiltinFunctionEntry* entry = &g_FunctionTable[id];
    Function_EntryScope scope(entry);
    entry->function(result, self, other, argc, args);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Function ids and method values

bool Function_IsValidId(int id) {
    if (Function_IsBuiltinId(id)) return true;
    if (id > FUNCTION_ID_EXTENSION_BASE) return Extension_FunctionExists(id - FUNCTION_ID_EXTENSION_BASE);
    if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) return Script_IsValid(id);
    return false;
}

namespace {
CScriptRef* Method_NewRef() {
    return new CScriptRef(g_NewStructSlotHint, VALUE_UNSET);
}

// The statics object of a script entry, created on first use and named after the entry.
ZDObjectBase* Script_StaticsOf(CScript* script) {
    if (!script->staticsObject) {
        script->staticsObject = Method_NewFunctionObject();
        if (script->name) script->staticsObject->m_pClassName = script->name;
    }
    return script->staticsObject;
}

CompiledScript Script_CompiledFunction(CScript* script) {
    if (!script->compiledRow) script->LoadCode();
    return script->compiledRow ? reinterpret_cast<CompiledScript>(script->compiledRow->function) : nullptr;
}

// Fills a fresh method with the function that a valid id names.
void Method_SetFunction(CScriptRef* method, int id) {
    if (Function_IsBuiltinId(id)) {
        method->m_pNativeFunction = g_FunctionTable[id].function;
        method->m_pName = g_FunctionTable[id].name;
    } else if (id > FUNCTION_ID_EXTENSION_BASE) {
        method->m_extensionIndex = id - FUNCTION_ID_EXTENSION_BASE;
    } else if (CScript* script = Script_Get(id - FUNCTION_ID_SCRIPT_BASE)) {
        // With every script compiled, a script's method runs its compiled function directly.
        method->m_pScript = script;
        method->m_pCompiledFunction = Script_CompiledFunction(script);
        method->m_pName = script->name;
        method->m_isConstructor = script->codeIndex < 0;
        ScriptRef_SetStatics(method, Script_StaticsOf(script));
    }
}
} // namespace

bool Method_FromFunctionId(int id, RValue* out) {
    if (!Function_IsValidId(id)) return false;
    CScriptRef* method = Method_NewRef();
    Method_SetFunction(method, id);
    out->Release();
    out->InitObject(method);
    return true;
}

void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    result.Release();
    result.InitUndefined();
    if (argc < 2) return;
    // The object to bind: an object value itself, nothing for undefined; any other value names an
    // instance target as the instance iterator reads it (-1 self, -2 other, -3 the room's first
    // instance, -5 the global object, an object index its first instance, else the instance of
    // that id), -16 standing for no self.
    ZDObjectBase* bind = nullptr;
    const RValue& target = args[0];
    if (target.Kind() == VALUE_OBJECT) {
        bind = target.pObject;
    } else if (target.Kind() != VALUE_UNDEFINED) {
        const std::int32_t id = Arg_GetInt32(args, 0);
        if (id != -16) {
            bind = Instance_FirstForTarget(id, Instance_AsObject(self), Instance_AsObject(other));
            if (!bind) {
                Error_Report("Unable to find instance for id %d", id);
                return;
            }
        }
    }
    const RValue& function = args[1];
    CScriptRef* method = nullptr;
    if (function.Kind() == VALUE_OBJECT) {
        if (!function.pObject || function.pObject->ObjectKind() != OBJECT_KIND_METHOD) return;
        const auto* source = static_cast<const CScriptRef*>(function.pObject);
        // A built-in's or an extension function's method is the same whatever the context.
        if (!source->m_pScript && !source->m_pCompiledFunction) {
            result.InitObject(function.pObject);
            return;
        }
        // A script's: a copy of the method value, rebound.
        method = ScriptRef_Copy(source);
    } else {
        int id = function.ToInt32();
        // A built-in is named by the low 24 bits; past the built-ins, bit 24 names nothing.
        if (id != -1 && Function_IsBuiltinId(id & 0xFFFFFF))
            id &= 0xFFFFFF;
        else if (id & 0x1000000)
            return;
        if (!Function_IsValidId(id)) return;
        method = Method_NewRef();
        Method_SetFunction(method, id);
    }
    ScriptRef_SetBoundSelf(method, bind);
    result.InitObject(method);
}

namespace {
// Every other callee: function ids and script references (made into a method for the call),
// byte-code, native and extension functions, and the errors.
[[gnu::noinline]] RValue& Method_CallGeneral(CInstance* self, CInstance* other, RValue& result, int argc,
                                             const RValue& callee, RValue** argv) {
    RValue made;
    made.InitUndefined();
    const RValue* value = &callee;
    bool fromId = false;
    switch (callee.Kind()) {
        case VALUE_REF:
            if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(callee.v64) >> 32) != REFTYPE_SCRIPT) {
                Error_Report("argument is not a method, unable to call");
                return result;
            }
            [[fallthrough]];
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: {
            int id = callee.Kind() == VALUE_REF ? static_cast<std::int32_t>(callee.v64) : callee.ToInt32();
            if (!Function_IsValidId(id)) {
                Error_Report("attempting to call invalid function with script index %d", id);
                Error_Report("argument is not a method, unable to call");
                return result;
            }
            // Through the built-in `method` with (undefined, id).
            RValue methodArgs[2];
            methodArgs[0].InitUndefined();
            methodArgs[1].InitNumberFromInt(id);
            F_Method(made, self, other, 2, methodArgs);
            value = &made;
            fromId = true;
            break;
        }
        case VALUE_OBJECT:
            break;
        default:
            Error_Report("argument is not a method, unable to call");
            return result;
    }
    if (value->Kind() != VALUE_OBJECT || !value->pObject || value->pObject->ObjectKind() != OBJECT_KIND_METHOD) {
        Error_Report("argument is not a method, unable to call");
        return result;
    }
    CScriptRef* method = static_cast<CScriptRef*>(value->pObject);
    // A method made here lives only for this call: keep it from the collector while it runs.
    struct RootScope {
        ZDObjectBase* object;
        explicit RootScope(ZDObjectBase* o) : object(o) {
            if (object) GC_PushLocalRoot(object);
        }
        ~RootScope() {
            if (object) GC_PopLocalRoots(1);
        }
    } root(fromId ? method : nullptr);

    result.Release();
    result.InitUndefined();
    if (method->m_boundSelf.Kind() == VALUE_OBJECT && method->m_boundSelf.pObject) {
        if (!fromId && ShellHook_MethodCallerIsOther()) other = self;
        self = reinterpret_cast<CInstance*>(method->m_boundSelf.pObject);
    }
    if (method->m_pCompiledFunction) return method->m_pCompiledFunction(self, other, result, argc, argv);

    // Counted copies for the byte-code, native and extension paths.
    RValue local[16];
    ArgumentBlock heap;
    RValue* args = local;
    if (argc > 16) {
        heap.block = QF_ALLOC_RAW(sizeof(RValue) * static_cast<unsigned>(argc));
        if (!heap.block) return result; // refused (reported): the call is not made
        args = static_cast<RValue*>(heap.block);
    }
    for (int i = 0; i < argc; ++i) args[i].CopyInit(*argv[i]);
    struct ReleaseScope {
        RValue* values;
        int count;
        ~ReleaseScope() {
            for (int i = 0; i < count; ++i) values[i].Release();
        }
    } release{args, argc};
    if (method->m_extensionIndex < 0)
        ScriptRef_Invoke(self, other, &result, method, argc, args);
    else
        Extension_CallFunction(self, other, method->m_extensionIndex, argc, args, &result);
    return result;
}
} // namespace

RValue& Method_Call(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee, RValue** argv) {
    // The common call, a method value of a compiled function, without the general path's frame.
    if (callee.Kind() == VALUE_OBJECT && callee.pObject && callee.pObject->ObjectKind() == OBJECT_KIND_METHOD) {
        auto* method = static_cast<CScriptRef*>(callee.pObject);
        if (method->m_pCompiledFunction) {
            result.Release();
            result.InitUndefined();
            if (method->m_boundSelf.Kind() == VALUE_OBJECT && method->m_boundSelf.pObject) {
                if (ShellHook_MethodCallerIsOther()) other = self;
                self = reinterpret_cast<CInstance*>(method->m_boundSelf.pObject);
            }
            return method->m_pCompiledFunction(self, other, result, argc, argv);
        }
    }
    return Method_CallGeneral(self, other, result, argc, callee, argv);
}

// ---------------------------------------------------------------------------------------------
// The with-statement

namespace {
// The gathering list: each instance listed once, at the place of its last addition. The instance
// layer has no link field for it yet, so the list keeps its own order and a pointer index.
struct WithGatherList {
    CInstance** items = nullptr;
    int count = 0;
    int capacity = 0;
    RobinHoodMap<const void*, int, PointerKeyTraits>* positions = nullptr;

    void Add(CInstance* instance) {
        if (!positions) positions = new RobinHoodMap<const void*, int, PointerKeyTraits>(16);
        if (count == capacity) {
            const int grown = capacity ? capacity * 2 : 16;
            auto* more = static_cast<CInstance**>(QF_REALLOC(items, sizeof(CInstance*) * static_cast<unsigned>(grown)));
            if (!more) return; // refused (reported): the statement goes without this instance
            items = more;
            capacity = grown;
        }
        if (int* at = positions->Find(instance)) items[*at] = nullptr; // moves to the end
        items[count] = instance;
        positions->Insert(instance, count);
        ++count;
    }
    // The index keeps the room of the largest list gathered; a statement over a few instances
    // takes its own entries out rather than clearing all of that room (a with over one panel, run
    // in every frame after one over every instance of the room, cleared the whole table each time).
    void Empty() {
        if (positions && positions->Count() > 0) {
            if (positions->Count() * 8 < positions->Capacity()) {
                for (int i = 0; i < count; ++i)
                    if (items[i]) positions->Delete(items[i]);
            } else {
                positions->Clear();
            }
        }
        count = 0;
    }
};
WithGatherList s_withGather;

// Fully created and neither destroyed, deactivated nor pending a deferred destroy.
bool With_Qualifies(CInstance* instance) {
    if (!instance) return false;
    std::uint32_t flags = Instance_GetFlags(instance);
    return (flags & kInstanceCreated) != 0 && (flags & kInstanceNotLive) == 0;
}

bool With_AddIfQualifies(CInstance* instance, void*) {
    if (With_Qualifies(instance)) s_withGather.Add(instance);
    return true;
}

bool With_AddIfOfObject(CInstance* instance, void* context) {
    int wanted = *static_cast<int*>(context);
    if (!With_Qualifies(instance)) return true;
    int objectIndex = Instance_GetObjectIndex(instance);
    if (objectIndex >= 0 && Object_IsOrDescendsFrom(objectIndex, wanted)) s_withGather.Add(instance);
    return true;
}

// Lists of more than the inline entries, kept for the next statement when one ends: a statement
// over the same instances runs in every frame's steps and drawing. Each block's word before the
// list holds its capacity. The statements run on the main thread, as the gathering list does.
struct WithBlocks {
    static constexpr int kKept = 8;
    CInstance** blocks[kKept] = {};
    int count = 0;
};
WithBlocks& With_Kept() {
    static WithBlocks& kept = *new WithBlocks; // outlives every statement, freed with the process
    return kept;
}
std::uintptr_t With_Capacity(CInstance** list) {
    return reinterpret_cast<std::uintptr_t>(list[-1]);
}
CInstance** With_TakeBlock(unsigned entries) {
    WithBlocks& kept = With_Kept();
    for (int i = kept.count - 1; i >= 0; --i) {
        CInstance** list = kept.blocks[i];
        if (With_Capacity(list) < entries) continue;
        kept.blocks[i] = kept.blocks[--kept.count];
        return list;
    }
    unsigned capacity = 16;
    while (capacity < entries) capacity *= 2;
    auto** block = static_cast<CInstance**>(QF_ALLOC(sizeof(CInstance*) * (capacity + 1)));
    if (!block) return nullptr; // refused (reported)
    block[0] = reinterpret_cast<CInstance*>(static_cast<std::uintptr_t>(capacity));
    return block + 1;
}
void With_GiveBackBlock(CInstance** list) {
    WithBlocks& kept = With_Kept();
    if (kept.count < WithBlocks::kKept) {
        kept.blocks[kept.count++] = list;
        return;
    }
    // Full: the smallest kept block goes, so that the larger lists stay served.
    int smallest = 0;
    for (int i = 1; i < kept.count; ++i)
        if (With_Capacity(kept.blocks[i]) < With_Capacity(kept.blocks[smallest])) smallest = i;
    CInstance** out = With_Capacity(list) < With_Capacity(kept.blocks[smallest]) ? list : kept.blocks[smallest];
    if (out != list) kept.blocks[smallest] = list;
    QF_FREE(out - 1);
}

// Copies the gathered instances into the state's block behind the null sentinel; self becomes the
// last gathered, which is visited first.
int With_TakeList(WithLoop* state, CInstance** self, CInstance** other) {
    int visible = 0;
    for (int i = 0; i < s_withGather.count; ++i)
        if (s_withGather.items[i]) ++visible;
    *other = state->savedSelf;
    if (visible == 0) {
        s_withGather.Empty();
        return 0;
    }
    state->list = visible + 1 <= WithLoop::kInlineEntries ? state->inlineList
                                                          : With_TakeBlock(static_cast<unsigned>(visible + 1));
    if (!state->list) { // refused (reported): the statement visits no instance
        s_withGather.Empty();
        return 0;
    }
    state->list[0] = nullptr;
    int n = 1;
    for (int i = 0; i < s_withGather.count; ++i)
        if (s_withGather.items[i]) state->list[n++] = s_withGather.items[i];
    s_withGather.Empty();
    state->cursor = state->list + visible;
    *self = *state->cursor;
    return visible;
}

int With_GatherObject(WithLoop* state, CInstance** self, CInstance** other, int objectIndex) {
    *other = state->savedSelf;
    if (!ShellHook_ObjectExists(objectIndex)) return 0;
    s_withGather.Empty();
    Object_ForEachInstance(objectIndex, &With_AddIfQualifies, nullptr);
    Instance_ForEachChanged(&With_AddIfOfObject, &objectIndex);
    // The carried-over instances: listed between the end of one room and the start of the next.
    Instance_ForEachCarried(&With_AddIfOfObject, &objectIndex);
    return With_TakeList(state, self, other);
}

int With_GatherAll(WithLoop* state, CInstance** self, CInstance** other) {
    *other = state->savedSelf;
    if (!Room_InPlay()) return -1;
    s_withGather.Empty();
    Room_ForEachInstance(&With_AddIfQualifies, nullptr);
    return With_TakeList(state, self, other);
}

int With_GatherId(WithLoop* state, CInstance** self, CInstance** other, int id) {
    *other = state->savedSelf;
    CInstance* instance = Instance_FindById(id);
    if (!With_Qualifies(instance)) return 0;
    s_withGather.Empty();
    s_withGather.Add(instance);
    return With_TakeList(state, self, other);
}
} // namespace

void WithLoop::FreeList(WithLoop* state) {
    if (state->list && state->list != state->inlineList) With_GiveBackBlock(state->list);
    state->list = state->cursor = nullptr;
}

int WithLoop_Begin(WithLoop* state, CInstance** self, CInstance** other, const RValue& target) {
    state->savedSelf = *self;
    state->savedOther = *other;
    state->list = state->cursor = nullptr;
    int id;
    switch (target.Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            id = target.ToInt32();
            break;
        case VALUE_REF:
            id = static_cast<std::int32_t>(target.v64);
            break;
        case VALUE_UNDEFINED:
            return -1;
        case VALUE_OBJECT:
            *self = reinterpret_cast<CInstance*>(target.pObject);
            *other = state->savedSelf;
            return 1;
        default:
            Error_Report("invalid with reference");
            return -1;
    }
    if (id == -9) id = -4;
    switch (id) {
        case -1:
        case -6:
            *other = state->savedSelf;
            return 1;
        case -2:
            *self = state->savedOther;
            *other = state->savedSelf;
            return 1;
        case -3:
            return With_GatherAll(state, self, other);
        case -4:
        case -5:
        case -7:
            return -1;
        default:
            break;
    }
    if (id < 0) return 0; // -8 and below -9
    if (id < FUNCTION_ID_SCRIPT_BASE) return With_GatherObject(state, self, other, id);
    return With_GatherId(state, self, other, id);
}

bool WithLoop_Next(WithLoop* state, CInstance** self, CInstance**) {
    if (!state->list) return false;
    --state->cursor;
    if (!*state->cursor) return false;
    *self = *state->cursor;
    return true;
}

void WithLoop_End(WithLoop* state, CInstance** self, CInstance** other) {
    WithLoop::FreeList(state);
    *self = state->savedSelf;
    *other = state->savedOther;
}

// ---------------------------------------------------------------------------------------------
// Instance-target reads

bool Variable_GetOnInstanceId(int target, int slot, int arrayIndex, RValue* out) {
    // A stale flag from an earlier access would turn this failure into the wrong message.
    g_ArrayIndexError.set = false;
    g_VariableUnknownObject = false;
    if (Variable_GetOnTargetId(target, slot, arrayIndex, out, false, 0)) return true;
    if (g_ArrayIndexError.set) {
        g_ArrayIndexError.set = false;
        Error_Report("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.first,
                     g_ArrayIndexError.length, target, slot, slot, arrayIndex);
    } else if (g_VariableUnknownObject) {
        Error_Report("Unable to find any instance for object index '%d' name '%s'", target,
                     ShellHook_ObjectName(target));
    } else {
        int shown = target;
        if (target == TARGET_SELF) {
            // The running code's self is the array owner that every compiled entry sets.
            ZDObjectBase* owner = Array_GetCurrentOwner();
            shown = owner ? Instance_GetId(Object_AsInstance(owner)) : -1;
        }
        Error_Report("Variable Get %d (%d, %d)", shown, slot, arrayIndex);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Statics

namespace {
IntObjectMap* s_staticObjects = nullptr;
} // namespace

ZDObjectBase* Function_GetStaticObject(int id) {
    if (id < FUNCTION_ID_SCRIPT_BASE) return nullptr;
    int index = id - FUNCTION_ID_SCRIPT_BASE;
    if (!s_staticObjects) s_staticObjects = new IntObjectMap(8);
    if (s_staticObjects->Contains(index)) return static_cast<ZDObjectBase*>(s_staticObjects->Find(index));
    ZDObjectBase* statics = nullptr;
    if (CScript* script = Script_Get(index)) {
        statics = Script_StaticsOf(script);
    } else {
        for (CCode* code = g_CodeList; code; code = code->next) {
            if (code->index != index) continue;
            if (!code->staticsObject) {
                code->staticsObject = Method_NewFunctionObject();
                if (code->name) code->staticsObject->m_pClassName = code->name;
            }
            statics = code->staticsObject;
            break;
        }
    }
    s_staticObjects->Insert(index, statics);
    return statics;
}

void Function_ResetStaticObjects() {
    delete s_staticObjects;
    s_staticObjects = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Value constructors

void RValue_InitNewStruct(RValue* value) {
    ZDObjectBase* object = ZDObjectBase_New(g_NewStructSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT);
    value->InitObject(object);
}

void RValue_InitEmptyMethod(RValue* value) {
    value->InitObject(Method_NewRef());
}

void RValue_InitMethod(RValue* value, CompiledScript function, ZDObjectBase* boundSelf) {
    CScriptRef* method = Method_NewRef();
    value->InitObject(method);
    // Keep the new method from the collector while the statics object is made.
    GC_PushLocalRoot(method);
    if (boundSelf) ScriptRef_SetBoundSelf(method, boundSelf);
    method->m_pCompiledFunction = function;
    if (CScript* script = Script_FindByFunction(function)) {
        if (script->codeIndex < 0) method->m_isConstructor = true;
        method->m_pScript = script;
        method->m_pName = script->name;
        ScriptRef_SetStatics(method, Script_StaticsOf(script));
    }
    GC_PopLocalRoots(1);
}

namespace {
ZDObjectBase* s_plainStructPrototype = nullptr;

ZDObjectBase* Struct_SharedPrototype() {
    if (!s_plainStructPrototype) {
        ZDObjectBase* prototype = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
        prototype->m_pClassName = "___struct___";
        GC_PinObject(prototype);
        prototype->m_getOwnProperty = Object_GetOwnPropertyDefault;
        Prototype_AddToString(prototype, Struct_DefaultToString);
        s_plainStructPrototype = prototype;
    }
    return s_plainStructPrototype;
}
} // namespace

void Struct_ForgetSharedPrototype() {
    if (s_plainStructPrototype) GC_UnpinObject(s_plainStructPrototype);
    s_plainStructPrototype = nullptr;
}

void Struct_InitPlain(RValue* value, CInstance*, CInstance*, int) {
    if (value->Kind() != VALUE_OBJECT || !value->pObject) return;
    ZDObjectBase* object = value->pObject;
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_pClassName = "Object";
    Object_SetDefaultHooks(object);
    object->SetPrototype(Struct_SharedPrototype()); // with the write barrier
}

void RValue_InitString(RValue* value, const char* text) {
    value->InitUndefined();
    value->SetString(text);
}

void RValue_AppendString(RValue* value, const RValue& other) {
    if (value->Kind() != VALUE_STRING) {
        value->Release();
        value->InitUndefined();
        value->SetString("");
    }
    if (other.Kind() == VALUE_STRING) String_Concatenate(*value, other);
}

char* Mem_StrDup(const char* text) {
    return text ? MemoryManager_StrDup(text) : nullptr;
}
