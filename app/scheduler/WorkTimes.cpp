// Daily work times: each day's load against its free time gives the factor that shrinks the blocks
// of an overloaded day, and the planned work of the courses, in side-panel order, is laid one block
// after another into each day's free time, giving every item the clock times of its last work day.
#include "app/scheduler/Scheduler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace app;
using namespace app::sched;

namespace {
// The day offset of a day number: -1 when it is not a whole day inside 0 .. n - 1.
long Offset(double day, double earliest, long n) {
    const double offset = day - earliest;
    // Outside -0.5 .. n - 0.5 (or no number) no whole day inside rounds to it.
    if (!(offset > -0.5 && offset < static_cast<double>(n) - 0.5)) return -1;
    // The nearest whole day (offset is above -0.5, so the sum is positive and truncates to it).
    const long index = static_cast<long>(offset + 0.5);
    return Eq(offset, static_cast<double>(index)) ? index : -1;
}
// A run of numbers read once: a row of the work days or minutes.
struct Run {
    const double* p = nullptr;
    std::size_t n = 0;
    std::size_t size() const { return n; }
    double operator[](std::size_t k) const { return p[k]; }
};
Run RunOf(const std::vector<double>& v) {
    return {v.data(), v.size()};
}
double NumberAt(const Run& numbers, std::size_t k) {
    const double x = k < numbers.size() ? numbers[k] : 0;
    return Finite(x) ? x : 0;
}
// An item's clock time written only when it changes, so that a pass that moves nothing writes nothing.
void SetTime(const V& item, int slot, double minute) {
    const RValue* was = qf::ItemAt(item, slot);
    if (was && was->Kind() == VALUE_REAL && was->val == minute) return;
    V copy = item;
    qf::SetIndex(copy, slot, minute);
}

// Whether item `p` already holds these clock times (slots 12 and 13), read in place.
bool TimesAre(const V& items, int p, double from, double to) {
    const RValue* row = qf::ItemAt(items, p);
    if (!row || row->Kind() != VALUE_ARRAY || !row->pArray || row->pArray->length <= 13) return false;
    const RValue &a = row->pArray->items[12], &b = row->pArray->items[13];
    return a.Kind() == VALUE_REAL && a.val == from && b.Kind() == VALUE_REAL && b.val == to;
}

// Every course's work days and minutes per item, read once in the first phase and taken again in
// the second (nothing writes them in between), one flat run of numbers per row.
class RowsRead {
public:
    RowsRead()
        : m_numbers(Spares<std::vector<double>>::Take()), m_rows(Spares<std::vector<Row>>::Take()),
          m_courses(Spares<std::vector<Course>>::Take()) {
        m_numbers.clear(), m_rows.clear(), m_courses.clear();
    }
    ~RowsRead() {
        Spares<std::vector<double>>::Give(std::move(m_numbers));
        Spares<std::vector<Row>>::Give(std::move(m_rows));
        Spares<std::vector<Course>>::Give(std::move(m_courses));
    }
    RowsRead(const RowsRead&) = delete;
    RowsRead& operator=(const RowsRead&) = delete;
    // Rows 0 .. count - 1 of the course in context, kept under its instance: those its planner
    // stored in this pass when the pass kept them (the same numbers the arrays hold), else read.
    void Read(const CInstance* course, const V& dayRows, const V& timeRows, int count, std::vector<double>& scratch) {
        const Plan* kept = PassShare::Current() ? PassShare::Current()->RowsOf(course) : nullptr;
        if (kept && kept->days.size() == static_cast<std::size_t>(qf::Length(dayRows)) &&
            kept->minutes.size() == static_cast<std::size_t>(qf::Length(timeRows))) {
            m_courses.push_back({course, 0, count, kept});
            return;
        }
        m_courses.push_back({course, m_rows.size(), count, nullptr});
        for (int k = 0; k < count; ++k) {
            Row row;
            Append(dayRows, k, scratch, row.days, row.dayCount);
            Append(timeRows, k, scratch, row.minutes, row.minuteCount);
            m_rows.push_back(row);
        }
    }
    // The course's rows as read, when they were read with this count.
    bool Find(const CInstance* course, int count, std::size_t& first) const {
        for (std::size_t k = 0; k < m_courses.size(); ++k)
            if (m_courses[k].who == course && m_courses[k].count == count) return first = k, true;
        return false;
    }
    // Row `p` of the course found as `first` by Find, valid until the next Read.
    void Take(std::size_t first, int p, Run& days, Run& minutes) const {
        const Course& course = m_courses[first];
        if (course.plan) {
            days = KeptRow(course.plan->days, p), minutes = KeptRow(course.plan->minutes, p);
            return;
        }
        const Row& row = m_rows[course.firstRow + static_cast<std::size_t>(p)];
        days = {m_numbers.data() + row.days, row.dayCount};
        minutes = {m_numbers.data() + row.minutes, row.minuteCount};
    }

private:
    struct Course {
        const CInstance* who;
        std::size_t firstRow;
        int count;
        const Plan* plan; // the rows kept by the pass, or null for rows read here
    };
    // A kept row as the stored array reads: a position without a row holds 0, which reads empty.
    static Run KeptRow(const std::vector<Plan::Row>& rows, int p) {
        const auto k = static_cast<std::size_t>(p);
        return k < rows.size() && rows[k].made ? RunOf(rows[k].v) : Run{};
    }
    struct Row {
        std::size_t days, dayCount, minutes, minuteCount;
    };
    // Row k of `rows` appended to the numbers as RowNumbers reads it: a row of plain numbers read
    // straight into place, anything else through the whole reading.
    void Append(const V& rows, int k, std::vector<double>& scratch, std::size_t& at, std::size_t& count) {
        at = m_numbers.size();
        const RValue* row = qf::ItemAt(rows, k);
        if (row && row->Kind() == VALUE_ARRAY && row->pArray) {
            const ArrayPayload* p = row->pArray;
            const auto length = static_cast<std::size_t>(p->length);
            m_numbers.resize(at + length);
            bool plain = true;
            for (std::size_t i = 0; i < length && plain; ++i) plain = qf::PlainNumber(p->items[i], m_numbers[at + i]);
            if (plain) {
                count = length;
                return;
            }
            m_numbers.resize(at);
        }
        RowNumbers(rows, k, scratch);
        count = scratch.size();
        m_numbers.insert(m_numbers.end(), scratch.begin(), scratch.end());
    }
    std::vector<double> m_numbers;
    std::vector<Row> m_rows;
    std::vector<Course> m_courses;
};

// What the work times were last laid from, kept from pass to pass. They are a function of what they
// read: the range and the shared free time, each course's rows (in a pass, a kept plan named by its
// serial), item count and day lists, and the side panel's order; their outputs are the daily loads,
// each course's clock times and the items' clock times. While every one of those reads the same
// (the arrays carried in the same epoch, so unwritten since) and the outputs are still the arrays
// laid last (held, so that a write into one is heard), laying them again would write nothing.
struct Laid {
    bool valid = false;
    std::vector<std::uint64_t> key;
};
Laid& LastLaid() {
    static auto* laid = new Laid(); // never freed: no static destructor meets the memory manager
    return *laid;
}
std::uint64_t Bits(double x) {
    std::uint64_t out;
    std::memcpy(&out, &x, sizeof out);
    return out;
}
std::uint64_t Address(const void* p) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}
const ArrayPayload* PayloadOf(const V& value) {
    return value.kind() == VALUE_ARRAY ? value.raw().pArray : nullptr;
}
// Everything the work times read, and the arrays their outputs are, in `key`; false when a pass
// cannot take them as laid: no pass, something read that is not carried, a course whose rows are
// not a kept plan or whose items are not carried, a length message to show, or a panel row that is
// not one course instance. With `hold`, the output arrays are held too (false when one cannot be).
bool LaidKey(qf::Ctx& s, bool hold, std::vector<std::uint64_t>& key) {
    PassShare* pass = PassShare::Current();
    if (!pass || !carried::Whole()) return false;
    key.clear();
    // The event store by its instance and id: the outputs laid last belong to that store, and one
    // made since (another account opened, a student's opened by the teacher) has none of them yet.
    CInstance* holder = nullptr;
    double holderId = -1;
    {
        qf::Ctx in = s;
        for (qf::With w(in, V(ob_persistent_events)); w.next();)
            if (!holder) holder = in.self, holderId = Num(qf::BuiltinGet(in, v::id));
    }
    if (!holder) return false;
    key.push_back(Address(holder)), key.push_back(Bits(holderId));
    const V shared = qf::Member(holder, v::time_free_array);
    key.push_back(carried::Epoch()), key.push_back(carried::Forgotten()), key.push_back(Bits(g_CompareEpsilon));
    key.push_back(Bits(Num(qf::Member(holder, v::earliest_course_date)))),
        key.push_back(Bits(Num(qf::Member(holder, v::latest_course_date))));
    key.push_back(Address(PayloadOf(shared))), key.push_back(static_cast<std::uint64_t>(qf::Length(shared)));
    for (const qf::Var* out : {&v::minutes_free, &v::minutes_school_work, &v::minutes_accelerate_multiple}) {
        const qf::Member field(holder, *out);
        if (!field.exists()) return false;
        const V array = field;
        if (hold && !carried::Hold(array)) return false;
        key.push_back(Address(PayloadOf(array)));
    }
    const std::size_t courses = key.size();
    qf::Ctx here = s;
    for (qf::With w(here, V(ob_course)); w.next();) {
        const V items = M(here, v::course_content), dayRows = M(here, v::course_ai_percents_day);
        const int count = qf::Length(items), rows = qf::Length(dayRows);
        key.push_back(Address(here.self)), key.push_back(static_cast<std::uint64_t>(rows));
        key.push_back(static_cast<std::uint64_t>(count)), key.push_back(Address(PayloadOf(items)));
        if (rows > 0) {
            if (rows != count) return false;
            std::uint64_t serial = 0;
            const Plan* kept = pass->RowsOf(here.self, &serial);
            if (!kept || serial == 0 || kept->days.size() != static_cast<std::size_t>(rows) ||
                kept->minutes.size() != static_cast<std::size_t>(qf::Length(M(here, v::course_ai_percents_time))))
                return false;
            if (count > 0 && !items::Of(here.self, items)) return false;
            key.push_back(serial), key.push_back(Address(PayloadOf(M(here, v::time_free_array))));
        }
        for (const qf::Var* out : {&v::start_times, &v::end_times}) {
            const V array = M(here, *out);
            if (hold && !carried::Hold(array)) return false;
            key.push_back(Address(PayloadOf(array)));
        }
    }
    const std::size_t end = key.size();
    // The panel's courses, each one of those above (found by its instance).
    const V panel = Of(V(ob_calendar_course_selector), v::list);
    for (int r = 0; r < qf::Length(panel); ++r) {
        const V course = Slot(Slot(panel, r), 2);
        if (!LiveInstance(s, course) || Of(course, v::object_index) != V(ob_course)) continue;
        const RValue& raw = course.raw();
        const double id = course.kind() == VALUE_REF
                              ? static_cast<double>(static_cast<std::int32_t>(raw.v64 & 0xFFFFFFFF))
                              : course.real();
        if (!(std::fabs(id) < 2147483648.0)) return false;
        const CInstance* instance = Instance_FindById(static_cast<std::int32_t>(id));
        bool found = false;
        for (std::size_t k = courses; k < end && !found; ++k) found = key[k] == Address(instance);
        if (!instance || !found) return false;
        key.push_back(Address(instance));
    }
    return true;
}
} // namespace

QF_SCRIPT(sc_ai_set_times) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // Laid as last time: nothing to write.
    Laid& last = LastLaid();
    static auto* key = new std::vector<std::uint64_t>(); // never freed, as LastLaid
    if (last.valid && LaidKey(s, false, *key) && *key == last.key) {
        carried::Seal();
        return s.ret();
    }
    last.valid = false;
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
        const Span L = DayList(shared, static_cast<int>(i), list);
        for (std::size_t j = 0; j + 1 < L.size(); j += 2) free[static_cast<std::size_t>(i)] += L[j + 1] - L[j];
    }
    std::vector<double>&days = daysOf.v, &minutes = minutesOf.v; // one course item's work days and minutes
    RowsRead seen;
    for (qf::With w(here, V(ob_course)); w.next();) {
        V dayRows = M(here, v::course_ai_percents_day);
        const int rows = APP_CALL(sc_array_length, dayRows).i32();
        if (rows <= 0) continue;
        V items = M(here, v::course_content);
        const int count = APP_CALL(sc_array_length, items).i32();
        if (rows != count)
            for (long i = 0; i < n; ++i) APP_CALL(sc_show_message, V("wrong length ") + M(here, v::course_name).get());
        V timeRows = M(here, v::course_ai_percents_time);
        const int read = std::min(rows, count);
        std::size_t first = 0;
        seen.Read(here.self, dayRows, timeRows, read, days);
        seen.Find(here.self, read, first);
        for (int k = 0; k < read; ++k) {
            Run dayRun, minuteRun;
            seen.Take(first, k, dayRun, minuteRun);
            for (std::size_t m = 0; m < dayRun.size(); ++m) {
                const long i = Offset(dayRun[m], E, n);
                if (i >= 0) work[static_cast<std::size_t>(i)] += NumberAt(minuteRun, m);
            }
        }
    }
    for (long i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        if (!Eq(work[ui], 0)) multiple[ui] = std::min(1.0, free[ui] / work[ui]);
    }
    for (qf::With w(here, store); w.next();) {
        KeepNumbers(M(here, v::minutes_free), free);
        KeepNumbers(M(here, v::minutes_school_work), work);
        KeepNumbers(M(here, v::minutes_accelerate_multiple), multiple);
    }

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
    // In a pass, what the pass read of a day's list, asked once per course and day.
    std::vector<Span> passRead(static_cast<std::size_t>(range));
    // Each course's clock times, in vectors shared by the courses of the call.
    Numbers_ startsOf, endsOf;
    std::vector<double>&starts = startsOf.v, &ends = endsOf.v;
    V rowsOfPanel = Of(V(ob_calendar_course_selector), v::list);
    int visit = -1; // the course instances visited, each reading its own lists
    for (int r = 0; r < qf::Length(rowsOfPanel); ++r) {
        V course = Slot(Slot(rowsOfPanel, r), 2);
        if (!LiveInstance(s, course)) continue;
        if (Of(course, v::object_index) != V(ob_course)) continue;
        for (WithOne w(here, course); w.next();) {
            ++visit;
            V items = M(here, v::course_content);
            const int count = APP_CALL(sc_array_length, items).i32();
            // The items' clock times as the pass read them, when it did.
            const std::vector<ItemNumbers>* itemsRead = items::Of(here.self, items);
            starts.assign(static_cast<std::size_t>(std::max(0, count)), 0), ends.assign(starts.size(), 0);
            V dayRows = M(here, v::course_ai_percents_day);
            const int rows = APP_CALL(sc_array_length, dayRows).i32();
            if (rows > 0) {
                if (rows != count) APP_CALL(sc_show_message, V("wrong length 2 ") + M(here, v::course_name).get());
                V timeRows = M(here, v::course_ai_percents_time), lists = M(here, v::time_free_array);
                const int read = std::min(rows, count);
                std::size_t first = 0;
                const bool kept = seen.Find(here.self, read, first);
                for (int p = 0; p < read; ++p) {
                    Run dayRun, minuteRun;
                    if (kept) {
                        seen.Take(first, p, dayRun, minuteRun);
                    } else {
                        RowNumbers(dayRows, p, days);
                        RowNumbers(timeRows, p, minutes);
                        dayRun = RunOf(days), minuteRun = RunOf(minutes);
                    }
                    const auto q_n = dayRun.size();
                    for (std::size_t q = 0; q < q_n; ++q) {
                        const long d = Offset(dayRun[q], E, range);
                        if (d < 0) continue;
                        const auto ud = static_cast<std::size_t>(d);
                        const double factor = d < n ? multiple[ud] : 1;
                        double start = cursor[ud], end = start + NumberAt(minuteRun, q) * factor;
                        Span L = Span(own[ud]);
                        if (PassShare::Current()) {
                            if (readBy[ud] != visit)
                                passRead[ud] = DayList(lists, static_cast<int>(d), own[ud]), readBy[ud] = visit;
                            L = passRead[ud];
                        } else if (readBy[ud] != visit) {
                            qf::ListNumbers(Slot(lists, static_cast<int>(d)), own[ud]), readBy[ud] = visit;
                            L = Span(own[ud]);
                        }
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
                            const double from = std::floor(start), to = std::floor(end);
                            starts[static_cast<std::size_t>(p)] = from;
                            ends[static_cast<std::size_t>(p)] = to;
                            const bool same = itemsRead && static_cast<std::size_t>(p) < itemsRead->size()
                                                  ? (*itemsRead)[static_cast<std::size_t>(p)].hasTimes &&
                                                        (*itemsRead)[static_cast<std::size_t>(p)].from == from &&
                                                        (*itemsRead)[static_cast<std::size_t>(p)].to == to
                                                  : TimesAre(items, p, from, to);
                            if (!same) {
                                V item = At(items, p);
                                if (item.kind() == VALUE_ARRAY) SetTime(item, 12, from), SetTime(item, 13, to);
                                if (itemsRead) items::Reread(here.self, items, p);
                            }
                        }
                        cursor[ud] = std::floor(end);
                    }
                }
            }
            KeepNumbers(M(here, v::start_times), starts);
            KeepNumbers(M(here, v::end_times), ends);
        }
    }
    // What the pass carries is what the items and lists hold now, after its last write into them;
    // what was laid is known by what it read.
    if (PassShare::Current()) {
        last.valid = LaidKey(s, true, last.key);
        carried::Seal();
    }
    return s.ret();
}
