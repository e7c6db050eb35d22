// The grade-ranges editor: one line per row of the letter-grade table (a delete icon, counters
// for the lowest and highest percent, the letter field and an insert icon) and an add icon above
// the first row. Every edit goes straight into the table at the next step; nothing is sorted or
// saved here.
#include "app/ui/TextEntry.h"

namespace tv = app::te::v;
namespace tb = app::te::bi;
using namespace app;

namespace app::te::grades {
qf::Builtin<> arrayInsert{"array_insert"}, arrayDelete{"array_delete"}, drawSprite{"draw_sprite_stretched_ext"},
    drawText{"draw_text"};
qf::Var ids{"array_of_ranges_ids"}, number{"number"}, numberMin{"number_min"}, numberMax{"number_max"},
    gradeRanges{"grade_ranges"}, windowColor{"window_color"}, update{"update"};
// The icons' sprites in the data file: the add icon and the delete cross.
constexpr int kAddIcon = 11, kDeleteIcon = 12;

V E() {
    return G(tv::event_height_max);
}
V Table() {
    return G(gradeRanges);
}
V Widget(const qf::Ctx& c, int row, int k) {
    return At(At(F(c, ids), row), k);
}
int Rows(const qf::Ctx& c) {
    return qf::Length(F(c, ids));
}
bool Over(const qf::Ctx& c, const V& left, const V& top) {
    const V mx = Builtin(c, tv::mouse_x), my = Builtin(c, tv::mouse_y);
    return left <= mx && mx <= left + E() && top <= my && my <= top + E();
}
// The icon squares' top-left corners of row i, and of the add icon above row 0.
std::pair<V, V> InsertIcon(const qf::Ctx& c, int i) {
    const V t = Widget(c, i, 2);
    return {Of(t, tv::x) + V(5) + Of(t, tv::w), Of(t, tv::y) + Of(t, tv::h) - E() / V(2) + V(5)};
}
std::pair<V, V> DeleteIcon(const qf::Ctx& c, int i) {
    return {F(c, tv::x), Of(Widget(c, i, 2), tv::y)};
}
std::pair<V, V> AddIcon(const qf::Ctx& c) {
    const V t = Widget(c, 0, 2);
    return {Of(t, tv::x) + V(5) + Of(t, tv::w), F(c, tv::y)};
}
// Both arrays changed at one index, each written back into its holder.
void InsertRow(const qf::Ctx& c, int at) {
    V list = F(c, ids), table = Table();
    arrayInsert(c, list, at, qf::NewArray());
    arrayInsert(c, table, at, qf::NewArray());
    F(c, ids) = list;
    SetG(gradeRanges, table);
}
void DeleteRow(const qf::Ctx& c, int at) {
    V list = F(c, ids), table = Table();
    arrayDelete(c, list, at, 1);
    arrayDelete(c, table, at, 1);
    F(c, ids) = list;
    SetG(gradeRanges, table);
}
void Layout(const qf::Ctx& c) {
    tb::event_user(c, 0);
}
// The table row by row into new arrays: the copy shares no row with the table, whatever the
// data file says of copying shared arrays on write, so that edits never reach it.
V CopyOfTable() {
    V copy = qf::NewArray();
    const V table = Table();
    for (int i = 0; i < qf::Length(table); ++i) {
        const V row = At(table, i);
        if (row.kind() != VALUE_ARRAY) {
            qf::SetIndex(copy, i, row);
            continue;
        }
        V fresh = qf::NewArray();
        for (int k = 0; k < qf::Length(row); ++k) qf::SetIndex(fresh, k, At(row, k));
        qf::SetIndex(copy, i, fresh);
    }
    return copy;
}
V WindowRight(const qf::Ctx& c) {
    if (!Is(tb::instance_exists(c, ob_window))) return F(c, tv::x);
    return Of(V(ob_window), tv::x) + Of(V(ob_window), tv::w);
}
} // namespace app::te::grades

// The widgets of one row into the editor's row list at `row`, and the row written into the table.
QF_SCRIPT(sc_grade_array_add_row) {
    qf::Script s(__func__, self, other, result, argc, argv);
    using namespace app::te;
    using namespace app::te::grades;
    const V row = s.arg(0), low = s.arg(1), high = s.arg(2), letter = s.arg(3);
    auto counter = [&](const V& value) {
        const V id = tb::instance_create_layer(s, 0, 0, "la_10", ob_counter);
        SetOf(id, number, value);
        SetOf(id, numberMin, 0);
        SetOf(id, numberMax, 100);
        SetOf(id, tv::w, V(3) * E());
        SetOf(id, tv::change, true);
        return id;
    };
    V widgets = qf::NewArray();
    qf::SetIndex(widgets, 0, counter(low));
    qf::SetIndex(widgets, 1, counter(high));
    const V field = tb::instance_create_layer(s, 0, 0, "la_10", ob_text_line);
    SetOf(field, tv::text_actual, letter);
    SetOf(field, tv::text_initial, "Grade text");
    SetOf(field, tv::type, "all");
    SetOf(field, tv::maximum_characters, 20);
    SetOf(field, tv::color_accent, FieldOr(V(ob_persistent), windowColor, G(tv::accent)));
    qf::SetIndex(widgets, 2, field);
    V list = F(s, ids);
    qf::SetIndex(list, static_cast<int>(Num(row)), widgets);
    F(s, ids) = list;
    V entry = qf::NewArray();
    qf::SetIndex(entry, 0, low);
    qf::SetIndex(entry, 1, high);
    qf::SetIndex(entry, 2, letter);
    V table = Table();
    qf::SetIndex(table, static_cast<int>(Num(row)), entry);
    SetG(gradeRanges, table);
    return s.ret();
}

QF_EVENT(ob_grade_ranges, Create, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    using namespace app::te::grades;
    F(s, tv::w) = WindowRight(s) - F(s, tv::x);
    F(s, tv::h) = E();
    F(s, ids) = qf::NewArray();
    // An empty table still gets a row to edit (and to place the add icon from).
    if (qf::Length(Table()) == 0) {
        V row = qf::NewArray(), table = qf::NewArray();
        qf::SetIndex(row, 0, 0);
        qf::SetIndex(row, 1, 100);
        qf::SetIndex(row, 2, "");
        qf::SetIndex(table, 0, row);
        SetG(gradeRanges, table);
    }
    for (int i = 0; i < qf::Length(Table()); ++i) {
        const V r = At(Table(), i);
        APP_CALL(sc_grade_array_add_row, i, At(r, 0), At(r, 1), At(r, 2));
    }
    // The window keeps the table as the page opened, to put back when it is dismissed.
    if (Is(tb::instance_exists(s, ob_window))) SetOf(V(ob_window), gradeRanges, CopyOfTable());
}

QF_EVENT(ob_grade_ranges, Destroy, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te::grades;
    for (int i = 0; i < Rows(s); ++i)
        for (int k = 0; k < 3; ++k) tb::instance_destroy(s, Widget(s, i, k));
}

// Layout: rows E + 10 apart from E/2 + 5 below the top, the letter field up to the insert icon.
QF_EVENT(ob_grade_ranges, Other, 10) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    using namespace app::te::grades;
    F(s, tv::w) = WindowRight(s) - F(s, tv::x);
    MainFontTopLeft(s);
    V offset = E() / V(2) + V(5);
    const V x = F(s, tv::x), y = F(s, tv::y), w = F(s, tv::w);
    for (int i = 0; i < Rows(s); ++i) {
        const V l = Widget(s, i, 0), h = Widget(s, i, 1), t = Widget(s, i, 2);
        SetOf(l, tv::x, x + V(5) + E());
        SetOf(l, tv::y, y + offset);
        SetOf(l, update, true);
        SetOf(h, tv::x, Of(l, tv::x) + Of(l, tv::w) + tb::string_width(s, Literal(" - ")));
        SetOf(h, tv::y, Of(l, tv::y));
        SetOf(h, update, true);
        SetOf(t, tv::x, Of(h, tv::x) + Of(h, tv::w) + tb::string_width(s, Literal(" = ")));
        SetOf(t, tv::y, Of(l, tv::y));
        SetOf(t, tv::w, (x + w) - (Of(t, tv::x) + V(5)) - E() - V(5));
        SetOf(t, update, true);
        offset = offset + E() + V(10);
    }
    F(s, tv::h) = offset;
}

// Each reported change reaches the table; a row's lowest percent is never left above its highest.
QF_EVENT(ob_grade_ranges, Step, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    using namespace app::te::grades;
    for (int i = 0; i < Rows(s); ++i) {
        const V l = Widget(s, i, 0), h = Widget(s, i, 1), t = Widget(s, i, 2);
        V table = Table();
        V entry = At(table, i);
        if (Is(Of(l, tv::change))) {
            SetOf(l, tv::change, false);
            if (Of(l, number) > Of(h, number)) {
                SetOf(h, number, Of(l, number));
                qf::SetIndex(entry, 1, Of(h, number));
                SetOf(h, update, true);
            }
            qf::SetIndex(entry, 0, Of(l, number));
        }
        if (Is(Of(h, tv::change))) {
            SetOf(h, tv::change, false);
            if (Of(h, number) < Of(l, number)) {
                SetOf(l, number, Of(h, number));
                qf::SetIndex(entry, 0, Of(l, number));
                SetOf(l, update, true);
            }
            qf::SetIndex(entry, 1, Of(h, number));
        }
        if (Is(Of(t, tv::change))) {
            SetOf(t, tv::change, false);
            qf::SetIndex(entry, 2, Of(t, tv::text_actual));
        }
        qf::SetIndex(table, i, entry);
        SetG(gradeRanges, table);
    }
}

// A click on the add, insert or delete icon; the first hit is the only action.
QF_EVENT(ob_grade_ranges, Other, 21) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    using namespace app::te::grades;
    if (Rows(s) == 0) return;
    auto [ax, ay] = AddIcon(s);
    if (Over(s, ax, ay)) {
        InsertRow(s, 0);
        APP_CALL(sc_grade_array_add_row, 0, tb::min(s, V(At(At(Table(), 1), 1)) + V(1), 100), 100, "");
        return Layout(s);
    }
    for (int i = 0; i < Rows(s); ++i) {
        auto [ix, iy] = InsertIcon(s, i);
        if (Over(s, ix, iy)) {
            InsertRow(s, i + 1);
            V low = 0;
            if (i + 2 < qf::Length(Table())) low = tb::min(s, V(At(At(Table(), i + 2), 1)) + V(1), 100);
            APP_CALL(sc_grade_array_add_row, i + 1, low, tb::max(s, V(At(At(Table(), i), 0)) - V(1), 0), "");
            return Layout(s);
        }
        auto [dx, dy] = DeleteIcon(s, i);
        if (Over(s, dx, dy)) {
            if (Rows(s) == 1) {
                SetOf(Widget(s, 0, 0), number, 0);
                SetOf(Widget(s, 0, 1), number, 100);
                SetOf(Widget(s, 0, 2), tv::text_actual, "");
                V table = Table();
                V entry = At(table, 0);
                qf::SetIndex(entry, 0, 0);
                qf::SetIndex(entry, 1, 100);
                qf::SetIndex(entry, 2, "");
                qf::SetIndex(table, 0, entry);
                SetG(gradeRanges, table);
            } else {
                for (int k = 0; k < 3; ++k) tb::instance_destroy(s, Widget(s, i, k));
                DeleteRow(s, i);
            }
            return Layout(s);
        }
    }
}

QF_EVENT(ob_grade_ranges, Draw, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    using namespace app::te::grades;
    tb::draw_set_colour(s, G(tv::accent));
    if (Rows(s) == 0) return;
    auto icon = [&](int sprite, std::pair<V, V> at, const V& colour) {
        drawSprite(s, sprite, 0, at.first, at.second, E(), E(), colour, Over(s, at.first, at.second) ? 1 : 0.5);
    };
    icon(kAddIcon, AddIcon(s), G(tv::accent));
    MainFontTopLeft(s);
    for (int i = 0; i < Rows(s); ++i) {
        const V l = Widget(s, i, 0), h = Widget(s, i, 1), t = Widget(s, i, 2);
        icon(kDeleteIcon, DeleteIcon(s, i), 255);
        drawText(s, Of(l, tv::x) + Of(l, tv::w), Of(t, tv::y), Literal(" -"));
        drawText(s, Of(h, tv::x) + Of(h, tv::w), Of(t, tv::y), Literal(" ="));
        icon(kAddIcon, InsertIcon(s, i), G(tv::accent));
    }
}
