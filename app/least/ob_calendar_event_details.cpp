// Least form of the calendar event pop-up (until it is built): no event open, no checkboxes made
// yet, a size its opener replaces, and no owner or opener yet. Opening it only records that it was
// opened; its delete marks the row deleted, removes the bar and asks the month view to lay out again.
#include "app/least/Widgets.h"
#include "app/month/Month.h"

using namespace app;

QF_EVENT(ob_calendar_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    ClosedPopup(s);
    M(s, v::all_day_id) = -4;
    M(s, v::calendar_type_id) = -4;
    M(s, v::opened_from) = -4;
    M(s, v::draw_array) = qf::NewArray();
    M(s, v::object) = -4;
    M(s, v::object_window) = -4;
    M(s, v::opened_count) = 0;
}

QF_EVENT(ob_calendar_event_details, Other, 12) {
    qf::Event s(__func__, self, other);
    M(s, v::opened_count) = M(s, v::opened_count).get() + V(1);
}

QF_EVENT(ob_calendar_event_details, Other, 14) {
    qf::Event s(__func__, self, other);
    const V bar = M(s, v::active_event);
    if (!Is(bi::instance_exists(s, bar))) return;
    // Events of the neutral calendar take no time from the plan: the layout alone is redone.
    const bool neutral = Of(bar, v::calendar) == G(v::neutral_id);
    for (qf::With w(s, bar); w.next();) {
        M(s, v::start_date) = -1;
        APP_CALL(sc_update_event);
    }
    bi::instance_destroy(s, bar);
    M(s, v::active_event) = -4;
    if (CurrentRoom(s) == V(RoomMonth) && Exists(s, ob_month)) {
        SetOf(V(ob_month), v::only_redraw, neutral);
        SetAlarmOf(ob_month, 10, 1);
    } else if (CurrentRoom(s) == V(RoomDays) && Exists(s, ob_days)) {
        SetOf(V(ob_days), v::only_redraw, neutral);
        SetAlarmOf(ob_days, 10, 1);
    }
}

