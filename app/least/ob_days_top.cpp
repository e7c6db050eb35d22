// Least form of the day view's event grid (until the day view is built): its height bounds and
// its scrollbar.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_days_top, Create, 0) {
    qf::Event s(__func__, self, other);
    V e = G(v::event_height_max);
    M(s, v::days) = 1;
    M(s, v::h_min) = e * V(2);
    M(s, v::h_max) = e * V(10);
    M(s, v::h) = e * V(4);
    M(s, v::scrollbar_id) = NewWidget(s, ob_scrollbar, "la_10", 20, 0);
}
