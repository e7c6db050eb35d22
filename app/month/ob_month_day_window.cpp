// The pop-up list of one crowded day: a frame over the day's column with the day's number in its
// title bar and a close box. The day's bars lay their copies over it, and the window paints the
// day's course items over its frame (they have no Draw of their own), so it draws little else; it
// moves up and down by its title bar within its week row and the grid, and closes from its close
// box or a click outside it.
#include "app/month/Month.h"

#include "app/ui/Layout.h"
#include "app/ui/Widget.h"

#include <algorithm>

using namespace app;

namespace {
constexpr int kCloseHover = 200;

bool OverCloseBox(const qf::Ctx& c, const V& px, const V& py) {
    const V hm = G(v::height_mid), w = M(c, v::w);
    return PointIn(px, py, M(c, v::x) + w - hm, M(c, v::y), hm, hm);
}
bool PointerIn(const qf::Ctx& c, int object) {
    const V shown = Of(V(object), v::active_event);
    if (!Live(c, shown)) return false;
    qf::Ctx p = c;
    for (qf::With w(p, V(object)); w.next();)
        if (qf::CallScript(p, &qfl_Script_sc_mouse).truthy()) return true;
    return false;
}
void Close(qf::Event& s) {
    SetOf(V(ob_month), v::show_more, -1);
    bi::event_user(s, 0);
}
} // namespace

QF_EVENT(ob_month_day_window, Create, 0) {
    qf::Event s(__func__, self, other);
    qf::BuiltinSet(s, v::depth, qf::BuiltinGet(s, v::depth) - V(1));
    // The room makes the window before the grid (whose fields are not set yet then); the opener
    // and Draw give it its size.
    const bool grid = Exists(s, ob_month) && Is(bi::variable_instance_exists(s, V(ob_month), "h"));
    M(s, v::w) = grid ? Of(V(ob_month), v::w) / V(7) + V(10) : V(0);
    M(s, v::h) = grid ? Of(V(ob_month), v::h) / V(6) : V(0);
    M(s, v::color) = G(v::primary_inverse);
    M(s, v::title) = Of(V(ob_persistent), v::window_title);
    M(s, v::dragging) = false;
    M(s, v::y_offset) = 0;
    M(s, v::y_start) = 0;
}

QF_EVENT(ob_month_day_window, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (!Is(qf::BuiltinGet(s, v::visible)) || !Exists(s, ob_month)) return;
    M(s, v::w) = Of(V(ob_month), v::w) / V(7) + V(10);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h), hm = G(v::height_mid);
    const V colour = M(s, v::color);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x, y, x + w, y + h, false);
    bi::draw_set_colour(s, colour);
    bi::draw_rectangle(s, x, y, x + w, y + h, true);
    bi::draw_rectangle(s, x, y, x + w, y + hm, false);
    const V ink = qf::CallScript(s, &qfl_Script_sc_text_color, colour);
    bi::draw_set_colour(s, ink);
    bi::draw_set_valign(s, 1);
    bi::draw_set_halign(s, 0);
    bi::draw_set_font(s, G(v::font_button));
    bi::draw_text(s, x + V(5), y + hm / V(2), M(s, v::title));
    bi::draw_set_font(s, G(v::font_main));
    bi::draw_set_valign(s, 0);
    if (OverCloseBox(s, MouseX(s), MouseY(s))) {
        bi::draw_set_colour(s, kCloseHover);
        bi::draw_rectangle(s, x + w - hm, y, x + w, y + hm, false);
        bi::draw_set_colour(s, ink);
    }
    const V p = hm / V(4);
    bi::draw_line_width(s, x + w - hm + p, y + p, x + w - p, y + hm - p, 2);
    bi::draw_line_width(s, x + w - p, y + p, x + w - hm + p, y + hm - p, 2);
    month::PaintWindowItems();
}

// Close: hidden, and the bars' copies gone. Its callers set the grid's `show_more` themselves.
QF_EVENT(ob_month_day_window, Other, 10) {
    qf::Event s(__func__, self, other);
    if (Is(qf::BuiltinGet(s, v::visible))) SetOf(V(ob_persistent), v::ban_create_new_event, true);
    qf::BuiltinSet(s, v::visible, false);
    bi::instance_destroy(s, ob_month_calendar_event_day_window);
    if (Exists(s, ob_month)) SetOf(V(ob_month), v::update, true);
}

// A click in the close box closes the window; one outside it closes it unless every details
// pop-up that shows an item shows one of the window's items and holds the click.
QF_EVENT(ob_month_day_window, Other, 21) {
    qf::Event s(__func__, self, other);
    if (!Exists(s, ob_month)) return;
    if (OverCloseBox(s, MouseX(s), MouseY(s))) return Close(s);
    if (qf::CallScript(s, &qfl_Script_sc_mouse).truthy()) return;
    const V month(ob_month);
    bool close = false;
    const V event = Of(V(ob_calendar_event_details), v::active_event);
    if (Live(s, event)) {
        if (!PointerIn(s, ob_calendar_event_details)) close = true;
        const V from = Of(V(ob_calendar_event_details), v::opened_from);
        if (Live(s, from) && Of(from, v::object_index) == V(ob_month_calendar_event)) close = true;
    }
    const V item = Of(V(ob_course_event_details), v::active_event);
    if (Live(s, item)) {
        if (!PointerIn(s, ob_course_event_details)) close = true;
        if (Of(item, v::start_date) != Of(month, v::view_start_date) + Of(month, v::show_more)) close = true;
    }
    if (!Live(s, event) && !Live(s, item)) close = true;
    if (close) Close(s);
}

QF_EVENT(ob_month_day_window, Other, 23) {
    qf::Event s(__func__, self, other);
    const V g(ob_gestures);
    const V px = Of(g, v::start_pos_x), py = Of(g, v::start_pos_y), hm = G(v::height_mid);
    if (!PointIn(px, py, M(s, v::x), M(s, v::y), M(s, v::w) - hm, hm)) return;
    M(s, v::dragging) = true;
    M(s, v::y_offset) = py - M(s, v::y);
}

// Up and down only: over its own week row, and inside the grid.
QF_EVENT(ob_month_day_window, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::dragging)) || !Exists(s, ob_month)) return;
    const V month(ob_month);
    const V hm = G(v::height_mid), h = M(s, v::h), start = M(s, v::y_start);
    const V low = start + hm + Of(month, v::h) / V(6) - h - V(7), high = start + hm - V(7);
    // A range whose low end passes its high end gives the high end (a window taller than its row).
    auto clamp = [](double value, double lo, double hi) { return std::min(hi, std::max(lo, value)); };
    const double y = clamp(Num(MouseY(s) - M(s, v::y_offset)), Num(low), Num(high));
    M(s, v::y) = clamp(y, Num(Of(month, v::y)), Num(Of(month, v::y) + Of(month, v::h) - h));
}

QF_EVENT(ob_month_day_window, Other, 25) {
    qf::Event s(__func__, self, other);
    M(s, v::dragging) = false;
}

// A bar and its copy show hover together, whichever of the two is under the pointer.
QF_EVENT(ob_month_calendar_event_day_window, Step, 2) {
    qf::Event s(__func__, self, other);
    const V link = M(s, v::link_id);
    if (!Live(s, link)) return;
    if (Is(M(s, v::mouse_hover)))
        SetOf(link, v::mouse_hover, true);
    else if (Is(Of(link, v::mouse_hover)))
        M(s, v::mouse_hover) = true;
}

// The copy paints itself in front of the window; its grid bar's picture is in the grid's.
QF_EVENT(ob_month_calendar_event_day_window, Draw, 0) {
    qf::Event s(__func__, self, other);
    month::BarPaint(s);
}
