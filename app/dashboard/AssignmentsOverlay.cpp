// The details box of one of the controller's assignments, beside the panel's right edge and level
// with the item's grade field: the item's name with its course and student, its description and
// its tasks as lines that begin with a dash, on the student's colour.
#include "app/calendar/CourseItems.h"
#include "app/dashboard/Dashboard.h"
#include "app/store/Store.h"

#include <algorithm>
#include <cmath>

using namespace app;
using namespace app::dash;

namespace {
// The box width: the courses box's width, at least 100 (also while there is no such box).
double OverlayBoxWidth(qf::Script& s) {
    V box = store::Field(s, V(ob_dashboard), v::courses_id);
    const double w = Live(s, box) ? Num(FieldOf(s, box, v::w)) : 100;
    return w == w ? std::max(w, 100.0) : 100;
}
} // namespace

// sc_draw_dashboard_assignments_end(): the box of the panel's `item`, drawn in room coordinates.
QF_SCRIPT(sc_draw_dashboard_assignments_end) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V E = G(v::event_height_max);
    if (HoverHidden(s) || M(s, v::item).get() == V(-1)) return s.ret();
    const V item = M(s, v::item);
    const V rows = PanelRows(s);
    V a = At(store::Field(s, V(ob_dashboard), v::assignments_array), item.i32());
    // The task names are read again only when another item is shown.
    if (!(item == M(s, v::item_old).get())) {
        bi::ds_list_read(s, M(s, v::ds_list), At(a, 5));
        M(s, v::item_old) = item;
    }
    V row = At(rows, At(a, 1).i32());
    V text = Cat(At(a, 3), " (", At(a, 2), ", ", At(row, 0), ")\n");
    if (!(At(a, 4) == V(""))) text = Cat(text, "\n", At(a, 4));
    const V tasks = M(s, v::ds_list);
    for (int i = 0; i < bi::ds_list_size(s, tasks).i32(); ++i) {
        V task = APP_CALL(sc_safe_for_server_reverse, bi::ds_list_find_value(s, tasks, i));
        if (!(task == V(""))) text = Cat(text, "\n- ", task);
    }
    if (Is(bi::string_ends_with(s, text, "\n"))) text = bi::string_copy(s, text, 1, bi::string_length(s, text) - V(1));

    const double bw = OverlayBoxWidth(s);
    APP_CALL(sc_text_multiline, text, bw - 10, true);
    const V lines = M(s, v::line);
    const int n = qf::Length(lines);
    const double bh = std::floor(10 + n * Num(E));
    const double bx = std::floor(Num(M(s, v::x)) + Num(M(s, v::w)) - 5);
    V field = At(M(s, v::grade_id), item.i32());
    const double by =
        std::floor(std::min(Num(Of(field, v::y)) - 2.5 + 1, Num(qf::BuiltinGet(s, v::room_height)) - bh - 10));

    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, bx, by, bx + bw, by + bh, false);
    bi::draw_set_colour(s, Of(At(row, 2), v::color));
    bi::draw_set_alpha(s, G(v::alpha_highlight));
    bi::draw_rectangle(s, bx, by, bx + bw, by + bh, false);
    bi::draw_set_alpha(s, 1);
    bi::draw_set_colour(s, G(v::primary_inverse));
    bi::draw_rectangle(s, bx, by, bx + bw, by + bh, true);
    double r = by + 5;
    for (int i = 0; i < n; ++i) {
        bi::draw_text(s, bx + 5, r, At(At(lines, i), 0));
        r += Num(E);
    }
    return s.ret();
}
