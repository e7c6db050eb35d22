// The event block's and the event pop-up's shared rules: the strip's rectangle, a piece's flags,
// the 12-hour pickers, the permission rules and the refresh after a time change.
#include "app/calendar/Events.h"
#include "app/calendar/DayView.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/Widget.h"

#include <cmath>

namespace app::events {

// Answers questions about event blocks from live instances and stored arrays, and changes state
// only for the pickers, the title cache, the refresh and the draw font. Most readers test an id or
// an array's length first and return a fallback, so a vanished calendar or a short piece does not
// stop a Draw event. The permission checks build on the flag readers of the day view, where a
// missing flag counts as false. Times travel as minutes after midnight and are split into hour,
// minute and pm only at the pickers.
Area StripArea() {
    const V top(ob_days_top);
    return {Of(top, v::x), Of(top, v::y), Of(top, v::w), Of(top, v::h), Of(top, v::draw_y_offset)};
}
// Tests the strip's fixed rectangle; draw_y_offset takes no part, so a caller working with
// scrolled content has to apply it itself.
bool InArea(const Area& a, const V& px, const V& py) {
    return PointIn(px, py, a.x, a.y, a.w, a.h);
}
// Negative numbers, such as the -4 that OpenEvent falls back to, are answered here and never reach
// instance_exists. The n == n test lets a value whose number is NaN go on to that call.
bool LiveId(const qf::Ctx& c, const V& id) {
    if (id.kind() == VALUE_STRING || id.undefined()) return false;
    const double n = Num(id);
    if (n == n && n < 0) return false;
    return Is(bi::instance_exists(c, id));
}
// The minimum height stands in both for a calendar that is gone and for a height that is no finite
// number.
V BarHeight(const qf::Ctx& c, const V& calendar) {
    if (!LiveId(c, calendar)) return G(v::event_height_min);
    const V height = Of(calendar, v::event_height);
    return std::isfinite(Num(height)) ? height : G(v::event_height_min);
}
// A piece counts only with five or more elements; a shorter one comes back as an empty value.
V Piece(const V& pieces, int k) {
    const V piece = sched::Slot(pieces, k);
    return qf::Length(piece) >= 5 ? piece : V();
}
// A first piece that starts with -1 marks pieces without a layout, as does a missing or empty
// first piece.
bool LaidOut(const V& pieces) {
    const V first = sched::Slot(pieces, 0);
    return qf::Length(first) >= 1 && !(At(first, 0) == V(-1));
}
// Keeps cut titles on the instance as title, font, then width and cut in pairs. The font is the
// one set for drawing at the time of the call, so it must be chosen beforehand.
V ClippedTitle(const qf::Ctx& c, const V& width) {
    constexpr int kWidths = 8;
    const V title = M(c, v::title), font = bi::draw_get_font(c);
    V cuts = M(c, v::title_clips);
    // A new title or font makes every kept cut wrong, so the whole list starts afresh.
    if (!(qf::Length(cuts) >= 2 && At(cuts, 0) == title && At(cuts, 1) == font)) {
        cuts = qf::NewArray();
        qf::SetIndex(cuts, 0, title);
        qf::SetIndex(cuts, 1, font);
        M(c, v::title_clips) = cuts;
    }
    const int n = qf::Length(cuts);
    for (int i = 2; i + 1 < n; i += 2)
        if (At(cuts, i) == width) return At(cuts, i + 1);
    const V cut = qf::CallScript(c, &qfl_Script_sc_text_clip, title, width);
    // At most eight widths are kept: the array stops growing at 18 elements, and a further width
    // is cut again at each call.
    if (n < 2 + 2 * kWidths) {
        qf::SetIndex(cuts, n, width);
        qf::SetIndex(cuts, n + 1, cut);
    }
    return cut;
}
bool Slot(const V& piece, int k) {
    return days::True(sched::Slot(piece, k));
}

// Whole division towards zero, with the fraction of a dropped first: Div(750, 60) is 12.
double Div(double a, double b) {
    return std::trunc(std::trunc(a) / b);
}
// Hour 12 counts as 0 before the pm half day is added, so 12:30 am gives 30 and 12:30 pm gives
// 750.
V PickerTime(const V& picker) {
    const double hour = Num(Of(picker, v::hour)), minute = Num(Of(picker, v::minute));
    return V(std::fmod(hour, 12.0) * 60 + minute + (days::True(Of(picker, v::pm)) ? 720 : 0));
}
void SetPicker(const V& picker, const V& minutes) {
    const double t = Num(minutes), q = Div(t, 60);
    // Adding 11 and then 1 around the remainder shows hour 0 as 12: 750 minutes give q 12, hour
    // 12, minute 30 and pm. From 0 to 1439, PickerTime turns the result back into the same
    // minutes.
    SetOf(picker, v::hour, std::fmod(q + 11, 12.0) + 1);
    SetOf(picker, v::minute, std::fmod(t, 60.0));
    SetOf(picker, v::pm, q >= 12);
}

// Only a student in their own account can be refused, and a calendar that is gone refuses nothing.
// Flag 5 governs "impactful", flag 6 the neutral and google calendars; an unset flag refuses.
bool Refused(const qf::Ctx& c, const V& calendar) {
    if (!days::Restricted()) return false;
    if (!LiveId(c, calendar)) return false;
    const std::string id = Text(Of(calendar, v::unique_id));
    if (id == "impactful" && !days::Flag(v::permissions, 5)) return true;
    return (id == "neutral" || days::True(Of(calendar, v::google))) && !days::Flag(v::permissions, 6);
}
bool MaySwitch() {
    return (days::Flag(v::permissions, 5) && days::Flag(v::permissions, 6)) || !days::Restricted();
}

// Looks up one instance by its id and checks that the field exists before reading it, so neither a
// missing instance nor an unset field has to be handled by the caller.
V FieldOf(const V& id, const qf::Var& field, const V& none) {
    const double n = Num(id);
    if (id.kind() == VALUE_STRING || id.undefined() || (n == n && n < 0)) return none;
    CInstance* instance = Instance_FindById(id.i32());
    if (!instance) return none;
    const qf::Member member(instance, field);
    return member.exists() ? member.get() : none;
}

V OpenEvent(const qf::Ctx& c) {
    return FieldOr(c, ob_calendar_event_details, v::active_event, -4);
}
bool PopupOpen(const qf::Ctx& c) {
    return LiveId(c, OpenEvent(c));
}

// The block updates itself first, so the redraw or recalculation that follows works on its new
// state. A neutral event needs only the open view's drawing pass, any other goes through
// sc_ai_change, and in other rooms the block's own update is all that happens.
void TimeRefresh(const qf::Ctx& c, const V& block) {
    qf::Ctx in = c;
    for (qf::With w(in, block); w.next();) qf::CallScript(in, &qfl_Script_sc_update_event);
    const V room = CurrentRoom(c);
    const bool neutral = Of(block, v::calendar) == G(v::neutral_id);
    if (room == V(RoomDays))
        neutral ? qf::CallScript(c, &qfl_Script_sc_ob_day_process_drawing)
                : qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
    else if (room == V(RoomMonth))
        neutral ? qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing)
                : qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
}

// The font in use is saved before font_main replaces it, and the destructor puts it back on every
// way out of the scope, so nested uses unwind correctly.
MainFont::MainFont(const qf::Ctx& c) : m_c(c), m_before(bi::draw_get_font(c)) {
    bi::draw_set_font(c, G(v::font_main));
}
MainFont::~MainFont() {
    bi::draw_set_font(m_c, m_before);
}

} // namespace app::events
