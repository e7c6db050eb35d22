// The day, month and year views and the course item pop-ups until they are built: the flags
// others set on them.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_days, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
}

QF_EVENT(ob_month, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
}

QF_EVENT(ob_year, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
}

QF_EVENT(ob_course_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::active_event) = -4;
}

QF_EVENT(ob_course_event_details, Other, 10) {
    qf::Event s(__func__, self, other);
}
