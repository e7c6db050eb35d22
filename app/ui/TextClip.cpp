// A label cut to the width of its block, and the theme's text colour for a background.
#include "app/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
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

namespace {
// The widths kept, found by the font's number and then the label's text: a few dozen entries (the
// planner's fixed labels and tab captions, a few fonts); emptied should names made at run time ever
// fill it. Looked up by hash: every idle frame asks for dozens of them, and a search in a line
// compared the label with each entry's. Leaked, so that no static destructor runs after the
// runtime's end.
struct FontWidths {
    double font;
    std::unordered_map<std::string, double, TextHash, std::equal_to<>> widths;
};
constexpr std::size_t kMostKeptWidths = 256;
double WidthOf(const qf::Ctx& c, const V& font, const char* label, const V* text) {
    static auto& kept = *new std::vector<FontWidths>;
    static std::size_t count = 0;
    const double id = Num(font);
    const bool keep = id == id && !KeptHeadersOff();
    FontWidths* ofFont = nullptr;
    if (keep) {
        for (FontWidths& f : kept)
            if (f.font == id) {
                ofFont = &f;
                break;
            }
        if (ofFont) {
            const auto found = ofFont->widths.find(std::string_view(label));
            if (found != ofFont->widths.end()) return found->second;
        }
    }
    const V before = bi::draw_get_font(c);
    bi::draw_set_font(c, font);
    const double width = Num(bi::string_width(c, text ? *text : Literal(label)));
    bi::draw_set_font(c, before);
    if (!keep) return width;
    if (count >= kMostKeptWidths) {
        kept.clear();
        count = 0;
        ofFont = nullptr;
    }
    if (!ofFont) ofFont = &kept.emplace_back(FontWidths{id, {}});
    ofFont->widths.emplace(label, width);
    ++count;
    return width;
}
} // namespace

double app::KeptWidth(const qf::Ctx& c, const V& font, const char* label) {
    return WidthOf(c, font, label, nullptr);
}
V app::KeptWidth(const qf::Ctx& c, const V& font, const V& text) {
    if (text.kind() != VALUE_STRING) {
        const V before = bi::draw_get_font(c);
        bi::draw_set_font(c, font);
        const V width = bi::string_width(c, text);
        bi::draw_set_font(c, before);
        return width;
    }
    return V(WidthOf(c, font, text.text(), &text));
}
