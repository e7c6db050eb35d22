/*
 * Moves numbers between C++ arrays of doubles and script arrays, with reads going through
 * ScriptArray_Of so that other kinds of value count as having no payload.
 */
#include "Files/Graphics/Graphics_ScriptValues.h"

#include "Files/Code/Array.h"

void ScriptArray_SetNumbers(RValue& out, const double* values, int n) {
    out.Release();
    out.v64 = 0;
    out.flags = 0;
    out.kind = VALUE_ARRAY;
    out.pArray = Array_Create();
    // The last index is stored first, so the stores after it fall below it; with n of 0 the result
    // is an empty array.
    for (int i = n - 1; i >= 0; --i) {
        RValue element;
        element.InitNumber(values[i]);
        Array_StoreElement(out, element, nullptr, i);
    }
}

ArrayPayload* ScriptArray_Of(const RValue& value) {
    return value.Kind() == VALUE_ARRAY ? value.pArray : nullptr;
}

int ScriptArray_Length(const RValue& value) {
    return ArrayPayload::Length(ScriptArray_Of(value));
}

double ScriptArray_Number(const RValue& value, int i) {
    ArrayPayload* a = ScriptArray_Of(value);
    if (!a || i < 0 || i >= a->length) return 0;
    return a->items[i].AsReal();
}

void ScriptArray_Overwrite(RValue& array, const double* values, int n) {
    for (int i = 0; i < n; ++i) {
        RValue element;
        element.InitNumber(values[i]);
        Array_StoreElement(array, element, nullptr, i);
    }
}
