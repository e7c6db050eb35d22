// Least form of the dashboard's scrolling panel (until the dashboard is built): a page with a
// header band and no scrollbar.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_surface_scrollable, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::header_h) = G(v::height_mid);
    M(s, v::version) = "progress";
    M(s, v::scrollbar_id) = -4;
    M(s, v::update) = false;
}
