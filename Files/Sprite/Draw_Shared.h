// Small routines that the drawing built-ins share: array results, appending to arrays, one surface
// pixel as a script value, and wrapping a float into a range.
#pragma once

#include <cstdint>

struct RValue;

// Appends a copy of the value to an array value; anything that is not an array is left alone.
void Array_PushValue(RValue& array, const RValue& value);
// Length of an array value; -1 for anything else or an array without storage.
int Array_Length(const RValue& value);
// The result becomes a new array of the numbers, in order.
void Array_CreateNumbers(RValue& result, int count, const double* numbers);
// The result becomes a new array whose element i is the text when texts[i] is not null, else the
// number.
void Array_CreateValues(RValue& result, int count, const double* numbers, const char* const* texts);
// One pixel read from a surface of the format: a number for the 8-bit and 4-bit formats, an array
// of four numbers for the float formats. No pixel: result 0 and 0; an unknown format: -1 (result 0).
int Surface_PixelToValue(RValue& result, const std::uint8_t* pixel, int format);
// a when b <= 0 or 0 <= a < b; else fmod(fmod(a, b) + b, b).
float Math_WrapFloat(float a, float b);
