// The scheduling range: the first and last day that the scheduler's per-day arrays cover, from the
// earliest course start or completion to the latest end, completion or estimated end of a manual
// course, plus a week per course and one more.
#include "app/scheduler/Scheduler.h"

#include <algorithm>

using namespace app;
using namespace app::sched;

namespace {
// A walk over the days of a manual course stops after this many days even when every day is
// blocked (an event that never ends): far past any plan, and nothing depends on where it stops then.
constexpr int kWalkLimit = 3660;

bool Blocked(const std::vector<BusyEvent>& events, double day) {
    for (const BusyEvent& e : events)
        if (Le(e.start, day) && Le(day, e.end)) return true;
    return false;
}
} // namespace

QF_SCRIPT(sc_ai_get_courses_max_range) {
    qf::Script s(__func__, self, other, result, argc, argv);
    double E = -1, L = -1;
    const std::vector<V> holders = CourseIds(s);
    for (const V& h : holders) {
        V items = Of(h, v::course_content);
        const int n = qf::Length(items);
        const double start = DateOf(Of(h, v::course_start));
        if (start != -1 && (Eq(E, -1) || Lt(start, E))) E = start;
        for (int j = 0; j < n; ++j) {
            const double done = DateOf(Slot(At(items, j), 6));
            if (!Eq(done, -1)) E = std::min(E, done);
        }
        if (IsCourseType(h, "automatic")) {
            const double end = DateOf(Of(h, v::course_end));
            if (end != -1 && (Eq(L, -1) || Lt(L, end))) L = end;
            for (int j = 0; j < n; ++j) {
                const double done = DateOf(Slot(At(items, j), 6));
                if (!Eq(done, -1)) L = std::max(L, done);
            }
        }
    }
    L = std::max(E, L);
    std::vector<BusyEvent> events;
    bool eventsRead = false;
    for (const V& h : holders) {
        if (!IsCourseType(h, "manual")) continue;
        V items = Of(h, v::course_content);
        const int n = qf::Length(items);
        const double start = DateOf(Of(h, v::course_start));
        L = std::max(L, start) + 1;
        for (int j = 0; j < n; ++j) {
            V item = At(items, j);
            const double due = DateOf(Slot(item, 3)), done = DateOf(Slot(item, 6));
            if (!Eq(due, -1) || !Eq(done, -1)) L = std::max({L, due, done});
        }
        if (!eventsRead) events = BusyEvents(), eventsRead = true;
        const DaysOff off(Of(h, v::course_weekdays));
        for (int k = 0, steps = 0; k < n && steps < n + kWalkLimit; ++steps) {
            if (off.off[Weekday(s, L)] || Blocked(events, L)) --k;
            L += 1;
            k += 1;
        }
        const double end = Num(Of(h, v::course_end));
        SetOf(h, v::course_end, Finite(end) ? std::min(end, L) : L);
    }
    L += 7.0 * (static_cast<double>(holders.size()) + 1);
    SetOf(V(ob_persistent_events), v::earliest_course_date, E);
    SetOf(V(ob_persistent_events), v::latest_course_date, L);
    return s.ret();
}
