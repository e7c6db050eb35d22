// The UI toolkit until it is built: fonts and theme colours, the small helpers, and room
// arrangements that place nothing.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_rm_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_rm_login_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_fonts_set) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const int row = bi::clamp(s, G(v::font_size), 10, 16).i32() - 10;
    V fonts = At(G(v::fonts), row);
    SetG(v::font_main, At(fonts, 0));
    SetG(v::font_main_bold, At(fonts, 1));
    SetG(v::font_button, At(fonts, 2));
    SetG(v::font_button_bold, At(fonts, 3));
    // Fixed heights until text is measured.
    SetG(v::event_height_max, 16);
    SetG(v::event_height_min, 8);
    SetG(v::height_mid, 21);
    return s.ret();
}

// The theme colours of the light and the dark scheme; the accent keeps its hue.
QF_SCRIPT(sc_dark_mode) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const bool dark = Is(G(v::dark_mode));
    SetG(v::primary, dark ? 2236962 : 16777215);
    SetG(v::primary_inverse, dark ? 14671839 : 0); // white a quarter of the way to grey 0x808080
    SetG(v::alpha_highlight, dark ? 0.2 : 0.1);
    SetG(v::accent_saturation, 150);
    SetG(v::accent_value, dark ? 130 : 95);
    V hue = bi::color_get_hue(s, G(v::accent));
    if (!hue.undefined()) SetG(v::accent, bi::make_color_hsv(s, hue, G(v::accent_saturation), G(v::accent_value)));
    return s.ret();
}

QF_SCRIPT(sc_array_length) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V value = s.arg(0);
    return s.ret(V(Is(bi::is_array(s, value)) ? qf::Length(value) : 0));
}

QF_SCRIPT(sc_notification_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V text = s.arg(0);
    for (qf::With w(s, V(ob_persistent)); w.next();) {
        M(s, v::notification_text) = text;
        SetAlarm(s, 10, V(5) * bi::game_get_speed(s, 0));
    }
    return s.ret();
}

QF_SCRIPT(sc_goto_room_overlay) {
    qf::Script s(__func__, self, other, result, argc, argv);
    SetG(v::get_screenshot, true);
    SetG(v::screenshot_room, s.arg(0));
    return s.ret();
}

QF_SCRIPT(sc_window_set_cursor) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (Is(G(v::not_a_browser)) && bi::window_get_cursor(s) != s.arg(0)) bi::window_set_cursor(s, s.arg(0));
    return s.ret();
}
