// The push button: a centred label on a filled face, or a sprite stretched over it, rendered into
// a surface of its own every Draw (so the hover stays current) and copied into the room or into
// its owner's surface. A click sets `pressed`; the owner polls and clears it.
#include "app/ui/Widget.h"

using namespace app;

namespace {
// Hover, and room 8's extra rule that the pointer be inside the owner as well.
bool Pointed(const qf::Ctx& c) {
    return MouseOver(c) && (CurrentRoom(c) != V(RoomCourse) || MouseInSurface(c));
}
// Whether the button is one of the open dialog's own (drawn into its surface).
bool OfOpenDialog(const qf::Ctx& c) {
    const V owner = M(c, v::draw_to_surface);
    if (Exists(c, ob_window_statement)) return owner == Of(V(ob_window_statement), v::id);
    if (Exists(c, ob_window_question)) return owner == Of(V(ob_window_question), v::id);
    return false;
}
} // namespace

QF_EVENT(ob_button, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = G(v::default_button_width);
    M(s, v::h) = G(v::event_height_max) * V(2);
    M(s, v::text) = "";
    M(s, v::pressed) = false;
    M(s, v::color) = 1;
    M(s, v::color_background) = -1;
    M(s, v::highlight_color) = -1;
    M(s, v::outline) = -1;
    M(s, v::alpha) = 1;
    M(s, v::disabled) = false;
    M(s, v::image) = false;
    M(s, v::sprite) = -1;
    M(s, v::update) = true;
    M(s, v::surface) = -1;
    M(s, v::draw_to_surface) = -4;
    M(s, v::draw_to_surface_x) = 0;
    M(s, v::draw_to_surface_y) = 0;
    M(s, v::font) = G(v::font_button);
    M(s, v::draw_end) = false;
    M(s, v::version) = "";
}

QF_EVENT(ob_button, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
}

// Click: released over the button, pressed over it too; a click on a button is never the first
// half of a double click.
QF_EVENT(ob_button, Other, 21) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::disabled))) return;
    if (!MouseOver(s)) return;
    if (CurrentRoom(s) == V(RoomCourse) && !MouseInSurface(s)) return;
    const V g(ob_gestures);
    if (!PointIn(Of(g, v::start_pos_x), Of(g, v::start_pos_y), M(s, v::x), M(s, v::y), M(s, v::w), M(s, v::h))) return;
    SetOf(g, v::time_down, bi::get_timer(s));
    SetOf(g, v::event, -1);
    M(s, v::pressed) = true;
}

QF_EVENT(ob_button, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::disabled)) || !Drawable(s)) return;
    KeepSurface(s, false, true);
    const V w = M(s, v::w), h = M(s, v::h), color = M(s, v::color), alpha = M(s, v::alpha);
    if (Is(M(s, v::update))) {
        bi::surface_set_target(s, M(s, v::surface));
        const V background = M(s, v::color_background);
        bi::draw_clear(s, OrPrimary(background));
        const V primary = G(v::primary), highlight = G(v::alpha_highlight);
        if (Is(M(s, v::image))) {
            bi::draw_sprite_stretched_ext(s, M(s, v::sprite), -1, 0, 0, w, h, color, 1);
            if (Pointed(s) && !DialogOpen(s)) {
                const V over = M(s, v::highlight_color);
                bi::draw_set_colour(s, over == V(-1) ? color : over);
                bi::draw_set_alpha(s, highlight);
                bi::draw_rectangle(s, 0, 0, w, h, false);
                bi::draw_set_alpha(s, 1);
            }
        } else {
            const bool hovered = Pointed(s) && (OfOpenDialog(s) || !DialogOpen(s));
            const V base = background == V(-1) ? color : background;
            V fill;
            if (!hovered)
                fill = bi::merge_colour(s, primary, color, alpha);
            else if (color == primary)
                fill = bi::merge_colour(s, base, primary, alpha - V(2) * highlight);
            else
                fill = bi::merge_colour(s, base, primary, V(3) * highlight);
            bi::draw_set_colour(s, fill);
            bi::draw_set_alpha(s, 1);
            bi::draw_rectangle(s, 0, 0, w, h, false);
            bi::draw_set_halign(s, 1);
            bi::draw_set_valign(s, 1);
            bi::draw_set_colour(s, qf::CallScript(s, &qfl_Script_sc_text_color, color));
            bi::draw_set_font(s, M(s, v::font));
            bi::draw_text(s, bi::floor(s, w / V(2)), bi::floor(s, h / V(2)), M(s, v::text));
            bi::draw_set_font(s, G(v::font_main));
            bi::draw_set_halign(s, 0);
            bi::draw_set_valign(s, 0);
        }
        const V outline = M(s, v::outline);
        if (outline != V(-1)) {
            bi::draw_set_colour(s, outline);
            bi::draw_rectangle(s, 1, 1, w - V(2), h - V(2), true);
        }
        bi::surface_reset_target(s);
    }
    const CopyTarget target = BeginCopy(s);
    if (target == CopyTarget::Nowhere) return;
    bi::draw_set_alpha(s, alpha);
    bi::draw_surface(s, M(s, v::surface), DrawX(s), DrawY(s));
    bi::draw_set_alpha(s, 1);
    EndCopy(s, target);
}

QF_EVENT(ob_button, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::draw_end))) bi::event_perform(s, 8, 0);
}
