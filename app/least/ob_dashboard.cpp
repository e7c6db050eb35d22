// Least form of the dashboard controller (until the dashboard is built): its refresh and page
// buttons, the panel of the progress page with its information icon, the filter and day
// buttons of the other pages, then the dashboard's layout.
#include "app/least/Widgets.h"

using namespace app;

namespace {
V Buttons(qf::Event& s, std::initializer_list<const char*> texts, const V& w) {
    V array = qf::NewArray();
    int i = 0;
    for (const char* text : texts) qf::SetIndex(array, i++, NewButton(s, text, w));
    return array;
}
} // namespace

QF_EVENT(ob_dashboard, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::refresh) = false;
    V button = G(v::default_button_width);
    M(s, v::refresh_id) = NewButton(s, "Refresh", G(v::height_mid));
    M(s, v::list_of_buttons) = Buttons(s, {"Progress", "Grades", "Today", "Assignments"}, button * V(2));
    M(s, v::progress_button_id) = At(M(s, v::list_of_buttons), 0);
    M(s, v::grades_button_id) = At(M(s, v::list_of_buttons), 1);
    M(s, v::today_button_id) = At(M(s, v::list_of_buttons), 2);
    M(s, v::assignments_button_id) = At(M(s, v::list_of_buttons), 3);
    M(s, v::filter_buttons_array) = Buttons(s, {"All", "Due", "Done"}, button);
    M(s, v::navigation_buttons_array) = Buttons(s, {"<", ">"}, G(v::height_mid));
    M(s, v::surface_scrollable_id) = bi::instance_create_layer(s, 0, 0, "la_9", ob_surface_scrollable);
    M(s, v::dashboard_info_id) = bi::instance_create_layer(s, 0, 0, "la_10", ob_info);
    M(s, v::w) = qf::BuiltinGet(s, v::room_width);
    M(s, v::h) = qf::BuiltinGet(s, v::room_height);
    APP_CALL(sc_rm_dashboard_arrange_objects);
}

QF_EVENT(ob_dashboard, Other, 10) {
    qf::Event s(__func__, self, other);
}
