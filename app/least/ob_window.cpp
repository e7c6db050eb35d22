// Least form of the window's click (until the window actions are built): the close box returns to
// the view, and the settings window first puts back what it applied while open (the theme, the
// accent, the school hours and the grade ranges as they were when it opened).
#include "app/windows/Windows.h"

#include "app/ui/Widget.h"

using namespace app;
using namespace app::win;

QF_EVENT(ob_window, Other, 21) {
    qf::Event s(__func__, self, other);
    const V hh = M(s, wv::header_h);
    if (!PointIn(MouseX(s), MouseY(s), V(M(s, v::x)) + V(M(s, wv::w)) - hh, M(s, v::y), hh, hh)) return;
    if (KindOf(s) == kSettings) {
        const qf::Member ranges(s.self, wv::grade_ranges);
        if (ranges.exists()) SetG(wv::grade_ranges, ranges.get());
        SetG(wv::dark_mode, M(s, wv::dark_mode));
        SetG(wv::accent, M(s, wv::accent_open));
        SetG(wv::accent_saturation, M(s, wv::accent_saturation_open));
        SetG(wv::accent_value, M(s, wv::accent_value_open));
        SetG(wv::school_start_time_default, M(s, wv::school_start_open));
        SetG(wv::school_end_time_default, M(s, wv::school_end_open));
        WIN_CALL(s, sc_dark_mode);
        SetOf(V(ob_persistent), wv::window_color, ThemeWindowColour(s));
    }
    wb::room_goto(s, Of(V(ob_persistent), wv::view_room));
}
