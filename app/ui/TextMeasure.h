// Text helpers of the toolkit's scripts: the text of an argument that may not be one, and the
// longest front part of a text that fits a width.
#pragma once

#include "app/Planner.h"

#include <algorithm>
#include <limits>

namespace app {

// A text argument: a string as it is, a number (or anything else) as its text, undefined as "".
inline V TextArg(const qf::Ctx& c, const V& value) {
    if (value.kind() == VALUE_STRING) return value;
    if (value.undefined()) return V("");
    return bi::string(c, value);
}

// A width argument: a number, or NaN (which fits nothing and cuts nothing) for anything else.
inline V WidthArg(const V& value) {
    return V(Num(value));
}

// The length of the longest front part of `text`, at most `limit` characters, whose width is no
// greater than `width`; 0 when not even one character fits. Prefix widths never fall as the
// prefix grows, so the lengths are searched by doubling from 1 and then halving: the measured
// prefixes are never much longer than the answer, and each step measures one of them.
inline int LongestFit(const qf::Ctx& c, const V& text, const V& width, int limit) {
    auto fits = [&](int n) { return bi::string_width(c, bi::string_copy(c, text, 1, n)) <= width; };
    if (limit < 1 || !fits(1)) return 0;
    int lo = 1; // fits
    int hi = 2; // the first length not known to fit
    while (hi <= limit && fits(hi)) {
        lo = hi;
        hi *= 2;
    }
    if (hi > limit) {
        if (lo == limit) return lo;
        hi = limit + 1;
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

constexpr double kNotFound = std::numeric_limits<double>::infinity();

// A position found by string_pos_ext (from `from`, inclusive), with "not found" as infinity so
// that the smallest of several wins.
inline double FindFrom(const qf::Ctx& c, const char* what, const V& text, double from) {
    const double at = bi::string_pos_ext(c, what, text, from).real();
    return at > 0 ? at : kNotFound;
}
// Where the next web address starts: the first "www.", "http://" or "https://".
inline double LinkStart(const qf::Ctx& c, const V& text, double from) {
    return std::min(
        {FindFrom(c, "www.", text, from), FindFrom(c, "http://", text, from), FindFrom(c, "https://", text, from)});
}

// A text literal as one runtime string, made on first use and kept: a literal handed to a built-in
// would be a new runtime string at every call, and the drawing and layouts run every frame.
const V& Literal(const char* text);
// string_copy, string_delete and the join of two texts, with their results kept between calls:
// a text drawn or laid out again every frame cuts and joins the same runs of the same strings.
V MemoCopy(const qf::Ctx& c, const V& text, const V& index, const V& count);
V MemoDelete(const qf::Ctx& c, const V& text, const V& index, const V& count);
V MemoJoin(const V& a, const V& b);

// Only a web address goes to the browser, and nothing that could be read as more than one
// argument: texts come from imported courses, feeds and other accounts.
bool SafeAddress(const std::string& address);
// Opens a safe address with url_open_ext, at most once per step: a text drawn twice in a frame
// (two panels, Draw and Draw End) still opens one tab per click.
void OpenOnce(const qf::Ctx& c, const V& address);
// The pointer against a rectangle, every edge inclusive, as the runtime compares numbers.
bool PointerOver(const qf::Ctx& c, const V& left, const V& width, const V& top, const V& height);

} // namespace app
