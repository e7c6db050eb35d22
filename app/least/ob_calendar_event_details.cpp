// Least form of the calendar event pop-up (until it is built): no event open, and a size its opener
// replaces.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_calendar_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    ClosedPopup(s);
}
