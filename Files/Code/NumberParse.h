// Text-to-number parsers of the value layer and the checked double-to-integer casts.
#pragma once

#include <cstdint>

// When set, the real, int64 and bool parsers fail on characters left after the number. True at
// start; the game options may clear it.
extern bool g_StringParseStrict;

// Each writes `out` in every case and returns true when a number was read.
bool String_ParseReal(const char* text, double& out);
bool String_ParseInt64(const char* text, std::int64_t& out);
bool String_ParseInt32(const char* text, std::int32_t& out); // always strict
bool String_ParseBool(const char* text, bool& out);

// The parsers with a report of failure (used by comparisons and the interpreter); `failed` is set
// when the text does not read, with the message when `report` is set.
double String_ToRealChecked(const char* text, bool report, bool& failed);
std::int64_t String_ToInt64Checked(const char* text, bool report, bool& failed);
bool String_ToBoolChecked(const char* text, bool report, bool& failed);

// Truncation toward zero with the results of the x86 conversion instruction: NaN and values out
// of range give the smallest integer of the width.
inline std::int32_t Double_TruncToInt32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}
inline std::int64_t Double_TruncToInt64(double x) {
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<std::int64_t>(x);
}
