// The interpreter of byte code: its value stack, frames and main loop, and the run of a code unit.
//
// Sections: the value stack and the error exit; frames and their locals; exceptions; the main
// loop and the run of a code unit.
//
// Its other files: InterpreterDecode.cpp (block verification and decoding for the loop),
// InterpreterAccess.cpp (variables by scope), InterpreterCalls.cpp (calls, returns and `with`
// environments), InterpreterDebug.cpp (the break instructions, the debugger loop and watches),
// InterpreterOps.cpp (the value operators); InterpreterShared.h is what they share.
//
// Two loops run the same instructions: the main loop over the entries decoded once per block
// (where a run of instructions that does one thing is one entry), and the debugger loop, which
// takes every instruction through its own handler; both give the same results and errors.
//
// The value stack is an array of tagged items rather than raw bytes, so that an item is always
// taken as the class of thing it was pushed as: byte code read from a data file cannot make the
// interpreter read a number as a pointer.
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

VMContext* g_VMCurrentContext = nullptr;

namespace {
std::string s_lastFatal;
VMStringSource s_stringSource = nullptr;
void (*s_messagePump)() = nullptr;
// Taken branches until the next pump of the window (every 4,096th): counted down, so that a branch
// of the decoded entries is one decrement and its test.
constexpr std::uint32_t kBranchesPerPump = 4096;
std::uint32_t s_branchesLeft = kBranchesPerPump;

// Ceilings that turn runaway byte code into an interpreter error rather than exhausted memory.
constexpr std::size_t kMaxFrames = 10000;

} // namespace

namespace vm {
std::uint64_t s_instructionLimit = 0;
bool s_ignoreBadReferences = false;
const VMDebugHooks* s_debugHooks = nullptr;
const std::vector<std::string>* s_watchStrings = nullptr;
const VMProfileHooks* s_profileHooks = nullptr;
} // namespace vm

// ---- The value stack and the error exit

namespace vm {

void Fatal(VMContext& c, const char* format, ...) {
    char buffer[ERROR_MESSAGE_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    c.fatal = buffer;
    s_lastFatal = buffer;
    c.stopped = true;
    VM_Fatal(&c, "%s", buffer);
}

VMCell* TopFailed(VMContext& c, int type) {
    if (c.stack.size() <= c.base)
        Fatal(c, "Stack underflow");
    else
        Fatal(c, "Stack item of type %d taken as type %d", int(c.stack.back().type), type);
    return nullptr;
}

void PushFull(VMContext& c, const VMCell& cell) {
    if (c.stack.size() < kMaxStackItems) {
        c.stack.push_back(cell);
        return;
    }
    VMCell dropped = cell;
    Release(dropped);
    if (!c.stopped) Fatal(c, "Stack overflow");
}

void Release(VMCell& cell) {
    const ItemClass k = ClassOf(cell.type);
    if (k == STRING)
        StringPayload::Release(cell.v.pString);
    else if (k == VARIABLE)
        cell.v.Release();
    cell.v.InitUndefined();
    cell.type = VM_INT32;
}

std::int64_t Trunc64(double d) {
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return std::int64_t(d);
}
std::int32_t Trunc32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return std::int32_t(d);
}

} // namespace vm

using namespace vm;

const std::string& VM_LastFatalText() {
    return s_lastFatal;
}
void VM_SetStringSource(VMStringSource source) {
    s_stringSource = source;
}
void VM_SetMessagePump(void (*pump)()) {
    s_messagePump = pump;
    s_branchesLeft = kBranchesPerPump;
}
void VM_SetInstructionLimit(std::uint64_t limit) {
    s_instructionLimit = limit;
}
void VM_SetIgnoreBadReferences(bool ignore) {
    s_ignoreBadReferences = ignore;
}
bool VM_IgnoresBadReferences() {
    return s_ignoreBadReferences;
}

namespace {
// Every block alive, for the debugger's check of a breakpoint address.
std::vector<VMBuffer*>& LiveBuffers() {
    static std::vector<VMBuffer*> buffers;
    return buffers;
}
} // namespace

VMBuffer::VMBuffer(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t startOffset, int locals,
                   int arguments)
    : code(bytes, bytes + length), start(startOffset), localsCount(locals), argumentCount(arguments) {
    LiveBuffers().push_back(this);
}

VMBuffer::~VMBuffer() {
    // A call entry may hold this block as its resolved callee.
    Script_TableChanged();
    auto& live = LiveBuffers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (s_debugHooks && s_debugHooks->codeReleased && !code.empty())
        s_debugHooks->codeReleased(code.data(), code.size());
}

void VM_SetDebugHooks(const VMDebugHooks* hooks) {
    s_debugHooks = hooks;
}

void VM_SetProfileHooks(const VMProfileHooks* hooks) {
    s_profileHooks = hooks;
}

bool VM_IsCodeWord(std::uintptr_t address) {
    for (VMBuffer* b : LiveBuffers()) {
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(b->code.data());
        if (b->code.size() < 4 || address < base || address - base > b->code.size() - 4) continue;
        const std::uintptr_t offset = address - base;
        return offset % 4 == 0 && VMBuffer_Verify(b) && b->index[offset / 4] >= 0;
    }
    return false;
}

// ---- Frames and their locals

namespace vm {
// The locals of a new frame of the block: an emptied set of an earlier frame when the run has
// one, else a new "Locals" struct with a member for each of the block's local slots.
VMLocalsSet* TakeLocals(VMContext& c, VMBuffer* buffer) {
    if (!buffer->needsLocals) return nullptr;
    for (std::size_t k = c.spareLocals.size(); k-- > 0;)
        if (c.spareLocals[k]->buffer == buffer) {
            VMLocalsSet* set = c.spareLocals[k];
            c.spareLocals.erase(c.spareLocals.begin() + std::ptrdiff_t(k));
            return set;
        }
    const std::size_t slots = buffer->localSlots.size();
    ZDObjectBase* object =
        Struct_NewLocals(std::int32_t(std::max<std::size_t>(std::size_t(std::max(buffer->localsCount, 0)), slots)));
    if (!object) return nullptr;
    GC_PinObject(object);
    auto set = std::make_unique<VMLocalsSet>(VMLocalsSet{buffer, object, {}, true});
    set->cells.reserve(slots);
    for (std::int32_t slot : buffer->localSlots) set->cells.push_back(object->FindOrAddSlot(slot));
    c.localsSets.push_back(std::move(set));
    return c.localsSets.back().get();
}

// The locals a caller gives: the set reaches the given object's members (made unset when absent).
VMLocalsSet* GivenLocals(VMContext& c, VMBuffer* buffer, ZDObjectBase* object) {
    auto set = std::make_unique<VMLocalsSet>(VMLocalsSet{buffer, object, {}, false});
    for (std::int32_t slot : buffer->localSlots) set->cells.push_back(object->FindOrAddSlot(slot));
    c.localsSets.push_back(std::move(set));
    return c.localsSets.back().get();
}
} // namespace vm
namespace {

// A returned frame's locals: emptied and kept for the next call of the block. An object that
// holds members beyond the block's slots (a scope that only the run knew) is not reused.
void GiveLocals(VMContext& c, VMLocalsSet* set) {
    if (!set || !set->owned || !set->object) return;
    for (RValue* cell : set->cells) cell->Release(), cell->InitUnset();
    const MemberMap* map = set->object->m_pMembers;
    if (map && map->used > set->cells.size()) {
        GC_UnpinObject(set->object);
        set->object = nullptr;
        return;
    }
    c.spareLocals.push_back(set);
}

} // namespace
namespace vm {
void UseLocals(VMContext& c, VMLocalsSet* set) {
    c.localsSet = set;
}
} // namespace vm
namespace {

[[gnu::always_inline]] inline void MoveArguments(VMContext& c, VMBuffer* buffer, int argc);

// Whether the n items from `first` are all values; one or two (most calls) without a loop.
[[gnu::always_inline]] inline bool AllValues(const VMCell* first, std::size_t n) {
    // Two tests, not one of the tags' differences: GCC makes that a flag set and tested out of line.
    if (n == 2) return first[0].type == VM_VARIABLE && first[1].type == VM_VARIABLE;
    if (n == 1) return first[0].type == VM_VARIABLE;
    for (const VMCell *item = first, *end = first + n; item != end; ++item)
        if (item->type != VM_VARIABLE) return false;
    return true;
}
// Releases the values of the n items from `first`; one or two (most calls) tested at once.
[[gnu::always_inline]] inline void ReleaseValues(VMCell* first, std::size_t n) {
    // Numbers (a kind word of nothing but the number kind, 0) first: the commonest arguments.
    static_assert(VALUE_REAL == 0, "a number's kind word is zero");
    if (n == 2 && (first[0].v.kind | first[1].v.kind) == 0) return;
    if (n == 1 && first[0].v.kind == 0) return;
    if (n <= 2) {
        const std::uint32_t kinds =
            (n ? 1u << (first[0].v.kind & 31) : 0u) | (n == 2 ? 1u << (first[1].v.kind & 31) : 0u);
        if (!(kinds & KIND_MASK_COUNTED)) return;
    }
    for (VMCell *cell = first, *end = first + n; cell != end; ++cell) cell->v.Release();
}

// Copies a frame's state with the given program counter (not the whole record, then the counter:
// a processor that forwards a store only to a load of the same address and width, AMD Zen among
// them, would stall the next copy's read of the counter's line behind the two stores).
[[gnu::always_inline]] inline void CopyState(VMFrameState& to, const VMFrameState& from, std::uint32_t pc) {
    to.buffer = from.buffer;
    to.code = from.code;
    to.localsSet = from.localsSet;
    to.self = from.self;
    to.other = from.other;
    to.base = from.base;
    to.triesBase = from.triesBase;
    to.argCount = from.argCount;
    to.pc = pc;
}

} // namespace
namespace vm {
// Pushes a frame and switches the context to the script's code.
bool EnterScript(VMContext& c, CCode* code, int argc, CInstance* self) {
    VMBuffer* buffer = code->bytecode;
    if (!(buffer->checked && buffer->valid) && !VMBuffer_Verify(buffer)) {
        Fatal(c, "byte code of %s refused: %s", code->name ? code->name : "<unnamed>", buffer->problem.c_str());
        return false;
    }
    if (c.frames.size() >= kMaxFrames) {
        Fatal(c, "Stack overflow");
        return false;
    }
    if (g_CoreSettings.trace && g_DebugConsole)
        g_DebugConsole->Output("script call = %s\n", code->name ? code->name : "<unnamed>");
    // The arguments move from the stack (the first on top) to the top of the argument store.
    if (argc < 0 || std::size_t(argc) > c.stack.size() - c.base) {
        Fatal(c, "Stack underflow");
        return false;
    }
    const std::size_t top = c.stack.size();
    for (int k = 0; k < argc; ++k)
        if (c.stack[top - 1 - std::size_t(k)].type != VM_VARIABLE) {
            Fatal(c, "Stack item of type %d taken as type %d", int(c.stack[top - 1 - std::size_t(k)].type),
                  int(VM_VARIABLE));
            return false;
        }
    const bool profiled = s_profileHooks && *s_profileHooks->active && code;
    if (c.frames.full()) c.frames.GrowTo(std::min(2 * c.frames.size(), kMaxFrames));
    VMFrame& f = *c.frames.RoomUnchecked();
    CopyState(f, c, c.pc);
    f.resume = VMFrame::kNoEntry;
    f.profiled = profiled;
    f.callerOps = nullptr;
    f.callerCells = nullptr;
    if (profiled) s_profileHooks->push(1, code->index);
    // A profiled frame's return takes the slow way, where the marker closes.
    c.triesBase = profiled ? c.tries.size() : VMFrameState::kNoTries;
    MoveArguments(c, buffer, argc);
    c.code = code;
    if (self) c.self = self;
    return true;
}
} // namespace vm
namespace {

// Fewer arguments than the block declares: the missing ones, undefined, go below the pushed ones
// (the first argument stays on top).
[[gnu::noinline]] void PadArguments(VMContext& c, std::size_t argc, std::size_t n) {
    VMCell* const first = c.stack.Extend(n - argc) - argc;
    std::memmove(static_cast<void*>(first + (n - argc)), first, argc * sizeof(VMCell));
    for (VMCell *cell = first, *end = first + (n - argc); cell != end; ++cell) {
        cell->v.InitUndefined();
        cell->type = VM_VARIABLE;
    }
}

// The part of a call's entry after its checks: the arguments (values, the first on top) stay on
// the stack as the new frame's, and the context switches to the block, with its locals.
[[gnu::always_inline]] inline void MoveArguments(VMContext& c, VMBuffer* buffer, int argc) {
    const std::size_t n = std::size_t(argc > buffer->argumentCount ? argc : buffer->argumentCount);
    if (__builtin_expect(n != std::size_t(argc), 0)) PadArguments(c, std::size_t(argc), n);
    const std::size_t top = c.stack.size();
    c.argCount = std::uint32_t(n);
    c.base = top;
    c.buffer = buffer;
    c.pc = buffer->start;
    UseLocals(c, buffer->needsLocals ? TakeLocals(c, buffer) : nullptr);
}

// PopFrameRecord's end for a frame that hooked a try or opened a profiler marker.
[[gnu::noinline]] void PopMarkedFrameRecord(VMContext& c, VMFrame& f) {
    c.tries.resize(c.triesBase);
    CopyState(c, f, f.pc);
    c.frames.pop_back();
    if (f.profiled && s_profileHooks) s_profileHooks->pop();
}

// The end of a frame's leave, once its items and arguments are gone: its locals and try records,
// and the caller's state back from its record. Answers the popped record, which stays as it was
// until the next call pushes a frame (the frame array never touches a popped record).
[[gnu::always_inline]] inline const VMFrame& PopFrameRecord(VMContext& c) {
    if (c.localsSet) GiveLocals(c, c.localsSet);
    VMFrame& f = c.frames.back();
    // One test for the frame's tries and its profiler marker (see VMFrameState::triesBase).
    if (__builtin_expect(c.triesBase != VMFrameState::kNoTries, 0)) {
        PopMarkedFrameRecord(c, f);
        return f;
    }
    CopyState(c, f, f.pc);
    c.frames.pop_back();
    return f;
}

// Leaves the innermost frame, dropping what it left on the stack, its arguments and its try
// records.
[[gnu::always_inline]] inline void FrameLeave(VMContext& c) {
    VMCell* const first = c.stack.data() + (c.base - c.argCount);
    for (VMCell* bottom = c.stack.data() + c.base; c.stack.end() != bottom;) {
        Release(c.stack.back());
        c.stack.pop_back();
    }
    // The arguments are values (the call checked them).
    ReleaseValues(first, std::size_t(c.stack.end() - first));
    c.stack.ShrinkTo(first);
    PopFrameRecord(c);
}

} // namespace
namespace vm {
// Leaves the innermost frame with the returned value.
void FramePop(VMContext& c, VMCell returned) {
    FrameLeave(c);
    PushCell(c, returned);
}

VMCell UndefinedCell() {
    VMCell cell;
    cell.v.InitUndefined();
    cell.type = VM_VARIABLE;
    return cell;
}
} // namespace vm

// ---- Exceptions

void VM_TryHook(std::int32_t catchTarget, std::int32_t finallyTarget) {
    VMContext* c = g_VMCurrentContext;
    if (!c) return;
    if (c->triesBase == VMFrameState::kNoTries) c->triesBase = c->tries.size(); // the frame's first
    c->tries.push_back({c->self, c->other, c->stack.size(), catchTarget, finallyTarget});
}

void VM_TryUnhook() {
    VMContext* c = g_VMCurrentContext;
    if (!c || c->tries.size() <= c->triesBase) return;
    c->self = c->tries.back().self;
    c->other = c->tries.back().other;
    c->tries.pop_back();
}

namespace {
// The newest try of the running frame with a target left, or null.
VMTry* LiveTry(VMContext& c) {
    for (std::size_t k = c.tries.size(); k-- > c.triesBase;) {
        VMTry& t = c.tries[k];
        if (t.catchTarget >= 0 || t.finallyTarget >= 0) return &t;
    }
    return nullptr;
}
bool HasLiveTry(const std::vector<VMTry>& tries) {
    for (const VMTry& t : tries)
        if (t.catchTarget >= 0 || t.finallyTarget >= 0) return true;
    return false;
}
} // namespace

bool VM_AnyHandler() {
    for (VMContext* c = g_VMCurrentContext; c; c = c->previous) {
        if (HasLiveTry(c->tries)) return true;
    }
    return false;
}

bool VM_FindHandler() {
    if (!VM_AnyHandler()) return false;
    for (VMContext* c = g_VMCurrentContext; c; c = c->previous) {
        VMTry* t = LiveTry(*c);
        while (!t && !c->frames.empty()) {
            FrameLeave(*c);
            t = LiveTry(*c);
        }
        if (!t) continue;
        // A catch is used once: a throw inside it goes to the finally code, or further out.
        std::int32_t& target = t->catchTarget >= 0 ? t->catchTarget : t->finallyTarget;
        c->pc = std::uint32_t(target);
        target = -1;
        c->self = t->self;
        c->other = t->other;
        PendingException.unwinding = true;
        PendingException.handlerContext = c;
        PendingException.resumeStackPosition = reinterpret_cast<void*>(t->stackSize);
        return true;
    }
    return false;
}

namespace vm {
// After an instruction: resumes at a handler of this context, or ends the run for an outer one.
bool ResumeAtHandler(VMContext& c) {
    if (!PendingException.unwinding) return true;
    if (PendingException.handlerContext != &c) return false;
    const std::size_t size = reinterpret_cast<std::size_t>(PendingException.resumeStackPosition);
    while (c.stack.size() > size && c.stack.size() > c.base) {
        Release(c.stack.back());
        c.stack.pop_back();
    }
    RValue value;
    value.CopyInit(PendingException.value);
    PushValue(c, value);
    PendingException.unwinding = false;
    return true;
}
} // namespace vm

// ---- The main loop and the run of a code unit

namespace {
bool Branch(VMContext& c, std::uint32_t instruction, std::uint32_t at) {
    c.pc = std::uint32_t(std::int64_t(at) + 4 * std::int64_t(BranchOffset(instruction)));
    if (--s_branchesLeft == 0) {
        s_branchesLeft = kBranchesPerPump;
        if (s_messagePump) s_messagePump();
    }
    return true;
}

} // namespace
namespace vm {
bool Step(VMContext& c) {
    return StepWord(c, c.pc, Word(c.buffer, c.pc));
}
} // namespace vm
namespace {

// A breakpoint: the debugger is served, then the word the break replaced runs in its place.
bool Breakpoint(VMContext& c, std::uint32_t at) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(c.buffer->code.data() + at);
    const std::uint32_t saved = s_debugHooks && s_debugHooks->onBreak ? s_debugHooks->onBreak(address) : 0u;
    if (c.stopped) return false;
    // A break that replaced nothing (written so in the code, or its breakpoint gone meanwhile)
    // only serves the debugger.
    if (saved == 0 || ((saved >> 24) == 0xFF && std::int16_t(saved & 0xFFFF) == 0)) return true;
    return StepWord(c, at, saved);
}

} // namespace
namespace vm {
bool StepWord(VMContext& c, std::uint32_t at, std::uint32_t instruction) {
    const VMBuffer* b = c.buffer;
    const int type = int((instruction >> 16) & 0xF);
    const std::uint32_t operandSize = (instruction & 0x40000000u) ? kOperandSize[type] : 0u;
    const std::uint8_t* operand = operandSize ? b->code.data() + at + 4 : nullptr;
    c.lastPc = at;
    c.pc = at + 4 + operandSize;
    std::uint32_t word = 0;
    if (operand) std::memcpy(&word, operand, 4);
    if ((instruction >> 24) == 0xFF) {
        if (std::int16_t(instruction & 0xFFFF) == 0) return Breakpoint(c, at);
        return DoBreak(c, instruction, operand);
    }
    const int slot = int((instruction >> 24) & 0x1F);
    switch (slot) {
        case VM_PUSH:
            switch (type) {
                case VM_DOUBLE:
                case VM_INT64: {
                    std::uint64_t bits = 0;
                    if (operand) std::memcpy(&bits, operand, 8);
                    PushRaw8(c, type, bits);
                    return true;
                }
                case VM_FLOAT:
                case VM_INT32:
                case VM_BOOL:
                    PushRaw4(c, type, word);
                    return true;
                case VM_INT16:
                    PushRaw4(c, VM_INT32, std::uint32_t(std::int32_t(std::int16_t(instruction & 0xFFFF))));
                    return true;
                case VM_STRING:
                case VM_WATCH_STRING: {
                    const char* text = nullptr;
                    if (type == VM_WATCH_STRING)
                        text =
                            s_watchStrings && word < s_watchStrings->size() ? (*s_watchStrings)[word].c_str() : nullptr;
                    else if (s_stringSource && operand)
                        text = s_stringSource(int(word));
                    PushString(c, text ? StringPayload::CreateCopy(text, std::strlen(text)) : nullptr);
                    return true;
                }
                case VM_VARIABLE:
                    if (!operand) break;
                    return DoPushVariable(c, instruction, word);
                default:
                    break;
            }
            Fatal(c, "Push :: Execution Engine type error");
            return false;
        case VM_PUSH_LOCAL:
        case VM_PUSH_GLOBAL:
        case VM_PUSH_BUILTIN:
            if (!operand || type != VM_VARIABLE) {
                Fatal(c, "Push :: Execution Engine type error");
                return false;
            }
            return DoPushShort(c, slot, word);
        case VM_PUSH_I:
            PushRaw4(c, VM_INT32, std::uint32_t(std::int32_t(std::int16_t(instruction & 0xFFFF))));
            return true;
        case VM_POP:
            if (type == VM_VARIABLE && !operand) {
                Fatal(c, "Pop :: Execution Error - Instruction malformed");
                return false;
            }
            return DoPop(c, instruction, word);
        case VM_DUP:
            return DoDup(c, instruction);
        case VM_CONV:
            return DoConv(c, instruction);
        case VM_NEG:
        case VM_NOT:
            return DoNegNot(c, instruction);
        case VM_SET:
            return DoCompare(c, instruction);
        case VM_B:
            return Branch(c, instruction, at);
        case VM_BT:
        case VM_BF: {
            VMCell flag;
            if (!Pop(c, VM_INT32, flag)) return false;
            if ((Bits4(flag) != 0) == (slot == VM_BT)) return Branch(c, instruction, at);
            return true;
        }
        case VM_CALL:
            if (type == VM_INT32 && operand) return DoCallId(c, instruction, std::int32_t(word));
            if (type == VM_VARIABLE) return DoCallValue(c, instruction);
            Fatal(c, "DoCall :: Execution Engine type error");
            return false;
        case VM_PUSHENV:
            return DoPushEnv(c, instruction, at);
        case VM_POPENV:
            return DoPopEnv(c, instruction, at);
        case VM_RET:
            return DoRet(c, instruction);
        case VM_EXIT:
            if (c.frames.empty())
                c.pc = std::uint32_t(b->code.size());
            else
                FramePop(c, UndefinedCell());
            return true;
        case VM_POPZ: {
            if (type >= VM_WATCH_STRING) return true; // these types name nothing to drop
            VMCell dropped;
            if (!Pop(c, type, dropped)) return false;
            if (type == VM_VARIABLE && dropped.v.Kind() == VALUE_UNSET) {
                ReferenceError("DoPopNull : Could not find variable");
                return true;
            }
            Release(dropped);
            return true;
        }
        default:
            return DoArithmetic(c, instruction);
    }
}

// Releases everything a context still holds, whether its run ended or an exception left it.
void Unwind(VMContext& c) {
    while (!c.frames.empty()) FrameLeave(c);
    for (VMCell& cell : c.stack) Release(cell);
    c.stack.clear();
    UseLocals(c, nullptr);
    for (auto& set : c.localsSets)
        if (set->owned && set->object) GC_UnpinObject(set->object);
    c.localsSets.clear();
    c.spareLocals.clear();
    c.argCount = 0;
    c.base = 0;
}

// Counts an instruction against the limit; false, after the error, when the limit is reached.
bool Tick(VMContext& c) {
    if (s_instructionLimit && ++c.steps > s_instructionLimit) {
        Fatal(c, "Instruction limit of %llu reached", static_cast<unsigned long long>(s_instructionLimit));
        return false;
    }
    return true;
}
} // namespace vm
namespace {

// The state the decoded entries read, taken again after anything that may change the frame.
// The arguments are stack items: the decoded entries never push onto a full stack (they take the
// general way, which takes the window again), so that the items do not move under the window.
// The stack's top is kept here too, and every change of it is written through to the context at
// once: whatever looks at the context (an error, the debugger, a call out) sees it as it is,
// while the entries never read back what they have just written.
struct Window {
    RValue* const* cells = nullptr;
    const VMCell* argEnd = nullptr; // past the last argument's item: argument i is argEnd[-1 - i]
    std::size_t argCount = 0;
    VMCell* sp = nullptr; // the stack's top (the running frame's items lie from argEnd to it)
    const RValue& Arg(std::size_t i) const { return argEnd[-1 - std::ptrdiff_t(i)].v; }
    // Whether a push needs the stack to grow (the end of its room is read from the context, which
    // the entries never write: a register less for the loop to keep).
    bool Full(const VMContext& c) const { return sp == c.stack.limit(); }
    // The running frame's items on the stack (its arguments lie below them).
    std::size_t Items() const { return std::size_t(sp - argEnd); }
};

// The running frame's window.
[[gnu::always_inline]] inline void TakeWindow(VMContext& c, Window& w) {
    w.cells = c.localsSet ? c.localsSet->cells.data() : c.buffer->unsetCells.data();
    w.argEnd = c.stack.data() + c.base;
    w.argCount = c.argCount;
    w.sp = c.stack.end();
}
// The room of one more item, which the caller made sure of (not Full()) and fills.
[[gnu::always_inline]] inline VMCell* Room(VMContext& c, Window& w) {
    VMCell* cell = w.sp++;
    c.stack.SetTop(w.sp);
    return cell;
}
// Drops the n top items without touching them.
[[gnu::always_inline]] inline void Drop(VMContext& c, Window& w, std::size_t n) {
    w.sp -= n;
    c.stack.SetTop(w.sp);
}

// FrameLeave for the decoded entries: the same steps, with the stack's top taken from the window
// (the frame's arguments and items are the window's), which is left at the caller's top. Answers
// the popped frame's record (see PopFrameRecord), so that the return reads what it needs of it
// after the leave's calls rather than keeping it across them.
[[gnu::always_inline]] inline const VMFrame& FrameLeaveDirect(VMContext& c, Window& w) {
    VMCell* const bottom = const_cast<VMCell*>(w.argEnd);
    VMCell* const first = bottom - w.argCount;
    while (w.sp != bottom) {
        Release(w.sp[-1]);
        Drop(c, w, 1);
    }
    // The arguments are values (the call checked them).
    ReleaseValues(first, w.argCount);
    w.sp = first;
    c.stack.SetTop(first);
    return PopFrameRecord(c);
}

// A local that a plain value may overwrite in place (it holds nothing to release or to unlink).
[[gnu::always_inline]] inline RValue* PlainCell(const Window& w, std::int32_t index) {
    RValue* cell = w.cells[index];
    return Kind_InMask(cell->Kind(), kPlainKinds) ? cell : nullptr;
}

// A value a push copies without the general read: no accessor, no array or object to own.
inline const RValue* CopyableValue(const RValue* v) {
    return v && v->Kind() != VALUE_UNSET && !Kind_InMask(v->kind, KIND_MASK_COLLECTED) ? v : nullptr;
}

// A built-in's result's kind word, read together with its flags (see the direct call's store).
[[gnu::always_inline]] inline std::uint32_t ResultKind(const RValue& result) {
    static_assert(offsetof(RValue, kind) == offsetof(RValue, flags) + 4, "the flags and kind words side by side");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return result.kind;
#else
    std::uint64_t word;
    std::memcpy(&word, &result.flags, sizeof word);
    asm("" : "+r"(word)); // (else GCC narrows the read back to the kind's four bytes)
    return std::uint32_t(word >> 32);
#endif
}

// A built-in called by id without the general call's lists; its result is left in `result` (owned
// by the caller). N = 0: with the arguments on the stack; N = 1 or 2: with the entry's constants
// (see ConstantCallKindNumber), first the last pushed, and the instruction's tick (the caller's for
// N = 0). False, with nothing done, when the call is of a form this does not take: the general
// call then runs (N = 0), or the pushes run as their own entries would (N > 0), so that the call
// entry after them sees what it would have seen without the fused form.
// Inline in the loop: its own frame (the registers it saves and restores) cost as much as its work.
template <int N>
[[gnu::always_inline]] inline bool CallBuiltinDirect(VMContext& c, const VMOp& op, Window& w, RValue& result) {
    const int id = op.id;
    // While the profiler records, the general call opens the built-in's marker: the direct call
    // then keeps nothing of it across the call.
    if (!Function_IsBuiltinId(id) || (s_profileHooks && *s_profileHooks->active)) return false;
    // The row read once (the table is a global, which every store here could change for GCC).
    BuiltinFunctionEntry* const entry = &g_FunctionTable[id];
    constexpr int kMost = N > 0 ? N : 16;
    RValue args[kMost];
    int n;
    std::uint32_t at;
    if constexpr (N > 0) {
        // A built-in that declares more arguments has them padded: the general call's business.
        if (entry->argc > N) return false;
        // The tick that would reach the instruction limit is left to the call's own entry.
        if (s_instructionLimit) {
            if (c.steps >= s_instructionLimit) return false;
            ++c.steps;
        }
        // As the pushes would have left them for the call to take (see PushNumber).
        args[0].val = N == 1 ? op.ka : op.kb;
        args[0].StoreFlagsKind(0, VALUE_REAL);
        if constexpr (N == 2) {
            args[1].val = op.ka;
            args[1].StoreFlagsKind(0, VALUE_REAL);
        }
        n = N;
        at = std::uint32_t(op.b);
    } else {
        const int argc = op.argc;
        const int declared = entry->argc;
        n = argc > declared ? argc : declared; // (a declared -1, any number, pads nothing)
        if (n > kMost || std::size_t(argc) > w.Items()) return false;
        const VMCell* const top = w.sp;
        if (!AllValues(top - argc, std::size_t(argc))) return false;
        // Bit for bit (the references travel with the values), word by word as the pushes wrote
        // them (see RValue::StoreFlagsKind); one (most calls) without the loop.
        // (Inline by force: the loop is large enough for GCC to leave even this out of line.)
        const auto take = [&](int k) __attribute__((always_inline)) {
            const RValue& from = top[-1 - k].v;
            args[k].v64 = from.v64;
            args[k].StoreFlagsKind(from.flags, from.kind);
        };
        if (argc == 1)
            take(0);
        else
            for (int k = 0; k < argc; ++k) take(k);
        for (int k = argc; k < n; ++k) args[k].InitUndefined();
        Drop(c, w, std::size_t(argc));
        at = op.at;
    }
    c.lastPc = at;
    c.pc = at + 8;
    result.InitUndefined();
    const BuiltinFunction function = entry->function;
    const int depth = GC_PushLocalRootMark();
    // The caller's stack-trace record goes back from a register, not from the record's `next`:
    // GCC writes the record's first two words as one 16-byte store from a vector register, and a
    // read of `next` alone takes a dozen cycles more to be forwarded from it than a read of the
    // width it was written with (AMD Zen 4), a wait that the next call's push then inherits
    // through the head. (The empty asm keeps GCC from taking the two for one value in memory.)
    StackTraceRecord* outer = g_StackTraceHead;
    asm("" : "+r"(outer));
    try {
        Function_EntryScope scope(entry);
        StackTraceRecord record;
        StackTrace_Push(&record, entry->name, -1);
        function(result, c.self, c.other, n, args);
        g_StackTraceHead = outer;
    } catch (...) {
        g_StackTraceHead = outer;
        GC_RestoreLocalRootDepth(depth);
        for (int k = 0; k < n; ++k) args[k].Release();
        throw;
    }
    GC_RestoreLocalRootDepth(depth);
    if (n == 1) {
        if (Kind_InMask(args[0].kind, KIND_MASK_COUNTED)) args[0].ReleaseCounted(); // (see take)
    } else
        for (int k = 0; k < n; ++k) args[k].Release();
    return true;
}

// Resolves the callee of a script call by id and keeps it in the call's entry with the script
// table's change count (see VMOp::calleeGeneration): a script that is no constructor, whose block
// is verified, while calls are not traced. False, keeping nothing, for any other callee (the
// general call then runs it).
[[gnu::noinline]] bool ResolveCallee(const VMOp& op) {
    CScript* script = Script_Get(op.id - kScriptIdBase);
    CCode* code = script ? script->code : nullptr;
    VMBuffer* buffer = code ? CCode_ByteCode(code) : nullptr; // (a binding counts as a change)
    // A traced call takes the general way, which logs it.
    if (!buffer || !(buffer->checked & buffer->valid) || script->codeIndex < 0 || g_CoreSettings.trace) return false;
    // The entries are the block's own (never a constant object): the run keeps its cache there.
    VMOp& entry = const_cast<VMOp&>(op);
    entry.calleeCode = code;
    entry.calleeBuffer = buffer;
    entry.calleeGeneration = g_ScriptGeneration.load(std::memory_order_relaxed);
    return true;
}

// A call of a byte-code script by id from the decoded entries (the entry at byte offset ip, of the
// entries `ops`, in the window w): the callee its entry keeps while the script table is unchanged
// (else resolved again), with exactly the arguments it declares, as values, while no profiler
// records. On success the loop's own state (ops, ip, w) is the callee's, worked out from what the
// call has in hand rather than read back from the context it has just written. False, with
// nothing changed, for any other call (the general call then runs).
// (Pushed: the caller has just pushed the op.argc arguments as numbers.)
template <bool Pushed = false>
[[gnu::always_inline]] inline bool EnterScriptDirect(VMContext& c, const VMOp& op, const VMOp*& ops, std::uint32_t& ip,
                                                     Window& w) {
    if (__builtin_expect(op.calleeGeneration != g_ScriptGeneration.load(std::memory_order_relaxed), 0) &&
        !ResolveCallee(op))
        return false;
    // A full frame array (at the most frames, or to grow) is the general call's to deal with.
    if (c.frames.full() || (s_profileHooks && *s_profileHooks->active)) return false;
    VMBuffer* const buffer = op.calleeBuffer;
    const std::size_t argc = op.argc;
    VMCell* const first = c.stack.data();
    VMCell* const top = w.sp;
    // A callee that declares more arguments pads them (the general call does).
    if (std::size_t(buffer->argumentCount) > argc) return false;
    if (!Pushed && (argc > w.Items() || !AllValues(top - argc, argc))) return false;
    c.lastPc = op.at;
    VMFrame& f = *c.frames.RoomUnchecked();
    CopyState(f, c, op.at + 8);
    f.resume = ip;
    f.profiled = false;
    f.callerOps = ops;
    f.callerCells = w.cells;
    c.triesBase = VMFrameState::kNoTries;
    c.argCount = std::uint32_t(argc);
    c.base = std::size_t(top - first);
    c.buffer = buffer;
    c.pc = buffer->start;
    c.code = op.calleeCode;
    VMLocalsSet* const set = buffer->needsLocals ? TakeLocals(c, buffer) : nullptr;
    c.localsSet = set;
    ops = buffer->ops.data();
    ip = buffer->startEntry;
    w.cells = set ? set->cells.data() : buffer->unsetCells.data();
    w.argEnd = top;
    w.argCount = argc;
    return true;
}

// The 4,096th taken branch, to the entry `target` of the running block (see BranchTick): the
// target's offset is looked up only here, off the path of the other 4,095.
[[gnu::noinline]] bool BranchTickSlow(VMContext& c, std::uint32_t target) {
    s_branchesLeft = kBranchesPerPump;
    c.pc = EntryAt(c.buffer->ops.data(), target).at;
    c.steps += kBranchesPerPump - 1;
    if (!Tick(c)) return false;
    if (s_messagePump) s_messagePump();
    return false;
}
// A taken branch of the decoded entries to the entry `target`: every 4,096th pumps the window
// messages and counts those branches against the instruction limit. False when the loop must take
// its state again (the program counter then holds the target's offset, or the run has stopped).
[[gnu::always_inline]] inline bool BranchTick(VMContext& c, std::uint32_t target) {
    if (__builtin_expect(--s_branchesLeft != 0, 1)) return true;
    return BranchTickSlow(c, target);
}

// BranchTick for a target that the caller reads for nothing else: the field is read only on the
// 4,096th branch, a read from memory less on the way of the others (the reads and writes of memory,
// three a cycle, bound the shortest loops).
[[gnu::noinline]] bool BranchTickSlowOf(VMContext& c, const std::uint32_t* target) {
    return BranchTickSlow(c, *target);
}
[[gnu::always_inline]] inline bool BranchTickOf(VMContext& c, const std::uint32_t& target) {
    if (__builtin_expect(--s_branchesLeft != 0, 1)) return true;
    return BranchTickSlowOf(c, &target);
}

template <int S>
[[gnu::always_inline]] inline bool FusedOperand(const Window& w, std::int32_t index, double constant,
                                                const VMCell* item, double& out) {
    if constexpr (S == SRC_CONST) {
        out = constant;
        return true;
    } else if constexpr (S == SRC_LOCAL) {
        const RValue* cell = w.cells[index];
        if (cell->Kind() != VALUE_REAL) return false;
        out = cell->val;
        return true;
    } else if constexpr (S == SRC_ARG) {
        if (std::size_t(index) >= w.argCount) return false;
        const RValue& arg = w.Arg(std::size_t(index));
        if (arg.Kind() != VALUE_REAL) return false;
        out = arg.val;
        return true;
    } else {
        if (item->type != VM_VARIABLE || item->v.Kind() != VALUE_REAL) return false;
        out = item->v.val;
        return true;
    }
}

// An operand of a returning kind (see ReturnKindNumber): a constant, or an argument the block
// declares, which every frame of the block has; false when the argument is not a number value.
template <int S>
[[gnu::always_inline]] inline bool DeclaredOperand(const Window& w, std::int32_t offset, double constant, double& out) {
    if constexpr (S == SRC_CONST) {
        out = constant;
        return true;
    } else {
        static_assert(S == SRC_ARG, "a returning kind reads arguments and constants");
        // (`offset`: the argument's item as a byte offset from the window's end of the arguments)
        const RValue& arg =
            reinterpret_cast<const VMCell*>(reinterpret_cast<const char*>(w.argEnd) + std::ptrdiff_t(offset))->v;
        if (arg.Kind() != VALUE_REAL) return false;
        out = arg.val;
        return true;
    }
}

enum FusedResult { FUSED_DONE, FUSED_GENERAL, FUSED_RELOAD, FUSED_STOP };

// A copy of a value that CopyableValue passed onto the stack; false for none, or when the stack
// is full (the general way then grows it).
[[gnu::always_inline]] inline bool PushCopy(VMContext& c, Window& w, const RValue* v) {
    if (!v || w.Full(c)) return false;
    VMCell* cell = Room(c, w);
    cell->v.CopyInit(*v);
    cell->type = VM_VARIABLE;
    return true;
}
// A number onto the stack, which the caller made sure is not full.
[[gnu::always_inline]] inline void PushNumber(VMContext& c, Window& w, double r) {
    // Written in place: the item's spare bytes are never read.
    VMCell* cell = Room(c, w);
    cell->v.val = r;
    cell->v.StoreFlagsKind(0, VALUE_REAL); // the kind is read alone next
    cell->type = VM_VARIABLE;
}
// Goes on from the entry `cur` to the entry at the byte offset `next` of the entries `ops`, which
// for the kinds that call this is nearly always the entry K on (K, the number of instructions the
// kind stands for): that step is taken as a constant after a branch the processor predicts, so that
// the next entry's reads need not wait for this one's field (a dependent read per entry is much of
// a short entry's time). The barrier keeps the compiler from putting the field's value back in
// place of the constant.
template <int K> [[gnu::always_inline]] inline void Advance(const VMOp*& cur, const VMOp* ops, std::uint32_t next) {
    const VMOp* const to = &EntryAt(ops, next);
    const VMOp* at = cur;
    if (__builtin_expect(to == at + K, 1)) {
        asm("" : "+r"(at));
        cur = at + K;
    } else {
        cur = to;
    }
}

// Goes on from the entry `cur` to the entry K on, for the kinds whose next entry the decoder always
// puts there (the pushes, the member reads and the calls: they never thread a branch; a call whose
// result goes into a local at once goes on after the store).
template <int K> [[gnu::always_inline]] inline void Skip(const VMOp*& cur) {
    cur += K;
}

// The end of an entry that goes on at its next one (through the branch that followed its run,
// when one did).
[[gnu::always_inline]] inline FusedResult GoOn(VMContext& c, const VMOp& op, std::uint32_t& ip) {
    ip = op.next;
    if (op.jump && !BranchTick(c, op.next)) return FUSED_RELOAD;
    return FUSED_DONE;
}

// Whether a comparison's branch is taken for the difference d (not NaN) of its operands: the bit
// of their order (less, equal within the tolerance, greater) in its mask.
[[gnu::always_inline]] inline bool Taken(std::uint8_t mask, double d) {
    const double e = g_CompareEpsilon;
    const int order = 1 + int(d > e) - int(d < -e);
    return (mask >> order) & 1;
}

// A comparison entry's branch for the difference d (not NaN): to its target when taken (after the
// branch's tick, which may ask for a reload), else on to its next entry.
[[gnu::always_inline]] inline FusedResult Branch(VMContext& c, const VMOp& test, double d, std::uint32_t& ip) {
    if (!Taken(test.mask, d)) {
        ip = test.next;
        return FUSED_DONE;
    }
    if (!BranchTick(c, test.target)) return FUSED_RELOAD;
    ip = test.target;
    return FUSED_DONE;
}

// A number source other than the stack (the comparison of a counted loop's test reads one).
[[gnu::always_inline]] inline bool SourceNumber(const Window& w, std::uint8_t source, std::int32_t index,
                                                double constant, double& out);

// The test of a counted loop's step entry (its fields are the step's: see VMOp::loop) for the
// difference d of the stored number and the bound, with ip at the test's own entry: a NaN is left to
// that entry; else the branch to the test's target, or on past the test.
[[gnu::always_inline]] inline FusedResult LoopTest(VMContext& c, const VMOp& op, double d, std::uint32_t& ip) {
    if (std::isnan(d)) return FUSED_DONE;
    if (__builtin_expect(!Taken(op.mask, d), 1)) { // (see CountedTest)
        ip = std::uint32_t(op.id);
        return FUSED_DONE;
    }
    if (!BranchTick(c, op.target)) return FUSED_RELOAD;
    ip = op.target;
    return FUSED_DONE;
}

// One fused entry: the operands from their sources, the operator (X: 0 add, 1 sub, 2 mul, 3 div)
// and the result onto the stack or into a local (D), or the comparison and its branch (X = 4).
template <int SA, int SB, int D, int X>
[[gnu::always_inline]] inline FusedResult Fused(VMContext& c, const VMOp& op, Window& w, std::uint32_t& ip) {
    constexpr std::size_t onStack = std::size_t(SA == SRC_STACK) + std::size_t(SB == SRC_STACK);
    if constexpr (X != 4 && D == SRC_STACK && onStack == 0) {
        if (w.Full(c)) return FUSED_GENERAL;
    }
    // The stack items the operands come from (none for the other sources).
    const VMCell* left = nullptr;
    const VMCell* right = nullptr;
    if constexpr (onStack > 0) {
        if (w.Items() < onStack) return FUSED_GENERAL;
        left = w.sp - onStack;
        right = w.sp - 1;
    }
    double x, y;
    if (!FusedOperand<SA>(w, op.a, op.ka, left, x) || !FusedOperand<SB>(w, op.b, op.kb, right, y)) return FUSED_GENERAL;
    if constexpr (X == 4) {
        const double d = x - y;
        if (std::isnan(d)) return FUSED_GENERAL;
        if constexpr (onStack > 0) Drop(c, w, onStack);
        return Branch(c, op, d, ip);
    } else {
        const double r = X == 0 ? x + y : X == 1 ? x - y : X == 2 ? x * y : x / y;
        if constexpr (D == SRC_LOCAL) {
            RValue* dest = PlainCell(w, op.d);
            if (!dest) return FUSED_GENERAL;
            if constexpr (onStack > 0) Drop(c, w, onStack);
            dest->val = r;
            dest->kind = VALUE_REAL;
            if (op.loop) {
                // The jump, then the test at its target with the number just stored.
                ip = op.next;
                if (!BranchTick(c, op.next)) return FUSED_RELOAD;
                double y;
                if (!SourceNumber(w, op.srcC, op.c, op.kc, y)) return FUSED_DONE;
                return LoopTest(c, op, r - y, ip);
            }
        } else if constexpr (onStack > 0) {
            if constexpr (onStack > 1) Drop(c, w, onStack - 1);
            VMCell& out = w.sp[-1];
            out.v.InitNumber(r);
            out.type = VM_VARIABLE;
        } else {
            PushNumber(c, w, r);
        }
        return GoOn(c, op, ip);
    }
}

// LoopTest for a step kind's own mask M, the number r against the constant bound kc: the orders
// of Taken without working out the order itself. Less is tested as kc - r > e, the difference of
// the other order: rounding to nearest gives it the same magnitude, so it holds exactly when
// r - kc < -e does. The tolerance is never negative (see g_CompareEpsilon), so the two never both
// hold: greater is the one test.
template <int M>
[[gnu::always_inline]] inline FusedResult CountedTest(VMContext& c, const VMOp& op, double r, std::uint32_t& ip) {
    const double e = g_CompareEpsilon;
    const double k = op.kc;
    bool taken;
    if (r - k > e) {
        taken = (M >> 2) & 1;
    } else if (k - r > e) {
        taken = M & 1;
    } else {
        if (std::isnan(r - k)) {
            ip = op.next; // left to the test's own entry
            return FUSED_DONE;
        }
        taken = (M >> 1) & 1;
    }
    // A step's test sits at the top of its loop and branches out of it: going on past the test is
    // the common way (laid out straight, without the jump to the shared dispatch).
    if (__builtin_expect(!taken, 1)) {
        ip = std::uint32_t(op.id);
        return FUSED_DONE;
    }
    if (!BranchTick(c, op.target)) return FUSED_RELOAD;
    ip = op.target;
    return FUSED_DONE;
}

// A counted loop's step and test (see StepKindNumber): the local a, a number, plus or minus (X)
// the constant kb, stored back; the jump to the test, and the test of the new number against the
// constant kc with its branch (mask M). The local's own kind check serves as the store's.
template <int X, int M>
[[gnu::always_inline]] inline FusedResult CountedStep(VMContext& c, const VMOp& op, const Window& w,
                                                      std::uint32_t& ip) {
    RValue* cell = w.cells[op.a];
    // Exactly a number (no bits beside the kind): the kind word then stays as it is.
    if (cell->kind != VALUE_REAL) return FUSED_GENERAL;
    const double r = X == 0 ? cell->val + op.kb : cell->val - op.kb;
    cell->val = r;
    // (A reload takes the program counter the tick left; ip is set by the test.)
    if (!BranchTickOf(c, op.next)) return FUSED_RELOAD;
    return CountedTest<M>(c, op, r, ip);
}

// A number operand from a source other than the stack; false when it is not a number value.
[[gnu::always_inline]] inline bool SourceNumber(const Window& w, std::uint8_t source, std::int32_t index,
                                                double constant, double& out) {
    if (source == SRC_CONST) {
        out = constant;
        return true;
    }
    if (source == SRC_LOCAL) return FusedOperand<SRC_LOCAL>(w, index, constant, nullptr, out);
    return FusedOperand<SRC_ARG>(w, index, constant, nullptr, out);
}

[[gnu::always_inline]] inline double Operate(int x, double a, double b) {
    switch (x) {
        case 0:
            return a + b;
        case 1:
            return a - b;
        case 2:
            return a * b;
        default:
            return a / b;
    }
}

// A chained entry of operands from the sources SA, SB and SC, its two operators, and the result
// onto the stack or into a local (D).
template <int SA, int SB, int SC, int D>
[[gnu::always_inline]] inline FusedResult Chain(VMContext& c, const VMOp& op, Window& w, std::uint32_t& ip) {
    double x, y, z;
    if constexpr (D == SRC_STACK) {
        if (w.Full(c)) return FUSED_GENERAL;
    }
    if (!FusedOperand<SA>(w, op.a, op.ka, nullptr, x) || !FusedOperand<SB>(w, op.b, op.kb, nullptr, y) ||
        !FusedOperand<SC>(w, op.c, op.kc, nullptr, z))
        return FUSED_GENERAL;
    const double r = Operate(op.op2, Operate(op.op, x, y), z);
    if constexpr (D == SRC_LOCAL) {
        RValue* dest = PlainCell(w, op.d);
        if (!dest) return FUSED_GENERAL;
        dest->val = r;
        dest->kind = VALUE_REAL;
    } else {
        PushNumber(c, w, r);
    }
    return GoOn(c, op, ip);
}

// An accumulating chain (see AccumulateKindNumber): the local a, a number, with the operands from
// SB and SC by the operators X1 and X2, stored back into it; the local's own kind check serves as
// the store's.
template <int SB, int SC, int X1, int X2>
[[gnu::always_inline]] inline FusedResult Accumulate(VMContext& c, const VMOp& op, const Window& w, std::uint32_t& ip) {
    RValue* cell = w.cells[op.a];
    double y, z;
    if (cell->Kind() != VALUE_REAL || !FusedOperand<SB>(w, op.b, op.kb, nullptr, y) ||
        !FusedOperand<SC>(w, op.c, op.kc, nullptr, z))
        return FUSED_GENERAL;
    const double t = X1 == 0 ? cell->val + y : cell->val - y;
    cell->val = X2 == 0 ? t + z : t - z;
    cell->kind = VALUE_REAL;
    return GoOn(c, op, ip);
}

// A member read of a struct in a local or an argument (S), the member found by its slot's hash
// computed when the block was decoded, onto the stack or into a local (D). False when the read
// needs the general way (no struct, no plain own member, a destination that is not plain).
// (S = SRC_CONST stands for a declared argument: see DeclaredMemberKindNumber.)
template <int S, int D> [[gnu::always_inline]] inline bool ReadMember(VMContext& c, const VMOp& op, Window& w) {
    const RValue* source;
    if constexpr (S == SRC_LOCAL) {
        source = w.cells[op.a];
    } else {
        if (S == SRC_ARG && std::size_t(op.a) >= w.argCount) return false;
        source = &reinterpret_cast<const VMCell*>(reinterpret_cast<const char*>(w.argEnd) + std::ptrdiff_t(op.b))->v;
    }
    static_assert(BUILTIN_VARIABLE_MAX <= VARIABLE_SLOT_BASE, "the decoder's named slots are no built-ins");
    // The whole kind word: an object value with bits beside its kind takes the general way.
    if (source->kind != VALUE_OBJECT || !source->pObject) return false;
    const MemberMap* map = source->pObject->m_pMembers;
    if (!map) return false;
    const std::uint32_t hash = std::uint32_t(op.c);
    const MemberEntry& home = map->entries[hash & map->mask];
    const RValue* member;
    std::uint64_t key;
    std::memcpy(&key, &home.slot, 8); // the slot and the hash
    if (__builtin_expect(key == op.memberKey, 1)) {
        // A present entry's cell is never null (a map only takes cells it has). The value is read
        // through the cell this entry found last, once the map's own pointer proves it the same:
        // the read then waits for the entry only through a predicted branch, not through the
        // chain of loads from the source to its map and entry. The barrier keeps the compiler from
        // putting the map's pointer back in its place.
        const RValue* cached = op.memberCell;
        if (__builtin_expect(home.value == cached, 1)) {
            asm("" : "+r"(cached));
            member = cached;
        } else {
            member = home.value;
            const_cast<VMOp&>(op).memberCell = member; // the block's own entries (see ResolveCallee)
        }
    } else {
        // (The hash again, from the key's copy: the home entry's index is then the only use of
        // the one read above, and GCC keeps no copy of it for this way.)
        std::uint32_t again;
        std::memcpy(&again, reinterpret_cast<const char*>(&op.memberKey) + 4, 4);
        member = home.hash == 0 ? nullptr : map->FindPastHome(op.id, again);
        if (!member) return false;
    }
    if constexpr (D == SRC_LOCAL) {
        // A plain kind is neither collected nor unset.
        if (!Kind_InMask(member->kind, kPlainKinds)) return false;
        RValue* dest = PlainCell(w, op.d);
        if (!dest) return false;
        dest->v64 = member->v64;
        dest->kind = member->kind;
    } else {
        if (Kind_InMask(member->kind, KIND_MASK_COLLECTED) || member->Kind() == VALUE_UNSET || w.Full(c)) return false;
        VMCell* cell = Room(c, w);
        cell->v.CopyInit(*member);
        cell->type = VM_VARIABLE;
    }
    return true;
}

// The handlers' addresses by kind, kept here by the loop's first call (without a context), since
// only the loop itself can name them.
const void* const* s_handlers = nullptr;

// Runs the decoded entries from the program counter until the run ends, stops or an exception
// leaves it (without a context: only answers its handlers in s_handlers).
void RunEntries(VMContext* context) {
    // The handler of each entry kind, in the order of the kinds' numbers (threaded dispatch: each
    // handler's jump to the next is an indirect jump of its own, which the processor predicts
    // from where it stands).
#define QF_FUSED_ADDRESS(SA, SB, D, X) &&L_F_##SA##_##SB##_##D##_##X,
#define QF_CHAIN_ADDRESS(SA, SB, SC, D) &&L_C_##SA##_##SB##_##SC##_##D,
#define QF_MEMBER_ADDRESSES &&L_M_1_0, &&L_M_1_1, &&L_M_2_0, &&L_M_2_1
#define QF_ACCUMULATE_ADDRESS(SB, SC, X1, X2) &&L_A_##SB##_##SC##_##X1##_##X2,
#define QF_STEP_ADDRESS(X, M) &&L_S_##X##_##M,
#define QF_RETURN_ADDRESS(SA, SB, X) &&L_R_##SA##_##SB##_##X,
    static const void* const kLabels[] = {
        &&L_GENERIC,
        &&L_END,
        &&L_PUSH_LOCAL,
        &&L_PUSH_ARG,
        &&L_PUSH_NUMBER,
        &&L_PUSH_INT,
        &&L_STORE_LOCAL,
        &&L_BRANCH,
        &&L_BRANCH_IF,
        &&L_READ_MEMBER,
        &&L_CALL_BUILTIN,
        &&L_CALL_SCRIPT,
        &&L_RETURN,
        &&L_CHAIN,
        QF_FUSED_ALL(QF_FUSED_ADDRESS) QF_CHAIN_ALL(QF_CHAIN_ADDRESS) QF_MEMBER_ADDRESSES,
        QF_ACCUMULATE_ALL(QF_ACCUMULATE_ADDRESS) QF_STEP_ALL(QF_STEP_ADDRESS) QF_RETURN_ALL(QF_RETURN_ADDRESS) &&
            L_PUSH_NUMBERS,
        &&L_K_1_0,
        &&L_K_1_1,
        &&L_K_2_0,
        &&L_K_2_1,
        &&L_M_3_0,
        &&L_M_3_1,
        &&L_J_1,
        &&L_J_2};
#undef QF_FUSED_ADDRESS
#undef QF_CHAIN_ADDRESS
#undef QF_MEMBER_ADDRESSES
#undef QF_ACCUMULATE_ADDRESS
#undef QF_STEP_ADDRESS
#undef QF_RETURN_ADDRESS
    static_assert(sizeof kLabels / sizeof kLabels[0] == std::size_t(kLastKind + 1), "a handler for every kind");
    if (!context) {
        s_handlers = kLabels;
        return;
    }
    VMContext& c = *context;
    // The running entry is a pointer, so that the dispatch (shared by every handler in GCC's first
    // form of the loop) is only the read of its kind and the jump: short enough for GCC to give
    // every handler its own copy, as threaded dispatch needs. `ip` is the byte offset that the
    // helpers set to go on (turned into the pointer before the next dispatch).
    const VMOp* ops = nullptr;
    const VMOp* cur = nullptr;
    std::uint32_t ip = 0;
    Window w;
    VMCell zero;
    zero.v.InitNumber(0);
    zero.type = VM_VARIABLE;
reload:
    if (c.stopped) return;
    {
        const VMBuffer* b = c.buffer;
        ops = b->ops.data();
        const std::uint32_t length = std::uint32_t(b->code.size());
        if (c.pc >= length) {
            ip = std::uint32_t((b->ops.size() - 1) * sizeof(VMOp));
        } else if (c.pc % 4 != 0 || b->index[c.pc / 4] < 0) {
            Fatal(c, "the code offset %u starts no instruction", c.pc);
            return;
        } else {
            ip = std::uint32_t(b->index[c.pc / 4]) * std::uint32_t(sizeof(VMOp));
        }
        cur = &EntryAt(ops, ip);
        TakeWindow(c, w);
    }
    for (;;) {
        const VMOp& op = *cur;
        FusedResult result = FUSED_GENERAL;
        goto* op.handler;
        {
        L_END:
            if (c.frames.empty()) return;
            FramePop(c, zero);
            goto reload;
        L_PUSH_LOCAL:
            if (!PushCopy(c, w, CopyableValue(w.cells[op.a]))) goto general;
            Skip<1>(cur);
            continue;
        L_PUSH_ARG:
            if (!PushCopy(c, w, std::size_t(op.a) < w.argCount ? CopyableValue(&w.Arg(std::size_t(op.a))) : nullptr))
                goto general;
            Skip<1>(cur);
            continue;
        L_PUSH_NUMBER : {
            if (w.Full(c)) goto general;
            PushNumber(c, w, op.ka);
            Skip<2>(cur);
            continue;
        }
        L_PUSH_NUMBERS : {
            // Room for both, or the general way (which grows the stack) for the first.
            if (c.stack.limit() - w.sp < 2) goto general;
            PushNumber(c, w, op.ka);
            PushNumber(c, w, op.kb);
            Skip<4>(cur);
            continue;
        }
        L_PUSH_INT : {
            if (w.Full(c)) goto general;
            VMCell* cell = Room(c, w);
            cell->v.InitInt64(std::int64_t(std::uint32_t(op.a)));
            cell->type = VM_INT32;
            Skip<1>(cur);
            continue;
        }
        L_STORE_LOCAL : {
            if (w.Items() == 0) goto general;
            const VMCell& top = w.sp[-1];
            RValue* cell = PlainCell(w, op.d);
            if (top.type != op.srcA || !cell) goto general;
            if (op.srcA == VM_VARIABLE) {
                if (!Kind_InMask(top.v.Kind(), kPlainKinds)) goto general;
                cell->v64 = top.v.v64;
                cell->kind = top.v.kind;
            } else if (op.srcA == VM_DOUBLE) {
                std::memcpy(&cell->val, &top.v.v64, 8);
                cell->kind = VALUE_REAL;
            } else {
                cell->val = double(std::int32_t(Bits4(top)));
                cell->kind = VALUE_REAL;
            }
            Drop(c, w, 1);
            if (op.jump) {
                if (!BranchTick(c, op.next)) goto reload;
                cur = &EntryAt(ops, op.next);
            } else {
                Advance<1>(cur, ops, op.next);
            }
            continue;
        }
        L_CHAIN:
            // The decoder gives every chain the kind of its operands' sources (none is the stack).
            goto general;
// Each fused kind goes on through a dispatch of its own (a shared one would be predicted from one
// place for every kind).
#define QF_FUSED_DONE                                                                                                  \
    if (result == FUSED_DONE) {                                                                                        \
        cur = &EntryAt(ops, ip);                                                                                       \
        continue;                                                                                                      \
    }                                                                                                                  \
    goto fused;
#define QF_FUSED_LABEL(SA, SB, D, X)                                                                                   \
    L_F_##SA##_##SB##_##D##_##X : result = Fused<SA, SB, D, X>(c, op, w, ip);                                          \
    QF_FUSED_DONE
            QF_FUSED_ALL(QF_FUSED_LABEL)
#undef QF_FUSED_LABEL
#define QF_CHAIN_LABEL(SA, SB, SC, D)                                                                                  \
    L_C_##SA##_##SB##_##SC##_##D : result = Chain<SA, SB, SC, D>(c, op, w, ip);                                        \
    QF_FUSED_DONE
            QF_CHAIN_ALL(QF_CHAIN_LABEL)
#undef QF_CHAIN_LABEL
#define QF_MEMBER_LABEL(S, D)                                                                                          \
    L_M_##S##_##D : if (!ReadMember<S, D>(c, op, w)) goto general;                                                     \
    Skip<2 + D>(cur);                                                                                                  \
    continue;
            QF_MEMBER_LABEL(1, 0)
            QF_MEMBER_LABEL(1, 1)
            QF_MEMBER_LABEL(2, 0)
            QF_MEMBER_LABEL(2, 1)
            QF_MEMBER_LABEL(3, 0)
            QF_MEMBER_LABEL(3, 1)
#undef QF_MEMBER_LABEL
#define QF_STEP_LABEL(X, M)                                                                                            \
    L_S_##X##_##M : result = CountedStep<X, M>(c, op, w, ip);                                                          \
    QF_FUSED_DONE
            QF_STEP_ALL(QF_STEP_LABEL)
#undef QF_STEP_LABEL
#define QF_ACCUMULATE_LABEL(SB, SC, X1, X2)                                                                            \
    L_A_##SB##_##SC##_##X1##_##X2 : result = Accumulate<SB, SC, X1, X2>(c, op, w, ip);                                 \
    QF_FUSED_DONE
            QF_ACCUMULATE_ALL(QF_ACCUMULATE_LABEL)
#undef QF_ACCUMULATE_LABEL
#undef QF_FUSED_DONE
        L_BRANCH:
            if (!BranchTick(c, op.target)) goto reload;
            cur = &EntryAt(ops, op.target);
            continue;
        L_BRANCH_IF : {
            if (w.Items() == 0 || ClassOf(w.sp[-1].type) != RAW4) goto general;
            const bool set = Bits4(w.sp[-1]) != 0;
            Drop(c, w, 1);
            if (set == (op.flag != 0)) {
                if (!BranchTick(c, op.target)) goto reload;
                cur = &EntryAt(ops, op.target);
            } else {
                Advance<1>(cur, ops, op.next);
            }
            continue;
        }
        L_READ_MEMBER:
            // The decoder gives every member read the kind of its source (a local or an argument).
            goto general;
// The end of a direct built-in call whose entry stands for K instructions before the store that
// may follow it. Unless the call stopped the run, unwound to a handler or changed the stack, go
// straight on. Only the search for a handler changes a running context's frames from outside its
// loop, and it leaves the unwinding flag set until this loop resumes (ResumeAtHandler): that flag
// stands for a changed frame or block too.
#define QF_BUILTIN_DONE(K, LOCAL)                                                                                      \
    if (c.stopped || PendingException.unwinding || c.stack.end() != w.sp) {                                            \
        PushValue(c, result);                                                                                          \
        if (c.stopped || !ResumeAtHandler(c)) return;                                                                  \
        goto reload;                                                                                                   \
    }                                                                                                                  \
    if (LOCAL) {                                                                                                       \
        /* The store that follows, done here when the result and the local are plain. The result's */                  \
        /* flags and kind read as the one word that a built-in's initialiser writes them as (both */                   \
        /* are constants there, which GCC and clang store at once): a read of the kind alone would */                  \
        /* not be forwarded from that store and would wait for it to reach the cache. */                               \
        RValue* cell = PlainCell(w, op.d);                                                                             \
        const std::uint32_t kind = ResultKind(result);                                                                 \
        if (cell && Kind_InMask(kind & KIND_MASK, kPlainKinds)) {                                                      \
            cell->v64 = result.v64;                                                                                    \
            cell->kind = kind;                                                                                         \
            Skip<K + 1>(cur);                                                                                          \
            continue;                                                                                                  \
        }                                                                                                              \
    }                                                                                                                  \
    /* The push may move the items (the window is taken again). */                                                     \
    PushValue(c, result);                                                                                              \
    TakeWindow(c, w);                                                                                                  \
    Skip<K>(cur);                                                                                                      \
    continue;
        L_CALL_BUILTIN : {
            if (!Tick(c)) return;
            RValue result;
            if (!CallBuiltinDirect<0>(c, op, w, result)) goto general;
            QF_BUILTIN_DONE(1, op.dest == SRC_LOCAL)
        }
        // A built-in's constant arguments and its call (see ConstantCallKindNumber); when the
        // direct call does not take it, the pushes run as their own entry would.
#define QF_CONSTANT_CALL_LABEL(N, D, PUSHES)                                                                           \
    L_K_##N##_##D : {                                                                                                  \
        RValue result;                                                                                                 \
        if (!CallBuiltinDirect<N>(c, op, w, result)) goto PUSHES;                                                      \
        QF_BUILTIN_DONE(2 * N + 1, D == SRC_LOCAL)                                                                     \
    }
            QF_CONSTANT_CALL_LABEL(1, 0, L_PUSH_NUMBER)
            QF_CONSTANT_CALL_LABEL(1, 1, L_PUSH_NUMBER)
            QF_CONSTANT_CALL_LABEL(2, 0, L_PUSH_NUMBERS)
            QF_CONSTANT_CALL_LABEL(2, 1, L_PUSH_NUMBERS)
#undef QF_CONSTANT_CALL_LABEL
#undef QF_BUILTIN_DONE
        L_RETURN:
            if (c.frames.empty() || w.Items() == 0 || w.sp[-1].type != VM_VARIABLE) goto general;
            Drop(c, w, 1);
            goto leave;
#define QF_RETURN_LABEL(SA, SB, X)                                                                                     \
    L_R_##SA##_##SB##_##X : {                                                                                          \
        double x, y;                                                                                                   \
        if (c.frames.empty() || w.Full(c) || !DeclaredOperand<SA>(w, op.c, op.ka, x) ||                                \
            !DeclaredOperand<SB>(w, op.d, op.kb, y))                                                                   \
            goto general;                                                                                              \
        /* The value where its push would have put it, without the push. */                                            \
        w.sp->v.val = X == 0 ? x + y : X == 1 ? x - y : X == 2 ? x * y : x / y;                                        \
        w.sp->v.StoreFlagsKind(0, VALUE_REAL);                                                                         \
        goto leave;                                                                                                    \
    }
            QF_RETURN_ALL(QF_RETURN_LABEL)
#undef QF_RETURN_LABEL
        // A return from a script frame with its value in the item just above the stack's top (popped,
        // or never pushed): the leave releases only what lies below it (the frame's other items and
        // its arguments), so it stays as it is until it is moved.
        leave : {
            const VMCell* const value = w.sp;
            const VMFrame& f = FrameLeaveDirect(c, w);
            const std::uint32_t resume = f.resume;
            // The value's words one by one, as they were written (see RValue::StoreFlagsKind).
            const std::int64_t bits = value->v.v64;
            const std::uint32_t flags = value->v.flags, kind = value->v.kind;
            // A call from the decoded entries goes on after its entry, in the caller's window.
            if (resume != VMFrame::kNoEntry && !c.stopped) {
                ops = f.callerOps;
                w.cells = f.callerCells;
                w.argEnd = c.stack.data() + f.base;
                w.argCount = f.argCount;
                const VMOp& call = EntryAt(ops, resume);
                if (call.dest == SRC_LOCAL) {
                    // The store that follows the call, done here when the result and the local are
                    // plain.
                    RValue* cell = PlainCell(w, call.d);
                    if (cell && Kind_InMask(kind & KIND_MASK, kPlainKinds)) {
                        cell->v64 = bits;
                        cell->kind = kind;
                        cur = &EntryAt(ops, resume);
                        Skip<2>(cur);
                        continue;
                    }
                }
                cur = &EntryAt(ops, resume);
                Skip<1>(cur);
            }
            // The leave only shrank the stack: the value goes back on top.
            VMCell* item = Room(c, w);
            item->v.v64 = bits;
            item->v.StoreFlagsKind(flags, kind);
            item->type = VM_VARIABLE;
            if (resume == VMFrame::kNoEntry || c.stopped) goto reload;
            continue;
        }
        L_CALL_SCRIPT:
            if (!Tick(c)) return;
            ip = std::uint32_t(reinterpret_cast<const char*>(cur) - reinterpret_cast<const char*>(ops));
            if (EnterScriptDirect(c, op, ops, ip, w)) {
                cur = &EntryAt(ops, ip);
                continue;
            }
            c.lastPc = op.at;
            c.pc = op.at + 8;
            if (!CallScriptIndex(c, op.id - kScriptIdBase, op.argc, nullptr)) c.stopped = true;
            if (c.stopped || !ResumeAtHandler(c)) return;
            goto reload;
            // A script's constant arguments and its call (see ConstantScriptCallKindNumber): the
            // pushes as their own entry makes them, then the call's entry's direct call with its tick.
            // When a tick would reach the instruction limit or the stack needs to grow, the pushes
            // run as their own entry; when the direct call does not take the call, the call's own
            // entry goes on from the pushes.
#define QF_SCRIPT_CALL_LABEL(N, PUSHES)                                                                                \
    L_J_##N : {                                                                                                        \
        if ((s_instructionLimit && c.steps >= s_instructionLimit) || c.stack.limit() - w.sp < N) goto PUSHES;          \
        PushNumber(c, w, op.ka);                                                                                       \
        if (N == 2) PushNumber(c, w, op.kb);                                                                           \
        const VMOp* const call = cur + 2 * N;                                                                          \
        ip = std::uint32_t(reinterpret_cast<const char*>(call) - reinterpret_cast<const char*>(ops));                  \
        if (!EnterScriptDirect<true>(c, *call, ops, ip, w)) {                                                          \
            cur = call;                                                                                                \
            continue;                                                                                                  \
        }                                                                                                              \
        if (s_instructionLimit) ++c.steps;                                                                             \
        cur = &EntryAt(ops, ip);                                                                                       \
        continue;                                                                                                      \
    }
            QF_SCRIPT_CALL_LABEL(1, L_PUSH_NUMBER)
            QF_SCRIPT_CALL_LABEL(2, L_PUSH_NUMBERS)
#undef QF_SCRIPT_CALL_LABEL
        L_GENERIC:
            goto general;
        }
        // The fused kinds come here with a result other than done.
    fused:
        if (result == FUSED_RELOAD) goto reload;
        if (result == FUSED_STOP) return;
    general:
        if (!Tick(c)) return;
        c.pc = op.at;
        if (!Step(c)) c.stopped = true;
        if (c.stopped || !ResumeAtHandler(c)) return;
        goto reload;
    }
}

} // namespace
namespace vm {
const void* const* HandlerTable() {
    if (!s_handlers) RunEntries(nullptr);
    return s_handlers;
}
} // namespace vm
namespace {

// The loop of one context: the decoded entries, and native exceptions converted for a handler of
// byte code when one exists.
void Loop(VMContext& c) {
    for (;;) {
        try {
            RunEntries(&c);
            return;
        } catch (const ZDQFLException& e) {
            // A native exception from a built-in or compiled code: a handler of byte code takes it
            // when one exists, else it goes on to the native caller.
            if (!VM_AnyHandler()) throw;
            const RValue carried = e.Value();
            Exception_Throw(carried);
            if (c.stopped || !ResumeAtHandler(c)) return;
        }
    }
}

} // namespace
namespace vm {
// The run's result: the top item as a value.
void TakeResult(VMContext& c, RValue* result) {
    if (!result) return;
    result->Release();
    result->InitUndefined();
    if (c.stack.size() <= c.base || c.stopped) return;
    VMCell& top = c.stack.back();
    switch (top.type) {
        case VM_VARIABLE:
            result->CopyInit(top.v);
            break;
        case VM_STRING:
        case VM_WATCH_STRING:
            result->SetString(Text(top.v.pString));
            break;
        case VM_DOUBLE:
            std::memcpy(&result->val, &top.v.v64, 8), result->kind = VALUE_REAL;
            break;
        case VM_FLOAT:
            result->InitNumber(AsFloat(top));
            break;
        case VM_INT64:
            result->InitInt64(top.v.v64);
            break;
        case VM_BOOL:
            result->InitBool(Bits4(top) != 0);
            break;
        default:
            result->InitInt32(std::int32_t(Bits4(top)));
            break;
    }
}
} // namespace vm

bool VM_Run(VMBuffer* buffer, CCode* code, CInstance* self, CInstance* other, RValue* result, ZDObjectBase* locals,
            int argc, const RValue* args) {
    if (!VMBuffer_Verify(buffer)) {
        // Kept as the last interpreter error too: the caller of a refused script passes it on.
        char text[ERROR_MESSAGE_SIZE];
        std::snprintf(text, sizeof text, "byte code of %s refused: %s", code && code->name ? code->name : "<unnamed>",
                      buffer->problem.c_str());
        s_lastFatal = text;
        Error_Report("%s", text);
        if (result) result->Release(), result->InitUndefined();
        return false;
    }
    if (g_CoreSettings.trace && code && g_DebugConsole)
        g_DebugConsole->Output("script = %s\n", code->name ? code->name : "<unnamed>");
    VMContext c;
    c.self = self;
    c.other = other;
    c.code = code;
    c.buffer = buffer;
    c.pc = buffer->start;
    const int n = argc > buffer->argumentCount ? argc : buffer->argumentCount;
    // The arguments as the run's first items, the first on top (as a call leaves them).
    for (int k = n - 1; k >= 0; --k) {
        VMCell cell;
        if (k < argc)
            cell.v.CopyInit(args[k]);
        else
            cell.v.InitUndefined();
        cell.type = VM_VARIABLE;
        c.stack.push_back(cell);
    }
    c.argCount = std::uint32_t(c.stack.size());
    c.base = c.stack.size();
    // Closed after the run's frames have gone (they close their own markers).
    ProfileMark mark(1, code ? code->index : 0, code != nullptr);
    ContextRun run(c);
    UseLocals(c, locals ? GivenLocals(c, buffer, locals) : TakeLocals(c, buffer));
    if (DebuggerLinked())
        LoopDebug(c);
    else
        Loop(c);
    TakeResult(c, result);
    return !c.stopped;
}

bool CCode_Run(CCode* code, CInstance* self, CInstance* other, RValue* result, ZDObjectBase* locals, int argc,
               const RValue* args) {
    if (!code || !code->bytecode) return false;
    return VM_Run(code->bytecode, code, self, other, result, locals, argc, args);
}
