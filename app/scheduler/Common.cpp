// The scheduler's own built-in and field records, and the readers its scripts share.
//
// Sections:
//   Records      the built-ins and fields, busy events, live instances and lists
//   Stores       numbers and rows stored only where they changed, plans copied
//   Kept plans   what each course's planner found, and the arrays it was stored as
//   Time left    read once and written where it changed
//   Carried      what passes carry from one to the next: day lists, items, the arrays held
//   Pass         what the courses of one pass share
#include "app/scheduler/Scheduler.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>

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

std::vector<BusyEvent> BusyEvents() {
    std::vector<BusyEvent> out;
    V rows = Of(V(ob_persistent_events), v::calendar_event);
    const int n = qf::Length(rows);
    for (int i = 0; i < n; ++i) {
        V row = At(rows, i);
        const double start = Num(Slot(row, 0)), end = Num(Slot(row, 1));
        if (!Finite(start) || !Finite(end) || Eq(start, -1)) continue;
        V calendar = Slot(row, 6);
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
    if (!IdKind(value)) return false;
    // The target instance_exists reads from each kind, tested directly; a number past the range
    // of ids goes through the built-in and its own conversion.
    const RValue& raw = value.raw();
    switch (value.kind()) {
        case VALUE_REF: {
            const auto type = static_cast<std::uint32_t>(static_cast<std::uint64_t>(raw.v64) >> 32);
            if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) return false;
            return qf::InstanceExists(c, static_cast<std::int32_t>(raw.v64 & 0xFFFFFFFF));
        }
        case VALUE_INT32:
        case VALUE_INT64:
            return qf::InstanceExists(c, raw.v32);
        default:
            if (std::fabs(raw.val) < 2147483648.0) return qf::InstanceExists(c, static_cast<std::int32_t>(raw.val));
            return bi::instance_exists(c, value).truthy();
    }
}

bool LiveList(const qf::Ctx& c, const V& value) {
    return IdKind(value) && bi::ds_exists(c, value, 2).truthy();
}

std::vector<double> ReadList(const qf::Ctx&, const V& list) {
    std::vector<double> out;
    qf::ListNumbers(list, out);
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
    return qf::NewNumbers(values);
}

namespace {
// Bitwise the same numbers, so that a plan that has not changed keeps the arrays it has.
bool Same(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Whether an array read as numbers (as qf::ReadNumbers reads it) gives bitwise these numbers,
// compared in place.
bool SameNumbers(const RValue& array, const std::vector<double>& values) {
    if (array.Kind() != VALUE_ARRAY || !array.pArray) return values.empty();
    const ArrayPayload* p = array.pArray;
    if (static_cast<std::size_t>(p->length) != values.size()) return false;
    for (int i = 0; i < p->length; ++i) {
        const RValue& e = p->items[i];
        // A stored number, the common case, compared without the kind switch.
        if (e.Kind() == VALUE_REAL) {
            if (std::memcmp(&e.val, &values[static_cast<std::size_t>(i)], sizeof e.val) != 0) return false;
            continue;
        }
        double x;
        if (!qf::PlainNumber(e, x)) {
            // An accessor: the whole reading.
            std::vector<double> all;
            qf::ReadNumbers(array, all);
            return Same(all, values);
        }
        if (std::memcmp(&x, &values[static_cast<std::size_t>(i)], sizeof x) != 0) return false;
    }
    return true;
}

// A field of rows: the rows that already hold the same numbers are kept (the array too when every
// row and the length are the same), the others are new arrays; a position without a row holds 0.
void StoreRows(const qf::Member& holder, const std::vector<Plan::Row>& rows) {
    V had = holder.exists() ? holder.get() : V();
    const int n = static_cast<int>(rows.size());
    const bool array = had.kind() == VALUE_ARRAY;
    const int length = qf::Length(had);
    std::vector<bool> same(rows.size());
    bool all = array && length == n;
    for (int i = 0; i < n; ++i) {
        const Plan::Row& row = rows[static_cast<std::size_t>(i)];
        const RValue* was = qf::ItemAt(had, i);
        bool kept = false;
        if (was && !row.made) {
            kept = was->Kind() == VALUE_REAL && was->val == 0;
        } else if (was && was->Kind() == VALUE_ARRAY) {
            kept = SameNumbers(*was, row.v);
        }
        same[static_cast<std::size_t>(i)] = kept;
        all = all && kept;
    }
    if (all) return;
    V out = qf::NewArray();
    if (n > 0) qf::SetIndex(out, n - 1, 0); // sized once
    for (int i = 0; i < n; ++i) {
        const Plan::Row& row = rows[static_cast<std::size_t>(i)];
        if (same[static_cast<std::size_t>(i)]) {
            if (row.made) qf::SetIndex(out, i, qf::Index(had, i));
        } else if (row.made) {
            qf::SetIndex(out, i, Numbers(row.v));
        }
    }
    holder = out;
}
} // namespace

// A field that holds numbers: set to a new array unless it already holds these numbers.
void KeepNumbers(const qf::Member& holder, const std::vector<double>& values) {
    V had = holder.exists() ? holder.get() : V();
    if (had.kind() == VALUE_ARRAY && SameNumbers(had.raw(), values)) return;
    holder = Numbers(values);
}

namespace {
void StoreArrays(const qf::Ctx& c, const Plan& plan) {
    KeepNumbers(qf::Member(c.self, v::course_ai_dates), plan.dates);
    KeepNumbers(qf::Member(c.self, v::course_dates_was_due), plan.wasDue);
    StoreRows(qf::Member(c.self, v::course_ai_percents), plan.percents);
    StoreRows(qf::Member(c.self, v::course_ai_percents_day), plan.days);
    StoreRows(qf::Member(c.self, v::course_ai_percents_time), plan.minutes);
}
// The rows of one plan made again in another, their storage from the spares.
void CopyRows(const std::vector<Plan::Row>& from, std::vector<Plan::Row>& to) {
    Plan::GiveRows(to);
    if (from.empty()) return;
    Plan::At(to, from.size() - 1);
    for (std::size_t k = 0; k < from.size(); ++k) {
        to[k].made = from[k].made;
        to[k].v.assign(from[k].v.begin(), from[k].v.end());
    }
}
} // namespace

void Plan::Store(const qf::Ctx& c) {
    StoreArrays(c, *this);
    if (PassShare* pass = PassShare::Current()) pass->KeepRows(c.self, *this);
}

void Plan::StoreLent(const qf::Ctx& c, std::uint64_t serial) const {
    StoreArrays(c, *this);
    if (PassShare* pass = PassShare::Current()) pass->LendRows(c.self, *this, serial);
}

void Plan::CopyFrom(const Plan& from) {
    dates.assign(from.dates.begin(), from.dates.end());
    wasDue.assign(from.wasDue.begin(), from.wasDue.end());
    CopyRows(from.percents, percents);
    CopyRows(from.days, days);
    CopyRows(from.minutes, minutes);
}

namespace {
struct Entry {
    const CInstance* course = nullptr;
    std::int32_t id = -1; // the course's instance id, to tell that it is gone
    int planner = 0;
    unsigned long long pass = 0; // the last pass that used it
    Remembered remembered;
};
// Never freed, so that no static destructor meets the memory manager after its end; sized once,
// so that an entry stays where it is while a pass holds its plan.
constexpr std::size_t kEntries = 512;
std::vector<Entry>& Entries() {
    static auto* all = [] {
        auto* v = new std::vector<Entry>();
        v->reserve(kEntries);
        return v;
    }();
    return *all;
}

// The five planning fields, in the order of Remembered::stored.
const qf::Var* const kPlanFields[Remembered::kFields] = {&v::course_ai_dates, &v::course_dates_was_due,
                                                         &v::course_ai_percents, &v::course_ai_percents_day,
                                                         &v::course_ai_percents_time};
// The arrays noted by the entries, each pinned while any entry notes it (two entries of one course
// may note the same array).
std::unordered_map<ZDObjectBase*, int>& PinCounts() {
    static auto* counts = new std::unordered_map<ZDObjectBase*, int>();
    return *counts;
}
void Pin(ZDObjectBase* array) {
    if (PinCounts()[array]++ == 0) GC_PinObject(array);
}
void Unpin(ZDObjectBase* array) {
    auto& counts = PinCounts();
    const auto at = counts.find(array);
    if (at == counts.end() || --at->second > 0) return;
    counts.erase(at);
    GC_UnpinObject(array);
}
// The array that field `k` of the holder holds, or null.
const ArrayPayload* FieldArray(const qf::Ctx& c, int k) {
    const V held = qf::Member(c.self, *kPlanFields[k]).get();
    const RValue& raw = held.raw();
    return raw.Kind() == VALUE_ARRAY ? raw.pArray : nullptr;
}
} // namespace

Remembered* Remembered::For(const CInstance* course, int planner) {
    const PassShare* pass = PassShare::Current();
    if (!pass) return nullptr;
    std::vector<Entry>* all = &Entries();
    static std::size_t next = 0;
    for (Entry& e : *all)
        if (e.course == course && e.planner == planner) return e.pass = pass->Number(), &e.remembered;
    // A course seen for the first time: the entries of courses that are gone let their arrays go
    // (an account's courses all go when another account is opened), unless a pass open now used
    // them.
    const qf::Ctx here{const_cast<CInstance*>(course), const_cast<CInstance*>(course)};
    for (Entry& gone : *all)
        if (gone.course && !pass->Opens(gone.pass) &&
            (Instance_FindById(gone.id) != gone.course || !bi::instance_exists(here, V(gone.id)).truthy())) {
            gone.remembered.ForgetStored();
            gone.remembered.valid = false;
            gone.course = nullptr;
        }
    Entry* e = nullptr;
    for (Entry& free : *all)
        if (!free.course) {
            e = &free;
            break;
        }
    if (!e && all->size() < kEntries) e = &all->emplace_back();
    // Courses come and go: an entry of another course is taken in turn, never one that an open
    // pass has used (its plan may be lent to that pass).
    for (std::size_t tries = 0; tries < kEntries && !e; ++tries) {
        Entry& c = (*all)[next++ % kEntries];
        if (!pass->Opens(c.pass)) e = &c;
    }
    if (!e) return nullptr;
    e->course = course, e->planner = planner, e->pass = pass->Number();
    e->id = Instance_GetId(const_cast<CInstance*>(course));
    e->remembered.valid = false;
    e->remembered.ForgetStored();
    return &e->remembered;
}

void Remembered::StoreKept(const qf::Ctx& c) {
    const std::size_t lengths[kFields] = {plan.dates.size(), plan.wasDue.size(), plan.percents.size(), plan.days.size(),
                                          plan.minutes.size()};
    bool same = true;
    for (int k = 0; k < kFields && same; ++k) {
        const ArrayPayload* p = FieldArray(c, k);
        // Pinned still: a collector reset since would have let the array go.
        same = p && stored[k] && p->HolderObject() == stored[k] && static_cast<std::size_t>(p->length) == lengths[k] &&
               GC_IsPinned(stored[k]);
    }
    if (same) {
        if (PassShare* pass = PassShare::Current()) pass->LendRows(c.self, plan, serial);
        return;
    }
    plan.StoreLent(c, serial);
    NoteStored(c);
}

void Remembered::NoteStored(const qf::Ctx& c) {
    for (int k = 0; k < kFields; ++k) {
        const ArrayPayload* p = FieldArray(c, k);
        ZDObjectBase* now = p ? p->HolderObject() : nullptr;
        if (now == stored[k]) {
            // A collector reset lets every pin go: pinned again.
            if (now && !GC_IsPinned(now)) GC_PinObject(now);
            continue;
        }
        if (stored[k]) Unpin(stored[k]);
        stored[k] = now;
        if (now) Pin(now);
    }
}

void Remembered::ForgetStored() {
    for (ZDObjectBase*& held : stored) {
        if (held) Unpin(held);
        held = nullptr;
    }
}

std::uint64_t Remembered::NextSerial() {
    static std::uint64_t serials = 0;
    return ++serials;
}

void Remembered::Written(const CInstance* course) {
    for (Entry& e : Entries())
        if (e.course == course) e.remembered.ForgetStored();
}

TimeLeftDays::TimeLeftDays() {
    left = Spares<std::vector<double>>::Take();
    read = Spares<std::vector<double>>::Take();
    left.clear(), read.clear();
}

TimeLeftDays::~TimeLeftDays() {
    Spares<std::vector<double>>::Give(std::move(left));
    Spares<std::vector<double>>::Give(std::move(read));
}

void TimeLeftDays::Load() {
    qf::ReadNumbers(Of(V(ob_persistent), v::time_left_in_schedule), left);
    for (double& x : left)
        if (!Finite(x)) x = 0;
    read.assign(left.begin(), left.end());
    earliest = Num(Of(V(ob_persistent_events), v::earliest_course_date));
}

void TimeLeftDays::Store() const {
    // The days work came off, written into the array in place: most days of the range are the
    // same as they were read.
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

namespace {
// ---------------------------------------------------------------------------------------------
// What passes carry

// The numbers read of one day-list array: every day read, one after another in blocks that never
// move (a span handed out stays valid while the numbers are carried), and where each day's are.
struct ListsRead {
    const ArrayPayload* payload = nullptr;
    std::vector<std::uint64_t> at; // per day: block * 2^32 + offset, or kUnread
    std::vector<std::uint32_t> count;
};
constexpr std::uint64_t kUnread = ~std::uint64_t{0};
constexpr std::size_t kBlock = 1 << 14; // numbers per block
// A course's items as read, with the array they were read from.
struct ItemsEntry {
    const CInstance* course = nullptr;
    const CInstance* was = nullptr; // the course it was read for last, kept by a drop
    std::int32_t id = -1;
    const ArrayPayload* payload = nullptr;
    bool valid = false;
    std::uint64_t version = 0;
    std::vector<ItemNumbers> numbers;
    std::vector<const ArrayPayload*> rows; // the rows the numbers were read from (null: no array)
};
std::uint64_t NextVersion() {
    static std::uint64_t versions = 0;
    return ++versions;
}
struct Carried {
    bool sealed = false;
    bool overfull = false; // something was read that is not carried: dropped at the next pass
    std::uint64_t writes = 0, epoch = 1;
    std::uint64_t named = 0;                     // qf::NamedArrayWrites() when `writes` was taken
    std::uint64_t forgotten = 0;                 // items entries read again for a write into them, over all passes
    std::vector<ZDObjectBase*> held;             // each pinned once through Pin
    std::vector<const ArrayPayload*> heldArrays; // their arrays, in the same order
    std::vector<ListsRead> lists;
    std::size_t last = 0;
    std::vector<std::vector<double>> blocks; // each reserved to its size once, never grown past it
    std::size_t usedBlocks = 0;
    std::deque<ItemsEntry> items; // entries stay where they are as more are made
};
// Never freed, so that no static destructor meets the memory manager after its end.
Carried& State() {
    static auto* state = new Carried();
    return *state;
}
// More arrays than this held means fields keep being given new arrays: no more are held until the
// next pass lets them all go.
constexpr std::size_t kMostHeld = 1024;
constexpr std::size_t kMostCourses = 512;

ListsRead* ListsOf(const V& lists) {
    Carried& k = State();
    const ArrayPayload* payload = lists.raw().pArray;
    if (k.last < k.lists.size() && k.lists[k.last].payload == payload) return &k.lists[k.last];
    for (std::size_t i = 0; i < k.lists.size(); ++i)
        if (k.lists[i].payload == payload) return k.last = i, &k.lists[i];
    if (!carried::Hold(lists)) return nullptr;
    ListsRead& e = k.lists.emplace_back();
    e.payload = payload;
    e.at.assign(static_cast<std::size_t>(payload->length), kUnread);
    e.count.assign(e.at.size(), 0);
    k.last = k.lists.size() - 1;
    return &e;
}
// Room for n numbers that will not move: the place of the first.
double* Place(std::size_t n, std::uint64_t& where) {
    Carried& k = State();
    if (k.usedBlocks == 0 || k.blocks[k.usedBlocks - 1].size() + n > k.blocks[k.usedBlocks - 1].capacity()) {
        if (k.usedBlocks == k.blocks.size()) k.blocks.emplace_back();
        std::vector<double>& b = k.blocks[k.usedBlocks++];
        b.clear();
        if (b.capacity() < std::max(n, kBlock)) b.reserve(std::max(n, kBlock));
    }
    std::vector<double>& b = k.blocks[k.usedBlocks - 1];
    const std::size_t offset = b.size();
    b.resize(offset + n);
    where = (static_cast<std::uint64_t>(k.usedBlocks - 1) << 32) | offset;
    return b.data() + offset;
}
// Whether everything written since the seal was an element write into a course's items or one of
// its rows (each write named by the runtime's log): then only those courses' items are read again,
// and everything else carried still holds (an edit of one item plans that course again, not every
// course). False for any other write, or a write into any other array held: start from nothing.
bool ForgetWritten(Carried& k) {
    static auto* written = new std::vector<const ArrayPayload*>(); // never freed, as State
    if (!qf::WrittenArraysSince(k.writes, k.named, *written)) return false;
    const auto isWritten = [&](const ArrayPayload* p) {
        return p && std::binary_search(written->begin(), written->end(), p);
    };
    std::vector<bool> items(k.heldArrays.size(), false);
    for (ItemsEntry& e : k.items) {
        if (!e.course || !e.payload) continue;
        for (std::size_t i = 0; i < k.heldArrays.size(); ++i) items[i] = items[i] || k.heldArrays[i] == e.payload;
        if (!e.valid) continue;
        bool hit = isWritten(e.payload);
        for (std::size_t r = 0; r < e.rows.size() && !hit; ++r) hit = isWritten(e.rows[r]);
        if (hit) e.valid = false, ++k.forgotten;
    }
    // A day-list array read, or a held array other than a course's items (a planner's output),
    // was written.
    for (const ListsRead& e : k.lists)
        if (isWritten(e.payload)) return false;
    for (std::size_t i = 0; i < k.heldArrays.size(); ++i)
        if (!items[i] && isWritten(k.heldArrays[i])) return false;
    // Entries that share an array with one forgotten are forgotten too.
    for (ItemsEntry& a : k.items)
        if (a.course && !a.valid && a.payload)
            for (ItemsEntry& b : k.items)
                if (b.valid && b.payload == a.payload) b.valid = false, ++k.forgotten;
    k.writes = qf::WatchedWrites(), k.named = qf::NamedArrayWrites();
    return true;
}
} // namespace

namespace carried {
void Drop() {
    Carried& k = State();
    for (ZDObjectBase* array : k.held) Unpin(array);
    k.held.clear(), k.heldArrays.clear();
    k.lists.clear(), k.last = 0;
    k.usedBlocks = 0;
    for (ItemsEntry& e : k.items) e.course = nullptr, e.valid = false, e.payload = nullptr;
    k.sealed = false, k.overfull = false;
    k.writes = qf::WatchedWrites(), k.named = qf::NamedArrayWrites();
    ++k.epoch;
}

void Check() {
    if (State().writes != qf::WatchedWrites()) Drop();
}

bool Targeted = true;

void Begin() {
    Carried& k = State();
    bool holds = k.sealed && !k.overfull;
    // A collector reset lets every pin go.
    for (std::size_t i = 0; holds && i < k.held.size(); ++i) holds = GC_IsPinned(k.held[i]);
    if (holds && k.writes != qf::WatchedWrites()) holds = Targeted && ForgetWritten(k);
    if (!holds) Drop();
    k.sealed = false;
}

void Seal() {
    Carried& k = State();
    k.writes = qf::WatchedWrites(), k.named = qf::NamedArrayWrites();
    k.sealed = true;
}

std::uint64_t Forgotten() {
    return State().forgotten;
}

std::uint64_t Epoch() {
    return State().epoch;
}

bool Whole() {
    return !State().overfull;
}

bool Hold(const V& array) {
    const RValue& raw = array.raw();
    if (raw.Kind() != VALUE_ARRAY || !raw.pArray) return false;
    Carried& k = State();
    ZDObjectBase* holder = raw.pArray->HolderObject();
    if (!holder) return false;
    for (ZDObjectBase* held : k.held)
        if (held == holder) return true;
    if (k.held.size() >= kMostHeld) return k.overfull = true, false;
    qf::Watch(raw);
    Pin(holder);
    k.held.push_back(holder), k.heldArrays.push_back(raw.pArray);
    return true;
}
} // namespace carried

namespace items {
namespace {
void ReadRow(const V& items, int k, ItemNumbers& out) {
    const RowView row(items, k);
    row.Planning(out.est, out.due, out.done);
    out.hasDay = out.hasTimes = false;
    const RValue* raw = qf::ItemAt(items, k);
    if (!raw || raw->Kind() != VALUE_ARRAY || !raw->pArray) return;
    qf::Watch(*raw);
    const ArrayPayload* p = raw->pArray;
    if (p->length > 11 && p->items[11].Kind() == VALUE_REAL) out.hasDay = true, out.day = p->items[11].val;
    if (p->length > 13 && p->items[12].Kind() == VALUE_REAL && p->items[13].Kind() == VALUE_REAL)
        out.hasTimes = true, out.from = p->items[12].val, out.to = p->items[13].val;
}
// The array row k is, or null.
const ArrayPayload* RowArray(const V& items, int k) {
    const RValue* raw = qf::ItemAt(items, k);
    return raw && raw->Kind() == VALUE_ARRAY ? raw->pArray : nullptr;
}
// The estimate, due and completion date bitwise the same.
bool SamePlanning(const ItemNumbers& a, const ItemNumbers& b) {
    return SameBits(a.est, b.est) && SameBits(a.due, b.due) && SameBits(a.done, b.done);
}
ItemsEntry* EntryOf(const CInstance* course) {
    for (ItemsEntry& e : State().items)
        if (e.course == course) return &e;
    return nullptr;
}
} // namespace

const std::vector<ItemNumbers>* Of(const CInstance* course, const V& items, std::uint64_t* version) {
    if (version) *version = 0;
    if (!PassShare::Current()) return nullptr;
    const RValue& raw = items.raw();
    if (raw.Kind() != VALUE_ARRAY || !raw.pArray) return nullptr;
    Carried& k = State();
    const std::int32_t id = Instance_GetId(const_cast<CInstance*>(course));
    ItemsEntry* e = EntryOf(course);
    if (e && e->valid && e->id == id && e->payload == raw.pArray &&
        e->numbers.size() == static_cast<std::size_t>(raw.pArray->length)) {
        if (version) *version = e->version;
        return &e->numbers;
    }
    if (!e) {
        // The entry last read for this course first, so that numbers read again the same keep
        // their version.
        for (ItemsEntry& free : k.items)
            if (!free.course && free.was == course) {
                e = &free;
                break;
            }
        for (ItemsEntry& free : k.items)
            if (!e && !free.course) {
                e = &free;
                break;
            }
        if (!e && k.items.size() >= kMostCourses) return k.overfull = true, nullptr;
        if (!e) e = &k.items.emplace_back();
    }
    if (!carried::Hold(items)) return nullptr;
    e->course = e->was = course, e->id = id, e->payload = raw.pArray, e->valid = true;
    const int n = raw.pArray->length;
    // A new version unless every item reads the planning numbers it read before.
    bool same = e->version != 0 && e->numbers.size() == static_cast<std::size_t>(n);
    e->numbers.resize(static_cast<std::size_t>(n));
    e->rows.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ItemNumbers& item = e->numbers[static_cast<std::size_t>(i)];
        const ItemNumbers before = item;
        ReadRow(items, i, item);
        e->rows[static_cast<std::size_t>(i)] = RowArray(items, i);
        same = same && SamePlanning(before, item);
    }
    if (!same) e->version = NextVersion();
    if (version) *version = e->version;
    return &e->numbers;
}

void Reread(const CInstance* course, const V& items, int k) {
    const ArrayPayload* payload = items.raw().Kind() == VALUE_ARRAY ? items.raw().pArray : nullptr;
    // Courses may hold one array of items between them: every entry read from it reads the row.
    for (ItemsEntry& e : State().items) {
        if (!e.valid || (e.course != course && e.payload != payload)) continue;
        if (e.payload != payload || k < 0 || static_cast<std::size_t>(k) >= e.numbers.size() ||
            qf::Length(items) != static_cast<int>(e.numbers.size()))
            e.valid = false;
        else {
            // A write of the planned day or clock times leaves the planning numbers as they were.
            ItemNumbers& item = e.numbers[static_cast<std::size_t>(k)];
            const ItemNumbers before = item;
            ReadRow(items, k, item);
            if (static_cast<std::size_t>(k) < e.rows.size()) e.rows[static_cast<std::size_t>(k)] = RowArray(items, k);
            if (!SamePlanning(before, item)) e.version = NextVersion();
        }
    }
}

void Forget(const CInstance* course) {
    const ItemsEntry* of = EntryOf(course);
    const ArrayPayload* payload = of ? of->payload : nullptr;
    for (ItemsEntry& e : State().items)
        if (e.course == course || (payload && e.payload == payload)) e.valid = false;
}
} // namespace items

PassShare* PassShare::s_current = nullptr;
bool PassShare::Enabled = true;

PassShare::PassShare() {
    if (!Enabled) return;
    // A pass started inside another (a view redrawn by a pass that starts one) shares its own
    // state; the outer one reads again what the inner one may have changed.
    m_outer = s_current;
    static unsigned long long numbers = 0;
    m_number = ++numbers;
    m_kept = Spares<std::vector<KeptRows>>::Take();
    s_current = this;
    m_open = true;
    if (m_outer)
        carried::Drop();
    else
        carried::Begin();
}

PassShare::~PassShare() {
    if (!m_open) return;
    s_current = m_outer;
    for (std::size_t k = 0; k < m_keptCount; ++k)
        m_kept[k].course = nullptr, m_kept[k].lent = nullptr, m_kept[k].serial = 0;
    m_keptCount = 0;
    Spares<std::vector<KeptRows>>::Give(std::move(m_kept));
    if (m_outer) {
        carried::Drop();
        m_outer->m_weekdays.clear(), m_outer->m_weekBaseSet = false;
        // Its time left, once written, is read again by its next planner.
        if (m_outer->m_stored) m_outer->m_loaded = false;
    }
}

TimeLeftDays& PassShare::Days() {
    if (!m_loaded) m_days.Load(), m_loaded = true, m_stored = false;
    return m_days;
}

void PassShare::Store() {
    if (!m_open || !m_loaded) return;
    m_days.Store();
    m_days.read.assign(m_days.left.begin(), m_days.left.end());
    m_stored = true;
}

int PassShare::WeekdayOf(const qf::Ctx& c, double day) {
    if (!m_weekBaseSet && Finite(day)) m_weekBase = std::floor(day) - 1024, m_weekBaseSet = true;
    const double offset = day - m_weekBase;
    // Only whole days near the first one asked are kept.
    if (!m_weekBaseSet || !(offset >= 0 && offset < 8192)) return Weekday(c, day);
    const auto k = static_cast<std::size_t>(offset);
    if (m_weekBase + static_cast<double>(k) != day) return Weekday(c, day);
    if (m_weekdays.size() <= k) m_weekdays.resize(k + 1, -1);
    if (m_weekdays[k] < 0) m_weekdays[k] = static_cast<signed char>(Weekday(c, day));
    return m_weekdays[k];
}

Span PassShare::ListIn(const V& lists, int d) {
    const RValue& raw = lists.raw();
    if (raw.Kind() != VALUE_ARRAY || !raw.pArray || d < 0 || d >= raw.pArray->length) return {};
    const ArrayPayload* payload = raw.pArray;
    ListsRead* e = ListsOf(lists);
    const auto ud = static_cast<std::size_t>(d);
    Carried& k = State();
    if (!e || ud >= e->at.size() || e->at[ud] == kUnread) {
        // The list's id read in place (an accessor answers through the element read).
        static std::vector<double> read;
        const RValue& id = payload->items[ud];
        V named;
        if (id.Kind() == VALUE_OBJECT) named = At(lists, d);
        const RValue& list = id.Kind() == VALUE_OBJECT ? named.raw() : id;
        DsList_ReadNumbers(list, read);
        std::uint64_t where = 0;
        double* to = Place(read.size(), where);
        if (!read.empty()) std::memcpy(to, read.data(), read.size() * sizeof(double));
        // What is not carried is still kept where it is for the rest of the pass. A day whose value
        // names no live list is not carried either: a list made under its id later is heard of by
        // no count.
        if (!e || ud >= e->at.size() || !qf::WatchList(list)) {
            k.overfull = true;
            return {to, read.size()};
        }
        e->at[ud] = where, e->count[ud] = static_cast<std::uint32_t>(read.size());
    }
    const std::uint64_t where = e->at[ud];
    return {k.blocks[where >> 32].data() + (where & 0xFFFFFFFFu), e->count[ud]};
}

PassShare::KeptRows& PassShare::SlotOf(const CInstance* course) {
    for (std::size_t k = 0; k < m_keptCount; ++k)
        if (m_kept[k].course == course) return m_kept[k];
    if (m_keptCount == m_kept.size()) m_kept.emplace_back();
    KeptRows& slot = m_kept[m_keptCount++];
    slot.course = course;
    return slot;
}

void PassShare::KeepRows(const CInstance* course, Plan& plan) {
    KeptRows& slot = SlotOf(course);
    std::swap(slot.plan.days, plan.days);
    std::swap(slot.plan.minutes, plan.minutes);
    slot.lent = nullptr, slot.serial = 0;
}

void PassShare::LendRows(const CInstance* course, const Plan& plan, std::uint64_t serial) {
    KeptRows& slot = SlotOf(course);
    slot.lent = &plan, slot.serial = serial;
}

bool PassShare::Opens(unsigned long long number) const {
    for (const PassShare* p = this; p; p = p->m_outer)
        if (p->m_number == number) return true;
    return false;
}

const Plan* PassShare::RowsOf(const CInstance* course, std::uint64_t* serial) const {
    for (std::size_t k = 0; k < m_keptCount; ++k)
        if (m_kept[k].course == course) {
            if (serial) *serial = m_kept[k].lent ? m_kept[k].serial : 0;
            return m_kept[k].lent ? m_kept[k].lent : &m_kept[k].plan;
        }
    return nullptr;
}

void PassShare::DropRows(const CInstance* course) {
    for (std::size_t k = 0; k < m_keptCount; ++k)
        if (m_kept[k].course == course) {
            // The last kept course takes its place; its rows stay as storage at the end.
            std::swap(m_kept[k], m_kept[m_keptCount - 1]);
            m_kept[--m_keptCount].course = nullptr;
            m_kept[m_keptCount].lent = nullptr, m_kept[m_keptCount].serial = 0;
            return;
        }
}

void PassShare::ListsChanged() {
    carried::Drop();
}

} // namespace app::sched
