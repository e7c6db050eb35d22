// Least form of the year view (until it is built): the first day its layout pass counts from, its
// navigation buttons and heat-map toggles, then its room's layout. Its user events do nothing.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_year, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
    M(s, v::calendar_fill) = 0;
    // Day slot 0 of the per-day arrays: the Sunday on or before 1 January of the year shown, as
    // January's grid starts.
    V january = bi::date_create_datetime(s, bi::date_get_year(s, Of(V(ob_persistent), v::view_date)), 1, 1, 0, 0, 0);
    M(s, v::view_start_date) = bi::floor(s, january - bi::date_get_weekday(s, january));
    V button = G(v::default_button_width);
    NewNavigationButtons(s);
    M(s, v::toggle_event_count_id) = NewButton(s, "Events", button);
    M(s, v::toggle_skew_id) = NewButton(s, "Skew", button);
    M(s, v::show_courses_id) =
        NewWidget(s, ob_checkbox, "la_10", V(G(v::event_height_max)) * V(7), G(v::event_height_max));
    APP_CALL(sc_rm_calendar_year_arrange_objects);
}
