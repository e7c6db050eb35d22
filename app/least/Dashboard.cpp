// The dashboard's panels until they are built: the refresh flag and the panel id.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_dashboard, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::refresh) = false;
    M(s, v::surface_scrollable_id) = -4;
}

QF_EVENT(ob_dashboard, Other, 10) {
    qf::Event s(__func__, self, other);
}
