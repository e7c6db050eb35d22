// The light and dark themes' colours, and the darker colour of a selected event block.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_dark_mode) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const bool dark = Is(G(v::dark_mode));
    SetG(v::primary, dark ? 0x222222 : 0xFFFFFF);
    SetG(v::primary_inverse, dark ? bi::merge_colour(s, 0xFFFFFF, 0x808080, 0.25) : V(0));
    SetG(v::accent_saturation, 150);
    SetG(v::accent_value, dark ? 130 : 95);
    SetG(v::accent,
         bi::make_color_hsv(s, bi::color_get_hue(s, G(v::accent)), G(v::accent_saturation), G(v::accent_value)));
    SetG(v::blue, dark ? bi::merge_colour(s, 0xFF0000, 0xFFFFFF, 0.4) : V(0xFF0000));
    SetG(v::alpha_highlight, dark ? 0.2 : 0.1);
    // Only the dark theme blends the room's background; the light one leaves the blend as it is.
    if (dark) bi::layer_background_blend(s, bi::layer_background_get_id(s, "Background"), G(v::primary));
    return s.ret();
}

namespace {
// The colour's value lowered by (255 - its brightness) x k: dark colours darken more.
V Selected(qf::Script& s, const V& colour, double k) {
    const double r = bi::colour_get_red(s, colour).real();
    const double g = bi::colour_get_green(s, colour).real();
    const double b = bi::colour_get_blue(s, colour).real();
    V brightness = bi::sqrt(s, 0.299 * r * r + 0.587 * g * g + 0.114 * b * b);
    return bi::make_color_hsv(s, bi::color_get_hue(s, colour), bi::color_get_saturation(s, colour),
                              bi::color_get_value(s, colour) - (V(255) - brightness) * V(k));
}
} // namespace

QF_SCRIPT(sc_color_selected) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(Selected(s, s.arg(0), 0.3));
}

QF_SCRIPT(sc_color_selected_darker) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(Selected(s, s.arg(0), 0.6));
}
