// Small helpers every area uses: the length of what may not be an array, a bit dump for debugging,
// the notification, the cursor and the overlay room change.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_array_length) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V value = s.arg(0);
    return s.ret(V(Is(bi::is_array(s, value)) ? qf::Length(value) : 0));
}

// The low 60 bits of each number, least significant first, then the text's length.
QF_SCRIPT(sc_show_bits) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V masks = s.arg(0);
    std::string text;
    const int n = APP_CALL(sc_array_length, masks).i32();
    for (int i = 0; i < n; ++i) {
        const std::int64_t bits = At(masks, i).raw().ToInt64();
        for (int j = 0; j < 60; ++j) text += ((bits >> j) & 1) ? '1' : '0';
    }
    APP_CALL(sc_show_message, Cat(V(text.c_str()), " (length=", bi::string(s, static_cast<int>(text.size())), ")"));
    return s.ret();
}

// Registered and never called.
QF_SCRIPT(sc_bit_count) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_notification_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V text = s.arg(0);
    for (qf::With w(s, V(ob_persistent)); w.next();) {
        M(s, v::notification_text) = text;
        SetAlarm(s, 10, bi::game_get_speed(s, 0) * V(5));
    }
    return s.ret();
}

// The controller changes the room in its next drawing pass; a second call before it wins.
QF_SCRIPT(sc_goto_room_overlay) {
    qf::Script s(__func__, self, other, result, argc, argv);
    SetG(v::get_screenshot, true);
    SetG(v::screenshot_room, s.arg(0));
    return s.ret();
}

// An unchanged shape is not set again; a browser build leaves the cursor to the page.
QF_SCRIPT(sc_window_set_cursor) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (Is(G(v::not_a_browser)) && bi::window_get_cursor(s) != s.arg(0)) bi::window_set_cursor(s, s.arg(0));
    return s.ret();
}
