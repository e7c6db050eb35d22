// Messages and debug lines, reports of damaged data, and survived errors: seen only in debug mode,
// except the soft-crash line.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_show_message) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (DebugMode()) bi::show_message(s, s.arg(0));
    return s.ret();
}

QF_SCRIPT(sc_show_debug_message) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (DebugMode()) bi::show_debug_message(s, s.arg(0));
    return s.ret();
}

QF_SCRIPT(sc_corrupt) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_show_message, V("The calendar data is corrupt: ") + s.arg(0));
    return s.ret();
}

QF_SCRIPT(sc_error_soft) {
    qf::Script s(__func__, self, other, result, argc, argv);
    bi::show_debug_message(s, "Tidewell encountered a soft crash. We will work on fixing this ASAP.");
    return s.ret();
}
