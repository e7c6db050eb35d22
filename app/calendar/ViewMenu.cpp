// The view picker's tabs: which views the room's width and the account allow, and the strip's size.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_calendar_menu_setup) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V menu = qf::NewArray();
    const bool narrow = qf::BuiltinGet(s, v::room_width) < G(v::calendar_view_picker_show_year_room_width);
    const bool student = StudentAccount();
    int n = 0;
    for (const char* tab : {"Day", "Week", "Month"}) qf::SetIndex(menu, n++, tab);
    if (!narrow) qf::SetIndex(menu, n++, "Year");
    if (!student) qf::SetIndex(menu, n++, "Students");
    M(s, v::menu) = menu;
    M(s, v::h) = G(v::event_height_max) * V(2);
    M(s, v::gap) = G(v::height_mid);
    V gap = M(s, v::gap);
    V w = gap * APP_CALL(sc_array_length, menu) - gap / V(2);
    bi::draw_set_font(s, G(v::font_button));
    for (int i = 0; i < APP_CALL(sc_array_length, menu).i32(); ++i) w += bi::string_width(s, At(menu, i));
    bi::draw_set_font(s, G(v::font_main));
    M(s, v::w) = w;
    qf::Ctx panel = s;
    for (qf::With p(panel, V(ob_calendar_course_selector)); p.next();) bi::event_user(panel, 2);
    return s.ret();
}
