// The insight panel's report: for each student (headed in bold) one sentence per course saying
// whether the student is behind, ahead of or on schedule with the first item that still has an
// open task, the grade average so far, and the best mark the student can still reach.
#include "app/calendar/CourseItems.h"
#include "app/dashboard/Dashboard.h"
#include "app/store/Store.h"

using namespace app;
using namespace app::dash;

namespace {
// The name in slot 0 of side-panel row i.
V InsightListedName(const V& rows, const V& i) {
    return At(At(rows, i.i32()), 0);
}

// The schedule statement for the first item of the course with an open task; "" when none has one.
V InsightSchedule(const qf::Ctx& s, const V& items, const V& rows, const V& student, const V& key) {
    for (int j = 0; j < qf::Length(items); ++j) {
        V a = At(items, j);
        if (!(InsightListedName(rows, At(a, 1)) == student) || !(At(a, 2) == key)) continue;
        V ticks = bi::ds_list_create(s);
        V statement;
        bool found = false;
        try {
            bi::ds_list_read(s, ticks, At(a, 8));
            for (int t = 0; t < bi::ds_list_size(s, ticks).i32(); ++t) {
                if (!(bi::ds_list_find_value(s, ticks, t) == V(false))) continue;
                found = true;
                V now = bi::date_current_datetime(s);
                V when = At(a, 7);
                V days = bi::string(s, bi::floor(s, bi::date_day_span(s, when, now)));
                const int order = bi::date_compare_date(s, when, now).i32();
                if (order == -1)
                    statement = Cat(" is behind by ", days, " days");
                else if (order == 1)
                    statement = Cat(" is ahead by ", days, " days");
                else
                    statement = " is right on target";
                break;
            }
        } catch (...) {
            bi::ds_list_destroy(s, ticks);
            throw;
        }
        bi::ds_list_destroy(s, ticks);
        if (found) return statement;
    }
    return "";
}

// The grade sentences: the average of the marked weight and, while weighted items are unmarked
// and the average is not full marks, the best mark reachable if each of them earns 100.
V InsightGrades(const qf::Ctx& s, const V& items, const V& rows, const V& student, const V& key) {
    V marked = 0, earned = 0, reachable = 0, total = 0;
    for (int j = 0; j < qf::Length(items); ++j) {
        V a = At(items, j);
        if (!(InsightListedName(rows, At(a, 1)) == student) || !(At(a, 2) == key)) continue;
        V mark = At(a, 6), weight = At(a, 9);
        if (weight == V(0)) continue;
        if (!(mark == V(-1))) {
            marked = marked + weight;
            earned = earned + mark * weight / V(100);
            reachable = reachable + mark * weight / V(100);
        } else {
            reachable = reachable + weight;
        }
        total = total + weight;
    }
    if (!(marked > V(0))) return "";
    V average = bi::round(s, earned / marked * V(100));
    V out =
        Cat(" and has a grade average of ", bi::string(s, average), "% (", APP_CALL(sc_grade_letter, average), ").");
    if (!(average == V(100)) && !(total == marked)) {
        V best = bi::round(s, reachable / total * V(100));
        out = Cat(out, " The hightest mark achievable from this point is ", bi::string(s, best), "% (",
                  APP_CALL(sc_grade_letter, best), ")");
    }
    return out;
}
} // namespace

namespace app::dash {
V InsightRow(const qf::Ctx& s, const V& entry, V& student) {
    const V rows = PanelRows(s);
    const V items = store::Field(s, V(ob_dashboard), v::assignments_array);
    student = Of(At(At(rows, At(entry, 1).i32()), 2), v::name);
    V slot = At(entry, 0);
    // The key stands between the slot's first three characters and the marker; none without it.
    V key = bi::string_copy(s, slot, 4, bi::string_pos(s, "QwErTy[GAP]", slot) - V(4));
    V row = Cat("     ", key, ": ", student);
    row = Cat(row, InsightSchedule(s, items, rows, student, key));
    return Cat(row, InsightGrades(s, items, rows, student, key));
}
} // namespace app::dash

// sc_draw_dashboard_insight(panel, y): one row per course of the controller's progress entries
// from y on; answers the y below the last row.
QF_SCRIPT(sc_draw_dashboard_insight) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V y = s.arg(1);
    const V w = M(s, v::w);
    const V E = G(v::event_height_max);
    const V progress = store::Field(s, V(ob_dashboard), v::progress_array);
    bi::draw_set_halign(s, 0);
    bi::draw_set_colour(s, G(v::primary_inverse));
    V current = "";
    for (int i = 0; i < qf::Length(progress); ++i) {
        V student;
        V row = InsightRow(s, At(progress, i), student);
        if (!(student == current)) {
            current = student;
            bi::draw_set_colour(s, G(v::primary_inverse));
            bi::draw_set_font(s, G(v::font_main_bold));
            bi::draw_text(s, 5, y, student);
            bi::draw_set_font(s, G(v::font_main));
            y = y + E;
        }
        bi::draw_text_ext(s, 5, y, row, -1, w - V(10));
        y = y + bi::string_height_ext(s, row, -1, w - V(10)) + V(5);
    }
    return s.ret(y - V(5));
}
