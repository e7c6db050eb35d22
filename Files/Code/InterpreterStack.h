// The interpreter's value stack and its error exit, shared by the loop and the value operators.
#pragma once

#include "Files/Code/Compare.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/String.h"

#include <cstdint>
#include <cstring>

namespace vm {

// What a data type occupies: 4 or 8 raw bytes, a string record, a whole value; NONE for the
// types that take no room.
enum ItemClass : std::uint8_t { RAW4, RAW8, STRING, VARIABLE, NONE };
inline ItemClass ClassOf(int type) {
    constexpr ItemClass kClasses[16] = {RAW8, RAW4, RAW4, RAW8, RAW4, VARIABLE, STRING, STRING,
                                        NONE, NONE, NONE, NONE, NONE, NONE,     NONE,   RAW4};
    return unsigned(type) < 16 ? kClasses[type] : NONE;
}

// A ceiling that turns runaway byte code into an interpreter error rather than exhausted memory.
constexpr std::size_t kMaxStackItems = 1u << 20;

// Stops the run with an interpreter error (which ends the program unless errors are suppressed).
void Fatal(VMContext& c, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The error of a failed Top (always null); the push onto a full stack: it grows, or past the
// ceiling the item is freed and the run stops.
VMCell* TopFailed(VMContext& c, int type);
void PushFull(VMContext& c, const VMCell& cell);

// The top item for reading in place; null, after an error, when the stack of the running frame is
// empty or its top was pushed as a type of another class.
inline VMCell* Top(VMContext& c, int type) {
    if (c.stack.size() > c.base) {
        VMCell& top = c.stack.back();
        const ItemClass want = ClassOf(type);
        if (want != NONE && ClassOf(top.type) == want) return &top;
    }
    return TopFailed(c, type);
}
// Pops the top item as the given type; false, after an error, as for Top.
inline bool Pop(VMContext& c, int type, VMCell& out) {
    VMCell* top = Top(c, type);
    if (!top) return false;
    out = *top;
    c.stack.pop_back();
    return true;
}
[[gnu::always_inline]] inline void PushCell(VMContext& c, const VMCell& cell) {
    if (__builtin_expect(!c.stack.full(), 1))
        c.stack.PushUnchecked(cell);
    else
        PushFull(c, cell);
}
inline void PushRaw4(VMContext& c, int type, std::uint32_t bits) {
    VMCell cell;
    cell.v.InitInt64(std::int64_t(bits));
    cell.type = std::uint8_t(type);
    PushCell(c, cell);
}
inline void PushRaw8(VMContext& c, int type, std::uint64_t bits) {
    VMCell cell;
    cell.v.InitInt64(std::int64_t(bits));
    cell.type = std::uint8_t(type);
    PushCell(c, cell);
}
// Takes the record's reference.
inline void PushString(VMContext& c, StringPayload* record) {
    VMCell cell;
    cell.v.InitUndefined();
    cell.v.pString = record;
    cell.type = VM_STRING;
    PushCell(c, cell);
}
// Takes the value's references.
[[gnu::always_inline]] inline void PushValue(VMContext& c, const RValue& value) {
    VMCell cell;
    std::memcpy(static_cast<void*>(&cell.v), &value, sizeof value);
    cell.type = VM_VARIABLE;
    PushCell(c, cell);
}
// Frees what an item owns.
void Release(VMCell& cell);

inline const char* Text(const StringPayload* record) {
    return record ? record->TextOrEmpty() : "";
}
inline std::uint32_t Bits4(const VMCell& cell) {
    return std::uint32_t(cell.v.v64 & 0xFFFFFFFFu);
}
inline float AsFloat(const VMCell& cell) {
    float f;
    const std::uint32_t bits = Bits4(cell);
    std::memcpy(&f, &bits, 4);
    return f;
}
inline std::uint32_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
inline std::uint64_t DoubleBits(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}
// Truncation toward zero that gives the lowest integer (as the processor does) for NaN and for
// values out of range, instead of undefined behaviour.
std::int64_t Trunc64(double d);
std::int32_t Trunc32(double d);

// The six relations (1 <, 2 <=, 3 ==, 4 !=, 5 >=, else >) over a difference d with the comparison
// tolerance; inline, as the fused comparisons of the loop call it on every branch.
[[gnu::always_inline]] inline bool Relation(int relation, double d) {
    const double e = g_CompareEpsilon;
    switch (relation) {
        case 1:
            return d < -e;
        case 2:
            return d <= e;
        case 3:
            return d >= -e && d <= e;
        case 4:
            return d < -e || d > e;
        case 5:
            return d >= -e;
        default:
            return d > e;
    }
}

// The value operators: each pops its operands and pushes its result; false when an error stopped
// the run.
bool DoArithmetic(VMContext& c, std::uint32_t instruction);
bool DoNegNot(VMContext& c, std::uint32_t instruction);
bool DoCompare(VMContext& c, std::uint32_t instruction);
bool DoConv(VMContext& c, std::uint32_t instruction);

} // namespace vm
