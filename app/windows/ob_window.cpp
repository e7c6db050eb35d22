// The one modal window object, which serves as every large window of the planner: the settings
// window with its six pages, the course, add-calendar, add-student, catch-up, about and print
// windows and a bare window. Its kind is the room it stands in. It is opened by storing a title and
// a colour on the controller and switching to the kind's room; it reads both at its creation,
// builds its widgets (user event 0), shows one settings page (1), recolours (2) and lays out (3).
// It is moved by its header and, when an object inside it asks for it, resized by its grip.
#include "app/windows/Windows.h"

#include "app/server/Protocol.h"
#include "app/ui/Layout.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>

using namespace app;
using namespace app::win;

namespace {
V NewButton(const qf::Ctx& c, const char* text, const V& colour) {
    const V button = wb::instance_create_layer(c, 0, 0, "la_10", ob_button);
    SetOf(button, wv::text, text);
    SetOf(button, wv::color, colour);
    SetOf(button, wv::h, G(wv::height_mid));
    return button;
}

// The size the settings, catch-up and print windows share: five widths of the longest page title,
// at most the room less 20; the height of the skew page's three curves and their rows.
void SettingsSize(const qf::Ctx& c) {
    const V wide = MainFontWidth(c, kPagePermissions) * V(5);
    M(c, wv::w) = std::min(Num(wide), Num(RoomWidth(c)) - 20);
    M(c, wv::h) = G(wv::height_mid) + V(3) * G(wv::skew_h) + V(18) * G(wv::event_height_max) + V(5);
}
void KeepStartSize(const qf::Ctx& c) {
    M(c, wv::w_start) = M(c, wv::w).get();
    M(c, wv::h_start) = M(c, wv::h).get();
}

// The navigation list of the settings window: the pages this account may see.
void BuildNavigation(const qf::Ctx& c) {
    const V list = wb::instance_create_layer(c, 0, 0, "la_10", ob_text_list);
    M(c, wv::navigation_id) = list;
    SetOf(list, wv::w, MainFontWidth(c, kPagePermissions) + V(10));
    SetOf(list, wv::h, M(c, wv::h) - G(wv::height_mid) - V(10));
    const bool student = StudentAccount(), viewed = Is(G(wv::loaded_student_from_teacher));
    const V shared = ControllerField(wv::temp_list_of_ccs_ordered);
    V items = qf::NewArray();
    auto add = [&items](const char* title) { qf::SetIndex(items, qf::Length(items), title); };
    add(kPageInterface);
    if (!student || viewed || Permission(3)) add(kPageTime);
    if (!student || viewed || Permission(4)) add(kPageSkew);
    if (!student) add(kPageGrading);
    if (shared.kind() == VALUE_ARRAY && qf::Length(shared) >= 1) add(kPageShare);
    if (!student || viewed) add(kPagePermissions);
    SetOf(list, wv::items, items);
}

// The settings that the window applies while open and that dismissing it puts back.
void KeepOpeningSettings(const qf::Ctx& c) {
    M(c, wv::dark_mode) = G(wv::dark_mode);
    M(c, wv::accent_open) = G(wv::accent);
    M(c, wv::accent_saturation_open) = G(wv::accent_saturation);
    M(c, wv::accent_value_open) = G(wv::accent_value);
    M(c, wv::school_start_open) = G(wv::school_start_time_default);
    M(c, wv::school_end_open) = G(wv::school_end_time_default);
}
} // namespace

QF_EVENT(ob_window, Create, 0) {
    qf::Event s(__func__, self, other);
    const Kind kind = KindOf(s);
    const V E = G(wv::event_height_max), hm = G(wv::height_mid);
    M(s, wv::line) = qf::NewArray();
    M(s, wv::permissions_id) = qf::NewArray();
    M(s, wv::color) = ControllerField(wv::window_color);
    M(s, wv::title) = ControllerField(wv::window_title);
    M(s, wv::dragging) = false;
    M(s, wv::x_offset) = 0;
    M(s, wv::y_offset) = 0;
    M(s, wv::closing) = false;
    if (kind != kAbout) {
        M(s, wv::button_0) = NewButton(s, "OK", M(s, wv::color));
        M(s, wv::button_1) = NewButton(s, "Cancel", M(s, wv::color));
    }
    M(s, wv::font_temp) = -1;
    M(s, wv::resizable) = false;
    M(s, wv::resizing) = false;
    M(s, wv::header_h) = hm;
    switch (kind) {
        case kCatchUp:
            SettingsSize(s);
            KeepStartSize(s);
            SetBuiltinOf(s, M(s, wv::button_0), v::visible, false);
            SetOf(M(s, wv::button_1), wv::text, "Done");
            wb::event_user(s, 0);
            break;
        case kPrint:
            SettingsSize(s);
            KeepStartSize(s);
            break;
        case kSettings:
            SettingsSize(s);
            KeepOpeningSettings(s);
            break;
        case kCourse: {
            // 59 x 35 rows where the room has the space, else 10 pixels short of each room edge:
            // with large text or a small program window the rows alone would put the window's
            // right part, its OK and Cancel among it, outside the room.
            M(s, wv::w) = std::min(std::floor(59 * Num(E)), Num(RoomWidth(s)) - 20);
            M(s, wv::h) = std::min(std::floor(35 * Num(E)), Num(RoomHeight(s)) - 20);
            KeepStartSize(s);
            M(s, wv::end_date_text) = "";
            const V course = ControllerField(wv::course_id);
            if (!Is(ControllerField(wv::new_course)) && LiveId(s, course))
                Post(s, kPathLibrary, Body_status(s, Cat(FieldOf(course, wv::unique_id), ".course")));
            break;
        }
        case kAddStudent:
            M(s, wv::w) = V(32) * E;
            M(s, wv::h) = V(20) * E;
            break;
        case kAbout:
            M(s, wv::w) = 266;
            M(s, wv::h) = wb::floor(s, hm + V(256) + V(5) + V(5) * E + V(40));
            if (Is(G(wv::not_a_browser))) M(s, wv::h) = M(s, wv::h) + wb::floor(s, V(2) * E + V(10) + V(5));
            wb::event_user(s, 0);
            break;
        case kBare:
            M(s, wv::w) = 500;
            M(s, wv::h) = 300;
            break;
        case kAddCalendar:
            M(s, wv::w) = V(30) * E;
            M(s, wv::h) = V(19) * E;
            SetOf(M(s, wv::button_0), wv::text, "Add");
            break;
    }
    const double W = Num(M(s, wv::w)), H = Num(M(s, wv::h));
    M(s, v::x) = std::max(0.0, std::floor((Num(RoomWidth(s)) - W) / 2));
    M(s, v::y) = std::max(0.0, std::floor((Num(RoomHeight(s)) - H) / 2));
    switch (kind) {
        case kPrint:
        case kCourse:
        case kAddStudent:
            wb::event_user(s, 0);
            break;
        case kSettings:
            M(s, wv::terminology_course) = G(wv::terminology_course);
            BuildNavigation(s);
            wb::event_user(s, 0);
            wb::event_user(s, 1);
            break;
        case kAddCalendar:
            wb::event_user(s, 0);
            Post(s, kPathCalendars, Body_get_calendars(s));
            break;
        default:
            break;
    }
    wb::event_user(s, 3);
}

// A closed window leaves no course-window state behind on the controller.
QF_EVENT(ob_window, Destroy, 0) {
    qf::Event s(__func__, self, other);
    SetOf(V(ob_persistent), wv::is_in_library, false);
    SetOf(V(ob_persistent), wv::loaded_assignment_generator, "");
}

namespace {
// The school day keeps at least 15 minutes within the day: the picker the user moved wins, the
// other one is pushed.
void SchoolHours(const qf::Ctx& c) {
    const V startPicker = M(c, wv::school_start_time_id), endPicker = M(c, wv::school_end_time_id);
    const double start = Num(PickerTime(startPicker));
    if (start == start && !(V(start) == G(wv::school_start_time_default))) {
        double s = start, e = Num(G(wv::school_end_time_default));
        SetG(wv::school_start_time_default, s);
        if (!(s + 15 <= e)) {
            e = s + 15;
            if (e > 1439) e = 1439, s = 1424;
            SetG(wv::school_start_time_default, s);
            SetG(wv::school_end_time_default, e);
            SetPickerTime(startPicker, s);
            SetPickerTime(endPicker, e);
        }
    }
    const double end = Num(PickerTime(endPicker));
    if (end == end && !(V(end) == G(wv::school_end_time_default))) {
        double e = end, s = Num(G(wv::school_start_time_default));
        SetG(wv::school_end_time_default, e);
        if (!(e - 15 >= s)) {
            s = e - 15;
            if (s < 0) s = 0, e = 15;
            SetG(wv::school_start_time_default, s);
            SetG(wv::school_end_time_default, e);
            SetPickerTime(endPicker, e);
            SetPickerTime(startPicker, s);
        }
    }
}

void InterfacePage(const qf::Ctx& c) {
    const V picker = M(c, wv::accent_color_id);
    if (Is(FieldOf(picker, wv::change))) {
        SetG(wv::accent, wb::make_color_hsv(c, FieldOf(picker, wv::hue), FieldOf(picker, wv::saturation),
                                            FieldOf(picker, wv::value)));
        WIN_CALL(c, sc_dark_mode);
        SetOf(V(ob_persistent), wv::window_color, ThemeWindowColour(c));
        M(c, wv::color) = Of(V(ob_persistent), wv::window_color);
        SetOf(M(c, wv::navigation_id), wv::update, true);
        wb::event_user(c, 2);
    }
    const V counter = M(c, wv::font_size_id);
    if (Is(FieldOf(counter, wv::change))) {
        SetOf(counter, wv::change, false);
        const double n = Num(FieldOf(counter, wv::number));
        const V fonts = G(wv::fonts);
        const int row = n == n ? static_cast<int>(std::clamp(n, 10.0, 16.0)) - 10 : 3;
        if (fonts.kind() == VALUE_ARRAY && row < qf::Length(fonts)) M(c, wv::font_temp) = At(At(fonts, row), 0);
    }
    const V dark = M(c, wv::dark_mode_id);
    if (Is(FieldOf(dark, wv::change))) {
        SetOf(dark, wv::change, false);
        SetG(wv::dark_mode, FieldOf(dark, wv::value));
        WIN_CALL(c, sc_dark_mode);
        SetOf(V(ob_persistent), wv::window_color, ThemeWindowColour(c));
        M(c, wv::color) = Of(V(ob_persistent), wv::window_color);
        wb::event_user(c, 2);
    }
    const V word = M(c, wv::terminology_id);
    if (Is(FieldOf(word, wv::change))) {
        SetOf(word, wv::change, false);
        const V text = FieldOf(word, wv::text_actual);
        V course = Cat(wb::string_upper(c, wb::string_copy(c, text, 1, 1)),
                       wb::string_lower(c, wb::string_delete(c, text, 1, 1)));
        if (Text(course).empty()) course = "Course";
        M(c, wv::terminology_course) = course;
        const V lower = wb::string_lower(c, course), rows = M(c, wv::permissions_id);
        if (qf::Length(rows) >= 2) {
            SetOf(At(rows, 0), wv::text, Cat(V("Add "), lower));
            SetOf(At(rows, 1), wv::text, Cat(V("Edit "), lower));
        }
        SetOf(M(c, wv::skew_path_course_id), wv::x_axis_start, Cat(course, " start"));
        SetOf(M(c, wv::skew_path_course_id), wv::x_axis_end, Cat(course, " end"));
    }
}

void TimePage(const qf::Ctx& c) {
    const V days = M(c, wv::weekday_id);
    if (Num(FieldOf(days, wv::change)) >= 0) {
        SetOf(days, wv::change, -1);
        V boxes = FieldOf(days, wv::boxes);
        bool any = false;
        for (int i = 0; i < qf::Length(boxes) && i < 7; ++i)
            if (At(boxes, i).kind() == VALUE_ARRAY && Is(At(At(boxes, i), 0))) any = true;
        if (!any && qf::Length(boxes) > 1 && At(boxes, 1).kind() == VALUE_ARRAY) {
            V monday = At(boxes, 1);
            qf::SetIndex(monday, 0, true);
            qf::SetIndex(boxes, 1, monday);
            SetOf(days, wv::boxes, boxes);
        }
    }
    for (const qf::Var* field : {&wv::school_start_time_id, &wv::school_end_time_id}) {
        const V picker = M(c, *field);
        if (Is(FieldOf(picker, wv::change_h))) {
            SetOf(picker, wv::change_h, false);
            wb::event_user(c, 3);
        }
    }
    SchoolHours(c);
}

void SharePage(const qf::Ctx& c) {
    const V button = M(c, wv::share_calendar_button_id);
    if (!Is(FieldOf(button, wv::pressed))) return;
    SetOf(button, wv::pressed, false);
    const V accounts = G(wv::accounts);
    const V account = accounts.kind() == VALUE_ARRAY && qf::Length(accounts) > 0 ? At(accounts, 0) : V();
    const V email = account.kind() == VALUE_ARRAY && qf::Length(account) > 3 ? At(account, 3) : V("");
    const V name = wb::string_lettersdigits(c, wb::base64_encode(c, wb::string(c, email)));
    wb::clipboard_set_text(c, Cat(V(PublicCalendarFolder(c)), name, ".ics"));
    WIN_CALL(c, sc_notification_text, "The URL has been copied to the clipboard");
}

void PermissionsPage(const qf::Ctx& c) {
    const V rows = M(c, wv::permissions_id);
    if (qf::Length(rows) < 3) return;
    const V all = At(rows, 0), one = At(rows, 1), two = At(rows, 2);
    if (Is(FieldOf(all, wv::change))) {
        SetOf(all, wv::change, false);
        if (Is(FieldOf(all, wv::value)))
            for (const V& row : {one, two}) {
                SetOf(row, wv::value, true);
                SetOf(row, wv::update, true);
            }
    }
    for (const V& row : {one, two})
        if (Is(FieldOf(row, wv::change))) {
            SetOf(row, wv::change, false);
            if (!(Is(FieldOf(one, wv::value)) && Is(FieldOf(two, wv::value)))) {
                SetOf(all, wv::value, false);
                SetOf(all, wv::update, true);
            }
        }
}

// The welcome message's field grows with its wrapped rows, and the window with it.
void WelcomeField(const qf::Ctx& c) {
    const V field = M(c, wv::welcome_id);
    if (!Is(FieldOf(field, wv::change))) return;
    SetOf(field, wv::change, false);
    V line = qf::NewArray();
    {
        qf::Ctx in = c;
        for (qf::With w(in, field); w.next();) {
            WIN_CALL(in, sc_text_multiline, M(in, wv::text), M(in, wv::w), true);
            line = M(in, wv::line);
        }
    }
    const int rows = std::max(1, qf::Length(line));
    SetOf(field, wv::h, G(wv::event_height_max) * V(rows));
    M(c, wv::h) = FieldOf(field, v::y) - M(c, v::y) + FieldOf(field, wv::h) + G(wv::height_mid) + V(10);
    wb::event_user(c, 3);
}
} // namespace

QF_EVENT(ob_window, Step, 0) {
    qf::Event s(__func__, self, other);
    switch (KindOf(s)) {
        case kSettings: {
            const V list = M(s, wv::navigation_id);
            if (Is(FieldOf(list, wv::change))) {
                SetOf(list, wv::change, false);
                wb::event_user(s, 1);
                wb::event_user(s, 2);
            }
            const std::string_view page = SelectedPage(s);
            if (page == kPageInterface) InterfacePage(s);
            if (page == kPageTime) TimePage(s);
            if (page == kPageShare) SharePage(s);
            if (page == kPagePermissions) PermissionsPage(s);
            break;
        }
        case kAbout: {
            const qf::Member field(s.self, wv::updates_check_id);
            const V button = field.exists() ? field.get() : V(-4);
            if (Is(G(wv::not_a_browser)) && Is(FieldOf(button, wv::pressed))) {
                SetOf(button, wv::pressed, false);
                SetG(wv::show_update_result, true);
                Post(s, kPathUpdate, Body_update_check(s, G(wv::version), G(wv::os_name)));
            }
            break;
        }
        case kAddStudent:
            WelcomeField(s);
            break;
        default:
            break;
    }
}

QF_EVENT(ob_window, Other, 10) {
    qf::Event s(__func__, self, other);
    const Kind kind = KindOf(s);
    if (kind == kSettings)
        BuildSettingsWidgets(s);
    else
        BuildOtherWidgets(s, kind);
}

QF_EVENT(ob_window, Other, 11) {
    qf::Event s(__func__, self, other);
    if (KindOf(s) == kSettings) ShowSelectedPage(s);
}

QF_EVENT(ob_window, Other, 12) {
    qf::Event s(__func__, self, other);
    if (KindOf(s) == kSettings) Recolour(s);
}

QF_EVENT(ob_window, Other, 13) {
    qf::Event s(__func__, self, other);
    LayOutWindow(s);
}

// The click, at the release point: the close box first, then OK, then Cancel (the buttons saw the
// click before and set their flags). Once an action has left for the view, the clicks still
// delivered in the same frame find the window closing and do nothing.
QF_EVENT(ob_window, Other, 21) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, wv::closing))) return;
    const V hh = M(s, wv::header_h), x = M(s, v::x), y = M(s, v::y), w = M(s, wv::w);
    const V mx = MouseX(s), my = MouseY(s);
    if (mx >= x + w - hh && mx <= x + w && my >= y && my <= y + hh) {
        CloseWindow(s);
        return;
    }
    if (KindOf(s) == kAbout) return;
    const V ok = M(s, wv::button_0), cancel = M(s, wv::button_1);
    if (Is(FieldOf(ok, wv::pressed))) {
        SetOf(ok, wv::pressed, false);
        ConfirmWindow(s);
    } else if (Is(FieldOf(cancel, wv::pressed))) {
        CancelWindow(s);
    }
}

// Escape closes a window that has nothing to confirm (About, the print preview) as its close box
// does, as it closes the menus; not under a question or notice of its own.
QF_EVENT(ob_window, KeyPress, 27) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, wv::closing)) || Exists(s, ob_window_question) || Exists(s, ob_window_statement)) return;
    if (KindOf(s) == kAbout || KindOf(s) == kPrint) CloseWindow(s);
}

// Drag start: a press on the header left of the close box moves the window; on a resizable
// window a press on the grip (a triangle in the corner, or a circle about it reaching outside)
// resizes it.
QF_EVENT(ob_window, Other, 23) {
    qf::Event s(__func__, self, other);
    const V g(ob_gestures);
    const V px = Of(g, v::start_pos_x), py = Of(g, v::start_pos_y), e = G(wv::event_height_min);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, wv::w), h = M(s, wv::h), hh = M(s, wv::header_h);
    if (px >= x && px <= x + w - hh && py >= y && py <= y + hh) {
        M(s, wv::dragging) = true;
        M(s, wv::x_offset) = px - x;
        M(s, wv::y_offset) = py - y;
        return;
    }
    if (!Is(M(s, wv::resizable))) return;
    const V leg = V(3) * e / V(2) + V(2);
    const bool grip = Is(wb::point_in_triangle(s, px, py, x + w - leg, y + h, x + w, y + h - leg, x + w, y + h)) ||
                      Is(wb::point_in_circle(s, px, py, x + w, y + h, e));
    if (!grip) return;
    M(s, wv::resizing) = true;
    M(s, wv::x_offset) = px - w;
    M(s, wv::y_offset) = py - h;
}

// Drag step: the frame follows the pointer, kept partly inside the room; a resize keeps at least
// the opening size and at most the room less 20. Either runs one layout pass.
QF_EVENT(ob_window, Other, 24) {
    qf::Event s(__func__, self, other);
    const double m = Num(G(wv::height_mid)), E = Num(G(wv::event_height_max));
    const double roomW = Num(RoomWidth(s)), roomH = Num(RoomHeight(s));
    auto clamp = [](double value, double lo, double hi) { return std::min(hi, std::max(lo, value)); };
    const double mx = Num(MouseX(s)), my = Num(MouseY(s));
    if (Is(M(s, wv::dragging))) {
        const double w = Num(M(s, wv::w));
        M(s, v::x) = clamp(mx - Num(M(s, wv::x_offset)), 2 * m - w, roomW - 2 * m);
        M(s, v::y) = clamp(my - Num(M(s, wv::y_offset)), E, roomH - m);
    } else if (Is(M(s, wv::resizing))) {
        M(s, wv::w) = clamp(mx - Num(M(s, wv::x_offset)), Num(M(s, wv::w_start)), roomW - 20);
        M(s, wv::h) = clamp(my - Num(M(s, wv::y_offset)), Num(M(s, wv::h_start)), roomH - 20);
    } else {
        return;
    }
    wb::event_user(s, 3);
}

QF_EVENT(ob_window, Other, 25) {
    qf::Event s(__func__, self, other);
    M(s, wv::dragging) = false;
    M(s, wv::resizing) = false;
}
