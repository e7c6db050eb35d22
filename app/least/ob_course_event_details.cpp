// Least form of the course item pop-up (until it is built): no event open, and a size its opener
// replaces.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_course_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::active_event) = -4;
    M(s, v::w) = 0;
    M(s, v::h) = 0;
}

QF_EVENT(ob_course_event_details, Other, 10) {
    qf::Event s(__func__, self, other);
}
