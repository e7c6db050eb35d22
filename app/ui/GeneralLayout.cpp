// The room arrangement dispatcher, and the general layout every view room starts with: the side
// panel with its menu button, scrollbar and add buttons, the account selector, the view tabs, the
// open pop-ups and windows scaled with the window, the calendars' event heights and the window's
// smallest size.
#include "app/ui/Layout.h"
#include "app/ui/TextMeasure.h"

using namespace app;

QF_SCRIPT(sc_rm_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V room = CurrentRoom(s);
    if (room == V(RoomDashboard))
        APP_CALL(sc_rm_dashboard_arrange_objects);
    else if (room == V(RoomYear))
        APP_CALL(sc_rm_calendar_year_arrange_objects);
    else if (room == V(RoomMonth))
        APP_CALL(sc_rm_calendar_month_arrange_objects);
    else if (room == V(RoomDays))
        APP_CALL(sc_rm_calendar_days_arrange_objects);
    else if (room == V(RoomLogin))
        APP_CALL(sc_rm_login_arrange_objects);
    return s.ret();
}

namespace app {
void PlaceNavigation(qf::Script& s, const V& today, const V& back, const V& forward) {
    V e = G(v::event_height_max);
    V menu = Of(V(ob_calendar_course_selector), v::menu_id);
    const V left = G(v::x_start) - V(5), pastMenu = Of(menu, v::x) + Of(menu, v::w) + V(5);
    SetOf(today, v::x, left < pastMenu ? pastMenu : left);
    SetOf(today, v::y, bi::floor(s, e + V(5)));
    SetOf(back, v::x, Of(today, v::x) + Of(today, v::w));
    SetOf(back, v::y, Of(today, v::y));
    SetOf(forward, v::x, Of(back, v::x) + Of(back, v::w));
    SetOf(forward, v::y, Of(today, v::y));
}

void KeepWindowMinimum(qf::Script& s) {
    // Measured in the main font whatever font the caller left set, so the minimum does not
    // depend on the account kind or the room.
    V previous = bi::draw_get_font(s);
    bi::draw_set_font(s, G(v::font_main));
    V m = bi::string_height(s, Literal("M"));
    bi::draw_set_font(s, previous);
    V minW = bi::floor(s, V(5) * m), minH = bi::floor(s, V(3) * m);
    // The rectangle is read before the minimum is set: the window system grows a smaller window
    // to a new minimum at once, from its top left corner.
    V x = bi::window_get_x(s), y = bi::window_get_y(s);
    V w = bi::window_get_width(s), h = bi::window_get_height(s);
    bi::window_set_min_width(s, minW);
    bi::window_set_min_height(s, minH);
    if (w == V(0) || h == V(0)) return; // minimised: there is no size to keep
    V newW = w < minW ? minW : w, newH = h < minH ? minH : h;
    if (newW == w && newH == h) return;
    // Grown about its centre, each axis only by what it lacks.
    bi::window_set_rectangle(s, x - bi::floor(s, (newW - w) / V(2)), y - bi::floor(s, (newH - h) / V(2)), newW, newH);
}
} // namespace app

namespace {
// A caption that fits its button with a row to spare, or the short one.
void Caption(qf::Script& s, const V& button, const V& full, const V& shorter) {
    bi::draw_set_font(s, G(v::font_button));
    SetOf(button, v::text, Of(button, v::w) >= bi::string_width(s, full) + G(v::event_height_max) ? full : shorter);
    bi::draw_set_font(s, G(v::font_main));
}

// A pop-up scaled with the window and pulled back inside its bounds; x is stored before y is
// computed.
void Clamp(qf::Script& s, const V& sx, const V& sy, const V& left, const V& right, const V& top, const V& bottom) {
    M(s, v::x) = bi::clamp(s, V(M(s, v::x)) * sx, left, right - V(M(s, v::w)));
    M(s, v::y) = bi::clamp(s, V(M(s, v::y)) * sy, top, bottom - V(M(s, v::h)));
}
} // namespace

QF_SCRIPT(sc_rm_general_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V view = s.arg(0);
    V W = RoomWidth(s), H = RoomHeight(s);
    const bool controller = Exists(s, ob_persistent);
    V sx = controller ? Of(V(ob_persistent), v::scale_x) : V(1);
    V sy = controller ? Of(V(ob_persistent), v::scale_y) : V(1);
    if (Num(sx) != Num(sx) || sx == V(0)) sx = 1; // a resize ratio is only ever set by a resize
    if (Num(sy) != Num(sy) || sy == V(0)) sy = 1;
    V T = G(v::calendar_course_selector_show_room_width);
    V mid = G(v::height_mid), e = G(v::event_height_max);
    // 1. The panel follows the window across the threshold; otherwise the user's choice stays.
    if (W / sx >= T && W < T)
        SetG(v::calendar_course_selector_show, false);
    else if (W / sx < T && W >= T)
        SetG(v::calendar_course_selector_show, true);
    // 2, 3. Open pop-ups stay over the view (the two event grids in the day and week room).
    const bool viewLive = Live(s, view);
    const bool dayRoom = CurrentRoom(s) == V(RoomDays);
    for (qf::With w(s, V(ob_calendar_event_details)); w.next();) {
        if (!Live(s, M(s, v::active_event))) continue;
        if (dayRoom && Exists(s, ob_days_top) && Exists(s, ob_days_bottom)) {
            V top = V(ob_days_top), bottom = V(ob_days_bottom);
            Clamp(s, sx, sy, Of(top, v::x), Of(top, v::x) + Of(top, v::w), Of(top, v::y),
                  Of(bottom, v::y) + Of(bottom, v::h));
        } else if (viewLive) {
            Clamp(s, sx, sy, Of(view, v::x), Of(view, v::x) + Of(view, v::w), Of(view, v::y),
                  Of(view, v::y) + Of(view, v::h));
        }
        bi::event_user(s, 3);
    }
    for (qf::With w(s, V(ob_course_event_details)); w.next();)
        if (Live(s, M(s, v::active_event)) && viewLive)
            Clamp(s, sx, sy, Of(view, v::x), Of(view, v::x) + Of(view, v::w), Of(view, v::y),
                  Of(view, v::y) + Of(view, v::h));
    // 4. The view tabs rebuilt for this room and account.
    for (qf::With w(s, V(ob_view_picker)); w.next();) APP_CALL(sc_calendar_menu_setup);
    // 5. The panel's width: over the content on a narrow window, else a fifth of the room.
    const bool shown = Is(G(v::calendar_course_selector_show));
    V S = shown && W < T ? bi::min(s, mid * V(10), W - V(10)) : bi::clamp(s, W / V(5), mid * V(5), mid * V(10));
    SetG(v::ob_calendar_course_selector_width, S);
    // 6. The side panel, its menu button, scrollbar and add buttons.
    const bool student = StudentAccount();
    for (qf::With w(s, V(ob_calendar_course_selector)); w.next();) {
        V menu = M(s, v::menu_id);
        if (Live(s, menu)) {
            SetOf(menu, v::x, 5);
            SetOf(menu, v::y, bi::floor(s, e + V(5)));
        }
        M(s, v::w_max) = S;
        M(s, v::w_min) = S - V(20);
        M(s, v::x) = shown ? V(5) : V(0) - V(M(s, v::w_max)) - V(10);
        SetG(v::x_start, W < T ? V(5) : shown ? V(M(s, v::w_max)) + V(15) : V(5));
        M(s, v::y) = e * V(3) + V(15);
        V bar = M(s, v::scrollbar_id);
        const bool hasBar = Live(s, bar);
        M(s, v::w) = hasBar ? M(s, v::w_min).get() : M(s, v::w_max).get();
        M(s, v::h) = H - V(M(s, v::y)) - e * V(4) - V(30);
        if (hasBar) {
            SetOf(bar, v::x, V(M(s, v::x)) + V(M(s, v::w)));
            SetOf(bar, v::y, M(s, v::y));
            SetOf(bar, v::h, M(s, v::h));
        }
        if (CurrentRoom(s) == V(RoomDashboard)) {
            V student = M(s, v::add_student_id);
            if (Live(s, student)) {
                SetOf(student, v::x, M(s, v::x));
                SetOf(student, v::y, H - Of(student, v::h) - V(5));
                SetOf(student, v::w, S);
            }
            continue;
        }
        V course = M(s, v::add_course_id), calendar = M(s, v::add_calendar_id);
        V word = G(v::terminology_course);
        if (Live(s, course)) {
            SetOf(course, v::x, M(s, v::x));
            SetOf(course, v::y, H - Of(course, v::h) * V(2) - V(15));
            SetOf(course, v::w, S);
            if (!student)
                Caption(s, course, MemoJoin(MemoJoin(Literal("Add "), word), Literal(" Template")),
                        MemoJoin(MemoJoin(Literal("Add "), word), Literal("...")));
        }
        if (Live(s, calendar) && Live(s, course)) {
            SetOf(calendar, v::x, Of(course, v::x));
            SetOf(calendar, v::y, H - Of(calendar, v::h) - V(5));
            SetOf(calendar, v::w, Of(course, v::w));
            if (!student) Caption(s, calendar, Literal("Add Private Calendar"), Literal("Add Calendar..."));
        }
    }
    // 7. The account selector above the panel.
    for (qf::With w(s, V(ob_account_selector)); w.next();) {
        M(s, v::x) = Of(V(ob_calendar_course_selector), v::x) - V(5);
        M(s, v::y) = e + V(5);
        M(s, v::w) = S + V(5);
        M(s, v::dropdown_w) = M(s, v::w).get();
        bi::event_user(s, 2);
    }
    // 8. The calendars' event heights, bars for those drawn as bars only.
    for (qf::With w(s, V(ob_calendar)); w.next();) {
        M(s, v::event_height_bar) = G(v::event_height_min);
        M(s, v::event_height_original) = V(M(s, v::event_height_bar)) * V(2) + V(2);
        M(s, v::event_height) =
            Is(M(s, v::bars_only)) ? M(s, v::event_height_bar).get() : M(s, v::event_height_original).get();
    }
    // 9. Windows keep 60 pixels inside the room and their top between one row from each edge.
    for (qf::With w(s, V(ob_window)); w.next();) {
        M(s, v::x) = bi::clamp(s, V(M(s, v::x)) * sx, V(60) - V(M(s, v::w)), W - V(60));
        M(s, v::y) = bi::clamp(s, V(M(s, v::y)) * sy, e, H - e);
        bi::event_user(s, 3);
    }
    // 10-12. The window's minimum, the header band and the view tabs at the top right.
    KeepWindowMinimum(s);
    if (Exists(s, ob_view_picker)) SetG(v::general_header_height, Of(V(ob_view_picker), v::h));
    for (qf::With w(s, V(ob_view_picker)); w.next();) {
        M(s, v::x) = W < G(v::calendar_view_picker_show_room_width) ? W : W - V(M(s, v::w)) - mid / V(2);
        M(s, v::y) = e + V(5);
    }
    // 13. The resize has been taken in.
    // (Written in the controller itself: a write through the object's name gathers its instances
    // into a new list every time.)
    for (qf::With w(s, V(ob_persistent)); w.next();) {
        M(s, v::scale_x) = 1;
        M(s, v::scale_y) = 1;
    }
    return s.ret();
}
