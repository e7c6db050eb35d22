// The single toggle: an h x h box at the left with its label to the right. A click anywhere on it
// toggles `value` and raises `change`; the face is rendered into its own surface only when asked
// (`update`) and copied with the hover highlight over the box: into the room at each Draw, into
// an owner's surface when the face, the highlight or the owner's picture changed.
#include "app/ui/Widget.h"
#include "app/ui/TextMeasure.h"

using namespace app;

namespace {
// Whether the pointer may act on the checkbox: no dialog open; in the days room, right of the side
// panel, only the view's own checkbox, the event pop-up's two, or one over the lower day panel
// while no event is open; then not readonly and under the pointer, inside its owner too. Every
// part only reads, so the pointer is asked first: it is beside most checkboxes of a frame.
bool Admitted(const qf::Ctx& c) {
    if (Is(M(c, v::readonly)) || !MouseOver(c) || DialogOpen(c)) return false;
    const V id = SelfId(c);
    if (CurrentRoom(c) == V(RoomDays) && V(M(c, v::x)) > G(v::ob_calendar_course_selector_width) &&
        id != FieldOr(c, ob_calendar_event_details, v::all_day_id, -4) &&
        id != FieldOr(c, ob_calendar_event_details, v::calendar_type_id, -4)) {
        const bool own = id == FieldOr(c, ob_days, v::only_due_dates_id, -4);
        bool overBottom = false;
        if (!own && !Is(bi::instance_exists(c, FieldOr(c, ob_calendar_event_details, v::active_event, -4))) &&
            Exists(c, ob_days_bottom)) {
            const V b(ob_days_bottom);
            overBottom = PointerOver(c, Of(b, v::x), Of(b, v::w), Of(b, v::y), Of(b, v::h));
        }
        if (!own && !overBottom) return false;
    }
    return MouseInSurface(c);
}
} // namespace

QF_EVENT(ob_checkbox, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::readonly) = false;
    M(s, v::color) = G(v::primary_inverse);
    M(s, v::color_accent) = 0;
    M(s, v::color_background) = -1;
    M(s, v::background) = G(v::primary);
    M(s, v::value) = false;
    M(s, v::disabled) = false;
    M(s, v::text) = "";
    M(s, v::w) = 100;
    M(s, v::h) = G(v::event_height_max);
    M(s, v::font) = G(v::font_main);
    M(s, v::alpha) = 1;
    M(s, v::change) = false;
    M(s, v::update) = true;
    M(s, v::surface) = -1;
    M(s, v::draw_to_surface) = -4;
    M(s, v::draw_to_surface_x) = 0;
    M(s, v::draw_to_surface_y) = 0;
    M(s, v::draw_rule) = "";
    M(s, v::show_x) = false;
}

QF_EVENT(ob_checkbox, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    ForgetCopy(s);
}

QF_EVENT(ob_checkbox, Other, 21) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::disabled)) || !Admitted(s)) return;
    M(s, v::value) = !Is(M(s, v::value));
    M(s, v::change) = true;
    M(s, v::update) = true;
}

QF_EVENT(ob_checkbox, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::disabled))) return;
    const V w = M(s, v::w), h = M(s, v::h);
    // With the draw rule "draw_end" the face is drawn here and once more in Draw End, over what
    // the Draw pass drew after it.
    if (!Drawable(w, h)) return;
    KeepSurface(s, w, h, false, false);
    const V accent = M(s, v::color_accent), alpha = M(s, v::alpha);
    const bool rendered = Is(M(s, v::update));
    if (rendered) {
        bi::surface_set_target(s, M(s, v::surface));
        bi::draw_clear_alpha(s, M(s, v::background), 1);
        // The box's fill covers the square only, also when the widget is narrower than two boxes.
        bi::draw_set_colour(s, OrPrimary(M(s, v::color_background)));
        bi::draw_rectangle(s, 0, 0, h, h, false);
        bi::draw_set_colour(s, accent);
        bi::draw_rectangle(s, 1, 1, h - V(1), h - V(1), true);
        if (Is(M(s, v::show_x))) {
            bi::draw_set_colour(s, 0x808080);
            bi::draw_line_width(s, h * V(0.1), h * V(0.1), h * V(0.9), h * V(0.9), 3);
            bi::draw_line_width(s, h * V(0.9), h * V(0.1), h * V(0.1), h * V(0.9), 3);
        } else if (Is(M(s, v::value))) {
            DrawTick(s, 0, 0, h);
        }
        bi::draw_set_halign(s, 0);
        bi::draw_set_valign(s, 1);
        bi::draw_set_font(s, M(s, v::font));
        bi::draw_set_colour(s, M(s, v::color));
        bi::draw_text(s, bi::floor(s, h + V(5)), bi::floor(s, h / V(2)), M(s, v::text));
        bi::draw_set_font(s, G(v::font_main));
        bi::draw_set_valign(s, 0);
        bi::surface_reset_target(s);
        M(s, v::update) = false;
    }
    // The hover highlight is blended over the copy: a copy is made again when it comes or goes.
    const bool admitted = Admitted(s);
    CopyPlace place;
    const CopyTarget target = BeginCopy(s, rendered, &place, admitted ? 1 : 0);
    if (target == CopyTarget::Nowhere) return;
    const V& x = place.x;
    const V& y = place.y;
    bi::draw_set_alpha(s, alpha);
    bi::draw_surface(s, M(s, v::surface), x, y);
    if (admitted) {
        bi::draw_set_colour(s, accent);
        bi::draw_set_alpha(s, G(v::alpha_highlight));
        bi::draw_rectangle(s, x, y, x + h, y + h, false);
        bi::draw_set_alpha(s, alpha);
    }
    bi::draw_set_alpha(s, 1);
    EndCopy(s, target);
}

QF_EVENT(ob_checkbox, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (EndRule(M(s, v::draw_rule))) DrawAtEnd(s);
}
