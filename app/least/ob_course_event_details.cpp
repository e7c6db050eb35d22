// Least form of the course item pop-up (until it is built): no event open, and a size its opener
// replaces.
#include "app/least/Widgets.h"
#include "app/month/Month.h"

using namespace app;

QF_EVENT(ob_course_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    ClosedPopup(s);
    M(s, v::object) = -4;
    M(s, v::object_window) = -4;
}

QF_EVENT(ob_course_event_details, Other, 10) {
    qf::Event s(__func__, self, other);
}
