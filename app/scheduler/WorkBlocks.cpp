// The course work of the calendar views: for one course, the work blocks of its planned work days
// and the completion blocks with their task lists in the day and week view, or the items on their
// dates in the month view. The views lay out and draw what is made here.
#include "app/scheduler/Scheduler.h"

using namespace app;
using namespace app::sched;

namespace {
// The block's height from its wrapped lines, and the drag mark, as both kinds of block take them.
void Height(qf::Ctx& b, V h) {
    V lines = M(b, v::line);
    const int n = qf::CallScript(b, &qfl_Script_sc_array_length, lines).i32();
    const bool emptyLine = n == 1 && Text(At(At(lines, 0), 0)).empty();
    if (n > 0 && !emptyLine) h = h + V(n) * G(v::event_height_max) + V(5);
    M(b, v::h) = h;
    if (M(b, v::h_old).get() != h) M(b, v::h_old) = h;
}
void DragCheck(qf::Ctx& b) {
    V drag = G(v::course_drag);
    if (!bi::is_array(b, drag).truthy() || qf::Length(drag) < 1) return;
    if (At(drag, 0) == M(b, v::course).get() && Slot(drag, 1) == M(b, v::course_item).get()) {
        M(b, v::change) = true;
        SetG(v::course_drag, qf::NewArray());
    }
}
V Wrap(qf::Ctx& b) {
    return qf::CallScript(b, &qfl_Script_sc_text_multiline, M(b, v::description).get(), M(b, v::w) - V(10), true);
}
} // namespace

QF_SCRIPT(sc_ai_add_course_events) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V dates = M(s, v::course_ai_dates), shares = M(s, v::course_ai_percents);
    V days = M(s, v::course_ai_percents_day), minutes = M(s, v::course_ai_percents_time);
    V items = M(s, v::course_content);
    const V course = qf::BuiltinGet(s, v::id);
    const V room = CurrentRoom(s);
    V sameDate = -1, previous = -1;
    const int n = APP_CALL(sc_array_length, dates).i32();
    // Only the day and month rooms show course work, and a hidden course shows none (the blocks
    // made here set only their own fields, so the course stays shown or hidden throughout).
    if (!(room == V(RoomDays) || room == V(RoomMonth))) return s.ret();
    if (n > 0 && !M(s, v::show).get().truthy()) return s.ret();
    const bool month = room == V(RoomMonth);
    // The month's 42 days, read once: most items of a term are planned outside them.
    const V monthStart = month ? Of(V(ob_month), v::view_start_date) : V(), monthEnd = month ? monthStart + V(42) : V();
    const bool plainMonth = month && monthStart.kind() == VALUE_REAL && Finite(monthStart.real());
    for (int i = 0; i < n; ++i) {
        // A stored day outside the month is passed over in place (most of a term's are), as the
        // comparisons below take it.
        if (const RValue* day = plainMonth ? qf::ItemAt(dates, i) : nullptr; day && day->Kind() == VALUE_REAL)
            if (!Finite(day->val) || Lt(day->val, monthStart.real()) || !Lt(day->val, monthEnd.real())) continue;
        V date = At(dates, i);
        if (!Finite(Num(date))) continue;
        if (month && (date < monthStart || date >= monthEnd)) continue;
        V item = Slot(items, i);
        // An item the plan names but the course no longer holds has nothing to show.
        if (!bi::is_array(s, item).truthy()) continue;
        if (!month) {
            const V viewStart = Of(V(ob_days), v::view_start_date), viewEnd = viewStart + Of(V(ob_days), v::days);
            V workDays = Slot(days, i), itemShares = Slot(shares, i), itemMinutes = Slot(minutes, i);
            if (!G(v::only_due_dates_in_day_view).truthy()) {
                V last = -1;
                const int m = bi::is_array(s, workDays).truthy() ? qf::Length(workDays) : 0;
                for (int j = 0; j < m; ++j) {
                    V day = At(workDays, j);
                    if (!Finite(Num(day)) || !Finite(Num(Slot(itemShares, j)))) continue;
                    if (j + 1 < m && At(workDays, j + 1) == day) continue;
                    if (day == date || day == last) continue;
                    V share = Slot(itemShares, j);
                    if (share * V(100) < V(1) || share * V(100) > V(100)) continue;
                    if (!(day >= viewStart && day < viewEnd)) continue;
                    V block = bi::instance_create_layer(s, 0, 0, "la_10", ob_day_course_event_partial);
                    for (qf::With w(s, block); w.next();) {
                        M(s, v::start_date) = day;
                        M(s, v::time_weight) = share * Slot(item, 2);
                        M(s, v::percent) = share;
                        M(s, v::first) = day == At(workDays, 0);
                        M(s, v::title) = Slot(item, 0);
                        M(s, v::time_to_spend) = Slot(itemMinutes, j);
                        V duration = APP_CALL(sc_time_duration_to_text, bi::floor(s, M(s, v::time_to_spend).get()));
                        M(s, v::description) = Cat("Complete up to ", bi::string(s, bi::floor(s, share * V(100))),
                                                   "% of ", bi::string(s, M(s, v::title).get()), "\n~", duration);
                        Wrap(s);
                        M(s, v::ds_progress_string) = Slot(item, 5);
                        M(s, v::course) = course;
                        M(s, v::course_item) = i;
                        M(s, v::item_occurence) = j;
                        Height(s, G(v::height_mid) + V(10));
                    }
                    last = day;
                }
            }
            if (date < viewStart || date >= viewEnd) continue;
            if (previous == V(-1)) previous = date;
            if (previous != date) {
                previous = date;
                sameDate = 0;
            } else {
                sameDate += V(1);
            }
            V block = bi::instance_create_layer(s, 0, 0, "la_10", ob_day_course_event);
            for (qf::With w(s, block); w.next();) {
                V itemMinutes = Slot(minutes, i);
                M(s, v::start_date) = date;
                M(s, v::time_weight) = Slot(Slot(shares, i), 0) * Slot(item, 2);
                M(s, v::title) = Slot(item, 0);
                M(s, v::time_to_spend) = qf::Length(itemMinutes) > 0 ? bi::array_last(s, itemMinutes) : V(0);
                V text = bi::string(s, Slot(item, 1));
                if (!Text(text).empty()) text += V("\n");
                V duration = APP_CALL(sc_time_duration_to_text, bi::floor(s, M(s, v::time_to_spend).get()));
                if (Text(duration).empty()) duration = "less than a minute";
                M(s, v::description) = text + V("~") + duration;
                Wrap(s);
                M(s, v::course) = course;
                M(s, v::course_item) = i;
                M(s, v::item_occurence) = 0;
                M(s, v::draw_order) = sameDate - V(100) * Of(course, v::order);
                V tasks = M(s, v::tasks_id);
                V w10 = M(s, v::w) - V(10);
                V tasksH = 0;
                if (LiveInstance(s, tasks)) {
                    SetOf(tasks, v::ds_list_string, Slot(item, 10));
                    SetOf(tasks, v::ds_progress_string, Slot(item, 5));
                    for (qf::With t(s, tasks); t.next();) {
                        M(s, v::w) = w10;
                        bi::event_user(s, 2);
                        bi::event_user(s, 1);
                        tasksH = M(s, v::h);
                    }
                }
                V h = G(v::height_mid) + tasksH + V(10);
                if (Slot(item, 9) != V(-1)) h += G(v::event_height_max);
                Height(s, h);
                DragCheck(s);
            }
        } else {
            V bar = bi::instance_create_layer(s, 0, 0, "la_10", ob_month_course_event);
            for (qf::With w(s, bar); w.next();) {
                M(s, v::start_date) = date;
                M(s, v::title) = Slot(item, 0);
                M(s, v::course) = course;
                M(s, v::course_item) = i;
                DragCheck(s);
            }
        }
    }
    return s.ret();
}
