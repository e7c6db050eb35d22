// The scrollbar of the scrolling panels: arrows, track and thumb with hold-repeat, and the wheel
// over its panel. A bar whose panel is gone does nothing; a bar is never armed for repeats until
// a press on it arms it, and a dialog stops what the held button does (the repeats and the
// thumb's drag) as it stops the presses.
#include "app/ui/Controls.h"
#include "app/ui/TextEntry.h"

namespace tv = app::te::v;
namespace tb = app::te::bi;
using namespace app;

namespace app::te {
namespace bar {
// The fields along the bar and across it: a vertical bar runs along y and its panel's height, a
// horizontal one (`vertical` false) along x and its panel's width, everything else mirrored.
struct Axis {
    const qf::Var *pos, *len, *mouse, *bar, *barLen, *start, *barStart, *total, *offset;
    const qf::Var *crossPos, *crossLen, *crossMouse;
};
const Axis kVertical{&tv::y,       &tv::h,           &tv::mouse_y,         &tv::bar_y,         &tv::bar_h,
                     &tv::y_start, &tv::bar_y_start, &tv::surface_total_h, &tv::draw_y_offset, &tv::x,
                     &tv::w,       &tv::mouse_x};
const Axis kHorizontal{&tv::x,
                       &tv::w,
                       &tv::mouse_x,
                       &tv::bar_x,
                       &tv::bar_w,
                       &tv::x_start,
                       &tv::bar_x_start,
                       &co::v::surface_total_w,
                       &co::v::draw_x_offset,
                       &tv::y,
                       &tv::h,
                       &tv::mouse_y};
const Axis& AxisOf(const qf::Ctx& c) {
    return FieldOr(F(c, tv::id), tv::vertical, true).truthy() ? kVertical : kHorizontal;
}
bool HasPanel(const qf::Ctx& c) {
    return Names(c, F(c, tv::parent_id));
}
V Total(const qf::Ctx& c) {
    return Num(FieldOr(F(c, tv::parent_id), *AxisOf(c).total, 0));
}
V Offset(const qf::Ctx& c) {
    return Num(FieldOr(F(c, tv::parent_id), *AxisOf(c).offset, 0));
}
void Layout(const qf::Ctx& c) {
    tb::event_user(c, 0);
}
// Writes the panel's offset, asks it to re-render and lays the bar out.
void SetOffset(const qf::Ctx& c, const V& offset) {
    SetOf(F(c, tv::parent_id), *AxisOf(c).offset, offset);
    SetOf(F(c, tv::parent_id), tv::update, true);
    Layout(c);
}
// A step by s pixels, positive towards the start of the content.
void Step(const qf::Ctx& c, const V& s) {
    const V len = F(c, *AxisOf(c).len);
    SetOffset(c, tb::floor(c, tb::clamp(c, Offset(c) + s, len - Total(c), 0)));
}
// The region under the pointer along the bar: 1 start arrow, 2 end arrow, 3 track before the
// thumb, 4 track after it, 5 the thumb; 0 for none (or the pointer beside the bar).
int Region(const qf::Ctx& c, bool thumb) {
    const Axis& a = AxisOf(c);
    const V across = Builtin(c, *a.crossMouse), along = Builtin(c, *a.mouse);
    const V cross = F(c, *a.crossPos), thick = F(c, *a.crossLen), pos = F(c, *a.pos), len = F(c, *a.len);
    const V barPos = F(c, *a.bar), barLen = F(c, *a.barLen);
    if (!(cross <= across && across <= cross + thick)) return 0;
    auto in = [&](const V& from, const V& to) { return from <= along && along <= to; };
    if (in(pos, pos + thick)) return 1;
    if (in(pos + len - thick, pos + len)) return 2;
    if (in(pos + V(20), pos + barPos + V(20))) return 3;
    if (in(pos + barPos + barLen + V(20), pos + len - V(20))) return 4;
    if (thumb && in(pos + barPos + V(20), pos + barPos + barLen + V(20))) return 5;
    return 0;
}
V StepOf(const qf::Ctx& c, int region) {
    const V page = V(F(c, *AxisOf(c).len)) - V(40);
    switch (region) {
        case 1:
            return G(tv::event_height_max);
        case 2:
            return -Num(G(tv::event_height_max));
        case 3:
            return page;
        default:
            return -Num(page);
    }
}
bool InRect(const V& px, const V& py, const V& x, const V& y, const V& w, const V& h) {
    return x <= px && px <= x + w && y <= py && py <= y + h;
}
// The wheel's exclusions and the panel test; true when the turn is this bar's.
bool WheelIsMine(const qf::Ctx& c, bool down) {
    const V mx = Builtin(c, tv::mouse_x), my = Builtin(c, tv::mouse_y);
    const V room = Builtin(c, tv::room);
    if ((down ? tb::instance_exists(c, ob_days).truthy() : room == V(RoomDays)) &&
        tb::instance_exists(c, ob_days).truthy()) {
        const V days = Of(V(ob_days), tv::id);
        if (InRect(mx, my, Of(days, tv::x), Of(days, tv::y), Of(days, tv::w), Of(days, tv::h))) return false;
    }
    if (tb::instance_exists(c, ob_calendar_course_selector).truthy() && Is(G(tv::calendar_course_selector_show))) {
        const V panel = Of(V(ob_calendar_course_selector), tv::id);
        if (F(c, tv::id) != FieldOr(panel, tv::scrollbar_id, -4)) {
            const V left = V(Of(panel, tv::x)) - V(5);
            if (left <= mx && mx <= left + V(G(tv::ob_calendar_course_selector_width)) + V(10) &&
                V(G(tv::event_height_max)) <= my && my <= Builtin(c, tv::room_height))
                return false;
        }
    }
    if (room == V(RoomCourse) && tb::instance_exists(c, ob_view_picker).truthy() &&
        FieldOr(Of(V(ob_view_picker), tv::id), tv::selection, -1) == V(0) &&
        tb::instance_exists(c, ob_course_editor).truthy()) {
        const V editor = Of(V(ob_course_editor), tv::id);
        const V list = FieldOr(editor, tv::list, V()), pickers = FieldOr(editor, tv::due_date_id, V());
        // A row with no picker, or an entry that names none, is skipped.
        for (int i = 0; i < qf::Length(list) && i < qf::Length(pickers); ++i) {
            const V picker = At(pickers, i);
            if (!Names(c, picker) || ObjectOf(picker) != ob_date_picker) continue;
            if (FieldOr(picker, tv::mode, 0) == V(1) && Is(FieldOr(picker, tv::mouse_hover, false))) return false;
        }
    }
    // The panel with the bar beside it (below it, for a horizontal bar).
    const Axis& a = AxisOf(c);
    const bool vertical = &a == &kVertical;
    const V panel = F(c, tv::parent_id);
    const V px = FieldOr(panel, tv::x, 0), py = FieldOr(panel, tv::y, 0);
    const V extraW = vertical ? V(F(c, tv::w)) : V(0), extraH = vertical ? V(0) : V(F(c, tv::h));
    if (!(px <= mx && mx <= px + V(FieldOr(panel, tv::w, 0)) + extraW)) return false;
    if (!(py <= my && my <= py + V(FieldOr(panel, tv::h, 0)) + extraH)) return false;
    return !down || Builtin(c, *a.mouse) >= V(F(c, *a.pos));
}
void Wheel(qf::Event& s, bool down) {
    if (!HasPanel(s) || !WheelIsMine(s, down)) return;
    const V step = V(3) * V(G(tv::event_height_max));
    Step(s, down ? V(-Num(step)) : step);
}
} // namespace bar
} // namespace app::te

QF_EVENT(ob_scrollbar, Create, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    F(s, tv::w) = 20;
    F(s, tv::h) = 20;
    F(s, tv::bar_x) = 0;
    F(s, tv::bar_y) = 0;
    F(s, tv::bar_h) = 40;
    F(s, tv::bar_w) = 40;
    F(s, tv::parent_id) = -4;
    F(s, tv::dragging) = false;
    F(s, tv::bar_x_start) = 0;
    F(s, tv::bar_y_start) = 0;
    F(s, tv::x_start) = 0;
    F(s, tv::y_start) = 0;
    F(s, tv::hold_delay_initial) = 450000;
    F(s, tv::hold_delay) = F(s, tv::hold_delay_initial);
    // Not armed: a bar made under a held button does not start repeating by itself.
    F(s, tv::hold_timer) = -1;
    F(s, tv::bar_show) = false;
    F(s, tv::vertical) = true;
    F(s, tv::color) = Is(G(tv::dark_mode)) ? tb::merge_colour(s, G(tv::primary), 16777215, 0.1) : G(tv::primary);
    F(s, tv::draw_end) = false;
}

QF_EVENT(ob_scrollbar, Other, 10) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (!bar::HasPanel(s)) return;
    const bar::Axis& a = bar::AxisOf(s);
    const V total = bar::Total(s), offset = bar::Offset(s), len = F(s, *a.len);
    if (total > len) {
        F(s, tv::bar_show) = true;
        F(s, *a.barLen) = tb::clamp(s, len / total * (len - V(40)), 25, len - V(40));
        const V barLen = F(s, *a.barLen);
        F(s, *a.bar) = tb::clamp(s, V(-Num(offset)) / (total - len) * (len - barLen - V(40)), 0, len - barLen - V(20));
    } else {
        F(s, tv::bar_show) = false;
    }
}

QF_EVENT(ob_scrollbar, Mouse, 53) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    // A press on an open pop-up menu's row is the menu's, also where the menu covers the bar.
    if (DialogOpen(s) || PointerInContextMenu(s)) return;
    F(s, tv::hold_timer) = -1;
    F(s, tv::hold_delay) = F(s, tv::hold_delay_initial);
    if (!bar::HasPanel(s)) return;
    const int region = bar::Region(s, true);
    if (region == 0) return;
    if (region == 5) {
        const bar::Axis& a = bar::AxisOf(s);
        F(s, tv::dragging) = true;
        F(s, *a.barStart) = F(s, *a.bar);
        F(s, *a.start) = Builtin(s, *a.mouse);
        return;
    }
    F(s, tv::hold_timer) = tb::get_timer(s);
    bar::Step(s, bar::StepOf(s, region));
}

QF_EVENT(ob_scrollbar, Mouse, 50) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (!bar::HasPanel(s) || DialogOpen(s)) return;
    if (Is(F(s, tv::dragging))) {
        const bar::Axis& a = bar::AxisOf(s);
        const V len = F(s, *a.len), barLen = F(s, *a.barLen), total = bar::Total(s);
        if (len == barLen + V(40)) {
            bar::SetOffset(s, 0);
            return;
        }
        const V p = Builtin(s, *a.mouse) - V(F(s, *a.start)) + V(F(s, *a.barStart));
        bar::SetOffset(s,
                       tb::floor(s, tb::clamp(s, V(-Num(p)) / (len - barLen - V(40)) * (total - len), len - total, 0)));
        return;
    }
    const V timer = F(s, tv::hold_timer);
    if (timer == V(-1) || !(timer + V(F(s, tv::hold_delay)) < tb::get_timer(s))) return;
    const int region = bar::Region(s, false);
    if (region == 0) return;
    F(s, tv::hold_timer) = tb::get_timer(s);
    F(s, tv::hold_delay) = V(F(s, tv::hold_delay_initial)) / V(8);
    bar::Step(s, bar::StepOf(s, region));
}

QF_EVENT(ob_scrollbar, Mouse, 56) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    F(s, tv::dragging) = false;
    F(s, tv::hold_timer) = -1;
}

QF_EVENT(ob_scrollbar, Mouse, 60) {
    qf::Event s(__func__, self, other);
    app::te::bar::Wheel(s, false);
}

QF_EVENT(ob_scrollbar, Mouse, 61) {
    qf::Event s(__func__, self, other);
    app::te::bar::Wheel(s, true);
}

namespace app::te::bar {
// The hover tests of the picture, every bound inclusive and reaching x + w, one past the fills'
// right corner. While the thumb is dragged it alone is lit, wherever the pointer is.
struct Lit {
    bool top = false, bottom = false, thumb = false;
};
// The bar's fields come from its Draw; mouse_y is read only for a pointer across the bar.
Lit Hover(const qf::Ctx& c, const V& x, const V& y, const V& w, const V& h, const V& barY, const V& barH) {
    const bool dragging = Is(F(c, tv::dragging));
    Lit lit;
    lit.thumb = dragging;
    const V mx = Builtin(c, tv::mouse_x);
    if (!(x <= mx && mx <= x + w)) return lit;
    const V my = Builtin(c, tv::mouse_y);
    auto along = [&](const V& from, const V& to) { return from <= my && my <= to; };
    lit.top = !dragging && along(y, y + w);
    lit.bottom = !dragging && along(y + h - V(20), y + h);
    lit.thumb = dragging || along(y + barY + V(21), y + barY + barH + V(19));
    return lit;
}
// Track, buttons and thumb filled, then outlined in the accent with the two arrow glyphs. Reads
// the fields only; leaves the colour at the accent and the alpha as it was.
void Draw(qf::Event& s) {
    const V x = F(s, tv::x), y = F(s, tv::y), w = F(s, tv::w), h = F(s, tv::h);
    // Only the vertical form has a picture; a horizontal bar scrolls its panel undrawn.
    if (!(Num(w) >= 1 && Num(h) >= 1) || !Is(F(s, tv::vertical))) return;
    const V accent = G(tv::accent), strength = G(tv::alpha_highlight), color = F(s, tv::color);
    const V track = tb::merge_colour(s, color, accent, strength);
    const V highlight = tb::merge_colour(s, color, accent, V(2) * strength);
    const V barY = F(s, tv::bar_y), barH = F(s, tv::bar_h);
    const Lit lit = Hover(s, x, y, w, h, barY, barH);
    const bool thumb = Is(F(s, tv::bar_show));
    const V left = x + V(1), right = x + w - V(1);
    const V topEnd = y + w - V(1), bottomStart = y + h - V(19), bottom = y + h - V(1);
    const V thumbTop = y + barY + V(21), thumbBottom = y + barY + barH + V(19);
    auto fill = [&](const V& colour, const V& top, const V& end, bool outline) {
        tb::draw_set_colour(s, colour);
        tb::draw_rectangle(s, left, top, right, end, outline);
    };
    fill(track, y + V(1), bottom, false);
    fill(lit.top ? highlight : color, y + V(1), topEnd, false);
    fill(lit.bottom ? highlight : color, bottomStart, bottom, false);
    if (thumb) fill(lit.thumb ? highlight : color, thumbTop, thumbBottom, false);
    fill(accent, y + V(1), topEnd, true);
    fill(accent, bottomStart, bottom, true);
    if (thumb) fill(accent, thumbTop, thumbBottom, true);
    const V mid = x + w / V(2), half = w / V(2);
    app::bi::draw_triangle(s, mid - V(5), y + half + V(5), mid + V(5), y + half + V(5), mid, y + half - V(5), false);
    app::bi::draw_triangle(s, mid - V(5), y + h - half - V(5), mid + V(5), y + h - half - V(5), mid,
                           y + h - half + V(5), false);
}
} // namespace app::te::bar

QF_EVENT(ob_scrollbar, Draw, 0) {
    qf::Event s(__func__, self, other);
    app::te::bar::Draw(s);
}

// Drawn whole once more, above every layer, when the owner asks for it.
QF_EVENT(ob_scrollbar, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (Is(app::te::F(s, tv::draw_end))) DrawAtEnd(s);
}
