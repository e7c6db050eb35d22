// The assignments page's rows: a header per student and per course, one row per entry shown with
// its name and a status (the grade's letter, "Done" or the due date); the rows' grade fields and
// checkboxes placed beside their rows, those of rows out of view deactivated; the row under the
// pointer becomes the panel's tooltip.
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
} // namespace

// sc_draw_dashboard_assignments(panel, y): draws the rows shown from y on; answers the y below.
QF_SCRIPT(sc_draw_dashboard_assignments) {
    qf::Script s(__func__, self, other, result, argc, argv);
    M(s, v::tooltip_array) = -1;
    V y = s.arg(1) + V(5);
    const V rows = M(s, v::assignments_array_filtered), entries = M(s, v::assignments_array),
            colours = M(s, v::assignments_color), fields = M(s, v::assignments_grade_id_array),
            boxes = M(s, v::assignments_completed_id_array);
    const V px = M(s, v::x), py = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    const V hm = G(v::height_mid), ehm = G(v::event_height_max);
    const V mx = qf::BuiltinGet(s, v::mouse_x), my = qf::BuiltinGet(s, v::mouse_y);
    const V panelRows = PanelRows(s);
    std::vector<bool> shown(static_cast<std::size_t>(qf::Length(fields)), false);
    std::vector<V> students, usernames;
    std::vector<bool> known;
    try {
        V lastStudent = "", lastCourse = "";
        for (int i = 0; i < qf::Length(rows); ++i) {
            V e = At(rows, i);
            const int k = At(e, 0).i32();
            V colour = At(colours, k);
            // Each side-panel row's record and user name looked up once a pass, not once an entry.
            const int index = At(e, 1).i32();
            if (index >= 0 && index >= static_cast<int>(students.size())) {
                students.resize(static_cast<std::size_t>(index) + 1);
                usernames.resize(static_cast<std::size_t>(index) + 1);
                known.resize(static_cast<std::size_t>(index) + 1, false);
            }
            V student, username;
            if (index >= 0 && known[static_cast<std::size_t>(index)]) {
                student = students[static_cast<std::size_t>(index)];
                username = usernames[static_cast<std::size_t>(index)];
            } else {
                student = RecordAt(s, panelRows, index);
                username = FieldOf(s, student, v::username);
                if (index >= 0) {
                    students[static_cast<std::size_t>(index)] = student;
                    usernames[static_cast<std::size_t>(index)] = username;
                    known[static_cast<std::size_t>(index)] = true;
                }
            }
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
            // its status against (they were deactivated when it left the view).
            if (!(y > V(0) - ehm && y < h && k < static_cast<int>(shown.size()))) {
                y += ehm + V(5);
                continue;
            }
            shown[static_cast<std::size_t>(k)] = true;
            V grade = At(fields, k), box = At(boxes, k);
            if (!Live(s, grade)) {
                bi::instance_activate_object(s, grade);
                bi::instance_activate_object(s, box);
            }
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
        // Widgets of rows out of view neither draw nor take input.
        for (std::size_t j = 0; j < shown.size(); ++j) {
            V grade = At(fields, static_cast<int>(j)), box = At(boxes, static_cast<int>(j));
            if (!shown[j] && Live(s, grade)) {
                bi::instance_deactivate_object(s, grade);
                bi::instance_deactivate_object(s, box);
            }
        }
    } catch (const ZDQFLException& e) {
        APP_CALL(sc_error_soft, qf::Caught(e));
    }
    return s.ret(y);
}
