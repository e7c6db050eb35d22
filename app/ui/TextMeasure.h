// Text helpers of the toolkit's scripts: the text of an argument that may not be one, and the
// longest front part of a text that fits a width.
#pragma once

#include "app/Planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace app {

// Of the theme's two text colours (its background colour and its text colour), the one that
// stands out more against `fill`, judged by the contrast of their relative luminances.
V ReadableOn(const V& fill);
// `colour`, or where it does not stand out against `fill` (a contrast below 3), that colour taken
// towards the theme colour that reads on the fill until it does: a mark drawn in a record's own
// colour keeps something of that colour and can be seen.
V LegibleOn(const qf::Ctx& c, const V& colour, const V& fill);

// A text argument: a string as it is, a number (or anything else) as its text, undefined as "".
inline V TextArg(const qf::Ctx& c, const V& value) {
    if (value.kind() == VALUE_STRING) return value;
    if (value.undefined()) return Literal("");
    return bi::string(c, value);
}

// floor(value): a number's floor in place, anything else through the built-in (and its report).
inline V FloorOf(const qf::Ctx& c, const V& value) {
    const double n = Num(value);
    return n == n ? V(std::floor(n)) : bi::floor(c, value);
}

// A width argument: a number, or NaN (which fits nothing and cuts nothing) for anything else.
inline V WidthArg(const V& value) {
    return V(Num(value));
}

// The longest length from 1 to `limit` for which `fits` holds, 0 when it does not hold for 1.
// Prefix widths never fall as the prefix grows, so the lengths are searched by doubling and then
// halving: the measured prefixes are never much longer than the answer, and each step measures
// one of them. A `guess` (the last answer, when a long word is cut into pieces) is tried first:
// when it and one more bracket the answer, two measures find it.
template <class Fits> int LongestFitBy(int limit, Fits fits, int guess = 0) {
    if (limit < 1) return 0;
    int lo = 0;         // fits (0 while 1 is not known to)
    int hi = limit + 1; // the first length known not to fit (limit + 1 while none is known)
    if (guess > 1 && guess <= limit) {
        if (!fits(guess)) {
            hi = guess;
        } else {
            if (guess == limit || !fits(guess + 1)) return guess;
            lo = guess + 1;
        }
    }
    if (lo == 0) {
        if (!fits(1)) return 0;
        lo = 1;
    }
    while (hi == limit + 1 && lo <= limit / 2) {
        if (fits(lo * 2))
            lo *= 2;
        else
            hi = lo * 2;
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

// The length of the longest front part of `text`, at most `limit` characters, whose width is no
// greater than `width`; 0 when not even one character fits.
inline int LongestFit(const qf::Ctx& c, const V& text, const V& width, int limit) {
    return LongestFitBy(limit, [&](int n) { return bi::string_width(c, bi::string_copy(c, text, 1, n)) <= width; });
}

// `text` without its last character, characters counted as string_length counts them: every byte
// that is not a continuation byte starts one. A loop that counts with string_length and cuts with
// this therefore ends, whatever bytes the text holds; string_copy steps by each lead byte's
// length instead, so on bytes that are not UTF-8 (a run of 0xE0) it keeps more than the count
// asks for and a text cut by it may never get shorter. On UTF-8 both agree.
inline V WithoutLastCharacter(const qf::Ctx& c, const V& text) {
    std::string bytes = Text(TextArg(c, text));
    std::size_t end = bytes.size();
    while (end > 0 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) --end;
    bytes.resize(end > 0 ? end - 1 : 0);
    return V(bytes.c_str());
}

constexpr double kNotFound = std::numeric_limits<double>::infinity();

// A position found by string_pos_ext (from `from`, inclusive), with "not found" as infinity so
// that the smallest of several wins.
inline double FindFrom(const qf::Ctx& c, const char* what, const V& text, double from) {
    const double at = bi::string_pos_ext(c, Literal(what), text, from).real();
    return at > 0 ? at : kNotFound;
}
// Where the next web address starts: the first "www.", "http://" or "https://".
inline double LinkStart(const qf::Ctx& c, const V& text, double from) {
    return std::min(
        {FindFrom(c, "www.", text, from), FindFrom(c, "http://", text, from), FindFrom(c, "https://", text, from)});
}

// string_copy, string_delete and the join of two texts, with their results kept between calls:
// a text drawn or laid out again every frame cuts and joins the same runs of the same strings.
V MemoCopy(const qf::Ctx& c, const V& text, const V& index, const V& count);
V MemoDelete(const qf::Ctx& c, const V& text, const V& index, const V& count);
V MemoJoin(const V& a, const V& b);

// The width of a label in `font`, measured once per font and text: the planner's fonts are assets
// that no script changes, so the same text in the same font always measures the same. The drawing
// font is left as it was. A value that is no string is measured every time.
double KeptWidth(const qf::Ctx& c, const V& font, const char* label);
V KeptWidth(const qf::Ctx& c, const V& font, const V& text);
// QF_KEPT_WIDTHS_OFF set: every kept header measure (the labels' widths, the hour labels, the
// week's day names, the clock's time of day, the selector's clipped name) is made again at every
// Draw, as before they were kept (to measure what keeping them saves).
bool KeptHeadersOff();

// Only a web address goes to the browser, and nothing that could be read as more than one
// argument: texts come from imported courses, feeds and other accounts.
bool SafeAddress(const std::string& address);
// Opens a safe address with url_open_ext, at most once per step: a text drawn twice in a frame
// (two panels, Draw and Draw End) still opens one tab per click.
void OpenOnce(const qf::Ctx& c, const V& address);
// The pointer against a rectangle, every edge inclusive, as the runtime compares numbers.
bool PointerOver(const qf::Ctx& c, const V& left, const V& width, const V& top, const V& height);

} // namespace app
