// Least form of the dashboard's page change (until the dashboard's data is built): the
// layout runs again.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_change_dashboard_view) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_rm_dashboard_arrange_objects);
    return s.ret();
}
