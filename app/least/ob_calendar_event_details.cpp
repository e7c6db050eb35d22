// Least form of the calendar event pop-up (until it is built): no event open, and a size its opener
// replaces.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_calendar_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::active_event) = -4;
    M(s, v::w) = 0;
    M(s, v::h) = 0;
}
