// The interpreter under the debugger: the break instructions (array indices and access, the array
// owner, statics, references), the loop that takes every instruction through its own handler, and the
// evaluation of the debugger's watches.
//
// Sections: the break instructions; the debugger loop and watches.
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

// ---- The break instructions

namespace vm {
bool DoBreak(VMContext& c, std::uint32_t instruction, const std::uint8_t* operand) {
    const int code = std::int16_t(instruction & 0xFFFF);
    switch (code) {
        case -1: { // chkindex
            VMCell* top = Top(c, VM_INT32);
            if (!top) return false;
            const std::int32_t index = std::int32_t(Bits4(*top));
            if (index < 0)
                Fatal(c, "Array index must be positive");
            else if (index >= kArrayIndexLimit)
                Fatal(c, "Array index must be < %d", kArrayIndexLimit);
            return !c.stopped;
        }
        case -2: { // pushaf
            VMCell index, array;
            if (!Pop(c, VM_INT32, index)) return false;
            if (!Pop(c, VM_VARIABLE, array)) return false;
            FollowReference(array.v);
            RValue out;
            out.InitUndefined();
            const std::int32_t i = std::int32_t(Bits4(index));
            if (array.v.Kind() == VALUE_ARRAY) {
                if (RValue* element = array.v.ArrayElementOrNull(i))
                    out.CopyInit(*element);
                else
                    Error_Report("Variable Index [%d] out of range [%d]", i, ArrayPayload::Length(array.v.pArray));
            } else {
                Error_Report("variable is not an array");
            }
            Release(array);
            PushValue(c, out);
            return true;
        }
        case -3: { // popaf
            VMCell index, array, value;
            if (!Pop(c, VM_INT32, index)) return false;
            if (!Pop(c, VM_VARIABLE, array)) return false;
            if (!Pop(c, VM_VARIABLE, value)) {
                Release(array);
                return false;
            }
            const std::int32_t i = std::int32_t(Bits4(index));
            if (array.v.Kind() != VALUE_ARRAY)
                Error_Report("Array setup incorrect");
            else if (i < 0 || i >= kArrayIndexLimit)
                Error_Report("Variable Index [%d] out of range [%d]", i, ArrayPayload::Length(array.v.pArray));
            else
                Array_StoreElement(array.v, value.v, AsObjectOf(c.self), i);
            c.arrayRef = nullptr;
            Release(value);
            Release(array);
            return true;
        }
        case -4: { // pushac
            VMCell index, array;
            if (!Pop(c, VM_INT32, index)) return false;
            if (!Pop(c, VM_VARIABLE, array)) return false;
            FollowReference(array.v);
            const std::int32_t i = std::int32_t(Bits4(index));
            RValue element;
            element.InitUndefined();
            if (array.v.Kind() != VALUE_ARRAY) {
                Error_Report("variable is not an array");
            } else if (i < 0 || !array.v.pArray) {
                Error_Report("Variable Index [%d] out of range [%d]", i, ArrayPayload::Length(array.v.pArray));
            } else {
                // The array grows to hold the index; an array made before any owner was set takes
                // the current one.
                if (!array.v.pArray->owner) array.v.pArray->owner = Array_GetCurrentOwner();
                c.arrayRef = array.v.pArray->HolderObject();
                RValue* at = array.v.ArrayElementOrNull(i);
                if (!at || at->Kind() != VALUE_ARRAY) {
                    RValue nested;
                    nested.InitUnset();
                    nested.kind = VALUE_ARRAY;
                    nested.pArray = Array_Create();
                    Array_StoreElement(array.v, nested, AsObjectOf(c.self), i);
                    nested.Release();
                    at = array.v.ArrayElementOrNull(i);
                }
                if (at) element.CopyInit(*at);
            }
            Release(array);
            PushValue(c, element);
            return true;
        }
        case -5: { // setowner
            // The owner is a number the code gives; arrays only compare owners, never follow them.
            VMCell owner;
            if (!Pop(c, VM_INT32, owner)) return false;
            const auto value = static_cast<std::intptr_t>(std::int32_t(Bits4(owner)));
            Array_SetCurrentOwner(reinterpret_cast<ZDObjectBase*>(value));
            return true;
        }
        case -6: { // isstaticok
            // The unit's own flag: a child's statics reach the parent's through their prototype.
            ZDObjectBase* statics = Statics(c);
            const RValue* flag = statics ? statics->FindSlot(Variable_FindOrAddSlot(statics, kStaticsReady)) : nullptr;
            PushRaw4(c, VM_BOOL, flag && flag->Kind() == VALUE_REAL && flag->val == 1.0 ? 1u : 0u);
            return true;
        }
        case -7: { // setstatic
            if (ZDObjectBase* statics = Statics(c))
                statics->SetSlotReal(Variable_FindOrAddSlot(statics, kStaticsReady), 1.0, 0);
            return true;
        }
        case -8: // savearef
            c.savedArrayRef = c.arrayRef;
            return true;
        case -9: // restorearef
            c.arrayRef = c.savedArrayRef;
            c.savedArrayRef = nullptr;
            return true;
        case -10: { // isnullish
            VMCell* top = Top(c, VM_VARIABLE);
            if (!top) return false;
            const std::uint32_t k = top->v.Kind();
            PushRaw4(c, VM_BOOL, k == VALUE_UNDEFINED || (k == VALUE_PTR && !top->v.ptr) ? 1u : 0u);
            return true;
        }
        case -11: { // pushref
            if (!operand) {
                Fatal(c, "Unhandled break instruction %08x", instruction);
                return false;
            }
            std::uint32_t word;
            std::memcpy(&word, operand, 4);
            const std::uint32_t t = word >> 24;
            const std::uint32_t typeCode = t == 14   ? REFTYPE_INSTANCE
                                           : t == 15 ? REFTYPE_PARTICLE_SYSTEM_INSTANCE
                                                     : REFTYPE_ASSET_BASE + t;
            RValue ref;
            ref.InitRef(typeCode, std::int32_t(word & 0xFFFFFF));
            PushValue(c, ref);
            return true;
        }
        default:
            break;
    }
    Fatal(c, "Unhandled break instruction %08x", instruction);
    return false;
}

// ---- The debugger loop and watches

// The loop that runs every instruction through its own handler, one at a time.
// The debugger loop: every instruction through its own handler, reading its word from the code
// each time (the debugger's break words are seen), and the debugger polled every 20,000
// instructions so that it keeps answering during a long run.
void LoopDebug(VMContext& c) {
    static std::uint32_t s_sincePoll = 0;
    while (!c.stopped) {
        if (!Tick(c)) break;
        const VMBuffer* b = c.buffer;
        if (c.pc >= b->code.size()) {
            if (c.frames.empty()) break;
            VMCell zero;
            zero.v.InitNumber(0);
            zero.type = VM_VARIABLE;
            FramePop(c, zero);
            continue;
        }
        if (c.pc % 4 != 0 || b->index[c.pc / 4] < 0) {
            Fatal(c, "the code offset %u starts no instruction", c.pc);
            break;
        }
        bool stepped;
        try {
            const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(b->code.data() + c.pc);
            // What the debugger reads as the instruction about to run while it holds the game here.
            c.lastPc = c.pc;
            if (++s_sincePoll > 20000) {
                s_sincePoll = 0;
                if (s_debugHooks && s_debugHooks->poll) s_debugHooks->poll();
                // A pause asked meanwhile stops the run here; the instruction runs after it.
                if (s_debugHooks && s_debugHooks->pauseRequested && s_debugHooks->pauseRequested() &&
                    s_debugHooks->onBreak)
                    s_debugHooks->onBreak(address);
            }
            std::uint32_t replaced = 0;
            if (!c.stopped && s_debugHooks && s_debugHooks->stepEnds && s_debugHooks->onBreak &&
                s_debugHooks->stepEnds(c))
                replaced = s_debugHooks->onBreak(address);
            // A breakpoint on the word where a step ended was served by that stop: the word it
            // replaced runs now, without a second stop.
            if (c.stopped)
                stepped = false;
            else if (replaced != 0 && replaced != kBreakZeroWord && Word(b, c.pc) == kBreakZeroWord)
                stepped = StepWord(c, c.pc, replaced);
            else
                stepped = Step(c);
        } catch (const ZDQFLException& e) {
            // Taken by a handler of byte code when one exists, else thrown on to the native caller.
            if (!VM_AnyHandler()) throw;
            const RValue carried = e.Value();
            Exception_Throw(carried);
            stepped = true;
        }
        if (!stepped) c.stopped = true;
        if (!ResumeAtHandler(c)) break;
    }
}

bool DebuggerLinked() {
    return s_debugHooks && s_debugHooks->linked && s_debugHooks->linked();
}
} // namespace vm

bool VM_MainLoopDebug(VMContext* context, RValue* result, bool releaseLocals) {
    if (!context) return false;
    VMContext& c = *context;
    LoopDebug(c);
    TakeResult(c, result);
    if (releaseLocals) UseLocals(c, nullptr);
    return !c.stopped;
}

bool VM_EvaluateWatch(const std::uint8_t* code, std::uint32_t length, const std::vector<std::string>& strings,
                      CInstance* placeholder, RValue* result) {
    // A watch that never ends must not hold the game: it stops after this many instructions.
    constexpr std::uint64_t kWatchInstructions = 1000000;
    VMBuffer buffer(code, length, 0, 0, 0);
    const bool suppress = g_ErrorSuppress;
    const bool raised = g_ErrorRaised;
    const std::uint64_t limit = s_instructionLimit;
    const std::vector<std::string>* watchStrings = s_watchStrings;
    const bool ignoreBadReferences = s_ignoreBadReferences;
    s_ignoreBadReferences = true;
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    if (!s_instructionLimit || s_instructionLimit > kWatchInstructions) s_instructionLimit = kWatchInstructions;
    s_watchStrings = &strings;
    VMContext* outer = g_VMCurrentContext;
    RValue value;
    value.InitUndefined();
    bool ok = VMBuffer_Verify(&buffer);
    if (ok) {
        VMContext c;
        c.self = outer ? outer->self : placeholder;
        c.other = outer ? outer->other : placeholder;
        c.code = outer ? outer->code : nullptr;
        c.buffer = &buffer;
        c.pc = 0;
        if (outer) {
            const VMArguments from = outer->Args();
            for (std::size_t k = from.size(); k-- > 0;) {
                VMCell cell;
                cell.v.CopyInit(from[k]);
                cell.type = VM_VARIABLE;
                c.stack.push_back(cell);
            }
            c.argCount = std::uint32_t(c.stack.size());
            c.base = c.stack.size();
        }
        ContextRun run(c); // outer is the current context here
        UseLocals(c, outer && outer->Locals() ? GivenLocals(c, &buffer, outer->Locals()) : TakeLocals(c, &buffer));
        try {
            ok = VM_MainLoopDebug(&c, &value, true);
        } catch (const ZDQFLException&) {
            ok = false;
        }
    }
    ok = ok && !g_ErrorRaised;
    g_ErrorSuppress = suppress;
    g_ErrorRaised = raised;
    s_instructionLimit = limit;
    s_watchStrings = watchStrings;
    s_ignoreBadReferences = ignoreBadReferences;
    if (result) {
        result->Release();
        if (ok) {
            *result = value;
        } else {
            result->InitUndefined();
            result->SetString("Unable to evaluate");
        }
    }
    value.Release();
    return ok;
}
