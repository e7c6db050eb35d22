// Script arrays of numbers as the graphics built-ins hand them out and take them in (matrices,
// vectors, light records): numbers become doubles on the way out, and any element on the way in
// is converted with the value conversion.
#pragma once

#include "Files/Code/RValue.h"

struct ArrayPayload;

// The value becomes a new array of the n numbers (whatever it held is released).
void ScriptArray_SetNumbers(RValue& out, const double* values, int n);
// The payload of an array value, or null for any other kind.
ArrayPayload* ScriptArray_Of(const RValue& value);
int ScriptArray_Length(const RValue& value);
// Element i as a number (value conversion), 0 outside the array.
double ScriptArray_Number(const RValue& value, int i);
// Overwrites the first n elements of an existing array with the numbers.
void ScriptArray_Overwrite(RValue& array, const double* values, int n);
