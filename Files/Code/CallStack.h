// The script call stack as scripts see it: the names of the running functions, innermost first.
#pragma once

class CInstance;
struct RValue;

// debug_get_callstack([max]): an array of "name:line" texts (the bare name for a built-in's record),
// innermost first, at most `max` (100 by default) of them, followed by the number 0.
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
