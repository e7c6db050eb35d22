// The shift-dates question: a number of days typed into the dialog's amount field moves the start,
// the end and every due date of the course open in the editor; a preview of the new start and end
// follows each keystroke. Only an optional "-" and one to four digits make an amount; any other
// text previews the course as it is and changes nothing.
#include "app/windows/Windows.h"

#include <string>

using namespace app;
using namespace app::win;

namespace {
V Amount(const qf::Ctx& c) {
    return M(c, wv::shift_amount_id);
}
V Label(const qf::Ctx& c) {
    return Cat(V("Shift "), wb::string_lower(c, G(wv::terminology_course)), ":");
}
V DateText(const qf::Ctx& c, const V& date) {
    const V months = G(wv::month_3);
    const int m = bi::date_get_month(c, date).i32();
    const V name = months.kind() == VALUE_ARRAY && m >= 1 && m <= qf::Length(months) ? At(months, m - 1) : V("");
    return Cat(name, " ", wb::string(c, bi::date_get_day(c, date)), ", ", wb::string(c, bi::date_get_year(c, date)));
}
V First(const qf::Ctx& c, int object) {
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) return qf::BuiltinGet(in, v::id);
    return V(-4);
}
} // namespace

bool app::win::ShiftAmount(const qf::Ctx& c, double& amount) {
    amount = 0;
    const std::string t = Text(FieldOf(Amount(c), wv::text_actual));
    const std::size_t digits = t.size() - (!t.empty() && t[0] == '-' ? 1 : 0);
    if (digits < 1 || digits > 4) return false;
    for (std::size_t i = t.size() - digits; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    amount = std::stod(t);
    return true;
}

void app::win::PlaceShiftAmount(const qf::Ctx& c) {
    const V field = Amount(c);
    if (!Made(field)) return;
    const V x = M(c, v::x), y = M(c, v::y), h = M(c, wv::h);
    SetField(field, v::x, wb::floor(c, x + V(5) + wb::string_width(c, Label(c) + V(" "))));
    SetField(field, v::y, wb::floor(c, y + h - G(wv::height_mid) - V(10) - G(wv::event_height_max)));
}

void app::win::DrawShiftPreview(const qf::Ctx& c) {
    const V field = Amount(c);
    if (!Made(field)) return;
    const V x = M(c, v::x), y = M(c, v::y), row = wb::floor(c, FieldOf(field, v::y) - y);
    wb::draw_text(c, 5, row, Label(c));
    double amount = 0;
    ShiftAmount(c, amount);
    const V editor = First(c, ob_course_editor);
    if (!Made(editor)) return;
    const V start = DateText(c, FieldOf(editor, wv::course_start) + V(amount));
    const V end = DateText(c, FieldOf(editor, wv::course_end) + V(amount));
    wb::draw_text(c, wb::floor(c, FieldOf(field, v::x) - x + FieldOf(field, wv::w) + V(5)), row,
                  Cat(V("("), start, " - ", end, ")"));
}

// Due dates of -1 (none) stay as they are, and their pickers are left alone.
void app::win::ShiftCourseDates(const qf::Ctx& c, double amount) {
    const V picker = First(c, ob_view_picker);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_course_editor)); w.next();) {
        V list = M(in, wv::list);
        const V pickers = M(in, wv::due_date_id);
        for (int i = 0; list.kind() == VALUE_ARRAY && i < qf::Length(list); ++i) {
            V item = At(list, i);
            if (item.kind() != VALUE_ARRAY || qf::Length(item) < 4 || At(item, 3) == V(-1)) continue;
            const V due = At(item, 3) + V(amount);
            qf::SetIndex(item, 3, due);
            qf::SetIndex(list, i, item);
            if (pickers.kind() == VALUE_ARRAY && i < qf::Length(pickers)) SetField(At(pickers, i), wv::date, due);
        }
        M(in, wv::list) = list;
        M(in, wv::course_start) = V(M(in, wv::course_start)) + V(amount);
        SetField(FieldOf(picker, wv::course_start_id), wv::date, M(in, wv::course_start));
        M(in, wv::course_end) = V(M(in, wv::course_end)) + V(amount);
        SetField(FieldOf(picker, wv::course_end_id), wv::date, M(in, wv::course_end));
        wb::event_user(in, 3);
    }
}
