// The view picker's tabs: which views the room's width and the account allow, and the strip's size.
#include "app/Planner.h"

using namespace app;

namespace {
// Whether a list holds exactly these tab names.
bool Holds(const V& list, const char* const* tabs, int n) {
    if (list.kind() != VALUE_ARRAY || qf::Length(list) != n) return false;
    for (int i = 0; i < n; ++i)
        if (At(list, i) != Literal(tabs[i])) return false;
    return true;
}
} // namespace

QF_SCRIPT(sc_calendar_menu_setup) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const bool narrow = qf::BuiltinGet(s, v::room_width) < G(v::calendar_view_picker_show_year_room_width);
    const bool student = StudentAccount();
    const char* tabs[5] = {"Day", "Week", "Month"};
    int n = 3;
    if (!narrow) tabs[n++] = "Year";
    if (!student) tabs[n++] = "Students";
    // The layouts run at every resize: the tabs are made again only when they change.
    if (!Holds(M(s, v::menu), tabs, n)) {
        V menu = qf::NewArray();
        for (int i = 0; i < n; ++i) qf::SetIndex(menu, i, Literal(tabs[i]));
        M(s, v::menu) = menu;
    }
    const V menu = M(s, v::menu);
    M(s, v::h) = G(v::event_height_max) * V(2);
    M(s, v::gap) = G(v::height_mid);
    V gap = M(s, v::gap);
    V w = gap * APP_CALL(sc_array_length, menu) - gap / V(2);
    bi::draw_set_font(s, G(v::font_button));
    for (int i = 0; i < APP_CALL(sc_array_length, menu).i32(); ++i) w += bi::string_width(s, At(menu, i));
    bi::draw_set_font(s, G(v::font_main));
    M(s, v::w) = w;
    // The side panel shows the tabs itself on a room too narrow for the picker; when the tabs it
    // would take are those it holds, only its redraw is asked for.
    const bool panelTabs = qf::BuiltinGet(s, v::room_width) < G(v::calendar_view_picker_show_room_width);
    qf::Ctx panel = s;
    for (qf::With p(panel, V(ob_calendar_course_selector)); p.next();) {
        if (Holds(M(panel, v::views), tabs, panelTabs ? n : 0))
            M(panel, v::update) = true;
        else
            bi::event_user(panel, 2);
    }
    return s.ret();
}
