// Course dates of an automatic course: the items are cut into windows at every dated or completed
// item and at the last one, and each window's work is spread over its weighted free time, in item
// order and in proportion to the estimates, so that every item gets the day its work is finished
// and its share of work on every day it is worked on.
#include "app/scheduler/Scheduler.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace app;
using namespace app::sched;

namespace {

// The course's free time and weights by day, read once per day. A day outside the arrays has no
// free time and weight 0.
class Days {
public:
    explicit Days(const V& holder) {
        m_lists = Of(holder, v::time_free_array);
        m_weights = Of(holder, v::time_free_array_skew);
        m_earliest = Num(Of(V(ob_persistent_events), v::earliest_course_date));
        m_weightCount = static_cast<std::size_t>(qf::Length(m_weights));
        m_count = static_cast<std::size_t>(qf::Length(m_lists));
        m_pass = PassShare::Current();
        if (m_pass) {
            // Entries of earlier courses carry older stamps, so nothing needs clearing.
            m_stamp = ++s_stamps;
            m_seen = Spares<std::vector<Seen>>::Take();
            if (m_seen.size() < m_count) m_seen.resize(m_count);
        } else {
            // The day lists of an earlier course keep their storage for this one's.
            m_cache = Spares<std::vector<std::vector<double>>>::Take();
            m_cache.resize(m_count);
            m_read.assign(m_count, false);
        }
    }
    ~Days() {
        if (m_pass)
            Spares<std::vector<Seen>>::Give(std::move(m_seen));
        else
            Spares<std::vector<std::vector<double>>>::Give(std::move(m_cache));
    }
    Days(const Days&) = delete;
    Days& operator=(const Days&) = delete;
    // The free intervals of day `day` and its weight.
    Span Free(double day, double& weight) {
        weight = 0;
        const double offset = day - m_earliest;
        if (!Finite(offset) || offset < 0 || offset >= static_cast<double>(m_count)) return {};
        const auto d = static_cast<std::size_t>(offset);
        // Read in place: a window looks at only some of the range's days.
        const double w = d < m_weightCount ? NumberAt(m_weights, static_cast<int>(d)) : 0;
        weight = Finite(w) ? w : 0;
        // In a pass the day lists are read once for every reader of the pass (what the pass read
        // stays valid while it lasts, so each day is asked for once per course).
        if (m_pass) {
            Seen& seen = m_seen[d];
            if (seen.stamp != m_stamp) {
                seen = {m_stamp, m_pass->ListIn(m_lists, static_cast<int>(d))};
                if (m_reads) {
                    m_reads->push_back(day), m_reads->push_back(weight);
                    m_reads->push_back(static_cast<double>(seen.list.size()));
                    m_reads->insert(m_reads->end(), seen.list.begin(), seen.list.end());
                }
            }
            return seen.list;
        }
        if (!m_read[d]) {
            qf::ListNumbers(At(m_lists, static_cast<int>(d)), m_cache[d]);
            m_read[d] = true;
        }
        return Span(m_cache[d]);
    }
    // The first and last day that can hold free time.
    double First() const { return m_earliest; }
    double Last() const { return m_earliest + static_cast<double>(m_count) - 1; }
    bool InPass() const { return m_pass != nullptr; }
    // What fixes which days give no list and which have a weight.
    void Shape(std::vector<double>& out) const {
        out.push_back(m_earliest), out.push_back(static_cast<double>(m_count));
        out.push_back(static_cast<double>(m_weightCount));
    }
    // From here on (in a pass), the first read of each day is appended to `reads`: the day, its
    // weight, its list's length and numbers. The days read before are read again; null stops it.
    void Record(std::vector<double>* reads) {
        m_reads = reads;
        m_stamp = ++s_stamps;
    }
    // The arrays the days are read from, carried from pass to pass (false when they cannot be).
    bool Carry() { return m_pass && carried::Hold(m_lists) && carried::Hold(m_weights); }
    // What the days' reads depend on: the arrays read, and the epoch in which they were carried.
    void Source(std::vector<double>& out) const {
        out.push_back(static_cast<double>(carried::Epoch()));
        out.push_back(static_cast<double>(reinterpret_cast<std::uintptr_t>(m_lists.raw().pArray)));
        out.push_back(static_cast<double>(reinterpret_cast<std::uintptr_t>(m_weights.raw().pArray)));
    }
    // Whether each day read as `reads` holds gives the same weight and numbers now, in order.
    bool Same(const std::vector<double>& reads) {
        for (std::size_t k = 0; k + 3 <= reads.size();) {
            double w = 0;
            const Span L = Free(reads[k], w);
            const auto count = static_cast<std::size_t>(reads[k + 2]);
            if (!SameBits(w, reads[k + 1]) || L.size() != count || k + 3 + count > reads.size() ||
                (count && std::memcmp(L.data(), reads.data() + k + 3, count * sizeof(double)) != 0))
                return false;
            k += 3 + count;
        }
        return true;
    }

private:
    V m_lists, m_weights;
    std::size_t m_weightCount = 0, m_count = 0;
    double m_earliest;
    std::vector<std::vector<double>> m_cache;
    std::vector<bool> m_read;
    PassShare* m_pass = nullptr;
    std::vector<double>* m_reads = nullptr;
    // What the pass read of a day's list, valid when stamped by this course's planner.
    struct Seen {
        unsigned long long stamp = 0;
        Span list;
    };
    std::vector<Seen> m_seen;
    unsigned long long m_stamp = 0;
    static inline unsigned long long s_stamps = 0;
};

struct Breakpoint {
    int item;
    double code; // day * 10000 + minute (+ the item / 1000 for a due point)
};

// The windows of an automatic course planned over its weighted free time, the same-day entries
// merged, and the last item's date when it alone is undated.
template <class Days>
void PlanWindows(Plan& plan, Days& days, const std::vector<double>& est, const std::vector<double>& due,
                 const std::vector<double>& done, int n, double courseStart, double courseEnd, double S0, double S1) {
    bool open = false;
    std::vector<Breakpoint> P{{0, courseStart * 10000 + S0}};
    double x = 0; // the day counter after the last planning
    for (int i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        if (!Eq(due[ui], -1)) {
            P.push_back({i, due[ui] * 10000 + S1 + i / 1000.0}), open = true;
        } else if (!Eq(done[ui], -1)) {
            P.push_back({i, done[ui] * 10000 + S1 + i / 1000.0}), open = true;
        } else if (i + 1 == n) {
            P.push_back({i, courseEnd * 10000 + S1 + (n - 1) * 0.001}), open = true;
        }
        if (!open) continue;
        // The window from the first breakpoint to the last. A window planned again (its days ran
        // out before its work was done) appends to the rows its first planning wrote.
        const Breakpoint F = P.front(), K = P.back();
        const double J = std::floor(F.code / 10000), I = std::floor(F.code - J * 10000);
        const double H = std::floor(K.code / 10000), Gm = std::floor(K.code - H * 10000);
        // Only days that can hold free time are visited; the others add nothing.
        const double from = std::max(J, days.First()), to = std::min(H, days.Last());
        double U = WeightedFreeBetween(days, J, I, H, Gm), w = 0;
        double T = 0;
        for (int k = F.item; k <= K.item && k < n; ++k) T += est[static_cast<std::size_t>(k)];
        if (Eq(U, 0)) U = 1;
        // A window of no work finishes its items at once, each with share 1 and no minutes.
        const double R = Eq(T, 0) ? 1 : T / U;
        int p = F.item;
        double e = p < n ? est[static_cast<std::size_t>(p)] : 0, need = e / R, acc = 0;
        bool finished = p >= n;
        // The three rows of the item being planned, taken once per item (taking a row marks it
        // made and makes the rows before it, so it is taken where the item first gets an entry).
        std::size_t rowsOf = static_cast<std::size_t>(-1);
        Plan::Row *pr = nullptr, *dr = nullptr, *mr = nullptr;
        const auto rows = [&](std::size_t up) {
            if (rowsOf == up) return;
            pr = &Plan::At(plan.percents, up), dr = &Plan::At(plan.days, up), mr = &Plan::At(plan.minutes, up);
            rowsOf = up;
        };
        x = J <= H ? H + 1 : J;
        for (double d = from; d <= to && !finished; d += 1) {
            const Span L = days.Free(d, w);
            for (std::size_t j = 0; j + 1 < L.size() && !finished; j += 2) {
                double a = L[j], b = L[j + 1];
                if (Eq(d, J)) {
                    if (Lt(I, b))
                        a = std::max(I, a);
                    else
                        a = 0, b = 0;
                }
                acc += (b - a) * w;
                for (;;) {
                    const auto up = static_cast<std::size_t>(p);
                    rows(up);
                    if (Le(need, acc)) {
                        plan.SetDate(up, d);
                        const double prev = pr->v.empty() ? 0 : pr->v.back();
                        pr->v.push_back(1);
                        dr->v.push_back(d);
                        mr->v.push_back((1 - prev) * e);
                        p += 1;
                        if (p == n || p > K.item) {
                            P.assign(1, Breakpoint{p, d * 10000 + b - (acc - need)});
                            open = false;
                            finished = true;
                            x = d;
                            break;
                        }
                        e = est[static_cast<std::size_t>(p)];
                        need += e / R;
                        continue;
                    }
                    const std::size_t O = pr->v.size();
                    const double prev = O >= 1 ? pr->v[O - 1] : 0;
                    const double share = e / R;
                    const double f = share > 0 ? 1 - (need - acc) / share : 0;
                    Plan::Put(*pr, O, f);
                    Plan::Put(*dr, O, d);
                    Plan::Put(*mr, O, (f - prev) * e);
                    break;
                }
            }
        }
    }
    // Work on the same day, one entry: the later share and the minutes added.
    for (std::size_t N = 0; N < plan.days.size(); ++N) {
        auto& dr = plan.days[N].v;
        auto& pr = plan.percents[N].v;
        auto& mr = plan.minutes[N].v;
        for (std::size_t m = 1; m < dr.size() && m < pr.size() && m < mr.size();) {
            if (!Eq(dr[m], dr[m - 1])) {
                ++m;
                continue;
            }
            pr[m - 1] = pr[m];
            mr[m - 1] += mr[m];
            const auto at = static_cast<std::ptrdiff_t>(m);
            dr.erase(dr.begin() + at), pr.erase(pr.begin() + at), mr.erase(mr.begin() + at);
        }
    }
    // The last item alone undated: the day before the counter stopped.
    if (plan.dates.size() + 1 == static_cast<std::size_t>(n)) plan.SetDate(plan.dates.size(), x - 1);
}

} // namespace

QF_SCRIPT(sc_ai_set_course_dates_automatic) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V holder = qf::BuiltinGet(s, v::id);
    const double S0 = Num(G(v::school_start_time_default)), S1 = Num(G(v::school_end_time_default));
    SparePlan spare;
    Plan& plan = spare.plan;
    V items = M(s, v::course_content);
    const int n = bi::is_array(s, items).truthy() ? qf::Length(items) : 0;
    if (n == 0) {
        plan.Store(s);
        return s.ret();
    }
    plan.Reserve(static_cast<std::size_t>(n));
    Numbers_ estOf, dueOf, doneOf;
    std::vector<double>&est = estOf.v, &due = dueOf.v, &done = doneOf.v;
    std::uint64_t version = 0;
    const std::vector<ItemNumbers>* read = items::Of(s.self, items, &version);
    // The items' numbers, read only when the key cannot name them by their version.
    const auto readItems = [&] {
        est.resize(static_cast<std::size_t>(n)), due.resize(est.size()), done.resize(est.size());
        if (read) {
            for (std::size_t i = 0; i < est.size(); ++i) {
                const ItemNumbers& item = (*read)[i];
                est[i] = item.est, due[i] = item.due, done[i] = item.done;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const auto ui = static_cast<std::size_t>(i);
                RowView(items, i).Planning(est[ui], due[ui], done[ui]);
            }
        }
    };
    Days days(holder);
    TimeLeft left;
    const double courseStart = DateOf(M(s, v::course_start)), courseEnd = DateOf(M(s, v::course_end));

    // In a pass, a course whose reads all give what they gave last time keeps the plan they gave.
    Remembered* memo = Remembered::For(s.self, 0);
    Numbers_ keyOf;
    std::vector<double>& key = keyOf.v;
    key = {S0, S1, courseStart, courseEnd, g_CompareEpsilon, static_cast<double>(n)};
    days.Shape(key);
    // The items by the version of their carried numbers (a whole number below 2^53), else by the
    // numbers themselves.
    if (version) {
        key.push_back(1), key.push_back(static_cast<double>(version));
    } else {
        readItems();
        key.push_back(0);
        key.insert(key.end(), est.begin(), est.end());
        key.insert(key.end(), due.begin(), due.end());
        key.insert(key.end(), done.begin(), done.end());
    }
    // While the day lists and weights are carried from the pass that recorded the reads, they read
    // as they did then, and are not compared again.
    Numbers_ sourceOf;
    std::vector<double>& source = sourceOf.v;
    if (memo && days.Carry()) days.Source(source);
    if (memo && memo->valid && SameBits(key, memo->key) &&
        ((!source.empty() && SameBits(source, memo->source)) || days.Same(memo->reads))) {
        // Compared or not, the reads are now those of the arrays carried in this epoch.
        memo->source.assign(source.begin(), source.end());
        const std::vector<double>& taken = memo->taken;
        for (std::size_t k = 0; k + 1 < taken.size(); k += 2)
            if (left.Inside(taken[k])) left[taken[k]] -= taken[k + 1];
        memo->StoreKept(s);
        left.Store();
        return s.ret();
    }
    if (memo) {
        memo->valid = false;
        memo->reads.clear(), memo->taken.clear();
        days.Record(&memo->reads);
    }
    if (version) readItems();
    PlanWindows(plan, days, est, due, done, n, courseStart, courseEnd, S0, S1);
    days.Record(nullptr);
    for (int k = 0; k < n; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        // The work planned on each day comes off that day's time left.
        if (plan.days.size() == static_cast<std::size_t>(n) && plan.days[uk].made)
            for (std::size_t m = 0; m < plan.days[uk].v.size(); ++m) {
                const double day = plan.days[uk].v[m];
                if (uk < plan.minutes.size() && m < plan.minutes[uk].v.size()) {
                    const double minutes = plan.minutes[uk].v[m];
                    if (memo) memo->taken.push_back(day), memo->taken.push_back(minutes);
                    if (left.Inside(day)) left[day] -= minutes;
                }
            }
        if (!Eq(done[uk], -1) && Eq(due[uk], -1)) {
            plan.SetDate(uk, done[uk]);
            Plan::At(plan.percents, uk).v.assign(1, 1);
            Plan::At(plan.days, uk).v.assign(1, done[uk]);
            Plan::Put(Plan::At(plan.minutes, uk), 0, est[uk]);
        }
    }
    if (memo) {
        memo->key.assign(key.begin(), key.end());
        memo->source.assign(source.begin(), source.end());
        memo->plan.CopyFrom(plan);
        memo->valid = true;
        memo->serial = Remembered::NextSerial();
    }
    plan.Store(s);
    if (memo) memo->NoteStored(s);
    left.Store();
    return s.ret();
}
