// The value sliders: a knob dragged along a track sets a number between two bounds, in steps of a
// fraction of the track, shown as a percentage of 1 left of the track.
#include "app/ui/Controls.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Widget.h"

#include <cmath>

namespace app::co {
namespace {
// The fraction of the track that `value` lies at, or no number when the fields give no usable
// mapping (a width, span or step that is zero, negative or no number): such a slider keeps its
// value and draws its knob at its left end.
bool Usable(double w, double span, double increment) {
    return std::isfinite(w) && w > 0 && std::isfinite(span) && std::fabs(span) > 0.0001 && std::isfinite(increment) &&
           increment > 0;
}
// The percentage's text and the value it was made for: the text is drawn every frame and made
// again only when the value changes.
qf::Var percentText{"percent_text"}, percentOf{"percent_of"};
} // namespace

void SliderCreate(const qf::Ctx& c, const SliderLook& look) {
    const V row = G(app::v::event_height_max);
    M(c, app::v::y) = row;
    M(c, app::v::readonly) = false;
    M(c, v::color) = G(app::v::accent);
    M(c, app::v::w) = V(6) * row;
    M(c, app::v::h) = V(look.rows) * row;
    M(c, v::min_value) = 0.5;
    M(c, v::max_value) = 2.5;
    M(c, app::v::value) = 1;
    M(c, app::v::increment) = 0.05;
    M(c, app::v::change) = false;
    M(c, v::show_percent_on_left) = true;
    M(c, percentText) = "";
    M(c, percentOf) = "";
}

// A press inside the box (edges included) starts a drag, unless a dialog is open or the slider
// is read-only.
void SliderPress(const qf::Ctx& c) {
    if (DialogOpen(c) || PointerInContextMenu(c) || Is(M(c, app::v::readonly))) return;
    if (PointIn(MouseX(c), MouseY(c), M(c, app::v::x), M(c, app::v::y), M(c, app::v::w), M(c, app::v::h)))
        M(c, app::v::change) = true;
}

// The knob snaps to the step at or left of the pointer; only the pointer's x counts.
void SliderDrag(const qf::Ctx& c) {
    if (!Is(M(c, app::v::change))) return;
    const double w = Num(M(c, app::v::w)), low = Num(M(c, v::min_value)), high = Num(M(c, v::max_value));
    const double increment = Num(M(c, app::v::increment));
    if (!Usable(w, high - low, increment)) return;
    double t = (Num(MouseX(c)) - Num(M(c, app::v::x))) / w;
    t = std::fmin(std::fmax(t, 0.0), 1.0);
    t = std::floor(t / increment) * increment;
    M(c, app::v::value) = low + t * (high - low);
}

void SliderDraw(const qf::Ctx& c, const SliderLook& look) {
    const V x = M(c, app::v::x), y = M(c, app::v::y), w = M(c, app::v::w), h = M(c, app::v::h);
    const V middle = y + h / V(2);
    const double low = Num(M(c, v::min_value)), high = Num(M(c, v::max_value)), value = Num(M(c, app::v::value));
    app::bi::draw_set_colour(c, 0xC0C0C0);
    app::bi::draw_line_width(c, x, middle, x + w, middle, look.lineWidth);
    app::bi::draw_set_colour(c, M(c, v::color));
    const bool usable = Usable(Num(w), high - low, Num(M(c, app::v::increment)));
    const V knob = usable && std::isfinite(value) ? x + w * V((value - low) / (high - low)) : x;
    app::bi::draw_circle(c, knob, middle, look.radius, false);
    app::bi::draw_set_colour(c, G(app::v::primary_inverse));
    if (!Is(M(c, v::show_percent_on_left))) return;
    if (M(c, percentOf) != V(M(c, app::v::value))) {
        M(c, percentText) = app::bi::string(c, app::bi::round(c, V(value) * V(100))) + V("%");
        M(c, percentOf) = M(c, app::v::value);
    }
    // The horizontal alignment is the one in effect, left after every centred text.
    const V text = M(c, percentText), widest = app::Literal("100%");
    if (look.big) {
        app::bi::draw_set_font(c, G(app::v::font_button));
        app::bi::draw_set_valign(c, 1);
        app::bi::draw_text(c, x - app::bi::string_width(c, widest) - V(10), middle, text);
    } else {
        app::bi::draw_set_font(c, G(app::v::font_main));
        app::bi::draw_set_valign(c, 0);
        app::bi::draw_text(c, x - app::bi::string_width(c, widest) - V(10), y, text);
    }
    app::bi::draw_set_valign(c, 0);
    app::bi::draw_set_font(c, G(app::v::font_main));
}
} // namespace app::co
