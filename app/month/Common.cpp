// The month view's own built-in and field records, its shown range and its month step.
#include "app/month/Month.h"

#include "app/calendar/Calendar.h"
#include "app/calendar/IcalText.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>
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

namespace {
// Days since 1970 of a calendar date, by the calendar alone.
double CivilDay(int year, int mon, int day) {
    IcalStamp stamp;
    stamp.year = year, stamp.month = mon, stamp.day = day;
    return static_cast<double>(Ical_EpochSeconds(stamp) / 86400);
}
} // namespace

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
    const double d = Num(day);
    // 1 January 1970 is day 25569 or 25570 by the zone; a day before it lies in December 1969.
    if (d < kFirstDay + 1) {
        const double first = Num(WholeDay(c, 1970, 1, 2)) - 1;
        if (d < first && d >= first - 31) return V(31 - std::ceil(first - 1 - d - 1.0 / 86400));
    }
    return bi::date_get_day(c, day);
}

namespace {
// What the hover tests read that is the same for every bar and item, as last seen, the stamp that
// moves with it and the stamp of the last tests.
constexpr int kHoverInputs = 16;
double g_hoverSeen[kHoverInputs];
double g_hoverStamp = 1, g_testedStamp = 0;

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
    if (std::memcmp(now, g_hoverSeen, sizeof now) != 0 || Is(M(grid, v::update))) {
        std::memcpy(g_hoverSeen, now, sizeof now);
        HoverMoved();
    }
}

void HoverMoved() {
    g_hoverStamp += 1;
}

void TestHovers() {
    if (g_testedStamp == g_hoverStamp) return;
    g_testedStamp = g_hoverStamp;
    Gather([](CInstance*, int object) { return IsBar(object) || object == ob_month_course_event; });
    if (g_visits.empty()) return;
    const qf::Ctx first{g_visits.front().instance, g_visits.front().instance};
    HoverFrame f;
    f.mx = MouseX(first), f.my = MouseY(first);
    if (Exists(first, ob_month)) {
        const V month(ob_month);
        f.ox = Of(month, v::x), f.oy = Of(month, v::y) - Of(month, v::header_h);
        f.grid = true;
        f.showMore = Of(month, v::show_more), f.viewStart = Of(month, v::view_start_date);
    }
    f.window = Exists(first, ob_month_day_window) && Is(Of(V(ob_month_day_window), v::visible));
    f.wx = WindowField(first, v::x), f.wy = WindowField(first, v::y);
    f.ww = WindowField(first, v::w), f.wh = WindowField(first, v::h);
    f.wOffset = WindowField(first, v::y) - WindowField(first, v::y_start);
    for (const Visit& at : g_visits) {
        if (!qf::IsLive(at.instance)) continue;
        const qf::Ctx c{at.instance, at.instance};
        if (at.object == ob_month_course_event)
            ItemHover(c, f);
        else
            BarHover(c, f, at.object == ob_month_calendar_event_day_window);
    }
}

void PaintInto(const qf::Ctx& grid, bool repaint) {
    // Room order, as the Draw Begin pass visited them when they painted in their own events. The
    // copies paint in their Draw, and an item the day window shows is painted by the window.
    Gather([repaint](CInstance* instance, int object) {
        if (object != ob_month_calendar_event && object != ob_month_course_event) return false;
        return repaint || Is(qf::Member(instance, v::update).get());
    });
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
