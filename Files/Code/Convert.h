// Reference types, value hashes, built-in argument getters and the character tests of numbers.
#pragma once

#include <cstdint>

struct RValue;
struct ArrayPayload;
class ZDObjectBase;

struct RefTypeRow {
    const char* name;
    std::uint32_t code;
};
extern const RefTypeRow RefTypeTable[32];
std::int64_t RefType_FromName(const char* name); // -1 when absent
const char* RefType_Name(std::uint32_t code);    // "unknown" when absent

// Name of the running built-in for messages ("Unknown Function" when none).
const char* Builtin_CurrentName();
// Reports "%s() must be called in an instance context" when self is not an instance.
void Builtin_RequireInstance(ZDObjectBase* self);

// Argument getters: args is the built-in's argument array, index 0-based (messages show index + 1
// unless stated). After a reported error the stated fallback is returned.
bool Arg_GetBool(RValue* args, int index);
float Arg_GetFloat(RValue* args, int index);
std::int32_t Arg_GetInt32(RValue* args, int index);
std::uint32_t Arg_GetUInt32(RValue* args, int index);
std::int64_t Arg_GetInt64(RValue* args, int index);
double Arg_GetReal(RValue* args, int index);
std::intptr_t Arg_GetNumberOrPointer(RValue* args, int index);
void* Arg_GetPointer(RValue* args, int index);
const char* Arg_GetString(RValue* args, int index);
ZDObjectBase* Arg_GetStruct(RValue* args, int index);
ArrayPayload* Arg_GetArray(RValue* args, int index, bool refuseImmutable);
RValue* Arg_GetCallable(RValue* args, int index, ZDObjectBase* self, ZDObjectBase* other);
using RefIndexValidator = bool (*)(std::int32_t index);
std::int32_t Arg_GetRefIndex(RValue* args, int index, std::uint32_t typeCode, std::int32_t maximum, void* const* table,
                             bool noCheck, bool quiet);
std::int32_t Arg_GetRefIndexValidated(RValue* args, int index, std::uint32_t typeCode, RefIndexValidator validator,
                                      bool noCheck, bool quiet);

// Script number conversion of a text (white space around, "0x"/"0X", "Infinity"); the result is a
// number, or an int64 for hexadecimal text beyond 32 bits or with the integer flag.
void String_ScriptToNumber(RValue& out, const char* text, bool integerFlag);

bool Char_IsHexDigit(int c, int n);
bool Char_IsNumberSpace(std::uint32_t codePoint);

// CRC-32 of a zero-terminated text (0xFFFFFFFF for a null pointer).
std::uint32_t Text_Crc32(const char* text);
