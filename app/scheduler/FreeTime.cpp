// Free time per day: for every course and day of the scheduling range the intervals in which work
// may be planned (the school day less the breaks, the days off, the calendar events and the slots
// too short to use), each day's weight from the three skew curves, the shared copy of the first
// course's free time that the other scripts and the day view read, and the time left per day.
#include "app/scheduler/Scheduler.h"

#include <cstdint>

#include <algorithm>
#include <set>
#include <utility>

using namespace app;
using namespace app::sched;

std::vector<std::pair<double, double>> app::sched::SortedBreaks() {
    V breaks = G(v::breaks);
    std::vector<std::pair<double, double>> pairs;
    for (int i = 0; i + 1 < qf::Length(breaks); i += 2) {
        const double b0 = Num(At(breaks, i)), b1 = Num(At(breaks, i + 1));
        if (Finite(b0) && Finite(b1)) pairs.push_back({b0, b1});
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& p : pairs)
        if (!merged.empty() && Le(p.first, merged.back().second))
            merged.back().second = std::max(merged.back().second, p.second);
        else
            merged.push_back(p);
    return merged;
}

namespace {

// The day template: the school day less the breaks, so that the template's intervals ascend
// whatever order the settings hold the breaks in.
std::vector<double> DayTemplate(double S, double F, double courseEnd) {
    std::vector<double> T{S, F};
    for (auto [b0, b1] : SortedBreaks()) {
        if (!(Lt(b0, F) && Lt(S, b1))) continue;
        b0 = std::max(b0, S);
        b1 = std::min(b1, F);
        if (Le(b0, T.front()))
            T.front() = std::max(b1, T.front());
        else if (Le(courseEnd, b1))
            T.back() = std::min(b0, T.back());
        else
            T.insert(T.end() - 1, {b0, b1});
    }
    return T;
}

// An event's time s..e taken out of one day's free intervals.
void TakeOut(std::vector<double>& list, double s, double e) {
    for (std::size_t k = 0; k + 1 < list.size();) {
        const double a = list[k], b = list[k + 1];
        if (Le(s, a) && Le(b, e)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k),
                       list.begin() + static_cast<std::ptrdiff_t>(k) + 2);
        } else if (Lt(a, s) && Lt(e, b)) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(k) + 1, {s, e});
            return;
        } else if (Lt(a, s) && Lt(s, b)) {
            list[k + 1] = s;
            k += 2;
        } else if (Lt(a, e) && Lt(e, b)) {
            list[k] = e;
            return;
        } else {
            k += 2;
        }
    }
}

void DropShort(std::vector<double>& list, double minimum) {
    for (std::size_t k = 0; k + 1 < list.size();)
        if (Lt(list[k + 1] - list[k], minimum))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k),
                       list.begin() + static_cast<std::ptrdiff_t>(k) + 2);
        else
            k += 2;
}

// The day lists of `old` filled again with the new intervals, so a pass takes no new list ids:
// a list is made only where `old` has none for the day (or names one already used), and the
// lists left over are destroyed.
V RefillLists(const qf::Ctx& c, const V& old, const std::vector<const std::vector<double>*>& days) {
    const int had = bi::is_array(c, old).truthy() ? qf::Length(old) : 0;
    std::set<double> used;
    V out = qf::NewArray();
    if (!days.empty()) qf::SetIndex(out, static_cast<int>(days.size()) - 1, 0); // sized once
    for (std::size_t d = 0; d < days.size(); ++d) {
        const int i = static_cast<int>(d);
        V list = i < had ? At(old, i) : V();
        if (i < had && LiveList(c, list) && used.insert(list.real()).second) {
            bi::ds_list_clear(c, list);
            for (double x : *days[d]) bi::ds_list_add(c, list, x);
        } else {
            list = NewList(c, *days[d]);
            used.insert(list.real());
        }
        qf::SetIndex(out, i, list);
    }
    for (int i = static_cast<int>(days.size()); i < had; ++i) {
        V list = At(old, i);
        if (LiveList(c, list) && used.insert(list.real()).second) bi::ds_list_destroy(c, list);
    }
    return out;
}

// A skew curve as a path: the stored points, or a flat line when there is no curve.
struct Curve {
    const qf::Ctx& c;
    V path;
    double h, sensitivity;
    Curve(const qf::Ctx& ctx, const V& points, const V& sens) : c(ctx) {
        path = bi::path_add(c);
        qf::CallScript(c, &qfl_Script_sc_path_setup, path);
        bool any = false;
        if (bi::is_array(c, points).truthy())
            for (int i = 0; i < qf::Length(points); ++i) {
                V p = At(points, i);
                const double x = Num(Slot(p, 0)), y = Num(Slot(p, 1));
                if (!Finite(x) || !Finite(y)) continue;
                bi::path_add_point(c, path, x, y, 100);
                any = true;
            }
        if (!bi::is_array(c, points).truthy() || !any) {
            bi::path_add_point(c, path, 0, 0, 100);
            bi::path_add_point(c, path, 1, 0, 100);
        }
        h = Num(G(v::skew_h));
        sensitivity = Num(sens);
        if (!Finite(sensitivity)) sensitivity = 0.5;
    }
    ~Curve() { bi::path_delete(c, path); }
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;
    // The factor at a position from 0 to 1; a drawing area of no height gives the neutral middle.
    double Factor(double position) const {
        if (!(Finite(h) && h > 0)) return 0.5 + sensitivity;
        const double y = Num(bi::path_get_y(c, path, position));
        return (h / 2 - (Finite(y) ? y : 0)) / h + sensitivity;
    }
};

} // namespace

QF_SCRIPT(sc_path_setup) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V path = s.arg(0);
    bi::path_set_kind(s, path, 1);
    bi::path_set_closed(s, path, false);
    bi::path_set_precision(s, path, 2);
    return s.ret();
}

QF_SCRIPT(sc_ai_free_time) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_ai_get_courses_max_range);
    const V store(ob_persistent_events);
    const double E = Num(Of(store, v::earliest_course_date)), L = Num(Of(store, v::latest_course_date));
    if (!Finite(E) || !Finite(L) || Eq(E, -1) || Eq(L, -1)) return s.ret();
    const int days = static_cast<int>(std::max(0.0, std::floor(L - E + 1e-6) + 1));
    // The courses of the pass; in the course editor's room the edited course is one more, last.
    std::vector<V> courses;
    {
        qf::Ctx here = s;
        for (qf::With w(here, V(ob_course)); w.next();) courses.push_back(qf::BuiltinGet(here, v::id));
        if (CurrentRoom(s) == V(RoomCourse) && Exists(s, ob_persistent)) courses.push_back(V(ob_persistent));
    }
    std::vector<int> weekday(static_cast<std::size_t>(days));
    for (int d = 0; d < days; ++d) weekday[static_cast<std::size_t>(d)] = Weekday(s, E + d);
    const double S = Num(G(v::school_start_time_default)), F = Num(G(v::school_end_time_default));
    const double minimum = Num(G(v::min_time_slot));
    const std::vector<BusyEvent> events = BusyEvents();
    std::vector<std::vector<std::vector<double>>> free(courses.size());

    // 2. Each course's free intervals.
    for (std::size_t ci = 0; ci < courses.size(); ++ci) {
        const V& course = courses[ci];
        const std::vector<double> T = DayTemplate(S, F, Num(Of(course, v::course_end_time)));
        const DaysOff off(Of(course, v::course_weekdays));
        auto& lists = free[ci];
        lists.resize(static_cast<std::size_t>(days));
        for (int d = 0; d < days; ++d)
            if (!off.off[weekday[static_cast<std::size_t>(d)]]) lists[static_cast<std::size_t>(d)] = T;
        for (const BusyEvent& ev : events) {
            if (Lt(ev.end, E) || Lt(L, ev.start)) continue;
            const int first = std::max(0, static_cast<int>(std::ceil(ev.start - E - 1e-4)));
            const int last = std::min(days - 1, static_cast<int>(std::floor(ev.end - E + 1e-4)));
            for (int d = first; d <= last; ++d) {
                const double day = E + d;
                double a = 0, b = 1439;
                if (Eq(ev.start, ev.end)) {
                    a = ev.startTime, b = ev.endTime;
                } else if (Eq(day, ev.start)) {
                    a = ev.startTime;
                } else if (Eq(day, ev.end)) {
                    b = ev.endTime;
                }
                // Times outside the day are held to it; an event that ends before it starts takes
                // nothing (one of no length still splits the interval it lies in).
                if (!Finite(a) || !Finite(b)) continue;
                a = std::clamp(a, 0.0, 1439.0);
                b = std::clamp(b, 0.0, 1439.0);
                if (Lt(b, a)) continue;
                TakeOut(lists[static_cast<std::size_t>(d)], a, b);
            }
        }
        for (auto& list : lists) DropShort(list, minimum);
        std::vector<const std::vector<double>*> each;
        for (const auto& list : lists) each.push_back(&list);
        SetOf(course, v::time_free_array, RefillLists(s, Of(course, v::time_free_array), each));
        SetOf(course, v::time_free_array_skew, qf::NewArray());
    }

    // 3. The year and week weights, shared by every course.
    std::vector<double> weight(static_cast<std::size_t>(days));
    {
        Curve year(s, G(v::skew_year), G(v::skew_sensitivity_year));
        for (int d = 0; d < days; ++d)
            weight[static_cast<std::size_t>(d)] = year.Factor((bi::date_get_day_of_year(s, E + d).real() - 1) / 365);
    }
    {
        Curve week(s, G(v::skew_week), G(v::skew_sensitivity_week));
        for (int d = 0; d < days; ++d)
            weight[static_cast<std::size_t>(d)] *= week.Factor(weekday[static_cast<std::size_t>(d)] / 6.0);
    }
    SetOf(store, v::time_free_array_skew, Numbers(weight));

    // 4. and 5. Each course's weights: the shared ones, times the course curve over an automatic
    // course's own days.
    {
        Curve span(s, G(v::skew_course), G(v::skew_sensitivity_course));
        for (const V& course : courses) {
            std::vector<double> w = weight;
            if (IsCourseType(course, "automatic")) {
                const double cs = DateOf(Of(course, v::course_start)) - E, ce = DateOf(Of(course, v::course_end)) - E;
                if (!Eq(cs, ce) && Lt(cs, ce))
                    for (double d = cs; Le(d, ce); d += 1) {
                        const long index = std::lround(d);
                        if (index < 0 || index >= days) continue;
                        w[static_cast<std::size_t>(index)] *= span.Factor((d - cs) / (ce - cs));
                    }
            }
            SetOf(course, v::time_free_array_skew, Numbers(w));
        }
    }
    SetOf(store, v::time_free_array_skew, qf::NewArray());

    // 6. The shared free time: per day a copy of the first course's list that is not empty.
    static const std::vector<double> none;
    std::vector<const std::vector<double>*> firsts;
    for (int d = 0; d < days; ++d) {
        const std::vector<double>* first = &none;
        for (const auto& lists : free)
            if (!lists[static_cast<std::size_t>(d)].empty()) {
                first = &lists[static_cast<std::size_t>(d)];
                break;
            }
        firsts.push_back(first);
    }
    SetOf(store, v::time_free_array, RefillLists(s, Of(store, v::time_free_array), firsts));
    // What a pass had read of the day lists is read again.
    if (PassShare* pass = PassShare::Current()) pass->ListsChanged();

    APP_CALL(sc_ai_time_left_in_schedule);
    return s.ret();
}

QF_SCRIPT(sc_ai_time_left_in_schedule) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V store(ob_persistent_events);
    const double E = Num(Of(store, v::earliest_course_date)), L = Num(Of(store, v::latest_course_date));
    if (!Finite(E) || !Finite(L) || Eq(E, -1)) return s.ret();
    const int days = static_cast<int>(std::max(0.0, std::floor(L - E + 1e-6) + 1));
    V lists = Of(store, v::time_free_array);
    // The day lists carried unchanged since the last pass summed them give the same totals again.
    struct Summed {
        std::uint64_t epoch = 0;
        const ArrayPayload* lists = nullptr;
        int days = -1, length = -1;
        std::vector<double> left;
    };
    static auto* summed = new Summed(); // never freed: no static destructor meets the memory manager
    const bool carry = PassShare::Current() && carried::Whole() && lists.kind() == VALUE_ARRAY;
    if (carry && summed->epoch == carried::Epoch() && summed->lists == lists.raw().pArray && summed->days == days &&
        summed->length == qf::Length(lists)) {
        SetOf(V(ob_persistent), v::time_left_in_schedule, Numbers(summed->left));
        return s.ret();
    }
    summed->epoch = 0;
    std::vector<double> left(static_cast<std::size_t>(days));
    Numbers_ listOf;
    std::vector<double>& list = listOf.v;
    for (int d = 0; d < days; ++d) {
        // A day without a list of its own (the range changed since the free time was built) has none.
        double total = 0;
        if (d < qf::Length(lists)) {
            const Span L = DayList(lists, d, list);
            for (std::size_t k = 0; k + 1 < L.size(); k += 2) total += L[k + 1] - L[k];
        }
        left[static_cast<std::size_t>(d)] = total;
    }
    // Every list summed was carried (none had to be read without being held).
    if (carry && carried::Whole() && qf::Length(lists) > 0 && carried::Hold(lists))
        *summed = {carried::Epoch(), lists.raw().pArray, days, qf::Length(lists), left};
    SetOf(V(ob_persistent), v::time_left_in_schedule, Numbers(left));
    return s.ret();
}
