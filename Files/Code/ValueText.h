// Text of values: the runtime's one value formatter, the shortest number text and text buffers.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
class ZDObjectBase;
struct json_object;

// A growable byte text (always zero-terminated once anything was appended).
struct TextBuffer {
    char* data;
    std::size_t capacity;
    std::size_t length;

    // Room for n more bytes and the terminator; false when refused (reported), the text as it was.
    // What is appended after a refusal is left out: the text ends where the room did.
    bool Reserve(std::size_t n);
    void Append(const char* text);
    void Append(const char* text, std::size_t n);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendValue(const RValue& value);
    void Free();
};

// Appends the value's text at `position` inside `block` (a memory-manager block of `capacity`
// bytes, reallocated when needed; the position keeps its offset). The text is zero-terminated.
void RValue_FormatText(char*& position, char*& block, std::size_t& capacity, const RValue& value);

// Arrays and structs being printed now: nesting depth (strings are quoted inside) and the set.
extern int g_ValueTextDepth;
// False when the registry is refused its growth (reported): the address is not on it, and the
// caller goes no deeper (it could not tell a cycle there).
bool PointerRegistry_Add(const void* address);
bool PointerRegistry_Contains(const void* address);
void PointerRegistry_Remove(const void* address);

// A number as values print it: whole numbers (within 64-bit range) without decimals, others with
// two, "NaN", "inf" and "-inf". Writes at most kNumberValueTextMax bytes and a terminator; returns
// the length. ("%.2f" of the largest double is 313 characters.)
constexpr std::size_t kNumberValueTextMax = 320;
std::size_t Number_ToValueText(char* out, double x);

// Shortest round-trip text (digits <= 0) or `digits` significant digits; returns the end of the
// text, or null when the buffer is too small.
char* Number_ToShortestText(char* buffer, double x, int digits, std::size_t bufferSize);

// toString of a function object: "function" and its name when it has one.
void Function_ToString(RValue& result, ZDObjectBase* function);

// The script-level text of a value as the uncaught-exception report shows it: shortest numbers,
// "true"/"false", "undefined", "null"; objects use the value formatter.
void Value_ToScriptText(TextBuffer& out, const RValue& value);

// A JSON object (json-c) with one member per own or inherited member of the struct: unset members,
// method values and the hidden member slot are skipped, an own member hides an inherited one, and
// each value (accessors evaluated) is encoded by Json_EncodeValue.
json_object* Struct_ToJsonObject(ZDObjectBase* structObject);
// The members that form takes, in its order, each name once, with the value to encode (accessors
// evaluated). The struct stays in the pointer registry while they are visited.
using StructJsonVisit = void (*)(void* context, const char* name, const RValue& value);
void Struct_ForEachJsonMember(ZDObjectBase* structObject, StructJsonVisit visit, void* context);
json_object* Json_EncodeValue(const RValue& value);
// The same with the member name or index the value stands under (the stringify filter sees it).
json_object* Json_EncodeValue(const char* key, const RValue& value);
// The slot of the hidden member that marks a statics object's initialisation (-1: none known).
extern std::int32_t g_StructHiddenMemberSlot;
