// Least form of the calendar event pop-up (until it is built): no event open, no checkboxes made
// yet, and a size its opener replaces; its refresh request to the day view.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_calendar_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    ClosedPopup(s);
    M(s, v::all_day_id) = -4;
    M(s, v::calendar_type_id) = -4;
}

// The view's refresh after the open event changed: in the day and week view a deferred one, of
// the layout alone for an event of the neutral calendar.
QF_EVENT(ob_calendar_event_details, Other, 14) {
    qf::Event s(__func__, self, other);
    if (CurrentRoom(s) != V(RoomDays) || !Exists(s, ob_days)) return;
    const V event = M(s, v::active_event);
    const bool neutral = bi::instance_exists(s, event).truthy() && Of(event, v::calendar) == G(v::neutral_id);
    SetOf(V(ob_days), v::only_redraw, neutral);
    SetAlarmOf(ob_days, 10, 1);
}
