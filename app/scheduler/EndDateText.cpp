// The course editor's preview of a course's end: every course planned again in side-panel order
// with the edited values standing in for the course being edited (or after all of them when it is
// new), and the end that the plan gives the edited course, as "Jan 5, 2025".
#include "app/scheduler/Scheduler.h"

using namespace app;
using namespace app::sched;

QF_SCRIPT(sc_get_manual_end_date_text_for_ce) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // 1. The edited values into the controller.
    for (qf::With w(s, V(ob_course_editor)); w.next();) {
        if (APP_CALL(sc_array_length, M(s, v::list).get()).i32() == 0) return s.ret(V(""));
        bi::event_user(s, 4);
    }
    // 2. The range, the free time and the time left, the edited course among the courses.
    APP_CALL(sc_ai_free_time);
    // 3. The order of planning, the edited course in its own place.
    const V controller(ob_persistent);
    V ordered = Of(controller, v::list_of_courses_in_order);
    const V edited = Of(controller, v::course_id);
    std::vector<V> order;
    int noted = -1;
    for (int i = 0; i < qf::Length(ordered); ++i) {
        V course = At(ordered, i);
        order.push_back(course);
        if (LiveInstance(s, course) && Of(course, v::id) == edited) noted = i;
    }
    if (noted < 0) {
        noted = static_cast<int>(order.size());
        order.push_back(controller);
    }
    // 4. Every course planned in that order, the time left read once and written after the last.
    PassShare share;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        V course = i == noted ? controller : order[static_cast<std::size_t>(i)];
        // A row whose course is gone is skipped.
        if (i != noted && !LiveInstance(s, course)) continue;
        qf::Ctx here = s;
        for (qf::With w(here, course); w.next();) {
            if (IsCourseType(course, "automatic"))
                qf::CallScript(here, &qfl_Script_sc_ai_set_course_dates_automatic);
            else
                qf::CallScript(here, &qfl_Script_sc_ai_set_course_dates_manual);
        }
    }
    share.Store();
    // 5. The edited course's end, as text.
    const V D = Of(controller, v::course_end);
    if (!Finite(Num(D))) return s.ret(V(""));
    V month = Slot(G(v::month_3), bi::date_get_month(s, D).i32() - 1);
    return s.ret(Cat(bi::string(s, month), " ", bi::string(s, bi::date_get_day(s, D)), ", ",
                     bi::string(s, bi::date_get_year(s, D))));
}
