// A label cut to the width of its block, and the theme's text colour for a background.
#include "app/ui/TextMeasure.h"

using namespace app;

// The longest front part that fits, with no ellipsis; "" when not even the first character fits.
QF_SCRIPT(sc_text_clip) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V text = TextArg(s, s.arg(0));
    V width = WidthArg(s.arg(1));
    if (!(bi::string_width(s, text) > width)) return s.ret(text);
    const int length = bi::string_length(s, text).i32();
    return s.ret(bi::string_copy(s, text, 1, LongestFit(s, text, width, length - 1)));
}

// The darker theme colour on a bright background (above 150), the lighter one otherwise.
QF_SCRIPT(sc_text_color) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V colour = s.arg(0);
    V brightness = V(0.299) * bi::colour_get_red(s, colour) + V(0.587) * bi::colour_get_green(s, colour) +
                   V(0.114) * bi::colour_get_blue(s, colour);
    const bool bright = brightness > V(150);
    if (Is(G(v::dark_mode))) return s.ret(bright ? G(v::primary) : G(v::primary_inverse));
    return s.ret(bright ? G(v::primary_inverse) : G(v::primary));
}
