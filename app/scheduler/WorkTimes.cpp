// Daily work times: each day's load against its free time gives the factor that shrinks the blocks
// of an overloaded day, and the planned work of the courses, in side-panel order, is laid one block
// after another into each day's free time, giving every item the clock times of its last work day.
#include "app/scheduler/Scheduler.h"

#include <algorithm>

using namespace app;
using namespace app::sched;

namespace {
// The day offset of a day number: -1 when it is not a whole day inside 0 .. n - 1.
long Offset(double day, double earliest, long n) {
    const double offset = day - earliest;
    if (!Finite(offset)) return -1;
    const long index = std::lround(offset);
    return Eq(offset, static_cast<double>(index)) && index >= 0 && index < n ? index : -1;
}
double NumberAt(const std::vector<double>& numbers, std::size_t k) {
    const double x = k < numbers.size() ? numbers[k] : 0;
    return Finite(x) ? x : 0;
}
// An item's clock time written only when it changes, so that a pass that moves nothing writes nothing.
void SetTime(const V& item, int slot, double minute) {
    V was = Slot(item, slot);
    if (was.kind() == VALUE_REAL && was.real() == minute) return;
    V copy = item;
    qf::SetIndex(copy, slot, minute);
}
} // namespace

QF_SCRIPT(sc_ai_set_times) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V store(ob_persistent_events);
    qf::Ctx here = s;
    const double E = Num(Of(store, v::earliest_course_date)), Lr = Num(Of(store, v::latest_course_date));
    V shared = Of(store, v::time_free_array);
    const long n = APP_CALL(sc_array_length, shared).i32();

    // Phase 1: the daily load. One pass over the work entries, adding each to its day in the order
    // of courses, items and entries, as a scan per day would.
    Numbers_ freeOf, workOf, multipleOf, listOf, daysOf, minutesOf;
    std::vector<double>&free = freeOf.v, &work = workOf.v, &multiple = multipleOf.v, &list = listOf.v;
    free.assign(static_cast<std::size_t>(n), 0), work.assign(static_cast<std::size_t>(n), 0);
    multiple.assign(static_cast<std::size_t>(n), 1);
    for (long i = 0; i < n; ++i) {
        qf::ListNumbers(At(shared, static_cast<int>(i)), list);
        for (std::size_t j = 0; j + 1 < list.size(); j += 2) free[static_cast<std::size_t>(i)] += list[j + 1] - list[j];
    }
    std::vector<double>&days = daysOf.v, &minutes = minutesOf.v; // one course item's work days and minutes
    for (qf::With w(here, V(ob_course)); w.next();) {
        V dayRows = M(here, v::course_ai_percents_day);
        const int rows = APP_CALL(sc_array_length, dayRows).i32();
        if (rows <= 0) continue;
        V items = M(here, v::course_content);
        const int count = APP_CALL(sc_array_length, items).i32();
        if (rows != count)
            for (long i = 0; i < n; ++i) APP_CALL(sc_show_message, V("wrong length ") + M(here, v::course_name).get());
        V timeRows = M(here, v::course_ai_percents_time);
        for (int k = 0; k < std::min(rows, count); ++k) {
            RowNumbers(dayRows, k, days);
            RowNumbers(timeRows, k, minutes);
            for (std::size_t m = 0; m < days.size(); ++m) {
                const long i = Offset(days[m], E, n);
                if (i >= 0) work[static_cast<std::size_t>(i)] += NumberAt(minutes, m);
            }
        }
    }
    for (long i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        if (!Eq(work[ui], 0)) multiple[ui] = std::min(1.0, free[ui] / work[ui]);
    }
    SetOf(store, v::minutes_free, Numbers(free));
    SetOf(store, v::minutes_school_work, Numbers(work));
    SetOf(store, v::minutes_accelerate_multiple, Numbers(multiple));

    // Phase 2: the blocks, course after course in side-panel order, each day's cursor shared.
    const long range = Finite(E) && Finite(Lr) && Lr >= E ? std::lround(Lr - E) + 1 : 0;
    Numbers_ cursorOf;
    std::vector<double>& cursor = cursorOf.v;
    cursor.assign(static_cast<std::size_t>(range), 0);
    // A course's free intervals, read once per day it works on (by the row of the course that read
    // them); the day lists keep their storage from pass to pass.
    struct Own {
        std::vector<std::vector<double>> lists = Spares<std::vector<std::vector<double>>>::Take();
        ~Own() { Spares<std::vector<std::vector<double>>>::Give(std::move(lists)); }
    } ownOf;
    std::vector<std::vector<double>>& own = ownOf.lists;
    own.resize(static_cast<std::size_t>(range));
    std::vector<int> readBy(static_cast<std::size_t>(range), -1);
    V rowsOfPanel = Of(V(ob_calendar_course_selector), v::list);
    for (int r = 0; r < qf::Length(rowsOfPanel); ++r) {
        V course = Slot(Slot(rowsOfPanel, r), 2);
        if (!LiveInstance(s, course)) continue;
        if (Of(course, v::object_index) != V(ob_course)) continue;
        for (qf::With w(here, course); w.next();) {
            V items = M(here, v::course_content);
            const int count = APP_CALL(sc_array_length, items).i32();
            std::vector<double> starts(static_cast<std::size_t>(std::max(0, count)), 0), ends = starts;
            V dayRows = M(here, v::course_ai_percents_day);
            const int rows = APP_CALL(sc_array_length, dayRows).i32();
            if (rows > 0) {
                if (rows != count) APP_CALL(sc_show_message, V("wrong length 2 ") + M(here, v::course_name).get());
                V timeRows = M(here, v::course_ai_percents_time), lists = M(here, v::time_free_array);
                for (int p = 0; p < std::min(rows, count); ++p) {
                    RowNumbers(dayRows, p, days);
                    RowNumbers(timeRows, p, minutes);
                    const auto q_n = days.size();
                    for (std::size_t q = 0; q < q_n; ++q) {
                        const long d = Offset(days[q], E, range);
                        if (d < 0) continue;
                        const auto ud = static_cast<std::size_t>(d);
                        const double factor = d < n ? multiple[ud] : 1;
                        double start = cursor[ud], end = start + NumberAt(minutes, q) * factor;
                        if (readBy[ud] != r) qf::ListNumbers(Slot(lists, static_cast<int>(d)), own[ud]), readBy[ud] = r;
                        const std::vector<double>& L = own[ud];
                        const long size = static_cast<long>(L.size());
                        auto gap = [&](long g, double& from, double& to) {
                            from = g >= 0 ? L[static_cast<std::size_t>(g)] : 0;
                            to = g < size - 1 ? L[static_cast<std::size_t>(g + 1)] : 1439;
                        };
                        double gs, ge;
                        for (long g = -1; g < size; g += 2) {
                            gap(g, gs, ge);
                            if (Le(gs, start) && Le(start, ge)) end += ge - start, start = ge;
                        }
                        for (long g = -1; g < size; g += 2) {
                            gap(g, gs, ge);
                            if (Lt(start, ge) && Lt(gs, end)) end += ge - gs;
                        }
                        if (q + 1 == q_n) {
                            V item = At(items, p);
                            starts[static_cast<std::size_t>(p)] = std::floor(start);
                            ends[static_cast<std::size_t>(p)] = std::floor(end);
                            if (item.kind() == VALUE_ARRAY) {
                                SetTime(item, 12, std::floor(start));
                                SetTime(item, 13, std::floor(end));
                            }
                        }
                        cursor[ud] = std::floor(end);
                    }
                }
            }
            M(here, v::start_times) = Numbers(starts);
            M(here, v::end_times) = Numbers(ends);
        }
    }
    return s.ret();
}
