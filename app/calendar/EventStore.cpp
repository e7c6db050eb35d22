// The event store's own operations: a new event (a block in the current view and a row at the end
// of the store), a block written back into its row, and a block moved to another calendar.
#include "app/Planner.h"

using namespace app;

namespace {
// The nine values a block and its row share, in row order.
const qf::Var* const kRowFields[] = {&v::start_date,  &v::end_date, &v::start_time, &v::end_time, &v::title,
                                     &v::description, &v::calendar, &v::recover,    &v::save};

V IdOf(CInstance* instance) {
    return qf::BuiltinGet(qf::Ctx{instance, instance}, v::id);
}

// Cells 0 to 8 of row `index` of the store take the values of the block that is self; a row past
// the end is made, so the store grows by one.
void WriteRow(const qf::Ctx& block, int index) {
    V store = Of(V(ob_persistent_events), v::calendar_event);
    V row = index < qf::Length(store) ? At(store, index) : V();
    if (row.kind() != VALUE_ARRAY) {
        row = qf::NewArray();
        qf::SetIndex(store, index, row);
        SetOf(V(ob_persistent_events), v::calendar_event, store);
    }
    for (int k = 0; k < 9; ++k) qf::SetIndex(row, k, M(block, *kRowFields[k]).get());
}
} // namespace

// sc_ob_calendar_add_new(date) or (start_date, end_date, start_time, end_time, title, description),
// with self the calendar that owns the new event.
QF_SCRIPT(sc_ob_calendar_add_new) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const bool six = s.argc() == 6;
    const bool days = CurrentRoom(s) == V(RoomDays);
    V block = bi::instance_create_layer(s, 0, 0, "la_10", days ? ob_day_calendar_event : ob_month_calendar_event);
    for (qf::With w(s, block); w.next();) {
        if (six) {
            for (int k = 0; k < 6; ++k) M(s, *kRowFields[k]) = s.arg(k);
        } else {
            M(s, v::start_date) = s.arg(0);
            M(s, v::end_date) = s.arg(0);
            M(s, v::start_time) = 0;
            M(s, v::end_time) = 1439;
            M(s, v::title) = "";
            M(s, v::description) = "";
        }
        M(s, v::calendar) = IdOf(s.other);
        M(s, v::recover) = false;
        // The provisional row of the view's item grid, until its layout pass rebuilds the grid.
        V view = V(days ? ob_days : ob_month);
        V grid = Of(view, v::event_list);
        V c = Of(view, v::event_counter);
        if (bi::ds_grid_height(s, grid) < c + V(1)) bi::ds_grid_resize(s, grid, 2, c + V(1));
        V start = M(s, v::start_date), end = M(s, v::end_date);
        qf::GridSet(grid, 0, c.i32(), IdOf(s.self));
        qf::GridSet(grid, 1, c.i32(), start + V(0.9) / (end - start + V(1)));
        SetOf(view, v::event_counter, c + V(1));
        APP_CALL(sc_show_debug_message, "Add New 1");
        V store = Of(V(ob_persistent_events), v::calendar_event);
        V index = qf::Length(store);
        M(s, v::calendar_event_index) = index;
        APP_CALL(sc_show_debug_message, V("Add New") + bi::string(s, index));
        WriteRow(s, index.i32());
        SetOf(V(ob_calendar_event_details), v::active_event, IdOf(s.self));
        if (!six) {
            qf::Ctx popup = s;
            for (qf::With p(popup, V(ob_calendar_event_details)); p.next();) {
                bi::event_user(popup, 2);
                M(popup, v::uninitiated) = true;
            }
        }
    }
    return s.ret();
}

// With self a block: its nine values into its row. No save, redraw or scheduling.
QF_SCRIPT(sc_update_event) {
    qf::Script s(__func__, self, other, result, argc, argv);
    WriteRow(s, M(s, v::calendar_event_index).get().i32());
    return s.ret();
}

QF_SCRIPT(sc_calendar_event_change_calendars) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V calendar = s.arg(1);
    for (qf::With w(s, s.arg(0)); w.next();) {
        M(s, v::calendar) = calendar;
        APP_CALL(sc_update_event);
    }
    V room = CurrentRoom(s);
    if (room == V(RoomDays) || room == V(RoomMonth) || room == V(RoomYear)) APP_CALL(sc_ai_change, true, true);
    return s.ret();
}
