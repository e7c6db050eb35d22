// Sections: the value stack and the error exit; block verification; decoding for the loop;
// variable access by scope; calls, returns and frames; `with` environments; the break
// instructions; exceptions; the main loop, the debugger loop, the run of a code unit and the
// debugger's watches.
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
std::uint64_t s_instructionLimit = 0;
bool s_ignoreBadReferences = false;

// Ceilings that turn runaway byte code into an interpreter error rather than exhausted memory.
constexpr std::size_t kMaxFrames = 10000;
constexpr std::int32_t kArrayIndexLimit = 32000;
constexpr int kScriptIdBase = 100000;
constexpr int kScriptIdFromArgument = 499999;
constexpr int kExtensionIdBase = 500000;
// The hidden member of a statics object that marks its initialisers as run.
constexpr const char* kStaticsReady = "@@StaticsReady@@";
// The break instruction of code 0, which the debugger writes over the words of its breakpoints.
constexpr std::uint32_t kBreakZeroWord = 0xFFFF0000u;
} // namespace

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

// ---- Block verification

namespace {
// Indexed by data type: the operand bytes, and the bytes of a value on the value stack.
constexpr std::uint8_t kOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kStackSize[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4};
} // namespace

int VMType_OperandSize(int type) {
    return unsigned(type) < 16 ? kOperandSize[type] : 0;
}
int VMType_StackSize(int type) {
    return unsigned(type) < 16 ? kStackSize[type] : 0;
}

namespace {
const VMDebugHooks* s_debugHooks = nullptr;
const std::vector<std::string>* s_watchStrings = nullptr;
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

namespace {
const VMProfileHooks* s_profileHooks = nullptr;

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
} // namespace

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

namespace {
std::uint32_t Word(const VMBuffer* b, std::uint32_t at) {
    std::uint32_t w;
    std::memcpy(&w, b->code.data() + at, 4);
    return w;
}
std::int32_t BranchOffset(std::uint32_t instruction) {
    return std::int32_t(instruction << 9) >> 9;
}
bool KnownOpcodeByte(std::uint32_t top) {
    switch (top) {
        case 0xC0:
        case 0x80:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0x84:
        case 0x45:
        case 0x05:
        case 0x86:
        case 0x07:
        case 0x15:
        case 0xB6:
        case 0xB7:
        case 0xB8:
        case 0xD9:
        case 0x99:
        case 0xBA:
        case 0xBB:
        case 0x9C:
        case 0x9D:
        case 0x9E:
        case 0xFF:
            return true;
        default:
            return top >= 0x08 && top <= 0x14;
    }
}
bool Refuse(VMBuffer* b, const char* format, unsigned a, unsigned c) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, c);
    b->problem = text;
    b->valid = false;
    return false;
}
} // namespace

// ---- Decoding for the loop

namespace {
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

// One instruction of the block as the decoder reads it.
struct Raw {
    std::uint32_t at;
    std::uint32_t word;
    std::uint32_t operand; // the first operand word (0 when none)
    double real;           // a double operand
    bool hasOperand;
    int top() const { return int(word >> 24); }
    int type1() const { return int((word >> 16) & 0xF); }
    int type2() const { return int((word >> 20) & 0xF); }
    int imm() const { return std::int16_t(word & 0xFFFF); }
};

// A plain variable reference (no index, the scope in the immediate, under 100000) of that scope.
bool PlainReference(const Raw& r, int scope) {
    return r.hasOperand && (r.operand & 0xF0000000u) == 0xA0000000u && r.imm() == scope;
}
bool PushesVariable(const Raw& r) {
    return r.top() == 0xC0 && r.type1() == VM_VARIABLE;
}

struct Decoder {
    VMBuffer* b;
    std::vector<Raw> raw;
    std::vector<std::pair<std::int32_t, std::int32_t>> slotToLocal; // sorted by slot

    int LocalOf(std::int32_t slot) {
        for (const auto& [s, k] : slotToLocal)
            if (s == slot) return k;
        const int k = int(b->localSlots.size());
        b->localSlots.push_back(slot);
        slotToLocal.push_back({slot, k});
        return k;
    }
    // A push of one operand as a value: a local, an argument or a constant converted to a number
    // value (declared type variable), or a typed constant (declared type int32 or double). Answers
    // how many instructions it takes (0: none of these).
    int Operand(std::size_t i, std::uint8_t& source, std::int32_t& index, double& constant, int& declared) {
        if (i >= raw.size()) return 0;
        const Raw& r = raw[i];
        if ((r.top() == 0xC1 && r.type1() == VM_VARIABLE && r.hasOperand) ||
            (PushesVariable(r) && PlainReference(r, VM_SCOPE_LOCAL))) {
            source = SRC_LOCAL, index = LocalOf(std::int32_t(r.operand & 0x07FFFFFF)), declared = VM_VARIABLE;
            return 1;
        }
        if (PushesVariable(r) && PlainReference(r, VM_SCOPE_ARGUMENT)) {
            source = SRC_ARG, index = std::int32_t(r.operand & 0x07FFFFFF), declared = VM_VARIABLE;
            return 1;
        }
        bool isInt = r.top() == 0x84 || (r.top() == 0xC0 && r.type1() == VM_INT16);
        if (r.top() == 0xC0 && r.type1() == VM_INT32 && r.hasOperand) isInt = true;
        const bool isDouble = r.top() == 0xC0 && r.type1() == VM_DOUBLE && r.hasOperand;
        if (!isInt && !isDouble) return 0;
        source = SRC_CONST;
        constant =
            isDouble ? r.real : double(r.top() == 0xC0 && r.type1() == VM_INT32 ? std::int32_t(r.operand) : r.imm());
        declared = isDouble ? VM_DOUBLE : VM_INT32;
        if (i + 1 < raw.size()) {
            const Raw& c = raw[i + 1];
            const int from = isDouble ? VM_DOUBLE : VM_INT32;
            if (c.top() == 0x07 && c.type1() == from && c.type2() == VM_VARIABLE && (c.word & 0xF00) == 0) {
                declared = VM_VARIABLE;
                return 2;
            }
        }
        return 1;
    }
    static bool IsArith(const Raw& r) {
        const int t = r.top();
        return (t == 0x08 || t == 0x09 || t == 0x0C || t == 0x0D) && !(r.word & 0x40000000u);
    }
    static bool IsCompare(const Raw& r) {
        const int relation = int((r.word >> 8) & 0xF);
        return r.top() == 0x15 && relation >= 1 && relation <= 6;
    }
    static bool StoresLocal(const Raw& r) {
        return (r.top() == 0x45) && r.type1() == VM_VARIABLE && PlainReference(r, VM_SCOPE_LOCAL);
    }
    std::uint32_t Target(const Raw& r) const {
        const std::int64_t t = std::int64_t(r.at) + 4 * std::int64_t(std::int32_t(r.word << 9) >> 9);
        return std::uint32_t(b->index[std::size_t(t / 4)]);
    }

    // Operands, an operator over them, and a following comparison branch or local store.
    bool Arith(std::size_t i, VMOp& op) {
        std::size_t j = i;
        std::uint8_t sa = SRC_STACK, sb = SRC_STACK;
        std::int32_t ia = 0, ib = 0;
        double ka = 0, kb = 0;
        int da = VM_VARIABLE, db = VM_VARIABLE;
        const int na = Operand(j, sa, ia, ka, da);
        if (na) {
            const int nb = Operand(j + std::size_t(na), sb, ib, kb, db);
            if (nb) {
                j += std::size_t(na + nb);
            } else {
                // One push before the operator is its right operand; the left one is on the stack.
                sb = sa, ib = ia, kb = ka, db = da;
                sa = SRC_STACK, da = VM_VARIABLE;
                j += std::size_t(na);
            }
        }
        if (j >= raw.size()) return false;
        const Raw& o = raw[j];
        const bool compare = IsCompare(o);
        if (!compare && !IsArith(o)) return false;
        if (o.type1() != db || o.type2() != da || (da != VM_VARIABLE && db != VM_VARIABLE)) return false;
        if (j == i && !compare) return false; // both on the stack: the operator's own handler
        op.srcA = sa, op.srcB = sb, op.a = ia, op.b = ib, op.ka = ka, op.kb = kb;
        op.op = compare ? std::uint8_t((o.word >> 8) & 0xF) : std::uint8_t(o.top() & 0x1F);
        ++j;
        if (compare) {
            if (j >= raw.size() || (raw[j].top() != 0xB7 && raw[j].top() != 0xB8)) return false;
            op.kind = FusedKind(op.srcA, op.srcB, 0, 4);
            op.flag = raw[j].top() == 0xB7 ? 1 : 0;
            // The orders each relation holds for: 1 <, 2 <=, 3 ==, 4 !=, 5 >=, 6 >.
            constexpr std::uint8_t kHolds[7] = {0, 1, 3, 2, 5, 6, 4};
            op.mask = op.flag ? kHolds[op.op] : std::uint8_t(~kHolds[op.op] & 7);
            op.target = Target(raw[j]);
            op.next = std::uint32_t(j + 1);
            return true;
        }
        op.dest = SRC_STACK;
        if (j < raw.size() && StoresLocal(raw[j]) && raw[j].type2() == VM_VARIABLE) {
            op.dest = SRC_LOCAL, op.d = LocalOf(std::int32_t(raw[j].operand & 0x07FFFFFF));
            ++j;
        }
        op.next = std::uint32_t(j);
        const int x = op.op == VM_ADD ? 0 : op.op == VM_SUB ? 1 : op.op == VM_MUL ? 2 : 3;
        op.kind = FusedKind(op.srcA, op.srcB, op.dest, x);
        return true;
    }

    void Run() {
        const std::uint32_t length = std::uint32_t(b->code.size());
        for (std::uint32_t at = 0; at < length;) {
            Raw r{};
            r.at = at;
            r.word = Word(b, at);
            std::uint32_t size = 4;
            if (r.word & 0x40000000u) size += std::uint32_t(VMType_OperandSize(r.type1()));
            r.hasOperand = size > 4;
            if (r.hasOperand) std::memcpy(&r.operand, b->code.data() + at + 4, 4);
            if (size == 12) std::memcpy(&r.real, b->code.data() + at + 4, 8);
            raw.push_back(r);
            at += size;
        }
        // Which blocks need a locals object: those that name a local, or a scope only the run knows.
        for (const Raw& r : raw) {
            const int slot = r.top() & 0x1F;
            const bool access = r.hasOperand && r.top() != 0xFF &&
                                (slot == VM_PUSH || slot == VM_POP || slot == VM_PUSH_LOCAL) &&
                                r.type1() == VM_VARIABLE;
            if (!access) continue;
            const bool dynamic = !(r.operand & 0x20000000u);
            const bool local =
                slot == VM_PUSH_LOCAL ||
                (!(r.operand & 0x40000000u) && (r.imm() == VM_SCOPE_LOCAL || r.imm() == VM_SCOPE_LOCAL_OR_SELF));
            if (dynamic || local) {
                b->needsLocals = true;
                LocalOf(std::int32_t(r.operand & 0x07FFFFFF));
            }
        }
        b->ops.assign(raw.size() + 1, VMOp{});
        for (std::size_t i = 0; i < raw.size(); ++i) {
            VMOp& op = b->ops[i];
            const Raw& r = raw[i];
            op.at = r.at;
            op.next = std::uint32_t(i + 1);
            if (r.top() == 0xFF) continue; // the break instructions
            if (Arith(i, op)) continue;
            op = VMOp{};
            op.at = r.at;
            op.next = std::uint32_t(i + 1);
            std::uint8_t source;
            std::int32_t index;
            double constant;
            int declared;
            if (const int n = Operand(i, source, index, constant, declared)) {
                // A value pushed for a member read: source.member, into a local or onto the stack.
                const std::size_t m = i + std::size_t(n);
                if (source != SRC_CONST && m < raw.size() && PushesVariable(raw[m]) &&
                    PlainReference(raw[m], VM_SCOPE_STACKTOP)) {
                    op.kind = OP_READ_MEMBER, op.srcA = source, op.a = index;
                    op.id = std::int32_t(raw[m].operand & 0x07FFFFFF);
                    op.dest = SRC_STACK;
                    op.next = std::uint32_t(m + 1);
                    if (m + 1 < raw.size() && StoresLocal(raw[m + 1]) && raw[m + 1].type2() == VM_VARIABLE) {
                        op.dest = SRC_LOCAL, op.d = LocalOf(std::int32_t(raw[m + 1].operand & 0x07FFFFFF));
                        op.next = std::uint32_t(m + 2);
                    }
                    continue;
                }
                if (source == SRC_LOCAL) {
                    op.kind = OP_PUSH_LOCAL, op.a = index;
                } else if (source == SRC_ARG) {
                    op.kind = OP_PUSH_ARG, op.a = index;
                } else if (declared == VM_VARIABLE) {
                    op.kind = OP_PUSH_NUMBER, op.ka = constant, op.next = std::uint32_t(i + std::size_t(n));
                } else if (declared == VM_INT32) {
                    op.kind = OP_PUSH_INT, op.a = std::int32_t(constant);
                }
                continue;
            }
            if (StoresLocal(r)) {
                const int from = r.type2();
                if (from == VM_VARIABLE || from == VM_DOUBLE || from == VM_INT32)
                    op.kind = OP_STORE_LOCAL, op.srcA = std::uint8_t(from),
                    op.d = LocalOf(std::int32_t(r.operand & 0x07FFFFFF));
                continue;
            }
            switch (r.top()) {
                case 0xB6:
                    op.kind = OP_BRANCH, op.target = Target(r);
                    break;
                case 0xB7:
                case 0xB8:
                    op.kind = OP_BRANCH_IF, op.flag = r.top() == 0xB7 ? 1 : 0, op.target = Target(r);
                    break;
                case 0x9C:
                    if (r.type1() == VM_VARIABLE) op.kind = OP_RETURN;
                    break;
                case 0xD9:
                    if (r.type1() == VM_INT32 && r.hasOperand && r.imm() >= 0) {
                        const std::int32_t id = std::int32_t(r.operand);
                        op.argc = std::uint16_t(r.imm());
                        op.id = id;
                        if (id >= 0 && id < kScriptIdBase) {
                            op.kind = OP_CALL_BUILTIN;
                            // A result stored into a local at once goes there without the stack.
                            if (i + 1 < raw.size() && StoresLocal(raw[i + 1]) && raw[i + 1].type2() == VM_VARIABLE) {
                                op.dest = SRC_LOCAL;
                                op.d = LocalOf(std::int32_t(raw[i + 1].operand & 0x07FFFFFF));
                                op.target = std::uint32_t(i + 2);
                            }
                        } else if (id >= kScriptIdBase && id < kExtensionIdBase && id != kScriptIdFromArgument) {
                            op.kind = OP_CALL_SCRIPT;
                            // As for a built-in: the return stores a result bound for a local at once.
                            if (i + 1 < raw.size() && StoresLocal(raw[i + 1]) && raw[i + 1].type2() == VM_VARIABLE) {
                                op.dest = SRC_LOCAL;
                                op.d = LocalOf(std::int32_t(raw[i + 1].operand & 0x07FFFFFF));
                                op.target = std::uint32_t(i + 2);
                            }
                        }
                    }
                    break;
                default:
                    break;
            }
        }
        VMOp& end = b->ops.back();
        end.kind = OP_END;
        end.at = length;
        end.next = std::uint32_t(raw.size());
        for (VMOp& op : b->ops) {
            // A fused operator whose result is the left operand of the next one: one entry.
            if (op.kind >= OP_FUSED && (op.kind - OP_FUSED) % 5 != 4 && op.srcA != SRC_STACK && op.srcB != SRC_STACK &&
                op.dest == SRC_STACK) {
                const VMOp& second = b->ops[op.next];
                if (second.kind >= OP_FUSED && (second.kind - OP_FUSED) % 5 != 4 && second.srcA == SRC_STACK &&
                    second.srcB != SRC_STACK) {
                    op.srcC = second.srcB, op.c = second.b, op.kc = second.kb;
                    op.op2 = std::uint8_t((second.kind - OP_FUSED) % 5);
                    op.op = std::uint8_t((op.kind - OP_FUSED) % 5);
                    op.dest = second.dest, op.d = second.d;
                    op.next = second.next;
                    op.kind = OP_CHAIN;
                }
            }
        }
        for (VMOp& op : b->ops) {
            // A run followed by a branch goes on at the branch's target.
            const bool threads = op.kind == OP_CHAIN || op.kind == OP_STORE_LOCAL ||
                                 (op.kind >= OP_FUSED && (op.kind - OP_FUSED) % 5 != 4);
            if (threads && b->ops[op.next].kind == OP_BRANCH) {
                op.next = b->ops[op.next].target;
                op.jump = 1;
            }
        }
        for (VMOp& op : b->ops) {
            // A local's new number compared at once (the step and test of a counted loop).
            if (!op.jump || op.kind < OP_FUSED || (op.kind - OP_FUSED) % 5 == 4 || op.dest != SRC_LOCAL) continue;
            const VMOp& test = b->ops[op.next];
            if (test.kind >= OP_FUSED && (test.kind - OP_FUSED) % 5 == 4 && test.srcA == SRC_LOCAL && test.a == op.d &&
                test.srcB != SRC_STACK) {
                // The test's right operand and branch, copied into the fields this kind leaves free,
                // so that the step reads no second entry.
                op.loop = 1;
                op.srcC = test.srcB, op.c = test.b, op.kc = test.kb;
                op.mask = test.mask, op.target = test.target, op.id = std::int32_t(test.next);
            }
        }
        for (VMOp& op : b->ops)
            if (op.kind == OP_CHAIN && op.srcA != SRC_STACK && op.srcB != SRC_STACK && op.srcC != SRC_STACK)
                op.kind = std::uint8_t(ChainKindNumber(op.srcA, op.srcB, op.srcC, op.dest));
        for (VMOp& op : b->ops)
            // A named slot is never a built-in variable (those are all below the slot base), so the
            // read needs no test of the built-in count.
            if (op.kind == OP_READ_MEMBER && (op.srcA == SRC_LOCAL || op.srcA == SRC_ARG) &&
                op.id >= VARIABLE_SLOT_BASE) {
                op.kind = std::uint8_t(MemberKindNumber(op.srcA, op.dest));
                op.c = std::int32_t(MemberMap::HashSlot(op.id));
                const MemberEntry key{nullptr, op.id, std::uint32_t(op.c)};
                static_assert(offsetof(MemberEntry, hash) == offsetof(MemberEntry, slot) + 4, "slot, then hash");
                std::memcpy(&op.memberKey, &key.slot, 8);
                op.memberCell = nullptr;
                // An argument's item as a byte offset from the window's end of them (see Window::Arg).
                if (op.srcA == SRC_ARG) op.b = -(op.a + 1) * std::int32_t(sizeof(VMCell));
                if (op.srcA == SRC_ARG && op.a < b->argumentCount)
                    op.kind = std::uint16_t(DeclaredMemberKindNumber(op.dest));
            }
        for (VMOp& op : b->ops)
            for (const std::uint8_t sb : {SRC_LOCAL, SRC_CONST})
                for (const std::uint8_t sc : {SRC_LOCAL, SRC_CONST})
                    if (op.kind == ChainKindNumber(SRC_LOCAL, sb, sc, 1) && op.d == op.a && op.op < 2 && op.op2 < 2)
                        op.kind = std::uint8_t(AccumulateKindNumber(sb, sc, op.op, op.op2));
        for (VMOp& op : b->ops)
            for (int x = 0; x < 2; ++x)
                if (op.loop && op.kind == FusedKind(SRC_LOCAL, SRC_CONST, 1, x) && op.d == op.a &&
                    op.srcC == SRC_CONST && op.mask >= 1 && op.mask <= 6)
                    op.kind = std::uint16_t(StepKindNumber(x, op.mask));
        for (VMOp& op : b->ops)
            for (int x = 0; x < 4; ++x)
                // Only arguments the block declares: every frame of it has them (calls pad the
                // missing ones), so the entry reads them without testing the frame's count.
                if (op.kind == FusedKind(op.srcA, op.srcB, SRC_STACK, x) && op.srcA == SRC_ARG &&
                    op.a < b->argumentCount &&
                    ((op.srcB == SRC_ARG && op.b < b->argumentCount) || op.srcB == SRC_CONST) &&
                    b->ops[op.next].kind == OP_RETURN) {
                    op.kind = std::uint16_t(ReturnKindNumber(op.srcB, x));
                    // The arguments' items as byte offsets from the window's end of them (see
                    // Window::Arg), which the entry adds without working them out.
                    op.c = -(op.a + 1) * std::int32_t(sizeof(VMCell));
                    if (op.srcB == SRC_ARG) op.d = -(op.b + 1) * std::int32_t(sizeof(VMCell));
                }
        for (std::size_t i = 0; i + 2 < b->ops.size(); ++i) {
            // (A push after a pair entry keeps its own entry: a branch to it finds it.)
            VMOp& op = b->ops[i];
            if (op.kind == OP_PUSH_NUMBER && op.next == i + 2 && b->ops[i + 2].kind == OP_PUSH_NUMBER) {
                op.kind = std::uint16_t(kPushNumbersKind);
                op.kb = b->ops[i + 2].ka;
            }
        }
        for (std::size_t i = 0; i < b->ops.size(); ++i) {
            // The constant pushes of a built-in's or a script's arguments and its call (the call
            // keeps its own entry, and so does the second push of a pair, for a branch to either).
            VMOp& op = b->ops[i];
            const int n = op.kind == OP_PUSH_NUMBER ? 1 : op.kind == kPushNumbersKind ? 2 : 0;
            if (!n || op.next != i + 2 || i + std::size_t(2 * n) >= b->ops.size()) continue;
            const VMOp& call = b->ops[i + std::size_t(2 * n)];
            if (call.argc != n) continue;
            if (call.kind == OP_CALL_SCRIPT) op.kind = std::uint16_t(ConstantScriptCallKindNumber(n));
            if (call.kind != OP_CALL_BUILTIN) continue;
            op.kind = std::uint16_t(ConstantCallKindNumber(n, call.dest));
            op.id = call.id, op.argc = call.argc, op.dest = call.dest, op.d = call.d;
            op.b = std::int32_t(call.at); // the call's own offset, for its errors and trace
        }
        // Last: the links between entries become byte offsets into the entries, so that the loop
        // reaches the next entry by one addition (the verifier kept the entries' bytes in range).
        for (VMOp& op : b->ops) {
            op.next *= std::uint32_t(sizeof(VMOp));
            op.target *= std::uint32_t(sizeof(VMOp));
            if (op.loop) op.id *= std::int32_t(sizeof(VMOp));
        }
    }
};

const void* const* HandlerTable();

void Decode(VMBuffer* b) {
    b->ops.clear();
    b->localSlots.clear();
    b->needsLocals = false;
    Decoder d{b, {}, {}};
    d.Run();
    const void* const* handlers = HandlerTable();
    for (VMOp& op : b->ops) op.handler = handlers[op.kind];
}
} // namespace

bool VMBuffer_Verify(VMBuffer* b) {
    if (b->checked) return b->valid;
    b->checked = true;
    b->valid = true;
    const std::uint32_t length = std::uint32_t(b->code.size());
    if (length % 4 != 0) return Refuse(b, "code length %u is not a whole number of words%.0u", length, 0);
    b->index.assign(length / 4 + 1, -1);
    std::vector<std::uint32_t> branches;
    std::int32_t count = 0;
    for (std::uint32_t at = 0; at < length;) {
        const std::uint32_t instruction = Word(b, at);
        const std::uint32_t top = instruction >> 24;
        if (!KnownOpcodeByte(top)) return Refuse(b, "unknown opcode 0x%02x at offset %u", top, at);
        b->index[at / 4] = count++;
        const int slot = int(top & 0x1F);
        if (slot == VM_B || slot == VM_BT || slot == VM_BF || slot == VM_PUSHENV || slot == VM_POPENV) {
            if (!(slot == VM_POPENV && (instruction & 0xFF) == 0xF0)) branches.push_back(at);
        }
        std::uint32_t size = 4;
        if (top & 0x40) size += std::uint32_t(VMType_OperandSize(int((instruction >> 16) & 0xF)));
        if (std::uint64_t(at) + size > length)
            return Refuse(b, "the operand at offset %u runs past the end (%u bytes)", at, length);
        at += size;
    }
    // The decoded entries link to each other by byte offsets of 32 bits.
    if ((std::uint64_t(count) + 1) * sizeof(VMOp) > 0xFFFFFFFFu)
        return Refuse(b, "the code of %u instructions is too long%.0u", unsigned(count), 0);
    b->index[length / 4] = count;
    for (std::uint32_t at : branches) {
        const std::int64_t target = std::int64_t(at) + 4 * std::int64_t(BranchOffset(Word(b, at)));
        if (target < 0 || target > length || target % 4 != 0 || b->index[std::size_t(target / 4)] < 0)
            return Refuse(b, "the branch at offset %u leads to %u, which starts no instruction", at, unsigned(target));
    }
    if (b->start > length || b->start % 4 != 0 || b->index[b->start / 4] < 0)
        return Refuse(b, "the start offset %u starts no instruction%.0u", b->start, 0);
    Decode(b);
    static RValue s_unset = [] {
        RValue v;
        v.InitUnset();
        return v;
    }();
    b->unsetCells.assign(b->localSlots.size(), &s_unset);
    b->startEntry = (b->start >= length ? std::uint32_t(b->ops.size() - 1) : std::uint32_t(b->index[b->start / 4])) *
                    std::uint32_t(sizeof(VMOp));
    return true;
}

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

namespace {
ZDObjectBase* AsObjectOf(CInstance* instance) {
    return instance ? Instance_AsObject(instance) : nullptr;
}

ZDObjectBase* Statics(VMContext& c) {
    return VM_Statics(c.code);
}

// A reference error is a script exception that a byte-code try can catch. When nothing catches it
// and the report returns (errors suppressed), the instruction goes on with an undefined value;
// when a handler was found, the loop resumes there after the instruction.
void ReferenceError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReferenceError(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Exception_ThrowReferenceError(text);
}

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
    }
    return true;
}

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

// container[key]: an array's element, an object's property by the key's text.
bool ReadKeyed(const Access& a, RValue* out) {
    const RValue& container = a.target;
    if (container.Kind() == VALUE_ARRAY) {
        const RValue* element = const_cast<RValue&>(container).ArrayElementOrNull(a.key.ToInt32());
        if (element)
            out->CopyInit(*element);
        else
            out->InitUndefined();
        return true;
    }
    if (container.Kind() == VALUE_OBJECT && container.pObject) {
        std::string name;
        if (!KeyText(a, name)) {
            out->InitUndefined();
            return true;
        }
        out->InitUndefined();
        Object_GetValueResolved(container.pObject, out, name.c_str());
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
            return ReadKeyed(a, out);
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
            return RValue_GetVariableOnTarget(a.target, a.slot, a.index, out, a.makeArray, 0);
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

bool DoPushVariable(VMContext& c, std::uint32_t instruction, std::uint32_t reference) {
    Access a;
    if (!DecodeAccess(c, instruction, reference, a)) return false;
    RValue out;
    out.InitUnset();
    const bool found = ReadScope(c, a, &out);
    a.target.Release();
    a.key.Release();
    if (c.stopped) {
        out.Release();
        return false;
    }
    if (!found || out.Kind() == VALUE_UNSET) {
        out.Release();
        if (!found)
            Fatal(c, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", a.scope, SlotName(a.slot), a.slot,
                  a.index);
        else
            Fatal(c, "Variable %s.%s(%d, %d) not set before reading it.", ScopeName(a.scope), SlotName(a.slot), a.slot,
                  a.index);
        return false;
    }
    PushValue(c, out);
    return true;
}

// Kinds that a copy takes bit for bit: no reference, no collector link.
constexpr std::uint32_t kPlainKinds =
    (1u << VALUE_REAL) | (1u << VALUE_INT32) | (1u << VALUE_INT64) | (1u << VALUE_BOOL) | (1u << VALUE_UNDEFINED);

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
} // namespace

// ---- Calls, returns and frames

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

void UseLocals(VMContext& c, VMLocalsSet* set) {
    c.localsSet = set;
}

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
    const std::uint32_t k = callee.v.Kind();
    bool ok = false;
    if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF) {
        const std::int32_t id = k == VALUE_REAL || k == VALUE_BOOL ? Trunc32(callee.v.val) : callee.v.v32;
        if (id >= kScriptIdBase && id < kExtensionIdBase && Script_Get(id - kScriptIdBase))
            ok = CallScriptIndex(c, id - kScriptIdBase, argc, nullptr);
        else if (id >= 0 && Function_IsBuiltinId(id))
            ok = CallNative(c, id, argc);
        else
            Fatal(c, "attempting to call invalid function with script index %d", id);
    } else if (k == VALUE_OBJECT && callee.v.pObject && callee.v.pObject->m_objectKind == OBJECT_KIND_METHOD) {
        auto* method = static_cast<CScriptRef*>(callee.v.pObject);
        CInstance* self = c.self;
        if (method->m_boundSelf.Kind() == VALUE_OBJECT && method->m_boundSelf.pObject)
            self = reinterpret_cast<CInstance*>(method->m_boundSelf.pObject);
        else if (receiver.v.Kind() == VALUE_OBJECT && receiver.v.pObject)
            self = reinterpret_cast<CInstance*>(receiver.v.pObject);
        CCode* code = method->m_pScript ? method->m_pScript->GetCode() : nullptr;
        if (code && code->bytecode) {
            if (method->m_pScript->codeIndex < 0) Constructor_CheckCall();
            ok = EnterScript(c, code, argc, self);
        } else {
            std::vector<RValue> args;
            if (TakeArguments(c, argc, 0, args)) {
                std::vector<RValue*> pointers;
                for (RValue& v : args) pointers.push_back(&v);
                RValue result;
                result.InitUndefined();
                try {
                    Method_Call(self, c.self, result, argc, callee.v, pointers.data());
                } catch (...) {
                    ReleaseAll(args);
                    Release(callee);
                    Release(receiver);
                    throw;
                }
                ReleaseAll(args);
                PushValue(c, result);
                ok = true;
            }
        }
    } else {
        // Not callable: a reference error for an unset value, a report for anything else; the
        // arguments are dropped and the call gives undefined.
        Release(callee);
        Release(receiver);
        std::vector<RValue> args;
        if (!TakeArguments(c, argc, 0, args)) return false;
        ReleaseAll(args);
        if (k == VALUE_UNSET)
            ReferenceError("Invalid callv target");
        else if (!s_ignoreBadReferences)
            Error_Report("Invalid callv target #2");
        PushCell(c, UndefinedCell());
        return true;
    }
    Release(callee);
    Release(receiver);
    return ok;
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
} // namespace

// ---- `with` environments

namespace {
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
} // namespace

// ---- The break instructions

namespace {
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
} // namespace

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

namespace {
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
} // namespace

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

bool StepWord(VMContext& c, std::uint32_t at, std::uint32_t instruction);

bool Step(VMContext& c) {
    return StepWord(c, c.pc, Word(c.buffer, c.pc));
}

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
// is verified. False, keeping nothing, for any other callee (the general call then runs it).
[[gnu::noinline]] bool ResolveCallee(const VMOp& op) {
    CScript* script = Script_Get(op.id - kScriptIdBase);
    CCode* code = script ? script->code : nullptr;
    VMBuffer* buffer = code ? CCode_ByteCode(code) : nullptr; // (a binding counts as a change)
    if (!buffer || !(buffer->checked & buffer->valid) || script->codeIndex < 0) return false;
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

const void* const* HandlerTable() {
    if (!s_handlers) RunEntries(nullptr);
    return s_handlers;
}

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

// The run's result: the top item as a value.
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
} // namespace

bool VM_Run(VMBuffer* buffer, CCode* code, CInstance* self, CInstance* other, RValue* result, ZDObjectBase* locals,
            int argc, const RValue* args) {
    if (!VMBuffer_Verify(buffer)) {
        Error_Report("byte code of %s refused: %s", code && code->name ? code->name : "<unnamed>",
                     buffer->problem.c_str());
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
