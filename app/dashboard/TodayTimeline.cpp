// The today page's timelines: per student a titled band over the shown day's time range, the
// hours without school hatched, an hour scale and, on today, a marker at the time of day; per
// planned item and event a bar in its own lane, course work with the share of its tasks done
// tinted; the bar under the pointer becomes the panel's tooltip.
#include "app/dashboard/Dashboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace app;
using namespace app::dash;

namespace {
struct Block {
    double x1, y1, x2, y2, s, e, tmin, tmax;
};

// A lane's blocks as the minutes they take, for the first-fit search: a block placed in a lane
// keeps a tenth of a minute free at each end, so a block that begins when another ends shares
// its lane. Each lane is tested once per block (the result is the topmost free lane).
struct Lanes {
    std::vector<std::vector<std::pair<double, double>>> lanes;
    int Place(double s, double e) {
        const double lo = std::min(s, e), hi = std::max(s, e);
        for (std::size_t j = 0;; ++j) {
            if (j == lanes.size()) lanes.emplace_back();
            bool free = true;
            for (const auto& [a, b] : lanes[j])
                if (a <= hi && lo <= b) {
                    free = false;
                    break;
                }
            if (free) {
                const double a = s + 0.1, b = e - 0.1;
                lanes[j].push_back({std::min(a, b), std::max(a, b)});
                return static_cast<int>(j);
            }
        }
    }
};

double Slot(const qf::Ctx& c, const V& list, int k) {
    return Num(EntryOf(c, list, k));
}
// Whether slot k of an event's list is the shown day, by the runtime's rule for numbers (within
// 0.00001), as the page's data chose the event: a day stored with the date built-ins' half second
// is still that day, and its event is laid out at its own times rather than across the range.
bool OnShown(const qf::Ctx& c, const V& list, int k, const V& shown) {
    return EntryOf(c, list, k) == shown;
}

// The first day settings of an account, if it has any.
V SettingsOf(const V& settings, const V& key) {
    for (int i = 0; i < qf::Length(settings); ++i) {
        V entry = At(settings, i);
        if (qf::Length(entry) >= 5 && At(entry, 0) == key) return entry;
    }
    return V();
}

// Lines rising at 45 degrees every 10 pixels over an area; lines wholly outside the panel's
// width are not drawn (they would not show). The line of k is x + y = x0 + k, so only the k from
// top - x0 to panelW - x0 + bottom can reach the panel, and only those are walked: school times a
// fraction of a minute apart (a damaged preferences file) make an area billions of pixels wide.
void Hatch(qf::Script& s, double x0, double width, double top, double bottom, double panelW) {
    if (!std::isfinite(x0) || !std::isfinite(width) || x0 + width < 0 || x0 > panelW) return;
    const double first = top + 10 * std::max(0.0, std::ceil(-x0 / 10) - 1);
    const double last = panelW - x0 + bottom + 10;
    for (double k = first; k < bottom + width && k <= last; k += 10) {
        double ax, ay, bx, by;
        if (k - width < top) {
            ax = x0 + k - top, ay = top, bx = x0, by = k;
        } else if (k > bottom) {
            ax = x0 + width, ay = k - width, bx = x0 + k - bottom, by = bottom;
        } else {
            ax = x0 + width, ay = k - width, bx = x0, by = k;
        }
        if (std::max(ax, bx) < 0 || std::min(ax, bx) > panelW) continue;
        bi::draw_line(s, ax, ay, bx, by);
    }
}

// The hour scale below a group: ticks and labels at the whole hours that fit.
void HourScale(qf::Script& s, double tmin, double tmax, double P, double w, double Y1, double EMIN) {
    bi::draw_set_colour(s, bi::merge_colour(s, G(v::primary_inverse), G(v::primary), 0.5));
    bi::draw_set_font(s, G(v::font_main));
    const double h0 = std::ceil(tmin / 60), h1 = std::floor(tmax / 60);
    const double span = P * (h1 - h0) * 60;
    const double label = bi::string_width(s, " 12AM ").real();
    const double fit = label > 0 ? std::floor(span / label) : h1 - h0 + 1;
    const double fitting = std::min(fit, h1 - h0 + 1); // not a number when the range is not
    const int n = fitting >= 1 ? static_cast<int>(std::min(fitting, 1440.0)) : 0;
    double xl = (h0 * 60 - tmin) * P, t = h0 * 60;
    for (int k = 0; k < n; ++k) {
        const double xc = std::clamp(xl, 1.0, std::max(1.0, w - 1));
        bi::draw_line(s, xc, Y1, xc, Y1 + EMIN);
        bi::draw_set_halign(s, k == 0 ? 0 : (k == n - 1 && n > 1) ? 2 : 1);
        bi::draw_text(s, xc, Y1 + EMIN, bi::string(s, APP_CALL(sc_time_to_text, t)));
        bi::draw_set_halign(s, 0);
        if (n > 1) xl += span / (n - 1);
        t += 60;
    }
}
} // namespace

// sc_draw_dashboard_today(panel, y): lays out and draws the today panel from y on; answers the y
// below its content.
QF_SCRIPT(sc_draw_dashboard_today) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const double EMAX = Num(G(v::event_height_max)), EMIN = Num(G(v::event_height_min)), HM = Num(G(v::height_mid));
    const double w = Num(M(s, v::w)), h = Num(M(s, v::h));
    const V entries = M(s, v::today_array), settings = M(s, v::settings_array);
    const V shown = FieldOf(s, V(ob_dashboard), v::date_showing);
    M(s, v::area_drawn) = qf::NewArray();
    M(s, v::tooltip_array) = -1;
    const int count = qf::Length(entries);

    // Layout pass.
    double Y = Num(s.arg(1)), S = Num(G(v::school_start_time_default)), E = Num(G(v::school_end_time_default));
    if (Y != Y) Y = 0;
    std::vector<Block> blocks;
    V key = V(-1);
    double tmin = S, tmax = E, bottom = Y;
    Lanes lanes;
    for (int i = 0; i < count; ++i) {
        V entry = At(entries, i);
        V L = At(entry, 5);
        const int kind = static_cast<int>(Num(At(entry, 4)));
        if (At(entry, 0) != key) {
            key = At(entry, 0);
            V own = SettingsOf(settings, key);
            if (!own.undefined()) S = Num(At(own, 3)), E = Num(At(own, 4));
            Y = std::max(Y, bottom);
            if (i > 0) Y += HM + EMAX + EMIN;
            Y += EMAX + 5;
            tmin = S, tmax = E;
            for (int j = i; j < count && At(At(entries, j), 0) == key; ++j) {
                V other = At(entries, j);
                V l = At(other, 5);
                if (Num(At(other, 4)) == 0) {
                    if (SizeOf(s, l) >= 14)
                        tmin = std::min(tmin, Slot(s, l, 12)), tmax = std::max(tmax, Slot(s, l, 13));
                    continue;
                }
                const bool d0 = OnShown(s, l, 0, shown), d1 = OnShown(s, l, 1, shown);
                const double m0 = Slot(s, l, 2), m1 = Slot(s, l, 3);
                if (d0 && m0 > 0) tmin = std::min(tmin, m0);
                if (!d0 && d1) tmin = std::min(tmin, std::max(0.0, m1 - 60));
                if (d1 && m1 < 1439) tmax = std::max(tmax, m1);
                if (!d1 && d0) tmax = std::max(tmax, std::min(1439.0, m0 + 60));
            }
            // A range without length (school starting when it ends) is given an hour.
            if (!(tmax > tmin)) tmax = tmin + 60;
            lanes = Lanes();
        }
        const double R = tmax - tmin;
        double se, ee, left, width;
        if (kind == 0) {
            const bool timed = SizeOf(s, L) >= 14;
            se = timed ? Slot(s, L, 12) : tmin;
            ee = timed ? Slot(s, L, 13) : tmax;
            left = std::floor(((se - tmin) / R) * w);
            width = std::floor(w * ((ee - se) / R));
        } else {
            se = OnShown(s, L, 0, shown) ? Slot(s, L, 2) : 0;
            ee = OnShown(s, L, 1, shown) ? Slot(s, L, 3) : 1439;
            left = std::floor(((std::max(se, tmin) - tmin) / R) * w);
            width = std::floor(w * ((std::min(ee, tmax) - std::max(se, tmin)) / R));
        }
        const double top = Y + lanes.Place(se, ee) * (EMAX + 5);
        blocks.push_back({left, top, left + width, top + EMAX, se, ee, tmin, tmax});
        bottom = std::max(bottom, top + EMAX);
        Push(s, v::area_drawn, Array({left, top, left + width, top + EMAX, se, ee, tmin, tmax, i}));
    }

    // Drawing pass.
    V breaks = G(v::breaks), daysOff = G(v::weekday_off_default);
    const V rows = PanelRows(s);
    std::vector<std::array<double, 3>> markers;
    std::vector<V> surfaces;
    const double hatchAlpha = std::clamp(Num(G(v::alpha_highlight)) * 5, 0.0, 1.0);
    key = V(-1);
    for (int i = 0; i < count; ++i) {
        const Block& b = blocks[static_cast<std::size_t>(i)];
        V entry = At(entries, i);
        V L = At(entry, 5);
        const int kind = static_cast<int>(Num(At(entry, 4)));
        if (At(entry, 0) != key) {
            key = At(entry, 0);
            V own = SettingsOf(settings, key);
            if (!own.undefined()) breaks = At(own, 1), daysOff = At(own, 2), S = Num(At(own, 3)), E = Num(At(own, 4));
            // The group's range, its lanes' top and bottom, and its pixels per minute.
            const double t0 = b.tmin, t1 = b.tmax, Y0 = b.y1;
            double Y1 = b.y2;
            for (int j = i; j < count && At(At(entries, j), 0) == key; ++j)
                Y1 = std::max(Y1, blocks[static_cast<std::size_t>(j)].y2);
            const double P = w / (t1 - t0);
            // The student's name above the lanes.
            bi::draw_set_halign(s, 1);
            bi::draw_set_colour(s, G(v::primary_inverse));
            bi::draw_set_font(s, G(v::font_button_bold));
            V name = FieldOf(s, RecordAt(s, rows, static_cast<int>(Num(key))), v::name);
            bi::draw_text(s, std::floor(w / 2), std::floor(Y0 - EMAX - 5), name.undefined() ? V("") : name);
            bi::draw_set_font(s, G(v::font_main));
            bi::draw_set_halign(s, 0);
            // The hours without school hatched: the whole band on a day off.
            bi::draw_set_colour(s, G(v::accent));
            bi::draw_set_alpha(s, hatchAlpha);
            const int weekday = bi::date_get_weekday(s, shown).i32();
            if (weekday >= 0 && weekday < qf::Length(daysOff) && Is(At(daysOff, weekday))) {
                Hatch(s, 0, w, Y0, Y1, w);
            } else {
                std::vector<double> off = {S, E};
                for (int k = 0; k + 1 < qf::Length(breaks); k += 2) {
                    const double bs = Num(At(breaks, k)), be = Num(At(breaks, k + 1));
                    if (bs != bs || be != be) continue;
                    if (bs <= off.front())
                        off.front() = std::max(be, off.front());
                    else if (be >= t1)
                        off.back() = std::min(bs, off.back());
                    else
                        off.insert(off.end() - 1, {bs, be});
                }
                off.insert(off.begin(), 0);
                off.push_back(1440);
                const double G0 = std::ceil(t0 * P) + 2;
                for (std::size_t k = 0; k + 1 < off.size(); k += 2)
                    Hatch(s, off[k] * P - G0, (off[k + 1] - off[k]) * P, Y0, Y1, w);
            }
            // The band below the lanes.
            bi::draw_set_alpha(s, 1);
            bi::draw_set_colour(s, G(v::primary));
            bi::draw_rectangle(s, 0, Y1, w, h, false);
            // The marker at the time of day, on today only (as the day view has it): on another
            // day it would point at a moment that is not now. The clock is read once, so its
            // fields belong to one moment.
            if (G(v::today) - shown == V(0)) {
                V now = bi::date_current_datetime(s);
                const double f = bi::date_get_hour(s, now).real() / 24 + bi::date_get_minute(s, now).real() / 1440 +
                                 bi::date_get_second(s, now).real() / 86400 - t0 / 1440;
                markers.push_back({std::floor((w * f) * (1440 / (t1 - t0))), Y0, Y1 - 5});
            }
            // The separator below a group that more blocks follow.
            if (i + 1 < count) {
                bi::draw_set_colour(s, G(v::accent));
                const double ys = std::floor(Y1 + HM / 2) + EMAX + EMIN;
                bi::draw_line_width(s, 2 * HM, ys, w - 2 * HM, ys, 3);
            }
            // The hour scale.
            HourScale(s, t0, t1, P, w, Y1, EMIN);
        }
        // An event's arrows where it goes on beyond the range, and the bar's text.
        bool leftArrow = false, rightArrow = false;
        V text = "";
        if (kind == 0) {
            text = bi::string(s, EntryOf(s, L, 0));
        } else if (kind == 1 || kind == 2) {
            leftArrow = !(OnShown(s, L, 0, shown) && b.s >= b.tmin);
            rightArrow = !(OnShown(s, L, 1, shown) && b.e <= b.tmax);
            text = bi::string(s, EntryOf(s, L, 4));
        }
        // The bar.
        V colour = At(entry, 3);
        const double m = EMIN;
        bi::draw_set_colour(s, colour);
        if (leftArrow) bi::draw_triangle(s, b.x1, b.y1 + m, b.x1 + m, b.y1, b.x1 + m, b.y2, false);
        if (rightArrow) bi::draw_triangle(s, b.x2, b.y1 + m, b.x2 - m, b.y1, b.x2 - m, b.y2, false);
        bi::draw_rectangle(s, leftArrow ? b.x1 + m : b.x1, b.y1, rightArrow ? b.x2 - m : b.x2, b.y2, false);
        // Its text, kept inside the bar.
        bi::draw_set_colour(s, APP_CALL(sc_text_color, colour));
        V clipped = APP_CALL(sc_text_clip, text, b.x2 - b.x1 - 22);
        double tx = b.x1 + 11;
        if (leftArrow || rightArrow)
            tx = std::min(std::max(b.x1 + 11, 3.0), b.x2 - 11 - bi::string_width(s, clipped).real());
        bi::draw_text(s, tx, b.y1, clipped);
        // Course work: the share of its tasks done, tinted from the bar's left edge.
        if (kind == 0) {
            V done = At(entry, 7);
            int ticked = 0;
            for (int t = 0; t < qf::Length(done); ++t) ticked += Is(At(done, t)) ? 1 : 0;
            const double fr = qf::Length(done) > 0 ? double(ticked) / qf::Length(done) : 0;
            const double sw = (b.x2 - b.x1) * fr + 1;
            if (sw >= 1 && std::isfinite(sw) && EMAX + 1 >= 1) {
                V surface = bi::surface_create(s, sw, EMAX + 1);
                surfaces.push_back(surface);
                if (Is(bi::surface_exists(s, surface))) {
                    bi::surface_set_target(s, surface);
                    bi::draw_clear(s, bi::merge_colour(s, G(v::primary), colour, G(v::alpha_highlight)));
                    bi::draw_set_colour(s, G(v::primary_inverse));
                    bi::draw_text(s, 11, 0, clipped);
                    bi::surface_reset_target(s);
                    if (bi::surface_get_width(s, surface).real() > 1) bi::draw_surface(s, surface, b.x1, b.y1);
                }
            }
        }
    }
    // The gaps between bars, and the bar under the pointer as the tooltip (the last one hit).
    const double px = Num(M(s, v::x)), py = Num(M(s, v::y));
    const V mx = qf::BuiltinGet(s, v::mouse_x), my = qf::BuiltinGet(s, v::mouse_y);
    bi::draw_set_colour(s, G(v::primary));
    for (int i = 0; i < count; ++i) {
        const Block& b = blocks[static_cast<std::size_t>(i)];
        if (b.x2 < w) bi::draw_line(s, b.x2, b.y1 - 1, b.x2, b.y2);
        if (Is(bi::point_in_rectangle(s, mx, my, px + b.x1, py + b.y1, px + b.x2, py + b.y2)))
            M(s, v::tooltip_array) = At(entries, i);
    }
    // The markers over everything.
    bi::draw_set_colour(s, G(v::accent));
    for (const auto& [x, top, bot] : markers) {
        if (!std::isfinite(x)) continue;
        bi::draw_line_width(s, x, top - 5, x, bot + 6, 2);
        bi::draw_triangle(s, x - EMAX / 2, bot + 5 + EMAX, x + EMAX / 2, bot + 5 + EMAX, x, bot + 5, false);
    }
    // The bars' temporary surfaces freed.
    for (const V& surface : surfaces)
        if (Is(bi::surface_exists(s, surface))) bi::surface_free(s, surface);
    double last = Y;
    for (const Block& b : blocks) last = std::max(last, b.y2);
    return s.ret(V(last + EMAX + 5));
}
