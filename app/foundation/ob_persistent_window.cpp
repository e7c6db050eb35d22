// The controller's work at every room change, window resize and frame: the room's start and end,
// rooms kept at the window's size, the overlay switch with its picture of the view left, the
// toast, the corner line, full screen on F11 and the on-screen keyboard flag.
#include "app/Planner.h"
#include "app/server/Delivery.h"
#include "app/store/Store.h"

#include <algorithm>
#include <cmath>

using namespace app;

namespace app::window::bi {
#define WINDOW_BUILTINS(X)                                                                                             \
    X(window_get_fullscreen)                                                                                           \
    X(window_set_fullscreen)                                                                                           \
    X(display_mouse_get_x)                                                                                             \
    X(display_mouse_get_y)                                                                                             \
    X(room_next)                                                                                                       \
    X(sprite_exists)                                                                                                   \
    X(sprite_delete)                                                                                                   \
    X(draw_sprite_ext)                                                                                                 \
    X(draw_set_font)                                                                                                   \
    X(draw_set_halign)                                                                                                 \
    X(draw_set_valign)                                                                                                 \
    X(draw_set_alpha)                                                                                                  \
    X(draw_text)                                                                                                       \
    X(draw_clear)                                                                                                      \
    X(gpu_set_blendenable)                                                                                             \
    X(layer_background_get_sprite)                                                                                     \
    X(string_width)
#define WINDOW_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
WINDOW_BUILTINS(WINDOW_DEFINE_BUILTIN)
#undef WINDOW_DEFINE_BUILTIN
qf::Var room_first{"room_first"}, mouse_x{"mouse_x"}, mouse_y{"mouse_y"};
} // namespace app::window::bi

namespace wb = app::window::bi;

namespace {
// The toast's pieces: frame 0 the rounded end, frame 1 the middle that stretches.
constexpr int kToastSprite = 6;

// Queues the outdated files of the account in use, as "address(password)" + separator + name;
// the other accounts' files wait for their account.
void UploadOutdatedFiles(const qf::Ctx& s, const V& entry) {
    V list = G(v::files_outdated_on_server);
    if (list.undefined() || !Is(bi::ds_exists(s, list, 2))) return;
    const V slash = G(v::slash), prefix = Cat(At(entry, 3), slash);
    for (double i = 0; i < Num(bi::ds_list_size(s, list)); ++i) {
        V f = bi::ds_list_find_value(s, list, i);
        if (!Is(bi::string_starts_with(s, f, prefix))) continue;
        V path = bi::string_insert(s, Cat("(", At(entry, 4), ")"), f, bi::string_pos(s, slash, f));
        APP_CALL(sc_upload, path);
        bi::ds_list_delete(s, list, i);
        --i;
    }
}

// Every pop-up whose event still exists is placed next to it again.
void ReplacePopUps(const qf::Ctx& s) {
    for (int object : {ob_calendar_event_details, ob_course_event_details}) {
        if (!app::Exists(s, object)) continue;
        qf::Ctx in = s;
        for (qf::With w(in, V(object)); w.next();) {
            const V event = store::Field(in, qf::BuiltinGet(in, v::id), v::active_event);
            if (!event.undefined() && Is(bi::instance_exists(in, event))) bi::event_user(in, 1);
        }
    }
}

// An event just made in the view and not touched yet goes with its pop-up when the view is left
// while the pop-up is open (a room switched by a key, the catch-up window opening over the view):
// the pop-up's close deletes it, as a press outside the pop-up would, and saves the calendars
// without it. Left in the store, it would stay as an event without a title.
void CloseUntouchedNewEvent(const qf::Ctx& s) {
    if (!app::Exists(s, ob_calendar_event_details)) return;
    qf::Ctx in = s;
    for (qf::With w(in, V(ob_calendar_event_details)); w.next();) {
        const V self = qf::BuiltinGet(in, v::id);
        const V event = store::Field(in, self, v::active_event);
        if (!Is(store::Field(in, self, v::uninitiated)) || event.undefined() || !Is(bi::instance_exists(in, event)))
            continue;
        bi::event_user(in, 0);
        M(in, v::active_event) = -4;
    }
}

// The icon bar stands on the room's bottom edge, just out of sight, where the data file places it
// for the room's first size (Ctrl+P still reaches it there). It follows that edge when the room
// has another size, or it would lie across the views as an empty band.
void KeepIconBarBelow(const qf::Ctx& s) {
    if (!app::Exists(s, ob_toolbar_icons)) return;
    const V bottom = qf::BuiltinGet(s, v::room_height);
    qf::Ctx in = s;
    for (qf::With w(in, V(ob_toolbar_icons)); w.next();) M(in, v::y) = bottom;
}

// The toast's opacity with t steps left of its 5 seconds at f steps a second: it fades in over
// its first second and out over its last.
double ToastAlpha(double t, double f) {
    double a = 1;
    if (t > 5 * f - f) a = std::clamp(1 - (t - (5 * f - f)) / f, 0.0, 1.0);
    if (t < f) a = std::clamp(t / f, 0.0, 1.0);
    return a;
}
} // namespace

// Room Start: the theme's background, the side panel folded in a narrow room, the calendar view
// to return to, the room's objects, a student sent on from the dashboard, the outdated files.
QF_EVENT(ob_persistent, Other, 4) {
    qf::Event s(__func__, self, other);
    if (Is(G(v::dark_mode))) bi::layer_background_blend(s, bi::layer_background_get_id(s, "Background"), G(v::primary));
    if (Is(G(v::calendar_course_selector_show)) &&
        qf::BuiltinGet(s, v::room_width) < G(v::calendar_course_selector_show_room_width))
        SetG(v::calendar_course_selector_show, false);
    const V room = CurrentRoom(s);
    // The picture of the covered room is drawn only as the backdrop of the overlay room it was
    // taken for: any other room (the calendar views, the dashboard, the sign-in screen) lets it go,
    // or it and its texture (two window-sized images) would stay until the next overlay.
    if (CalendarRoom(room) || !(room == G(v::screenshot_room))) {
        const V picture = G(v::screenshot);
        if (picture.real() >= 0 && Is(wb::sprite_exists(s, picture))) wb::sprite_delete(s, picture);
        SetG(v::screenshot, -1);
    }
    const V accounts = G(v::accounts);
    const bool signedIn = Is(bi::is_array(s, accounts)) && qf::Length(accounts) >= 1;
    if (CalendarRoom(room)) {
        M(s, v::view_room) = room;
    } else if (room == V(RoomDashboard)) {
        M(s, v::view_room) = room;
        // The dashboard's data belongs to the account in use: with none there is nothing to fetch.
        if (signedIn) APP_CALL(sc_download_dashboard);
    } else if (room == V(RoomLogin)) {
        SetG(v::loaded_student_from_teacher, false);
        M(s, v::list_of_tasks_to_get_back_on_track_first_time) = true;
    }
    APP_CALL(sc_rm_arrange_objects);
    KeepIconBarBelow(s);
    if (!signedIn) return;
    const V entry = At(accounts, 0);
    // The change is only requested: the rest of this start still runs in this room.
    if (Is(At(entry, 2)) && room == V(RoomDashboard)) bi::room_goto(s, RoomMonth);
    UploadOutdatedFiles(s, entry);
}

// Room End: every instance that does not live through room changes goes, with its Destroy event.
// The run's last calendar view stores its side panel's rows first: the panel goes here, before the
// Game End that saves the rest, and the row of a course made since the last save (its colour drawn
// at random) is stored nowhere else.
QF_EVENT(ob_persistent, Other, 5) {
    qf::Event s(__func__, self, other);
    CloseUntouchedNewEvent(s);
    if (qf::RunEnding()) SaveCalendarPanelRows(s);
    qf::Ctx in = s;
    for (qf::With w(in, V(-3)); w.next();)
        if (!Is(qf::BuiltinGet(in, v::persistent))) bi::instance_destroy(in);
    if (CurrentRoom(s) == V(RoomLogin)) SetG(v::loaded_student_from_teacher, false);
    // The edited course's free time (a list per day of the range) serves the course editor's
    // preview alone: it goes with the editor, and the next editor plans it again.
    if (CurrentRoom(s) == V(RoomCourse)) {
        const V lists = M(s, v::time_free_array);
        for (int i = 0; i < qf::Length(lists); ++i)
            if (Is(bi::ds_exists(s, At(lists, i), 2))) bi::ds_list_destroy(s, At(lists, i));
        M(s, v::time_free_array) = qf::NewArray();
        M(s, v::time_free_array_skew) = qf::NewArray();
    }
}

// End Step: with an on-screen keyboard, the flag follows whether a text field is active (the
// desktop has none, so this does nothing here).
QF_EVENT(ob_persistent, Step, 2) {
    qf::Event s(__func__, self, other);
    if (Is(G(v::not_a_virtual_keyboard))) return;
    bool active = false;
    for (int object : {ob_text_line, ob_text_multiline}) {
        if (active || !app::Exists(s, object)) continue;
        qf::Ctx in = s;
        for (qf::With w(in, V(object)); w.next();)
            if (Is(store::Field(in, qf::BuiltinGet(in, v::id), v::active))) active = true;
    }
    if (active && !Is(M(s, v::keyboard_visible))) {
        M(s, v::keyboard_visible) = true;
    } else if (!active && Is(M(s, v::keyboard_visible))) {
        // The host's hook that hides an on-screen keyboard: this platform has none to hide.
        M(s, v::keyboard_visible) = false;
    }
}

// Pre-Draw: a window that changed size gives every room its size and the current room's layout
// runs for it; the menus learn whether the pointer left the window; the link under the pointer is
// found again by this frame's drawing.
// Draw Begin: an overlay room's backdrop is the picture of the room it covers, which its Background
// layer draws with blending. Under it the surface is cleared and the picture put down as it is
// (without blending: its own translucent parts as the room showed them), so that the layer's draw
// gives the picture's pixels and the frame draws the same whatever the surface held before (not
// the last frame's picture under the translucent parts): a frame left alone need not be drawn.
QF_EVENT(ob_persistent, Draw, 72) {
    qf::Event s(__func__, self, other);
    const V picture = G(v::screenshot);
    if (!(picture.real() >= 0) || CalendarRoom(CurrentRoom(s))) return;
    if (!(wb::layer_background_get_sprite(s, bi::layer_background_get_id(s, Literal("Background"))) == picture)) return;
    wb::draw_clear(s, 0);
    wb::gpu_set_blendenable(s, false);
    wb::draw_sprite_ext(s, picture, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    wb::gpu_set_blendenable(s, true);
}

QF_EVENT(ob_persistent, Draw, 76) {
    qf::Event s(__func__, self, other);
    const V w = bi::window_get_width(s), h = bi::window_get_height(s);
    if (w == V(0) || h == V(0)) return;
    const V roomW = qf::BuiltinGet(s, v::room_width), roomH = qf::BuiltinGet(s, v::room_height);
    if (w != roomW || h != roomH) {
        M(s, v::scale_x) = w / roomW;
        M(s, v::scale_y) = h / roomH;
        qf::BuiltinSet(s, v::room_width, w);
        qf::BuiltinSet(s, v::room_height, h);
        bi::surface_resize(s, qf::BuiltinGet(s, v::application_surface), w, h);
        // Rooms are references, whose index is their number (-1 past the last room).
        for (V r = qf::BuiltinGet(s, wb::room_first); r.real() >= 0; r = wb::room_next(s, r)) {
            bi::room_set_width(s, r, w);
            bi::room_set_height(s, r, h);
        }
        const V current = CurrentRoom(s);
        if (current == V(RoomDays)) {
            APP_CALL(sc_rm_calendar_days_arrange_objects);
            APP_CALL(sc_ob_day_process_drawing);
        } else if (current == V(RoomMonth)) {
            APP_CALL(sc_rm_calendar_month_arrange_objects);
            APP_CALL(sc_ob_month_process_drawing);
        } else if (current == V(RoomYear)) {
            APP_CALL(sc_rm_calendar_year_arrange_objects);
        } else if (current == V(RoomDashboard)) {
            APP_CALL(sc_rm_dashboard_arrange_objects);
        } else if (current == V(RoomLogin)) {
            APP_CALL(sc_rm_login_arrange_objects);
        }
        KeepIconBarBelow(s);
        ReplacePopUps(s);
    }
    if (app::Exists(s, ob_toolbar_text)) {
        const double mx = Num(wb::display_mouse_get_x(s)), my = Num(wb::display_mouse_get_y(s));
        const double x = Num(bi::window_get_x(s)), y = Num(bi::window_get_y(s));
        SetG(v::out_of_window, mx < x || my < y || mx > x + Num(w) || my > y + Num(h));
    }
    M(s, v::url_link) = Literal("");
}

// Draw End: the diagnostic line in the corner.
QF_EVENT(ob_persistent, Draw, 73) {
    qf::Event s(__func__, self, other);
    bi::draw_set_colour(s, 0);
    wb::draw_text(s, 5, 5, M(s, v::text_in_corner));
}

// Draw GUI End: a pending overlay switch (the frame just drawn kept as the next room's
// background), then the toast.
QF_EVENT(ob_persistent, Draw, 75) {
    qf::Event s(__func__, self, other);
    if (Is(G(v::get_screenshot))) {
        const V target = G(v::screenshot_room);
        if (!CalendarRoom(target)) {
            // The room changes after this frame, so nothing draws the picture it replaces again.
            const V old = G(v::screenshot);
            if (!old.undefined() && Is(wb::sprite_exists(s, old))) wb::sprite_delete(s, old);
            SetG(v::screenshot, bi::sprite_create_from_surface(s, qf::BuiltinGet(s, v::application_surface), 0, 0,
                                                               qf::BuiltinGet(s, v::room_width),
                                                               qf::BuiltinGet(s, v::room_height), false, false, 0, 0));
        }
        if (CalendarRoom(CurrentRoom(s))) {
            APP_CALL(sc_save_calendars);
            APP_CALL(sc_save_courses);
            APP_CALL(sc_save_ccs);
            APP_CALL(sc_save_view);
        }
        bi::room_goto(s, target);
        SetAlarm(s, 0, 1);
        SetG(v::get_screenshot, false);
    }
    const V text = M(s, v::notification_text);
    if (Text(text).empty()) return;
    const double f = Num(bi::game_get_speed(s, 0)), a = ToastAlpha(Num(Alarm(s, 10)), f);
    wb::draw_set_font(s, G(v::font_button_bold));
    const double pad = Num(G(v::height_mid)) * 2, piece = Num(bi::sprite_get_width(s, kToastSprite));
    const double scale = pad / piece, width = Num(wb::string_width(s, text));
    const double roomW = Num(qf::BuiltinGet(s, v::room_width)), roomH = Num(qf::BuiltinGet(s, v::room_height));
    double x0 = (roomW - width) / 2;
    const double y0 = std::floor(roomH * 0.75);
    // The notice of changes that wait for the server stays for as long as it is down, over what
    // lies below it (a field, a row of the month): it gives way while the pointer is on it, so
    // that what it covers can be seen where it is pointed at and clicked.
    if (Delivery_UploadsHeld() && text == V(kUploadsHeldText)) {
        const double mx = Num(qf::BuiltinGet(s, wb::mouse_x)), my = Num(qf::BuiltinGet(s, wb::mouse_y));
        if (mx >= x0 - pad && mx <= x0 + width + pad && my >= y0 - pad && my <= y0 + pad) {
            wb::draw_set_font(s, G(v::font_main));
            return;
        }
    }
    const double b = (1 - 2 * Num(G(v::alpha_highlight))) * a;
    const V back = G(v::primary_inverse);
    wb::draw_sprite_ext(s, kToastSprite, 0, x0, y0, scale, scale, 0, back, b);
    wb::draw_sprite_ext(s, kToastSprite, 1, roomW / 2, y0, scale * (width - piece * scale) / pad, scale, 0, back, b);
    x0 += width;
    wb::draw_sprite_ext(s, kToastSprite, 0, x0, y0, scale, scale, 180, back, b);
    bi::draw_set_colour(s, G(v::primary));
    wb::draw_set_halign(s, 1);
    wb::draw_set_valign(s, 1);
    wb::draw_set_alpha(s, a);
    wb::draw_text(s, std::floor(roomW / 2), y0, text);
    wb::draw_set_alpha(s, 1);
    wb::draw_set_halign(s, 0);
    wb::draw_set_valign(s, 0);
    wb::draw_set_font(s, G(v::font_main));
}

// F11: full screen on and off; the next Pre-Draw sizes the rooms for it.
QF_EVENT(ob_persistent, KeyPress, 122) {
    qf::Event s(__func__, self, other);
    wb::window_set_fullscreen(s, !Is(wb::window_get_fullscreen(s)));
}
