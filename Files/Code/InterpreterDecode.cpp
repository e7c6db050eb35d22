// The interpreter's block verification and decoding: a block of byte code is checked once (every
// instruction known, every operand and branch inside the block) and then decoded into the entries
// the main loop runs, where a run of instructions that does one thing becomes one entry.
//
// Sections: block verification; decoding for the loop.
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

// ---- Block verification

int VMType_OperandSize(int type) {
    return unsigned(type) < 16 ? kOperandSize[type] : 0;
}
int VMType_StackSize(int type) {
    return unsigned(type) < 16 ? kStackSize[type] : 0;
}

namespace {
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
