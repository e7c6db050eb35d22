// The assignments page's rows: a header per student and per course, one row per entry shown with
// its name and a status (the grade's letter, "Done" or the due date); the rows' grade fields and
// checkboxes made when their rows show and placed beside them, those of rows out of view put
// away; the row under the pointer becomes the panel's tooltip.
#include "app/dashboard/Dashboard.h"

#include <vector>

using namespace app;
using namespace app::dash;

namespace {
// The tooltip of row k: the course, its colour and its item with task names and flags.
V Tooltip(qf::Script& s, const V& entry, const V& colour) {
    V item = At(entry, 11);
    V names, done;
    TaskNamesAndFlags(s, item, names, done);
    return Array({-1, -1, At(entry, 3), colour, 0, item, names, done});
}

// The panel keeps where each row of its filtered list lies, so that a frame walks only the rows
// in view: [rows, side-panel rows, hm, ehm, total height, row tops, grade fields]. A top is measured from the
// first header; a new student's row has the separator and the name above it, a new course's row
// the course band.
qf::Var layoutVar{"assignments_layout"}, shownVar{"assignments_shown"};

// Each side-panel row's record and user name, looked up once a pass, not once an entry.
struct Students {
    qf::Script& s;
    V panelRows;
    std::vector<V> records, usernames;
    std::vector<bool> known;
    void Of(int index, V& student, V& username) {
        if (index < 0) {
            student = RecordAt(s, panelRows, index);
            username = FieldOf(s, student, v::username);
            return;
        }
        const auto at = static_cast<std::size_t>(index);
        if (at >= records.size()) {
            records.resize(at + 1);
            usernames.resize(at + 1);
            known.resize(at + 1, false);
        }
        if (!known[at]) {
            records[at] = RecordAt(s, panelRows, index);
            usernames[at] = FieldOf(s, records[at], v::username);
            known[at] = true;
        }
        student = records[at];
        username = usernames[at];
    }
};

// The layout of `rows`, made again when the list, the side panel's rows or the heights changed.
// `made` tells whether it was.
V LayoutOf(qf::Script& s, Students& students, const V& rows, const V& fields, const V& hm, const V& ehm, bool& made) {
    V layout = M(s, layoutVar);
    made = false;
    if (layout.kind() == VALUE_ARRAY && qf::Length(layout) == 7 && At(layout, 0) == rows &&
        At(layout, 1) == students.panelRows && At(layout, 2) == hm && At(layout, 3) == ehm && At(layout, 6) == fields)
        return layout;
    made = true;
    const double h1 = Num(hm), e1 = Num(ehm) + 5;
    V tops = qf::NewArray();
    double y = 0;
    V lastStudent = "", lastCourse = "";
    const int n = qf::Length(rows);
    for (int i = 0; i < n; ++i) {
        const V e = At(rows, i);
        V student, username;
        students.Of(At(e, 1).i32(), student, username);
        if (username != lastStudent) {
            if (i > 0) y += h1;
            lastStudent = username;
            y += e1;
        }
        if (At(e, 2) != lastCourse) {
            lastCourse = At(e, 2);
            y += e1;
        }
        qf::SetIndex(tops, i, y);
        y += e1;
    }
    layout = Array({rows, students.panelRows, hm, ehm, y, tops, fields});
    M(s, layoutVar) = layout;
    return layout;
}

// The first row whose block may show below -margin: rows above it, and their headers, lie wholly
// above the panel.
int FirstInView(const V& tops, double y0, double ehm, double margin) {
    int lo = 0, hi = qf::Length(tops);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (y0 + Num(At(tops, mid)) + ehm + 5 > -margin)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
} // namespace

// sc_draw_dashboard_assignments(panel, y): draws the rows shown from y on; answers the y below.
QF_SCRIPT(sc_draw_dashboard_assignments) {
    qf::Script s(__func__, self, other, result, argc, argv);
    M(s, v::tooltip_array) = -1;
    V y = s.arg(1) + V(5);
    const V rows = M(s, v::assignments_array_filtered), entries = M(s, v::assignments_array),
            colours = M(s, v::assignments_color), fields = M(s, v::assignments_grade_id_array);
    const V px = M(s, v::x), py = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    const V hm = G(v::height_mid), ehm = G(v::event_height_max);
    const V mx = qf::BuiltinGet(s, v::mouse_x), my = qf::BuiltinGet(s, v::mouse_y);
    std::vector<bool> shown(static_cast<std::size_t>(qf::Length(fields)), false);
    Students students{s, PanelRows(s), {}, {}, {}};
    try {
        bool made = false;
        const V layout = LayoutOf(s, students, rows, fields, hm, ehm, made);
        const V tops = At(layout, 5);
        const double y0 = Num(y), eh = Num(ehm);
        // Rows above the view, and their headers, draw nothing: the walk starts a row before the
        // first that may show, with the student and course of the row before it.
        const int first = FirstInView(tops, y0, eh, 2 * eh + 10 + Num(hm));
        V lastStudent = "", lastCourse = "";
        if (first > 0) {
            const V before = At(rows, first - 1);
            V student;
            students.Of(At(before, 1).i32(), student, lastStudent);
            lastCourse = At(before, 2);
            y = y + At(tops, first - 1) + ehm + V(5);
        }
        for (int i = first; i < qf::Length(rows); ++i) {
            // Rows below the view draw nothing either.
            if (y >= h + ehm) break;
            V e = At(rows, i);
            const int k = At(e, 0).i32();
            V colour = At(colours, k);
            V student, username;
            students.Of(At(e, 1).i32(), student, username);
            if (username != lastStudent) {
                if (i > 0) {
                    bi::draw_set_colour(s, G(v::accent));
                    V ys = bi::floor(s, y + hm / V(2));
                    bi::draw_line_width(s, hm * V(2), ys, w - hm * V(2), ys, 3);
                    y += hm;
                }
                lastStudent = username;
                bi::draw_set_halign(s, 1);
                bi::draw_set_colour(s, G(v::primary_inverse));
                bi::draw_set_font(s, G(v::font_button_bold));
                bi::draw_text(s, bi::floor(s, w / V(2)), y, FieldOf(s, student, v::name));
                bi::draw_set_font(s, G(v::font_main));
                bi::draw_set_halign(s, 0);
                y += ehm + V(5);
            }
            if (At(e, 2) != lastCourse) {
                lastCourse = At(e, 2);
                bi::draw_set_colour(s, colour);
                bi::draw_rectangle(s, 0, y, w, y + ehm, false);
                bi::draw_set_colour(s, APP_CALL(sc_text_color, colour));
                bi::draw_text(s, 5, y, At(e, 3));
                y += ehm + V(5);
            }
            // A row out of view draws nothing and has no widgets in the room to place or to measure
            // its status against (never made, or deactivated when it left the view).
            if (!(y > V(0) - ehm && y < h && k < static_cast<int>(shown.size()))) {
                y += ehm + V(5);
                continue;
            }
            shown[static_cast<std::size_t>(k)] = true;
            AssignmentRowWidgets(s, k);
            V grade = At(M(s, v::assignments_grade_id_array), k), box = At(M(s, v::assignments_completed_id_array), k);
            SetOf(grade, v::x, px + w - FieldOf(s, grade, v::w) - V(5) - FieldOf(s, box, v::w));
            SetOf(grade, v::y, py + bi::floor(s, y + V(2.5)) - V(2));
            SetOf(box, v::x, FieldOf(s, grade, v::x) + FieldOf(s, grade, v::w) + V(5));
            SetOf(box, v::y, FieldOf(s, grade, v::y));
            V base = bi::merge_colour(s, G(v::primary), colour, G(v::alpha_highlight));
            V rowColour = base;
            if (mx >= px && mx <= px + w && my >= py + y && my <= py + y + ehm) {
                rowColour = APP_CALL(sc_color_selected_darker, base);
                M(s, v::tooltip_array) = Tooltip(s, At(entries, k), colour);
            }
            if (Live(s, box)) {
                SetOf(box, v::background, rowColour);
                SetOf(box, v::update, true);
            }
            bi::draw_set_colour(s, rowColour);
            bi::draw_rectangle(s, 0, y, w, y + ehm, false);
            bi::draw_set_colour(s, APP_CALL(sc_text_color, rowColour));
            bi::draw_text(s, V(5) + ehm, y, At(e, 5));
            // The status: the grade's letter, "Done", or the due date as far as it fits.
            const bool disabled = Is(FieldOf(s, grade, v::disabled));
            V fieldX = disabled ? FieldOf(s, box, v::x) : FieldOf(s, grade, v::x);
            V space = fieldX - px - (V(5) + ehm) - bi::string_width(s, At(e, 5)) - bi::string_width(s, " ");
            V due = At(e, 10);
            V prefix = due < G(v::today) ? V("was due ") : V("due on ");
            V typed = FieldOf(s, grade, v::text_actual), status;
            if (!Text(typed).empty()) {
                status = disabled ? V("Done") : APP_CALL(sc_grade_letter, bi::real(s, typed));
            } else {
                const int m = bi::date_get_month(s, due).i32() - 1;
                V d = bi::string(s, bi::date_get_day(s, due));
                if (m >= 0 && m < 12) {
                    status = Cat(prefix, At(G(v::month), m), " ", d);
                    if (bi::string_width(s, status) > space) status = Cat(prefix, At(G(v::month_3), m), " ", d);
                    if (bi::string_width(s, status) > space) status = Cat(At(G(v::month_3), m), " ", d);
                } else {
                    status = "";
                }
            }
            bi::draw_set_halign(s, 2);
            bi::draw_text(s, fieldX - px - V(5), y, APP_CALL(sc_text_clip, status, space));
            bi::draw_set_halign(s, 0);
            y += ehm + V(5);
        }
        y = y0 + At(layout, 4);
        // Widgets of rows out of view neither draw nor take input: all of them are looked at when
        // the list is new, afterwards only those the last pass showed.
        auto hide = [&](int j) {
            if (j < 0 || j >= static_cast<int>(shown.size()) || shown[static_cast<std::size_t>(j)]) return;
            PutAwayRowWidgets(s, j);
        };
        const V before = M(s, shownVar);
        if (made || before.kind() != VALUE_ARRAY) {
            for (int j = 0; j < static_cast<int>(shown.size()); ++j) hide(j);
        } else {
            for (int j = 0; j < qf::Length(before); ++j) hide(At(before, j).i32());
        }
        V now = qf::NewArray();
        for (std::size_t j = 0; j < shown.size(); ++j)
            if (shown[j]) qf::SetIndex(now, qf::Length(now), static_cast<int>(j));
        M(s, shownVar) = now;
    } catch (const ZDQFLException& e) {
        APP_CALL(sc_error_soft, qf::Caught(e));
    }
    return s.ret(y);
}
