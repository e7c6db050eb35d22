// The year view's layout pass: 372 day slots from the view's first date, each with the course bars
// stacked in lanes (cut at every week's and month's end), the busy count of events and scheduled
// work dates, and the courses' mean workload skew rescaled around 1.
#include "app/calendar/Layout.h"

#include <cmath>
#include <vector>

using namespace app;

namespace {
using namespace app::layout;

constexpr int kSlots = 372;

// The side panel's rows that hold a shown course, in the panel's order; none without a panel.
std::vector<V> VisibleCourses(qf::Ctx& s) {
    std::vector<V> courses;
    if (!Exists(s, ob_calendar_course_selector)) return courses;
    V list = Of(V(ob_calendar_course_selector), v::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        V course = At(At(list, i), 2);
        if (!Is(bi::instance_exists(s, course))) continue;
        if (Of(course, v::object_index) == V(ob_course) && Is(Of(course, v::show))) courses.push_back(course);
    }
    return courses;
}

// Lanes: the courses in start order, each cut into spans that end on a Saturday or a month's last
// day at the latest, every span in the lowest lane free on all of its slots.
void PlaceLanes(qf::Ctx& s, const std::vector<V>& visible, double first_date) {
    const int c = static_cast<int>(visible.size());
    std::vector<V> lanes(static_cast<size_t>(kSlots) * c, V(-1));
    if (c > 0) {
        V grid = bi::ds_grid_create(s, 2, c);
        for (int k = 0; k < c; ++k) {
            qf::GridSet(grid, 0, k, visible[k]);
            qf::GridSet(grid, 1, k, Of(visible[k], v::course_start));
        }
        bi::ds_grid_sort(s, grid, 1, true);
        for (int r = 0; r < c; ++r) {
            V course = qf::GridGet(grid, 0, r);
            const V first = bi::max(s, Of(course, v::course_start) - V(first_date), V(0));
            const V stop = bi::min(s, Of(course, v::course_end) - V(first_date) + V(1), V(kSlots));
            for (V at = first; at < stop;) {
                V length = V(7) - bi::date_get_weekday(s, V(first_date) + at);
                while (bi::date_get_month(s, V(first_date) + at) !=
                           bi::date_get_month(s, V(first_date) + at + length - V(1)) &&
                       length > V(1))
                    length = length - V(1);
                const V end = bi::min(s, stop, at + length);
                const int from = static_cast<int>(std::trunc(at.real()));
                const int to = static_cast<int>(std::ceil(end.real() - 0.00001));
                int lane = 0;
                for (; lane < c; ++lane) {
                    bool free = true;
                    for (int d = from; d < to && free; ++d) free = lanes[static_cast<size_t>(d) * c + lane] == V(-1);
                    if (free) break;
                }
                for (int d = from; d < to && lane < c; ++d) lanes[static_cast<size_t>(d) * c + lane] = course;
                at = end;
            }
        }
        bi::ds_grid_destroy(s, grid);
    }
    V fill = qf::NewArray();
    for (int d = 0; d < kSlots; ++d) {
        V row = qf::NewArray();
        for (int k = 0; k < c; ++k) qf::SetIndex(row, k, lanes[static_cast<size_t>(d) * c + k]);
        qf::SetIndex(fill, d, row);
    }
    M(s, v::calendar_fill) = fill;
}

// The mean skew weight of the visible courses running on each slot, rescaled so the day farthest
// from 1 sits at 0.5 or 1.5. A weight the scheduler has not written yet (before its first run, or
// past the end of a shorter array) is no sample.
void PlaceSkew(qf::Ctx& s, const std::vector<V>& visible, double first_date) {
    std::vector<double> sum(kSlots, 0);
    std::vector<int> count(kSlots, 0);
    // Without the store there is no scheduler range, so no weight can be placed.
    const V earliest = Exists(s, ob_persistent_events) ? Of(V(ob_persistent_events), v::earliest_course_date) : V(NAN);
    const V offset = V(first_date) - earliest;
    for (const V& course : visible) {
        const V skew = Of(course, v::time_free_array_skew);
        V k = Of(course, v::course_start) - earliest;
        const V last = Of(course, v::course_end) - earliest;
        // Only the part of the course inside the slots can give a sample.
        if (k < offset) k = k + V(std::ceil((offset - k).real() - 0.00001));
        for (; k <= last && k - offset < V(kSlots); k = k + V(1)) {
            const V d = k - offset;
            if (!(d >= V(0))) continue;
            const double index = std::trunc(k.real());
            if (!(index >= 0) || index >= qf::Length(skew)) continue;
            const double w = Num(At(skew, static_cast<int>(index)));
            if (w != w) continue;
            const int slot = static_cast<int>(std::trunc(d.real()));
            sum[slot] += w;
            count[slot] += 1;
        }
    }
    V low = V(1), high = V(0);
    std::vector<V> mean(kSlots, V(0));
    for (int d = 0; d < kSlots; ++d) {
        if (count[d] == 0) continue;
        mean[d] = V(sum[d] / count[d]);
        low = bi::min(s, low, mean[d]);
        high = bi::max(s, high, mean[d]);
    }
    SetOf(V(ob_year), v::calendar_fill_2_min, low);
    SetOf(V(ob_year), v::calendar_fill_2_max, high);
    const double deviation = V(1) - low > high - V(1) ? 1 - low.real() : high.real() - 1;
    V layer = Zeros(kSlots);
    for (int d = 0; d < kSlots; ++d) {
        if (mean[d] == V(0)) continue;
        qf::SetIndex(layer, d, deviation == 0 ? V(0) : (mean[d] - V(1)) * V(0.5 / deviation) + V(1));
    }
    SetOf(V(ob_year), v::calendar_fill_2, layer);
}

void AddToSlot(std::vector<double>& busy, double slot) {
    if (slot >= 0 && slot < kSlots) busy[static_cast<int>(slot)] += 1;
}

// The busy count: every day an event of a shown calendar covers, and every scheduled work date of
// a shown course.
void CountBusy(qf::Ctx& s, double first_date) {
    std::vector<double> busy(kSlots, 0);
    const V vsd = V(first_date);
    auto rows = [&s] { return Exists(s, ob_persistent_events) ? Of(V(ob_persistent_events), v::calendar_event) : V(); };
    V store = rows();
    for (int i = 0; i < qf::Length(store); ++i) {
        V row = At(store, i);
        V calendar = At(row, 6);
        if (!Is(bi::instance_exists(s, calendar)) || !Is(Of(calendar, v::show))) continue;
        const V start = At(row, 0), end = At(row, 1);
        if (start == V(-1) || !(end >= vsd) || !(start <= vsd + V(kSlots))) continue;
        // Only the days inside the slots: an event ending in the year 3000 costs no more than one
        // ending this week.
        const V from = bi::max(s, start, vsd), to = bi::min(s, end, vsd + V(kSlots - 1));
        for (V t = from; t <= to; t = t + V(1)) AddToSlot(busy, std::trunc((t - vsd).real()));
        store = rows();
    }
    qf::Ctx c = s;
    for (qf::With w(c, V(ob_course)); w.next();) {
        if (!Is(M(c, v::show))) continue;
        for (int k = 0; k < qf::CallScript(c, &qfl_Script_sc_array_length, M(c, v::course_ai_dates).get()).i32(); ++k) {
            const V t = At(M(c, v::course_ai_dates), k);
            if (t >= vsd && t < vsd + V(kSlots)) AddToSlot(busy, std::trunc((t - vsd).real()));
        }
    }
    V layer = qf::NewArray();
    for (int d = 0; d < kSlots; ++d) qf::SetIndex(layer, d, V(busy[d]));
    SetOf(V(ob_year), v::calendar_fill_1, layer);
}
} // namespace

QF_SCRIPT(sc_ob_year_process_drawing) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (!Exists(s, ob_year)) return s.ret();
    const std::vector<V> visible = VisibleCourses(s);
    qf::Ctx c = s;
    for (qf::With w(c, V(ob_year)); w.next();) {
        const double first_date = M(c, v::view_start_date).get().real();
        PlaceLanes(c, visible, first_date);
        PlaceSkew(c, visible, first_date);
        CountBusy(c, first_date);
        M(c, v::update) = true;
    }
    return s.ret();
}
