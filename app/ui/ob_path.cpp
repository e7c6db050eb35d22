// The skew curve editor: a smooth open curve through at most ten points over the graph's width.
// A press on the curve adds a point and grabs it, a press on a handle grabs it, a drag moves it
// (end points only up and down, inner points no nearer than 14 pixels to their neighbours), a
// double click puts it back on the middle line, and a release right of the graph deletes it.
// The grid holds the points (x from the left edge, -1 for a free row; y from the middle line);
// the path is rebuilt from the used rows whenever the grid changes.
#include "app/ui/Controls.h"
#include "app/ui/TextEntry.h"
#include "app/ui/Widget.h"
#include "app/ui/TextMeasure.h"

#include <cmath>

using namespace app;
namespace tv = app::te::v;
namespace tb = app::te::bi;
namespace cv = app::co::v;
namespace cb = app::co::bi;

namespace {
int Rows(const qf::Ctx& c) {
    return V(M(c, cv::points_max)).i32();
}
V Grid(const qf::Ctx& c) {
    return M(c, cv::points);
}
V Px(const qf::Ctx& c, int row) {
    return app::bi::ds_grid_get(c, Grid(c), 0, row);
}
V Py(const qf::Ctx& c, int row) {
    return app::bi::ds_grid_get(c, Grid(c), 1, row);
}
bool Used(const qf::Ctx& c, int row) {
    return Px(c, row) != V(-1);
}
void Build(const qf::Ctx& c) {
    tb::event_user(c, 0);
}
V Path(const qf::Ctx& c) {
    return M(c, cv::path);
}
int PathCount(const qf::Ctx& c) {
    return cb::path_get_number(c, Path(c)).i32();
}
V Middle(const qf::Ctx& c) {
    return V(M(c, tv::y)) + V(M(c, tv::h)) / V(2);
}
// The first path index whose x is `px` (within the comparison tolerance), or -1.
int PathIndexAt(const qf::Ctx& c, const V& px) {
    for (int j = 0; j < PathCount(c); ++j)
        if (cb::path_get_point_x(c, Path(c), j) == px) return j;
    return -1;
}
// The first used row whose handle centre lies within `reach` of the pointer, or -1.
int RowNear(const qf::Ctx& c, const V& reach) {
    const V mx = MouseX(c), my = MouseY(c), x = M(c, tv::x), middle = Middle(c);
    for (int i = 0; i < Rows(c); ++i)
        if (Used(c, i) && app::bi::point_distance(c, x + Px(c, i), middle + Py(c, i), mx, my) <= reach) return i;
    return -1;
}
// The curve's y at the graph's x `gx`: the position along the path whose x is gx, found by
// bisection (the path's x rises along it, the grid being sorted), so that a steep curve is read
// where it passes above the pointer and not at the fraction of its length.
V CurveYAt(const qf::Ctx& c, double gx) {
    double low = 0, high = 1;
    for (int step = 0; step < 60; ++step) {
        const double mid = (low + high) / 2;
        const double at = Num(cb::path_get_x(c, Path(c), mid));
        if (std::fabs(at - gx) <= 0.01) {
            low = high = mid;
            break;
        }
        (at < gx ? low : high) = mid;
    }
    return cb::path_get_y(c, Path(c), (low + high) / 2);
}
// Whether a press at the pointer would add a point: near the curve, no point within r across, a
// free row. Gives the curve's y there.
bool CanAdd(const qf::Ctx& c, V& curveY) {
    const V r = V(M(c, cv::radius)) + V(2);
    const V gx = MouseX(c) - V(M(c, tv::x));
    curveY = CurveYAt(c, Num(gx));
    if (!(app::bi::abs(c, Middle(c) + curveY - MouseY(c)) < r)) return false;
    bool free = false;
    for (int i = 0; i < Rows(c); ++i) {
        if (!Used(c, i)) {
            free = true;
            continue;
        }
        if (app::bi::abs(c, gx - Px(c, i)) <= r) return false;
    }
    return free;
}
// The point follows the pointer's movement since the press that the gestures recorded.
void GrabSetUp(const qf::Ctx& c) {
    const V selected = M(c, cv::selected);
    const V startX = FieldOr(c, ob_gestures, cv::start_pos_x, MouseX(c));
    const V startY = FieldOr(c, ob_gestures, cv::start_pos_y, MouseY(c));
    M(c, cv::x_offset) = startX - cb::path_get_point_x(c, Path(c), selected);
    M(c, cv::y_offset) = startY - cb::path_get_point_y(c, Path(c), selected);
    const int row = V(M(c, tv::dragging)).i32();
    const V gap = V(2) * (V(M(c, cv::radius)) + V(1));
    M(c, cv::min_x) = 0;
    for (int k = row - 1; k >= 0; --k)
        if (Used(c, k)) {
            M(c, cv::min_x) = Px(c, k) + gap;
            break;
        }
    M(c, cv::max_x) = M(c, tv::w);
    for (int k = row + 1; k < Rows(c); ++k)
        if (Used(c, k)) {
            M(c, cv::max_x) = Px(c, k) - gap;
            break;
        }
}
void Rings(const qf::Ctx& c, const V& cx, const V& cy, const V& radius) {
    for (double k = 0; k < 2; k += 0.6) tb::draw_circle(c, cx, cy, radius + V(k), true);
}
} // namespace

namespace app::co {
void PathFill(const qf::Ctx& c, const V& curve) {
    const int rows = Rows(c);
    const V grid = Grid(c);
    for (int i = 0; i < rows; ++i) {
        cb::ds_grid_set(c, grid, 0, i, -1);
        cb::ds_grid_set(c, grid, 1, i, 0);
    }
    const int n = std::min(qf::Length(curve), rows);
    bool usable = curve.kind() == VALUE_ARRAY && n >= 2;
    double previous = -INFINITY;
    for (int i = 0; usable && i < n; ++i) {
        const V pair = At(curve, i);
        usable = pair.kind() == VALUE_ARRAY && qf::Length(pair) >= 2 && At(pair, 0).kind() == VALUE_REAL &&
                 At(pair, 1).kind() == VALUE_REAL && std::isfinite(Num(At(pair, 0))) &&
                 std::isfinite(Num(At(pair, 1))) && Num(At(pair, 0)) > previous;
        if (usable) previous = Num(At(pair, 0));
    }
    const V w = M(c, tv::w);
    if (usable && previous > 0) {
        for (int i = 0; i < n; ++i) {
            const V pair = At(curve, i);
            cb::ds_grid_set(c, grid, 0, i, At(pair, 0) * w / V(previous));
            cb::ds_grid_set(c, grid, 1, i, At(pair, 1));
        }
    } else {
        cb::ds_grid_set(c, grid, 0, 0, 0);
        cb::ds_grid_set(c, grid, 0, rows - 1, w);
    }
    Build(c);
}
} // namespace app::co

QF_EVENT(ob_path, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, cv::path) = cb::path_add(s);
    // Smooth, open, precision 2: the form the scheduler builds its own copies of the curves in.
    qf::CallScript(s, &qfl_Script_sc_path_setup, Path(s));
    M(s, tv::w) = 300;
    M(s, tv::h) = G(cv::skew_h);
    M(s, cv::points_max) = 10;
    M(s, cv::points) = app::bi::ds_grid_create(s, 2, M(s, cv::points_max));
    M(s, tv::dragging) = -1;
    M(s, cv::selected) = -1;
    for (int i = 0; i < Rows(s); ++i) {
        cb::ds_grid_set(s, Grid(s), 0, i, -1);
        cb::ds_grid_set(s, Grid(s), 1, i, 0);
    }
    M(s, cv::y_axis) = "";
    M(s, cv::x_axis_start) = "";
    M(s, cv::x_axis_middle) = "";
    M(s, cv::x_axis_end) = "";
    M(s, cv::x_axis_ticks) = 1;
    M(s, cv::radius) = 6;
    Build(s);
    M(s, cv::min_x) = 0;
    M(s, cv::max_x) = 0;
    M(s, tv::color_accent) = G(tv::accent);
}

QF_EVENT(ob_path, Destroy, 0) {
    qf::Event s(__func__, self, other);
    cb::ds_grid_destroy(s, Grid(s));
    cb::path_delete(s, Path(s));
}

QF_EVENT(ob_path, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (DialogOpen(s) || PointerInContextMenu(s)) return;
    M(s, cv::selected) = -1;
    const V r = V(M(s, cv::radius)) + V(2);
    const V mx = MouseX(s), my = MouseY(s), x = M(s, tv::x), y = M(s, tv::y);
    if (mx < x - r || mx > x + V(M(s, tv::w)) + r || my < y - r || my > y + V(M(s, tv::h)) + r) return;
    const int near = RowNear(s, r);
    if (near >= 0) {
        const int j = PathIndexAt(s, Px(s, near));
        if (j < 0) return;
        M(s, cv::selected) = j;
        M(s, tv::dragging) = near;
        GrabSetUp(s);
        return;
    }
    V curveY;
    if (!CanAdd(s, curveY)) return;
    const V gx = mx - x;
    for (int k = 0; k < Rows(s); ++k)
        if (!Used(s, k)) {
            cb::ds_grid_set(s, Grid(s), 0, k, gx);
            cb::ds_grid_set(s, Grid(s), 1, k, curveY);
            break;
        }
    app::bi::ds_grid_sort(s, Grid(s), 0, true);
    Build(s);
    const int j = PathIndexAt(s, gx);
    if (j < 0) return;
    M(s, cv::selected) = j;
    for (int i = 0; i < Rows(s); ++i)
        if (Px(s, i) == gx) {
            M(s, tv::dragging) = i;
            break;
        }
    GrabSetUp(s);
}

QF_EVENT(ob_path, Mouse, 50) {
    qf::Event s(__func__, self, other);
    const int row = V(M(s, tv::dragging)).i32();
    if (row == -1) return;
    const int selected = V(M(s, cv::selected)).i32();
    if (selected != 0 && selected != PathCount(s) - 1)
        cb::ds_grid_set(s, Grid(s), 0, row,
                        tb::clamp(s, MouseX(s) - V(M(s, cv::x_offset)), M(s, cv::min_x), M(s, cv::max_x)));
    const V half = V(M(s, tv::h)) / V(2);
    V v = tb::clamp(s, MouseY(s) - V(M(s, cv::y_offset)), V(-Num(half)), half);
    if (app::bi::abs(s, v) <= V(6)) v = 0;
    qf::CallScript(s, &qfl_Script_sc_show_debug_message, tb::string(s, v));
    cb::ds_grid_set(s, Grid(s), 1, row, v);
    Build(s);
}

QF_EVENT(ob_path, Mouse, 56) {
    qf::Event s(__func__, self, other);
    if (MouseX(s) >= V(M(s, tv::x)) + V(M(s, tv::w)) + V(5)) {
        if (DialogOpen(s)) return;
        const int selected = V(M(s, cv::selected)).i32();
        if (selected != -1 && selected != 0 && selected != PathCount(s) - 1) {
            const V px = cb::path_get_point_x(s, Path(s), selected);
            for (int i = 0; i < Rows(s); ++i)
                if (Px(s, i) == px) {
                    cb::ds_grid_set(s, Grid(s), 0, i, -1);
                    Build(s);
                    break;
                }
        }
    }
    M(s, cv::selected) = -1;
    M(s, tv::dragging) = -1;
}

QF_EVENT(ob_path, Other, 10) {
    qf::Event s(__func__, self, other);
    cb::path_clear_points(s, Path(s));
    for (int i = 0; i < Rows(s); ++i)
        if (Used(s, i)) cb::path_add_point(s, Path(s), Px(s, i), Py(s, i), 100);
}

// A double click on a handle puts its point back on the middle line.
QF_EVENT(ob_path, Other, 22) {
    qf::Event s(__func__, self, other);
    M(s, cv::selected) = -1;
    if (!PointIn(MouseX(s), MouseY(s), V(M(s, tv::x)) - V(5), V(M(s, tv::y)) - V(5), V(M(s, tv::w)) + V(10),
                 V(M(s, tv::h)) + V(10)))
        return;
    const int row = RowNear(s, 6);
    if (row < 0) return;
    const int j = PathIndexAt(s, Px(s, row));
    if (j < 0) return;
    M(s, cv::selected) = j;
    cb::ds_grid_set(s, Grid(s), 1, row, 0);
    Build(s);
}

QF_EVENT(ob_path, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V x = M(s, tv::x), y = M(s, tv::y), w = M(s, tv::w), h = M(s, tv::h);
    const V big = G(tv::event_height_max), strength = G(tv::alpha_highlight), tick = G(cv::event_height_min);
    const V accent = M(s, tv::color_accent), radius = M(s, cv::radius), r = radius + V(2);
    const V mx = MouseX(s), my = MouseY(s), middle = Middle(s);
    const bool dragging = V(M(s, tv::dragging)) != V(-1);
    tb::draw_set_font(s, G(tv::font_main));
    tb::draw_set_valign(s, 0);
    tb::draw_set_colour(s, accent);
    const V mark = tb::string_width(s, app::Literal("+50%"));
    if (dragging || PointIn(mx, my, x - mark - V(5), y - V(5), w + mark + V(10), h + big + V(10))) {
        tb::draw_set_alpha(s, strength);
        tb::draw_rectangle(s, x, y, x + w, y + h, false);
        tb::draw_set_alpha(s, 1);
    }
    app::bi::draw_line(s, x, y, x, y + h);
    app::bi::draw_line(s, x, y + h, x + w, y + h);
    const int ticks = V(M(s, cv::x_axis_ticks)).i32();
    for (int i = 1; i <= ticks; ++i) {
        const V at = x + tb::floor(s, w / V(ticks) * V(i));
        app::bi::draw_line(s, at, y + h - tick, at, y + h);
    }
    for (int d = -1; d <= 1; ++d)
        cb::draw_path(s, Path(s), x, middle + cb::path_get_point_y(s, Path(s), 0) + V(d), false);
    const int selected = V(M(s, cv::selected)).i32();
    for (int j = 0; j < PathCount(s); ++j) {
        const V px = x + cb::path_get_point_x(s, Path(s), j), py = middle + cb::path_get_point_y(s, Path(s), j);
        tb::draw_set_colour(s, G(tv::primary));
        tb::draw_circle(s, px, py, radius, false);
        tb::draw_set_colour(s, accent);
        tb::draw_circle(s, px, py, radius, true);
        if (j == selected || PointIn(mx, my, px - radius, py - radius, V(2) * radius, V(2) * radius))
            Rings(s, px, py, radius);
    }
    tb::draw_set_halign(s, 1);
    cb::draw_text_transformed(s, x - big - V(5), middle, M(s, cv::y_axis), 1, 1, 90);
    tb::draw_text(s, x + w / V(2), y + h + V(5), M(s, cv::x_axis_middle));
    tb::draw_set_halign(s, 2);
    tb::draw_text(s, x + w, y + h + V(5), M(s, cv::x_axis_end));
    tb::draw_text(s, x - V(5), y, app::Literal("+50%"));
    tb::draw_text(s, x - V(5), y + h - tb::floor(s, big / V(2)), app::Literal("-50%"));
    tb::draw_set_halign(s, 0);
    tb::draw_text(s, x, y + h + V(5), M(s, cv::x_axis_start));
    const V selectedX = selected >= 0 ? cb::path_get_point_x(s, Path(s), selected) : V(0);
    if (!dragging) {
        V curveY;
        if (PointIn(mx, my, x + r, y - r, w - V(2) * r, h + V(2) * r) && CanAdd(s, curveY) &&
            mx > x + selectedX + radius) {
            tb::draw_set_alpha(s, V(2) * strength);
            Rings(s, mx, middle + curveY, radius);
            tb::draw_set_alpha(s, 1);
        }
    } else {
        tb::draw_set_colour(s, accent);
        if (mx >= x + w + V(5)) {
            tb::draw_set_colour(s, 255);
            tb::draw_set_alpha(s, strength);
            tb::draw_rectangle(s, x + w + V(1), y, x + w + V(15) + big, y + h, false);
            tb::draw_set_alpha(s, 1);
        }
        cb::draw_sprite_stretched_ext(s, 7, 0, x + w + V(10), y + (h - big) / V(2), big, big, 255, 1);
        if (mx > x + selectedX + radius) {
            tb::draw_set_alpha(s, V(2) * strength);
            Rings(s, tb::min(s, mx, x + w + V(5) + big), tb::clamp(s, my, y, y + h), radius);
            tb::draw_set_alpha(s, 1);
        }
    }
    tb::draw_set_alpha(s, 1);
    tb::draw_set_halign(s, 0);
}
