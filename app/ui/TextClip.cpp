// A label cut to the width of its block, and the theme's text colour for a background.
#include "app/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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

namespace {
// The relative luminance of a 0xBBGGRR colour, from its channels taken back to linear light.
double Luminance(const V& colour) {
    const double n = Num(colour);
    const int c = n == n ? int(n) : 0;
    auto linear = [](int channel) {
        const double s = channel / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear((c >> 16) & 0xFF);
}
double Contrast(const V& a, const V& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

V app::ReadableOn(const V& fill) {
    const V background = G(v::primary), text = G(v::primary_inverse);
    return Contrast(background, fill) > Contrast(text, fill) ? background : text;
}

V app::LegibleOn(const qf::Ctx& c, const V& colour, const V& fill) {
    const V toward = ReadableOn(fill);
    V shown = colour;
    for (int step = 1; step <= 10 && Contrast(shown, fill) < 3; ++step)
        shown = bi::merge_colour(c, colour, toward, V(step / 10.0));
    return shown;
}

bool app::KeptHeadersOff() {
    static const bool off = std::getenv("QF_KEPT_WIDTHS_OFF") != nullptr;
    return off;
}

double app::KeptWidth(const qf::Ctx& c, const V& font, const char* label) {
    // Found by the label's address (a literal's stays put) and the font's number: a handful of
    // entries, looked through in a line. Leaked, so that no static destructor runs after the
    // runtime's end.
    struct Entry {
        const char* label;
        double font, width;
    };
    static auto& kept = *new std::vector<Entry>;
    const double id = Num(font);
    const bool keep = id == id && !KeptHeadersOff();
    if (keep)
        for (const Entry& e : kept)
            if (e.label == label && e.font == id) return e.width;
    const V before = bi::draw_get_font(c);
    bi::draw_set_font(c, font);
    const double width = Num(bi::string_width(c, Literal(label)));
    bi::draw_set_font(c, before);
    if (keep) kept.push_back({label, id, width});
    return width;
}
