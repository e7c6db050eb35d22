// The earlier course-date planner, kept beside the automatic one and called by nothing: the dated
// items (completion date first, then due date) sorted by date cut the course into windows, and
// only the undated items are spread, in one pass over every window, in proportion to each
// window's spare time. It reads the shared free time of ob_persistent_events with the course's
// weights and writes course_ai_dates, course_ai_percents and course_ai_percents_day.
#include "app/scheduler/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace app;
using namespace app::sched;

namespace {

// The day and minute of a breakpoint code (day * 10000 + minute, plus an item's thousandths).
void Split(double code, double& day, double& minute) {
    day = std::floor(code / 10000);
    minute = std::floor(code - day * 10000);
}

// The shared free intervals of a day with the course's weight of it; a day outside the arrays has
// none.
struct SharedDays {
    V lists, weights;
    double earliest;
    std::vector<double> scratch;
    const std::vector<double>& Free(double day, double& weight) {
        scratch.clear();
        const double offset = day - earliest;
        weight = 0;
        if (!Finite(offset) || offset < 0 || offset >= qf::Length(lists)) return scratch;
        weight = NumberAt(weights, static_cast<int>(offset));
        if (!Finite(weight)) weight = 0;
        qf::ListNumbers(At(lists, static_cast<int>(offset)), scratch);
        return scratch;
    }
    // The first and last day that can hold free time: the others add nothing, so only these are
    // visited (a window of dates far apart is not walked day by day).
    double First() const { return earliest; }
    double Last() const { return earliest + qf::Length(lists) - 1; }
};

// A field of rows as the script's index writes leave it: the rows written are arrays, the
// positions between them hold 0.
V Rows(const std::vector<std::optional<std::vector<double>>>& rows) {
    V out = qf::NewArray();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        qf::SetIndex(out, i, rows[static_cast<std::size_t>(i)] ? Numbers(*rows[static_cast<std::size_t>(i)]) : V(0));
    return out;
}

} // namespace

QF_SCRIPT(sc_ai_set_course_dates_old) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const qf::Member datesField(s.self, v::course_ai_dates), percentsField(s.self, v::course_ai_percents),
        daysField(s.self, v::course_ai_percents_day);
    // 1. Emptied; nothing more without items.
    datesField = qf::NewArray();
    percentsField = V(0);
    const V items = M(s, v::course_content);
    const int n = bi::is_array(s, items).truthy() ? qf::Length(items) : 0;
    if (n == 0) return s.ret();
    const double S1 = Num(G(v::school_end_time_default));
    std::vector<double> est(static_cast<std::size_t>(n));
    // 2. Dated items (the completion date wins) with their codes, and the undated ones.
    std::vector<int> D, R;
    std::vector<double> C;
    for (int i = 0; i < n; ++i) {
        const RowView row(items, i);
        est[static_cast<std::size_t>(i)] = row.Number(2);
        const double due = row.Number(3), done = row.Number(6);
        if (!Eq(done, -1)) {
            D.push_back(i), C.push_back(done * 10000 + row.Number(7) + i / 1000.0);
        } else if (!Eq(due, -1)) {
            D.push_back(i), C.push_back(due * 10000 + S1 + i / 1000.0);
        } else {
            R.push_back(i);
        }
    }
    // 3. The codes sorted, the dated items following their codes.
    const std::vector<double> unsorted = C;
    std::sort(C.begin(), C.end());
    const std::vector<int> byItem = D;
    for (std::size_t j = 0; j < C.size(); ++j) {
        const auto at = std::find(unsorted.begin(), unsorted.end(), C[j]) - unsorted.begin();
        D[j] = byItem[static_cast<std::size_t>(at)];
    }
    // 4. The breakpoints: the course's first minute, the codes, the course's last moment.
    std::vector<double> P{DateOf(M(s, v::course_start)) * 10000};
    P.insert(P.end(), C.begin(), C.end());
    P.push_back(DateOf(M(s, v::course_end)) * 10000 + S1 + n * 0.001);
    const V events = V(ob_persistent_events);
    SharedDays days{
        Of(events, v::time_free_array), M(s, v::time_free_array_skew), Num(Of(events, v::earliest_course_date)), {}};
    const std::size_t windows = P.size() - 1;
    // 5. Each window's spare time: its weighted free time less its dated item's estimate.
    std::vector<double> F;
    for (std::size_t w = 0; w < windows; ++w) {
        double J, I, H, Gm;
        Split(P[w], J, I);
        Split(P[w + 1], H, Gm);
        const double A = WeightedFreeBetween(days, J, I, H, Gm);
        F.push_back(w < D.size() ? std::max(0.0, A - est[static_cast<std::size_t>(D[w])]) : std::max(0.0, A));
    }
    // 6. The undated work over the spare time.
    double Q = 0, W = 0;
    for (double f : F) Q += f;
    for (int r : R) W += est[static_cast<std::size_t>(r)];
    const double ratio = W / Q;
    // 7.-8. The undated items spread window after window.
    std::vector<double> dates;
    const auto setDate = [&dates](int item, double day) {
        if (dates.size() <= static_cast<std::size_t>(item)) dates.resize(static_cast<std::size_t>(item) + 1, 0);
        dates[static_cast<std::size_t>(item)] = day;
    };
    std::vector<std::optional<std::vector<double>>> shares, workDays;
    const auto append = [](std::vector<std::optional<std::vector<double>>>& rows, int item, double x) {
        if (rows.size() <= static_cast<std::size_t>(item)) rows.resize(static_cast<std::size_t>(item) + 1);
        auto& row = rows[static_cast<std::size_t>(item)];
        if (!row) row.emplace();
        row->push_back(x);
    };
    double x = 0; // the day counter
    if (!R.empty()) {
        std::size_t k = 0;
        int p = R[0];
        double e = est[static_cast<std::size_t>(p)];
        bool placed = false;
        for (std::size_t w = 0; w < windows && !placed; ++w) {
            double J, I, H, Gm, weight = 0;
            Split(P[w], J, I);
            Split(P[w + 1], H, Gm);
            double need = e / ratio, acc = 0;
            // Past the last day that holds free time the counter runs on to the window's end.
            double d = std::max(J, days.First());
            const double last = std::min(H, days.Last());
            for (; d <= last && !placed; d += 1) {
                const std::vector<double> L = days.Free(d, weight);
                for (std::size_t j = 0; j + 1 < L.size() && !placed; j += 2) {
                    double a = L[j], b = L[j + 1];
                    if (Eq(d, J)) {
                        if (Lt(I, b))
                            a = std::max(I, a);
                        else
                            a = 0, b = 0;
                    }
                    acc += (b - a) * weight;
                    for (;;) {
                        if (Le(need, acc)) {
                            setDate(p, d);
                            append(shares, p, 1);
                            append(workDays, p, d);
                            if (++k == R.size()) {
                                placed = true;
                                break;
                            }
                            // The next item starts in the same interval.
                            p = R[k];
                            e = est[static_cast<std::size_t>(p)];
                            need += e / ratio;
                            continue;
                        }
                        append(shares, p, 1 - (need - acc) / (e / ratio));
                        append(workDays, p, d);
                        break;
                    }
                }
                if (placed) break;
            }
            x = placed ? d : (J <= H ? H + 1 : J);
        }
    }
    // 9. The dated items on their dates.
    for (std::size_t j = 0; j < D.size(); ++j) setDate(D[j], std::floor(C[j] / 10000));
    // 10. The last item alone without a date: the day before the counter.
    if (dates.size() + 1 == static_cast<std::size_t>(n)) dates.push_back(x - 1);
    datesField = Numbers(dates);
    if (!shares.empty()) percentsField = Rows(shares);
    // The work days are appended to the rows the field already holds.
    if (!workDays.empty()) {
        const V had = daysField.exists() ? daysField.get() : V();
        std::vector<std::optional<std::vector<double>>> rows(std::max<std::size_t>(
            workDays.size(), had.kind() == VALUE_ARRAY ? static_cast<std::size_t>(qf::Length(had)) : 0));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const V old = had.kind() == VALUE_ARRAY ? Slot(had, static_cast<int>(i)) : V();
            if (old.kind() == VALUE_ARRAY) qf::ReadNumbers(old, rows[i].emplace());
            if (i < workDays.size() && workDays[i]) {
                if (!rows[i]) rows[i].emplace();
                rows[i]->insert(rows[i]->end(), workDays[i]->begin(), workDays[i]->end());
            }
        }
        V out = Rows(rows);
        // Positions that held something other than a row keep it.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i] && had.kind() == VALUE_ARRAY && i < static_cast<std::size_t>(qf::Length(had)))
                qf::SetIndex(out, static_cast<int>(i), qf::Index(had, static_cast<int>(i)));
        daysField = out;
    }
    return s.ret();
}
