// The day/week view's layout pass: course work cut out of each day's free time, then the calendar
// events sorted and packed into the rows of the upper area, as bars across the week's columns or
// on the one day's time axis.
#include "app/calendar/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace app;

namespace {
using namespace app::layout;

// A list made by ds_list_create (a reference) or named by its number, that is live.
bool LiveList(const qf::Ctx& c, const V& value) {
    const bool id = value.kind() == VALUE_REF || value.kind() == VALUE_REAL || value.kind() == VALUE_INT32 ||
                    value.kind() == VALUE_INT64;
    return id && bi::ds_exists(c, value, 2).truthy();
}
// The work blocks' intervals: each day's blocks, in course and item order, take the day's free
// minutes one after another.
// A grid of the view's that the pass fills again: resized only when its height must change, as
// the layout runs at every resize and plan.
void Refill(const qf::Ctx& c, const V& grid, int w, int h) {
    if (bi::ds_grid_height(c, grid).i32() != h) bi::ds_grid_resize(c, grid, w, h);
    bi::ds_grid_clear(c, grid, 0);
}
// A block's time pairs as numbers, its `time_array` (0 for none). The pass runs at every layout
// (a resize, a re-plan, a page) for every block: an array that holds the same numbers already is
// kept rather than made again.
thread_local std::vector<V> t_times;
void KeepTimes(const qf::Ctx& c, const std::vector<V>& times) {
    if (times.empty()) {
        M(c, v::time_array) = 0;
        return;
    }
    const V kept = M(c, v::time_array);
    const int n = static_cast<int>(times.size());
    bool same = kept.kind() == VALUE_ARRAY && qf::Length(kept) == n;
    for (int k = 0; same && k < n; ++k) {
        const V old = At(kept, k);
        same = old.kind() == times[std::size_t(k)].kind() && Num(old) == Num(times[std::size_t(k)]);
    }
    if (same) return;
    V made = qf::NewArray();
    for (int k = n - 1; k >= 0; --k) qf::SetIndex(made, k, times[std::size_t(k)]);
    M(c, v::time_array) = made;
}
void CutCourseWork(qf::Ctx& s) {
    const int n = bi::instance_number(s, ob_day_course_event).i32();
    // The view's own grid; a pass without the view (or before its grid) takes one for itself.
    const V kept = Exists(s, ob_days) ? Of(V(ob_days), v::work_list) : V(-1);
    const bool own = !Is(bi::ds_exists(s, kept, 5));
    V grid = own ? bi::ds_grid_create(s, 3, n) : kept;
    Refill(s, grid, 3, n);
    int row = 0;
    for (qf::With w(s, V(ob_day_course_event)); w.next(); ++row) {
        V start = M(s, v::start_date);
        qf::GridSet(grid, 0, row, IdOf(s));
        qf::GridSet(grid, 1, row, start);
        qf::GridSet(grid, 2, row,
                    start * V(1000) + (Of(M(s, v::course), v::order) + V(1)) * V(100) + M(s, v::course_item).get());
    }
    bi::ds_grid_sort(s, grid, 2, true);
    auto height = [&] { return bi::ds_grid_height(s, grid).i32(); };
    V day = height() >= 1 ? qf::GridGet(grid, 1, 0) : V(-1);
    V frees = Of(V(ob_persistent_events), v::time_free_array);
    V earliest = Of(V(ob_persistent_events), v::earliest_course_date);
    for (int i = 0; i < height();) {
        const int first = i;
        while (qf::GridGet(grid, 1, i) == day)
            if (++i == height()) break;
        // A day outside the scheduler's range has no free time to give.
        const int index = (day - earliest).i32();
        V free = index >= 0 && index < qf::Length(frees) ? At(frees, index) : V(-1);
        const int size = LiveList(s, free) ? bi::ds_list_size(s, free).i32() : 0;
        int a = 0;
        V b = 0;
        for (int j = first; j < i; ++j) {
            for (qf::With w(s, qf::GridGet(grid, 0, j)); w.next();) {
                std::vector<V>& times = t_times;
                times.clear();
                V given = 0, need = M(s, v::time_weight);
                for (int m = a; m < size; m += 2) {
                    V from = bi::ds_list_find_value(s, free, m), to = bi::ds_list_find_value(s, free, m + 1);
                    V start = from + b;
                    times.push_back(start);
                    b = 0;
                    V end = start + V(std::min((need - given).real(), (to - start).real()));
                    times.push_back(end);
                    given += end - start;
                    if (given >= need) {
                        a = m;
                        b = end - from;
                        if (b == to - from) {
                            b = 0;
                            a += 2;
                        }
                        break;
                    }
                }
                KeepTimes(s, times);
                if (times.empty()) APP_CALL(sc_show_debug_message, Literal("A"));
            }
        }
        if (i < height()) day = qf::GridGet(grid, 1, i);
    }
    if (own) bi::ds_grid_destroy(s, grid);
    // No value outlives the pass in the kept vector (its storage stays for the next one).
    t_times.clear();
}

// One block's span on day d of the one-day view, optionally clipped to the school day.
void Span(const qf::Ctx& c, const V& d, bool clip, double& a, double& b) {
    const double ss = G(v::school_start_time_default).real(), se = G(v::school_end_time_default).real();
    V start = M(c, v::start_date), end = M(c, v::end_date);
    const double st = M(c, v::start_time).get().real(), et = M(c, v::end_time).get().real();
    if (start == end) {
        a = st, b = et;
    } else if (d == start) {
        a = st, b = 1439;
    } else if (d == end) {
        a = 0, b = et;
    } else {
        a = 0, b = 1439;
    }
    if (clip) {
        const bool from = start == end || d == start, to = start == end || d == end;
        a = from ? std::max(st, ss) : ss;
        b = std::min(to ? et : 1439.0, se);
    }
}

// The one-day view's placement of self (an event block) on the time axis.
void PlaceOnTimeAxis(qf::Ctx& s, const V& placed, bool zoomed) {
    V list = NoSegment();
    V vs = Of(V(ob_days), v::view_start_date);
    const double mw = Of(V(ob_days_top), v::minute_w).real(), W = Of(V(ob_days_top), v::w).real();
    const double hmin = G(v::event_height_min).real(), hmax = G(v::event_height_max).real();
    const double ss = G(v::school_start_time_default).real(), se = G(v::school_end_time_default).real();
    const bool wholeDay = zoomed || G(v::day_display_type) == V("24");
    V start = M(s, v::start_date), end = M(s, v::end_date);
    const double st = M(s, v::start_time).get().real(), et = M(s, v::end_time).get().real();
    const bool ownBarsOnly = Is(Of(M(s, v::calendar), v::bars_only));
    const double firstDay = std::floor(std::max(start.real(), vs.real()));
    const double lastDay = std::min(std::floor(end.real()), vs.real());
    int n = 0;
    for (V d = firstDay; d <= V(lastDay); d += V(1), ++n) {
        double a, b;
        Span(s, d, zoomed, a, b);
        std::vector<double> taken;
        const int earlier = APP_CALL(sc_array_length, placed).i32() - 1;
        for (int k = 0; k < earlier; ++k) {
            qf::Ctx o = s;
            for (qf::With w(o, At(placed, k)); w.next();) {
                if (!(M(o, v::start_date).get() <= d && M(o, v::end_date).get() >= d)) continue;
                double c, e;
                Span(o, d, zoomed, c, e);
                if (!(V(a) <= V(e) && V(b) >= V(c))) continue;
                V entry = At(M(o, v::draw_array), (d - V(std::max(M(o, v::start_date).get().real(), vs.real()))).i32());
                const double r = At(entry, 5).real();
                taken.push_back(r);
                if (!Is(Of(M(o, v::calendar), v::bars_only))) taken.push_back(r + 1);
            }
        }
        double row = 0;
        for (;; ++row) {
            bool clash = false;
            for (double t : taken)
                if (V(t) == V(row) || (!ownBarsOnly && V(t) == V(row + 1))) {
                    clash = true;
                    break;
                }
            if (!clash) break;
        }
        M(s, v::offset_y) = row;
        const bool later = d > V(std::floor(start.real()));
        const double fs = std::floor(start.real()), fe = std::floor(end.real());
        double x, width;
        bool before, after;
        if (wholeDay) {
            x = later ? 0 : std::floor(mw * st);
            if (later)
                width = d < V(fe) ? std::floor(W - x) : std::floor(std::min(mw * et, W - x));
            else
                width = start != end ? std::floor(W - x) : std::floor(std::min(mw * (et - st), W - x));
            before = (d == vs && V(fs) < vs) || later;
            after = (d == vs && V(fe) >= vs + V(1)) || d < V(fe);
        } else {
            const double cut = later ? 0 : std::min(std::floor(mw * (st - ss)), 0.0);
            x = later ? 0 : std::floor(std::max(mw * (st - ss), 0.0));
            if (later)
                width = d < V(fe) ? std::floor(W - x) : std::floor(std::min(mw * (et - ss), W - x));
            else
                width = start != end ? std::floor(W - x) : std::floor(std::min(mw * (et - st) + cut, W - x));
            before = (d == vs && V(fs) < vs) || later || V(st) < V(ss);
            after = (d == vs && V(fe) >= vs + V(1)) || d < V(fe) || V(et) > V(se);
        }
        qf::SetIndex(list, n,
                     Entry({x, std::floor(row * (hmin + 2)) + hmax, width, before, after, row, d - vs, d - vs}));
    }
    M(s, v::draw_array) = list;
}
} // namespace

QF_SCRIPT(sc_ob_day_process_drawing) {
    qf::Script s(__func__, self, other, result, argc, argv);
    CutCourseWork(s);
    // Per-day counters. The view is made with calendar_fill the number 0 and no overflow counts,
    // and its layout runs from its creation: the first pass makes both arrays.
    for (qf::With w(s, V(ob_days)); w.next();) {
        const int days = V(M(s, v::days)).i32();
        for (const qf::Var* field : {&v::calendar_fill, &v::calendar_overflow_count}) {
            qf::Member counters = M(s, *field);
            V array = counters.exists() && Is(bi::is_array(s, counters.get())) ? counters.get() : qf::NewArray();
            for (int c = 0; c < days; ++c) qf::SetIndex(array, c, 0);
            counters = array;
        }
    }
    // The item list, sorted.
    V list = Of(V(ob_days), v::event_list);
    const int n =
        bi::instance_number(s, ob_day_calendar_event).i32() + bi::instance_number(s, ob_day_course_event).i32();
    Refill(s, list, 2, n);
    SetOf(V(ob_days), v::event_counter, 0);
    for (int object : {ob_day_calendar_event, ob_day_course_event}) {
        qf::Ctx c = s;
        for (qf::With w(c, V(object)); w.next();) {
            V counter = Of(V(ob_days), v::event_counter);
            if (bi::ds_grid_height(c, list) < counter + V(1)) bi::ds_grid_resize(c, list, 2, counter + V(1));
            V start = M(c, v::start_date), end = M(c, v::end_date);
            V key =
                object == ob_day_calendar_event
                    ? bi::string(c, start + V(0.9) / (end - start + V(1)) + Of(M(c, v::calendar), v::order) * V(100)) +
                          M(c, v::title).get()
                    : start + Of(M(c, v::course), v::order) * V(100) + M(c, v::course_item).get() / V(100) + V(10000);
            qf::GridSet(list, 0, counter.i32(), IdOf(c));
            qf::GridSet(list, 1, counter.i32(), key);
            SetOf(V(ob_days), v::event_counter, counter + V(1));
        }
    }
    bi::ds_grid_sort(s, list, 1, true);
    bi::ds_grid_clear(s, Of(V(ob_days), v::month_calendar_grid), 0);
    // The event blocks, placed in that order.
    V placed = 0;
    for (int i = 0; i < bi::ds_grid_height(s, list).i32(); ++i) {
        V block = qf::GridGet(list, 0, i);
        if (!(block > V(0))) continue;
        qf::Ctx c = s;
        for (qf::With w(c, block); w.next();) {
            if (qf::BuiltinGet(c, v::object_index) != V(ob_day_calendar_event)) continue;
            Push(placed, IdOf(c));
            if (Of(V(ob_days), v::days) != V(1))
                qf::CallScript(c, &qfl_Script_sc_ob_day_event_process, placed);
            else
                qf::CallScript(c, &qfl_Script_sc_ob_day_event_process_single, placed);
        }
    }
    SetOf(V(ob_days), v::update, true);
    SetOf(V(ob_days_top), v::update, true);
    SetOf(V(ob_days_bottom), v::update, true);
    return s.ret();
}

// The week view's placement of self (an event block): a bar across its days' columns, in the
// first row free in all of them.
QF_SCRIPT(sc_ob_day_event_process) {
    qf::Script s(__func__, self, other, result, argc, argv);
    M(s, v::draw_array) = NoSegment();
    V list = M(s, v::draw_array);
    M(s, v::offset_y) = 0;
    V vs = Of(V(ob_days), v::view_start_date), days = Of(V(ob_days), v::days);
    const double colW = Of(V(ob_days_top), v::w).real() / days.real();
    const double hmin = G(v::event_height_min).real(), hmax = G(v::event_height_max).real();
    const int rows = G(v::items_max).i32();
    const bool tall = Of(M(s, v::calendar), v::event_height) != G(v::event_height_min);
    const double fs = std::floor(M(s, v::start_date).get().real()), fe = std::floor(M(s, v::end_date).get().real());
    double r = std::floor(std::max(M(s, v::start_date).get().real(), vs.real()));
    int j = 0;
    M(s, v::new_row) = -1;
    V fill = Of(V(ob_days), v::calendar_fill);
    while (V(r) <= V(fe) && V(r) < vs + days) {
        const double rel = r - vs.real();
        const double col = std::fmod(rel, days.real());
        const double length = std::min(fe - r + 1, days.real() - col);
        M(s, v::row_length) = length;
        const double weekRow = std::trunc(rel / days.real());
        if (V(weekRow) != M(s, v::new_row).get()) {
            M(s, v::offset_y) = 0;
            M(s, v::new_row) = weekRow;
        }
        const int c0 = static_cast<int>(rel), c1 = static_cast<int>(rel + length - 1);
        const double offset = FreeRow(s, fill, c0, c1, tall, rows, M(s, v::offset_y).get().real());
        M(s, v::offset_y) = offset;
        MarkRows(fill, c0, c1, offset, tall);
        qf::SetIndex(list, j++,
                     Entry({std::ceil(rel * colW) + 1, offset * (hmin + 2) + hmax, std::floor(colW * length) - 2,
                            r > fs, r + length - 1 < fe, offset, rel, rel + length - 1}));
        r += length;
    }
    SetOf(V(ob_days), v::calendar_fill, fill);
    return s.ret();
}

QF_SCRIPT(sc_ob_day_event_process_single) {
    qf::Script s(__func__, self, other, result, argc, argv);
    PlaceOnTimeAxis(s, s.arg(0), false);
    return s.ret();
}

// The same placement with bars at their minutes whatever the mode, overlaps judged within the
// school day only.
QF_SCRIPT(sc_ob_day_event_process_single_zoomed) {
    qf::Script s(__func__, self, other, result, argc, argv);
    PlaceOnTimeAxis(s, s.arg(0), true);
    return s.ret();
}
