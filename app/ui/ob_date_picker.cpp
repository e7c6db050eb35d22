// The date field: closed, the chosen date over an accent underline; a click on it opens a month
// calendar below it (title with month arrows, weekday row, 6 x 7 days, and the no-date row when
// the owner allows one). A click on a day chooses it within date_min .. date_max; the arrows and
// the wheel step the month within the same limits; a click elsewhere closes the calendar.
//
// Hit tests use room coordinates from x and y; drawing goes to the owner's surface at the offsets.
#include "app/calendar/Calendar.h"
#include "app/ui/Widget.h"

#include <algorithm>

using namespace app;

namespace {
struct Geometry {
    V e, left, top, w, h, headerH, side, row;
};
// L, T: the calendar's top-left corner in the room; side: the arrows' square and the title band;
// row: a grid row's height.
Geometry Calendar(const qf::Ctx& c) {
    Geometry g;
    g.e = G(v::event_height_max);
    g.w = M(c, v::w);
    g.h = M(c, v::h);
    g.headerH = M(c, v::header_h);
    g.left = V(M(c, v::x)) - (g.w - V(M(c, v::w_min))) / V(2);
    g.top = V(M(c, v::y)) + V(M(c, v::h_min)) + V(M(c, v::h_gap));
    g.side = g.headerH - g.e;
    g.row = (g.h - g.headerH) / V(6);
    return g;
}
bool At(const qf::Ctx& c, const V& left, const V& top, const V& w, const V& h) {
    return PointIn(MouseX(c), MouseY(c), left, top, w, h);
}
bool OnField(const qf::Ctx& c) {
    return At(c, M(c, v::x), M(c, v::y), M(c, v::w_min), M(c, v::h_min));
}
V MonthKey(const qf::Ctx& c, const V& date) {
    return bi::date_get_year(c, date) * V(100) + bi::date_get_month(c, date);
}
bool Limit(const V& value) {
    return value != V(-1);
}

// The months the grid shows, counted as year * 12 + month - 1.
constexpr int kFirstMonth = 1970 * 12, kLastMonth = 2999 * 12 + 11;

// One month back (-1) or on (+1) from the month the grid shows, never past the month of a limit.
// The step starts from the first of the month, so a month with fewer days is never skipped.
bool StepMonth(const qf::Ctx& c, int d) {
    const V shown = V(M(c, v::view_start_date)) + V(7);
    const V limit = d < 0 ? M(c, v::date_min) : M(c, v::date_max);
    if (Limit(limit)) {
        if (d < 0 && !(MonthKey(c, shown) > MonthKey(c, limit))) return false;
        if (d > 0 && !(MonthKey(c, shown) < MonthKey(c, limit))) return false;
    }
    // Never out of the months the views keep (January 1970 to December 2999): the date built-ins
    // compose no day before 1970.
    const int year = bi::date_get_year(c, shown).i32(), month = bi::date_get_month(c, shown).i32() - 1 + d;
    const int index = year * 12 + month;
    if (year < 1970 || index < kFirstMonth || index > kLastMonth) return false;
    M(c, v::view_date) = WholeDay(c, index / 12, index % 12 + 1, 1);
    M(c, v::update) = true;
    return true;
}

void ChooseDay(const qf::Ctx& c, const Geometry& g) {
    const V previous = M(c, v::date);
    const V column = bi::floor(c, (MouseX(c) - g.left) / (g.w / V(7)));
    const V row = bi::floor(c, (MouseY(c) - g.top - g.headerH) / g.row);
    const V cell = bi::min(c, bi::min(c, column, 6) + V(7) * row, 41);
    V date = V(M(c, v::view_start_date)) + cell;
    const V low = M(c, v::date_min), high = M(c, v::date_max);
    if (Limit(low) && date < low) date = previous;
    if (Limit(high) && date > high) date = previous;
    M(c, v::date) = date;
    M(c, v::allow_no_date_value) = false;
    M(c, v::change) = true;
    M(c, v::update) = true;
}

// The grid's first cell: the day of the Sunday on or before the first of the month shown. Day
// values are taken by the planner's day rule (ceil of the value less one second), so the cell
// stands under its weekday's letter at every offset from UTC, zero included.
// A view date outside those months (no date, one before 1970) shows the nearest of them.
V FirstCell(const qf::Ctx& c) {
    const V view = M(c, v::view_date);
    const int year = bi::date_get_year(c, view).i32();
    int index = year * 12 + bi::date_get_month(c, view).i32() - 1;
    if (year < 1970 || index < kFirstMonth) index = Num(view) > 25569 ? kLastMonth : kFirstMonth;
    index = std::min(index, kLastMonth);
    const V first = WholeDay(c, index / 12, index % 12 + 1, 1);
    return first - bi::date_get_weekday(c, first);
}

bool Hovering(const qf::Ctx& c, const Geometry& g) {
    const V extra = Is(M(c, v::allow_no_date)) ? g.row : V(0);
    return At(c, g.left, g.top, g.w, g.h + extra);
}
void Highlight(const qf::Ctx& c, const V& x1, const V& y1, const V& x2, const V& y2) {
    bi::draw_set_colour(c, M(c, v::color_accent));
    bi::draw_set_alpha(c, G(v::alpha_highlight));
    bi::draw_rectangle(c, x1, y1, x2, y2, false);
    bi::draw_set_alpha(c, 1);
}

// Title, month buttons, weekday row and the 42 days, into the widget's own surface.
void RenderCalendar(const qf::Ctx& c, const Geometry& g) {
    const V start = FirstCell(c);
    M(c, v::view_start_date) = start;
    const V view = M(c, v::view_date), accent = M(c, v::color_accent), ink = G(v::primary_inverse);
    const V low = M(c, v::date_min), high = M(c, v::date_max), column = g.w / V(7);
    bi::surface_set_target(c, M(c, v::surface));
    bi::draw_clear_alpha(c, M(c, v::color), 1);
    auto outside = [&](const V& date) { return (Limit(low) && date < low) || (Limit(high) && date > high); };
    if (Is(M(c, v::mouse_hover))) {
        for (int i = 0; i < 42; ++i) {
            const V cx = V(i % 7) * column, cy = g.headerH + V(i / 7) * g.row;
            if (!At(c, g.left + cx, g.top + cy, column, g.row)) continue;
            if (!outside(start + V(i))) Highlight(c, cx, cy, cx + column, cy + g.row);
            break;
        }
    }
    bi::draw_set_colour(c, ink);
    bi::draw_set_font(c, G(v::font_main_bold));
    bi::draw_set_halign(c, 0);
    bi::draw_set_valign(c, 1);
    // The month shown is that of the grid's eighth cell, which FirstCell keeps inside the months
    // the views keep, whatever the view date holds.
    const V shown = start + V(7);
    const V title =
        Cat(::At(G(v::month), bi::date_get_month(c, shown).i32() - 1), " ", bi::string(c, bi::date_get_year(c, shown)));
    bi::draw_text(c, 5, bi::floor(c, g.side / V(2)), title);
    bi::draw_set_valign(c, 0);
    bi::draw_set_font(c, G(v::font_main));
    const std::pair<int, int> buttons[] = {{2, 4}, {1, 12}};
    for (auto [k, sprite] : buttons) {
        const V bx = g.w - V(k) * g.side;
        if (At(c, g.left + bx, g.top, g.side, g.side)) Highlight(c, bx, 0, bx + g.side, g.side);
        bi::draw_sprite_stretched_ext(c, sprite, 0, bx, 0, g.side, g.side, accent, 1);
    }
    bi::draw_set_colour(c, ink);
    bi::draw_set_halign(c, 1);
    for (int i = 0; i < 7; ++i) bi::draw_text(c, g.w * V(i + 0.5) / V(7), g.side, ::At(G(v::weekday_letter), i));
    bi::draw_set_valign(c, 1);
    const V date = M(c, v::date), month = bi::date_get_month(c, shown);
    const bool none = Is(M(c, v::allow_no_date_value));
    for (int i = 0; i < 42; ++i) {
        const V day = start + V(i), cx = V(i % 7) * column, cy = g.headerH + V(i / 7) * g.row;
        if (!none && V(i) == date - start) {
            bi::draw_set_colour(c, accent);
            bi::draw_rectangle(c, cx, cy, cx + column, cy + g.row, false);
            bi::draw_set_colour(c, qf::CallScript(c, &qfl_Script_sc_text_color, accent));
        } else if (outside(day)) {
            continue;
        } else {
            bi::draw_set_colour(c, bi::date_get_month(c, day) == month ? ink : V(0xC0C0C0));
        }
        bi::draw_text(c, bi::round(c, cx + g.w / V(14)), cy + g.row / V(2), bi::string(c, FieldsOf(c, day).day));
    }
    bi::draw_set_valign(c, 0);
    bi::surface_reset_target(c);
    M(c, v::update) = false;
    M(c, v::mouse_hover) = Hovering(c, g);
}
} // namespace

QF_EVENT(ob_date_picker, Create, 0) {
    qf::Event s(__func__, self, other);
    const V e = G(v::event_height_max);
    M(s, v::readonly) = false;
    // The field's text is made at the first draw.
    M(s, v::label_date) = V();
    M(s, v::label_months) = V();
    M(s, v::label_text) = "";
    // Measured in the font the field is drawn in, whatever font is current now.
    const V before = bi::draw_get_font(s);
    bi::draw_set_font(s, G(v::font_main));
    M(s, v::w_min) = bi::string_width(s, "MMM 00, 0000");
    bi::draw_set_font(s, before);
    M(s, v::h_min) = e;
    M(s, v::w) = V(M(s, v::w_min)) * V(1.75);
    M(s, v::h) = V(M(s, v::w)) - e;
    M(s, v::h_gap) = 10;
    M(s, v::date) = G(v::today);
    M(s, v::date_min) = -1;
    M(s, v::date_max) = -1;
    M(s, v::view_start_date) = 0;
    M(s, v::color) = G(v::primary);
    M(s, v::color_accent) = G(v::accent);
    M(s, v::surface) = -1;
    M(s, v::update) = false;
    M(s, v::mode) = 0;
    M(s, v::allow_no_date) = false;
    M(s, v::allow_no_date_value) = false;
    M(s, v::allow_no_date_text) = "";
    M(s, v::draw_to_surface) = -4;
    M(s, v::draw_to_surface_x) = 0;
    M(s, v::draw_to_surface_y) = 0;
    M(s, v::change) = false;
    M(s, v::mouse_hover) = false;
    M(s, v::header_h) = e * V(2.5);
    M(s, v::view_date) = 0;
    M(s, v::dropdown_changed_to_down) = false;
    M(s, v::dropdown_changed_to_up) = false;
}

QF_EVENT(ob_date_picker, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    ForgetPicture(s);
    ForgetCopy(s);
}

namespace {
void Wheel(qf::Event& s, int d) {
    if (DialogOpen(s) || M(s, v::mode) != V(1)) return;
    const Geometry g = Calendar(s);
    if (At(s, g.left, g.top, g.w, g.h)) StepMonth(s, d);
}
} // namespace

QF_EVENT(ob_date_picker, Mouse, 60) {
    qf::Event s(__func__, self, other);
    Wheel(s, -1);
}

QF_EVENT(ob_date_picker, Mouse, 61) {
    qf::Event s(__func__, self, other);
    Wheel(s, 1);
}

// Click, tested where the button was released.
QF_EVENT(ob_date_picker, Other, 21) {
    qf::Event s(__func__, self, other);
    if (M(s, v::mode) == V(1)) {
        const Geometry g = Calendar(s);
        if (At(s, g.left, g.top + g.headerH, g.w, g.h - g.headerH)) {
            ChooseDay(s, g);
        } else if (At(s, g.left + g.w - V(2) * g.side, g.top, g.side, g.side)) {
            if (!StepMonth(s, -1)) return;
        } else if (At(s, g.left + g.w - g.side, g.top, g.side, g.side)) {
            if (!StepMonth(s, 1)) return;
        } else if (Is(M(s, v::allow_no_date)) && At(s, g.left, g.top + g.h, g.w, g.row)) {
            M(s, v::allow_no_date_value) = true;
            M(s, v::change) = true;
            M(s, v::update) = true;
        } else if (!At(s, g.left, g.top, g.w, g.h) && !OnField(s)) {
            M(s, v::mode) = 0;
            M(s, v::dropdown_changed_to_up) = true;
        }
    }
    if (OnField(s) && MouseInSurface(s)) {
        M(s, v::mode) = V(1) - V(M(s, v::mode));
        M(s, M(s, v::mode) == V(1) ? v::dropdown_changed_to_down : v::dropdown_changed_to_up) = true;
        M(s, v::view_date) = M(s, v::date).get();
        M(s, v::update) = true;
    }
}

// The field's text for a date ("Mar 12, 2025"), made again only when the date or the month
// names change, so that a frame's drawing makes no new text.
namespace {
V FieldText(qf::Event& s, const V& date) {
    const V months = G(v::month_3);
    if (!(M(s, v::label_date) == date) || !(M(s, v::label_months) == months)) {
        M(s, v::label_text) =
            Cat(::At(months, bi::date_get_month(s, date).i32() - 1), " ", bi::string(s, bi::date_get_day(s, date)),
                ", ", bi::string(s, bi::date_get_year(s, date)));
        M(s, v::label_date) = date;
        M(s, v::label_months) = months;
    }
    return M(s, v::label_text);
}
} // namespace

QF_EVENT(ob_date_picker, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (!Drawable(s)) return;
    bi::draw_set_halign(s, 1);
    bi::draw_set_valign(s, 0);
    const Geometry g = Calendar(s);
    const bool open = M(s, v::mode) == V(1);
    bool rendered = false;
    if (open) {
        KeepSurface(s, true, false);
        const bool hovering = Hovering(s, g);
        if (hovering) M(s, v::mouse_hover) = true;
        // Under the pointer the calendar lights the day it is on: rendered again when the pointer
        // moved, not while it rests.
        PictureKey pointer;
        pointer << V(hovering);
        if (hovering) pointer << MouseX(s) << MouseY(s);
        const bool moved = !SameKey(s, std::move(pointer));
        if ((Is(M(s, v::mouse_hover)) && moved) || Is(M(s, v::update))) {
            RenderCalendar(s, g);
            rendered = true;
        }
    }
    // What is drawn over the copy's place besides the calendar: the text, the line, the highlights.
    const bool opened = M(s, v::mode) > V(0);
    const bool fieldLit = opened || (OnField(s) && MouseInSurface(s));
    const bool noDateLit = Is(M(s, v::allow_no_date)) && opened && At(s, g.left, g.top + g.h, g.w, g.row);
    PictureKey look;
    look << M(s, v::date) << M(s, v::allow_no_date_value) << M(s, v::allow_no_date_text) << G(v::month_3)
         << M(s, v::color_accent) << G(v::primary_inverse) << M(s, v::w_min) << M(s, v::h_min) << V(open) << V(opened)
         << V(fieldLit) << V(noDateLit) << g.w << g.h << M(s, v::allow_no_date);
    const CopyTarget target = BeginCopy(s, rendered, nullptr, look.Hash());
    // Nothing to draw into while the owner has no surface; the calendar above still renders, so
    // that a click finds its days.
    if (target == CopyTarget::Nowhere) {
        bi::draw_set_halign(s, 0);
        return;
    }
    const V x = DrawX(s), y = DrawY(s), wMin = M(s, v::w_min), hMin = M(s, v::h_min), accent = M(s, v::color_accent);
    const V date = M(s, v::date);
    bi::draw_set_colour(s, G(v::primary_inverse));
    const V text = Is(M(s, v::allow_no_date_value)) ? V(M(s, v::allow_no_date_text)) : FieldText(s, date);
    bi::draw_text(s, bi::floor(s, x + wMin / V(2)), bi::floor(s, y), text);
    bi::draw_set_colour(s, accent);
    bi::draw_line_width(s, x, y + hMin, x + wMin, y + hMin, 2);
    const V px = x - (g.w - wMin) / V(2), py = y + hMin + V(M(s, v::h_gap));
    if (open) {
        bi::draw_surface(s, M(s, v::surface), px, py);
        bi::draw_set_colour(s, accent);
        bi::draw_rectangle(s, px, py, px + g.w, py + g.h, true);
    }
    if (Is(M(s, v::allow_no_date)) && opened) {
        if (noDateLit) Highlight(s, px, py + g.h, px + g.w, py + g.h + g.row);
        bi::draw_set_colour(s, accent);
        bi::draw_rectangle(s, px, py + g.h, px + g.w, py + g.h + g.row, true);
        bi::draw_set_colour(s, G(v::primary_inverse));
        bi::draw_set_valign(s, 1);
        bi::draw_text(s, px + g.w / V(2), py + g.h + g.row / V(2), M(s, v::allow_no_date_text));
        bi::draw_set_valign(s, 0);
    }
    if (fieldLit) Highlight(s, x, y, x + wMin, y + hMin);
    bi::draw_set_halign(s, 0);
    EndCopy(s, target);
}
