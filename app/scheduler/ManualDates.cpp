// Course dates of a manual course: every item is done on one day. Undated items are laid day by day
// from the course start, at most the course's number per day, on the weekdays it uses and on days
// with room for them; a dated or completed item goes on its date.
#include "app/scheduler/Scheduler.h"

#include <algorithm>

using namespace app;
using namespace app::sched;

QF_SCRIPT(sc_ai_set_course_dates_manual) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const double S1 = Num(G(v::school_end_time_default)), S0 = Num(G(v::school_start_time_default));
    const double schoolDay = S1 - S0;
    SparePlan spare;
    Plan& plan = spare.plan;
    V items = M(s, v::course_content);
    const int n = bi::is_array(s, items).truthy() ? qf::Length(items) : 0;
    const double start = Num(M(s, v::course_start));
    // Without items, or without a start to lay them from, there is nothing to plan.
    if (n == 0 || !Finite(start)) {
        plan.Store(s);
        return s.ret();
    }
    plan.Reserve(static_cast<std::size_t>(n));
    // A limit below one item a day, or one that is no number, allows one.
    double perDay = Num(M(s, v::course_assignments_per_day));
    if (!Finite(perDay) || perDay < 1) perDay = 1;
    const DaysOff off(M(s, v::course_weekdays));
    TimeLeft left;
    // A day with less than no time left holds no item of this course, and stays so while the course
    // is planned (its items only take time off): the walk passes over a run of such days at once.
    // With a school day of no length (or no number) an item longer than it might still fit there.
    const std::vector<double>& values = left.Values();
    const bool jumps = schoolDay >= 0;
    struct Next {
        std::vector<long> after = Spares<std::vector<long>>::Take();
        ~Next() { Spares<std::vector<long>>::Give(std::move(after)); }
    } nextOf;
    std::vector<long>& next = nextOf.after; // the first day from here that may hold an item
    if (jumps) {
        next.resize(values.size() + 1);
        next[values.size()] = static_cast<long>(values.size());
        for (std::size_t k = values.size(); k-- > 0;) next[k] = Le(0, values[k]) ? static_cast<long>(k) : next[k + 1];
    }
    double d = start, c = 0;
    for (int i = 0; i < n; ++i) {
        const RowView item(items, i);
        const double est = item.Estimate(), due = item.Date(3), done = item.Date(6);
        if (Eq(due, -1) && Eq(done, -1)) {
            const auto fits = [&](double t) { return Le(0, t - est) || (Lt(schoolDay, est) && Eq(t, schoolDay)); };
            for (;;) {
                // The days inside the range without room for the item, passed over by their offset
                // (the day still counted up by one at a time).
                long k = left.WholeIndex(d);
                if (k >= 0) {
                    const long from = k;
                    const auto size = static_cast<long>(values.size());
                    while (k < size && !fits(values[static_cast<std::size_t>(k)]))
                        k = jumps && next[static_cast<std::size_t>(k)] > k ? next[static_cast<std::size_t>(k)] : k + 1;
                    if (k != from) {
                        // Whole days below 2^53 add exactly: one sum is the same as one at a time.
                        if (std::fabs(d) < 1e15)
                            d += static_cast<double>(k - from);
                        else
                            for (long m = from; m < k; ++m) d += 1;
                        c = 0;
                    }
                }
                // Past the range a day is a whole free school day, which holds any item.
                bool ok = true;
                if (left.Inside(d)) {
                    ok = fits(left[d]);
                }
                if (ok) ok = !off.off[WeekdayInPass(s, d)];
                if (!ok || Le(perDay, c)) {
                    d += 1, c = 0;
                    continue;
                }
                c += 1;
                break;
            }
        } else {
            const double X = !Eq(due, -1) ? due : done;
            if (!Eq(d, X))
                c = 1, d = X;
            else
                c += 1;
        }
        const auto ui = static_cast<std::size_t>(i);
        plan.SetDate(ui, d);
        Plan::At(plan.percents, ui).v.assign(1, 1);
        Plan::At(plan.days, ui).v.assign(1, d);
        Plan::At(plan.minutes, ui).v.assign(1, est);
        if (left.Inside(d)) left[d] -= est;
    }
    double latest = 0;
    for (double day : plan.dates) latest = std::max(latest, day);
    M(s, v::course_end) = latest;
    plan.Store(s);
    left.Store();
    return s.ret();
}
