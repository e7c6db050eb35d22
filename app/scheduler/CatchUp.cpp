// The catch-up plan of one course: the items planned on or before today with a task still open are
// recorded for the catch-up window, and with a catch-up period the unfinished undated items, with the
// undated items already planned inside the period, are laid end to end over its free days.
#include "app/scheduler/Scheduler.h"

#include <algorithm>

using namespace app;
using namespace app::sched;

namespace {
// One list for reading the items' progress, made on first use and dropped with the pass.
struct ProgressList {
    const qf::Ctx& c;
    V list;
    bool made = false;
    explicit ProgressList(const qf::Ctx& ctx) : c(ctx) {}
    ~ProgressList() {
        if (made) bi::ds_list_destroy(c, list);
    }
    ProgressList(const ProgressList&) = delete;
    ProgressList& operator=(const ProgressList&) = delete;
    V Read(const V& text) {
        if (!made) list = bi::ds_list_create(c), made = true;
        bi::ds_list_clear(c, list);
        bi::ds_list_read(c, list, text);
        return list;
    }
};
// Whether the item's progress (a serialised list, one entry per task) has an unticked task.
bool Unfinished(const qf::Ctx& c, ProgressList& scratch, const V& item) {
    V text = Slot(item, 5);
    if (text.kind() != VALUE_STRING || Text(text).empty()) return false;
    V list = scratch.Read(text);
    bool open = false;
    const int n = bi::ds_list_size(c, list).i32();
    for (int k = 0; k < n && !open; ++k) open = !bi::ds_list_find_value(c, list, k).truthy();
    return open;
}
void Record(const V& course, int item) {
    V list = Of(V(ob_persistent), v::list_of_tasks_to_get_back_on_track);
    V task = qf::NewArray();
    qf::SetIndex(task, 0, course);
    qf::SetIndex(task, 1, item);
    qf::SetIndex(list, qf::Length(list), task);
    SetOf(V(ob_persistent), v::list_of_tasks_to_get_back_on_track, list);
}
// Every item planned before today with an open task, recorded; nothing is planned again.
void ListOverdue(const qf::Ctx& c, ProgressList& scratch, const V& course, const V& items, double today) {
    // The planned days as the pass read them, when it did (a row is looked at only for its tasks).
    const std::vector<ItemNumbers>* read = items::Of(c.self, items);
    for (int p = 0; p < qf::Length(items); ++p) {
        const auto up = static_cast<std::size_t>(p);
        if (read && up < read->size() && (*read)[up].hasDay && !Le((*read)[up].Day(), today)) continue;
        const RowView item(items, p);
        const double planned = item.Date(11);
        if (!Le(planned, today) || !Unfinished(c, scratch, item.Row())) continue;
        if (Lt(planned, today)) Record(course, p);
    }
}
} // namespace

QF_SCRIPT(sc_ai_get_back_on_track) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V course = qf::BuiltinGet(s, v::id);
    ProgressList scratch(s);
    V items = M(s, v::course_content);
    const int n = bi::is_array(s, items).truthy() ? qf::Length(items) : 0;
    // 1. Items of an older layout are left alone.
    if (n > 0 && APP_CALL(sc_array_length, At(items, 0)).i32() < 12) return s.ret();
    const double today = Num(G(v::today)), start = DateOf(M(s, v::course_start)), end = DateOf(M(s, v::course_end));
    const double period = Num(M(s, v::days_to_get_back_on_track));
    // 2. Without a catch-up period, and for a course that has not begun, only the overdue items are
    // recorded. A period the count of free days never reaches (below 0, or no number) runs the
    // window to the course's end.
    if (Eq(period, 0) || Lt(today, start) || !Finite(today)) {
        ListOverdue(s, scratch, course, items, today);
        return s.ret();
    }
    // 3. and 4. The window: from today over the next days with free time.
    const double E = Num(Of(V(ob_persistent_events), v::earliest_course_date));
    V lists = M(s, v::time_free_array), weights = M(s, v::time_free_array_skew);
    const int days = qf::Length(lists);
    const double S = std::max(start, today);
    double windowEnd = end;
    {
        double count = 0;
        const long first = std::lround(S - E), last = std::lround(end - E);
        for (long i = std::max(0L, first); i <= last && i < days; ++i) {
            if (!ReadList(s, At(lists, static_cast<int>(i))).empty()) count += 1;
            if (Lt(0, period) && Le(period, count)) {
                windowEnd = std::min(end, static_cast<double>(i) + E);
                break;
            }
        }
    }
    const double N = windowEnd - S;
    if (Lt(N, 0)) return s.ret();
    // 5. What is collected.
    double T = 0;
    std::vector<int> C;
    for (int p = 0; p < n; ++p) {
        V item = At(items, p);
        const double planned = DateOf(Slot(item, 11)), due = DateOf(Slot(item, 3));
        if (Le(planned, today)) {
            if (Eq(due, -1) && Unfinished(s, scratch, item)) {
                T += Estimate(item);
                C.push_back(p);
                if (Lt(planned, today)) Record(course, p);
            }
        } else if (Le(planned, today + N)) {
            if (Eq(due, -1)) T += Estimate(item), C.push_back(p);
        } else {
            break;
        }
    }
    // 6. The window's weighted free minutes, day by day.
    std::vector<double> F;
    double A = 0;
    for (double j = 0; Le(j, N); j += 1) {
        const long d = std::lround(S - E + j);
        double sum = 0;
        if (d >= 0 && d < days) {
            const std::vector<double> L = ReadList(s, At(lists, static_cast<int>(d)));
            const double wt = Num(Slot(weights, static_cast<int>(d)));
            for (std::size_t k = 0; k + 1 < L.size(); k += 2) sum += (L[k + 1] - L[k]) * (Finite(wt) ? wt : 0);
        }
        F.push_back(sum);
        A += sum;
    }
    // 7. and 8. The collected items end to end over the window. The rows the planner kept for the
    // work times are no longer what the course holds.
    if (PassShare* pass = PassShare::Current()) pass->DropRows(s.self);
    Remembered::Written(s.self);
    items::Forget(s.self);
    const double R = A / T;
    const bool automatic = IsCourseType(course, "automatic");
    V dates = M(s, v::course_ai_dates), shares = M(s, v::course_ai_percents);
    V workDays = M(s, v::course_ai_percents_day), minutes = M(s, v::course_ai_percents_time);
    double Q = 0;
    for (int p : C) {
        V item = At(items, p);
        const double est = Estimate(item), need = est * R;
        Q += need;
        double U = 0;
        std::size_t j = 0;
        bool found = false;
        for (; j < F.size(); ++j) {
            U += F[j];
            if (Finite(Q) && Le(Q, U)) {
                found = true;
                break;
            }
        }
        if (!found) continue;
        const double day = today + static_cast<double>(j);
        qf::SetIndex(dates, p, day);
        qf::SetIndex(item, 11, day);
        qf::SetIndex(item, 12, 0);
        qf::SetIndex(item, 13, 0);
        std::vector<double> rowShares{1}, rowDays{day};
        if (automatic && need > 0) {
            double G = F[j];
            for (std::size_t k = j; k-- > 0;) {
                const double share = 1 - (G - (U - Q)) / need;
                if (!Lt(0, share)) break;
                rowShares.insert(rowShares.begin(), share);
                rowDays.insert(rowDays.begin(), today + static_cast<double>(k));
                G += F[k];
            }
        }
        V a = qf::NewArray(), b = qf::NewArray(), m = qf::NewArray();
        for (std::size_t k = 0; k < rowShares.size(); ++k) {
            qf::SetIndex(a, static_cast<int>(k), rowShares[k]);
            qf::SetIndex(b, static_cast<int>(k), rowDays[k]);
            qf::SetIndex(m, static_cast<int>(k), (rowShares[k] - (k ? rowShares[k - 1] : 0)) * est);
        }
        qf::SetIndex(shares, p, a);
        qf::SetIndex(workDays, p, b);
        qf::SetIndex(minutes, p, m);
    }
    M(s, v::course_ai_dates) = dates;
    M(s, v::course_ai_percents) = shares;
    M(s, v::course_ai_percents_day) = workDays;
    M(s, v::course_ai_percents_time) = minutes;
    return s.ret();
}
