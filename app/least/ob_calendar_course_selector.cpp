// Least form of the side panel (until it is built): its menu button, no scrollbar, the add
// buttons, and the menu button's fold and unfold.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_calendar_course_selector, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::menu_id) = NewButton(s, "=", G(v::height_mid));
    M(s, v::scrollbar_id) = -4;
    M(s, v::add_course_id) = NewButton(s, "Add Course", G(v::default_button_width));
    M(s, v::add_calendar_id) = NewButton(s, "Add Calendar", G(v::default_button_width));
    M(s, v::add_student_id) = NewButton(s, "Add Student", G(v::default_button_width));
    M(s, v::list) = qf::NewArray();
    M(s, v::visible_id) = qf::NewArray();
    M(s, v::settings_id) = qf::NewArray();
}

QF_EVENT(ob_calendar_course_selector, Step, 0) {
    qf::Event s(__func__, self, other);
    V menu = M(s, v::menu_id);
    if (!Is(bi::instance_exists(s, menu)) || !Is(Of(menu, v::pressed))) return;
    SetOf(menu, v::pressed, false);
    SetG(v::calendar_course_selector_show, !Is(G(v::calendar_course_selector_show)));
    APP_CALL(sc_rm_arrange_objects);
}
