#include "Files/Code/CallStack.h"

#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/RValue.h"
#include "Files/Code/StackTrace.h"

#include <algorithm>
#include <cstdio>
#include <string>

void F_DebugGetCallstack(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int limit = argc > 0 ? Arg_GetInt32(args, 0) : 100;
    // A negative limit would ask for an array of negative length.
    limit = std::max(0, limit);
    int count = 0;
    for (StackTraceRecord* r = g_StackTraceHead; r; r = r->next) ++count;
    const int shown = std::min(count, limit);
    result.Release();
    result.InitUnset();
    result.kind = VALUE_ARRAY;
    result.pArray = Array_Create();
    RValue zero;
    zero.InitNumber(0);
    // The last element first, so that the array has its full length at once.
    Array_StoreElement(result, zero, nullptr, shown);
    std::string text;
    int i = 0;
    for (StackTraceRecord* r = g_StackTraceHead; r && i < shown; r = r->next, ++i) {
        text = r->name ? r->name : "";
        if (r->line >= 0) {
            text += ':';
            text += std::to_string(r->line + 1);
        }
        RValue element;
        element.InitUndefined();
        element.SetString(text.c_str());
        Array_StoreElement(result, element, nullptr, i);
        element.Release();
    }
}
