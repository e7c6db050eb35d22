// What the day and week view's event block and the event pop-up share: the block's pieces on the
// screen, the pop-up's permission rules, the time pickers' 12-hour form and the refresh after a
// change of an event's times.
#pragma once

#include "app/Planner.h"

namespace app::events {

// The upper area's rectangle and scroll: X, Y, W, H and S (its `draw_y_offset`).
struct Area {
    V x, y, w, h, s;
};
Area StripArea();
// Whether the point lies in the area's rectangle, edges included.
bool InArea(const Area& a, const V& px, const V& py);
// Whether an id names a live instance: no text, nothing unset and no negative number (-1 and -4
// stand for none here, never for the caller itself).
bool LiveId(const qf::Ctx& c, const V& id);
// The height of a block's bars: its calendar's `event_height`, the half row while the calendar is gone.
V BarHeight(const qf::Ctx& c, const V& calendar);
// Piece k of a block's pieces, or an undefined value past the end or on a short row.
V Piece(const V& pieces, int k);
// Whether a block is laid out: its first piece's slot 0 is not -1.
bool LaidOut(const V& pieces);
// Self's `title` cut to `width` in the current font (`sc_text_clip`). A bar paints again often
// (under the pointer, at every repaint of its grid): the cuts are kept in its `title_clips` with
// the title and font they were made for, a few widths at most, so that painting an unchanged bar
// makes no new text.
V ClippedTitle(const qf::Ctx& c, const V& width);
// A flag of a piece: what is unset counts as false.
bool Slot(const V& piece, int k);

// Integer division as the scripts do it: the left operand truncated, then the quotient truncated.
double Div(double a, double b);
// A picker's time in minutes, and a picker set from minutes.
V PickerTime(const V& picker);
void SetPicker(const V& picker, const V& minutes);

// Whether a student account, not viewed by its teacher, is refused the events of this calendar:
// the impactful one without flag 5, the neutral and subscribed ones without flag 6.
bool Refused(const qf::Ctx& c, const V& calendar);
// Whether the open event may move between the two built-in calendars.
bool MaySwitch();

// A field of an instance, or `none` when the instance or its field does not exist.
V FieldOf(const V& id, const qf::Var& field, const V& none);

// The pop-up's open block, when it has one.
V OpenEvent(const qf::Ctx& c);
// Whether a pop-up shows an event (its `active_event` exists).
bool PopupOpen(const qf::Ctx& c);

// After a block's times changed: its row written, then the view laid out again for a neutral event
// and the course work planned again for any other.
void TimeRefresh(const qf::Ctx& c, const V& block);

// The pieces' text font for a measurement or a title: the main font set, and put back when done.
class MainFont {
public:
    explicit MainFont(const qf::Ctx& c);
    ~MainFont();
    MainFont(const MainFont&) = delete;
    MainFont& operator=(const MainFont&) = delete;

private:
    const qf::Ctx& m_c;
    V m_before;
};

} // namespace app::events

namespace app {
// An event block's creation defaults, shared by the day and the month view's blocks.
inline void EventBlockDefaults(const qf::Ctx& c) {
    M(c, v::start_date) = -1;
    M(c, v::end_date) = -1;
    M(c, v::start_time) = 0;
    M(c, v::end_time) = 0;
    M(c, v::title) = "";
    M(c, v::description) = "";
    M(c, v::save) = true;
}
} // namespace app
