// The calendar-event strip of the day and week view: one block per shown event of the shown days
// and of the scheduling range, rebuilt from the event store; a click on empty space makes a
// whole-day event on the day under the pointer, and a drag in the week view stretches it over
// days. It fits its height to its blocks, and draws days off, the hours outside school, the day
// separators, the today and current-time markers and the frame of the selected day.
#include "app/calendar/DayView.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>

using namespace app;

namespace {
const qf::Var* const kRowFields[] = {&v::start_date,  &v::end_date, &v::start_time, &v::end_time, &v::title,
                                     &v::description, &v::calendar, &v::recover,    &v::save};

using days::ViewDays;
using days::ViewStart;
bool Live(const qf::Ctx& c, const V& id) {
    return sched::LiveInstance(c, id);
}
V CalendarField(const qf::Ctx& c, const V& calendar, const qf::Var& field) {
    return Live(c, calendar) ? Of(calendar, field) : V();
}
bool IsCalendar(const qf::Ctx& c, const V& calendar, const char* uniqueId) {
    const V id = CalendarField(c, calendar, v::unique_id);
    return id.kind() == VALUE_STRING && std::string(id.text()) == uniqueId;
}

// The read-only rules of a new block: a student's own saved events of a calendar they may not
// change, and every event of a subscribed feed.
void ReadOnlyRules(const qf::Ctx& c) {
    const V calendar = M(c, v::calendar);
    const bool saved = days::True(M(c, v::save));
    if (IsCalendar(c, calendar, "impactful") && days::Restricted() && !days::Flag(v::permissions, 5) && saved)
        M(c, v::readonly) = true;
    if (IsCalendar(c, calendar, "neutral") && days::Restricted() && !days::Flag(v::permissions, 6) && saved)
        M(c, v::readonly) = true;
    if (!IsCalendar(c, calendar, "impactful") && days::True(CalendarField(c, calendar, v::google)))
        M(c, v::readonly) = true;
}

// The day under the pointer: clamped to the last shown day, not to the first.
V DayUnderPointer(const qf::Ctx& c) {
    const int D = ViewDays(c);
    const V column = bi::floor(c, (MouseX(c) - V(M(c, v::x))) / (V(M(c, v::w)) / V(D)));
    return bi::floor(c, ViewStart(c) + (column < V(D - 1) ? column : V(D - 1)));
}

// Whether the pointer lies on a bar of a block; a segment whose flag is false ends `indent` short.
bool OnBlock(const qf::Ctx& c) {
    const V x0 = M(c, v::x), y0 = V(M(c, v::y)) + V(M(c, v::draw_y_offset)), mx = MouseX(c), my = MouseY(c);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_day_calendar_event)); w.next();) {
        const V rows = M(in, v::draw_array);
        const V height = CalendarField(in, M(in, v::calendar), v::event_height);
        for (int k = 0; k < qf::Length(rows); ++k) {
            const V r = At(rows, k);
            if (qf::Length(r) < 1 || At(r, 0) == V(-1)) break;
            if (qf::Length(r) < 5) continue;
            const V left = x0 + At(r, 0);
            const V right = left + At(r, 2) - (days::True(At(r, 4)) ? V(0) : V(M(in, v::indent)));
            const V top = y0 + At(r, 1), bottom = top + height;
            if (mx >= left && mx <= right && my >= top && my <= bottom) return true;
        }
    }
    return false;
}

// The click: a new whole-day event on the day under the pointer, unless events may not be made
// here or the pointer is on a block. Returns the new block, or -4.
V Click(const qf::Ctx& c) {
    if (days::True(Of(V(ob_persistent), v::ban_create_new_event))) return V(-4);
    const bool restricted = days::Restricted();
    if (restricted && !days::Flag(v::permissions, 5) && !days::Flag(v::permissions, 6)) return V(-4);
    const V calendar = restricted && !days::Flag(v::permissions, 6) ? G(v::impactful_id) : G(v::neutral_id);
    // The new event opens in the pop-up; without one there is nothing to open it in.
    if (!Exists(c, ob_calendar_event_details)) return V(-4);
    if (Live(c, Of(V(ob_calendar_event_details), v::active_event))) return V(-4);
    if (!MouseOver(c)) return V(-4);
    const V day = DayUnderPointer(c);
    if (OnBlock(c) || !Live(c, calendar)) return V(-4);
    qf::Ctx in = c;
    for (qf::With w(in, calendar); w.next();) qf::CallScript(in, &qfl_Script_sc_ob_calendar_add_new, day);
    const V made = Of(V(ob_calendar_event_details), v::active_event);
    if (calendar == G(v::neutral_id))
        qf::CallScript(c, &qfl_Script_sc_ob_day_process_drawing);
    else
        qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
    return Live(c, made) ? made : V(-4);
}

// The content height: the lowest bar's bottom over every block that shows something, and 2. Rows
// that are too short or hold no numbers add nothing. It walks the room's instances without
// gathering a list, reads the pieces in place, and looks a calendar's bar height up once for the
// run of blocks of that calendar (nothing between two blocks of the walk can change it). False
// when a bar's pieces cannot be watched.
bool MeasureContent(double& height) {
    double N = 0;
    V lastCalendar;
    double lastHeight = 0;
    bool first = true, watched = true;
    qf::ForEachLive([&](CInstance* instance, int object) {
        if (object != ob_day_calendar_event) return;
        const qf::Ctx in{instance, instance};
        const V rows = M(in, v::draw_array);
        watched = days::WatchRows(rows) && watched;
        if (qf::Length(rows) < 1 || V(sched::RowView(rows, 0).Number(0)) == V(-1)) return;
        const V calendar = M(in, v::calendar);
        if (first || !(calendar.kind() == lastCalendar.kind() && calendar == lastCalendar)) {
            first = false;
            lastCalendar = calendar;
            lastHeight = Num(CalendarField(in, calendar, v::event_height));
        }
        const double height = lastHeight;
        for (int k = 0; k < qf::Length(rows); ++k) {
            const sched::RowView piece(rows, k);
            if (V(piece.Number(0)) == V(-1)) break;
            const double bottom = piece.Number(1) + height;
            if (std::isfinite(bottom) && bottom > N) N = bottom;
        }
    });
    height = N + 2;
    return watched;
}
// Asked in every Draw Begin, it is measured again only when something it reads may have changed:
// the live instances (a bar made or destroyed, a calendar gone), a bar's pieces or calendar, a
// calendar's bar height.
days::KeptPass g_contentKept;
double g_content = 2;
V ContentHeight(const qf::Ctx& c) {
    if (g_contentKept.Holds(c, days::kContentPass)) return V(g_content);
    for (const qf::Var* slot : {&v::draw_array, &v::calendar, &v::event_height})
        qf::WatchSlot(slot->id, days::kContentPass);
    if (MeasureContent(g_content))
        g_contentKept.Take(c, days::kContentPass);
    else
        g_contentKept = {};
    return V(g_content);
}

// The intervals of the shown day outside school: before it, each break, after it.
std::vector<double> OutsideSchool(const days::Axis& axis) {
    const double start = axis.school ? axis.start : Num(G(v::school_start_time_default));
    const double end = axis.school ? axis.end : Num(G(v::school_end_time_default));
    std::vector<double> L;
    if (!(std::isfinite(start) && std::isfinite(end) && V(end) > V(start))) return L;
    L = {start, end};
    for (const auto& [bs, be] : days::Breaks()) {
        if (V(bs) <= V(L.front()))
            L.front() = std::max(be, L.front());
        else if (V(be) >= V(end))
            L.back() = std::min(bs, L.back());
        else
            L.insert(L.end() - 1, {bs, be});
    }
    L.insert(L.begin(), 0);
    L.push_back(1440);
    return L;
}

// The time of day of the clock as a fraction of the day, from its hour, minute and second. The
// clock's date counts whole seconds: the fraction is worked out again only when it moves on.
V TimeOfDay(const qf::Ctx& c) {
    // Compared bit for bit: a second is less than the runtime's epsilon of a day.
    static double kept = 0, keptNow = std::nan("");
    const double now = Num(bi::date_current_datetime(c));
    if (KeptHeadersOff() || !(now == keptNow)) {
        kept = Num(bi::date_get_hour(c, V(now)) / V(24) + bi::date_get_minute(c, V(now)) / V(1440) +
                   bi::date_get_second(c, V(now)) / V(86400));
        keptNow = now;
    }
    return V(kept);
}

void Render(const qf::Ctx& c) {
    days::BeginBackground(c, ob_day_calendar_event);
    const int D = ViewDays(c);
    const V start = ViewStart(c);
    if (D == 1 && !days::DayOff(c, start)) {
        // Minutes map to x on the scale of the blocks and the current-time marker.
        const days::Axis axis = days::TimeAxis();
        const double width = Num(M(c, v::w)), H = Num(M(c, v::h));
        auto at = [&](double m) { return (m - axis.start) * width / (axis.end - axis.start); };
        const std::vector<double> L = OutsideSchool(axis);
        for (std::size_t k = 0; k + 1 < L.size(); k += 2)
            if (V(L[k]) != V(L[k + 1])) days::Hatch(c, at(L[k]), at(L[k + 1]), H);
    }
    days::Separators(c);
    const V dayW = M(c, v::day_w);
    const V d = G(v::today) - start, e = G(v::event_height_max);
    if (d >= V(0) && d <= V(D)) bi::draw_triangle(c, d * dayW, 0, d * dayW + e * V(2), 0, d * dayW, e * V(2), false);
    bi::surface_reset_target(c);
}
// After a render every bar paints itself into the strip (its Draw Begin comes after this one).
// They paint here, inside one switch to the strip's surface: the switch each bar makes then finds
// that surface set already, where the graphics driver would otherwise finish its work and bind
// the surface again once a bar.
void PaintBars(const qf::Ctx& c) {
    if (days::PaintInside(c, ob_day_calendar_event)) days::NoteBarsPainted(true);
}
} // namespace

QF_EVENT(ob_days_top, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::days) = days::ShownDays(Of(V(ob_persistent), v::days));
    M(s, v::surface) = bi::surface_create(s, 1, 1);
    M(s, v::w) = 950;
    M(s, v::h) = 10;
    M(s, v::h_min) = 40;
    M(s, v::h_max) = (V(G(v::event_height_min)) * V(2) + V(4)) * V(7) + G(v::event_height_max);
    M(s, v::day_w) = V(M(s, v::w)) / V(M(s, v::days));
    M(s, v::minute_w) = V(M(s, v::w)) / (V(ViewDays(s)) * V(1440));
    M(s, v::dragging_snap) = 15;
    M(s, v::dragging_min) = 15;
    M(s, v::dragging) = -1;
    M(s, v::update) = true;
    M(s, v::surface_total_h) = M(s, v::h);
    M(s, v::draw_y_offset) = -1;
    M(s, v::scrollbar_id) = days::NewScrollbar(s);
    const V id = SelfId(s);
    SetAlarm(s, 9, G(v::show_day_selection_time));
    M(s, v::show_day_selection) = true;
    M(s, v::mouse_still_down) = false;
    M(s, v::original_date) = 0;
    {
        qf::Ctx in = s;
        for (qf::With w(in, V(ob_calendar_event_details)); w.next();) {
            M(in, v::object) = id;
            M(in, v::update) = true;
        }
    }
    bi::event_user(s, 0);
}

QF_EVENT(ob_days_top, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
}

QF_EVENT(ob_days_top, Alarm, 9) {
    qf::Event s(__func__, self, other);
    M(s, v::show_day_selection) = false;
}

// The rebuild: the blocks written back to their rows, then one new block for every shown row of
// the shown days and of the scheduling range, and the course work planned again.
QF_EVENT(ob_days_top, Other, 10) {
    qf::Event s(__func__, self, other);
    V store(ob_persistent_events);
    if (!Exists(s, ob_persistent_events)) return;
    {
        V rows = Of(store, v::calendar_event);
        qf::Ctx in = s;
        for (qf::With w(in, V(ob_day_calendar_event)); w.next();) {
            const double index = Num(M(in, v::calendar_event_index));
            if (!(index >= 0 && index < qf::Length(rows))) continue;
            V row = At(rows, static_cast<int>(index));
            for (int k = 0; k < 9; ++k) qf::SetIndex(row, k, M(in, *kRowFields[k]));
        }
    }
    bi::instance_destroy(s, ob_day_calendar_event);
    const V rows = Of(store, v::calendar_event);
    const V V0 = ViewStart(s), D = ViewDays(s);
    const V E = Of(store, v::earliest_course_date), L = Of(store, v::latest_course_date);
    V type = G(v::day_display_type);
    const bool wholeDay = type.kind() == VALUE_STRING && std::string(type.text()) == "24";
    const V schoolStart = G(v::school_start_time_default), schoolEnd = G(v::school_end_time_default);
    for (int i = 0; i < qf::Length(rows); ++i) {
        const V R = At(rows, i);
        if (qf::Length(R) < 9) continue;
        if (!days::True(CalendarField(s, At(R, 6), v::show)) || At(R, 0) == V(-1)) continue;
        const bool inView = At(R, 0) < V0 + D && At(R, 1) >= V0;
        const bool inRange = L != V(-1) && At(R, 0) < L && At(R, 1) >= E;
        if (!inView && !inRange) continue;
        if (!wholeDay && !(At(R, 2) < schoolEnd || At(R, 3) > schoolStart)) continue;
        const V block = bi::instance_create_layer(s, 0, 0, "la_10", ob_day_calendar_event);
        qf::Ctx in = s;
        for (qf::With w(in, block); w.next();) {
            for (int k = 0; k < 9; ++k) M(in, *kRowFields[k]) = At(R, k);
            M(in, v::calendar_event_index) = i;
            ReadOnlyRules(in);
        }
    }
    if (days::True(Of(store, v::uninitiated))) {
        SetOf(store, v::uninitiated, false);
        APP_CALL(sc_ai_change, true, true);
    } else {
        APP_CALL(sc_ai_change, false, false);
    }
}

// A click raised at a release makes an event but starts no stretch: only the click of a drag
// start does, so a later drag cannot take hold of an event it did not make.
QF_EVENT(ob_days_top, Other, 21) {
    qf::Event s(__func__, self, other);
    Click(s);
}

QF_EVENT(ob_days_top, Other, 23) {
    qf::Event s(__func__, self, other);
    M(s, v::original_date) = -1;
    if (ViewDays(s) == 1) return;
    const V made = Click(s);
    if (made == V(-4)) return;
    M(s, v::mouse_still_down) = true;
    M(s, v::original_date) = Of(made, v::start_date);
}

// The stretch: the new event runs from the day the drag started to the day under the pointer, and
// the view is laid out or planned again only when that changes its days.
QF_EVENT(ob_days_top, Other, 24) {
    qf::Event s(__func__, self, other);
    const V origin = M(s, v::original_date);
    if (!Is(M(s, v::mouse_still_down)) || origin == V(-1) || !Exists(s, ob_calendar_event_details)) return;
    const V event = Of(V(ob_calendar_event_details), v::active_event);
    if (!Live(s, event)) return;
    const V P = DayUnderPointer(s);
    const V start = P < origin ? P : origin, end = P > origin ? P : origin;
    if (Of(event, v::start_date) == start && Of(event, v::end_date) == end) return;
    SetOf(event, v::start_date, start);
    SetOf(event, v::end_date, end);
    if (Of(event, v::calendar) == G(v::neutral_id))
        APP_CALL(sc_ob_day_process_drawing);
    else
        APP_CALL(sc_ai_change, true, true);
}

QF_EVENT(ob_days_top, Mouse, 56) {
    qf::Event s(__func__, self, other);
    M(s, v::mouse_still_down) = false;
}

QF_EVENT(ob_days_top, Draw, 72) {
    qf::Event s(__func__, self, other);
    days::NoteBarsPainted(false);
    days::BeginBarPass(s);
    const V N = ContentHeight(s);
    V T = N > V(M(s, v::h_min)) ? N : V(M(s, v::h_min));
    if (T > V(M(s, v::h_max))) T = M(s, v::h_max);
    if (T != V(M(s, v::h))) {
        M(s, v::h) = T;
        APP_CALL(sc_rm_calendar_days_arrange_objects);
    }
    const V h = M(s, v::h);
    M(s, v::surface_total_h) = N > h ? N : h;
    M(s, v::draw_y_offset) = bi::clamp(s, M(s, v::draw_y_offset), h - V(M(s, v::surface_total_h)), 0);
    const V bar = M(s, v::scrollbar_id);
    if (Live(s, bar)) {
        // Written only when it differs (a number equal to the bit is the same value), so that an
        // idle frame writes no height that the panel's passes watch.
        const V held = Of(bar, v::h);
        if (!(held.kind() == VALUE_REAL && h.kind() == VALUE_REAL && held.raw().v64 == h.raw().v64))
            SetOf(bar, v::h, h);
        days::UserEventOf(s, bar, 0);
    }
    // A strip of no size keeps its surface and draws nothing until it has one again.
    if (!days::Drawable(M(s, v::w), h)) return;
    const V surface = M(s, v::surface);
    if (!Is(bi::surface_exists(s, surface))) {
        M(s, v::surface) = bi::surface_create(s, V(M(s, v::w)) + V(1), h + V(1));
        M(s, v::update) = true;
    } else if (bi::surface_get_width(s, surface) != bi::floor(s, M(s, v::w)) ||
               bi::surface_get_height(s, surface) != bi::floor(s, h)) {
        bi::surface_resize(s, surface, M(s, v::w), h);
        M(s, v::day_w) = V(M(s, v::w)) / V(M(s, v::days));
        const days::Axis axis = days::TimeAxis();
        M(s, v::minute_w) =
            axis.school ? V(M(s, v::w)) / V(axis.end - axis.start) : V(M(s, v::w)) / (V(ViewDays(s)) * V(1440));
        APP_CALL(sc_ob_day_process_drawing);
        M(s, v::update) = true;
    }
    if (Is(M(s, v::update))) {
        Render(s);
        PaintBars(s);
    }
}

QF_EVENT(ob_days_top, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    if (days::Drawable(w, h) && Is(bi::surface_exists(s, M(s, v::surface)))) {
        bi::draw_surface(s, M(s, v::surface), x, y);
        bi::draw_set_colour(s, G(v::accent));
        bi::draw_line(s, x, y + h, x + w, y + h);
    }
    if (ViewDays(s) == 1) {
        const V toggle = FieldOr(s, ob_days, v::toggle_school_id, -4);
        if (Live(s, toggle)) {
            bi::draw_set_font(s, G(v::font_button));
            bi::draw_set_halign(s, 0);
            bi::draw_set_valign(s, 1);
            bi::draw_set_colour(s, G(v::accent));
            static const V& Zoom = Literal("Zoom:");
            bi::draw_text(s, Of(toggle, v::x) - V(KeptWidth(s, G(v::font_button), "Zoom:")) - V(5),
                          Of(toggle, v::y) + Of(toggle, v::h) / V(2), KeptHeadersOff() ? V("Zoom:") : Zoom);
            bi::draw_set_valign(s, 0);
            bi::draw_set_font(s, G(v::font_main));
        }
        if (G(v::today) - ViewStart(s) == V(0) && days::Drawable(w, h)) {
            const V e = G(v::event_height_max), t = TimeOfDay(s);
            const days::Axis axis = days::TimeAxis();
            const V X = bi::floor(s, x + w * (t - V(axis.start / 1440)) * V(1440 / (axis.end - axis.start)));
            bi::draw_set_colour(s, G(v::accent));
            if (x < X && X < x + w) {
                bi::draw_line_width(s, X, y, X, y + h, 2);
                bi::draw_triangle(s, X - e / V(2), y - e + V(3), X + e / V(2), y - e + V(3), X, y + V(1), false);
            }
        }
    }
    // Cleared only when it asks: a write of the same false in every idle frame would count as a
    // change for what the bars and blocks keep.
    if (Is(M(s, v::update))) M(s, v::update) = false;
}

// The frame of the selected day in the week view, from the strip's top to the room's bottom.
QF_EVENT(ob_days_top, Draw, 73) {
    qf::Event s(__func__, self, other);
    const int D = ViewDays(s);
    if (!Is(M(s, v::show_day_selection)) || D <= 1) return;
    const V d = bi::floor(s, days::Anchor(Of(V(ob_persistent), v::view_date)) - ViewStart(s));
    if (!(d >= V(0) && d < V(D))) return;
    const V x = M(s, v::x), y = M(s, v::y), dayW = M(s, v::day_w), bottom = qf::BuiltinGet(s, v::room_height);
    bi::draw_set_colour(s, G(v::accent));
    for (int k = -1; k <= 1; ++k)
        bi::draw_rectangle(s, x + dayW * d - V(k), y - V(k), x + dayW * (d + V(1)) + V(k), bottom + V(k), true);
}
