// The grades page: a ring chart of arcs clockwise from 12 o'clock with a label in its hole; per
// student a name, an "Average Grade" ring (or the one course's ring) and rows of course rings; and
// the box beside the pointer over a course ring with how many of its marked items are graded.
#include "app/dashboard/Dashboard.h"
#include "app/ui/TextMeasure.h"

#include "app/store/Store.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace app;
using namespace app::dash;

namespace {
// The point of the arcs' outer edge at angle a (degrees from 12 o'clock, clockwise).
double EdgeX(qf::Script& s, double r, double reach, double a) {
    return r + reach * bi::cos(s, bi::degtorad(s, a - 90)).real();
}
double EdgeY(qf::Script& s, double r, double reach, double a) {
    return r + reach * bi::sin(s, bi::degtorad(s, a - 90)).real();
}

void Label(qf::Script& s, const V& x, const V& y, const V& label) {
    bi::draw_set_colour(s, G(v::primary_inverse));
    bi::draw_set_font(s, G(v::font_button_bold));
    bi::draw_set_halign(s, 1);
    bi::draw_set_valign(s, 1);
    bi::draw_text(s, x, y, label);
    bi::draw_set_valign(s, 0);
    bi::draw_set_halign(s, 0);
    bi::draw_set_font(s, G(v::font_main));
}

// A grade as the rings show it: to one decimal, without one when it is whole.
V RingText(qf::Script& s, double grade) {
    V rounded = bi::round(s, grade * 10) / V(10);
    if (rounded == bi::floor(s, rounded)) return Cat(bi::string(s, rounded), "%");
    return Cat(bi::string_format(s, rounded, 1, 1), "%");
}

V StudentColour(qf::Script& s, const V& username) {
    V rows = PanelRows(s), colour = 0;
    for (int i = 0; i < qf::Length(rows); ++i) {
        V record = RecordAt(s, rows, i);
        if (FieldOf(s, record, v::username) == username) colour = FieldOf(s, record, v::color);
    }
    return colour;
}
} // namespace

// sc_draw_progress_circle(x, y, r, ends, colours, label): the ring drawn into the current target.
QF_SCRIPT(sc_draw_progress_circle) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V x = s.arg(0), y = s.arg(1), label = s.arg(5), ends = s.arg(3), colours = s.arg(4);
    const double r = Num(s.arg(2));
    // A ring less than a pixel across (or of no size at all) shows its label only.
    if (!(std::floor(r * 2) >= 1) || !std::isfinite(r)) {
        Label(s, x, y, label);
        return s.ret();
    }
    const double width = std::floor(r / 5), reach = r + width / 2;
    V surface = bi::surface_create(s, r * 2, r * 2);
    if (!Is(bi::surface_exists(s, surface))) {
        Label(s, x, y, label);
        return s.ret();
    }
    bi::surface_set_target(s, surface);
    bi::draw_clear(s, G(v::primary));
    double start = 0, end = 0;
    for (int i = 0; i < qf::Length(ends); ++i) {
        if (i < qf::Length(colours)) bi::draw_set_colour(s, At(colours, i));
        const double target = Num(At(ends, i)) * 360;
        if (!std::isfinite(target)) continue;
        // Only the last full turn of a sweep shows.
        end = std::max(end, target - 360);
        while (end < target) {
            start = end;
            end = std::min(start + 15, target);
            bi::draw_triangle(s, r, r, EdgeX(s, r, reach, start), EdgeY(s, r, reach, start), EdgeX(s, r, reach, end),
                              EdgeY(s, r, reach, end), false);
        }
    }
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_circle(s, r - 1, r - 1, r - width, false);
    bi::surface_reset_target(s);
    // The shader cuts the square surface to the disc of radius r. The index comes back as a
    // shader reference (-1 when the data file has none), which reads as no number.
    V shader = store::bi::asset_get_index(s, "sh_progress_circle");
    const bool cut = shader.kind() == VALUE_REF || Num(shader) >= 0;
    if (cut) bi::shader_set(s, shader);
    bi::draw_surface(s, surface, bi::floor(s, x - V(r)) + V(1), bi::floor(s, y - V(r)) + V(1));
    if (cut) bi::shader_reset(s);
    Label(s, x, y, label);
    bi::surface_free(s, surface);
    return s.ret();
}

// sc_draw_dashboard_grades(panel, y): draws the grades panel from y on; answers the y below.
QF_SCRIPT(sc_draw_dashboard_grades) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const double hm = Num(G(v::height_mid)), E = Num(G(v::event_height_max)), w = Num(M(s, v::w));
    const double avgR = hm * 2.5, courseR = hm * 2;
    const V grades = M(s, v::grades_array), users = M(s, v::grades_username), names = M(s, v::grades_name),
            courses = M(s, v::grades_course_name), colours = M(s, v::grades_color);
    const V track = bi::merge_colour(s, G(v::primary), G(v::accent), G(v::alpha_highlight));
    M(s, v::area_drawn) = qf::NewArray();
    double y = Num(s.arg(1));
    if (y != y) y = 0;
    const int N =
        std::min({qf::Length(grades), qf::Length(users), qf::Length(names), qf::Length(courses), qf::Length(colours)});
    std::vector<int> group;
    std::string previous;
    double top = 0;
    bool started = false;
    int rowCount = 0;
    auto close = [&] {
        double sum = 0;
        int counted = 0;
        for (int k : group)
            if (!(At(grades, k) == V(-1))) sum += Num(At(grades, k)), ++counted;
        double J = avgR;
        V label = "Average Grade";
        V colour = StudentColour(s, V(previous.c_str()));
        if (group.size() == 1) {
            const int k = group.front();
            J = courseR;
            label = At(courses, k);
            Push(s, v::area_drawn, Array({std::floor(w / 2), top + J, courseR, k}));
        }
        V text = counted == 0 ? V(J == avgR ? "No grades\nyet" : "No\ngrades\nyet") : RingText(s, sum / counted);
        const double value = counted == 0 ? __builtin_nan("") : sum / counted / 100;
        APP_CALL(sc_draw_progress_circle, std::floor(w / 2), top + J, J, Array({value, 1}), Array({colour, track}),
                 text);
        bi::draw_set_halign(s, 1);
        bi::draw_text(s, std::floor(w / 2), top + J * 2 + 5, label);
        bi::draw_set_halign(s, 0);
        y += (courseR * 2 + 5 + E + 5) * rowCount + J * 2 + 5 + E + 5;
        rowCount = 0;
    };
    for (int i = 0; i <= N; ++i) {
        const std::string user = i < N ? Text(At(users, i)) : "";
        if (started && user == previous) continue;
        if (!group.empty()) close();
        if (i == N) break;
        group.clear();
        previous = user;
        if (started) {
            bi::draw_set_colour(s, G(v::accent));
            bi::draw_line_width(s, hm * 2, std::floor(y + hm / 2), w - hm * 2, std::floor(y + hm / 2), 3);
            y += hm;
        }
        started = true;
        bi::draw_set_halign(s, 1);
        bi::draw_set_colour(s, G(v::primary_inverse));
        bi::draw_set_font(s, G(v::font_button_bold));
        bi::draw_text(s, std::floor(w / 2), y, At(names, i));
        bi::draw_set_font(s, G(v::font_main));
        bi::draw_set_halign(s, 0);
        y += E + 5;
        top = y;
        for (int k = i; k < N && Text(At(users, k)) == user; ++k)
            if (!(At(grades, k) == V(-2))) group.push_back(k);
        if (group.size() <= 1) continue;
        // Rows of course rings below the average ring.
        const int perRow = static_cast<int>(std::max(1.0, std::floor((w - 10) / (courseR * 2 + E * 2))));
        double D = top + avgR * 2 + 5 + E + 5 + courseR;
        for (std::size_t first = 0; first < group.size(); first += static_cast<std::size_t>(perRow)) {
            const std::size_t n = std::min(group.size() - first, static_cast<std::size_t>(perRow));
            const double gap = (w - 10 - n * courseR * 2) / (n + 1);
            double x = 0;
            for (std::size_t j = first; j < first + n; ++j) {
                const int k = group[j];
                x += gap;
                const double cx = std::floor(x + courseR);
                V text = RingText(s, Num(At(grades, k)));
                if (Text(text) == "-1%") text = "No\ngrades\nyet";
                Push(s, v::area_drawn, Array({cx, D, courseR, k}));
                APP_CALL(sc_draw_progress_circle, cx, D, courseR, Array({Num(At(grades, k)) / 100, 1}),
                         Array({At(colours, k), track}), text);
                bi::draw_set_halign(s, 1);
                V name = At(courses, k), label = name;
                while (bi::string_width(s, label).real() > courseR * 2 + gap - 10) {
                    name = WithoutLastCharacter(s, name);
                    label = Cat(bi::string_trim(s, name), "...");
                    if (Text(name).empty()) break;
                }
                bi::draw_text(s, cx, D + courseR + 5, label);
                bi::draw_set_halign(s, 0);
                x += courseR * 2;
            }
            D += courseR * 2 + 5 + E + 5;
            ++rowCount;
        }
    }
    return s.ret(V(y));
}

// sc_draw_dashboard_grades_end(): the box of the course ring under the pointer.
QF_SCRIPT(sc_draw_dashboard_grades_end) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (HoverHidden(s)) return s.ret();
    const V areas = M(s, v::area_drawn), courses = M(s, v::grades_course_name), counts = M(s, v::grades_count),
            colours = M(s, v::grades_color);
    const V mx = qf::BuiltinGet(s, v::mouse_x), my = qf::BuiltinGet(s, v::mouse_y);
    const double px = Num(M(s, v::x)), py = Num(M(s, v::y));
    for (int i = 0; i < qf::Length(areas); ++i) {
        V r = At(areas, i);
        if (qf::Length(r) < 4) continue;
        if (!Is(bi::point_in_circle(s, mx, my, px + Num(At(r, 0)), py + Num(At(r, 1)), At(r, 2)))) continue;
        const int k = static_cast<int>(Num(At(r, 3)));
        if (k < 0 || k >= qf::Length(courses) || k >= qf::Length(counts)) return s.ret();
        V count = At(counts, k);
        DrawHoverBox(s,
                     Cat(bi::string(s, At(courses, k)), "\n", bi::string(s, At(count, 0)), " out of ",
                         bi::string(s, At(count, 1)), " graded"),
                     At(colours, k));
        return s.ret();
    }
    return s.ret();
}
