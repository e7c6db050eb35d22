// Least form of the year view (until it is built): its navigation buttons and heat-map toggles,
// then its room's layout. Its user events do nothing.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_year, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
    M(s, v::calendar_fill) = 0;
    V button = G(v::default_button_width);
    NewNavigationButtons(s);
    M(s, v::toggle_event_count_id) = NewButton(s, "Events", button);
    M(s, v::toggle_skew_id) = NewButton(s, "Skew", button);
    M(s, v::show_courses_id) =
        NewWidget(s, ob_checkbox, "la_10", V(G(v::event_height_max)) * V(7), G(v::event_height_max));
    APP_CALL(sc_rm_calendar_year_arrange_objects);
}
