// A small application compiled by hand in the planner's style: scripts, a file initialiser, an
// object event, a constructor, try/catch/finally, with and a static variable. The manifest below is
// the one source of the code indices: it gives the compiled function table and the indices the
// script entries and the initialiser list refer to.
#pragma once

#include "app/rt/qf.h"

#define APP_MANIFEST(SCRIPT, GLOBAL, EVENT)                                                                            \
    SCRIPT(add_two)                                                                                                    \
    SCRIPT(counter)                                                                                                    \
    SCRIPT(safe_divide)                                                                                                \
    SCRIPT(checked_half)                                                                                               \
    SCRIPT(Point)                                                                                                      \
    SCRIPT(sum_x)                                                                                                      \
    SCRIPT(nested_throw)                                                                                               \
    GLOBAL(sc_math)                                                                                                    \
    EVENT(ob_box, Create, 0)

namespace app {
#define APP_CODE_SCRIPT(n) code_##n,
#define APP_CODE_GLOBAL(f) code_global_##f,
#define APP_CODE_EVENT(o, e, k) code_##o##_##e##_##k,
enum Code : int { APP_MANIFEST(APP_CODE_SCRIPT, APP_CODE_GLOBAL, APP_CODE_EVENT) code_count };
#undef APP_CODE_SCRIPT
#undef APP_CODE_GLOBAL
#undef APP_CODE_EVENT

// Each script's own function record (its id, 100000 + n, names its statics).
#define APP_SCRIPT_RECORD(n) extern qf::Fn fn_##n;
#define APP_NONE(...)
APP_MANIFEST(APP_SCRIPT_RECORD, APP_NONE, APP_NONE)
#undef APP_SCRIPT_RECORD

// Built-ins the code calls.
extern qf::Builtin<2> max;
extern qf::Builtin<1> must_be_even;
extern qf::Builtin<1> at_throw;

// Variables.
extern qf::Var v_x, v_y, v_child, v_n, v_cleanups, v_message, v_add_two, v_safe_divide;

// The descriptor the runner reads.
CompiledCodeInfo* Descriptor();
} // namespace app

#define APP_DECLARE_SCRIPT(n) QF_SCRIPT(n);
#define APP_DECLARE_GLOBAL(f) QF_GLOBAL(f);
#define APP_DECLARE_EVENT(o, e, k) QF_EVENT(o, e, k);
APP_MANIFEST(APP_DECLARE_SCRIPT, APP_DECLARE_GLOBAL, APP_DECLARE_EVENT)
#undef APP_DECLARE_SCRIPT
#undef APP_DECLARE_GLOBAL
#undef APP_DECLARE_EVENT
