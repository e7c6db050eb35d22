// Least form of the calendar event pop-up (until it is built): no event open, no checkboxes made
// yet, and a size its opener replaces.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_calendar_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    ClosedPopup(s);
    M(s, v::all_day_id) = -4;
    M(s, v::calendar_type_id) = -4;
}
