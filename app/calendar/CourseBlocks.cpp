// A course work block of a day view drawn as day rows with time running left to right: its place
// in the row, and per work segment the left edge, the width and the text (title, description,
// length in words, mark weight) wrapped to the segment and trimmed to the block's height.
#include "app/Planner.h"
#include "app/ui/TextMeasure.h"

#include <cmath>
#include <string>

using namespace app;

namespace {
// The segment's length in words, as the duration text words it.
std::string DurationWords(double minutes) {
    const long long m = static_cast<long long>(std::floor(minutes));
    const long long hours = m / 60, rest = m % 60;
    std::string h, r;
    if (hours > 0) h = hours == 1 ? "1 hour" : std::to_string(hours) + " hours";
    if (rest > 0) r = rest == 1 ? "1 minute" : std::to_string(rest) + " minutes";
    return h + (!h.empty() && !r.empty() ? " and " : "") + r;
}
} // namespace

QF_SCRIPT(sc_ob_day_course_process_drawing) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V days = V(ob_days);
    M(s, v::draw_y) = V(std::floor((Of(days, v::header_h) +
                                    Of(days, v::day_h) * (M(s, v::start_date).get() - Of(days, v::view_start_date)))
                                       .real())) +
                      V(2);
    M(s, v::draw_x) = 0;
    const double lane = (G(v::event_height_min) + V(2)).real();
    const double lanes = std::min(std::floor(std::floor(Of(days, v::day_h).real() - 2) / lane), 8.0);
    const V height = V(std::floor(lane) * lanes - 2);
    M(s, v::draw_h) = height;
    M(s, v::w) = 0;
    const V minuteW = Of(days, v::minute_w);
    V times = M(s, v::time_array);
    const int count = APP_CALL(sc_array_length, times).i32();
    for (int i = 0; i < count; i += 2) {
        const int k = i / 2;
        const V start = At(times, i), end = At(times, i + 1);
        V x = M(s, v::draw_x), w = M(s, v::w), t = M(s, v::draw_t);
        qf::SetIndex(x, k, V(std::floor((minuteW * start).real())));
        const V width = V(std::floor((minuteW * (end - start)).real()));
        qf::SetIndex(w, k, width);
        M(s, v::draw_x) = x;
        M(s, v::w) = w;
        V text = M(s, v::title);
        const V description = M(s, v::description);
        if (description != V("")) text = Cat(text, "\n\"", description, "\"");
        V item = At(Of(M(s, v::course), v::course_content), M(s, v::course_item).get().i32());
        text =
            Cat(text, "\n", DurationWords((end - start).real()).c_str(), "\nMark weight: ", bi::string(s, At(item, 4)));
        APP_CALL(sc_text_multiline, text, width - V(6), true);
        V lines = M(s, v::line);
        std::string joined;
        for (int n = 0; n < qf::Length(lines); ++n) joined += (n ? "\n" : "") + Text(At(At(lines, n), 0));
        V shown = V(joined.c_str());
        if (bi::string_width(s, shown) > width - V(6)) shown = "";
        // A row too low for even the empty text ends the trimming there.
        while (shown != V("") && bi::string_height(s, shown) - V(2) > height) shown = WithoutLastCharacter(s, shown);
        qf::SetIndex(t, k, shown);
        M(s, v::draw_t) = t;
    }
    M(s, v::draw_order) = 0;
    return s.ret();
}
