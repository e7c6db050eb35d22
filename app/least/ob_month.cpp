// Least form of the month view (until it is built): the fields the calendar model's month pass
// reads and writes, its navigation buttons, then its room's layout. Its user events do nothing.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_month, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
    M(s, v::view_start_date) = G(v::today);
    M(s, v::header_h) = V(2.5) * G(v::event_height_max);
    M(s, v::calendar_fill) = Zeros(42);
    M(s, v::calendar_overflow_count) = Zeros(42);
    M(s, v::event_list) = bi::ds_grid_create(s, 2, 420);
    M(s, v::event_counter) = 0;
    M(s, v::month_calendar_grid) = bi::ds_grid_create(s, G(v::items_max), 42);
    M(s, v::show_more) = -1;
    NewNavigationButtons(s);
    APP_CALL(sc_rm_calendar_month_arrange_objects);
}
