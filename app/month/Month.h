// What the month view's objects share: the built-ins and fields only they name, the shown range
// of 42 days and the step from month to month, and the grid's cell geometry.
#pragma once

#include "app/Planner.h"

#include <algorithm>
#include <cmath>
#include <vector>

#define APP_MONTH_BUILTINS(X) X(power) X(variable_instance_exists)

#define APP_MONTH_VARS(X) X(change_from) X(link_reverse_id) X(depth_start) X(progress_key) X(time_text_key)

namespace app {
namespace bi {
#define APP_DECLARE_MONTH_BUILTIN(n) extern qf::Builtin<> n;
APP_MONTH_BUILTINS(APP_DECLARE_MONTH_BUILTIN)
#undef APP_DECLARE_MONTH_BUILTIN
} // namespace bi
namespace v {
#define APP_DECLARE_MONTH_VAR(n) extern qf::Var n;
APP_MONTH_VARS(APP_DECLARE_MONTH_VAR)
#undef APP_DECLARE_MONTH_VAR
} // namespace v

namespace month {
// The days a view date may take: those the view file reads back.
inline constexpr double kFirstDay = 25569, kLastDay = 401768;

// The date of grid cell 0: the Sunday on or before the first of the view date's month, as the
// planner's whole-day number (local midnight rounded up), so that it reads back as that Sunday in
// every time zone, UTC included.
V ShownStart(const qf::Ctx& c, const V& viewDate);
// The view date moved by `months` (±1) to the same day of the target month, or to its last day
// when that month is shorter; its time of day stays. Undefined when the result would leave the
// days the view file keeps (or the date is no number).
V StepMonth(const qf::Ctx& c, const V& viewDate, int months);

// Whether a store row can be shown: nine slots or more, numbers in slots 0-3 and a live calendar
// record in slot 6. Rows from the server or an old file may be anything else; those are left
// alone and get no bar.
bool UsableRow(const qf::Ctx& c, const V& row);
// Whether a value names a live calendar record.
bool LiveCalendar(const qf::Ctx& c, const V& calendar);
// Whether a details pop-up (an object) shows an item.
bool PopupShows(const qf::Ctx& c, int popup);
// Whether either details pop-up shows an item.
bool AnyPopup(const qf::Ctx& c);
// Whether a point lies on the open day window, every edge included.
bool OverDayWindow(const qf::Ctx& c, const V& px, const V& py);
// The shown day under a point during a drag: a point outside the grid lands on its nearest edge
// column or row, and never past cell 41.
V DayUnder(const qf::Ctx& c, const V& px, const V& py);
// After a change of an event: an event of the neutral calendar takes no time from the plan, so
// the month is only laid out again (`layoutOnly`); any other plans the courses anew, which ends
// with the layout.
void LayOut(const qf::Ctx& c, bool layoutOnly);
// The drop of a drag closes the day window, when it is open.
void CloseOpenDayWindow(const qf::Ctx& c);
// The open day window's day, as a date.
V WindowDay(const qf::Ctx& c);
// A number field of the day window, 0 while it has none (not opened yet) or has no window.
double WindowField(const qf::Ctx& c, const qf::Var& field);
// The day number shown in a grid cell: the date built-ins refuse the days before 1970, which
// January 1970 shows at the top of its grid, so those are counted back from 1 January.
V DayOfMonth(const qf::Ctx& c, const V& day);

// The bars and course items have no per-frame events of their own, so that an idle frame of a
// full month costs the grid's few events, not one dispatch per bar, item and pass. The grid does
// their per-frame work:
// - in its Step, after its buttons, it takes the reading their hover tests go by (the pointer,
//   its own place, size and shown range, the day window) and, only when that moved since the
//   last tests, tests every bar, copy and item (`TestHovers`). A repaint of the grid counts as a
//   move in its frame and the next: the layout pass asks for one whenever it moves bars or items,
//   and the grid's Draw notes one asked for after its Step.
// - in its Draw Begin, after its own picture, it has each grid bar and item that asks for it
//   (`update`), or all of them when the picture was painted anew, paint itself into the picture
//   (`PaintInto`), in room order.
// The bars' copies in the day window paint themselves in their Draw; the course items the window
// shows are painted by the window's Draw, after its frame.
// A move of the pointer alone tests only what may change by it: what the last tests found under
// the pointer (and the other half of a bar and its copy, which show hover together) and what can
// be found under the pointer's new place, looked up in an index of the day cells that the last
// tests of them all made, and of those only what reaches the place itself. Any other change tests
// them all and makes the index again.
void NoteHoverFrame(const qf::Ctx& grid);
void HoverMoved();
void TestHovers(const qf::Ctx& grid);
void PaintInto(const qf::Ctx& grid, bool repaint);
// What every hover test of one pass reads alike, read once for them all: the pointer, the grid's
// top-left corner, and the open day window (its place and how far it was dragged).
struct HoverFrame {
    V mx, my, ox, oy;
    bool window = false;
    double wx = 0, wy = 0, ww = 0, wh = 0, wOffset = 0;
    // The grid's day window day and first shown day, read once for the pass (when the grid exists).
    bool grid = false;
    V showMore, viewStart;
    // The last bar height looked up in the pass, with its calendar.
    mutable bool heightKnown = false;
    mutable V heightCalendar, height;
};
// The pieces of one bar or copy, and one course item, as the grid and the window have them done.
// `copy`: the bar is a copy in the day window (the caller knows each instance's object).
void BarHover(const qf::Ctx& bar, const HoverFrame& f, bool copy);
// A rectangle of the room, every side included.
struct HoverRect {
    double left, top, right, bottom;
};
// The rectangle between two corners in any order; one that is anywhere (all sides NaN) when a
// corner is no finite number.
inline HoverRect RectBetween(double x0, double y0, double x1, double y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return {NAN, NAN, NAN, NAN};
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}
// Where the hover test of a bar or copy, or of an item, can find the pointer, read as the test
// reads it: rectangles added to `out` that hold every point the test can find on it (never
// narrower; a bar's as wide as without its indent, which its next paint may still change).
// Nothing added: the test finds it nowhere and leaves it as it is. A side that is no finite
// number stands for anywhere.
void BarReach(const qf::Ctx& bar, const HoverFrame& f, bool copy, std::vector<HoverRect>& out);
void ItemReach(const qf::Ctx& item, const HoverFrame& f, std::vector<HoverRect>& out);
void BarPaint(const qf::Ctx& bar);
void ItemHover(const qf::Ctx& item, const HoverFrame& f);
void ItemPaint(const qf::Ctx& item);
// Whether the open day window shows the item's day (it is then drawn over the window).
bool ItemInDayWindow(const qf::Ctx& item);
// The course items the open day window shows, painted in front of it.
void PaintWindowItems();
} // namespace month
} // namespace app
