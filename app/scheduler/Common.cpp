// The scheduler's own built-in and field records, and the readers its scripts share.
#include "app/scheduler/Scheduler.h"

namespace app {
namespace bi {
#define APP_DEFINE_SCHEDULER_BUILTIN(n) qf::Builtin<> n{#n};
APP_SCHEDULER_BUILTINS(APP_DEFINE_SCHEDULER_BUILTIN)
#undef APP_DEFINE_SCHEDULER_BUILTIN
} // namespace bi
namespace v {
#define APP_DEFINE_SCHEDULER_VAR(n) qf::Var n{#n};
APP_SCHEDULER_VARS(APP_DEFINE_SCHEDULER_VAR)
#undef APP_DEFINE_SCHEDULER_VAR
} // namespace v

namespace sched {

std::vector<BusyEvent> BusyEvents(const qf::Ctx& c) {
    std::vector<BusyEvent> out;
    V rows = Of(V(ob_persistent_events), v::calendar_event);
    const int n = qf::Length(rows);
    for (int i = 0; i < n; ++i) {
        V row = At(rows, i);
        const double start = Num(Slot(row, 0)), end = Num(Slot(row, 1));
        if (!Finite(start) || !Finite(end) || Eq(start, -1)) continue;
        V calendar = Slot(row, 6);
        // A row whose calendar is gone is not shown anywhere, so it takes no time either.
        if (!LiveInstance(c, calendar)) continue;
        if (Of(calendar, v::google).truthy()) continue;
        V unique = Of(calendar, v::unique_id);
        if (unique.kind() == VALUE_STRING && std::string(unique.text()) == "neutral") continue;
        out.push_back({start, end, Num(Slot(row, 2)), Num(Slot(row, 3))});
    }
    return out;
}

namespace {
bool IdKind(const V& value) {
    const auto kind = value.kind();
    const bool id = kind == VALUE_REF || kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
    return id && Finite(value.real());
}
} // namespace

bool LiveInstance(const qf::Ctx& c, const V& value) {
    return IdKind(value) && bi::instance_exists(c, value).truthy();
}

bool LiveList(const qf::Ctx& c, const V& value) {
    return IdKind(value) && bi::ds_exists(c, value, 2).truthy();
}

std::vector<double> ReadList(const qf::Ctx& c, const V& list) {
    std::vector<double> out;
    if (!LiveList(c, list)) return out;
    const int n = bi::ds_list_size(c, list).i32();
    out.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) out.push_back(Num(bi::ds_list_find_value(c, list, k)));
    return out;
}

V NewList(const qf::Ctx& c, const std::vector<double>& values) {
    V list = bi::ds_list_create(c);
    for (double x : values) bi::ds_list_add(c, list, x);
    return list;
}

std::vector<V> CourseIds(const qf::Ctx& c) {
    std::vector<V> out;
    if (CurrentRoom(c) == V(RoomCourse) && Exists(c, ob_persistent)) out.push_back(V(ob_persistent));
    qf::Ctx here = c;
    for (qf::With w(here, V(ob_course)); w.next();) out.push_back(qf::BuiltinGet(here, v::id));
    return out;
}

} // namespace sched
} // namespace app

namespace app::sched {

V Numbers(const std::vector<double>& values) {
    V out = qf::NewArray();
    for (std::size_t i = values.size(); i-- > 0;) qf::SetIndex(out, static_cast<int>(i), values[i]);
    return out;
}

namespace {
V Rows(const std::vector<Plan::Row>& rows) {
    V out = qf::NewArray();
    for (std::size_t i = rows.size(); i-- > 0;)
        qf::SetIndex(out, static_cast<int>(i), rows[i].made ? Numbers(rows[i].v) : V(0));
    return out;
}
} // namespace

void Plan::Store(const V& holder) const {
    SetOf(holder, v::course_ai_dates, Numbers(dates));
    SetOf(holder, v::course_dates_was_due, Numbers(wasDue));
    SetOf(holder, v::course_ai_percents, Rows(percents));
    SetOf(holder, v::course_ai_percents_day, Rows(days));
    SetOf(holder, v::course_ai_percents_time, Rows(minutes));
}

namespace {
template <typename T> std::vector<T> From(const std::vector<T>& all, std::size_t from) {
    return from < all.size() ? std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end())
                             : std::vector<T>();
}
template <typename T>
void PutTail(std::vector<T>& all, std::size_t count, std::size_t from, const std::vector<T>& tail) {
    all.resize(count);
    for (std::size_t k = 0; k < tail.size(); ++k) all[from + k] = tail[k];
}
} // namespace

Plan::Tail Plan::TailFrom(std::size_t from) const {
    Tail t;
    t.from = from;
    t.dateCount = dates.size(), t.percentCount = percents.size(), t.dayCount = days.size();
    t.minuteCount = minutes.size();
    t.dates = From(dates, from), t.wasDue = From(wasDue, from);
    t.percents = From(percents, from), t.days = From(days, from), t.minutes = From(minutes, from);
    return t;
}

void Plan::Restore(const Tail& t) {
    PutTail(dates, t.dateCount, t.from, t.dates);
    PutTail(wasDue, t.dateCount, t.from, t.wasDue);
    PutTail(percents, t.percentCount, t.from, t.percents);
    PutTail(days, t.dayCount, t.from, t.days);
    PutTail(minutes, t.minuteCount, t.from, t.minutes);
}

TimeLeft::TimeLeft() {
    V array = Of(V(ob_persistent), v::time_left_in_schedule);
    const int n = qf::Length(array);
    left.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = Num(At(array, i));
        left[static_cast<std::size_t>(i)] = Finite(x) ? x : 0;
    }
    read = left;
    earliest = Num(Of(V(ob_persistent_events), v::earliest_course_date));
}

long TimeLeft::Index(double day) const {
    if (!Finite(day) || !Finite(earliest)) return -1;
    const double offset = day - earliest;
    const long index = std::lround(offset);
    if (!Eq(offset, static_cast<double>(index)) || index < 0 || index >= static_cast<long>(left.size())) return -1;
    return index;
}

void TimeLeft::Store() const {
    // The days a course's work came off, written into the array in place: a pass stores the
    // time left once per course, and most days of the range are the same as they were read.
    V array = Of(V(ob_persistent), v::time_left_in_schedule);
    if (array.kind() != VALUE_ARRAY || qf::Length(array) != static_cast<int>(left.size())) {
        SetOf(V(ob_persistent), v::time_left_in_schedule, Numbers(left));
        return;
    }
    bool changed = false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (!(left[i] == read[i])) qf::SetIndex(array, static_cast<int>(i), left[i]), changed = true;
    // A write to an array shared by copy on write leaves its copy here; the copy is the one kept.
    if (changed) SetOf(V(ob_persistent), v::time_left_in_schedule, array);
}

} // namespace app::sched
