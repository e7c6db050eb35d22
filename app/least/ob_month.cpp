// Least form of the month view (until it is built): its navigation buttons, then its room's
// layout. Its user events do nothing.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_month, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
    M(s, v::view_start_date) = G(v::today);
    NewNavigationButtons(s);
    APP_CALL(sc_rm_calendar_month_arrange_objects);
}
