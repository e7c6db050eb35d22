// What the interpreter's files share beyond the value stack: the ceilings and settings of a run,
// the kinds of the decoded entries, and the handlers one file gives another's loops.
#pragma once

#include "Files/Code/Array.h"
#include "Files/Code/InterpreterStack.h"

#include <string>
#include <vector>

// Hidden: these bind inside the program, so that the compiler may inline and reach them as it did
// while they were local to one file (under -fPIC it inlines no default-visibility function that
// is not declared inline).
#pragma GCC visibility push(hidden)
namespace vm {

// Ceilings that turn runaway byte code into an interpreter error rather than exhausted memory.
constexpr std::int32_t kArrayIndexLimit = 32000;
constexpr int kScriptIdBase = 100000;
constexpr int kScriptIdFromArgument = 499999;
constexpr int kExtensionIdBase = 500000;
// The hidden member of a statics object that marks its initialisers as run.
constexpr const char* kStaticsReady = "@@StaticsReady@@";
// The break instruction of code 0, which the debugger writes over the words of its breakpoints.
constexpr std::uint32_t kBreakZeroWord = 0xFFFF0000u;

// Indexed by data type: the operand bytes, and the bytes of a value on the value stack.
constexpr std::uint8_t kOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kStackSize[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4};

// Kinds that a copy takes bit for bit: no reference, no collector link.
constexpr std::uint32_t kPlainKinds =
    (1u << VALUE_REAL) | (1u << VALUE_INT32) | (1u << VALUE_INT64) | (1u << VALUE_BOOL) | (1u << VALUE_UNDEFINED);

// The run's settings (Interpreter.cpp).
extern std::uint64_t s_instructionLimit;
extern bool s_ignoreBadReferences;
extern const VMDebugHooks* s_debugHooks;
extern const std::vector<std::string>* s_watchStrings;
extern const VMProfileHooks* s_profileHooks;

// A profiler marker for the length of a scope, when the frame is profiled.
struct ProfileMark {
    const VMProfileHooks* hooks;
    ProfileMark(int kind, int id, bool wanted = true)
        : hooks(wanted && s_profileHooks && *s_profileHooks->active ? s_profileHooks : nullptr) {
        if (hooks) hooks->push(kind, id);
    }
    ~ProfileMark() {
        if (hooks) hooks->pop();
    }
    ProfileMark(const ProfileMark&) = delete;
    ProfileMark& operator=(const ProfileMark&) = delete;
};

inline std::uint32_t Word(const VMBuffer* b, std::uint32_t at) {
    std::uint32_t w;
    std::memcpy(&w, b->code.data() + at, 4);
    return w;
}
inline std::int32_t BranchOffset(std::uint32_t instruction) {
    return std::int32_t(instruction << 9) >> 9;
}

// The entry at a byte offset into a block's entries (the form of the decoded entries' links).
[[gnu::always_inline]] inline const VMOp& EntryAt(const VMOp* ops, std::uint32_t offset) {
    return *reinterpret_cast<const VMOp*>(reinterpret_cast<const char*>(ops) + offset);
}
// Handler kinds of a decoded entry.
enum OpKind : std::uint8_t {
    OP_GENERIC,     // the instruction's own handler
    OP_END,         // the end of the code
    OP_PUSH_LOCAL,  // a local's value
    OP_PUSH_ARG,    // an argument's value
    OP_PUSH_NUMBER, // a constant as a number value (a constant and its conversion)
    OP_PUSH_INT,    // a 32-bit int
    OP_STORE_LOCAL, // the top value into a local
    OP_BRANCH,
    OP_BRANCH_IF, // bt / bf of the 32-bit value on top
    OP_READ_MEMBER,
    OP_CALL_BUILTIN,
    OP_CALL_SCRIPT,
    OP_RETURN, // ret of a value from a script frame
    OP_CHAIN,  // two fused operators, the second taking the first one's result as its left operand
    // Operands, an operator and the result pushed or stored, or a comparison and its branch: one
    // kind for each source of each operand, each destination and each operator (FusedKind).
    OP_FUSED,
};
// Where an operand comes from, or a result goes.
enum OpSource : std::uint8_t { SRC_STACK, SRC_LOCAL, SRC_ARG, SRC_CONST };

// x: 0 add, 1 sub, 2 mul, 3 div, 4 comparison and branch.
constexpr int FusedKindNumber(int sa, int sb, int dest, int x) {
    return OP_FUSED + ((sa * 4 + sb) * 2 + dest) * 5 + x;
}
constexpr std::uint8_t FusedKind(int sa, int sb, int dest, int x) {
    return std::uint8_t(FusedKindNumber(sa, sb, dest, x));
}
static_assert(FusedKindNumber(3, 3, 1, 4) <= 255, "the fused kinds fit the kind byte");
static_assert(OP_CHAIN == 13 && OP_FUSED == 14, "the loop's handler table follows the kinds' order");
// Chained operators by the sources of their three operands (a local, an argument or a constant:
// SA, SB, SC from 1 to 3) and their destination; these follow the fused kinds.
constexpr int ChainKindNumber(int sa, int sb, int sc, int dest) {
    return FusedKindNumber(3, 3, 1, 4) + 1 + (((sa - 1) * 3 + (sb - 1)) * 3 + (sc - 1)) * 2 + dest;
}
static_assert(ChainKindNumber(3, 3, 3, 1) <= 255, "the chained kinds fit the kind byte");
// Member reads by the source of the struct (a local or an argument: 1 or 2) and their
// destination; these follow the chained kinds.
constexpr int MemberKindNumber(int source, int dest) {
    return ChainKindNumber(3, 3, 3, 1) + 1 + (source - 1) * 2 + dest;
}
static_assert(MemberKindNumber(2, 1) <= 255, "the member kinds fit the kind byte");
// A chain that adds to or subtracts from a local two operands, each a local or a constant (SB, SC:
// 1 or 3), and stores the result back into that local (x = x + y - z): its operators (X1, X2: 0
// add, 1 sub) are part of the kind; these follow the member kinds.
constexpr int AccumulateKindNumber(int sb, int sc, int x1, int x2) {
    return MemberKindNumber(2, 1) + 1 + (((sb == SRC_CONST) * 2 + (sc == SRC_CONST)) * 2 + x1) * 2 + x2;
}
static_assert(AccumulateKindNumber(3, 3, 1, 1) <= 255, "the accumulating kinds fit the kind byte");
// The step and test of a counted loop in its commonest form (a local that adds or subtracts a
// constant, X: 0 or 1, and is then compared with a constant): its test's branch mask (M, 1 to 6:
// see VMOp::mask) is part of the kind, so that the test is the one or two comparisons the mask
// needs; these follow the accumulating kinds.
constexpr int StepKindNumber(int x, int m) {
    return AccumulateKindNumber(3, 3, 1, 1) + 1 + x * 6 + (m - 1);
}
// An argument and a second operand (an argument or a constant: SB, 2 or 3) under a number operator
// (X: 0 add, 1 sub, 2 mul, 3 div) whose result the script returns at once (`return a + b`): the
// value goes to the caller without the stack. Only these few forms: every kind's code in the loop
// takes registers from the others' (more kinds made GCC keep the window's fields on the stack).
// These follow the step kinds.
constexpr int ReturnKindNumber(int sb, int x) {
    return StepKindNumber(1, 6) + 1 + (sb == SRC_CONST) * 4 + x;
}
// Two constants pushed as numbers one after the other (a call's arguments): one entry, which takes
// its second constant in kb; it follows the return kinds.
constexpr int kPushNumbersKind = ReturnKindNumber(SRC_CONST, 3) + 1;
// A built-in called by id with N (1 or 2) arguments that are all constants pushed as numbers just
// before the call (`abs(-1)`), the result onto the stack or into a local (D): one entry at the
// first push, which hands the constants to the built-in without the stack. These follow the pair
// of pushes.
constexpr int ConstantCallKindNumber(int n, int dest) {
    return kPushNumbersKind + 1 + (n - 1) * 2 + dest;
}
// A member read of a struct in an argument the block declares (which every frame of it has: see
// VMBuffer::argumentCount), onto the stack or into a local (D): the member kinds' read without the
// test of the frame's argument count.
constexpr int DeclaredMemberKindNumber(int dest) {
    return ConstantCallKindNumber(2, 1) + 1 + dest;
}
// A script called by id with N (1 or 2) arguments that are all constants pushed as numbers just
// before the call (`add(2, 3)`): one entry at the first push, which pushes them and enters the
// script through the call's own entry (which keeps the callee: see VMOp::calleeGeneration). These
// are the last kinds.
constexpr int ConstantScriptCallKindNumber(int n) {
    return DeclaredMemberKindNumber(1) + n;
}
constexpr int kLastKind = ConstantScriptCallKindNumber(2);
// F(SA, SB, D, X) for every fused kind, in the order of the kinds' numbers.
#define QF_FUSED_X(F, SA, SB, D) F(SA, SB, D, 0) F(SA, SB, D, 1) F(SA, SB, D, 2) F(SA, SB, D, 3) F(SA, SB, D, 4)
#define QF_FUSED_D(F, SA, SB) QF_FUSED_X(F, SA, SB, 0) QF_FUSED_X(F, SA, SB, 1)
#define QF_FUSED_B(F, SA) QF_FUSED_D(F, SA, 0) QF_FUSED_D(F, SA, 1) QF_FUSED_D(F, SA, 2) QF_FUSED_D(F, SA, 3)
#define QF_FUSED_ALL(F) QF_FUSED_B(F, 0) QF_FUSED_B(F, 1) QF_FUSED_B(F, 2) QF_FUSED_B(F, 3)
// F(SB, SC, X1, X2) for every accumulating kind, in the order of the kinds' numbers.
#define QF_ACCUMULATE_X(F, SB, SC) F(SB, SC, 0, 0) F(SB, SC, 0, 1) F(SB, SC, 1, 0) F(SB, SC, 1, 1)
#define QF_ACCUMULATE_ALL(F)                                                                                           \
    QF_ACCUMULATE_X(F, 1, 1) QF_ACCUMULATE_X(F, 1, 3) QF_ACCUMULATE_X(F, 3, 1) QF_ACCUMULATE_X(F, 3, 3)
// F(X, M) for every step kind, in the order of the kinds' numbers.
#define QF_STEP_X(F, X) F(X, 1) F(X, 2) F(X, 3) F(X, 4) F(X, 5) F(X, 6)
#define QF_STEP_ALL(F) QF_STEP_X(F, 0) QF_STEP_X(F, 1)
// F(SA, SB, X) for every returning kind, in the order of the kinds' numbers.
#define QF_RETURN_X(F, SB) F(SRC_ARG, SB, 0) F(SRC_ARG, SB, 1) F(SRC_ARG, SB, 2) F(SRC_ARG, SB, 3)
#define QF_RETURN_ALL(F) QF_RETURN_X(F, SRC_ARG) QF_RETURN_X(F, SRC_CONST)
// F(SA, SB, SC, D) for every chained kind, in the order of the kinds' numbers.
#define QF_CHAIN_C(F, SA, SB)                                                                                          \
    F(SA, SB, 1, 0) F(SA, SB, 1, 1) F(SA, SB, 2, 0) F(SA, SB, 2, 1) F(SA, SB, 3, 0) F(SA, SB, 3, 1)
#define QF_CHAIN_B(F, SA) QF_CHAIN_C(F, SA, 1) QF_CHAIN_C(F, SA, 2) QF_CHAIN_C(F, SA, 3)
#define QF_CHAIN_ALL(F) QF_CHAIN_B(F, 1) QF_CHAIN_B(F, 2) QF_CHAIN_B(F, 3)

// Frames, their locals and the general handler of one instruction (Interpreter.cpp). Each
// handler answers false when an error stopped the run.
bool EnterScript(VMContext& c, CCode* code, int argc, CInstance* self);
void FramePop(VMContext& c, VMCell returned);
VMCell UndefinedCell();
VMLocalsSet* TakeLocals(VMContext& c, VMBuffer* buffer);
VMLocalsSet* GivenLocals(VMContext& c, VMBuffer* buffer, ZDObjectBase* object);
void UseLocals(VMContext& c, VMLocalsSet* set);
bool StepWord(VMContext& c, std::uint32_t at, std::uint32_t instruction);
bool Step(VMContext& c);
bool Tick(VMContext& c);
void Unwind(VMContext& c);
void TakeResult(VMContext& c, RValue* result);
bool ResumeAtHandler(VMContext& c);
// The main loop's handler of each entry kind, by kind.
const void* const* HandlerTable();

// Variables by scope (InterpreterAccess.cpp).
bool DoPushVariable(VMContext& c, std::uint32_t instruction, std::uint32_t reference);
bool DoPushShort(VMContext& c, int slot, std::uint32_t reference);
bool DoPop(VMContext& c, std::uint32_t instruction, std::uint32_t reference);
bool DoDup(VMContext& c, std::uint32_t instruction);
void ReferenceError(const char* format, ...) __attribute__((format(printf, 1, 2)));
ZDObjectBase* AsObjectOf(CInstance* instance);
ZDObjectBase* Statics(VMContext& c);
// An element reference (a pointer value, handed out for writing by compiled code or an array
// built-in) becomes a copy of the element it names; other values stay as they are. In wallpaper
// mode a reference is honoured once: one whose token is stale stands for the global object.
void FollowReference(RValue& value);

// Calls and `with` environments (InterpreterCalls.cpp).
bool CallScriptIndex(VMContext& c, int index, int argc, CInstance* self);
bool DoCallId(VMContext& c, std::uint32_t instruction, std::int32_t id);
bool DoCallValue(VMContext& c, std::uint32_t instruction);
bool DoRet(VMContext& c, std::uint32_t instruction);
bool DoPushEnv(VMContext& c, std::uint32_t instruction, std::uint32_t at);
bool DoPopEnv(VMContext& c, std::uint32_t instruction, std::uint32_t at);

// The break instructions and the debugger's loop (InterpreterDebug.cpp).
bool DoBreak(VMContext& c, std::uint32_t instruction, const std::uint8_t* operand);
void LoopDebug(VMContext& c);
bool DebuggerLinked();

// A context made the current one for its run: entering remembers the one before; leaving puts it
// back and unwinds what the run left on the context.
struct ContextRun {
    explicit ContextRun(VMContext& run) : c(run), owner(Array_GetCurrentOwner()) {
        c.stack.reserve(64);
        c.previous = g_VMCurrentContext;
        g_VMCurrentContext = &c;
    }
    // The array owner that the run's setowner instructions changed is the caller's again.
    ~ContextRun() {
        g_VMCurrentContext = c.previous;
        Array_SetCurrentOwner(owner);
        Unwind(c);
    }
    ContextRun(const ContextRun&) = delete;
    ContextRun& operator=(const ContextRun&) = delete;
    VMContext& c;
    ZDObjectBase* owner;
};

} // namespace vm
#pragma GCC visibility pop
