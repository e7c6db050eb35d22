// The month view's own built-in and field records, its shown range and its month step.
#include "app/month/Month.h"

#include "app/calendar/Calendar.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace app {
namespace bi {
#define APP_DEFINE_MONTH_BUILTIN(n) qf::Builtin<> n{#n};
APP_MONTH_BUILTINS(APP_DEFINE_MONTH_BUILTIN)
#undef APP_DEFINE_MONTH_BUILTIN
} // namespace bi
namespace v {
#define APP_DEFINE_MONTH_VAR(n) qf::Var n{#n};
APP_MONTH_VARS(APP_DEFINE_MONTH_VAR)
#undef APP_DEFINE_MONTH_VAR
} // namespace v

namespace month {

V ShownStart(const qf::Ctx& c, const V& viewDate) {
    // Counted back from the 2nd: east of UTC the local midnight of 1 January 1970 lies before the
    // first moment the date built-ins compose, while that of the 2nd never does.
    const V year = bi::date_get_year(c, viewDate), mon = bi::date_get_month(c, viewDate);
    const V second = WholeDay(c, year, mon, 2);
    const V weekday = bi::date_get_weekday(c, second);
    return second - V(1) - V((weekday.i32() + 6) % 7);
}

V StepMonth(const qf::Ctx& c, const V& viewDate, int months) {
    // The date built-ins refuse what lies before 1970, so nothing outside the range is read.
    const double date = Num(viewDate);
    if (!(date >= kFirstDay && date <= kLastDay)) return V();
    const int year = bi::date_get_year(c, viewDate).i32(), mon = bi::date_get_month(c, viewDate).i32();
    const int day = bi::date_get_day(c, viewDate).i32();
    const int index = year * 12 + (mon - 1) + months;
    const int toYear = index / 12, toMonth = index % 12 + 1;
    const int length =
        static_cast<int>(CivilDay((index + 1) / 12, (index + 1) % 12 + 1, 1) - CivilDay(toYear, toMonth, 1));
    // Whole-day numbers of two local dates lie as many days apart as the dates themselves in
    // every zone, so the step needs no date composed in local time.
    const double moved = date + CivilDay(toYear, toMonth, std::min(day, length)) - CivilDay(year, mon, day);
    if (!(moved >= kFirstDay && moved <= kLastDay)) return V();
    return V(moved);
}

bool LiveCalendar(const qf::Ctx& c, const V& calendar) {
    const auto kind = calendar.kind();
    if (kind != VALUE_REF && kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64) return false;
    if (!std::isfinite(calendar.real()) || !Is(bi::instance_exists(c, calendar))) return false;
    return qf::TargetGet(calendar.i32(), v::object_index) == V(ob_calendar);
}

bool UsableRow(const qf::Ctx& c, const V& row) {
    if (!Is(bi::is_array(c, row)) || qf::Length(row) < 9) return false;
    for (int k = 0; k < 4; ++k) {
        const auto kind = At(row, k).kind();
        const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
        if (!number || !std::isfinite(At(row, k).real())) return false;
    }
    return LiveCalendar(c, At(row, 6));
}

bool PopupShows(const qf::Ctx& c, int popup) {
    if (!Exists(c, popup)) return false;
    const V shown = Of(V(popup), v::active_event);
    return !shown.undefined() && Is(bi::instance_exists(c, shown));
}

bool AnyPopup(const qf::Ctx& c) {
    return PopupShows(c, ob_calendar_event_details) || PopupShows(c, ob_course_event_details);
}

bool OverDayWindow(const qf::Ctx& c, const V& px, const V& py) {
    if (!Exists(c, ob_month_day_window)) return false;
    const V window(ob_month_day_window);
    return Is(Of(window, v::visible)) &&
           PointIn(px, py, Of(window, v::x), Of(window, v::y), Of(window, v::w), Of(window, v::h));
}

V DayUnder(const qf::Ctx& c, const V& px, const V& py) {
    if (!Exists(c, ob_month)) return V(0);
    const V month(ob_month);
    const double col = std::floor(Num((px - Of(month, v::x)) / (Of(month, v::w) / V(7))));
    const double row = std::floor(Num((py - Of(month, v::y)) / (Of(month, v::h) / V(6))));
    // A point that gives no number (a grid of no size) lands on cell 0.
    const double cell = std::min(std::clamp(std::isfinite(col) ? col : 0, 0.0, 6.0) +
                                     std::clamp(std::isfinite(row) ? row : 0, 0.0, 5.0) * 7,
                                 41.0);
    return Of(month, v::view_start_date) + V(cell);
}

void LayOut(const qf::Ctx& c, bool layoutOnly) {
    if (layoutOnly)
        qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing);
    else
        qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
}

void CloseOpenDayWindow(const qf::Ctx& c) {
    if (!Exists(c, ob_month_day_window) || !Is(Of(V(ob_month_day_window), v::visible))) return;
    SetOf(V(ob_month), v::show_more, -1);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_month_day_window)); w.next();) bi::event_user(in, 0);
}

V WindowDay(const qf::Ctx& c) {
    if (!Exists(c, ob_month)) return V(0);
    const V month(ob_month);
    return Of(month, v::view_start_date) + Of(month, v::show_more);
}

double WindowField(const qf::Ctx& c, const qf::Var& field) {
    if (!Exists(c, ob_month_day_window)) return 0;
    const double value = Num(Of(V(ob_month_day_window), field));
    return std::isfinite(value) ? value : 0;
}

V DayOfMonth(const qf::Ctx& c, const V& day) {
    return FieldsOf(c, day).day;
}

namespace {
// What the hover tests read that is the same for every bar and item, as last seen: the pointer
// (the first two) and the rest. The stamp moves with the rest, and with whatever else may have
// moved bars or items; the flag notes a move of the pointer alone.
constexpr int kHoverInputs = 16, kPointerInputs = 2;
double g_hoverSeen[kHoverInputs];
double g_hoverStamp = 1, g_testedStamp = 0;
bool g_pointerMoved = false;

// The bars, copies and items of a pass, gathered first so that what a visit does cannot disturb
// the walk; kept from frame to frame, so that a pass allocates nothing once they have grown.
struct Visit {
    CInstance* instance;
    int object;
};
std::vector<Visit> g_visits;

bool IsBar(int object) {
    return object == ob_month_calendar_event || object == ob_month_calendar_event_day_window;
}
// Gathers the live instances of the room for which `wanted(instance, object)` holds, in room order.
template <class Wanted> void Gather(Wanted&& wanted) {
    g_visits.clear();
    qf::ForEachLive([&](CInstance* instance, int object) {
        if (wanted(instance, object)) g_visits.push_back({instance, object});
    });
}

// What the last tests of them all left for the tests of a pointer move: each bar, copy and item
// tested (an entry, by instance id, as instances may go between frames), and the entries whose
// hover reach meets each day cell of the grid. The cells are the grid's columns and week rows, the
// outer ones reaching on without end, so that every point of the room lies in exactly one.
struct Entry {
    std::int32_t id;
    int object;
};
struct Index {
    bool made = false;
    // The run's instance count when it was made: an instance made or gone since, with no other
    // change, still has everything tested again.
    std::int32_t instances = 0;
    double left = 0, top = 0, column = 1, row = 1;
    int columns = 1, rows = 1;
    std::vector<Entry> entries;
    // (id, entry), sorted by id: the entry of a bar's other half.
    std::vector<std::pair<std::int32_t, int>> byId;
    // Cell k's entries are members[first[k]] .. members[first[k + 1] - 1].
    std::vector<int> first, members;
    // Entries whose reach is no rectangle of numbers: tested at every move.
    std::vector<int> anywhere;
    // Each entry's reach, its rectangles of numbers: entry k's are rects[rectFirst[k]] ..
    // rects[rectFirst[k + 1] - 1]. A cell holds every entry whose reach meets it anywhere in the
    // cell; a move tests only those whose reach holds the pointer's new place.
    std::vector<HoverRect> rects;
    std::vector<int> rectFirst;
    // Entries whose `mouse_hover` the last tests left true.
    std::vector<int> hovered;
    // Scratch kept between passes: the reach of one entry, the cells each entry meets, each
    // cell's next free place while the index is made, the entries of one pass and the stamp
    // marking those taken.
    std::vector<HoverRect> reach;
    struct Span {
        int entry, c0, c1, r0, r1;
    };
    std::vector<Span> spans;
    std::vector<int> next, picked;
    std::vector<std::uint32_t> taken;
    std::uint32_t stamp = 0;

    int Column(double x) const {
        return static_cast<int>(std::clamp(std::floor((x - left) / column), 0.0, columns - 1.0));
    }
    int Row(double y) const { return static_cast<int>(std::clamp(std::floor((y - top) / row), 0.0, rows - 1.0)); }
} g_index;

// The pointer can be found a little outside a rectangle (comparisons allow the runtime's epsilon),
// so each reach meets the cells a pixel beyond its sides.
constexpr double kReachMargin = 1;

// Whether a bar or item asks to paint (its `update`), read in place where it is a number or a
// truth value, which every frame asks of each one: a number is true above 0.5 as the runtime reads
// it; anything else goes through the runtime's test.
bool AsksToPaint(CInstance* instance) {
    const RValue* member =
        v::update.id >= g_BuiltinVariableInstanceCount ? qf::Obj(instance)->FindSlot(v::update.id) : nullptr;
    if (member && (member->Kind() == VALUE_REAL || member->Kind() == VALUE_BOOL)) return member->val > 0.5;
    return Is(qf::Member(instance, v::update).get());
}

HoverFrame ReadHoverFrame(const qf::Ctx& c) {
    HoverFrame f;
    f.mx = MouseX(c), f.my = MouseY(c);
    if (Exists(c, ob_month)) {
        const V month(ob_month);
        f.ox = Of(month, v::x), f.oy = Of(month, v::y) - Of(month, v::header_h);
        f.grid = true;
        f.showMore = Of(month, v::show_more), f.viewStart = Of(month, v::view_start_date);
    }
    f.window = Exists(c, ob_month_day_window) && Is(Of(V(ob_month_day_window), v::visible));
    f.wx = WindowField(c, v::x), f.wy = WindowField(c, v::y);
    f.ww = WindowField(c, v::w), f.wh = WindowField(c, v::h);
    f.wOffset = WindowField(c, v::y) - WindowField(c, v::y_start);
    return f;
}

bool HoverTest(CInstance* instance, int object, const HoverFrame& f) {
    const qf::Ctx c{instance, instance};
    if (object == ob_month_course_event)
        ItemHover(c, f);
    else
        BarHover(c, f, object == ob_month_calendar_event_day_window);
    return Is(qf::Member(instance, v::mouse_hover).get());
}

// Every bar, copy and item tested, and the index made from what they were tested with.
void TestAll(const qf::Ctx& grid) {
    Index& x = g_index;
    x.made = false;
    x.entries.clear(), x.anywhere.clear(), x.hovered.clear(), x.spans.clear();
    x.rects.clear(), x.rectFirst.clear();
    Gather([](CInstance*, int object) { return IsBar(object) || object == ob_month_course_event; });
    if (g_visits.empty()) return;
    const HoverFrame f = ReadHoverFrame(grid);
    // The cells: the grid's seven columns and six rows, or one cell when the grid has no size.
    x.columns = x.rows = 1, x.left = x.top = 0, x.column = x.row = 1;
    if (f.grid) {
        const V month(ob_month);
        const double left = Num(Of(month, v::x)), top = Num(Of(month, v::y));
        const double column = Num(Of(month, v::w)) / 7, row = Num(Of(month, v::h)) / 6;
        if (std::isfinite(left) && std::isfinite(top) && std::isfinite(column) && std::isfinite(row) && column > 0 &&
            row > 0)
            x.columns = 7, x.rows = 6, x.left = left, x.top = top, x.column = column, x.row = row;
    }
    // A move's tests take at most every entry: kept from the first pass, they allocate nothing.
    x.picked.reserve(g_visits.size()), x.hovered.reserve(g_visits.size());
    for (const Visit& at : g_visits) {
        if (!qf::IsLive(at.instance)) continue;
        const int entry = static_cast<int>(x.entries.size());
        x.entries.push_back({qf::IdOf(at.instance), at.object});
        if (HoverTest(at.instance, at.object, f)) x.hovered.push_back(entry);
        x.reach.clear();
        const qf::Ctx c{at.instance, at.instance};
        if (at.object == ob_month_course_event)
            ItemReach(c, f, x.reach);
        else
            BarReach(c, f, at.object == ob_month_calendar_event_day_window, x.reach);
        bool anywhere = false;
        x.rectFirst.push_back(static_cast<int>(x.rects.size()));
        for (const HoverRect& r : x.reach) {
            if (std::isnan(r.left)) {
                anywhere = true;
                continue;
            }
            x.rects.push_back(r);
            x.spans.push_back({entry, x.Column(r.left - kReachMargin), x.Column(r.right + kReachMargin),
                               x.Row(r.top - kReachMargin), x.Row(r.bottom + kReachMargin)});
        }
        if (anywhere) x.anywhere.push_back(entry);
    }
    x.rectFirst.push_back(static_cast<int>(x.rects.size()));
    const int cells = x.columns * x.rows;
    x.first.assign(cells + 1, 0);
    for (const Index::Span& span : x.spans)
        for (int r = span.r0; r <= span.r1; ++r)
            for (int col = span.c0; col <= span.c1; ++col) ++x.first[r * x.columns + col + 1];
    for (int k = 0; k < cells; ++k) x.first[k + 1] += x.first[k];
    x.members.resize(x.first[cells]);
    x.next.assign(x.first.begin(), x.first.end() - 1);
    for (const Index::Span& span : x.spans)
        for (int r = span.r0; r <= span.r1; ++r)
            for (int col = span.c0; col <= span.c1; ++col) x.members[x.next[r * x.columns + col]++] = span.entry;
    x.byId.clear();
    for (int k = 0; k < static_cast<int>(x.entries.size()); ++k) x.byId.push_back({x.entries[k].id, k});
    std::sort(x.byId.begin(), x.byId.end());
    if (x.taken.size() < x.entries.size()) x.taken.resize(x.entries.size(), 0);
    x.instances = qf::InstanceCount();
    x.made = f.grid;
}

// A move of the pointer alone: only what the last tests found under it, the other halves of those
// bars (their copies' end step mirrors the hover into them), and what the index holds for the cell
// under the pointer now are tested. False when the index cannot tell (everything is tested then).
bool TestMoved(const qf::Ctx& grid) {
    Index& x = g_index;
    if (!x.made || x.instances != qf::InstanceCount()) return false;
    const HoverFrame f = ReadHoverFrame(grid);
    const double px = Num(f.mx), py = Num(f.my);
    if (!f.grid || !std::isfinite(px) || !std::isfinite(py)) return false;
    if (++x.stamp == 0) {
        std::fill(x.taken.begin(), x.taken.end(), 0);
        x.stamp = 1;
    }
    x.picked.clear();
    auto take = [&](int entry) {
        if (x.taken[entry] == x.stamp) return;
        x.taken[entry] = x.stamp;
        x.picked.push_back(entry);
    };
    for (int entry : x.hovered) {
        take(entry);
        const Entry& e = x.entries[entry];
        if (!IsBar(e.object)) continue;
        CInstance* instance = qf::FindInstance(e.id);
        if (!instance || !qf::IsLive(instance)) continue;
        const qf::Ctx c{instance, instance};
        // An instance id, as a reference or as a number.
        const V held = M(c, v::link_id);
        const double link = held.kind() == VALUE_REF ? held.real() : Num(held);
        if (!(link >= 0 && link <= INT32_MAX)) continue;
        const std::int32_t id = static_cast<std::int32_t>(link);
        const auto other = std::lower_bound(x.byId.begin(), x.byId.end(), std::pair{id, -1});
        if (other == x.byId.end() || other->first != id) {
            // A live half that is not in the index was made after it: everything is tested.
            CInstance* half = qf::FindInstance(id);
            if (half && qf::IsLive(half)) return false;
            continue;
        }
        take(other->second);
    }
    // Of the cell's entries, only those whose reach holds the pointer can find it: every other one
    // was not under the pointer after the last tests (those are taken above) and is not now.
    auto reaches = [&](int entry) {
        for (int k = x.rectFirst[entry]; k < x.rectFirst[entry + 1]; ++k) {
            const HoverRect& r = x.rects[k];
            if (px >= r.left - kReachMargin && px <= r.right + kReachMargin && py >= r.top - kReachMargin &&
                py <= r.bottom + kReachMargin)
                return true;
        }
        return false;
    };
    const int cell = x.Row(py) * x.columns + x.Column(px);
    for (int k = x.first[cell]; k < x.first[cell + 1]; ++k)
        if (reaches(x.members[k])) take(x.members[k]);
    for (int entry : x.anywhere) take(entry);
    // In room order, as the tests of them all go.
    std::sort(x.picked.begin(), x.picked.end());
    x.hovered.clear();
    for (int entry : x.picked) {
        const Entry& e = x.entries[entry];
        CInstance* instance = qf::FindInstance(e.id);
        if (!instance || !qf::IsLive(instance) || qf::ObjectOf(instance) != e.object) continue;
        if (HoverTest(instance, e.object, f)) x.hovered.push_back(entry);
    }
    return true;
}
} // namespace

void NoteHoverFrame(const qf::Ctx& grid) {
    double now[kHoverInputs] = {Num(MouseX(grid)),
                                Num(MouseY(grid)),
                                Num(M(grid, v::x)),
                                Num(M(grid, v::y)),
                                Num(M(grid, v::w)),
                                Num(M(grid, v::h)),
                                Num(M(grid, v::header_h)),
                                Num(M(grid, v::show_more)),
                                Num(M(grid, v::view_start_date)),
                                Num(M(grid, v::items_max_shown))};
    if (Exists(grid, ob_month_day_window)) {
        const V window(ob_month_day_window);
        now[10] = Is(Of(window, v::visible)) ? 1 : 0;
        int k = 11;
        for (const qf::Var* field : {&v::x, &v::y, &v::w, &v::h, &v::y_start}) now[k++] = Num(Of(window, *field));
    } else {
        now[10] = -1;
    }
    // Compared bit for bit, so that a field that is no number reads as unchanged too.
    const std::size_t pointer = kPointerInputs * sizeof(double);
    if (std::memcmp(now + kPointerInputs, g_hoverSeen + kPointerInputs, sizeof now - pointer) != 0 ||
        Is(M(grid, v::update)))
        HoverMoved();
    else if (std::memcmp(now, g_hoverSeen, pointer) != 0)
        g_pointerMoved = true;
    std::memcpy(g_hoverSeen, now, sizeof now);
}

void HoverMoved() {
    g_hoverStamp += 1;
}

void TestHovers(const qf::Ctx& grid) {
    const bool moved = g_pointerMoved;
    g_pointerMoved = false;
    if (g_testedStamp == g_hoverStamp && (!moved || TestMoved(grid))) return;
    g_testedStamp = g_hoverStamp;
    TestAll(grid);
}

namespace {
// What the last look for bars and items that ask to paint left: the counts of writes of `update`
// into them and the last instance id when it started, whether the look walked them all and found
// them in the room in the order of their ids, and those it painted that still asked after painting
// (one that found no surface, say, or a hovered item, which paints every frame).
struct Asked {
    bool known = false, byId = false, manyStill = false;
    std::uint64_t writes = 0, anyWrites = 0;
    std::int32_t lastId = 0;
    std::vector<std::int32_t> still;
} g_asked;
constexpr std::size_t kMostStill = 64;
// The ids a look at the written bars and items alone takes, kept from frame to frame.
std::vector<std::int32_t> g_candidates;

// Whether the last look can tell which bars and items may ask now: those written into since, and
// those that still asked, gathered in `g_visits` in room order. Only when nothing else may have
// changed (no instance made, no write the count could not place) and the room held them in the
// order of their ids, which is then their room order too: a new instance goes to the end of the
// room's list with the next id, and only bringing instances back into play (a write the count
// cannot place) moves one.
bool GatherWritten(bool repaint) {
    const Asked& a = g_asked;
    const std::int32_t* ids = nullptr;
    int count = 0;
    if (repaint || !a.known || !a.byId || a.manyStill || a.lastId != g_InstanceLastId ||
        a.anyWrites != qf::WatchedVariableAnyWrites() || !qf::WrittenInstances(ids, count))
        return false;
    g_candidates.assign(a.still.begin(), a.still.end());
    g_candidates.insert(g_candidates.end(), ids, ids + count);
    std::sort(g_candidates.begin(), g_candidates.end());
    g_candidates.erase(std::unique(g_candidates.begin(), g_candidates.end()), g_candidates.end());
    g_visits.clear();
    for (std::int32_t id : g_candidates) {
        CInstance* instance = qf::FindInstance(id);
        if (!instance || !qf::IsLive(instance)) continue;
        const int object = qf::ObjectOf(instance);
        if ((object == ob_month_calendar_event || object == ob_month_course_event) && AsksToPaint(instance))
            g_visits.push_back({instance, object});
    }
    return true;
}
} // namespace

void PaintInto(const qf::Ctx& grid, bool repaint) {
    // Which bars and items ask to paint is read from them only when something may have made one
    // ask since the last look: a write of `update` into one that may read true, an instance made,
    // or one that still asked after painting. Otherwise none asks, and none of them is read; when
    // the writes went to a few known bars and items, only those are read.
    if (qf::g_WatchedVariable.slot != v::update.id) {
        qf::WatchVariable(v::update, {ob_month_calendar_event, ob_month_course_event});
        g_asked.known = false;
        // Grown once, so that no look allocates.
        g_asked.still.reserve(kMostStill);
        g_candidates.reserve(kMostStill + qf::WatchedVariable::kKept);
    }
    Asked& a = g_asked;
    if (!repaint && a.known && a.still.empty() && !a.manyStill && a.writes == qf::WatchedVariableWrites() &&
        a.lastId == g_InstanceLastId)
        return;
    if (!GatherWritten(repaint)) {
        // Room order, as the Draw Begin pass visited them when they painted in their own events.
        // The copies paint in their Draw, and an item the day window shows is painted by the window.
        std::int32_t last = INT32_MIN;
        bool byId = true;
        Gather([repaint, &last, &byId](CInstance* instance, int object) {
            if (object != ob_month_calendar_event && object != ob_month_course_event) return false;
            const std::int32_t id = qf::IdOf(instance);
            byId = byId && id > last;
            last = id;
            return repaint || AsksToPaint(instance);
        });
        a.byId = byId;
    }
    // What the painting itself writes is for the next look.
    a.known = true;
    a.writes = qf::WatchedVariableWrites();
    a.anyWrites = qf::WatchedVariableAnyWrites();
    a.lastId = g_InstanceLastId;
    qf::ForgetWrittenInstances();
    a.still.clear();
    a.manyStill = false;
    // The picture is their target from the first to the last: each one's own setting of it then
    // changes nothing, where a change of target at every bar and item made the device finish all
    // it had been given before going on. An item's progress overlay still takes its own target
    // and gives the picture back after it.
    const V surface = Of(V(ob_month), v::surface);
    const bool held = !g_visits.empty() && Is(bi::surface_exists(grid, surface));
    if (held) bi::surface_set_target(grid, surface);
    for (const Visit& at : g_visits) {
        if (!qf::IsLive(at.instance)) continue;
        // Each paints as in its own event, owning the arrays it keeps.
        qf::Frame frame(__func__, at.instance, at.instance);
        if (at.object == ob_month_calendar_event)
            BarPaint(frame);
        else if (!ItemInDayWindow(frame))
            ItemPaint(frame);
        if (!qf::IsLive(at.instance) || !AsksToPaint(at.instance)) continue;
        if (a.still.size() < kMostStill)
            a.still.push_back(qf::IdOf(at.instance));
        else
            a.manyStill = true;
    }
    if (held) bi::surface_reset_target(grid);
}

void PaintWindowItems() {
    Gather([](CInstance*, int object) { return object == ob_month_course_event; });
    for (const Visit& at : g_visits) {
        if (!qf::IsLive(at.instance)) continue;
        qf::Frame frame(__func__, at.instance, at.instance);
        if (!ItemInDayWindow(frame)) continue;
        M(frame, v::update) = true;
        ItemPaint(frame);
    }
}

} // namespace month
} // namespace app
