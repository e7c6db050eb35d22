// Least form of the course item pop-up (until it is built): no event open, and a size its opener
// replaces.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_course_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    ClosedPopup(s);
}

QF_EVENT(ob_course_event_details, Other, 10) {
    qf::Event s(__func__, self, other);
}
