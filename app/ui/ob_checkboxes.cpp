// A row of independent toggles: boxes of side h from left to right, w_gap apart, each [state,
// label, colour], its label centred under it. A click toggles the box under the pointer and puts
// its index in `change`.
#include "app/ui/Widget.h"

using namespace app;

namespace {
// Box i of `boxes` when it is a whole one ([state, label, colour]); a damaged row has no box there.
bool Box(const V& boxes, int i, V& box) {
    box = At(boxes, i);
    return qf::Length(box) >= 3;
}
V Offset(const qf::Ctx& c, int i) {
    return V(i) * (V(M(c, v::h)) + V(M(c, v::w_gap)));
}
bool OverBox(const qf::Ctx& c, int i) {
    const V h = M(c, v::h);
    return PointerOver(c, V(M(c, v::x)) + Offset(c, i), h, M(c, v::y), h);
}
// The pointer may act on the row: not readonly, and inside its owner.
bool Open(const qf::Ctx& c) {
    return !Is(M(c, v::readonly)) && MouseInSurface(c);
}
} // namespace

QF_EVENT(ob_checkboxes, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::readonly) = false;
    V box = qf::NewArray();
    qf::SetIndex(box, 0, false);
    qf::SetIndex(box, 1, "");
    qf::SetIndex(box, 2, 0);
    V boxes = qf::NewArray();
    qf::SetIndex(boxes, 0, box);
    M(s, v::boxes) = boxes;
    M(s, v::w) = 300;
    M(s, v::h) = G(v::event_height_max);
    M(s, v::w_gap) = 5;
    M(s, v::alpha) = 1;
    M(s, v::change) = -1;
    M(s, v::update) = true;
    M(s, v::surface) = -1;
    M(s, v::draw_to_surface) = -4;
    M(s, v::draw_to_surface_x) = 0;
    M(s, v::draw_to_surface_y) = 0;
    M(s, v::color_background) = -1;
}

QF_EVENT(ob_checkboxes, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
}

// The lower index wins where squares touch. The click asks what the highlight asks: a readonly row,
// or one outside its owner's rectangle, does not toggle.
QF_EVENT(ob_checkboxes, Other, 21) {
    qf::Event s(__func__, self, other);
    if (!Open(s)) return;
    V boxes = M(s, v::boxes), box;
    for (int i = 0; i < qf::Length(boxes); ++i) {
        if (!Box(boxes, i, box) || !OverBox(s, i)) continue;
        qf::SetIndex(box, 0, !Is(At(box, 0)));
        M(s, v::change) = i;
        M(s, v::update) = true;
        return;
    }
}

QF_EVENT(ob_checkboxes, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V w = M(s, v::w), h = M(s, v::h);
    if (!Drawable(w, h)) return;
    KeepSurface(s, w, h, false, false);
    const V alpha = M(s, v::alpha), boxes = M(s, v::boxes);
    V box;
    if (Is(M(s, v::update))) {
        bi::surface_set_target(s, M(s, v::surface));
        bi::draw_clear(s, OrPrimary(M(s, v::color_background)));
        for (int i = 0; i < qf::Length(boxes); ++i) {
            if (!Box(boxes, i, box)) continue;
            const V o = Offset(s, i);
            bi::draw_set_colour(s, At(box, 2));
            bi::draw_rectangle(s, o + V(1), 1, o + h - V(1), h - V(1), true);
            if (Is(At(box, 0))) DrawTick(s, o, 0, h);
        }
        bi::surface_reset_target(s);
        M(s, v::update) = false;
    }
    CopyPlace place;
    const CopyTarget target = BeginCopy(s, true, &place);
    if (target == CopyTarget::Nowhere) return;
    const V& x = place.x;
    const V& y = place.y;
    bi::draw_set_alpha(s, alpha);
    bi::draw_surface(s, M(s, v::surface), x, y);
    bi::draw_set_halign(s, 1);
    // The row's fields and the theme's ink are read once (nothing in the loop writes them), and
    // whether the row is open is asked once, and only of a box under the pointer.
    const V gap = M(s, v::w_gap), left = M(s, v::x), top = M(s, v::y), ink = G(v::primary_inverse);
    int open = -1;
    for (int i = 0; i < qf::Length(boxes); ++i) {
        if (!Box(boxes, i, box)) continue;
        const V o = V(i) * (h + gap);
        bi::draw_set_colour(s, ink);
        bi::draw_text(s, x + (V(i) + V(0.5)) * h + V(i) * gap, y + h, At(box, 1));
        bi::draw_set_colour(s, At(box, 2));
        if (PointerOver(s, left + o, h, top, h) && (open < 0 ? (open = Open(s)) : open)) {
            bi::draw_set_alpha(s, G(v::alpha_highlight));
            bi::draw_rectangle(s, x + o + V(1), y + V(1), x + o + h - V(1), y + h - V(1), false);
            // Opaque from here on: the labels of the boxes after a lit one are drawn at alpha 1.
            bi::draw_set_alpha(s, 1);
        }
    }
    bi::draw_set_alpha(s, 1);
    bi::draw_set_halign(s, 0);
    EndCopy(s, target);
}
