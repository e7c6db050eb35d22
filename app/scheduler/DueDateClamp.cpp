// A dragged course item's date kept between the due dates of its nearest dated neighbours, or the
// course's own dates where it has none; a manual course has no end of its own to keep to.
#include "app/scheduler/Scheduler.h"

#include <algorithm>
#include <limits>

using namespace app;
using namespace app::sched;

QF_SCRIPT(sc_due_date_clamp) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V proposed = s.arg(0), course = s.arg(1);
    const double date = Num(proposed);
    // A course that is gone, or a date that is no number, leaves the date as proposed.
    if (!LiveInstance(s, course) || !Finite(date)) return s.ret(proposed);
    V items = Of(course, v::course_content);
    const int n = bi::is_array(s, items).truthy() ? qf::Length(items) : 0;
    const double at = Num(s.arg(2));
    const int k = Finite(at) ? static_cast<int>(std::clamp(at, -1.0, static_cast<double>(n))) : n;
    double lower = DateOf(Of(course, v::course_start));
    for (int i = std::min(k, n) - 1; i >= 0; --i) {
        const double due = DateOf(Slot(At(items, i), 3));
        if (!Eq(due, -1)) {
            lower = due;
            break;
        }
    }
    double upper =
        IsCourseType(course, "manual") ? std::numeric_limits<double>::infinity() : DateOf(Of(course, v::course_end));
    for (int i = std::max(k + 1, 0); i < n; ++i) {
        const double due = DateOf(Slot(At(items, i), 3));
        if (!Eq(due, -1)) {
            upper = due;
            break;
        }
    }
    return s.ret(V(std::min(std::max(date, lower), upper)));
}
