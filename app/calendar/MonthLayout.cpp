// The month view's layout pass: the calendar events' bars and the scheduled course items of the
// 42 day cells sorted together and packed into each cell's item rows, with the per-cell counts of
// what lies below the rows shown, then the open day window refreshed.
#include "app/calendar/Layout.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace app;
using namespace app::layout;

namespace {
// Counts the cell's item when its lower row lies below the rows shown.
void CountOverflow(V& overflow, int cell, double row, bool barsOnly) {
    if (V(row + (barsOnly ? 0 : 1)) >= Of(V(ob_month), v::items_max_shown))
        qf::SetIndex(overflow, cell, At(overflow, cell) + V(1));
}
double RowTop(double cell, double row) {
    const double hmin = G(v::event_height_min).real(), hmax = G(v::event_height_max).real();
    return std::floor(Of(V(ob_month), v::header_h).real() + Of(V(ob_month), v::h).real() / 6 * std::trunc(cell / 7) +
                      row * (hmin + 2) + hmax);
}
double CellLeft(double cell) {
    return std::ceil(Of(V(ob_month), v::w).real() / 7 * std::fmod(cell, 7)) + 1;
}
} // namespace

QF_SCRIPT(sc_ob_month_process_drawing) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const double hmin = G(v::event_height_min).real(), hmax = G(v::event_height_max).real();
    SetOf(V(ob_month), v::calendar_fill, Zeros(42));
    SetOf(V(ob_month), v::calendar_overflow_count, Zeros(42));
    V list = Of(V(ob_month), v::event_list);
    bi::ds_grid_clear(s, list, 0);
    SetOf(V(ob_month), v::event_counter, 0);
    for (int object : {ob_month_calendar_event, ob_month_course_event}) {
        qf::Ctx c = s;
        for (qf::With w(c, V(object)); w.next();) {
            if (qf::BuiltinGet(c, v::object_index) == V(ob_month_calendar_event_day_window)) continue;
            V counter = Of(V(ob_month), v::event_counter);
            if (bi::ds_grid_height(c, list) < counter + V(1)) bi::ds_grid_resize(c, list, 2, counter + V(1));
            V start = M(c, v::start_date);
            V key =
                object == ob_month_calendar_event
                    ? bi::string(c, start + V(0.9) / (M(c, v::end_date).get() - start + V(1)) +
                                        Of(M(c, v::calendar), v::order) * V(100) + M(c, v::start_time).get() / V(100)) +
                          M(c, v::title).get()
                    : start + Of(M(c, v::course), v::order) * V(100) + M(c, v::course_item).get() / V(100);
            qf::GridSet(list, 0, counter.i32(), IdOf(c));
            qf::GridSet(list, 1, counter.i32(), key);
            SetOf(V(ob_month), v::event_counter, counter + V(1));
        }
    }
    bi::ds_grid_sort(s, list, 1, true);
    bi::ds_grid_clear(s, Of(V(ob_month), v::month_calendar_grid), 0);
    for (int i = 0; i < bi::ds_grid_height(s, list).i32(); ++i) {
        V item = qf::GridGet(list, 0, i);
        if (!(item > V(0))) continue;
        qf::Ctx c = s;
        for (qf::With w(c, item); w.next();) {
            V kind = qf::BuiltinGet(c, v::object_index);
            if (kind == V(ob_month_calendar_event))
                qf::CallScript(c, &qfl_Script_sc_ob_month_event_process);
            else if (kind == V(ob_month_course_event))
                qf::CallScript(c, &qfl_Script_sc_ob_month_course_process_drawing);
        }
    }
    // The open day window lists the day's items from this layout.
    if (Exists(s, ob_month_day_window) && Is(Of(V(ob_month_day_window), v::visible))) {
        const int listed = Of(V(ob_month), v::show_more).i32();
        const std::uint64_t mask = listed >= 0 && listed < 42 ? Mask(Of(V(ob_month), v::calendar_fill), listed) : 0;
        // A day left empty while its window is open has no rows (the height's formula has no value).
        const double rows = mask == 0 ? 0 : 64 - std::countl_zero(mask);
        SetOf(V(ob_month_day_window), v::h, rows * (hmin + 2) + hmax + 30);
        bi::instance_destroy(s, ob_month_calendar_event_day_window);
        for (int object : {ob_month_calendar_event, ob_month_course_event}) {
            qf::Ctx c = s;
            for (qf::With w(c, V(object)); w.next();) bi::event_user(c, 0);
        }
    }
    SetOf(V(ob_month), v::update, true);
    return s.ret();
}

// With self an event bar: one segment per week row it crosses, each in the first item row free on
// all its days.
QF_SCRIPT(sc_ob_month_event_process) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const int rows = G(v::items_max).i32();
    M(s, v::draw_array) = NoSegment();
    V list = M(s, v::draw_array);
    M(s, v::offset_y) = 0;
    const double vsd = Of(V(ob_month), v::view_start_date).real();
    const double fs = std::floor(M(s, v::start_date).get().real()), fe = std::floor(M(s, v::end_date).get().real());
    V calendar = M(s, v::calendar);
    const bool tall = Of(calendar, v::event_height) != G(v::event_height_min);
    const bool barsOnly = Is(Of(calendar, v::bars_only));
    const double colW = Of(V(ob_month), v::w).real() / 7;
    V fill = Of(V(ob_month), v::calendar_fill), overflow = Of(V(ob_month), v::calendar_overflow_count);
    double d = std::floor(std::max(M(s, v::start_date).get().real(), vsd));
    int segment = 0;
    M(s, v::new_row) = -1;
    while (V(d) <= V(fe) && V(d) < V(vsd + 42)) {
        const double cell = d - vsd;
        const double length = std::min(fe - d + 1, 7 - std::fmod(cell, 7));
        M(s, v::row_length) = length;
        if (V(std::trunc(cell / 7)) != M(s, v::new_row).get()) {
            M(s, v::new_row) = std::trunc(cell / 7);
            M(s, v::offset_y) =
                FreeRow(s, fill, static_cast<int>(cell), static_cast<int>(cell + length - 1), tall, rows, 0);
        }
        const double row = M(s, v::offset_y).get().real();
        MarkRows(fill, static_cast<int>(cell), static_cast<int>(cell + length - 1), row, tall);
        for (int c = static_cast<int>(cell); c < cell + length; ++c) CountOverflow(overflow, c, row, barsOnly);
        qf::SetIndex(list, segment++,
                     Entry({CellLeft(cell), RowTop(cell, row), std::floor(colW * length) - 2, d > fs,
                            d + length - 1 < fe, row, cell, cell + length - 1}));
        d += length;
    }
    SetOf(V(ob_month), v::calendar_fill, fill);
    SetOf(V(ob_month), v::calendar_overflow_count, overflow);
    return s.ret();
}

// With self a scheduled course item: the first free item row of its one day.
QF_SCRIPT(sc_ob_month_course_process_drawing) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V course = M(s, v::course);
    const bool tall = Of(course, v::event_height) != G(v::event_height_min);
    const double cell = M(s, v::start_date).get().real() - Of(V(ob_month), v::view_start_date).real();
    const int c = static_cast<int>(cell);
    V fill = Of(V(ob_month), v::calendar_fill), overflow = Of(V(ob_month), v::calendar_overflow_count);
    // A day outside the grid has no cell to take.
    if (c < 0 || c >= qf::Length(fill)) return s.ret();
    const double row = FreeRow(s, fill, c, c, tall, G(v::items_max).i32(), 0);
    M(s, v::offset_y) = row;
    MarkRows(fill, c, c, row, tall);
    CountOverflow(overflow, c, row, Is(Of(course, v::bars_only)));
    M(s, v::draw_x) = CellLeft(cell);
    M(s, v::draw_y) = RowTop(cell, row);
    M(s, v::w) = std::floor(Of(V(ob_month), v::w).real() / 7) - 3;
    M(s, v::draw_order) = row;
    SetOf(V(ob_month), v::calendar_fill, fill);
    SetOf(V(ob_month), v::calendar_overflow_count, overflow);
    return s.ret();
}
