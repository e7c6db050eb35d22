// The colour picker: a hue bar and, when the owner asks for it (`secondary_value` not -1), a
// value bar beneath it, each a gradient with a marker in the colour chosen so far. A press on the
// widget picks the bar under it (the upper half the hue), the held button moves that bar's number
// with the pointer, and the release ends it, saving the side panel's settings when its settings
// pop-up is open.
#include "app/ui/Widget.h"

using namespace app;

namespace {
// The track runs from d/2 to w - d/2; a track no longer than nothing maps nothing.
V Track(const qf::Ctx& c) {
    return V(M(c, v::w)) - V(M(c, v::d));
}
bool Positive(const V& n) {
    return Num(n) > 0;
}
// The pointer's place along the track, 0 at its start and 1 at its end (unclamped).
V Along(const qf::Ctx& c) {
    return (MouseX(c) - V(M(c, v::x)) - V(M(c, v::d)) / V(2)) / Track(c);
}
bool UpperHalf(const qf::Ctx& c) {
    return MouseY(c) <= V(M(c, v::y)) + V(M(c, v::h)) / V(2);
}
V Hsv(const qf::Ctx& c, const V& h, const V& s, const V& value) {
    return bi::make_color_hsv(c, h, s, value);
}

// One gradient bar between rows top and bottom with its end caps: colour(k) gives the colour at
// the k-th tenth.
template <class Colour> void Bar(const qf::Ctx& c, const V& top, const V& bottom, const V& middle, Colour colour) {
    const V x1 = V(M(c, v::d)) / V(2) + V(1), x2 = V(M(c, v::w)) - V(M(c, v::d)) / V(2) - V(1);
    const V radius = bi::ceil(c, V(M(c, v::h_bar)) / V(2)), segment = (x2 - x1) / V(10);
    bi::draw_circle_colour(c, bi::floor(c, x1), bi::floor(c, middle), radius, colour(0), colour(0), false);
    bi::draw_circle_colour(c, bi::floor(c, x2), bi::floor(c, middle), radius, colour(10), colour(10), false);
    for (int i = 0; i < 10; ++i) {
        const V left = colour(i), right = colour(i + 1);
        bi::draw_rectangle_colour(c, x1 + V(i) * segment, top, x1 + V(i + 1) * segment, bottom, left, right, right,
                                  left, false);
    }
}
void Marker(const qf::Ctx& c, const V& cx, const V& cy, bool highlighted) {
    const V half = V(M(c, v::d)) / V(2);
    bi::draw_set_colour(c, G(v::primary));
    bi::draw_circle(c, cx, cy, half + V(highlighted ? 2 : 1), false);
    bi::draw_set_colour(c, Hsv(c, M(c, v::hue), M(c, v::saturation), M(c, v::value)));
    bi::draw_circle(c, cx, cy, half, false);
}

void Render(const qf::Ctx& c) {
    const V w = M(c, v::w), h = M(c, v::h), hBar = M(c, v::h_bar), d = M(c, v::d);
    const V hue = M(c, v::hue), s = M(c, v::saturation), value = M(c, v::value), low = M(c, v::value_min);
    const bool over = MouseOver(c), upper = UpperHalf(c), two = M(c, v::secondary_value) != V(-1);
    const bool primary = Is(M(c, v::primary_change)), secondary = Is(M(c, v::secondary_change));
    const V track = Track(c);
    bi::surface_set_target(c, M(c, v::surface));
    bi::draw_clear(c, M(c, v::color_background));
    const V hueMiddle = hBar / V(2) + V(2);
    Bar(c, 2, hBar + V(2), hueMiddle, [&](int k) { return Hsv(c, V(25.5 * k), s, value); });
    // A track of no length keeps its markers at its start.
    const V hueAt = Positive(track) ? hue / V(255) * track : V(0);
    Marker(c, bi::floor(c, d / V(2) + hueAt), hueMiddle, primary || (!secondary && over && upper) || (!two && over));
    if (two) {
        const V span = V(255) - low, valueMiddle = h - hBar / V(2) - V(3);
        Bar(c, h - hBar - V(3), h - V(3), valueMiddle,
            [&](int k) { return Hsv(c, hue, 255, low + span / V(10) * V(k)); });
        const V valueAt = Positive(track) && Positive(span) ? (value - low) / span * track : V(0);
        Marker(c, bi::floor(c, d / V(2) + valueAt), valueMiddle, secondary || (!primary && over && !upper));
    }
    bi::surface_reset_target(c);
    M(c, v::update) = false;
    if (!over) M(c, v::hover) = false;
}
} // namespace

QF_EVENT(ob_color_picker, Create, 0) {
    qf::Event s(__func__, self, other);
    const V e = G(v::event_height_max);
    M(s, v::readonly) = false;
    M(s, v::color_background) = G(v::primary);
    M(s, v::secondary_value) = -1;
    M(s, v::primary_change) = false;
    M(s, v::secondary_change) = false;
    M(s, v::hue) = 0;
    M(s, v::saturation) = 255;
    M(s, v::value) = 255;
    M(s, v::value_min) = 75;
    M(s, v::w) = 300;
    M(s, v::h_bar) = e;
    M(s, v::h) = M(s, v::h_bar).get();
    M(s, v::d) = e + V(4);
    M(s, v::change) = false;
    M(s, v::alpha) = 1;
    M(s, v::selection_color) = -1;
    M(s, v::update) = true;
    M(s, v::hover) = false;
    M(s, v::surface) = bi::surface_create(s, 1, 1);
    M(s, v::draw_to_surface) = -4;
    M(s, v::draw_to_surface_x) = 0;
    M(s, v::draw_to_surface_y) = 0;
}

QF_EVENT(ob_color_picker, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    ForgetPicture(s);
    ForgetCopy(s);
}

QF_EVENT(ob_color_picker, Step, 0) {
    qf::Event s(__func__, self, other);
    if (MouseOver(s)) M(s, v::hover) = true;
}

// Global left pressed: a press on the widget (inside its owner, no dialog open) picks a bar.
QF_EVENT(ob_color_picker, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (DialogOpen(s) || PointerInContextMenu(s) || !MouseOver(s) || !MouseInSurface(s)) return;
    M(s, v::change) = true;
    if (M(s, v::secondary_value) == V(-1) || UpperHalf(s))
        M(s, v::primary_change) = true;
    else
        M(s, v::secondary_change) = true;
}

// Global left held: the picked bar's number follows the pointer along the track, wherever it is.
QF_EVENT(ob_color_picker, Mouse, 50) {
    qf::Event s(__func__, self, other);
    const bool track = Positive(Track(s));
    if (Is(M(s, v::primary_change)) && track) {
        M(s, v::hue) = bi::clamp(s, Along(s) * V(255), 0, 255);
        M(s, v::update) = true;
    }
    const V low = M(s, v::value_min);
    if (Is(M(s, v::secondary_change)) && track && Positive(V(255) - low)) {
        M(s, v::value) = bi::clamp(s, low + Along(s) * (V(255) - low), low, 255);
        M(s, v::update) = true;
    }
}

namespace {
// The selection ends; one that ends a choice made while a side-panel entry's settings are open
// saves the side panel's settings.
void EndChoice(const qf::Ctx& c) {
    qf::Ctx s = c;
    if (Is(M(s, v::change)) && Exists(s, ob_calendar_course_selector_settings)) APP_CALL(sc_save_ccs);
    M(s, v::change) = false;
    M(s, v::primary_change) = false;
    M(s, v::secondary_change) = false;
}
} // namespace

// Global left released: every release ends the selection. A click quicker than a frame (pressed
// and released since the last one) ends it only at the end of this frame's step: the owners read
// `change` in their Step, after the mouse events, and would otherwise never see the choice.
QF_EVENT(ob_color_picker, Mouse, 56) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::change)) && bi::mouse_check_button_pressed(s, 1).truthy()) return;
    EndChoice(s);
}

// End Step: the choice of a click quicker than a frame ends once the owners have seen it.
QF_EVENT(ob_color_picker, Step, 2) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::change)) && !bi::mouse_check_button(s, 1).truthy()) EndChoice(s);
}

QF_EVENT(ob_color_picker, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (!Drawable(s)) return;
    KeepSurface(s, false, true);
    // Under the pointer the bars light where it is: rendered again when it moved, not while it
    // rests; the copy goes into an owner when the face or the owner's picture changed.
    const bool over = MouseOver(s);
    PictureKey pointer;
    pointer << V(over) << M(s, v::primary_change) << M(s, v::secondary_change);
    if (over) pointer << MouseX(s) << MouseY(s);
    const bool moved = !SameKey(s, std::move(pointer));
    const bool rendered = Is(M(s, v::update)) || (Is(M(s, v::hover)) && moved);
    if (rendered) Render(s);
    const CopyTarget target = BeginCopy(s, rendered);
    if (target == CopyTarget::Nowhere) return;
    bi::draw_set_alpha(s, M(s, v::alpha));
    bi::draw_surface(s, M(s, v::surface), DrawX(s), DrawY(s));
    bi::draw_set_alpha(s, 1);
    EndCopy(s, target);
}
