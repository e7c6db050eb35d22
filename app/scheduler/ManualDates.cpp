// Course dates of a manual course: every item is done on one day. Undated items are laid day by day
// from the course start, at most the course's number per day, on the weekdays it uses and on days
// with room for them; a dated or completed item goes on its date.
#include "app/scheduler/Scheduler.h"

#include <algorithm>

using namespace app;
using namespace app::sched;

namespace {
// The largest of the numbers over each power-of-two run, kept as they change: the first index from
// k whose number is at least x is found in logarithmic steps. What is no number counts as none.
class MaxTree {
public:
    void Build(const std::vector<double>& values) {
        m_leaves = 1;
        while (m_leaves < values.size()) m_leaves <<= 1;
        auto& t = m_tree.v;
        t.assign(2 * m_leaves, -kInfinity);
        for (std::size_t i = 0; i < values.size(); ++i) t[m_leaves + i] = Leaf(values[i]);
        for (std::size_t i = m_leaves; i-- > 1;) t[i] = std::max(t[2 * i], t[2 * i + 1]);
    }
    void Set(std::size_t i, double x) {
        auto& t = m_tree.v;
        i += m_leaves;
        t[i] = Leaf(x);
        for (i >>= 1; i >= 1; i >>= 1) t[i] = std::max(t[2 * i], t[2 * i + 1]);
    }
    // The first index from k whose number is at least x (the number of leaves when there is none).
    long FirstAtLeast(std::size_t k, double x) const {
        const auto& t = m_tree.v;
        if (k >= m_leaves) return static_cast<long>(m_leaves);
        std::size_t i = k + m_leaves;
        if (!(t[i] >= x)) {
            // Up while no run to the right holds one, then down the leftmost run that does.
            for (;;) {
                while (i & 1) {
                    i >>= 1;
                    if (i == 0) return static_cast<long>(m_leaves);
                }
                ++i;
                if (t[i] >= x) break;
            }
            while (i < m_leaves) i = t[2 * i] >= x ? 2 * i : 2 * i + 1;
        }
        return static_cast<long>(i - m_leaves);
    }

private:
    static constexpr double kInfinity = __builtin_inf();
    static double Leaf(double x) { return x == x ? x : -kInfinity; }
    std::size_t m_leaves = 1;
    Numbers_ m_tree;
};
} // namespace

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
    // In a pass, a course whose reads all give what they gave last time keeps the plan they gave:
    // the settings, the items and the time left before it, then the weekdays the walk asked.
    Remembered* memo = Remembered::For(s.self, 1);
    Numbers_ keyOf, estOf, dueOf, doneOf;
    std::vector<double>&key = keyOf.v, &ests = estOf.v, &dues = dueOf.v, &dones = doneOf.v;
    std::uint64_t version = 0;
    const std::vector<ItemNumbers>* read = items::Of(s.self, items, &version);
    // The items' numbers, read only when the key cannot name them by their version.
    const auto readItems = [&] {
        ests.clear(), dues.clear(), dones.clear();
        if (read) {
            for (const ItemNumbers& item : *read)
                ests.push_back(item.est), dues.push_back(item.due), dones.push_back(item.done);
        } else {
            for (int i = 0; i < n; ++i) {
                double est, due, done;
                RowView(items, i).Planning(est, due, done);
                ests.push_back(est), dues.push_back(due), dones.push_back(done);
            }
        }
    };
    if (!memo || !version) readItems();
    if (memo) {
        key = {S0, S1, start, perDay, g_CompareEpsilon, static_cast<double>(n)};
        for (bool o : off.off) key.push_back(o ? 1 : 0);
        // The items by the version of their carried numbers (a whole number below 2^53), else by
        // the numbers themselves.
        if (version) {
            key.push_back(1), key.push_back(static_cast<double>(version));
        } else {
            key.push_back(0);
            key.insert(key.end(), ests.begin(), ests.end());
            key.insert(key.end(), dues.begin(), dues.end());
            key.insert(key.end(), dones.begin(), dones.end());
        }
        left.Shape(key);
        const auto weekdaysHold = [&] {
            const std::vector<double>& asked = memo->reads;
            for (std::size_t k = 0; k + 1 < asked.size(); k += 2)
                if (WeekdayInPass(s, asked[k]) != asked[k + 1]) return false;
            return true;
        };
        if (memo->valid && SameBits(key, memo->key) && weekdaysHold()) {
            const std::vector<double>& taken = memo->taken;
            for (std::size_t k = 0; k + 1 < taken.size(); k += 2)
                if (left.Inside(taken[k])) left[taken[k]] -= taken[k + 1];
            M(s, v::course_end) = memo->end;
            memo->StoreKept(s);
            left.Store();
            return s.ret();
        }
        memo->valid = false;
        memo->reads.clear(), memo->taken.clear();
        if (version) readItems();
    }
    // The largest time left over runs of days, so that the walk finds the next day that may hold an
    // item without looking at each full day before it.
    const std::vector<double>& values = left.Values();
    MaxTree most;
    most.Build(values);
    double d = start, c = 0;
    for (int i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const double est = ests[ui], due = dues[ui], done = dones[ui];
        if (Eq(due, -1) && Eq(done, -1)) {
            const auto fits = [&](double t) { return Le(0, t - est) || (Lt(schoolDay, est) && Eq(t, schoolDay)); };
            for (;;) {
                // The days inside the range without room for the item, passed over by their offset
                // (the day still counted up by one at a time).
                long k = left.WholeIndex(d);
                if (k >= 0) {
                    const long from = k;
                    const auto size = static_cast<long>(values.size());
                    // A day that holds the item has at least its length less twice the tolerance
                    // (and the rounding of the difference) left, unless the item is longer than a
                    // school day: such an item is also let onto a whole free day, so its walk
                    // looks at every day.
                    const bool skip = !Lt(schoolDay, est) && Finite(g_CompareEpsilon);
                    const double least = est - (2 * std::fabs(g_CompareEpsilon) + 1e-12 * est);
                    while (k < size && !fits(values[static_cast<std::size_t>(k)]))
                        k = skip ? std::min(most.FirstAtLeast(static_cast<std::size_t>(k) + 1, least), size) : k + 1;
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
                if (ok) {
                    const int weekday = WeekdayInPass(s, d);
                    if (memo) memo->reads.push_back(d), memo->reads.push_back(weekday);
                    ok = !off.off[weekday];
                }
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
        plan.SetDate(ui, d);
        Plan::At(plan.percents, ui).v.assign(1, 1);
        Plan::At(plan.days, ui).v.assign(1, d);
        Plan::At(plan.minutes, ui).v.assign(1, est);
        if (memo) memo->taken.push_back(d), memo->taken.push_back(est);
        if (left.Inside(d)) {
            left[d] -= est;
            most.Set(static_cast<std::size_t>(left.Index(d)), left[d]);
        }
    }
    double latest = 0;
    for (double day : plan.dates) latest = std::max(latest, day);
    M(s, v::course_end) = latest;
    if (memo) {
        memo->key.assign(key.begin(), key.end());
        memo->plan.CopyFrom(plan);
        memo->end = latest;
        memo->valid = true;
        memo->serial = Remembered::NextSerial();
    }
    plan.Store(s);
    if (memo) memo->NoteStored(s);
    left.Store();
    return s.ret();
}
