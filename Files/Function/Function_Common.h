// What the built-in library's units share: the built-in signature spelled once, result setters
// that release what the result held, and the argument count helpers.
#pragma once

#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

#include <cstdint>

class CInstance;

// Built-ins read only the parameters they need.
#define QF_BUILTIN(name)                                                                                               \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other,    \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

inline void Result_Number(RValue& result, double x) {
    result.Release();
    result.InitNumber(x);
}
inline void Result_Bool(RValue& result, bool b) {
    result.Release();
    result.InitBool(b);
}
inline void Result_Int64(RValue& result, std::int64_t n) {
    result.Release();
    result.InitInt64(n);
}
inline void Result_Undefined(RValue& result) {
    result.Release();
    result.InitUndefined();
}
inline void Result_String(RValue& result, const char* text) {
    result.Release();
    result.InitUndefined();
    result.SetString(text);
}
// A copy of the value, with its reference taken.
inline void Result_Copy(RValue& result, const RValue& value) {
    result.Release();
    result.CopyInit(value);
}
// True when the argument is present and not undefined.
inline bool Arg_Given(int argc, RValue* args, int index) {
    return index < argc && args[index].Kind() != VALUE_UNDEFINED;
}
