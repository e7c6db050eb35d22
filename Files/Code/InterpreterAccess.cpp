// The interpreter's variable instructions: reads and writes of variables by scope (locals,
// arguments, instances, globals, statics, struct members), and push, pop, dup and delete.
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
#include <cstring>

using namespace vm;

// ---- Variable access by scope

ZDObjectBase* VM_Statics(CCode* code) {
    if (!code) return nullptr;
    if (code->staticsObject) return code->staticsObject;
    // One object serves the unit and its script entry, whichever asked first.
    CScript* entry = nullptr;
    for (int i = 0; i < Script_Count() && !entry; ++i)
        if (CScript* script = Script_Get(i); script && script->GetCode() == code) entry = script;
    if (entry && entry->staticsObject) return code->staticsObject = entry->staticsObject;
    code->staticsObject = Method_NewFunctionObject();
    if (code->name) code->staticsObject->m_pClassName = code->name;
    if (entry) entry->staticsObject = code->staticsObject;
    return code->staticsObject;
}

namespace vm {
ZDObjectBase* AsObjectOf(CInstance* instance) {
    return instance ? Instance_AsObject(instance) : nullptr;
}

ZDObjectBase* Statics(VMContext& c) {
    return VM_Statics(c.code);
}

// A reference error is a script exception that a byte-code try can catch. When nothing catches it
// and the report returns (errors suppressed), the instruction goes on with an undefined value;
// when a handler was found, the loop resumes there after the instruction.
void ReferenceError(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Exception_ThrowReferenceError(text);
}
} // namespace vm
namespace {

const char* ScopeName(int scope) {
    switch (scope) {
        case VM_SCOPE_SELF:
            return "self";
        case VM_SCOPE_OTHER:
            return "other";
        case VM_SCOPE_GLOBAL:
            return "global";
        case VM_SCOPE_LOCAL:
            return "local";
        case VM_SCOPE_ARGUMENT:
            return "argument";
        case VM_SCOPE_STATIC:
            return "static";
        default:
            return "instance";
    }
}

const char* SlotName(int slot) {
    const char* name = Variable_GetSlotName(nullptr, slot);
    return name ? name : "<unknown variable>";
}

// The decoded operand of a variable access.
struct Access {
    int scope = 0;
    int slot = 0;
    int index = ARRAY_INDEX_NONE;
    bool makeArray = false;
    RValue target; // the popped target of the stack-top scope, or the container of a keyed access
    RValue key;    // the popped key of a keyed access
};

// Pops what the reference asks for (the index, then the scope, then a stack-top target).
bool DecodeAccess(VMContext& c, std::uint32_t instruction, std::uint32_t reference, Access& a) {
    a.slot = int(reference & 0x07FFFFFF);
    a.target.InitUndefined();
    VMCell cell;
    if (!(reference & 0x80000000u)) {
        if (!Pop(c, VM_INT32, cell)) return false;
        a.index = std::int32_t(Bits4(cell));
        a.makeArray = (reference & 0x10000000u) != 0;
    }
    if (reference & 0x20000000u) {
        a.scope = std::int16_t(instruction & 0xFFFF);
    } else {
        if (!Pop(c, VM_INT32, cell)) return false;
        a.scope = std::int32_t(Bits4(cell));
    }
    if (reference & 0x40000000u) a.scope += kScriptIdBase;
    a.key.InitUndefined();
    if (a.scope == VM_SCOPE_KEYED) {
        if (!Pop(c, VM_VARIABLE, cell)) return false;
        std::memcpy(static_cast<void*>(&a.key), &cell.v, sizeof cell.v);
    }
    if (a.scope == VM_SCOPE_STACKTOP || a.scope == VM_SCOPE_KEYED) {
        if (!Pop(c, VM_VARIABLE, cell)) {
            a.key.Release();
            return false;
        }
        std::memcpy(static_cast<void*>(&a.target), &cell.v, sizeof cell.v);
        if (a.scope == VM_SCOPE_STACKTOP) FollowReference(a.target);
    }
    return true;
}

} // namespace

namespace vm {
void FollowReference(RValue& value) {
    if (value.Kind() != VALUE_PTR || !value.ptr) return;
    // Array_RefTokenValid checks only in wallpaper mode, and raises the token after each check.
    if (!Array_RefTokenValid(value)) {
        value.InitUndefined();
        if (g_GlobalObject) value.InitObject(g_GlobalObject);
        return;
    }
    const RValue& element = *static_cast<const RValue*>(value.ptr);
    value.CopyInit(element); // a pointer value holds no reference of its own
}
} // namespace vm

namespace {
// The key of a keyed access as a property name; false, after the report, when it has none.
bool KeyText(const Access& a, std::string& name) {
    RValue text;
    text.InitUndefined();
    if (JS_ToString(&text, a.key) != 0 || text.Kind() != VALUE_STRING) {
        text.Release();
        Error_Report("could not convert array-style access key to a string");
        return false;
    }
    name = text.GetStringOrEmpty();
    text.Release();
    return true;
}

// container[key]: an array's element, an "Array" object's element, an object's property by the
// key's text; a number names an instance, whose property it is.
bool ReadKeyed(VMContext& c, const Access& a, RValue* out) {
    const RValue& container = a.target;
    const std::uint32_t k = container.Kind();
    ZDObjectBase* object = k == VALUE_OBJECT ? container.pObject : nullptr;
    if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF) {
        object = Instance_FirstForTarget(container.ToInt32(), AsObjectOf(c.self), AsObjectOf(c.other));
        if (!object) {
            Error_Report("Unable to get object for index %d\n", container.ToInt32());
            out->InitUndefined();
            return true;
        }
    }
    if (object && object->m_pClassName && std::strcmp(object->m_pClassName, "Array") == 0) {
        out->InitUndefined();
        RValue value;
        value.InitObject(object);
        if (!JS_GetIndexed(value, a.key, out)) out->InitUndefined();
        return true;
    }
    if (k == VALUE_ARRAY) {
        const RValue* element = const_cast<RValue&>(container).ArrayElementOrNull(a.key.ToInt32());
        if (element)
            out->CopyInit(*element);
        else
            out->InitUndefined();
        return true;
    }
    if (object) {
        std::string name;
        if (!KeyText(a, name)) {
            out->InitUndefined();
            return true;
        }
        out->InitUndefined();
        Object_GetValueResolved(object, out, name.c_str());
        if (out->Kind() == VALUE_UNSET) out->InitUndefined();
        return true;
    }
    return false;
}

bool WriteKeyed(const Access& a, RValue* value) {
    RValue& container = const_cast<RValue&>(a.target);
    if (container.Kind() == VALUE_ARRAY) {
        const std::int32_t i = a.key.ToInt32();
        if (i < 0 || i >= kArrayIndexLimit) return false;
        Array_StoreElement(container, *value, nullptr, i);
        return true;
    }
    if (container.Kind() == VALUE_OBJECT && container.pObject) {
        std::string name;
        if (KeyText(a, name)) Object_PutProperty(container.pObject, *value, name.c_str(), false);
        return true;
    }
    return false;
}

bool ArgumentRead(VMContext& c, const Access& a, RValue* out) {
    const int n = a.index == ARRAY_INDEX_NONE ? a.slot : a.index;
    out->InitUndefined();
    if (n >= 0 && std::size_t(n) < c.Args().size()) *out = c.Args()[std::size_t(n)];
    return true;
}

// A text as a struct and an undefined target are reported, an unset one thrown as a reference error;
// either way the access goes on with undefined. False for any other target.
bool UnresolvedTarget(const Access& a) {
    const std::uint32_t k = a.target.Kind();
    if (k == VALUE_STRING && a.scope == VM_SCOPE_STACKTOP) {
        Error_Report("Unable to use string \"%s\" as struct", a.target.pString ? Text(a.target.pString) : "");
        return true;
    }
    if (k != VALUE_UNDEFINED && k != VALUE_UNSET) return false;
    const char* format = "Variable %s.%s(%d, %d) cannot be resolved.";
    if (k == VALUE_UNSET)
        ReferenceError(format, "<unset>", SlotName(a.slot), a.slot, a.index);
    else if (!s_ignoreBadReferences)
        Error_Report(format, "<undefined>", SlotName(a.slot), a.slot, a.index);
    return true;
}

// Scope -13: bits 8-15 of the slot count the levels up the chain of locals objects, bits 0-7 are
// the argument number; level 0 is the running frame's own arguments. A locals object here has no
// enclosing one (no function captures the scope it was made in), so every higher level is missing.
bool OuterArgumentLevel(VMContext& c, const Access& a, int& number) {
    const int levels = (a.slot >> 8) & 0xFF;
    number = a.slot & 0xFF;
    if (levels == 0) return true;
    Fatal(c, "Unable to find any instance for argument scope '%d / %d'", levels, number);
    return false;
}

// A built-in variable scope's slot that names no built-in variable (past the table, or above 9999).
bool BuiltinBeyondTable(int slot) {
    return slot >= g_BuiltinVariableCount || slot > 9999;
}

// Reads into out (a live value); false when no target was found.
bool ReadScope(VMContext& c, const Access& a, RValue* out) {
    switch (a.scope) {
        case VM_SCOPE_OUTER_ARGUMENT: {
            int number = 0;
            out->InitUndefined();
            if (!OuterArgumentLevel(c, a, number)) return true;
            if (std::size_t(number) < c.Args().size()) *out = c.Args()[std::size_t(number)];
            return true;
        }
        case VM_SCOPE_NAMES_NOTHING:
            out->InitUnset();
            return true;
        case VM_SCOPE_SELF:
            return Variable_GetOnObject(AsObjectOf(c.self), a.slot, a.index, out, a.makeArray, 0);
        case VM_SCOPE_OTHER:
            return Variable_GetOnObject(AsObjectOf(c.other), a.slot, a.index, out, a.makeArray, 0);
        case VM_SCOPE_GLOBAL:
            return GlobalObject_GetVariable(a.slot, a.index, out, a.makeArray, 0);
        case VM_SCOPE_LOCAL:
            return c.Locals() && Variable_GetOnObject(c.Locals(), a.slot, a.index, out, a.makeArray, 0);
        case VM_SCOPE_ARGUMENT:
            return ArgumentRead(c, a, out);
        case VM_SCOPE_STATIC:
            return Variable_GetOnObject(Statics(c), a.slot, a.index, out, a.makeArray, 0);
        case VM_SCOPE_BUILTIN:
            // A global's slot reads the global, a slot past the built-in variables self's own.
            if (Variable_IsGlobal(a.slot)) return GlobalObject_GetVariable(a.slot, a.index, out, a.makeArray, 0);
            if (BuiltinBeyondTable(a.slot))
                return Variable_GetOnObject(AsObjectOf(c.self), a.slot, a.index, out, a.makeArray, 0);
            return BuiltinVariable_Get(c.self, a.slot, a.index, out);
        case VM_SCOPE_LOCAL_OR_SELF:
            if (a.slot >= kScriptIdBase && c.Locals() &&
                Variable_GetOnObject(c.Locals(), a.slot, a.index, out, a.makeArray, 0) && out->Kind() != VALUE_UNSET)
                return true;
            return Variable_GetOnObject(AsObjectOf(c.self), a.slot, a.index, out, a.makeArray, 0);
        case VM_SCOPE_KEYED:
            if (UnresolvedTarget(a)) {
                out->InitUndefined();
                return true;
            }
            return ReadKeyed(c, a, out);
        case VM_SCOPE_STACKTOP: {
            if (a.target.Kind() == VALUE_OBJECT && a.target.pObject)
                return Variable_GetOnObject(a.target.pObject, a.slot, a.index, out, a.makeArray, 0);
            if (UnresolvedTarget(a)) {
                out->InitUndefined();
                return true;
            }
            const std::uint32_t k = a.target.Kind();
            if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_BOOL && k != VALUE_REF)
                return false;
            if (RValue_GetVariableOnTarget(a.target, a.slot, a.index, out, a.makeArray, 0)) return true;
            if (g_VariableUnknownObject)
                Error_Report("Unable to find instance for object index %d", a.target.ToInt32());
            return false;
        }
        case VM_SCOPE_NOONE:
            return false;
        default:
            if (a.scope == VM_SCOPE_ALL || a.scope >= 0)
                return Variable_GetOnTargetId(a.scope, a.slot, a.index, out, a.makeArray, 0);
            return false;
    }
}

bool WriteScope(VMContext& c, const Access& a, RValue* value) {
    switch (a.scope) {
        case VM_SCOPE_OUTER_ARGUMENT: {
            int number = 0;
            if (!OuterArgumentLevel(c, a, number)) return true;
            if (std::size_t(number) >= c.Args().size()) return false;
            c.Args()[std::size_t(number)] = *value;
            return true;
        }
        case VM_SCOPE_NAMES_NOTHING:
            return false;
        case VM_SCOPE_SELF:
            return Variable_SetOnObject(AsObjectOf(c.self), a.slot, a.index, value);
        case VM_SCOPE_OTHER:
            return Variable_SetOnObject(AsObjectOf(c.other), a.slot, a.index, value);
        case VM_SCOPE_GLOBAL:
            return GlobalObject_SetVariable(a.slot, a.index, value);
        case VM_SCOPE_LOCAL:
            return c.Locals() && Variable_SetOnObject(c.Locals(), a.slot, a.index, value);
        case VM_SCOPE_STATIC:
            return Variable_SetOnObject(Statics(c), a.slot, a.index, value);
        case VM_SCOPE_BUILTIN:
            if (Variable_IsGlobal(a.slot)) return GlobalObject_SetVariable(a.slot, a.index, value);
            if (BuiltinBeyondTable(a.slot)) return Variable_SetOnObject(AsObjectOf(c.self), a.slot, a.index, value);
            if (a.slot >= 0 && !g_BuiltinVariables[a.slot].setter) {
                Error_Report("unable to set built in variable %s\n", BuiltinVariable_GetName(a.slot));
                return true;
            }
            return BuiltinVariable_Set(c.self, a.slot, a.index, value);
        case VM_SCOPE_ARGUMENT: {
            const int n = a.index == ARRAY_INDEX_NONE ? a.slot : a.index;
            if (n < 0 || std::size_t(n) >= c.Args().size()) return false;
            c.Args()[std::size_t(n)] = *value;
            return true;
        }
        case VM_SCOPE_LOCAL_OR_SELF:
            if (Variable_IsGlobal(a.slot)) return GlobalObject_SetVariable(a.slot, a.index, value);
            return Variable_SetOnObject(AsObjectOf(c.self), a.slot, a.index, value);
        case VM_SCOPE_KEYED:
            if (UnresolvedTarget(a)) return true;
            return WriteKeyed(a, value);
        case VM_SCOPE_STACKTOP:
            if (UnresolvedTarget(a)) return true;
            return RValue_SetVariableOnTarget(a.target, a.slot, a.index, value);
        case VM_SCOPE_NOONE:
            return false;
        default: {
            if (a.scope < 0) return false;
            RValue target;
            target.InitNumber(double(a.scope));
            return RValue_SetVariableOnTarget(target, a.slot, a.index, value);
        }
    }
}

} // namespace
namespace vm {
bool DoPushVariable(VMContext& c, std::uint32_t instruction, std::uint32_t reference) {
    Access a;
    if (!DecodeAccess(c, instruction, reference, a)) return false;
    RValue out;
    out.InitUnset();
    // A stale flag of an earlier access would give the failure the wrong text.
    g_VariableUnknownObject = false;
    g_ArrayIndexError.set = false;
    // The target a failure names: the instance or object a popped number names, else the scope.
    const std::uint32_t targetKind = a.target.Kind();
    const int target = a.scope == VM_SCOPE_STACKTOP &&
                               (targetKind == VALUE_REAL || targetKind == VALUE_INT32 || targetKind == VALUE_INT64 ||
                                targetKind == VALUE_BOOL || targetKind == VALUE_REF)
                           ? a.target.ToInt32()
                           : a.scope;
    const bool found = ReadScope(c, a, &out);
    a.target.Release();
    a.key.Release();
    if (c.stopped) {
        out.Release();
        return false;
    }
    if (!found || out.Kind() == VALUE_UNSET) {
        out.Release();
        if (!found && g_VariableUnknownObject) {
            Fatal(c, "Unable to find any instance for object index '%d' name '%s'", target,
                  ShellHook_ObjectExists(target) ? ShellHook_ObjectName(target) : "(null)");
        } else if (!found && g_ArrayIndexError.set) {
            Fatal(c, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                  g_ArrayIndexError.first, g_ArrayIndexError.length, target, SlotName(a.slot), a.slot, a.index);
        } else if (!found) {
            // Scope -1 is shown as the running self's id.
            ZDObjectBase* self = AsObjectOf(c.self);
            const int shown = a.scope != VM_SCOPE_SELF                             ? target
                              : self && self->ObjectKind() == OBJECT_KIND_INSTANCE ? Instance_GetId(c.self)
                                                                                   : -1;
            Fatal(c, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown, SlotName(a.slot), a.slot, a.index);
        } else
            Fatal(c, "Variable %s.%s(%d, %d) not set before reading it.", ScopeName(a.scope), SlotName(a.slot), a.slot,
                  a.index);
        return false;
    }
    PushValue(c, out);
    return true;
}
} // namespace vm
namespace {

// The locals' own member in that slot when it holds a plain kind (the common case of a local read
// or store, which then needs none of the general access's steps); else null.
RValue* PlainLocal(VMContext& c, int slot) {
    if (!c.Locals()) return nullptr;
    RValue* cell = c.Locals()->FindSlot(slot);
    return cell && Kind_InMask(cell->Kind(), kPlainKinds) ? cell : nullptr;
}

// A store of a plain number or value into such a local: true when it was done here.
bool StorePlainLocal(VMContext& c, std::uint32_t instruction, std::uint32_t reference, int source) {
    if ((reference & 0xF0000000u) != 0xA0000000u || std::int16_t(instruction & 0xFFFF) != VM_SCOPE_LOCAL ||
        c.stack.size() <= c.base)
        return false;
    const VMCell& top = c.stack.back();
    if (top.type != source) return false;
    RValue* cell = PlainLocal(c, int(reference & 0x07FFFFFF));
    if (!cell) return false;
    if (source == VM_VARIABLE) {
        if (!Kind_InMask(top.v.Kind(), kPlainKinds)) return false;
        cell->v64 = top.v.v64;
        cell->kind = top.v.kind;
    } else if (source == VM_DOUBLE) {
        std::memcpy(&cell->val, &top.v.v64, 8);
        cell->kind = VALUE_REAL;
    } else if (source == VM_INT32) {
        cell->val = double(std::int32_t(Bits4(top)));
        cell->kind = VALUE_REAL;
    } else {
        return false;
    }
    c.stack.pop_back();
    return true;
}

} // namespace
namespace vm {
// The short reads: a slot of the locals, the global object or the built-in variables.
bool DoPushShort(VMContext& c, int slot, std::uint32_t reference) {
    const int id = int(reference & 0x07FFFFFF);
    RValue out;
    out.InitUnset();
    if (slot == VM_PUSH_LOCAL) {
        if (const RValue* cell = PlainLocal(c, id)) {
            PushValue(c, *cell);
            return true;
        }
        if (c.Locals()) Variable_GetOnObject(c.Locals(), id, ARRAY_INDEX_NONE, &out, false, 0);
        if (out.Kind() == VALUE_UNSET) {
            Fatal(c, "local variable %s(%d) not set before reading it.", SlotName(id), id);
            return false;
        }
    } else if (slot == VM_PUSH_GLOBAL) {
        GlobalObject_GetVariable(id, ARRAY_INDEX_NONE, &out, false, 0);
        if (out.Kind() == VALUE_UNSET) {
            Fatal(c, "global variable name '%s' index (%d) not set before reading it.", SlotName(id), id);
            return false;
        }
    } else {
        if (id >= g_BuiltinVariableCount) {
            Fatal(c, "DoPushBuiltin :: variable index is out of range %d max is %d", id, g_BuiltinVariableCount);
            return false;
        }
        BuiltinVariable_Get(c.self, id, ARRAY_INDEX_NONE, &out);
        if (out.Kind() == VALUE_UNSET) out.InitUndefined();
    }
    PushValue(c, out);
    return true;
}
} // namespace vm
namespace {

// Takes the stored value off the stack by the instruction's second type as a variable.
bool PopStored(VMContext& c, int type, RValue& value) {
    VMCell cell;
    if (!Pop(c, type, cell)) return false;
    switch (type) {
        case VM_DOUBLE:
            value.InitNumber(0), std::memcpy(&value.val, &cell.v.v64, 8);
            break;
        case VM_FLOAT:
            value.InitNumber(AsFloat(cell));
            break;
        case VM_INT32:
        case VM_INT16:
            value.InitNumber(double(std::int32_t(Bits4(cell))));
            break;
        case VM_INT64:
            value.InitInt64(cell.v.v64);
            break;
        case VM_BOOL:
            value.InitBool(Bits4(cell) != 0);
            break;
        case VM_STRING:
        case VM_WATCH_STRING:
            value.InitUndefined(), value.pString = cell.v.pString, value.kind = VALUE_STRING;
            if (!value.pString) value.InitConstString("");
            break;
        default:
            std::memcpy(static_cast<void*>(&value), &cell.v, sizeof cell.v);
            break;
    }
    return true;
}

// The int16 form: the top value moves down past the items beneath it.
bool DoPopSwap(VMContext& c, std::uint32_t instruction) {
    const int below = std::int8_t(instruction & 0xFF);
    if (below <= 0 || std::size_t(below) >= c.stack.size() - c.base) {
        Fatal(c, "Pop :: Execution Error - Instruction malformed");
        return false;
    }
    VMCell moved = c.stack.back();
    c.stack.pop_back();
    c.stack.insert(c.stack.end() - below, moved);
    return true;
}

// The delete form: a local answers whether it holds undefined; any other variable becomes
// undefined, and one that does not exist is a reference error.
bool DoDelete(VMContext& c, std::uint32_t instruction, std::uint32_t reference) {
    Access a;
    if (!DecodeAccess(c, instruction, reference, a)) return false;
    RValue current;
    current.InitUnset();
    if (a.scope == VM_SCOPE_LOCAL) {
        if (c.Locals()) Variable_GetOnObject(c.Locals(), a.slot, a.index, &current, false, 0);
        PushRaw4(c, VM_BOOL, current.Kind() == VALUE_UNDEFINED ? 1u : 0u);
    } else {
        const bool found = ReadScope(c, a, &current) && current.Kind() != VALUE_UNSET;
        if (found) {
            RValue undefined;
            undefined.InitUndefined();
            WriteScope(c, a, &undefined);
        } else if (!PendingException.unwinding) {
            ReferenceError("Cannot find variable to delete");
        }
    }
    current.Release();
    a.target.Release();
    a.key.Release();
    return true;
}

} // namespace
namespace vm {
bool DoPop(VMContext& c, std::uint32_t instruction, std::uint32_t reference) {
    const int destination = int((instruction >> 16) & 0xF), source = int((instruction >> 20) & 0xF);
    if (destination == VM_INT16) return DoPopSwap(c, instruction);
    if (destination != VM_VARIABLE) {
        Fatal(c, "Pop :: Execution Error - Instruction malformed");
        return false;
    }
    if (StorePlainLocal(c, instruction, reference, source)) return true;
    if (source == VM_DELETE) return DoDelete(c, instruction, reference);
    if (ClassOf(source) == NONE) {
        Fatal(c, "Pop :: Execution Engine");
        return false;
    }
    RValue value;
    if (!PopStored(c, source, value)) return false;
    Access a;
    if (!DecodeAccess(c, instruction, reference, a)) {
        value.Release();
        return false;
    }
    const bool ok = WriteScope(c, a, &value);
    value.Release();
    a.target.Release();
    a.key.Release();
    if (c.stopped) return false;
    if (!ok) {
        Fatal(c, "Pop :: Execution Error - Variable set failed %s - read only variable?", SlotName(a.slot));
        return false;
    }
    return true;
}

bool DoDup(VMContext& c, std::uint32_t instruction) {
    const int type = int((instruction >> 16) & 0xF);
    const std::size_t available = c.stack.size() - c.base;
    if (instruction & 0x8000) {
        const std::size_t n = instruction & 0x7FF, d = (instruction >> 11) & 0xF;
        if (ClassOf(type) == NONE || n == 0 || d == 0) return true;
        if (n + d > available) {
            Fatal(c, "Stack underflow");
            return false;
        }
        std::rotate(c.stack.end() - std::ptrdiff_t(n + d), c.stack.end() - std::ptrdiff_t(n), c.stack.end());
        return true;
    }
    const std::size_t n = (instruction & 0xFFFF) + 1;
    if (n > available) {
        Fatal(c, "Stack underflow");
        return false;
    }
    for (std::size_t k = 0; k < n; ++k) {
        VMCell copy = c.stack[c.stack.size() - n];
        if (ClassOf(copy.type) != ClassOf(type)) {
            Fatal(c, "Stack item of type %d taken as type %d", int(copy.type), type);
            return false;
        }
        if (ClassOf(copy.type) == STRING && copy.v.pString)
            copy.v.pString = StringPayload::CreateCopy(copy.v.pString->TextOrEmpty(), copy.v.pString->Length());
        else if (ClassOf(copy.type) == VARIABLE)
            copy.v.CopyInit(c.stack[c.stack.size() - n].v);
        PushCell(c, copy);
        if (c.stopped) return false;
    }
    return true;
}
} // namespace vm
namespace {} // namespace
