// The progress page's timelines: per student a header with the span of the student's courses, an
// "Overall" bar, and one bar per course on that span, stacked in lanes where spans overlap, with
// the partly-done days tinted, the fully-done days filled and a marker at today; and the box
// beside the pointer over a course bar with the course's name and dates.
#include "app/dashboard/Dashboard.h"
#include "app/ui/TextMeasure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace app;
using namespace app::dash;

namespace {
// A surface of at least one pixel each way, cleared to a colour, with a text drawn on it in the
// colour that reads on it; the caller frees it.
V FillSurface(qf::Script& s, double width, double height, const V& colour, double tx, double ty, const V& text) {
    // A size that is not a number also becomes 1 here, because std::max keeps its first argument
    // when the comparison fails; callers skip drawing a surface 1 pixel wide.
    V surface = bi::surface_create(s, std::max(1.0, width), std::max(1.0, height));
    // A surface that could not be made is handed back as it is, so callers test surface_exists
    // before drawing or freeing it.
    if (!Is(bi::surface_exists(s, surface))) return surface;
    bi::surface_set_target(s, surface);
    bi::draw_clear(s, colour);
    bi::draw_set_colour(s, APP_CALL(sc_text_color, colour));
    bi::draw_text(s, tx, ty, text);
    bi::surface_reset_target(s);
    return surface;
}

// Slot 1 of an entry is the student's row; a missing record gives "", which still compares as a
// name when entries are grouped.
V Username(const qf::Ctx& c, const V& rows, const V& entry) {
    V name = FieldOf(c, RecordAt(c, rows, static_cast<int>(Num(At(entry, 1)))), v::username);
    return name.undefined() ? V("") : name;
}

// True means no hover box: the settings object is open, sc_mouse answers no, or the course
// selector is shown in a room narrower than its limit.
bool Hidden(qf::Script& s) {
    if (Exists(s, ob_calendar_course_selector_settings)) return true;
    if (!Is(APP_CALL(sc_mouse))) return true;
    return Is(G(v::calendar_course_selector_show)) &&
           qf::BuiltinGet(s, v::room_width) < G(v::calendar_course_selector_show_room_width);
}

// A box beside the pointer, kept inside the room on the right and at the bottom.
void HoverBox(qf::Script& s, const V& text, const V& outline) {
    const double E = Num(G(v::event_height_max));
    const V mx = qf::BuiltinGet(s, v::mouse_x), my = qf::BuiltinGet(s, v::mouse_y);
    const double bw = std::min(bi::string_width(s, text).real() + 10, E * 25);
    // Measured with the same wrap width the text is drawn with below, so the box is as tall as the
    // wrapped lines.
    const double bh = bi::string_height_ext(s, text, -1, bw).real();
    // With the pointer at 950, a box 100 wide and a room of 1000, min(960, 900) puts the left edge
    // at 900.
    const double left = std::min(Num(mx) + 10, Num(qf::BuiltinGet(s, v::room_width)) - bw);
    const double top = std::min(Num(my) + 10, Num(qf::BuiltinGet(s, v::room_height)) - bh);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, left, top, left + bw, top + bh, false);
    bi::draw_set_colour(s, outline);
    bi::draw_rectangle(s, left, top, left + bw, top + bh, true);
    bi::draw_set_colour(s, G(v::primary_inverse));
    bi::draw_text_ext(s, left + 5, top, text, -1, bw);
}
} // namespace

// The hover box, by the same rule, for the grades page's rings.
namespace app::dash {
void DrawHoverBox(qf::Script& s, const V& text, const V& outline) {
    HoverBox(s, text, outline);
}
bool HoverHidden(qf::Script& s) {
    return Hidden(s);
}
} // namespace app::dash

// sc_draw_dashboard_progress(panel, y): draws the progress panel from y on; answers the y below.
QF_SCRIPT(sc_draw_dashboard_progress) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const double E = Num(G(v::event_height_max)), Mh = Num(G(v::height_mid)), w = Num(M(s, v::w));
    // Four parallel arrays, one index per course. The code below reads an entry as 0 the course
    // name, 1 the student's row, 2 the finished share, 3 the date the fill reaches and 4 the date
    // the tint reaches.
    const V entries = M(s, v::progress_array), starts = M(s, v::progress_start), ends = M(s, v::progress_end),
            colours = M(s, v::progress_color);
    const V rows = PanelRows(s);
    const V track = bi::merge_colour(s, G(v::primary), G(v::accent), G(v::alpha_highlight));
    bi::draw_set_halign(s, 0);
    // Rebuilt on each draw in panel coordinates; sc_draw_dashboard_progress_end reads it to find
    // the bar under the pointer.
    M(s, v::area_drawn) = qf::NewArray();
    std::vector<V> surfaces;
    std::vector<std::array<double, 4>> placed; // the bars of the running student's block
    double y = Num(s.arg(1));
    if (y != y) y = 0;
    std::string drawing;
    double D = INFINITY, I = 0, blockTop = 0;
    int lanes = 0;
    // The shortest array sets the count, so k is a valid index in all four.
    const int count = std::min({qf::Length(entries), qf::Length(starts), qf::Length(ends), qf::Length(colours)});
    for (int k = 0; k < count; ++k) {
        V entry = At(entries, k);
        const std::string user = Text(Username(s, rows, entry));
        V record = RecordAt(s, rows, static_cast<int>(Num(At(entry, 1))));
        // The k == 0 test is needed because drawing starts as "", which a first student without a
        // user name would match. Entries of one student must be adjacent, or the student gets a
        // second block. During a block y stays at the first lane, so the lanes are added here.
        if (k == 0 || user != drawing) {
            // A new student's header and Overall bar.
            y += (E + 5) * lanes;
            lanes = 0;
            drawing = user;
            placed.clear();
            D = INFINITY, I = 0;
            for (int j = k; j < count && Text(Username(s, rows, At(entries, j))) == user; ++j) {
                D = std::min(D, Num(At(starts, j)));
                I = std::max(I, Num(At(ends, j)));
            }
            if (k != 0) y += E;
            bi::draw_set_halign(s, 1);
            bi::draw_set_colour(s, G(v::primary_inverse));
            bi::draw_set_font(s, G(v::font_button_bold));
            V name = FieldOf(s, record, v::name);
            bi::draw_text(s, std::floor(w / 2), y, name.undefined() ? V("") : name);
            bi::draw_set_font(s, G(v::font_main));
            bi::draw_set_halign(s, 0);
            V first = APP_CALL(sc_date_to_text, D), last = APP_CALL(sc_date_to_text, I);
            bi::draw_text(s, 5, y, Cat(first, ", ", bi::string(s, bi::date_get_year(s, D))));
            bi::draw_set_halign(s, 2);
            bi::draw_text(s, w - 5, y, Cat(last, ", ", bi::string(s, bi::date_get_year(s, I))));
            bi::draw_set_halign(s, 1);
            y += E + 5;
            blockTop = y;
            bi::draw_set_colour(s, track);
            // Four slots and no course index, so the hover script passes over the Overall bar.
            Push(s, v::area_drawn, Array({5, y, w - 5, y + Mh}));
            placed.push_back({5, y, w - 5, y + Mh});
            bi::draw_rectangle(s, 5, y, w - 5, y + Mh, false);
            double sum = 0;
            int n = 0;
            for (int j = 0; j < count; ++j)
                if (At(At(entries, j), 1) == At(entry, 1)) sum += Num(At(At(entries, j), 2)), ++n;
            // Shares of 0.5 and 0.25 average 0.375 and show as 37%; rounding down keeps 100% for a
            // student who has really reached it.
            const double average = n > 0 ? sum / n : 0;
            V text = Cat("Overall ", bi::string(s, std::floor(average * 100)), "%");
            bi::draw_set_colour(s, G(v::primary_inverse));
            bi::draw_set_valign(s, 1);
            bi::draw_text(s, std::floor(5 + (w - 5) / 2), std::floor(y + Mh / 2), text);
            V colour = FieldOf(s, record, v::color);
            // The surface is drawn at x = 5, so its text falls on the text already on the track:
            // with w = 405 both centre on 205. The extra pixel makes zero progress 1 wide, which
            // the width test below leaves undrawn.
            V fill = FillSurface(s, (w - 10) * average + 1, Mh + 1, colour, std::floor((w - 5) / 2), std::floor(Mh / 2),
                                 text);
            // Reset after FillSurface, whose text relies on the middle alignment still being set.
            bi::draw_set_valign(s, 0);
            surfaces.push_back(fill);
            if (Is(bi::surface_exists(s, fill)) && bi::surface_get_width(s, fill).real() > 1)
                bi::draw_surface(s, fill, 5, y);
            y += Mh + 5;
        }
        // The course's bar.
        const double start = Num(At(starts, k)), end = Num(At(ends, k)), width = w - 10;
        const double left = std::floor(5 + (start - D) / (I - D) * width);
        const double barW = std::floor(width * (end - start) / (I - D));
        double top = y;
        // Bars that touch go to different lanes; a lane is E + 5 below the one before.
        for (bool moved = true; moved && std::isfinite(top) && std::isfinite(left) && std::isfinite(barW);) {
            moved = false;
            for (const auto& r : placed)
                if (left <= r[2] && r[0] <= left + barW && top <= r[3] && r[1] <= top + E) {
                    // After a move the search starts over, because the new lane may hold bars
                    // tested earlier. With E = 20 a bar at 135 ends at 155 and the next lane
                    // starts at 160, clear of it.
                    top += E + 5;
                    moved = true;
                    break;
                }
        }
        // With E = 20, a bar 50 below y is in the third lane; rounding absorbs small errors in the
        // division.
        lanes = std::max(lanes, static_cast<int>(std::round((top - y) / (E + 5))) + 1);
        // The fifth slot ties the area to its course and marks it as one that answers the pointer.
        Push(s, v::area_drawn, Array({left, top, left + barW, top + E, k}));
        placed.push_back({left, top, left + barW, top + E});
        bi::draw_set_colour(s, track);
        bi::draw_rectangle(s, left, top, left + barW, top + E, false);
        V courseColour = At(colours, k);
        // A course of no length gives 0/0, which std::max turns into 0, so nothing is tinted.
        const double p = std::max(0.0, (Num(At(entry, 4)) - start) / (end - start));
        if (p > 0) {
            bi::draw_set_colour(s, bi::merge_colour(s, G(v::primary), courseColour, 0.25));
            bi::draw_rectangle(s, left, top, left + barW * p, top + E, false);
        }
        const V percent = bi::string(s, std::floor(Num(At(entry, 2)) * 100));
        std::string name = Text(At(entry, 0));
        V text = Cat(V(name.c_str()), " ", percent, "%");
        while (bi::string_width(s, text).real() > barW - 10) {
            // Reached when the course had no name to begin with; a name used up by the shortening
            // leaves through the break below and keeps its dots.
            if (name.empty()) {
                text = Cat(percent, "%");
                break;
            }
            V shorter = WithoutLastCharacter(s, V(name.c_str()));
            name = Text(shorter);
            // Trimmed for display while name keeps its space: "Art History" cut to "Art " shows as
            // "Art... 40%".
            text = Cat(bi::string_trim(s, shorter), "... ", percent, "%");
            if (name.empty()) break;
        }
        bi::draw_set_colour(s, G(v::primary_inverse));
        bi::draw_set_halign(s, 1);
        bi::draw_text(s, std::floor(left + barW / 2), top, text);
        // Here the value comes first in std::max, so one that is not a number survives and the
        // isfinite test below replaces the surface with -1. A bar of 100 filled a quarter of the
        // way gives 26.
        const double fillW = std::max(barW * (Num(At(entry, 3)) - start) / (end - start), 0.0) + 1;
        V fill =
            std::isfinite(fillW) ? FillSurface(s, fillW, E + 1, courseColour, std::floor(barW / 2), 0, text) : V(-1);
        surfaces.push_back(fill);
        if (Is(bi::surface_exists(s, fill)) && bi::surface_get_width(s, fill).real() > 1)
            bi::draw_surface(s, fill, left, top);
        // The block closed with today's marker, and a separator before the next student.
        const bool lastOfStudent = k + 1 == count || Text(Username(s, rows, At(entries, k + 1))) != user;
        // The marker waits for the student's last course, when lanes has its final value.
        if (!lastOfStudent) continue;
        const double bottom = blockTop + (E + 5) * lanes;
        // Same scale as the bars: with D = 100, I = 200 and w = 410, a current date of 125 falls
        // at x = 105.
        const double todayX = std::floor(5 + (Num(bi::date_current_datetime(s)) - D) / (I - D) * (w - 10));
        bi::draw_set_colour(s, G(v::accent));
        if (std::isfinite(todayX)) {
            bi::draw_line_width(s, todayX, blockTop - 5, todayX, bottom + E + 6, 2);
            bi::draw_triangle(s, todayX - E / 2, bottom + 2 * E + 5, todayX + E / 2, bottom + 2 * E + 5, todayX,
                              bottom + E + 5, false);
        }
        if (k + 1 < count) {
            // The lanes are added by the next student's header. With E = 20, Mh = 30, two lanes
            // and blockTop = 100, the separator is at 210 and the next name at 230.
            y += Mh - 5;
            const double ys = std::floor(bottom + 2 * E + 5 + Mh / 2);
            bi::draw_line_width(s, 2 * Mh, ys, w - 2 * Mh, ys, 3);
        } else {
            // No further header will add the lanes, so the last block adds them itself before y is
            // returned.
            y += (E + 5) * lanes;
            y += E + 5;
        }
    }
    bi::draw_set_halign(s, 0);
    // Surfaces are not freed by leaving scope; without this loop each redraw would leave its own
    // behind. The -1 entries fail the test.
    for (const V& surface : surfaces)
        if (Is(bi::surface_exists(s, surface))) bi::surface_free(s, surface);
    return s.ret(V(y));
}

// sc_draw_dashboard_progress_end(): the box of the course bar under the pointer.
QF_SCRIPT(sc_draw_dashboard_progress_end) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (Hidden(s)) return s.ret();
    const V areas = M(s, v::area_drawn), entries = M(s, v::progress_array);
    const V starts = M(s, v::progress_start), ends = M(s, v::progress_end), colours = M(s, v::progress_color);
    const V mx = qf::BuiltinGet(s, v::mouse_x), my = qf::BuiltinGet(s, v::mouse_y);
    // Areas are stored relative to the panel and the pointer is in room coordinates, so the
    // panel's position is added.
    const double px = Num(M(s, v::x)), py = Num(M(s, v::y));
    for (int i = 0; i < qf::Length(areas); ++i) {
        V a = At(areas, i);
        if (qf::Length(a) != 5) continue;
        if (!Is(bi::point_in_rectangle(s, mx, my, px + Num(At(a, 0)), py + Num(At(a, 1)), px + Num(At(a, 2)),
                                       py + Num(At(a, 3)))))
            continue;
        const int k = static_cast<int>(Num(At(a, 4)));
        // The areas date from the last draw while the entries are read now, so the stored index is
        // checked before use.
        if (k < 0 || k >= qf::Length(entries)) return s.ret();
        V from = APP_CALL(sc_date_to_text, At(starts, k)), to = APP_CALL(sc_date_to_text, At(ends, k));
        HoverBox(s, Cat(bi::string(s, At(At(entries, k), 0)), "\n", "From ", from, " to ", to), At(colours, k));
        return s.ret();
    }
    return s.ret();
}
