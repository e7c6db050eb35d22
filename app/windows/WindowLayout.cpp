// The layout pass: the window buttons in the bottom-right corner and every widget of the window's
// kind placed inside the window's rectangle. All settings pages are placed at once, whichever is
// shown; their labels are drawn one text row above the widgets.
#include "app/windows/Windows.h"

#include <cmath>

using namespace app;
using namespace app::win;

namespace {
// Reads through here give undefined for an instance or field that does not exist, so callers check
// the ids they depend on first.
V F(const V& id, const qf::Var& field) {
    return FieldOf(id, field);
}
// The guard is Made, not LiveId, so widgets of a settings page that is not shown, which are
// inactive, are still placed; an id that was never made is skipped.
void Set(const V& id, const qf::Var& field, const V& value) {
    if (Made(id)) SetOf(id, field, value);
}
double Floor(const V& value) {
    return std::floor(Num(value));
}

// Both buttons hang from the bottom-right corner, 5 pixels in. With X 100, W 400 and widths 60 and
// 50, button_1 stands at 445 and button_0 at 375, which leaves 10 pixels between them. If either
// is not live, neither moves.
void Buttons(const qf::Ctx& c, const V& X, const V& Y, const V& W, const V& H) {
    const V b0 = M(c, wv::button_0), b1 = M(c, wv::button_1);
    if (!LiveId(c, b0) || !LiveId(c, b1)) return;
    Set(b0, v::x, Floor(X + W - F(b0, wv::w) - F(b1, wv::w) - V(15)));
    Set(b0, v::y, Floor(Y + H - F(b0, wv::h) - V(5)));
    Set(b1, v::x, Floor(X + W - F(b1, wv::w) - V(5)));
    Set(b1, v::y, Floor(Y + H - F(b1, wv::h) - V(5)));
}

// The scrollable surface starts under the wrapped message and stops above the button row. With Y
// 50, M_ 30, a message 40 high and H 500, y is 130 and h is 375, so the surface ends at 505, which
// is M_ plus 15 above the window's bottom edge.
void CatchUp(const qf::Ctx& c, const V& X, const V& Y, const V& W, const V& H) {
    const V M_ = G(wv::height_mid), E = G(wv::event_height_max);
    qf::Ctx in = c;
    // Inside the loop M(in, ...) is the surface's own field, while X, Y, W and H remain the
    // window's rectangle.
    for (qf::With w(in, V(ob_surface_scrollable)); w.next();) {
        // A message that is not a string is measured as the empty text, the same fallback
        // DrawKindTexts uses when it draws it.
        const V message = G(wv::message_to_get_back_on_track);
        const V text = message.kind() == VALUE_STRING ? message : V("");
        const V wrapped = wb::string_height_ext(in, text, -1, M(in, wv::w) - V(10));
        M(in, v::x) = X + V(5);
        M(in, v::y) = Floor(Y + M_ + V(5) + wrapped + V(5));
        // Starting 5 in, this width leaves E plus 5 at the right for the scrollbar: with W 400 and
        // E 20 the surface is 370 wide and 25 pixels remain.
        M(in, wv::w) = Floor(W - E - V(10));
        M(in, wv::h) = Floor(H - (M(in, v::y) - Y) - V(15) - M_);
        // The surface may not have made its scrollbar_id yet, so its existence is asked before it
        // is read; -4 stands for no instance.
        const qf::Member bar(in.self, wv::scrollbar_id);
        const V scrollbar = bar.exists() ? bar.get() : V(-4);
        if (scrollbar != V(-4) && LiveId(in, scrollbar)) {
            Set(scrollbar, v::x, V(M(in, v::x)) + V(M(in, wv::w)));
            Set(scrollbar, v::y, M(in, v::y));
            Set(scrollbar, wv::h, M(in, wv::h));
            // Raised after the scrollbar's place and height are written, so that the event's code
            // runs with the new geometry.
            UserEventOn(in, scrollbar, 0);
        }
        M(in, wv::update) = true;
    }
}

// The height is worked out from the y just written, so y plus h meets the window's bottom edge; y
// has to be set first.
void Print(const qf::Ctx& c, const V& X, const V& Y, const V& W, const V& H) {
    const V preview = M(c, wv::print_id);
    if (!LiveId(c, preview)) return;
    Set(preview, v::x, X + V(5));
    Set(preview, v::y, Floor(Y + G(wv::height_mid) + V(5)));
    Set(preview, wv::w, W - V(10));
    Set(preview, wv::h, Floor(H - (F(preview, v::y) - Y)));
}

// Each widget is placed from the one before it, so the order of the writes counts: field, list,
// then the list's search line and scrollbar. With E 20 and the field at y 100, the list lands at
// 205 and the search line at 165; the row above the search line, at 145, is where DrawKindTexts
// puts the list's heading.
void AddCalendar(const qf::Ctx& c, const V& X, const V& Y, const V& W, const V& H) {
    const V E = G(wv::event_height_max), field = M(c, wv::google_ical_id), list = M(c, wv::calendar_data_viewer_id);
    if (!LiveId(c, field) || !LiveId(c, list)) return;
    Set(field, v::x, X + V(5));
    Set(field, v::y, Floor(Y + G(wv::height_mid) + E + V(5)));
    Set(list, v::x, F(field, v::x));
    Set(list, v::y, Floor(F(field, v::y) + V(3) * E + V(5) + V(2) * E));
    Set(list, wv::w, W - V(20) - V(10));
    // The height_mid plus 10 taken off at the bottom keeps the list clear of the window buttons.
    Set(list, wv::h, Floor(H - (F(list, v::y) - Y) - G(wv::height_mid) - V(10)));
    const V search = F(list, wv::search_id);
    if (LiveId(c, search)) {
        Set(search, v::x, F(field, v::x));
        Set(search, v::y, Floor(F(list, v::y) - V(2) * E));
        Set(search, wv::w, F(list, wv::w));
    }
    const V bar = F(list, wv::scrollbar_id);
    if (LiveId(c, bar)) {
        Set(bar, v::x, F(list, v::x) + F(list, wv::w));
        Set(bar, v::y, Floor(F(list, v::y)));
        Set(bar, wv::h, Floor(F(list, wv::h)));
    }
}

// Stacks checkbox, explanation, email field and welcome field. With the checkbox at y 40 and 20
// high and an explanation 60 high, the email field goes to 125. The 3 E plus 10 below the email
// field hold the welcome note that DrawKindTexts draws there.
void AddStudent(const qf::Ctx& c, const V& X, const V& Y, const V& W) {
    const V E = G(wv::event_height_max), box = M(c, wv::email_to_student_suppress_id);
    const V email = M(c, wv::email_id), welcome = M(c, wv::welcome_id);
    if (!LiveId(c, box) || !LiveId(c, email) || !LiveId(c, welcome)) return;
    const V explanation = StudentExplanation(c);
    Set(box, v::x, X + V(5));
    Set(box, v::y, Y + G(wv::height_mid) + V(5));
    Set(email, v::x, F(box, v::x));
    Set(email, v::y, Floor(F(box, v::y) + F(box, wv::h) + wb::string_height_ext(c, explanation, -1, W - V(10)) + V(5)));
    Set(welcome, v::x, F(email, v::x));
    Set(welcome, v::y, Floor(F(email, v::y) + F(email, wv::h) + V(3) * E + V(10)));
}

void About(const qf::Ctx& c, const V& X, const V& Y, const V& W, const V& H) {
    // BuildOtherWidgets makes the button under this same flag, so updates_check_id is read only
    // where it was set.
    if (!Is(G(wv::not_a_browser))) return;
    const V button = M(c, wv::updates_check_id);
    if (!LiveId(c, button)) return;
    Set(button, v::x, Floor(X + (W - F(button, wv::w)) / V(2)));
    Set(button, v::y, Floor(Y + H - V(2) * G(wv::event_height_max) - V(5)));
}

// A list that is short or is no array gives -4, which Set then skips, so a missing break widget
// needs no check in the loop.
V Element(const V& array, int i) {
    return array.kind() == VALUE_ARRAY && i < qf::Length(array) ? At(array, i) : V(-4);
}

// Everything but the navigation list starts from column C at its right, so without that list
// nothing is placed. Positions are read back from widgets already placed, which makes the order of
// the Set calls within a page part of the result.
void Settings(const qf::Ctx& c, const V& X, const V& Y, const V& W) {
    (void)W;
    const V E = G(wv::event_height_max), Mid = G(wv::height_mid), N = M(c, wv::navigation_id);
    if (!LiveId(c, N)) return;
    Set(N, v::x, Floor(X) + V(5));
    Set(N, v::y, Floor(Y + Mid + V(5)));
    const V C = F(N, v::x) + F(N, wv::w) + V(5);

    // User interface page, one column. Steps that include E leave a text row for a label above the
    // next widget; the steps of 10 before gamify and dark leave none.
    const V accent = M(c, wv::accent_color_id), size = M(c, wv::font_size_id), gamify = M(c, wv::gamify_id);
    const V dark = M(c, wv::dark_mode_id), word = M(c, wv::terminology_id), wordInfo = M(c, wv::terminology_info_id);
    Set(accent, v::x, Floor(C));
    Set(accent, v::y, F(N, v::y) + V(3) * E);
    Set(size, v::x, F(accent, v::x));
    Set(size, v::y, F(accent, v::y) + F(accent, wv::h) + E + V(5));
    Set(gamify, v::x, F(accent, v::x));
    Set(gamify, v::y, Floor(F(size, v::y) + F(size, wv::h) + V(10)));
    Set(dark, v::x, F(accent, v::x));
    Set(dark, v::y, Floor(F(gamify, v::y) + F(gamify, wv::h) + V(10)));
    Set(word, v::x, F(accent, v::x));
    Set(word, v::y, F(dark, v::y) + F(dark, wv::h) + E + V(5));
    Set(wordInfo, v::x, Floor(F(word, v::x) + F(word, wv::w) + V(5)));
    Set(wordInfo, v::y, F(word, v::y));

    const V days = M(c, wv::weekday_id), start = M(c, wv::school_start_time_id), end = M(c, wv::school_end_time_id);
    const V hoursInfo = M(c, wv::school_time_info_id), slot = M(c, wv::min_time_slot_id);
    const V slotInfo = M(c, wv::min_time_slot_info_id);
    Set(days, v::x, C);
    Set(days, v::y, F(N, v::y) + V(4) * E);
    // A picker's x is set half its w_min in from the column, here and for the breaks below.
    Set(start, v::x, Floor(F(days, v::x) + F(start, wv::w_min) / V(2)));
    Set(start, v::y, F(days, v::y) + F(days, wv::h) + V(2) * E + V(5));
    // The gap between the two pickers is exactly the width of the dash in the main font: with
    // start at 280, w_min 80 and a dash 12 wide, end goes to 372.
    Set(end, v::x, F(start, v::x) + F(start, wv::w_min) + MainFontWidth(c, Literal(" - ")));
    Set(end, v::y, F(start, v::y));
    Set(hoursInfo, v::x, Floor(F(end, v::x) + F(end, wv::w_min) + V(5)));
    Set(hoursInfo, v::y, F(end, v::y));
    Set(slot, v::x, F(days, v::x));
    Set(slotInfo, v::x, Floor(F(slot, v::x) + F(slot, wv::w) + V(5)));
    // A mode above 0 on either picker counts as open, and the slot field then moves down by the
    // picker's h_gap and h as well. With end at y 200, h_min 30, h_gap 5, h 100 and E 20, slot is
    // at 255 closed and 360 open. The breaks are placed from slot, so they move with it.
    const bool open = Num(F(start, wv::mode)) > 0 || Num(F(end, wv::mode)) > 0;
    Set(slot, v::y,
        open ? F(end, v::y) + F(end, wv::h_min) + F(end, wv::h_gap) + F(end, wv::h) + E + V(5)
             : F(end, v::y) + F(end, wv::h_min) + E + V(5));
    Set(slotInfo, v::y, F(slot, v::y));
    // O is the left offset of the current break column. It grows by the picker's width plus 10, so
    // pickers 120 wide put the columns at 0, 130 and 260.
    V O = 0;
    for (int i = 0; i < 3; ++i) {
        const V enabled = Element(M(c, wv::break_enabled_id), i), duration = Element(M(c, wv::break_duration_id), i);
        const V picker = Element(M(c, wv::break_start_time_id), i);
        Set(enabled, v::x, F(days, v::x) + O);
        Set(enabled, v::y, F(slot, v::y) + F(slot, wv::h) + E + V(5));
        Set(duration, v::x, F(days, v::x) + O);
        Set(duration, v::y, F(enabled, v::y) + F(enabled, wv::h) + E + V(5));
        Set(picker, v::x, F(days, v::x) + O + F(picker, wv::w_min) / V(2));
        Set(picker, v::y, F(duration, v::y) + F(duration, wv::h) + E + V(5));
        O = O + F(picker, wv::w) + V(10);
    }

    const V year = M(c, wv::skew_path_year_id), course = M(c, wv::skew_path_course_id);
    const V week = M(c, wv::skew_path_week_id), skewInfo = M(c, wv::skew_path_info_id);
    // Leaves 5 pixels and the width of "+50%" free between the column and the three widgets, which
    // share this x.
    Set(year, v::x, Floor(C + V(5) + MainFontWidth(c, Literal("+50%"))));
    Set(year, v::y, Floor(Y + Mid + V(5) + V(10) * E));
    Set(course, v::x, F(year, v::x));
    Set(course, v::y, F(year, v::y) + F(year, wv::h) + V(2) * E + V(10));
    Set(week, v::x, F(year, v::x));
    Set(week, v::y, F(course, v::y) + F(course, wv::h) + V(2) * E + V(10));
    Set(skewInfo, v::x, F(year, v::x) + F(year, wv::w) + V(5));
    Set(skewInfo, v::y, F(year, v::y));

    const V grades = M(c, wv::grades_id);
    Set(grades, v::x, C);
    Set(grades, v::y, Floor(Y + Mid + V(5)));
    // UserEventOn passes over an inactive widget, so the event runs only while the grades widget
    // is active; its position is written either way.
    UserEventOn(c, grades, 0);

    // With no row placed the button takes the first row's place.
    const V shares = M(c, wv::share_calendar_ids);
    V R = Floor(Y + Mid + V(5) + V(5) * E);
    bool placed = false;
    for (int i = 0; i < qf::Length(shares); ++i) {
        const V row = At(shares, i);
        if (!Made(row)) continue;
        // The place follows the index, not the number of rows placed, so a missing row leaves its
        // slot empty: with E 20 the rows are 25 apart, and without row 1, row 2 still stands 50
        // below row 0.
        R = Floor(Y + Mid + V(5) + V(5) * E + (E + V(5)) * V(i));
        Set(row, v::x, C);
        Set(row, v::y, R);
        placed = true;
    }
    const V share = M(c, wv::share_calendar_button_id);
    Set(share, v::x, C);
    // R is the last placed row here, so the button stands two text rows below that row's top.
    Set(share, v::y, placed ? R + V(2) * E : R);

    const V permissions = M(c, wv::permissions_id);
    for (int i = 0; i < qf::Length(permissions); ++i) {
        const V row = At(permissions, i);
        // Rows 1 and 2 are indented by E; the other rows start at the column.
        Set(row, v::x, i == 1 || i == 2 ? C + E : C);
        Set(row, v::y, Floor(Y + Mid + V(5) + V(4) * E + (E + V(5)) * V(i)));
    }
}
} // namespace

// The rectangle is read once and handed to each kind's function. A kind without a case, such as
// kBare, gets only its two buttons placed, and kAbout is the one kind that has none to place.
void app::win::LayOutWindow(const qf::Ctx& c) {
    const Kind kind = KindOf(c);
    const V X = M(c, v::x), Y = M(c, v::y), W = M(c, wv::w), H = M(c, wv::h);
    if (kind != kAbout) Buttons(c, X, Y, W, H);
    switch (kind) {
        case kCatchUp:
            CatchUp(c, X, Y, W, H);
            break;
        case kPrint:
            // The preview fills the window to its bottom edge; its buttons would stand under it
            // and have no action there, so they are hidden (the close box leaves).
            SetBuiltinOf(c, M(c, wv::button_0), v::visible, false);
            SetBuiltinOf(c, M(c, wv::button_1), v::visible, false);
            Print(c, X, Y, W, H);
            break;
        case kAddCalendar:
            AddCalendar(c, X, Y, W, H);
            break;
        case kSettings:
            Settings(c, X, Y, W);
            break;
        case kCourse:
            LayOutCourseWindow(c);
            break;
        case kAddStudent:
            AddStudent(c, X, Y, W);
            break;
        case kAbout:
            About(c, X, Y, W, H);
            break;
        default:
            break;
    }
}
