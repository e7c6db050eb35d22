// The courses panel's rows: the controller's courses grouped under the side-panel names they
// belong to, one row per course with its name and date range, each row's edit widget moved to the
// row's right end.
#include "app/calendar/CourseItems.h"
#include "app/dashboard/Dashboard.h"
#include "app/store/Store.h"

#include <cmath>

using namespace app;
using namespace app::dash;

namespace {
// "January 5, 2024" for a date value.
V CourseDateText(const qf::Ctx& s, const V& date) {
    V month = At(G(v::month), bi::date_get_month(s, date).i32() - 1);
    return Cat(month, " ", bi::string(s, bi::date_get_day(s, date)), ", ", bi::string(s, bi::date_get_year(s, date)));
}
} // namespace

namespace app::dash {
V CourseRow(const qf::Ctx& s, const V& entry) {
    return Cat(At(entry, 2), " (", CourseDateText(s, At(entry, 3)), " - ", CourseDateText(s, At(entry, 4)), ")");
}
} // namespace app::dash

// sc_draw_dashboard_courses(panel, y): the rows from y on; answers the y below the last row.
QF_SCRIPT(sc_draw_dashboard_courses) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V y = s.arg(1);
    const V E = G(v::event_height_max);
    const V h = bi::floor(s, E);
    const V px = M(s, v::x), py = M(s, v::y), w = M(s, v::w);
    const V rows = PanelRows(s);
    const V editors = store::Field(s, qf::BuiltinGet(s, v::id), v::edit_id);
    bi::draw_set_halign(s, 0);
    V last = -1;
    for (int i = 0; i < qf::Length(store::Field(s, V(ob_dashboard), v::courses_array)); ++i) {
        V c = At(store::Field(s, V(ob_dashboard), v::courses_array), i);
        bi::draw_set_colour(s, G(v::primary_inverse));
        if (!(At(c, 1) == last)) {
            last = At(c, 1);
            V name = At(At(rows, last.i32()), 0);
            bi::draw_set_font(s, G(v::font_main_bold));
            bi::draw_text_ext(s, 5, y, name, -1, w - V(10));
            bi::draw_set_font(s, G(v::font_main));
            y = y + bi::string_height_ext(s, name, -1, w - V(10));
        }
        V row = CourseRow(s, c);
        bi::draw_text_ext(s, h + V(5), y, row, -1, w - h - V(10));
        // A row without its edit widget moves none.
        V editor = i < qf::Length(editors) ? At(editors, i) : V();
        if (Live(s, editor)) {
            SetOf(editor, v::x, px + w - E - Of(editor, v::w) - V(10));
            SetOf(editor, v::y, py + y);
        }
        y = y + bi::string_height_ext(s, row, -1, w - h - V(10)) + V(5);
    }
    return s.ret(y);
}
