// What the scheduler's scripts share: the built-ins and fields only they name, and the readers that
// turn a course's stored values into numbers the planners can trust. Planned data comes from files,
// the server and the editors, so every reader here gives a neutral value for what is missing or is
// not a number, and never reads outside an array.
#pragma once

#include "app/Planner.h"
#include "app/rt/qf_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#define APP_SCHEDULER_BUILTINS(X)                                                                                      \
    X(ds_list_insert)                                                                                                  \
    X(date_get_day_of_year)                                                                                            \
    X(path_add)                                                                                                        \
    X(path_add_point)                                                                                                  \
    X(path_get_y)                                                                                                      \
    X(path_delete)                                                                                                     \
    X(path_set_kind)                                                                                                   \
    X(path_set_closed)                                                                                                 \
    X(path_set_precision)                                                                                              \
    X(array_last)

#define APP_SCHEDULER_VARS(X)                                                                                          \
    X(course_ai_percents_day)                                                                                          \
    X(course_dates_was_due)                                                                                            \
    X(minutes_free)                                                                                                    \
    X(minutes_school_work)                                                                                             \
    X(minutes_accelerate_multiple)                                                                                     \
    X(show_string)                                                                                                     \
    X(time_left_in_schedule)                                                                                           \
    X(first)                                                                                                           \
    X(time_to_spend)                                                                                                   \
    X(ds_progress_string)                                                                                              \
    X(ds_list_string)                                                                                                  \
    X(item_occurence)                                                                                                  \
    X(h_old)                                                                                                           \
    X(end_date_text)                                                                                                   \
    X(task_count)                                                                                                      \
    X(ds_list_ids)

namespace app {
namespace bi {
#define APP_DECLARE_SCHEDULER_BUILTIN(n) extern qf::Builtin<> n;
APP_SCHEDULER_BUILTINS(APP_DECLARE_SCHEDULER_BUILTIN)
#undef APP_DECLARE_SCHEDULER_BUILTIN
} // namespace bi
namespace v {
#define APP_DECLARE_SCHEDULER_VAR(n) extern qf::Var n;
APP_SCHEDULER_VARS(APP_DECLARE_SCHEDULER_VAR)
#undef APP_DECLARE_SCHEDULER_VAR
} // namespace v

namespace sched {

// Comparisons with the runtime's tolerance, as the scripts compare two numbers (a difference that
// is no number: equal only when both are the same infinity).
inline bool Eq(double a, double b) {
    const double d = a - b;
    return d == d ? (d <= g_CompareEpsilon && d >= -g_CompareEpsilon) : a == b;
}
inline bool Lt(double a, double b) {
    return a - b < -g_CompareEpsilon;
}
inline bool Le(double a, double b) {
    const double d = a - b;
    return d == d ? d <= g_CompareEpsilon : a == b;
}

// The weighted free time from the moment (J, I) to the moment (H, Gm), each a day number and a
// minute: the free spans of the days between them that the day table holds, the first day's from
// minute I on, the last day's up to minute Gm, each day's minutes times that day's weight.
template <class Days> double WeightedFreeBetween(Days& days, double J, double I, double H, double Gm) {
    double sum = 0, weight = 0;
    const double from = std::max(J, days.First()), to = std::min(H, days.Last());
    for (double d = from; d <= to; d += 1) {
        const auto& L = days.Free(d, weight);
        for (std::size_t j = 0; j + 1 < L.size(); j += 2) {
            const double a = L[j], b = L[j + 1];
            if (Eq(d, J) && Eq(J, H)) {
                if (Lt(a, Gm) && Lt(I, b)) sum += (std::min(Gm, b) - std::max(I, a)) * weight;
            } else if (Eq(d, J)) {
                if (Lt(I, b)) sum += (b - std::max(I, a)) * weight;
            } else if (Lt(d, H)) {
                sum += (b - a) * weight;
            } else if (Lt(a, Gm)) {
                sum += (std::min(Gm, b) - a) * weight;
            }
        }
    }
    return sum;
}

inline bool Finite(double x) {
    return std::isfinite(x);
}
// Element k of what may not be an array, undefined outside it.
inline V Slot(const V& array, int k) {
    return k >= 0 && k < qf::Length(array) ? At(array, k) : V();
}
// A day number or time from stored data: -1 (none) for what is not a finite number.
inline double DateOf(const V& value) {
    const double x = Num(value);
    return Finite(x) ? x : -1;
}
// An estimated time: minutes, 0 for what is negative or not a number.
inline double Estimate(const V& item) {
    const double x = Num(Slot(item, 2));
    return Finite(x) && x > 0 ? x : 0;
}
// Element k of an array as a number, read in place as qf::ReadNumbers reads it: not-a-number
// outside the array and for what is no number.
inline double NumberAt(const V& array, int k) {
    const RValue& raw = array.raw();
    if (raw.Kind() != VALUE_ARRAY || !raw.pArray || k < 0 || k >= raw.pArray->length) return __builtin_nan("");
    const RValue& e = raw.pArray->items[k];
    switch (e.Kind()) {
        case VALUE_REAL:
            return e.val;
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return e.ToReal();
        case VALUE_OBJECT: {
            // An accessor answers through the element read.
            const V read = qf::Index(array, k);
            const auto kind = read.kind();
            const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
            return number ? read.real() : __builtin_nan("");
        }
        default:
            return __builtin_nan("");
    }
}
// Row k of an array of rows (a course's items), read in place: its slots as numbers without a copy
// of the row or a reference taken. The same values as Num(Slot(At(rows, k), slot)); valid until
// the rows are next written.
class RowView {
public:
    RowView(const V& rows, int k) : m_raw(qf::ItemAt(rows, k)) {
        if (!m_raw) m_held = Slot(rows, k);
    }
    // Slot `slot` as a number: not-a-number outside the row and for what is no number.
    double Number(int slot) const {
        if (!m_raw) return Num(Slot(m_held, slot));
        if (m_raw->Kind() != VALUE_ARRAY || !m_raw->pArray) return __builtin_nan("");
        const ArrayPayload* p = m_raw->pArray;
        if (slot < 0 || slot >= p->length) return __builtin_nan("");
        const RValue& e = p->items[slot];
        switch (e.Kind()) {
            case VALUE_REAL:
                return e.val;
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
                return e.ToReal();
            case VALUE_OBJECT:
                // An accessor answers through the element read.
                return Num(Slot(V(*m_raw), slot));
            default:
                return __builtin_nan("");
        }
    }
    // A day number or time slot: -1 (none) for what is not a finite number.
    double Date(int slot) const {
        const double x = Number(slot);
        return Finite(x) ? x : -1;
    }
    // The estimated time (slot 2): minutes, 0 for what is negative or not a number.
    double Estimate() const {
        const double x = Number(2);
        return Finite(x) && x > 0 ? x : 0;
    }
    // The estimate, the due date and the completion date (slots 2, 3 and 6) as Estimate() and
    // Date() give them, the row looked at once when all three are stored numbers.
    void Planning(double& estimate, double& due, double& done) const {
        const ArrayPayload* p = m_raw && m_raw->Kind() == VALUE_ARRAY ? m_raw->pArray : nullptr;
        if (p && p->length > 6) {
            const RValue &e = p->items[2], &u = p->items[3], &o = p->items[6];
            if (e.Kind() == VALUE_REAL && u.Kind() == VALUE_REAL && o.Kind() == VALUE_REAL) {
                estimate = Finite(e.val) && e.val > 0 ? e.val : 0;
                due = Finite(u.val) ? u.val : -1;
                done = Finite(o.val) ? o.val : -1;
                return;
            }
        }
        estimate = Estimate(), due = Date(3), done = Date(6);
    }
    // The row itself, as a value.
    V Row() const { return m_raw ? V(*m_raw) : m_held; }

private:
    const RValue* m_raw;
    V m_held;
};

inline bool IsCourseType(const V& holder, const char* type) {
    V t = Of(holder, v::schedule_type);
    return t.kind() == VALUE_STRING && std::string(t.text()) == type;
}

// The seven days-off flags of a course, by weekday (0 Sunday). All seven off reads as Monday on, the
// rule the settings' weekday row keeps, so that a walk over days always finds a day to use.
struct DaysOff {
    bool off[7] = {};
    explicit DaysOff(const V& flags) {
        int count = 0;
        for (int k = 0; k < 7; ++k) count += off[k] = Slot(flags, k).truthy();
        if (count == 7) off[1] = false;
    }
};

// The weekday of a day number by the date built-ins (local time, as the day rule makes them).
inline int Weekday(const qf::Ctx& c, double day) {
    const int w = bi::date_get_weekday(c, day).i32();
    return w >= 0 && w < 7 ? w : 0;
}

// The calendar events that take time from the courses: not removed, in a calendar that is
// neither a subscribed feed nor the neutral one. Dates and times as numbers.
struct BusyEvent {
    double start, end, startTime, endTime;
};
std::vector<BusyEvent> BusyEvents();

// An instance id (a reference or a number) of an instance that exists.
bool LiveInstance(const qf::Ctx& c, const V& value);
// A list made by ds_list_create (a reference) or named by its number, that is live.
bool LiveList(const qf::Ctx& c, const V& value);
// Row k of an array of rows read into numbers in place (empty for what is no array).
inline void RowNumbers(const V& rows, int k, std::vector<double>& out) {
    if (const RValue* row = qf::ItemAt(rows, k))
        qf::ReadNumbers(*row, out);
    else
        qf::ReadNumbers(Slot(rows, k), out);
}
// A free-interval list read into numbers (empty for what is not a live list).
std::vector<double> ReadList(const qf::Ctx& c, const V& list);
// A run of numbers held elsewhere: a day's free intervals as a pass keeps them.
using Span = std::span<const double>;
// A new array of the numbers, sized once (written from its last element down).
V Numbers(const std::vector<double>& values);
// A field set to a new array of the numbers unless it already holds them (bitwise).
void KeepNumbers(const qf::Member& holder, const std::vector<double>& values);
// A new list holding the numbers.
V NewList(const qf::Ctx& c, const std::vector<double>& values);

// The breaks in pairs sorted by start, with an unpaired last boundary and pairs that are no
// numbers dropped, and pairs that overlap or touch merged.
std::vector<std::pair<double, double>> SortedBreaks();

// Stands in for the save of the courses at the end of a re-planning pass when set (benchmarks,
// tests that read the files as they were before a pass).
extern void (*SaveCoursesHook)(const qf::Ctx&);
// While set, a re-planning pass leaves the save of the courses to its caller.
extern bool HoldSave;
// The save of the courses at the end of a pass: the hook when set, else the courses' own save.
void SaveCourses(const qf::Ctx& c);
// What a pass writes into the courses' files: each course's id and item count, and each item's
// length and its planned day and work times (slots 11-13), in instance order. Two equal readings
// around a pass mean it changed nothing any file holds.
std::vector<V> PlanOutputs(const qf::Ctx& c);
// How many scheduler passes have begun since the program started (what a gesture costs in passes
// is read from it).
extern unsigned long long Passes;

// The course holders of a pass: the edited course's controller in the course editor's room, then
// every course in instance order.
std::vector<V> CourseIds(const qf::Ctx& c);

} // namespace sched
} // namespace app

namespace app::sched {

// Containers kept from one call of the scheduler's scripts to the next, so that a pass takes its
// day-long vectors (large blocks for the memory manager) from earlier calls, not from the heap.
// Taken and given back in pairs; the spares are never freed, so no static destructor meets the
// memory manager after its end.
template <class T> class Spares {
public:
    static T Take() {
        auto& s = All();
        if (s.empty()) return T();
        T t = std::move(s.back());
        s.pop_back();
        return t;
    }
    static void Give(T&& t) {
        auto& s = All();
        if (s.size() < 16) s.push_back(std::move(t));
    }

private:
    static std::vector<T>& All() {
        static auto* all = new std::vector<T>();
        return *all;
    }
};
// A vector of numbers taken from the spares for one scope, given back (emptied) at its end.
class Numbers_ {
public:
    Numbers_() : v(Spares<std::vector<double>>::Take()) { v.clear(); }
    ~Numbers_() { Spares<std::vector<double>>::Give(std::move(v)); }
    Numbers_(const Numbers_&) = delete;
    Numbers_& operator=(const Numbers_&) = delete;
    std::vector<double> v;
};

// The five planning arrays of a course while a planner builds them: per item its finishing day (a
// copy kept as the day it was due) and its rows of work days, cumulative shares and minutes. An
// array is as long as its highest written index + 1; a position below that without a row holds 0.
struct Plan {
    struct Row {
        bool made = false;
        std::vector<double> v;
    };
    std::vector<double> dates, wasDue;
    std::vector<Row> percents, days, minutes;

    static Row& At(std::vector<Row>& rows, std::size_t k) {
        if (rows.size() <= k) {
            // New rows take the storage earlier plans gave up: a row grows element by element.
            auto& spare = RowStorage();
            while (rows.size() <= k) {
                rows.emplace_back();
                if (!spare.empty()) rows.back().v = std::move(spare.back()), spare.pop_back();
            }
        }
        rows[k].made = true;
        return rows[k];
    }
    static void Put(Row& row, std::size_t m, double x) {
        if (row.v.size() == m) return row.v.push_back(x);
        if (row.v.size() < m) row.v.resize(m + 1, 0);
        row.v[m] = x;
    }
    // Empty again, keeping the storage (a plan taken from the spares), the rows' own included.
    void Clear() {
        dates.clear(), wasDue.clear();
        for (std::vector<Row>* rows : {&percents, &days, &minutes}) GiveRows(*rows);
    }
    // The rows emptied, their storage kept for the rows of later plans.
    static void GiveRows(std::vector<Row>& rows) {
        auto& spare = RowStorage();
        for (Row& row : rows)
            if (spare.size() < kSpareRows) row.v.clear(), spare.push_back(std::move(row.v));
        rows.clear();
    }
    static constexpr std::size_t kSpareRows = 1 << 14;
    static std::vector<std::vector<double>>& RowStorage() {
        static auto* all = new std::vector<std::vector<double>>();
        return *all;
    }
    void Reserve(std::size_t items) {
        dates.reserve(items), wasDue.reserve(items);
        percents.reserve(items), days.reserve(items), minutes.reserve(items);
    }
    void SetDate(std::size_t k, double day) {
        if (dates.size() == k) return dates.push_back(day), wasDue.push_back(day);
        if (dates.size() < k) dates.resize(k + 1, 0), wasDue.resize(k + 1, 0);
        dates[k] = wasDue[k] = day;
    }
    // The five arrays stored on the holder in context: a new array where the numbers differ from
    // those it holds (a row that has not changed is kept). In a pass the work days and minutes then
    // go to the pass for the work times, and the plan is left with spare rows.
    void Store(const qf::Ctx& holder);
    // The same, the plan lent to the pass for the work times instead (it must stay as it is while
    // the pass lasts), under the serial of the plan it is (see Remembered::serial).
    void StoreLent(const qf::Ctx& holder, std::uint64_t serial) const;
    // Made the same as `from`, the rows' storage taken from the spares.
    void CopyFrom(const Plan& from);
};
// A plan taken from the spares for one planner call.
class SparePlan {
public:
    SparePlan() : plan(Spares<Plan>::Take()) { plan.Clear(); }
    ~SparePlan() { Spares<Plan>::Give(std::move(plan)); }
    SparePlan(const SparePlan&) = delete;
    SparePlan& operator=(const SparePlan&) = delete;
    Plan plan;
};

// The time left per day offset, as read from the controller: lowered as the planners place work,
// and written back where it changed.
struct TimeLeftDays {
    std::vector<double> left;
    std::vector<double> read; // as read, so that only the days the planners changed are written
    double earliest = 0;
    TimeLeftDays();
    ~TimeLeftDays();
    TimeLeftDays(const TimeLeftDays&) = delete;
    TimeLeftDays& operator=(const TimeLeftDays&) = delete;
    void Load();
    void Store() const;
};

// What the courses of one planning pass share: the time left, read before the first course and
// written after the last (one course after another would each read and write the whole range),
// the weekdays of the days the planners look at, and the numbers of every day list read (the
// planners and the work times read the same lists). While one is open, every planner works on
// it; a planner called outside a pass reads and writes for itself.
class PassShare {
public:
    PassShare();
    // Closes the pass; the time left is written only by Store.
    ~PassShare();
    PassShare(const PassShare&) = delete;
    PassShare& operator=(const PassShare&) = delete;
    // Writes the time left, when a planner read it.
    void Store();
    // The pass open now, or null.
    static PassShare* Current() { return s_current; }
    // False: no pass shares anything, each planner reads and writes for itself (the form the
    // shared one must agree with).
    static bool Enabled;

    // The time left, read at the first planner of the pass.
    TimeLeftDays& Days();
    // The weekday of a day number, each whole day asked once a pass.
    int WeekdayOf(const qf::Ctx& c, double day);
    // The numbers of list `d` of a day-list array (empty outside it or for what is no live list),
    // read once and kept from pass to pass while no list and no watched array is written (see
    // Carried). Valid while the pass lasts.
    Span ListIn(const V& lists, int d);
    // The day lists were filled again: what was read of them is read anew.
    void ListsChanged();
    // The work days and minutes a planner has just stored for a course, kept for the work times,
    // which read the same rows (the plan's rows are taken, it is left with spare ones). Dropped by
    // anything else of the pass that writes the course's rows.
    void KeepRows(const CInstance* course, Plan& plan);
    // The same for rows that stay where they are while the pass lasts: a kept plan, named by its
    // serial.
    void LendRows(const CInstance* course, const Plan& plan, std::uint64_t serial);
    // Whether this pass or one it runs inside has the number.
    bool Opens(unsigned long long number) const;
    // This pass's number (each pass gets a new one).
    unsigned long long Number() const { return m_number; }
    // The rows kept for a course, or null; `serial` (when asked) is the kept plan's serial for
    // lent rows, 0 for rows planned in this pass.
    const Plan* RowsOf(const CInstance* course, std::uint64_t* serial = nullptr) const;
    void DropRows(const CInstance* course);

private:
    bool m_open = false, m_loaded = false, m_stored = false;
    PassShare* m_outer = nullptr;
    TimeLeftDays m_days;
    double m_weekBase = 0;
    bool m_weekBaseSet = false;
    std::vector<signed char> m_weekdays;
    struct KeptRows {
        const CInstance* course = nullptr;
        Plan plan;                  // only its days and minutes
        const Plan* lent = nullptr; // rows lent instead
        std::uint64_t serial = 0;   // the lent plan's serial
    };
    std::vector<KeptRows> m_kept; // the first m_keptCount are this pass's; the rest keep storage
    // The course's slot among this pass's, taken when it has none.
    KeptRows& SlotOf(const CInstance* course);
    std::size_t m_keptCount = 0;
    unsigned long long m_number = 0;
    static PassShare* s_current;
};

// The numbers of list `d` of a day-list array: through the open pass, else read into `scratch`.
inline Span DayList(const V& lists, int d, std::vector<double>& scratch) {
    if (PassShare* pass = PassShare::Current()) return pass->ListIn(lists, d);
    if (d >= 0 && d < qf::Length(lists))
        qf::ListNumbers(At(lists, d), scratch);
    else
        scratch.clear();
    return Span(scratch);
}

// What passes carry from one to the next: the day lists' numbers, the items' planning numbers and
// the arrays they were read from. The runtime's lists and arrays keep no count of their changes, so
// the arrays carried are watched (qf::Watch) and pinned (no other array takes the place of one
// that went), the lists read are watched (qf::WatchList), and what is carried holds while
// qf::WatchedWrites() stays as it was when the last pass sealed it, after its own last write into
// them. Any other write, a list filled again, a pass inside another or a collector reset drops it
// all.
namespace carried {
// At the start of an outermost pass: whatever no longer holds is dropped.
void Begin();
// After the work times of an outermost pass, when what is carried is what the arrays hold.
void Seal();
void Drop();
// Whatever was written since what is carried was last known to hold is dropped (at a point of the
// pass where nothing read is in use).
void Check();
// Advanced by every drop: two reads in one epoch of the same held arrays read the same.
std::uint64_t Epoch();
// Whether everything read since the last drop was carried (nothing had to be read without being
// held).
bool Whole();
// The array is pinned and watched until the next drop (false for what is no array).
bool Hold(const V& array);
// How many times a course's items were read again, over all passes, because something wrote into
// them between passes (what the items' readers made of them then no longer holds).
std::uint64_t Forgotten();
// False: any write between two passes drops everything carried, as if an edit of one course's items
// could change what every other course read (the form the targeted one must agree with).
extern bool Targeted;
} // namespace carried

// An item's numbers as the pass read them from its row: the estimate, due and completion dates as
// RowView::Planning gives them, and the planned day and clock times (slots 11-13) where the row
// holds them as stored numbers.
struct ItemNumbers {
    double est = 0, due = -1, done = -1;
    double day = 0, from = 0, to = 0;
    bool hasDay = false, hasTimes = false;
    // The planned day as RowView::Date(11) reads it, when the row holds it as a stored number.
    double Day() const { return Finite(day) ? day : -1; }
};
// A course's items read once (every row looked at once a pass, or not at all while they are
// carried): through the open pass only, null outside one.
namespace items {
// With `version`, the version of the numbers handed out: a new one, never given before, whenever
// an item's estimate, due or completion date read differently from the last reading (0 when null
// is returned). Two equal versions mean the same planning numbers.
const std::vector<ItemNumbers>* Of(const CInstance* course, const V& items, std::uint64_t* version = nullptr);
// Row k was written by the pass: read again.
void Reread(const CInstance* course, const V& items, int k);
// The rows were written in ways not followed one by one: read again when next asked.
void Forget(const CInstance* course);
} // namespace items

// The time left per day offset of the pass, lowered as the planners place work. A day outside the
// array is neither read nor written: the callers decide what such a day holds.
class TimeLeft {
public:
    TimeLeft() : m_days(PassShare::Current() ? &PassShare::Current()->Days() : &m_own) {
        if (m_days == &m_own) m_own.Load();
    }
    TimeLeft(const TimeLeft&) = delete;
    TimeLeft& operator=(const TimeLeft&) = delete;
    bool Inside(double day) const { return Index(day) >= 0; }
    // The whole day offset of a day number, -1 outside the array or between whole days.
    long Index(double day) const {
        const double offset = day - m_days->earliest;
        // Also false for what is not a number.
        if (!(offset > -0.5 && offset < static_cast<double>(m_days->left.size()) - 0.5)) return -1;
        const long index = static_cast<long>(offset + 0.5);
        return Eq(offset, static_cast<double>(index)) ? index : -1;
    }
    double& operator[](double day) { return m_days->left[static_cast<std::size_t>(Index(day))]; }
    // The day offset of a whole day number counted from a whole first day (so that adding one to
    // the day adds one to the offset exactly), -1 otherwise or outside the array.
    long WholeIndex(double day) const {
        const double first = m_days->earliest, offset = day - first;
        if (!(std::floor(first) == first && std::floor(day) == day)) return -1;
        return offset >= 0 && offset < static_cast<double>(m_days->left.size()) ? static_cast<long>(offset) : -1;
    }
    const std::vector<double>& Values() const { return m_days->left; }
    // What fixes every answer of the time left: its first day and its numbers.
    void Shape(std::vector<double>& out) const {
        out.push_back(m_days->earliest), out.push_back(static_cast<double>(m_days->left.size()));
        out.insert(out.end(), m_days->left.begin(), m_days->left.end());
    }
    // Written now when this planner read it; in a pass, once after the pass's last course.
    void Store() const {
        if (m_days == &m_own) m_own.Store();
    }

private:
    TimeLeftDays m_own;
    TimeLeftDays* m_days;
};

inline bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}
inline bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a course's planner found in an earlier pass, and everything it read to find it. A planner
// is a function of what it reads, so when each of those reads gives bitwise the same numbers
// again, in the same order, every later read would too and the plan it found is the plan: it is
// stored again without planning. Only in a pass, whose list reads it shares.
struct Remembered {
    std::vector<double> key;    // what the planner read before it began to plan
    std::vector<double> reads;  // what it read while planning, in order (each planner's own form)
    std::vector<double> taken;  // (day, minutes) pairs in order, taken off the time left
    std::vector<double> source; // the carried arrays the reads came from and their epoch, or empty
    Plan plan;                  // what it stored
    double end = 0;             // what it stored as the course's end (the manual planner)
    bool valid = false;
    // Names the plan: a new one each time a planner keeps a plan it found, never given twice, so
    // that two equal serials mean the same rows.
    std::uint64_t serial = 0;
    static std::uint64_t NextSerial();
    // The entry of a course's planner (0 automatic, 1 manual) in the open pass; null outside a pass.
    static Remembered* For(const CInstance* course, int planner);

    // The plan stored on the course in context, unless its five planning fields still hold the
    // very arrays this plan was last stored as: the scheduler never writes those arrays in place
    // (a plan that differs is stored as new arrays) but for the catch-up plan, which says so
    // through Written. Then the kept plan is lent to the pass without comparing every row.
    void StoreKept(const qf::Ctx& c);
    // Notes the arrays the course's fields hold now as those of this plan (after a store).
    void NoteStored(const qf::Ctx& c);
    // The planning arrays of a course were written in place: no entry of it takes them as stored.
    static void Written(const CInstance* course);
    // The arrays are kept alive (pinned) while noted, so that no other array can take the place
    // of one that went.
    static constexpr int kFields = 5;
    ZDObjectBase* stored[kFields] = {};
    void ForgetStored();
};

// A with-statement over the one instance `target` names: self that instance and other the caller's
// self, both restored at the end, without the statement's gathering of a list (whose every use
// costs in proportion to the largest list any with-statement has gathered). Anything other than
// one live instance (an object, an id of none) goes through the statement itself.
class WithOne {
public:
    WithOne(qf::Ctx& c, const V& target) : m_ctx(c), m_self(c.self), m_other(c.other), m_one(One(target)) {
        if (!m_one) m_with.emplace(c, target);
    }
    bool next() {
        if (m_with) return m_with->next();
        if (m_done) return false;
        m_done = true;
        m_ctx.self = m_one, m_ctx.other = m_self;
        return true;
    }
    ~WithOne() {
        if (!m_with) m_ctx.self = m_self, m_ctx.other = m_other;
    }
    WithOne(const WithOne&) = delete;
    WithOne& operator=(const WithOne&) = delete;

private:
    // The instance the statement would visit alone, or null for the statement to decide.
    static CInstance* One(const V& target) {
        const RValue& raw = target.raw();
        double id = -1;
        switch (target.kind()) {
            case VALUE_REF:
                if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(raw.v64) >> 32) != REFTYPE_INSTANCE)
                    return nullptr;
                id = static_cast<std::int32_t>(raw.v64 & 0xFFFFFFFF);
                break;
            case VALUE_REAL:
                id = raw.val;
                break;
            case VALUE_INT32:
                id = raw.v32;
                break;
            default:
                return nullptr;
        }
        // Below the first instance id the statement reads an object.
        if (!(id >= FUNCTION_ID_SCRIPT_BASE && id < 2147483648.0 && id == std::floor(id))) return nullptr;
        CInstance* one = Instance_FindById(static_cast<std::int32_t>(id));
        if (!one) return nullptr;
        const std::uint32_t flags = Instance_GetFlags(one);
        return (flags & kInstanceCreated) != 0 && (flags & kInstanceNotLive) == 0 ? one : nullptr;
    }
    qf::Ctx& m_ctx;
    CInstance *m_self, *m_other, *m_one;
    bool m_done = false;
    std::optional<qf::With> m_with;
};

// The weekday of a day, through the open pass when there is one.
inline int WeekdayInPass(const qf::Ctx& c, double day) {
    return PassShare::Current() ? PassShare::Current()->WeekdayOf(c, day) : Weekday(c, day);
}

} // namespace app::sched
