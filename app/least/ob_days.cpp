// Least form of the day and week view (until the day view is built): it makes its two grids, the
// event list and the per-day item grid the calendar model fills, and its header widgets, then runs
// its room's layout. Its user events do nothing.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_days, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
    M(s, v::days) = Of(V(ob_persistent), v::days);
    M(s, v::view_start_date) = G(v::today);
    M(s, v::days_title) = "";
    M(s, v::event_list) = bi::ds_grid_create(s, 2, 0);
    M(s, v::event_counter) = 0;
    M(s, v::calendar_fill) = 0;
    M(s, v::month_calendar_grid) = bi::ds_grid_create(s, G(v::items_max), 7);
    V bottom = bi::instance_create_layer(s, 0, 0, "la_9", ob_days_bottom);
    V top = bi::instance_create_layer(s, 0, 0, "la_9", ob_days_top);
    SetOf(bottom, v::days, M(s, v::days));
    SetOf(top, v::days, M(s, v::days));
    V button = G(v::default_button_width);
    NewNavigationButtons(s);
    M(s, v::toggle_school_id) = NewButton(s, "School", button);
    M(s, v::toggle_24_id) = NewButton(s, "24 hours", button);
    M(s, v::only_due_dates_id) =
        NewWidget(s, ob_checkbox, "la_10", V(G(v::event_height_max)) * V(8), G(v::event_height_max));
    APP_CALL(sc_rm_calendar_days_arrange_objects);
}
