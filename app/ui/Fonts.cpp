// The theme's fonts for the chosen size, and every row height and panel width derived from the
// height of a capital M in the main font, so the whole interface scales with the font.
#include "app/Planner.h"

using namespace app;

namespace {
// The same heights for every course and calendar: a bar, and the full event twice that and 2.
void SetEventHeights(qf::Script& s, int object) {
    for (qf::With w(s, V(object)); w.next();) {
        M(s, v::event_height_bar) = G(v::event_height_min);
        M(s, v::event_height_original) = V(M(s, v::event_height_bar)) * V(2) + V(2);
        M(s, v::event_height) = M(s, v::event_height_original).get();
    }
}
} // namespace

QF_SCRIPT(sc_fonts_set) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // The table has rows for 10 to 16 only; a damaged preference (not a number) takes the default.
    const double size = Num(G(v::font_size));
    const int row = (size == size ? bi::clamp(s, bi::floor(s, size), 10, 16).i32() : 13) - 10;
    V fonts = At(G(v::fonts), row);
    SetG(v::font_main, At(fonts, 0));
    SetG(v::font_main_bold, At(fonts, 1));
    SetG(v::font_button, At(fonts, 2));
    SetG(v::font_button_bold, At(fonts, 3));
    bi::draw_set_font(s, G(v::font_main));
    SetG(v::event_height_max, bi::floor(s, bi::string_height(s, "M")));
    V e = G(v::event_height_max);
    SetG(v::event_height_min, bi::floor(s, e / V(2)));
    SetG(v::height_mid, bi::floor(s, e * V(4) / V(3)));
    SetG(v::default_button_width, e * V(4));
    SetG(v::ob_calendar_course_selector_width, G(v::height_mid) * V(10));
    SetG(v::calendar_course_selector_show_room_width, e * V(43));
    SetG(v::calendar_view_picker_show_year_room_width, e * V(33));
    SetG(v::calendar_view_picker_show_room_width, e * V(31));
    SetG(v::general_header_height, G(v::height_mid));
    SetEventHeights(s, ob_course);
    SetEventHeights(s, ob_calendar);
    if (CurrentRoom(s) == V(RoomDashboard)) bi::room_restart(s);
    return s.ret();
}
