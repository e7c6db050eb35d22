// Least form of the day view's course work grid (until the day view is built): its scrollbar.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_days_bottom, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::days) = 1;
    M(s, v::scrollbar_id) = NewWidget(s, ob_scrollbar, "la_10", 20, 0);
}
