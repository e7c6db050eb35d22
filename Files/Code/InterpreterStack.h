// The interpreter's value stack and its error exit, shared by the loop and the value operators.
#pragma once

#include "Files/Code/Interpreter.h"
#include "Files/Code/String.h"

#include <cstdint>
#include <cstring>

namespace vm {

// What a data type occupies: 4 or 8 raw bytes, a string record, a whole value; NONE for the
// types that take no room.
enum ItemClass { RAW4, RAW8, STRING, VARIABLE, NONE };
ItemClass ClassOf(int type);

// Stops the run with an interpreter error (which ends the program unless errors are suppressed).
void Fatal(VMContext& c, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Pops the top item as the given type; false, after an error, when the stack of the running frame
// is empty or its top was pushed as a type of another class.
bool Pop(VMContext& c, int type, VMCell& out);
// The top item for reading in place; null (after an error) as for Pop.
VMCell* Top(VMContext& c, int type);
void PushRaw4(VMContext& c, int type, std::uint32_t bits);
void PushRaw8(VMContext& c, int type, std::uint64_t bits);
void PushString(VMContext& c, StringPayload* record); // takes the record's reference
void PushValue(VMContext& c, const RValue& value);    // takes the value's references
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

// The value operators: each pops its operands and pushes its result; false when an error stopped
// the run.
bool DoArithmetic(VMContext& c, std::uint32_t instruction);
bool DoNegNot(VMContext& c, std::uint32_t instruction);
bool DoCompare(VMContext& c, std::uint32_t instruction);
bool DoConv(VMContext& c, std::uint32_t instruction);

} // namespace vm
