// The interpreter's calls: built-ins, extension functions, scripts and function values called
// through the general instructions, their returns, and `with` environments.
//
// Sections: calls and returns; `with` environments.
#include "Files/Code/Interpreter.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Constructor.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/ExtensionLink.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/InterpreterStack.h"
#include "Files/Code/InterpreterShared.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ShellHooks.h"
#include "Files/Code/StackTrace.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Script/Script.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

using namespace vm;

// ---- Calls and returns

namespace {
// Takes argc values off the stack (the first on top) into args, padded with undefined to pad.
bool TakeArguments(VMContext& c, int argc, int pad, std::vector<RValue>& args) {
    if (argc < 0 || std::size_t(argc) > c.stack.size() - c.base) {
        Fatal(c, "Stack underflow");
        return false;
    }
    args.clear();
    for (int k = 0; k < argc; ++k) {
        VMCell& cell = c.stack[c.stack.size() - 1 - std::size_t(k)];
        if (ClassOf(cell.type) != VARIABLE) {
            Fatal(c, "Stack item of type %d taken as type %d", int(cell.type), int(VM_VARIABLE));
            args.clear();
            return false;
        }
        args.push_back(cell.v);
    }
    c.stack.resize(c.stack.size() - std::size_t(argc));
    for (int k = argc; k < pad; ++k) {
        RValue u;
        u.InitUndefined();
        args.push_back(u);
    }
    return true;
}

template <class List> void ReleaseAll(List& values) {
    for (RValue& v : values) v.Release();
    values.clear();
}

// Argument lists are reused from call to call, so that a call allocates none once warm.
std::vector<RValue> TakeList(VMContext& c) {
    if (c.spareLists.empty()) return {};
    std::vector<RValue> list = std::move(c.spareLists.back());
    c.spareLists.pop_back();
    return list;
}
void GiveList(VMContext& c, std::vector<RValue>& list) {
    ReleaseAll(list);
    if (c.spareLists.size() < 16) c.spareLists.push_back(std::move(list));
}

} // namespace

namespace {
// A built-in, or a script with compiled code, called with the arguments on the stack.
bool CallNative(VMContext& c, int id, int argc) {
    int declared = 0;
    if (id < kScriptIdBase && Function_IsBuiltinId(id)) declared = g_FunctionTable[id].argc;
    if (declared < 0) declared = 0;
    std::vector<RValue> args = TakeList(c);
    if (!TakeArguments(c, argc, declared, args)) return false;
    RValue result;
    result.InitUndefined();
    const int depth = GC_PushLocalRootMark();
    try {
        ProfileMark mark(0, id, id < kScriptIdBase && Function_IsBuiltinId(id));
        Script_Call(id, c.self, c.other, argc > declared ? argc : declared, &result, args.data());
    } catch (...) {
        GC_RestoreLocalRootDepth(depth);
        ReleaseAll(args);
        throw;
    }
    GC_RestoreLocalRootDepth(depth);
    GiveList(c, args);
    PushValue(c, result);
    return true;
}

// A function of a native extension, called with the context's self and other.
bool CallExtension(VMContext& c, int id, int argc) {
    if (!Extension_FunctionExists(id)) {
        Fatal(c, "DoCall :: function %d does not exist", id + kExtensionIdBase);
        return false;
    }
    std::vector<RValue> args;
    if (!TakeArguments(c, argc, 0, args)) return false;
    RValue result;
    result.InitUndefined();
    try {
        Extension_CallFunction(c.self, c.other, id, argc, args.data(), &result);
    } catch (...) {
        ReleaseAll(args);
        throw;
    }
    ReleaseAll(args);
    PushValue(c, result);
    return true;
}

} // namespace
namespace vm {
bool CallScriptIndex(VMContext& c, int index, int argc, CInstance* self) {
    CScript* script = Script_Get(index);
    if (!script) {
        Fatal(c, "call to non-existent script\n");
        return false;
    }
    // A unit whose block was replaced since it was made binds the new one here.
    CCode* code = script->GetCode();
    if (code && CCode_ByteCode(code)) {
        // A constructor called without `new` is reported, and the call goes on.
        if (script->codeIndex < 0) Constructor_CheckCall();
        return EnterScript(c, code, argc, self);
    }
    if (script->compiledRow && script->compiledRow->function) return CallNative(c, kScriptIdBase + index, argc);
    std::vector<RValue> args;
    if (!TakeArguments(c, argc, 0, args)) return false;
    ReleaseAll(args);
    PushCell(c, UndefinedCell());
    return true;
}

bool DoCallId(VMContext& c, std::uint32_t instruction, std::int32_t id) {
    int argc = std::int16_t(instruction & 0xFFFF);
    if (id >= kScriptIdBase && id <= kExtensionIdBase) {
        if (id == kScriptIdFromArgument) {
            VMCell first;
            if (argc < 1 || !Pop(c, VM_VARIABLE, first)) {
                if (!c.stopped) Fatal(c, "Stack underflow");
                return false;
            }
            id = first.v.Kind() == VALUE_REAL ? Trunc32(first.v.val) : first.v.v32;
            Release(first);
            --argc;
            if (id < kScriptIdBase) {
                Fatal(c, "call to non-existent script\n");
                return false;
            }
        }
        return CallScriptIndex(c, id - kScriptIdBase, argc, nullptr);
    }
    if (id > kExtensionIdBase) return CallExtension(c, id - kExtensionIdBase, argc);
    if (id < 0 || !Function_IsBuiltinId(id)) {
        Fatal(c, "DoCall :: function %d does not exist", id);
        return false;
    }
    return CallNative(c, id, argc);
}

// A call through a function value: the value on top, the receiver below it, then the arguments.
bool DoCallValue(VMContext& c, std::uint32_t instruction) {
    const int argc = std::int16_t(instruction & 0xFFFF);
    VMCell callee, receiver;
    if (!Pop(c, VM_VARIABLE, callee)) return false;
    if (!Pop(c, VM_VARIABLE, receiver)) {
        Release(callee);
        return false;
    }
    struct Held {
        VMCell& callee;
        VMCell& receiver;
        RValue made;
        ~Held() {
            Release(callee);
            Release(receiver);
            made.Release();
        }
    } held{callee, receiver, {}};
    held.made.InitUndefined();
    // The arguments are dropped and the call gives undefined.
    auto giveUndefined = [&]() {
        std::vector<RValue> args;
        if (!TakeArguments(c, argc, 0, args)) return false;
        ReleaseAll(args);
        PushCell(c, UndefinedCell());
        return true;
    };
    const RValue* value = &callee.v;
    const std::uint32_t k = callee.v.Kind();
    // A function named by its id becomes a method value, as the built-in `method` makes one.
    bool fromId = false;
    const bool scriptRef = k == VALUE_REF && std::uint32_t(std::uint64_t(callee.v.v64) >> 32) == REFTYPE_SCRIPT;
    if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || scriptRef) {
        const std::int32_t id = k == VALUE_REAL || k == VALUE_BOOL ? Trunc32(callee.v.val) : callee.v.v32;
        if (!Function_IsValidId(id) || !Method_FromFunctionId(id, &held.made)) {
            if (!giveUndefined()) return false;
            Error_Report("attempting to call invalid function with script index %d", id);
            return true;
        }
        value = &held.made;
        fromId = true;
    }
    if (value->Kind() != VALUE_OBJECT || !value->pObject || value->pObject->m_objectKind != OBJECT_KIND_METHOD) {
        // Not callable: a reference error for an unset value, a report for anything else.
        if (!giveUndefined()) return false;
        if (k == VALUE_UNSET)
            ReferenceError("Invalid callv target");
        else if (!s_ignoreBadReferences)
            Error_Report("Invalid callv target #2");
        return true;
    }
    auto* method = static_cast<CScriptRef*>(value->pObject);
    const bool bound = method->m_boundSelf.Kind() == VALUE_OBJECT && method->m_boundSelf.pObject;
    // The receiver as a self: an object itself, an instance a ref names; anything else leaves the
    // running self (a pointer value is never taken for an object).
    bool unfound = false;
    CInstance* resolved = c.self;
    if (receiver.v.Kind() == VALUE_OBJECT && receiver.v.pObject) {
        resolved = reinterpret_cast<CInstance*>(receiver.v.pObject);
    } else if (receiver.v.Kind() == VALUE_REF) {
        if (ZDObjectBase* first = Instance_FirstForTarget(receiver.v.v32, AsObjectOf(c.self), AsObjectOf(c.other)))
            resolved = reinterpret_cast<CInstance*>(first);
        else
            unfound = true;
    }
    CCode* code = method->m_pScript ? method->m_pScript->GetCode() : nullptr;
    if (code && CCode_ByteCode(code)) {
        CInstance* self = bound ? reinterpret_cast<CInstance*>(method->m_boundSelf.pObject) : resolved;
        CInstance* other = bound && !fromId && ShellHook_MethodCallerIsOther() ? resolved : c.other;
        if (method->m_pScript->codeIndex < 0) Constructor_CheckCall();
        if (!EnterScript(c, code, argc, self)) return false;
        c.other = other; // the frame keeps the caller's
        return true;
    }
    if (!method->m_pNativeFunction && !method->m_pCompiledFunction && method->m_extensionIndex < 0) {
        if (!giveUndefined()) return false;
        Error_Report("Invalid callv target #1");
        return true;
    }
    std::vector<RValue> args;
    if (!TakeArguments(c, argc, 0, args)) return false;
    if (!bound && unfound) Error_Report("Unable to get object for index %d\n", receiver.v.v32);
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result;
    result.InitUndefined();
    // Its self is the bound one, else the receiver; its other the running self.
    try {
        Method_Call(bound ? c.self : resolved, c.self, result, argc, *value, pointers.data());
    } catch (...) {
        ReleaseAll(args);
        throw;
    }
    ReleaseAll(args);
    PushValue(c, result);
    return true;
}

bool DoRet(VMContext& c, std::uint32_t instruction) {
    const int type = int((instruction >> 16) & 0xF);
    VMCell value = UndefinedCell();
    if (ClassOf(type) != NONE && type != VM_INT16 && !Pop(c, type, value)) return false;
    if (c.frames.empty()) {
        PushCell(c, value);
        c.pc = std::uint32_t(c.buffer->code.size());
        return true;
    }
    FramePop(c, value);
    return true;
}
} // namespace vm

// ---- `with` environments

namespace vm {
bool DoPushEnv(VMContext& c, std::uint32_t instruction, std::uint32_t at) {
    const std::uint32_t skip = std::uint32_t(std::int64_t(at) + 4 * std::int64_t(BranchOffset(instruction)));
    VMCell cell;
    if (instruction & 0x800000u) {
        // The object form: an object value is required; self and other swap for the body.
        if (!Pop(c, VM_VARIABLE, cell)) return false;
        const bool object = cell.v.Kind() == VALUE_OBJECT;
        Release(cell);
        if (!object) {
            Fatal(c, "FOo");
            return false;
        }
        c.environments.push_back({c.self, c.other, {}, c.frames.size()});
        std::swap(c.self, c.other);
        return true;
    }
    if (!Pop(c, VM_INT32, cell)) return false;
    const std::int32_t target = std::int32_t(Bits4(cell));
    if (target == VM_SCOPE_LOCAL) {
        Fatal(c, "Cannot use local in with statement");
        return false;
    }
    if (target == VM_SCOPE_GLOBAL) {
        Fatal(c, "Cannot use global in with statement");
        return false;
    }
    // The instances are gathered as compiled code's with-statement gathers them, and visited in
    // the same order.
    VMCell value;
    value.v.InitNumber(double(target));
    value.type = VM_VARIABLE;
    if (target == VM_SCOPE_STACKTOP && !Pop(c, VM_VARIABLE, value)) return false;
    WithLoop state;
    CInstance* self = c.self;
    CInstance* other = c.other;
    const int count = WithLoop_Begin(&state, &self, &other, value.v);
    std::vector<CInstance*> order;
    CInstance* const firstOther = other;
    if (count > 0) {
        order.push_back(self);
        while (WithLoop_Next(&state, &self, &other)) order.push_back(self);
    }
    WithLoop_End(&state, &self, &other);
    Release(value);
    if (order.empty()) {
        c.pc = skip;
        return true;
    }
    c.environments.push_back(
        {c.self, c.other, std::vector<CInstance*>(order.rbegin(), order.rend() - 1), c.frames.size()});
    c.self = order.front();
    c.other = firstOther;
    return true;
}

bool DoPopEnv(VMContext& c, std::uint32_t instruction, std::uint32_t at) {
    if (c.environments.empty() || c.environments.back().frameDepth != c.frames.size()) {
        Fatal(c, "popenv without a with body");
        return false;
    }
    VMEnvironment& env = c.environments.back();
    if ((instruction & 0xFF) != 0xF0 && !env.pending.empty()) {
        c.self = env.pending.back();
        env.pending.pop_back();
        c.pc = std::uint32_t(std::int64_t(at) + 4 * std::int64_t(BranchOffset(instruction)));
        return true;
    }
    c.self = env.self;
    c.other = env.other;
    c.environments.pop_back();
    return true;
}
} // namespace vm
namespace {} // namespace
