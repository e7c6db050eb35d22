// The year view: the twelve months of the shown year as four by three small grids, each day
// tinted by the heat map of its load (events and planned work, or the workload skew), the days off
// hatched, today marked, the courses as thin bars and the selected day outlined. "Today", back,
// forward and the wheel step the year; "Events" and "Skew" choose the heat map and "Show courses"
// the bars; a click on a month's title or on a day opens the month view there.
//
// Sections:
//   [SECTION] Month geometry and the year step
//   [SECTION] Create, Destroy, Clean Up and Alarm 9
//   [SECTION] The Step, the wheel and the click
//   [SECTION] Drawing
#include "app/calendar/Calendar.h"
#include "app/calendar/CourseItems.h"
#include "app/month/Month.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace app;

// [SECTION] Month geometry and the year step

namespace {
constexpr int kBackSprite = 4, kForwardSprite = 12, kSilver = 12632256;

V E() {
    return G(v::event_height_max);
}
V Gap() {
    return G(v::gap);
}
V ViewDate() {
    return Of(V(ob_persistent), v::view_date);
}
V ShownYear(const qf::Ctx& c) {
    return bi::date_get_year(c, ViewDate());
}
// Month i's block: its left edge and the top of its grid, both in room coordinates (the surface
// adds `header_h` above the first row).
V BlockLeft(const qf::Ctx& c, int i) {
    return M(c, v::x) + V(i % 4) * (M(c, v::square_w) + Gap());
}
V GridTop(const qf::Ctx& c, int i) {
    return M(c, v::y) + V(i / 4) * (M(c, v::square_h) + Gap() + E() * V(2)) + E() * V(2);
}
V MonthStart(const qf::Ctx& c, int i) {
    return items::GridStart(c, ShownYear(c), i + 1);
}
// The shown year as its caption's text, kept per year (the view steps only through the years of
// the view file's dates), so an idle frame makes no new text.
const V& YearCaption(const qf::Ctx& c) {
    const double year = Num(ShownYear(c));
    if (!(year >= 1 && year <= 9999) || year != std::floor(year)) return Literal("");
    return Literal(std::to_string(static_cast<int>(year)).c_str());
}
bool InYearRange(const V& date) {
    const double d = Num(date);
    return d >= month::kFirstDay && d <= month::kLastDay;
}
// The year moved by n: the outline off at the next step, the arrays made again for the new
// year's grids and the view settings saved. A step out of the dates the view file keeps (or from
// a date that is no number) does nothing, and so does one to a year that begins before 1970. 1970
// itself is shown, as the month view's Year tab shows it: the days of December 1969 in its first
// row are drawn without being composed.
void StepYear(const qf::Ctx& c, int n) {
    if (!InYearRange(ViewDate())) return;
    const V to = bi::date_inc_year(c, ViewDate(), n);
    if (!InYearRange(to) || !InYearRange(items::FirstOfMonth(c, bi::date_get_year(c, to), 1))) return;
    SetAlarm(c, 9, 1);
    SetOf(V(ob_persistent), v::view_date, to);
    M(c, v::view_start_date) = items::YearStart(c, to);
    M(c, v::show_more) = -1;
    M(c, v::update) = true;
    qf::CallScript(c, &qfl_Script_sc_ai_change, false, false);
    qf::CallScript(c, &qfl_Script_sc_save_view);
}
V ButtonWidth(const qf::Ctx& c, const char* text) {
    bi::draw_set_font(c, G(v::font_button));
    const V w = bi::string_width(c, text) + E() * V(2);
    bi::draw_set_font(c, G(v::font_main));
    return w;
}
V NewButton(const qf::Ctx& c, const char* text) {
    const V id = bi::instance_create_layer(c, M(c, v::x).get() + M(c, v::w).get(), M(c, v::y), "la_9", ob_button);
    SetOf(id, v::text, text);
    SetOf(id, v::w, ButtonWidth(c, text));
    SetOf(id, v::h, E() * V(2));
    SetOf(id, v::color, G(v::accent));
    SetOf(id, v::font, G(v::font_button_bold));
    return id;
}
V NewArrow(const qf::Ctx& c, int sprite) {
    const V id = bi::instance_create_layer(c, M(c, v::x).get() + M(c, v::w).get(), M(c, v::y), "la_9", ob_button);
    SetOf(id, v::w, E() * V(2));
    SetOf(id, v::h, E() * V(2));
    SetOf(id, v::image, true);
    SetOf(id, v::sprite, sprite);
    SetOf(id, v::color, G(v::accent));
    return id;
}
// The toggle of the shown heat map plain, the other one filled.
void StyleToggles(const qf::Ctx& c, const qf::Var& shown, const qf::Var& other) {
    const V on = M(c, shown), off = M(c, other), accent = G(v::accent);
    SetOf(on, v::color, accent);
    SetOf(on, v::outline, -1);
    SetOf(on, v::color_background, -1);
    SetOf(off, v::color, G(v::primary));
    SetOf(off, v::outline, accent);
    SetOf(off, v::color_background, accent);
}
// The plan made on entering the room. Whatever changed a course saved it then, so the courses are
// saved again only when this plan moved their work (on a new day, say): a visit of the year view
// alone writes and uploads no course file.
void FirstPlan(const qf::Ctx& c) {
    const std::vector<V> before = sched::PlanOutputs(c);
    {
        // Put back as it was, also when the pass ends in a script error.
        struct Held {
            bool was = sched::HoldSave;
            Held() { sched::HoldSave = true; }
            ~Held() { sched::HoldSave = was; }
        } held;
        qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
    }
    if (sched::PlanOutputs(c) != before) sched::SaveCourses(c);
}
bool Pressed(const qf::Ctx& c, const qf::Var& button) {
    const V id = M(c, button);
    if (!Is(bi::instance_exists(c, id)) || !Is(Of(id, v::pressed))) return false;
    SetOf(id, v::pressed, false);
    return true;
}
} // namespace

// [SECTION] Create, Destroy, Clean Up and Alarm 9

QF_EVENT(ob_year, Create, 0) {
    qf::Event s(__func__, self, other);
    const V e = E();
    M(s, v::header_h) = e;
    M(s, v::w) = 950;
    M(s, v::h) = 750;
    M(s, v::square_w) = V(M(s, v::w)) / V(4) - Gap() * V(0.75);
    M(s, v::square_h) = V(M(s, v::h)) / V(3) - Gap() * V(2) / V(3) - e * V(2);
    M(s, v::x) = 10;
    M(s, v::y) = e + V(M(s, v::header_h));
    M(s, v::surface) = -1;
    M(s, v::update) = true;
    M(s, v::view_start_date) = items::YearStart(s, ViewDate());
    M(s, v::calendar_fill) = 0;
    M(s, v::show_day_selection) = true;
    M(s, v::course_h) = 6;
    M(s, v::max_courses_per_day) = bi::floor(s, V(M(s, v::square_h)) / V(M(s, v::course_h)));
    const V me = SelfId(s);
    for (qf::With w(s, V(ob_calendar_course_selector)); w.next();) M(s, v::object) = me;
    M(s, v::today_id) = NewButton(s, "Today");
    M(s, v::back_id) = NewArrow(s, kBackSprite);
    M(s, v::forward_id) = NewArrow(s, kForwardSprite);
    M(s, v::toggle_event_count_id) = NewButton(s, "Events");
    M(s, v::toggle_skew_id) = NewButton(s, "Skew");
    const V box = bi::instance_create_layer(s, M(s, v::x).get() + M(s, v::w).get(), M(s, v::y), "la_9", ob_checkbox);
    M(s, v::show_courses_id) = box;
    SetOf(box, v::text, "Show courses");
    SetOf(box, v::h, e * V(2) - V(10));
    bi::draw_set_font(s, G(v::font_button));
    SetOf(box, v::w, bi::string_width(s, "Show courses") + Of(box, v::h) + V(5));
    bi::draw_set_font(s, G(v::font_main));
    SetOf(box, v::color, G(v::accent));
    SetOf(box, v::color_accent, G(v::accent));
    SetOf(box, v::font, G(v::font_button));
    SetOf(box, v::value, G(v::show_year_courses));
    // The first Step takes this press as the user's, which styles both toggles.
    SetOf(G(v::year_display_type) == V("events") ? M(s, v::toggle_event_count_id) : M(s, v::toggle_skew_id), v::pressed,
          true);
    FirstPlan(s);
    qf::CallScript(s, &qfl_Script_sc_rm_calendar_year_arrange_objects);
    if (Exists(s, ob_persistent_events) && Is(Of(V(ob_persistent_events), v::uninitiated)))
        SetOf(V(ob_persistent_events), v::uninitiated, false);
}

QF_EVENT(ob_year, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    M(s, v::surface) = -1;
}

// The room ends without Destroy events: the surface is freed here instead.
QF_EVENT(ob_year, CleanUp, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    M(s, v::surface) = -1;
}

QF_EVENT(ob_year, Alarm, 9) {
    qf::Event s(__func__, self, other);
    M(s, v::show_day_selection) = false;
}

// [SECTION] The Step, the wheel and the click

namespace {
// Whether the pointer is over the open list of the text menu bar: presses wait until it leaves.
bool OverOpenMenu(const qf::Ctx& c) {
    qf::Ctx in = c;
    bool over = false;
    const V mx = MouseX(c), my = MouseY(c);
    for (qf::With w(in, V(ob_toolbar_text)); w.next();) {
        const V open = M(in, v::selected_1);
        if (open == V(-1) || Num(open) < 0) continue;
        const int k = open.i32();
        const V lists = M(in, v::menu), widths = M(in, v::w2);
        if (k >= qf::Length(lists) || k >= qf::Length(widths)) continue;
        const V left = M(in, v::xx2), top = M(in, v::y).get() + M(in, v::h).get();
        const V bottom = top + V(M(in, v::h)) * V(qf::Length(At(lists, k)) - 1);
        if (mx >= left && mx <= left + At(widths, k) && my >= top && my <= bottom) over = true;
    }
    return over;
}
} // namespace

QF_EVENT(ob_year, Step, 0) {
    qf::Event s(__func__, self, other);
    if (DialogOpen(s) || OverOpenMenu(s)) return;
    if (Pressed(s, v::today_id)) {
        SetAlarm(s, 9, G(v::show_day_selection_time));
        M(s, v::show_day_selection) = true;
        SetOf(V(ob_persistent), v::view_date, G(v::today));
        const V start = items::YearStart(s, G(v::today));
        if (start != M(s, v::view_start_date)) {
            M(s, v::view_start_date) = start;
            M(s, v::show_more) = -1;
            M(s, v::update) = true;
            qf::CallScript(s, &qfl_Script_sc_ai_change, false, false);
        }
        qf::CallScript(s, &qfl_Script_sc_save_view);
    }
    if (Pressed(s, v::back_id)) StepYear(s, -1);
    if (Pressed(s, v::forward_id)) StepYear(s, 1);
    if (Pressed(s, v::toggle_skew_id)) {
        SetG(v::year_display_type, "skew");
        StyleToggles(s, v::toggle_skew_id, v::toggle_event_count_id);
        M(s, v::update) = true;
    }
    if (Pressed(s, v::toggle_event_count_id)) {
        SetG(v::year_display_type, "events");
        StyleToggles(s, v::toggle_event_count_id, v::toggle_skew_id);
        M(s, v::update) = true;
    }
    const V box = M(s, v::show_courses_id);
    if (Is(bi::instance_exists(s, box)) && Is(Of(box, v::change))) {
        SetOf(box, v::change, false);
        SetG(v::show_year_courses, Of(box, v::value));
        M(s, v::update) = true;
    }
}

namespace {
void Wheel(const qf::Ctx& c, int n) {
    if (DialogOpen(c)) return;
    const V mx = MouseX(c), my = MouseY(c);
    if (Is(G(v::calendar_course_selector_show)) && Exists(c, ob_calendar_course_selector)) {
        const V left = Of(V(ob_calendar_course_selector), v::x) - V(5);
        if (mx >= left && mx <= left + G(v::ob_calendar_course_selector_width) + V(10) && my >= E() &&
            my <= qf::BuiltinGet(c, v::room_height))
            return;
    }
    if (PointIn(mx, my, M(c, v::x), M(c, v::y), M(c, v::w), M(c, v::h))) StepYear(c, n);
}
} // namespace

QF_EVENT(ob_year, Mouse, 60) {
    qf::Event s(__func__, self, other);
    Wheel(s, -1);
}

QF_EVENT(ob_year, Mouse, 61) {
    qf::Event s(__func__, self, other);
    Wheel(s, 1);
}

// A click on a month's title opens the month view on its 1st; one on a day opens it on that day
// (a day of the month before or after included) and keeps the month view as the view to return to.
QF_EVENT(ob_year, Other, 21) {
    qf::Event s(__func__, self, other);
    const V mx = MouseX(s), my = MouseY(s), sw = M(s, v::square_w), sh = M(s, v::square_h), e2 = E() * V(2);
    const V year = ShownYear(s);
    for (int i = 0; i < 12; ++i) {
        const V bx = BlockLeft(s, i), gy = GridTop(s, i);
        if (!(mx >= bx && mx <= bx + sw)) continue;
        if (my >= gy - e2 && my <= gy) {
            qf::CallScript(s, &qfl_Script_sc_save_ccs);
            SetOf(V(ob_persistent), v::view_date, items::FirstOfMonth(s, year, i + 1));
            bi::room_goto(s, RoomMonth);
        }
        if (my >= gy && my <= gy + sh) {
            const double column = std::min(std::floor(Num((mx - bx) / (sw / V(7)))), 6.0);
            const double row = std::floor(Num((my - gy) / (sh / V(6))));
            const double k = std::min(column + 7 * row, 41.0);
            M(s, v::show_more) = MonthStart(s, i) + V(k);
            qf::CallScript(s, &qfl_Script_sc_save_ccs);
            SetOf(V(ob_persistent), v::view_date, M(s, v::show_more));
            SetOf(V(ob_persistent), v::view_room, RoomMonth);
            bi::room_goto(s, RoomMonth);
            qf::CallScript(s, &qfl_Script_sc_save_view);
            return;
        }
    }
}

// [SECTION] Drawing

namespace {
double Entry(const V& array, int k) {
    if (k < 0 || k >= qf::Length(array)) return 0;
    const double x = Num(At(array, k));
    return std::isfinite(x) ? x : 0;
}

// One month's block into the surface, its grid's top-left corner at (X, Y).
struct MonthBlock {
    V X, Y, F;
    double cw, ch;
    int offset; // F's index in the day arrays
    int first;  // the cell of the month's 1st
    bool in[42];
};

void Hatch(const qf::Ctx& c, const MonthBlock& b, const V& sh) {
    const V off = G(v::weekday_off_default);
    bi::draw_set_alpha(c, bi::clamp(c, G(v::alpha_highlight) * V(5), 0, 1));
    bi::draw_set_colour(c, G(v::accent));
    const double cw = b.cw, ch = b.ch, H = Num(sh);
    for (int col = 0; col < 7; ++col) {
        if (!Is(items::ItemSlot(off, col))) continue;
        double T = Num(b.Y), B = T + H;
        const double L = Num(b.X) + cw * col, R = Num(b.X) + cw * (col + 1);
        if (!b.in[col]) T += ch;
        if (!b.in[col + 28])
            B -= H / 3;
        else if (!b.in[col + 35])
            B -= ch;
        for (double t = T; t < B + cw; t += 10) {
            if (t - cw < T)
                bi::draw_line(c, R - (T - (t - cw)), T, L, t);
            else if (t > B)
                bi::draw_line(c, R, t - cw, L + (t - B), B);
            else
                bi::draw_line(c, R, t - cw, L, t);
        }
    }
    bi::draw_set_alpha(c, 1);
    bi::draw_set_colour(c, G(v::primary_inverse));
}

void GridLines(const qf::Ctx& c, const MonthBlock& b, const V& sw, const V& sh) {
    const double X = Num(b.X), Y = Num(b.Y), W = Num(sw), H = Num(sh);
    for (int col = 1; col <= 6; ++col) {
        const double x = X + W * col / 7;
        double y1 = Y, y2 = Y + H;
        if (!b.in[col]) y1 += b.ch;
        if (!b.in[col - 1 + 28])
            y2 -= H / 3;
        else if (!b.in[col - 1 + 35])
            y2 -= b.ch;
        bi::draw_line(c, x, y1, x, y2);
    }
    // The fifth line runs under the month's days of row 4 only: from the 29th cell's day to the 1st
    // of the next month, in whole days and at most the row. Those are the month's own cells from the
    // 29th on, counted without composing a date: January 1970's grid starts in December 1969, whose
    // days the date built-ins cannot compose.
    double n = 0;
    for (int d = 28; d < 35 && b.in[d]; ++d) ++n;
    for (int r = 1; r <= 5; ++r) {
        const double y = Y + H * r / 6;
        const double x2 = r == 5 ? X + n * b.cw : X + W;
        bi::draw_line(c, X, y, x2, y);
    }
}

void Render(const qf::Ctx& c) {
    const V sw = M(c, v::square_w), sh = M(c, v::square_h), e = E(), gap = Gap(), course_h = M(c, v::course_h);
    M(c, v::max_courses_per_day) = bi::floor(c, sh / course_h);
    const int most = std::max(0, M(c, v::max_courses_per_day).get().i32());
    const V first = M(c, v::view_start_date), fill1 = M(c, v::calendar_fill_1), fill2 = M(c, v::calendar_fill_2);
    const V fill = M(c, v::calendar_fill), year = ShownYear(c);
    const bool events = G(v::year_display_type) == V("events");
    const bool bars = Is(G(v::show_year_courses)) && fill.kind() == VALUE_ARRAY;
    const V primary = G(v::primary), accent = G(v::accent), ink = G(v::primary_inverse), today = G(v::today);
    const V half = bi::merge_colour(c, primary, accent, 0.5);
    MonthBlock blocks[12];
    double most_events = 0;
    for (int i = 0; i < 12; ++i) {
        MonthBlock& b = blocks[i];
        b.F = items::GridStart(c, year, i + 1);
        b.X = V(i % 4) * (sw + gap);
        b.Y = M(c, v::header_h) + V(i / 4) * (sh + gap + e * V(2)) + e * V(2);
        b.cw = Num(sw) / 7;
        b.ch = Num(sh) / 6;
        b.offset = static_cast<int>(std::lround(Num(b.F - first)));
        b.first = static_cast<int>(std::lround(Num(items::FirstOfMonth(c, year, i + 1) - b.F)));
        const V month = bi::date_get_month(c, b.F + V(7));
        for (int d = 0; d < 42; ++d) {
            b.in[d] = bi::date_get_month(c, b.F + V(d)) == month;
            if (b.in[d]) most_events = std::max(most_events, Entry(fill1, b.offset + d));
        }
    }
    bi::surface_set_target(c, M(c, v::surface));
    bi::draw_clear(c, primary);
    bi::draw_set_colour(c, ink);
    bi::draw_set_valign(c, 1);
    for (int i = 0; i < 12; ++i) {
        const MonthBlock& b = blocks[i];
        const double X = Num(b.X), Y = Num(b.Y);
        for (int d = 0; d < 42; ++d) {
            if (!b.in[d]) continue;
            double t = 0;
            if (events) {
                t = most_events > 0 ? Entry(fill1, b.offset + d) / most_events : 0;
            } else {
                const double k = Entry(fill2, b.offset + d);
                t = k != 0 ? k - 0.5 : 0;
            }
            bi::draw_set_colour(c, bi::merge_colour(c, primary, half, t));
            const double left = X + b.cw * (d % 7), top = Y + b.ch * (d / 7);
            bi::draw_rectangle(c, std::ceil(left), std::ceil(top), std::ceil(left + b.cw), std::ceil(top + b.ch),
                               false);
        }
        Hatch(c, b, sh);
        GridLines(c, b, sw, sh);
        bi::draw_set_font(c, G(v::font_main_bold));
        bi::draw_set_colour(c, ink);
        const V letters = G(v::weekday_letter), names = G(v::month);
        for (int col = 0; col < 7; ++col)
            bi::draw_text(c, X + Num(sw) * col / 7 + b.cw / 2, Y - Num(e) / 2, items::ItemSlot(letters, col));
        const int shown = bi::date_get_month(c, b.F + V(7)).i32();
        bi::draw_text(c, X + Num(sw) / 2, std::floor(Y - 1.5 * Num(e)), items::ItemSlot(names, shown - 1));
        bi::draw_set_font(c, G(v::font_main));
        const double k = Num(today - b.F);
        if (k >= 0 && k < 42 && bi::date_get_month(c, today) == V(shown)) {
            const int cell = static_cast<int>(std::lround(k));
            const double size = std::min({2 * Num(e), b.cw, Num(sh) / 7});
            const double cx = X + (cell % 7) * b.cw, cy = Y + (cell / 7) * b.ch;
            bi::draw_set_colour(c, accent);
            bi::draw_triangle(c, cx, cy, cx + size, cy, cx, cy + size, false);
        }
        for (int d = 0; d < 42; ++d) {
            const double left = X + b.cw * (d % 7), top = Y + b.ch * (d / 7), bottom = top + b.ch;
            if (b.in[d]) {
                if (bars) {
                    const V lanes = At(fill, b.offset + d);
                    const int n = std::min(most, qf::Length(lanes));
                    for (int t = 0; t < n; ++t) {
                        const V course = At(lanes, t);
                        if (course == V(-1) || !Is(bi::instance_exists(c, course))) continue;
                        bi::draw_set_colour(c, Of(course, v::color));
                        const double h = Num(course_h);
                        bi::draw_rectangle(c, std::ceil(left + 1), std::ceil(bottom - 1 - h * (t + 1) + 2),
                                           std::ceil(left + b.cw - 1), std::ceil(bottom - 1 - h * t), false);
                    }
                }
                bi::draw_set_colour(c, ink);
            } else {
                bi::draw_set_colour(c, kSilver);
            }
            V number = bi::date_get_day(c, b.F + V(d));
            // Days before 1970 (January 1970's first row) cannot be broken down: they end December.
            if (number == V(-1)) number = V(31 - (b.first - 1 - d));
            bi::draw_text(c, left + b.cw / 2, top + b.ch / 2, bi::string(c, number));
        }
    }
    bi::draw_set_halign(c, 0);
    bi::draw_set_valign(c, 0);
    bi::surface_reset_target(c);
    M(c, v::update) = false;
}
} // namespace

QF_EVENT(ob_year, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V w = M(s, v::w), tall = M(s, v::header_h).get() + M(s, v::h).get();
    // A room too small for a surface shows nothing until it grows again.
    if (!(std::floor(Num(w)) >= 1 && std::floor(Num(tall)) >= 1)) return;
    const V surface = M(s, v::surface);
    if (Is(bi::surface_exists(s, surface))) {
        if (bi::surface_get_width(s, surface) != bi::floor(s, w) ||
            bi::surface_get_height(s, surface) != bi::floor(s, tall)) {
            bi::surface_resize(s, surface, w, tall);
            M(s, v::update) = true;
        }
    } else {
        M(s, v::surface) = bi::surface_create(s, w, tall);
        M(s, v::update) = true;
    }
    bi::draw_set_halign(s, 1);
    bi::draw_set_valign(s, 1);
    if (Is(M(s, v::update))) Render(s);
    const V x = M(s, v::x), y = M(s, v::y), accent = G(v::accent);
    bi::draw_surface(s, M(s, v::surface), x, y - M(s, v::header_h));
    bi::draw_set_halign(s, 0);
    bi::draw_set_valign(s, 1);
    bi::draw_set_font(s, G(v::font_button_bold));
    bi::draw_set_colour(s, accent);
    bi::draw_set_alpha(s, 1);
    const V forward = M(s, v::forward_id), toggle = M(s, v::toggle_event_count_id), today = M(s, v::today_id);
    if (Is(bi::instance_exists(s, forward)))
        bi::draw_text(s, bi::floor(s, Of(forward, v::x) + Of(forward, v::w) + V(5)),
                      bi::floor(s, Of(forward, v::y) + Of(forward, v::h) / V(2)), YearCaption(s));
    bi::draw_set_font(s, G(v::font_button));
    const V& label = Literal("Heat Map:");
    if (Is(bi::instance_exists(s, toggle)) && Is(bi::instance_exists(s, today)))
        bi::draw_text(s, Of(toggle, v::x) - bi::string_width(s, label) - V(5),
                      Of(toggle, v::y) + Of(today, v::h) / V(2), label);
    bi::draw_set_valign(s, 0);
    bi::draw_set_font(s, G(v::font_main));
    if (!Is(M(s, v::show_day_selection))) return;
    const V date = ViewDate(), year = ShownYear(s);
    const int i = bi::date_get_month(s, date).i32() - 1;
    if (i < 0 || i > 11) return;
    const V F = MonthStart(s, i);
    const double d = Num(bi::date_get_day(s, date)) - 1 + Num(items::FirstOfMonth(s, year, i + 1) - F);
    const double cw = Num(M(s, v::square_w)) / 7, ch = Num(M(s, v::square_h)) / 6;
    const int cell = static_cast<int>(std::lround(d));
    const double left = Num(BlockLeft(s, i)) + cw * (cell % 7), top = Num(GridTop(s, i)) + ch * (cell / 7);
    for (int t = -1; t <= 1; ++t)
        bi::draw_rectangle(s, std::ceil(left) - t, std::ceil(top) - t, std::ceil(left + cw) + t,
                           std::ceil(top + ch) + t, true);
}
