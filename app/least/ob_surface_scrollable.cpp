// Least form of the dashboard's scrolling panel (until the dashboard is built): a page with a
// header band and no scrollbar; the catch-up kind lays out and draws its rows.
#include "app/least/Widgets.h"
#include "app/scheduler/Scheduler.h"

using namespace app;

QF_EVENT(ob_surface_scrollable, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::header_h) = G(v::height_mid);
    M(s, v::version) = "progress";
    M(s, v::scrollbar_id) = -4;
    M(s, v::update) = false;
    M(s, v::draw_y_offset) = 0;
    M(s, v::surface_total_h) = 0;
}

// Draw Begin: the catch-up list's rows (the panel's own surface is not made by this form).
QF_EVENT(ob_surface_scrollable, Draw, 72) {
    qf::Event s(__func__, self, other);
    if (Text(M(s, v::version)) != "back_on_track") return;
    V total = APP_CALL(sc_draw_back_on_track, qf::BuiltinGet(s, v::id), M(s, v::draw_y_offset).get());
    M(s, v::surface_total_h) = total - M(s, v::draw_y_offset).get();
}
