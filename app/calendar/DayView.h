// What the day and week view's controller and its two panels share: the first shown day, the
// school day's time axis, the hatching of days off and the reading of the settings they draw
// from. Those settings come from files and other accounts, so every reader gives a neutral value
// for what is missing, short or not a number.
#pragma once

#include "app/Planner.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace app::days {

// The number of days shown side by side: 1 for the one-day view, 7 for anything else.
int ShownDays(const V& days);
// The first shown day for an anchor date: the Monday of the anchor's week in the week view (a
// Sunday anchor shows the week that starts the next day), the anchor's own day in the one-day
// view. Days are taken by the planner's day rule, so the result is right in every time zone. An
// anchor that is no date (a text, NaN, a negative number) counts as today.
V FirstShownDay(const qf::Ctx& c, const V& anchor, int days);
// A usable anchor: the anchor itself when it is a date, else today.
V Anchor(const V& anchor);

// The time axis of the one-day view in minutes after midnight: the school day in "school" mode,
// the whole day otherwise, and the whole day too while the school day ends at or before its start.
struct Axis {
    double start = 0, end = 1440;
    bool school = false;
};
Axis TimeAxis();
// The breaks as ordered, separate (start, end) pairs: an unpaired last element dropped, pairs that
// are no numbers dropped, overlapping or touching pairs merged.
std::vector<std::pair<double, double>> Breaks();

// Whether a day is a day without school; a short or missing weekday list marks no day.
bool DayOff(const qf::Ctx& c, const V& day);
// A flag from stored data: what is unset counts as false (reading it as a truth value would fail).
inline bool True(const V& value) {
    return !value.undefined() && value.truthy();
}
// Element k of a global array, false past its end.
bool Flag(const qf::Var& global, int k);
// A student working in their own account.
bool Restricted();
// The hatching alpha of the view: five times the highlight alpha, within 0 and 1.
V HatchAlpha(const qf::Ctx& c);
// 45-degree lines 10 pixels apart from upper right to lower left over the band a..b, H high.
void Hatch(const qf::Ctx& c, double a, double b, double H);
// The shown days and the first of them as the controller holds them (a week from today while
// there is no controller).
int ViewDays(const qf::Ctx& c);
V ViewStart(const qf::Ctx& c);
// The start of a panel's background: every instance of `blocks` (none for -1) asked to draw
// itself again, the panel's surface the target, cleared, and the days off hatched; the alpha is
// left at the hatching's.
void BeginBackground(const qf::Ctx& c, int blocks);
// Whether the strip painted every bar into its surface in this frame's Draw Begin (inside one
// target switch, after its own background); a bar then leaves its own Draw Begin unless it asked
// to paint again since.
void NoteBarsPainted(bool painted);
bool BarsPainted();
// The same for the course-work panel and its work blocks: after a render the panel performs every
// block's Draw Begin inside its own switch to its surface, and a block then leaves its own Draw
// Begin of this frame unless it asked to render again since.
void NoteBlocksPainted(bool painted);
bool BlocksPainted();
// Whether the pointer is over the course-work panel, as the panel's Draw Begin found it in this
// step (it draws before its blocks, each of which would otherwise ask the same). False, with
// `inside` untouched, when the panel has noted nothing in this step.
void NotePointerInPanel(bool inside);
bool PointerInPanelNoted(bool* inside);
// Every instance of `object` performs its Draw Begin inside one switch to self's (a panel's)
// surface; false, with nothing performed, while self has no surface.
bool PaintInside(const qf::Ctx& c, int object);
// What every bar's and work block's Draw Begin asks of the view in every frame, the same answer for
// each of them while nothing changes: whether the strip, the course-work panel and the controller
// exist, and whether the strip and the panel ask their own to paint again (their `update`). The
// answer is kept while the same instances are live and no `update` of any instance was written
// (the kAsksPass group of qf::WatchSlot), so the hundreds of Draw Begins of an idle frame look at
// the panels once; a panel that does not exist reads as not asking.
struct ViewAsks {
    bool strip = false, panel = false, controller = false;
    bool stripUpdate = false, panelUpdate = false;
};
const ViewAsks& Asks(const qf::Ctx& c);
// The bars' passes, each from one start of the strip's Draw Begin to the next, in which every bar's
// Draw Begin runs once. A pass in which every live bar's Draw Begin ran and found nothing to paint
// (its `update` false, the strip not asking), followed by no write of any `update` and no change
// of the live instances, leaves every bar's `update` false: while that holds, a bar need not read
// its own. BeginBarPass is the strip's; each bar notes its visit, and whether it went on to paint.
void BeginBarPass(const qf::Ctx& c);
bool BarsQuiet();
void NoteBarVisit(bool painting);
// The same for the full work blocks (not the partial ones, which have a Draw Begin of their own),
// from one start of the course-work panel's Draw Begin to the next. A block's Draw Begin that
// finds nothing to do reads its size, `update` and `mouse_hover`, whether the panel and its
// controller exist and ask, and, only while the pointer is over the panel, where it lies; it
// writes nothing. So after a pass in which every live full block found nothing to do, while no
// member of those four has been written and the live instances are the same (BlocksQuiet), a
// block with the pointer off the panel (as the panel noted it in this step) finds nothing to do
// again, and need not look at itself. BeginBlockPass is the panel's; each block notes its visit,
// and whether it found something to do.
void BeginBlockPass(const qf::Ctx& c);
bool BlocksQuiet();
void NoteBlockVisit(bool acting);
// What a panel's per-frame pass read last time, so that it can keep its result while nothing it
// reads can have changed: the same panel, the same live instances, no write of a slot it watches
// (its own group of qf::WatchSlot) and no element write into an array it watches (qf::Watch, here
// WatchRows).
enum PassGroup { kContentPass = 0, kHeightPass = 1, kAsksPass = 2, kBlocksPass = 3 };
struct KeptPass {
    CInstance* panel = nullptr;
    std::uint64_t instances = 0, slots = 0, arrays = 0;
    bool Holds(const qf::Ctx& c, PassGroup group) const {
        return panel == c.self && instances == qf::InstanceListChanges() && slots == qf::WatchedSlotWrites(group) &&
               arrays == qf::WatchedWrites();
    }
    // Taken after the pass, whose own writes are then part of what holds.
    void Take(const qf::Ctx& c, PassGroup group) {
        *this = {c.self, qf::InstanceListChanges(), qf::WatchedSlotWrites(group), qf::WatchedWrites()};
    }
};
// The array, and every array it holds, watched from now on; false when it holds a value whose
// changes no count hears of (a struct), so that a pass reading it keeps nothing.
bool WatchRows(const V& array);
// Alpha 1 and the lines between the day columns, in the panel's surface.
void Separators(const qf::Ctx& c);
// with (target) event_user(n), for a panel telling its scrollbar in every frame: an instance's id
// is performed on at once (self the instance, other the caller), as the with-statement does for
// one instance that has run its Create and is live, without the statement's gathering of a list;
// any other target (an object, a keyword) goes through the statement.
void UserEventOf(const qf::Ctx& c, const V& target, int n);
// A panel's own scrollbar on "la_10" below the panel's corner, told its height and its panel.
V NewScrollbar(const qf::Ctx& c);
// Whether a panel of this size can have a surface (a size below one pixel, or no number, cannot).
bool Drawable(const V& w, const V& h);

} // namespace app::days
