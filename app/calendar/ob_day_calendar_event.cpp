// One calendar event of the day and week view: a working copy of its row, shown as the bars of its
// pieces in the upper strip. It follows the pointer's hover, opens the event pop-up on a click, is
// moved and stretched by drags on its handles and body (whole days in the week view, snaps of
// minutes in the one-day view), and paints its pieces into the strip's surface.
#include "app/calendar/DayView.h"
#include "app/calendar/Events.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>

using namespace app;
using namespace app::events;

namespace {
// A piece on the screen: its rectangle, edges included.
struct Rect {
    V left, right, top, bottom;
};
Rect OnScreen(const Area& a, const V& piece, const V& height) {
    const V left = a.x + At(piece, 0), top = a.y + At(piece, 1) + a.s;
    return {left, left + At(piece, 2), top, top + height};
}
bool In(const Rect& r, const V& px, const V& py) {
    return px >= r.left && px <= r.right && py >= r.top && py <= r.bottom;
}
// Calls `body(k, piece)` for each piece until the end marker or a short row.
template <class F> void EachPiece(const V& pieces, F body) {
    for (int k = 0; k < qf::Length(pieces); ++k) {
        const V piece = Piece(pieces, k);
        if (piece.undefined() || At(piece, 0) == V(-1)) break;
        if (!body(k, piece)) break;
    }
}
bool Several() {
    return Num(Of(V(ob_days), v::days)) != 1;
}
V ViewStartDay() {
    return Of(V(ob_days), v::view_start_date);
}
V DayColumn(const qf::Ctx& c, const V& p) {
    const V top(ob_days_top);
    return bi::floor(c, (p - Of(top, v::x)) / Of(top, v::day_w));
}
V ClampedColumn(const qf::Ctx& c, const V& p) {
    const double last = Num(Of(V(ob_days), v::days)) - 1;
    return V(std::min(last, std::max(0.0, Num(DayColumn(c, p)))));
}
double Snap() {
    const double snap = Num(Of(V(ob_days_top), v::dragging_snap));
    return snap > 0 ? snap : 15;
}
// The snapped minute under a position for a whole-event move, within the day.
V MoveMinute(const qf::Ctx& c, const V& p) {
    const V top(ob_days_top);
    const double m = Num(bi::floor(c, (p - Of(top, v::x)) / Of(top, v::minute_w)));
    return V(std::min(1439.0, std::max(0.0, Div(m, Snap()) * Snap())));
}
// The snapped minute under the pointer for a start or end move, from the time line's origin.
V EdgeMinute(const qf::Ctx& c) {
    const V top(ob_days_top);
    const double m = Num((MouseX(c) - Of(top, v::x)) / Of(top, v::minute_w));
    const bool school = Text(G(v::day_display_type)) == "school";
    return V(Div(m, Snap()) * Snap() + (school ? Num(G(v::school_start_time_default)) : 0));
}
V Bound(double t, double low, double high) {
    return V(std::min(high, std::max(low, t)));
}

// The change written to the row, the plan (or for a neutral event the layout) redone, the strip
// redrawn.
void Tail(const qf::Ctx& s) {
    APP_CALL(sc_update_event);
    if (!(M(s, v::calendar) == G(v::neutral_id)))
        APP_CALL(sc_ai_change, true, true);
    else
        APP_CALL(sc_ob_day_process_drawing);
    SetOf(V(ob_days_top), v::update, true);
}
// A move of the several-day view that brought both ends onto one day keeps the start before the
// end: the moved end's time gives way.
void KeepOrder(const qf::Ctx& s, bool startMoved) {
    if (!(V(M(s, v::start_date)) == V(M(s, v::end_date)))) return;
    if (!(V(M(s, v::start_time)) > V(M(s, v::end_time)))) return;
    if (startMoved)
        M(s, v::end_time) = M(s, v::start_time);
    else
        M(s, v::start_time) = M(s, v::end_time);
}
// A day-view time carried over midnight into the day before or after.
void Carry(const qf::Ctx& s, const qf::Var& time, const qf::Var& date) {
    double t = Num(M(s, time)), d = Num(M(s, date));
    if (!std::isfinite(t) || !std::isfinite(d)) return;
    while (t < 0) t += 1440, d -= 1;
    while (t > 1439) t -= 1440, d += 1;
    M(s, time) = t;
    M(s, date) = d;
}
bool Dragged(const qf::Ctx& s) {
    return Is(M(s, v::change_start)) || Is(M(s, v::change_middle)) || Is(M(s, v::change_end));
}
} // namespace

QF_EVENT(ob_day_calendar_event, Create, 0) {
    qf::Event s(__func__, self, other);
    EventBlockDefaults(s);
    M(s, v::calendar) = -1;
    M(s, v::calendar_event_index) = -1;
    M(s, v::readonly) = false;
    V none = qf::NewArray(), end = qf::NewArray();
    qf::SetIndex(end, 0, -1);
    qf::SetIndex(none, 0, end);
    M(s, v::draw_array) = none;
    M(s, v::mouse_hover) = false;
    M(s, v::indent) = 0;
    M(s, v::change_start) = false;
    M(s, v::change_middle) = false;
    M(s, v::change_end) = false;
    M(s, v::change_from_date) = 0;
    M(s, v::change_from_time) = 0;
    M(s, v::link_id) = -4;
    M(s, v::update) = true;
}

// Hover: over any piece (the one where the event ends short by `indent`) inside the strip.
QF_EVENT(ob_day_calendar_event, Step, 0) {
    qf::Event s(__func__, self, other);
    const V pieces = M(s, v::draw_array);
    if (!LaidOut(pieces) || !Exists(s, ob_days_top)) return;
    const bool before = Is(M(s, v::mouse_hover));
    bool hover = false;
    const Area a = StripArea();
    const V height = BarHeight(s, M(s, v::calendar)), mx = MouseX(s), my = MouseY(s);
    EachPiece(pieces, [&](int, const V& piece) {
        Rect r = OnScreen(a, piece, height);
        if (!Slot(piece, 4)) r.right = r.right - V(M(s, v::indent));
        if (In(r, mx, my) && InArea(a, mx, my)) hover = true;
        return true;
    });
    M(s, v::mouse_hover) = hover;
    if (hover != before) M(s, v::update) = true;
}

// The click opens the pop-up on the piece under the release; on an edge two pieces share, the
// first of them, so that the pop-up opens once.
QF_EVENT(ob_day_calendar_event, Other, 21) {
    qf::Event s(__func__, self, other);
    if (!Exists(s, ob_calendar_event_details) || !Exists(s, ob_days_top) || PopupOpen(s)) return;
    const V pieces = M(s, v::draw_array);
    if (!LaidOut(pieces)) return;
    const Area a = StripArea();
    const V mx = MouseX(s), my = MouseY(s);
    if (!InArea(a, mx, my)) return;
    const V height = BarHeight(s, M(s, v::calendar));
    int hit = -1;
    EachPiece(pieces, [&](int k, const V& piece) {
        if (In(OnScreen(a, piece, height), mx, my)) hit = k;
        return hit < 0;
    });
    if (hit < 0) return;
    const bool copy = qf::BuiltinGet(s, v::object_index) != V(ob_day_calendar_event);
    SetOf(V(ob_calendar_event_details), v::active_event, copy ? V(M(s, v::link_id)) : SelfId(s));
    SetOf(V(ob_calendar_event_details), v::draw_array, hit);
    qf::Ctx in = s;
    for (qf::With w(in, V(ob_calendar_event_details)); w.next();) bi::event_user(in, 2);
}

// Drag start: the handles and the body are found at the press point.
QF_EVENT(ob_day_calendar_event, Other, 23) {
    qf::Event s(__func__, self, other);
    if (!Exists(s, ob_days_top) || !Exists(s, ob_days) || !Exists(s, ob_gestures) || PopupOpen(s)) return;
    const V pieces = M(s, v::draw_array);
    if (!LaidOut(pieces) || days::True(M(s, v::readonly))) return;
    if (qf::BuiltinGet(s, v::object_index) != V(ob_day_calendar_event)) return;
    const Area a = StripArea();
    if (!InArea(a, MouseX(s), MouseY(s))) return;
    M(s, v::change_start) = false;
    M(s, v::change_end) = false;
    M(s, v::change_middle) = false;
    const V sx = Of(V(ob_gestures), v::start_pos_x), sy = Of(V(ob_gestures), v::start_pos_y);
    const V height = BarHeight(s, M(s, v::calendar)), id = SelfId(s), top(ob_days_top);
    EachPiece(pieces, [&](int, const V& piece) {
        const Rect r = OnScreen(a, piece, height);
        if (!(sy >= r.top && sy <= r.bottom)) return true;
        if (!Slot(piece, 3) && sx >= r.left && sx <= r.left + V(10)) {
            M(s, v::change_start) = true;
            SetOf(top, v::dragging, id);
        }
        if (!Slot(piece, 4) && sx >= r.right - V(10) && sx <= r.right) {
            M(s, v::change_end) = true;
            SetOf(top, v::dragging, id);
        }
        if (!Is(M(s, v::change_start)) && !Is(M(s, v::change_end)) && sx >= r.left && sx <= r.right) {
            M(s, v::change_middle) = true;
            if (Several())
                M(s, v::change_from_date) = ViewStartDay() + DayColumn(s, sx);
            else
                M(s, v::change_from_time) = MoveMinute(s, sx);
            SetOf(top, v::dragging, id);
        }
        return true;
    });
}

// Drag move: the first of start, whole event and end that the block is in; a write, a plan and a
// redraw only when the snapped value changed.
QF_EVENT(ob_day_calendar_event, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Dragged(s) || !Exists(s, ob_days_top) || !Exists(s, ob_days)) return;
    const V mx = MouseX(s);
    const double minimum = Num(Of(V(ob_days_top), v::dragging_min));
    if (Is(M(s, v::change_start))) {
        if (Several()) {
            const V d = ViewStartDay() + ClampedColumn(s, mx), end = M(s, v::end_date);
            const V start = d < end ? d : end;
            if (start == M(s, v::start_date)) return;
            M(s, v::start_date) = start;
            KeepOrder(s, true);
        } else {
            const double t = Num(EdgeMinute(s));
            // An event shorter than the shortest drag keeps its start at midnight rather than
            // past its end.
            const V bounded = V(M(s, v::start_date)) == V(M(s, v::end_date))
                                  ? Bound(t, 0, std::max(0.0, Num(M(s, v::end_time)) - minimum))
                                  : Bound(t, 0, 1439 - minimum);
            if (bounded == M(s, v::start_time)) return;
            M(s, v::start_time) = bounded;
        }
    } else if (Is(M(s, v::change_middle))) {
        if (Several()) {
            const V d = ViewStartDay() + DayColumn(s, mx), k = d - V(M(s, v::change_from_date));
            if (k == V(0)) return;
            M(s, v::start_date) = V(M(s, v::start_date)) + k;
            M(s, v::end_date) = V(M(s, v::end_date)) + k;
            M(s, v::change_from_date) = d;
        } else {
            const V t = MoveMinute(s, mx), k = t - V(M(s, v::change_from_time));
            if (k == V(0)) return;
            M(s, v::start_time) = V(M(s, v::start_time)) + k;
            M(s, v::end_time) = V(M(s, v::end_time)) + k;
            Carry(s, v::start_time, v::start_date);
            Carry(s, v::end_time, v::end_date);
            M(s, v::change_from_time) = t;
        }
    } else {
        if (Several()) {
            const V d = ViewStartDay() + ClampedColumn(s, mx), start = M(s, v::start_date);
            const V end = d > start ? d : start;
            if (end == M(s, v::end_date)) return;
            M(s, v::end_date) = end;
            KeepOrder(s, false);
        } else {
            const double t = Num(EdgeMinute(s));
            const V bounded = V(M(s, v::end_date)) == V(M(s, v::start_date))
                                  ? Bound(t, Num(M(s, v::start_time)) + minimum, 1439)
                                  : Bound(t, 0, 1439);
            if (bounded == M(s, v::end_time)) return;
            M(s, v::end_time) = bounded;
        }
    }
    Tail(s);
}

// Drag end: the calendars saved, and the block and both views idle again unless a pop-up opened.
QF_EVENT(ob_day_calendar_event, Other, 25) {
    qf::Event s(__func__, self, other);
    if (!Dragged(s)) return;
    APP_CALL(sc_save_calendars);
    if (PopupOpen(s)) return;
    if (Exists(s, ob_days)) SetOf(V(ob_days), v::dragging, -1);
    if (Exists(s, ob_days_top)) SetOf(V(ob_days_top), v::dragging, -1);
    M(s, v::update) = true;
    M(s, v::change_start) = false;
    M(s, v::change_middle) = false;
    M(s, v::change_end) = false;
}

namespace {} // namespace

// The pieces painted into the strip's surface: bars with arrow tips where the event goes on, the
// title in the main font, and grips where the block can be dragged.
QF_EVENT(ob_day_calendar_event, Draw, 72) {
    qf::Event s(__func__, self, other);
    const V top(ob_days_top);
    // Painted by the strip's own Draw Begin in this frame, unless asked again since; nothing to
    // paint while neither asks (these tests read only, so the cheapest come first). While the bars
    // are quiet, this bar's `update` is known to be false without a look at it.
    const bool asked = !days::BarsQuiet() && Is(M(s, v::update));
    if (!asked && (days::BarsPainted() || !days::Asks(s).stripUpdate)) {
        days::NoteBarVisit(false);
        return;
    }
    days::NoteBarVisit(true);
    const V pieces = M(s, v::draw_array);
    if (!LaidOut(pieces) || !days::Asks(s).strip) return;
    M(s, v::update) = false;
    const V surface = Of(top, v::surface);
    if (!Is(bi::surface_exists(s, surface))) return;
    bi::surface_set_target(s, surface);
    bi::draw_set_halign(s, 0);
    const V calendar = M(s, v::calendar);
    const bool live = LiveId(s, calendar);
    const V colour = live ? Of(calendar, v::color) : G(v::accent);
    V C = colour;
    if (V(M(s, v::end_date)) < G(v::today)) C = bi::merge_colour(s, C, G(v::primary), 0.3);
    const V H = BarHeight(s, calendar), half = H / V(2), V0 = Of(top, v::draw_y_offset);
    const V id = SelfId(s), open = OpenEvent(s), dragging = Of(top, v::dragging), indent = M(s, v::indent);
    const bool readonly = days::True(M(s, v::readonly));
    const bool titles = !(live && days::True(Of(calendar, v::bars_only)));
    const V selected = qf::CallScript(s, &qfl_Script_sc_color_selected, C);
    EachPiece(pieces, [&](int, const V& piece) {
        const V X = At(piece, 0), Y = At(piece, 1) + V0, W = At(piece, 2);
        const bool before = Slot(piece, 3), after = Slot(piece, 4);
        V fill = C;
        if (open == id)
            fill = selected;
        else if (LiveId(s, open))
            fill = C;
        else if (dragging == id || (Is(M(s, v::mouse_hover)) && dragging == V(-1)))
            fill = selected;
        bi::draw_set_colour(s, fill);
        if (before) bi::draw_triangle(s, X, Y + half, X + half, Y, X + half, Y + H, false);
        if (after) bi::draw_triangle(s, X + W, Y + half, X + W - half, Y, X + W - half, Y + H, false);
        const V left = before ? X + half : X, right = after ? X + W - half : X + W - indent;
        bi::draw_rectangle(s, left, Y, right, Y + H, false);
        if (titles) {
            const MainFont font(s);
            bi::draw_set_colour(s, qf::CallScript(s, &qfl_Script_sc_text_color, colour));
            const V T = ClippedTitle(s, W - V(22));
            const V tx = bi::clamp(s, X + V(11), 3, X + W - indent - bi::string_width(s, T) - V(11));
            bi::draw_text(s, tx, Y, T);
        }
        if (readonly) return true;
        bi::draw_set_colour(s, 0x808080);
        if (!(before && after)) {
            if (!before)
                for (int dx : {4, 6}) bi::draw_line(s, X + V(dx), Y + V(2), X + V(dx), Y + H - V(2));
            if (!after)
                for (int dx : {4, 6})
                    bi::draw_line(s, X + W - indent - V(dx), Y + V(2), X + W - indent - V(dx), Y + H - V(2));
        }
        for (int dy : {1, 3})
            bi::draw_line(s, X + W / V(2) - V(10), Y + H - V(dy), X + W / V(2) + V(10), Y + H - V(dy));
        return true;
    });
    bi::surface_reset_target(s);
    if (readonly) bi::draw_set_alpha(s, 1);
}
