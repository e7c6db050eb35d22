// The numeric stepper: a number with a box of two arrows at its right end. A press on the box's
// upper half adds `increment`, on its lower half subtracts it; holding repeats the step after
// 0.45 s, then eight times as fast. The number stays within its bounds.
#include "app/ui/Widget.h"

using namespace app;

namespace {
// The arrow box's hit square at the right end, every edge included.
bool OnArrows(const qf::Ctx& c) {
    const V x = M(c, v::x), w = M(c, v::w), h = M(c, v::h);
    return PointIn(MouseX(c), MouseY(c), x + w - h, M(c, v::y), h, h);
}
// A bound that is a number; one that is not (NaN, a text) bounds nothing.
bool Bound(const V& value) {
    const double n = Num(value);
    return n == n;
}
// One step up or down by the pointer's half of the box (the middle row counts as the upper half),
// then the bounds: the lower first, so crossed bounds give the upper one.
void Step(const qf::Ctx& c) {
    const V y = M(c, v::y), h = M(c, v::h), increment = M(c, v::increment);
    V number = M(c, v::number);
    const V low = M(c, v::number_min), high = M(c, v::number_max);
    if (!Bound(number)) number = Bound(low) ? low : V(0);
    if (Bound(increment)) number = MouseY(c) <= y + h / V(2) ? number + increment : number - increment;
    if (Bound(low)) number = bi::max(c, number, low);
    if (Bound(high)) number = bi::min(c, number, high);
    M(c, v::number) = number;
    M(c, v::change) = true;
}
V Face(const qf::Ctx& c) {
    const V number = M(c, v::number);
    if (Is(M(c, v::percent))) return number == V(-1) ? V("Not set") : bi::string(c, number) + V("%");
    if (Is(M(c, v::zero_is_not_graded)) && number == V(0)) return V("No grade");
    return bi::string(c, number);
}
} // namespace

QF_EVENT(ob_counter, Create, 0) {
    qf::Event s(__func__, self, other);
    const V e = G(v::event_height_max);
    M(s, v::readonly) = false;
    M(s, v::w) = V(4) * e;
    M(s, v::h) = e;
    M(s, v::number) = 0;
    M(s, v::number_min) = -1;
    M(s, v::number_max) = -1;
    M(s, v::color) = G(v::primary);
    M(s, v::color_accent) = G(v::accent);
    M(s, v::surface) = -1;
    M(s, v::update) = false;
    M(s, v::change) = false;
    M(s, v::hold_delay_initial) = 450000;
    M(s, v::hold_delay) = M(s, v::hold_delay_initial).get();
    M(s, v::hold_timer) = 0;
    M(s, v::draw_to_surface) = -4;
    M(s, v::draw_to_surface_x) = 0;
    M(s, v::draw_to_surface_y) = 0;
    M(s, v::increment) = 1;
    M(s, v::percent) = false;
    M(s, v::zero_is_not_graded) = false;
}

QF_EVENT(ob_counter, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    ForgetCopy(s);
}

// Global left pressed: a press on the arrows arms the hold, and steps at once when it lies inside
// the counter's owner too. A press under a dialog, or on a text field's pop-up menu, is not the
// counter's: it only disarms the hold, so that no repeat of an earlier hold steps the counter
// under the dialog or the menu's row.
QF_EVENT(ob_counter, Mouse, 53) {
    qf::Event s(__func__, self, other);
    M(s, v::hold_timer) = -1;
    M(s, v::hold_delay) = M(s, v::hold_delay_initial).get();
    if (DialogOpen(s) || PointerInContextMenu(s) || !OnArrows(s)) return;
    M(s, v::hold_timer) = bi::get_timer(s);
    if (MouseOver(s) && MouseInSurface(s)) {
        M(s, v::hold_timer) = bi::get_timer(s);
        M(s, v::hold_delay) = M(s, v::hold_delay_initial).get();
        Step(s);
        M(s, v::update) = true;
    }
}

// Global left held: the repeat, once the delay has passed and the pointer is on the arrows (off
// them the hold stays armed). An armed hold repeats whatever opened since its press.
QF_EVENT(ob_counter, Mouse, 50) {
    qf::Event s(__func__, self, other);
    const V timer = M(s, v::hold_timer);
    if (timer == V(-1)) return;
    if (!(timer + V(M(s, v::hold_delay)) < bi::get_timer(s))) return;
    if (!OnArrows(s)) return;
    M(s, v::hold_timer) = bi::get_timer(s);
    M(s, v::hold_delay) = V(M(s, v::hold_delay_initial)) / V(8);
    Step(s);
    M(s, v::update) = true;
}

QF_EVENT(ob_counter, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (!Drawable(s)) return;
    KeepSurface(s, true, false);
    const V w = M(s, v::w), h = M(s, v::h), accent = M(s, v::color_accent);
    const bool rendered = Is(M(s, v::update));
    if (rendered) {
        const V e = G(v::event_height_max), middle = w - h / V(2), arrow = e / V(5);
        const V ink = G(v::primary_inverse);
        bi::surface_set_target(s, M(s, v::surface));
        bi::draw_clear_alpha(s, M(s, v::color), 1);
        bi::draw_set_colour(s, bi::merge_colour(s, G(v::primary), G(v::accent), V(G(v::alpha_highlight)) * V(2)));
        bi::draw_rectangle(s, w - e, 0, w, h, false);
        bi::draw_set_colour(s, G(v::primary));
        bi::draw_line(s, w - e, h / V(2), w, h / V(2));
        bi::draw_set_colour(s, ink);
        const V up = h / V(4), down = V(3) * h / V(4);
        bi::draw_triangle(s, middle - arrow, up + arrow, middle + arrow, up + arrow, middle, up - arrow, false);
        bi::draw_triangle(s, middle - arrow, down - arrow, middle + arrow, down - arrow, middle, down + arrow, false);
        bi::draw_set_halign(s, 0);
        bi::draw_set_valign(s, 0);
        // The number in whatever font the drawing left current: the counter selects none.
        bi::draw_text(s, 0, 0, Face(s));
        bi::surface_reset_target(s);
        M(s, v::update) = false;
    }
    const bool lit = MouseOver(s) && MouseInSurface(s);
    const CopyTarget target = BeginCopy(s, rendered, nullptr, lit ? 1 : 0);
    if (target == CopyTarget::Nowhere) return;
    const V x = DrawX(s), y = DrawY(s);
    bi::draw_set_colour(s, accent);
    bi::draw_line_width(s, x, y + h, x + w, y + h, 2);
    bi::draw_surface(s, M(s, v::surface), x, y);
    if (lit) {
        bi::draw_set_alpha(s, G(v::alpha_highlight));
        bi::draw_rectangle(s, x, y, x + w, y + h, false);
        bi::draw_set_alpha(s, 1);
    }
    EndCopy(s, target);
}
