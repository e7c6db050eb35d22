// The room arrangements until they are built: they place nothing.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_rm_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_rm_login_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}
