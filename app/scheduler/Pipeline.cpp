// The scheduler's one entry: after any change the schedule depends on, the free time, the course
// dates with their catch-up plans and the daily work times are computed again as far as the two
// flags ask, the planned dates go into the items, and the views' course work is rebuilt and drawn.
#include "app/scheduler/Scheduler.h"

using namespace app;
using namespace app::sched;

namespace app::sched {
void (*SaveCoursesHook)(const qf::Ctx&) = nullptr;
unsigned long long Passes = 0;
bool HoldSave = false;

void SaveCourses(const qf::Ctx& c) {
    if (SaveCoursesHook) {
        SaveCoursesHook(c);
        return;
    }
    qf::Ctx s = c;
    APP_CALL(sc_save_courses);
}

std::vector<V> PlanOutputs(const qf::Ctx& c) {
    std::vector<V> out;
    qf::Ctx s = c;
    for (qf::With w(s, V(ob_course)); w.next();) {
        const V items = M(s, v::course_content);
        const int count = qf::Length(items);
        out.push_back(qf::BuiltinGet(s, v::id));
        out.push_back(V(count));
        for (int j = 0; j < count; ++j) {
            const V item = At(items, j);
            const int length = qf::Length(item);
            out.push_back(V(length));
            for (int k = 11; k <= 13 && k < length; ++k) out.push_back(At(item, k));
        }
    }
    return out;
}
} // namespace app::sched

namespace {
// The current room's view drawn again, as step 9 of a pass does it.
void Redraw(qf::Ctx& s) {
    const V room = CurrentRoom(s);
    if (room == V(RoomDays)) APP_CALL(sc_ob_day_process_drawing);
    if (room == V(RoomMonth)) APP_CALL(sc_ob_month_process_drawing);
    if (room == V(RoomYear)) {
        APP_CALL(sc_ob_year_process_drawing);
        SetOf(V(ob_year), v::update, true);
    }
}
} // namespace

QF_SCRIPT(sc_ai_change) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const bool freeTime = s.arg(0).truthy(), replan = s.arg(1).truthy();
    ++Passes;
    // What the pass's courses share: the time left read at the first course and written after the
    // last, the day lists read once.
    PassShare share;
    // 1. The day-change check follows ten frames after every pass.
    SetAlarmOf(ob_persistent, 6, 10);
    // 2. The free time, or only the time left per day.
    if (freeTime)
        APP_CALL(sc_ai_free_time);
    else if (replan)
        APP_CALL(sc_ai_time_left_in_schedule);
    // 3. The views' course work goes; step 8 makes it again.
    bi::instance_destroy(s, ob_day_course_event);
    bi::instance_destroy(s, ob_month_course_event);
    // 4. The catch-up list is made again by this pass.
    if (replan) SetOf(V(ob_persistent), v::list_of_tasks_to_get_back_on_track, qf::NewArray());
    // 5. Without a range there is no course work to show; the view is still drawn, so that its
    // calendar events show.
    const V store(ob_persistent_events);
    if (Of(store, v::earliest_course_date) == V(-1) || Of(store, v::latest_course_date) == V(-1)) {
        SetOf(V(ob_days_bottom), v::show_string, false);
        Redraw(s);
        return s.ret();
    }
    // 6. Each course of the side panel, in its order. What the pass carries holds only if nothing
    // since its start (the views' course work going, among others) wrote into it.
    if (replan) {
        carried::Check();
        V rows = Of(V(ob_calendar_course_selector), v::list);
        const int n = qf::Length(rows);
        for (int r = 0; r < n; ++r) {
            V course = Slot(Slot(rows, r), 2);
            if (!LiveInstance(s, course) || Of(course, v::object_index) != V(ob_course)) continue;
            for (WithOne w(s, course); w.next();) {
                if (IsCourseType(course, "automatic"))
                    APP_CALL(sc_ai_set_course_dates_automatic);
                else
                    APP_CALL(sc_ai_set_course_dates_manual);
                V items = M(s, v::course_content), dates = M(s, v::course_ai_dates);
                const int count = APP_CALL(sc_array_length, items).i32();
                const int planned = APP_CALL(sc_array_length, dates).i32();
                // The planned days as the pass read them (the planner read every row), when it did.
                const std::vector<ItemNumbers>* read = items::Of(s.self, items);
                for (int j = 0; j < count; ++j) {
                    if (j < planned) {
                        // The planned day is written only where it changes: a pass that moves
                        // nothing writes nothing.
                        const RValue* day = qf::ItemAt(dates, j);
                        if (read && static_cast<std::size_t>(j) < read->size()) {
                            const ItemNumbers& item = (*read)[static_cast<std::size_t>(j)];
                            if (day && day->Kind() == VALUE_REAL && item.hasDay && item.day == day->val) continue;
                        } else if (const RValue* row = qf::ItemAt(items, j); row && day && row->Kind() == VALUE_ARRAY &&
                                                                             row->pArray && day->Kind() == VALUE_REAL &&
                                                                             row->pArray->length > 11) {
                            const RValue& was = row->pArray->items[11];
                            if (was.Kind() == VALUE_REAL && was.val == day->val) continue;
                        }
                        V item = At(items, j);
                        if (bi::is_array(s, item).truthy()) qf::SetIndex(item, 11, At(dates, j));
                        if (read) items::Reread(s.self, items, j);
                    } else if (planned == 0 && !Exists(s, ob_window_statement)) {
                        V notice = bi::instance_create_layer(s, 0, 0, "la_11", ob_window_statement);
                        SetOf(notice, v::title, "Scheduling error");
                        SetOf(notice, v::text,
                              "One or more courses have no available free time in which to be scheduled");
                    }
                }
                APP_CALL(sc_ai_get_back_on_track);
            }
        }
        share.Store();
    }
    // 7. The daily work times, and the save.
    if (replan) {
        APP_CALL(sc_ai_set_times);
        if (!HoldSave) SaveCourses(s);
    }
    // 8. Every course's blocks, in instance order.
    for (qf::With w(s, V(ob_course)); w.next();) APP_CALL(sc_ai_add_course_events);
    // A drag whose item got no block this time (planned outside the days shown) ends here, so
    // that no later build hands it to a block nobody presses.
    SetG(v::course_drag, qf::NewArray());
    // 9. The current room's view drawn again.
    Redraw(s);
    // 10. The day view's hint: some item is planned on its first day.
    for (qf::With b(s, V(ob_days_bottom)); b.next();) {
        const V first = Of(V(ob_days), v::view_start_date);
        M(s, v::show_string) = false;
        qf::Ctx here = s;
        for (qf::With w(here, V(ob_course)); w.next();) {
            V items = M(here, v::course_content);
            const int count = APP_CALL(sc_array_length, items).i32();
            for (int k = 0; k < count; ++k)
                if (Slot(At(items, k), 11) == first) {
                    M(s, v::show_string) = true;
                    break;
                }
            if (M(s, v::show_string).get().truthy()) break;
        }
    }
    return s.ret();
}
