// The scheduler until it is built: a run only brings the overdue-work check forward.
#include "app/Planner.h"

using namespace app;

// The scheduler's start: a check for overdue work follows within 10 steps.
QF_SCRIPT(sc_ai_change) {
    qf::Script s(__func__, self, other, result, argc, argv);
    SetAlarmOf(ob_persistent, 6, 10);
    return s.ret();
}
