// Until the data store's loaders and savers are built, they load and save nothing.
#include "app/Planner.h"

using namespace app;

// Gives the runner one callable script for each load and save of the planner's data. The bodies
// are alike: each builds a qf::Script from the call's arguments and returns through it without
// passing a value. No argument is read and no global, instance or file is touched, so these bodies
// share no state and need no order of calls. A caller must not take a return from one as a sign
// that data was read or written.
QF_SCRIPT(sc_load_preferences) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_load_icals) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_load_courses) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_load_calendars) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_load_view) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_load_state) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_save_calendars) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_save_courses) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_save_ccs) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_save_view) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_save_icals) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_save_state) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}
