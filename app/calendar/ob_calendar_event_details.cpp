// The pop-up editor of one calendar event, opened from a block of the day and week view or a bar
// of the month view. It makes six field widgets on "la_12" when it opens, writes every edit back
// into the block and its row (re-planning after a time change), moves between the two built-in
// calendars, deletes its event or imports a read-only one, is dragged by its top band, and
// closes on a press outside, its close box or a delete, saving the calendar files.
//
// Sections:
//   [SECTION] Host view bounds and the widgets
//   [SECTION] Create, Alarm 0 and the Step
//   [SECTION] Close, connector, open, layout and delete
//   [SECTION] Press, click and drag
//   [SECTION] Drawing
#include "app/calendar/DayView.h"
#include "app/calendar/Events.h"
#include "app/ui/Widget.h"

#include <algorithm>

using namespace app;
using namespace app::events;

// [SECTION] Host view bounds and the widgets

namespace {
const qf::Var* const kWidgets[] = {&v::title_id,    &v::description_id, &v::start_time_id,
                                   &v::end_time_id, &v::all_day_id,     &v::calendar_type_id};

bool Live(const qf::Ctx& c, const V& id) {
    return LiveId(c, id);
}
bool DaysRoom(const qf::Ctx& c) {
    return CurrentRoom(c) == V(RoomDays);
}
// The host view's vertical bounds: in the day and week room the window may reach down to the
// bottom of the lower panel.
struct Bounds {
    V top, bottom;
};
Bounds Vertical(const qf::Ctx& c) {
    if (DaysRoom(c) && Exists(c, ob_days_top) && Exists(c, ob_days_bottom))
        return {Of(V(ob_days_top), v::y), Of(V(ob_days_bottom), v::y) + Of(V(ob_days_bottom), v::h)};
    const V object = M(c, v::object);
    if (!Live(c, object)) return {0, qf::BuiltinGet(c, v::room_height)};
    return {Of(object, v::y), Of(object, v::y) + Of(object, v::h)};
}
// The window's x for a wanted x: inside the host view, its right edge winning.
V ClampX(const qf::Ctx& c, const V& want) {
    const V object = M(c, v::object);
    if (!Live(c, object)) return want;
    return bi::clamp(c, want, Of(object, v::x), Of(object, v::x) + Of(object, v::w) - V(M(c, v::w)));
}
V ClampY(const qf::Ctx& c, const V& want) {
    const Bounds b = Vertical(c);
    return bi::clamp(c, want, b.top, b.bottom - V(M(c, v::h)));
}
bool AllWidgets(const qf::Ctx& c) {
    for (const qf::Var* field : kWidgets)
        if (!Live(c, M(c, *field))) return false;
    return true;
}
bool AnyWidget(const qf::Ctx& c) {
    for (const qf::Var* field : kWidgets)
        if (Live(c, M(c, *field))) return true;
    return false;
}
// The window shows an event: it is open and its event exists.
bool Showing(const qf::Ctx& c) {
    return Is(M(c, v::open)) && Live(c, M(c, v::active_event));
}
V W(const qf::Ctx& c, const qf::Var& widget) {
    return M(c, widget);
}
// The five field widgets and the "No School" box take the event's calendar colour.
void Recolour(const qf::Ctx& c, const V& event) {
    const V colour = FieldOf(FieldOf(event, v::calendar, -4), v::color, G(v::accent));
    for (const qf::Var* field : kWidgets)
        if (Live(c, M(c, *field))) SetOf(M(c, *field), v::color_accent, colour);
    SetOf(W(c, v::all_day_id), v::update, true);
    SetOf(W(c, v::calendar_type_id), v::update, true);
}
void User(const qf::Ctx& c, int n) {
    bi::event_user(c, n);
}
// The button area at the bottom right, as wide as "Delete event" in the main font.
bool OnButton(const qf::Ctx& c) {
    const MainFont font(c);
    const V x = M(c, v::x), y = M(c, v::y), w = M(c, v::w), h = M(c, v::h), mx = MouseX(c), my = MouseY(c);
    const V left = x + w - bi::string_width(c, Literal("Delete event")) - V(10);
    return mx >= left && mx <= x + w && my >= y + h - G(v::event_height_max) && my <= y + h;
}
bool OnCloseBox(const qf::Ctx& c) {
    const V x = M(c, v::x), y = M(c, v::y), w = M(c, v::w), mid = G(v::height_mid), mx = MouseX(c), my = MouseY(c);
    return mx >= x + w - mid && mx <= x + w && my >= y && my <= y + mid;
}
// The close from the press outside or the close box: the block redrawn, the window closed.
void CloseFromUser(const qf::Ctx& c) {
    SetOf(M(c, v::active_event), v::update, true);
    User(c, 0);
    M(c, v::active_event) = -4;
}
// A time, kept within the day (stored data may hold anything).
V DayMinute(const V& t) {
    const double n = Num(t);
    return V(n == n ? std::min(1439.0, std::max(0.0, n)) : 0.0);
}
} // namespace

// [SECTION] Create, Alarm 0 and the Step

QF_EVENT(ob_calendar_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    // Above the view's blocks and dialogs' layer order kept, under its own widgets on "la_12".
    qf::BuiltinSet(s, v::depth, 201);
    M(s, v::w) = V(G(v::event_height_min)) * V(30) + V(50);
    M(s, v::h_initial) = V(G(v::event_height_min)) * V(13);
    M(s, v::h) = M(s, v::h_initial);
    M(s, v::active_event) = -4;
    M(s, v::draw_array) = 0;
    for (const qf::Var* field : kWidgets) M(s, *field) = -4;
    M(s, v::all_day_last_time_start) = -4;
    M(s, v::all_day_last_time_end) = -4;
    M(s, v::dragging) = false;
    M(s, v::x_offset) = 0;
    M(s, v::y_offset) = 0;
    M(s, v::draw_connector) = false;
    M(s, v::draw_connector_x1) = 0;
    M(s, v::draw_connector_x2) = 0;
    M(s, v::draw_connector_y1) = 0;
    M(s, v::draw_connector_y2) = 0;
    M(s, v::open) = false;
    M(s, v::opened_from) = -4;
    M(s, v::object) = -4;
    M(s, v::object_window) = -1;
    M(s, v::uninitiated) = false;
}

// The placement one step after opening: at the pointer, no higher than below the block's first
// piece, inside the view. A block gone in between places nothing.
QF_EVENT(ob_calendar_event_details, Alarm, 0) {
    qf::Event s(__func__, self, other);
    const V B = M(s, v::active_event);
    if (!Live(s, B) || !AllWidgets(s)) return;
    M(s, v::x) = ClampX(s, MouseX(s) - V(M(s, v::x_offset)));
    const V S = Piece(FieldOf(B, v::draw_array, V()), 0);
    const V E = BarHeight(s, FieldOf(B, v::calendar, -4));
    const V my = MouseY(s) - V(M(s, v::y_offset));
    const V firstTop = S.undefined() ? V(0) : At(S, 1);
    if (DaysRoom(s) && Exists(s, ob_days_top)) {
        M(s, v::y) = ClampY(s, bi::max(s, my, Of(V(ob_days_top), v::y) + firstTop + E));
    } else {
        const V object = M(s, v::object);
        if (Live(s, object)) {
            const V offset = FieldOf(B, v::day_window_y_offset, 0);
            const V under = Of(object, v::y) - Of(object, v::header_h) + firstTop +
                            (std::isfinite(Num(offset)) ? offset : V(0)) + E;
            M(s, v::y) = ClampY(s, bi::max(s, my, under));
        }
    }
    User(s, 3);
    User(s, 1);
}

QF_EVENT(ob_calendar_event_details, Step, 0) {
    qf::Event s(__func__, self, other);
    const V E = M(s, v::active_event);
    // The block went away under an open window (a rebuild, a cull): the window closes, leaving
    // the row as last written.
    if (!Live(s, E)) {
        if (AnyWidget(s)) {
            M(s, v::uninitiated) = false;
            User(s, 0);
            M(s, v::active_event) = -4;
        }
        return;
    }
    if (!AllWidgets(s)) return;
    const V title = W(s, v::title_id), description = W(s, v::description_id);
    const V start = W(s, v::start_time_id), end = W(s, v::end_time_id);
    const V allDay = W(s, v::all_day_id), kind = W(s, v::calendar_type_id);
    if (Is(Of(description, v::change_h))) {
        SetOf(description, v::change_h, false);
        User(s, 3);
    }
    if (Is(Of(description, v::change))) {
        SetOf(description, v::change, false);
        M(s, v::uninitiated) = false;
    }
    if (Is(Of(start, v::change_h)) || Is(Of(end, v::change_h))) {
        SetOf(start, v::change_h, false);
        SetOf(end, v::change_h, false);
        User(s, 3);
        User(s, 1);
    }
    const V object = M(s, v::object);
    if (Live(s, object) && V(M(s, v::y)) + V(M(s, v::h)) > Of(object, v::y) + Of(object, v::h)) {
        User(s, 3);
        User(s, 1);
    }
    // Title and description.
    const V text = Of(title, v::text_actual);
    if (!(text == Of(E, v::title))) {
        SetOf(E, v::title, text);
        SetOf(E, v::update, true);
        const V link = FieldOf(E, v::link_id, -4);
        if (Live(s, link)) SetOf(link, v::title, text);
        qf::Ctx in = s;
        for (qf::With w(in, E); w.next();) qf::CallScript(in, &qfl_Script_sc_update_event);
        M(s, v::uninitiated) = false;
    }
    const V words = Of(description, v::text);
    if (!(words == Of(E, v::description))) {
        SetOf(E, v::description, words);
        qf::Ctx in = s;
        for (qf::With w(in, E); w.next();) qf::CallScript(in, &qfl_Script_sc_update_event);
        M(s, v::uninitiated) = false;
    }
    // The times: a picker that differs from the block writes it, the other end following.
    auto allDaySpan = [&] {
        SetOf(allDay, v::value, Of(E, v::end_time) - Of(E, v::start_time) == V(1439));
        SetOf(allDay, v::update, true);
    };
    // A picker that differs from the block writes its end; an end moved past the other pulls it.
    auto timeEdit = [&](const V& picker, const qf::Var& mine, const V& otherPicker, const qf::Var& theirs) {
        const V t = PickerTime(picker);
        if (t == Of(E, mine)) return;
        SetOf(E, mine, t);
        M(s, v::uninitiated) = false;
        if (Of(E, v::start_time) > Of(E, v::end_time)) {
            SetOf(E, theirs, Of(E, mine));
            SetPicker(otherPicker, Of(E, theirs));
        }
        allDaySpan();
        TimeRefresh(s, E);
    };
    timeEdit(start, v::start_time, end, v::end_time);
    if (!Live(s, E)) return;
    timeEdit(end, v::end_time, start, v::start_time);
    if (!Live(s, E)) return;
    if (Is(Of(allDay, v::change))) {
        SetOf(allDay, v::change, false);
        const V lastStart = M(s, v::all_day_last_time_start), lastEnd = M(s, v::all_day_last_time_end);
        if (Is(Of(allDay, v::value))) {
            M(s, v::all_day_last_time_start) = Of(E, v::start_time);
            M(s, v::all_day_last_time_end) = Of(E, v::end_time);
            SetOf(E, v::start_time, 0);
            SetOf(E, v::end_time, 1439);
        } else if (!(lastStart == V(-4)) && !(lastEnd == V(-4))) {
            SetOf(E, v::start_time, lastStart);
            SetOf(E, v::end_time, lastEnd);
        } else {
            if (Of(E, v::start_date) == G(v::today)) {
                const V now = bi::date_current_datetime(s);
                const V next =
                    bi::date_get_hour(s, now) * V(60) + bi::ceil(s, bi::date_get_minute(s, now) / V(30)) * V(30);
                SetOf(E, v::start_time, bi::min(s, 1439, next));
            } else {
                SetOf(E, v::start_time, 600);
            }
            SetOf(E, v::end_time, bi::max(s, 960, bi::min(s, 1439, Of(E, v::start_time) + V(60))));
        }
        SetPicker(start, Of(E, v::start_time));
        SetPicker(end, Of(E, v::end_time));
        TimeRefresh(s, E);
        M(s, v::uninitiated) = false;
    }
    if (!Live(s, E)) return;
    // The calendar kind: between the two built-in calendars, where the account may.
    if (Is(Of(kind, v::change))) {
        if (!MaySwitch()) {
            SetOf(kind, v::value, !Is(Of(kind, v::value)));
        } else {
            const V to = Of(E, v::calendar) == G(v::impactful_id) ? G(v::neutral_id) : G(v::impactful_id);
            qf::CallScript(s, &qfl_Script_sc_calendar_event_change_calendars, E, to);
            User(s, 1);
            if (Live(s, E)) Recolour(s, E);
        }
        SetOf(kind, v::change, false);
    }
}

// [SECTION] Close, connector, open, layout and delete

QF_EVENT(ob_calendar_event_details, Other, 10) {
    qf::Event s(__func__, self, other);
    if (Exists(s, ob_persistent)) SetOf(V(ob_persistent), v::ban_create_new_event, true);
    M(s, v::draw_array) = 0;
    if (Is(M(s, v::uninitiated))) {
        M(s, v::uninitiated) = false;
        if (Live(s, M(s, v::active_event))) User(s, 4);
    }
    for (const qf::Var* field : kWidgets) {
        const V id = M(s, *field);
        if (Live(s, id)) bi::instance_destroy(s, id);
        M(s, *field) = -4;
    }
    M(s, v::h) = M(s, v::h_initial);
    M(s, v::draw_connector) = false;
    M(s, v::open) = false;
    M(s, v::dragging) = false;
    const V object = M(s, v::object);
    if (Live(s, object)) SetOf(object, v::update, true);
    M(s, v::all_day_last_time_start) = -4;
    M(s, v::all_day_last_time_end) = -4;
    M(s, v::x_offset) = 0;
    M(s, v::y_offset) = 0;
    APP_CALL(sc_save_calendars);
}

// The connector from the clicked piece to the nearest side of the window. A month bar's copy in
// the day window is already placed in room coordinates: only the window's scroll moves it.
QF_EVENT(ob_calendar_event_details, Other, 11) {
    qf::Event s(__func__, self, other);
    const V E = M(s, v::active_event);
    if (!Live(s, E)) return;
    V B = E, d = 0;
    const V link = FieldOf(E, v::link_id, -4);
    const bool copy = Live(s, link);
    const V window = M(s, v::object_window);
    if (copy) {
        B = link;
        if (Live(s, window)) d = Of(window, v::y) - Of(window, v::y_start);
    }
    V ox = 0, oy = 0;
    if (CurrentRoom(s) == V(RoomMonth)) {
        if (!Exists(s, ob_month)) return;
        if (!copy) {
            ox = Of(V(ob_month), v::x);
            oy = Of(V(ob_month), v::y) - Of(V(ob_month), v::header_h);
        }
    } else {
        if (!Exists(s, ob_days_top)) return;
        ox = Of(V(ob_days_top), v::x);
        oy = Of(V(ob_days_top), v::y) + Of(V(ob_days_top), v::draw_y_offset);
    }
    const double index = Num(M(s, v::draw_array));
    const V S = Piece(FieldOf(B, v::draw_array, V()), index >= 0 ? int(index) : 0);
    if (S.undefined()) return;
    const V k = BarHeight(s, FieldOf(B, v::calendar, -4)), indent = FieldOf(B, v::indent, 0);
    const V left = At(S, 0) + ox, right = At(S, 0) + At(S, 2) - (std::isfinite(Num(indent)) ? indent : V(0)) + ox;
    const V centre = At(S, 0) + At(S, 2) / V(2) + ox;
    const V top = At(S, 1) + d + oy, bottom = top + k, middle = top + k / V(2);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    auto set = [&](const V& x1, const V& y1, const V& x2, const V& y2) {
        M(s, v::draw_connector_x1) = x1;
        M(s, v::draw_connector_y1) = y1;
        M(s, v::draw_connector_x2) = x2;
        M(s, v::draw_connector_y2) = y2;
        M(s, v::draw_connector) = true;
    };
    if (y > bottom)
        set(centre, bottom, x + w / V(2), y);
    else if (y + h < top)
        set(centre, top, x + w / V(2), y + h);
    else if (x > right)
        set(right, middle, x, y + h / V(2));
    else if (x + w < left)
        set(left, middle, x + w, y + h / V(2));
    else
        M(s, v::draw_connector) = false;
}

// The open: the window at the pointer and its six field widgets made from the event. A second
// open of an open window makes nothing.
QF_EVENT(ob_calendar_event_details, Other, 12) {
    qf::Event s(__func__, self, other);
    const V E = M(s, v::active_event);
    if (!Live(s, E) || AnyWidget(s)) return;
    // Stored times outside the day are brought into it once, so that the pickers match the block
    // and nothing is rewritten or planned until the user edits.
    const V t0 = DayMinute(Of(E, v::start_time)), t1 = DayMinute(Of(E, v::end_time));
    if (!(t0 == Of(E, v::start_time)) || !(t1 == Of(E, v::end_time))) {
        SetOf(E, v::start_time, t0);
        SetOf(E, v::end_time, t1);
        qf::Ctx in = s;
        for (qf::With w(in, E); w.next();) qf::CallScript(in, &qfl_Script_sc_update_event);
    }
    M(s, v::uninitiated) = false;
    M(s, v::w) = V(G(v::event_height_min)) * V(30) + V(50);
    M(s, v::x) = ClampX(s, MouseX(s));
    M(s, v::y) = ClampY(s, MouseY(s) + V(1));
    M(s, v::open) = true;
    const V colour = FieldOf(FieldOf(E, v::calendar, -4), v::color, G(v::accent));
    const bool readonly = days::True(FieldOf(E, v::readonly, false));
    const V rule = DaysRoom(s) ? V("draw_end") : V("");
    auto make = [&](const qf::Var& field, int object) {
        const V id = bi::instance_create_layer(s, 0, 0, "la_12", object);
        M(s, field) = id;
        SetOf(id, v::color_accent, colour);
        SetOf(id, v::readonly, readonly);
        if (DaysRoom(s)) SetOf(id, v::draw_rule, rule);
        return id;
    };
    const V ehm = G(v::event_height_max);
    const V title = make(v::title_id, ob_text_line);
    SetOf(title, v::w, V(M(s, v::w)) - V(20));
    SetOf(title, v::text_actual, Of(E, v::title));
    SetOf(title, v::text_initial, "Add title");
    SetOf(title, v::maximum_characters, 100);
    SetOf(title, v::active, !readonly);
    SetPicker(make(v::start_time_id, ob_time_picker), Of(E, v::start_time));
    SetPicker(make(v::end_time_id, ob_time_picker), Of(E, v::end_time));
    const MainFont font(s);
    const V allDay = make(v::all_day_id, ob_checkbox);
    SetOf(allDay, v::text, "All day");
    SetOf(allDay, v::value, Of(E, v::end_time) - Of(E, v::start_time) == V(1439));
    SetOf(allDay, v::w, ehm + V(10) + bi::string_width(s, "All day"));
    const V description = make(v::description_id, ob_text_multiline);
    SetOf(description, v::w, V(M(s, v::w)) - V(20));
    SetOf(description, v::text, Of(E, v::description));
    SetOf(description, v::text_initial, "Add description");
    const V kind = make(v::calendar_type_id, ob_checkbox);
    SetOf(kind, v::text, "No School");
    SetOf(kind, v::value, Of(E, v::calendar) == G(v::impactful_id));
    SetOf(kind, v::w, ehm + V(10) + bi::string_width(s, "No School"));
    User(s, 3);
    SetAlarm(s, 0, 1);
}

// The layout: the window's size from its widgets, kept inside the view, and the widgets placed.
QF_EVENT(ob_calendar_event_details, Other, 13) {
    qf::Event s(__func__, self, other);
    if (!AllWidgets(s)) return;
    const V H = G(v::event_height_max), mid = G(v::height_mid);
    const V title = W(s, v::title_id), description = W(s, v::description_id), start = W(s, v::start_time_id);
    const V end = W(s, v::end_time_id), allDay = W(s, v::all_day_id), kind = W(s, v::calendar_type_id);
    const bool picking = Of(start, v::mode) > V(0) || Of(end, v::mode) > V(0);
    const V clock = picking ? Of(start, v::h) + Of(start, v::h_gap) : V(0);
    M(s, v::w) = H * V(23);
    M(s, v::h) = mid + H * V(3) + V(25) + Of(description, v::h) + clock;
    const Bounds b = Vertical(s);
    if (V(M(s, v::y)) + V(M(s, v::h)) > b.bottom) M(s, v::y) = ClampY(s, MouseY(s) - V(M(s, v::y_offset)));
    M(s, v::y) = ClampY(s, M(s, v::y));
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w);
    const MainFont font(s);
    SetOf(title, v::x, x + V(5));
    SetOf(title, v::y, y + mid + V(5));
    SetOf(title, v::w, w - V(10));
    SetOf(start, v::x, x + Of(start, v::w_min) / V(2) + V(5));
    SetOf(start, v::y, Of(title, v::y) + Of(title, v::h) + V(5));
    SetOf(end, v::x, Of(start, v::x) + Of(start, v::w_min) + bi::string_width(s, Literal(" - ")));
    SetOf(end, v::y, Of(start, v::y));
    SetOf(allDay, v::w, H + V(5) + bi::string_width(s, Of(allDay, v::text)));
    SetOf(allDay, v::x, bi::floor(s, x + w - Of(allDay, v::w) - V(5)));
    SetOf(allDay, v::y, Of(start, v::y));
    SetOf(description, v::x, Of(title, v::x));
    SetOf(description, v::w, w - V(10));
    SetOf(description, v::y, Of(allDay, v::y) + Of(allDay, v::h) + V(5) + clock);
    SetOf(kind, v::x, Of(title, v::x));
    SetOf(kind, v::y, Of(description, v::y) + Of(description, v::h) + V(5));
}

// The delete: the row marked, the block destroyed, the view's refresh armed.
QF_EVENT(ob_calendar_event_details, Other, 14) {
    qf::Event s(__func__, self, other);
    const V E = M(s, v::active_event);
    if (!Live(s, E)) return;
    const bool neutral = Of(E, v::calendar) == G(v::neutral_id);
    const V room = CurrentRoom(s);
    const int view = room == V(RoomMonth) ? ob_month : room == V(RoomDays) ? ob_days : -1;
    if (view >= 0 && Exists(s, view)) {
        SetOf(V(view), v::only_redraw, neutral);
        SetAlarmOf(view, 10, 1);
    }
    V rows = Of(V(ob_persistent_events), v::calendar_event);
    const double index = Num(Of(E, v::calendar_event_index));
    if (index >= 0 && index < qf::Length(rows)) {
        V row = At(rows, int(index));
        qf::SetIndex(row, 0, -1);
    }
    bi::instance_destroy(s, E);
    M(s, v::active_event) = -4;
}

// [SECTION] Press, click and drag

QF_EVENT(ob_calendar_event_details, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (!Live(s, M(s, v::active_event)) || PointerInContextMenu(s)) return;
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    if (PointIn(MouseX(s), MouseY(s), x, y, w, h)) return;
    CloseFromUser(s);
}

QF_EVENT(ob_calendar_event_details, Other, 21) {
    qf::Event s(__func__, self, other);
    const V E = M(s, v::active_event);
    if (!Live(s, E) || !Is(M(s, v::open))) return;
    if (OnCloseBox(s)) {
        CloseFromUser(s);
        return;
    }
    if (!OnButton(s) || Refused(s, Of(E, v::calendar))) return;
    if (days::True(FieldOf(E, v::readonly, false))) {
        // The import: a copy in the user's own calendar, which the window goes on editing.
        for (const qf::Var* field : kWidgets)
            if (Live(s, M(s, *field))) SetOf(M(s, *field), v::readonly, false);
        const V to = Is(Of(W(s, v::calendar_type_id), v::value)) ? G(v::impactful_id) : G(v::neutral_id);
        if (!Live(s, to)) return;
        qf::Ctx in = s;
        for (qf::With w(in, to); w.next();)
            qf::CallScript(in, &qfl_Script_sc_ob_calendar_add_new, Of(E, v::start_date), Of(E, v::end_date),
                           Of(E, v::start_time), Of(E, v::end_time), Of(E, v::title), Of(E, v::description));
        const V copy = M(s, v::active_event);
        if (!Live(s, copy)) return;
        SetOf(copy, v::readonly, false);
        Recolour(s, copy);
        const V room = CurrentRoom(s);
        if (room == V(RoomDays) || room == V(RoomMonth)) APP_CALL(sc_ai_change, false, false);
        User(s, 1);
        return;
    }
    // The delete runs once: through the close for an event never edited.
    if (!Is(M(s, v::uninitiated))) User(s, 4);
    User(s, 0);
}

QF_EVENT(ob_calendar_event_details, Other, 23) {
    qf::Event s(__func__, self, other);
    if (!Showing(s) || !Exists(s, ob_gestures)) return;
    const V sx = Of(V(ob_gestures), v::start_pos_x), sy = Of(V(ob_gestures), v::start_pos_y);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), mid = G(v::height_mid);
    if (!(sx >= x && sx <= x + w - mid && sy >= y && sy <= y + mid)) return;
    M(s, v::dragging) = true;
    M(s, v::x_offset) = sx - x;
    M(s, v::y_offset) = sy - y;
}

QF_EVENT(ob_calendar_event_details, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::dragging)) || !Showing(s) || !AllWidgets(s)) return;
    M(s, v::x) = ClampX(s, MouseX(s) - V(M(s, v::x_offset)));
    M(s, v::y) = ClampY(s, MouseY(s) - V(M(s, v::y_offset)));
    User(s, 3);
    User(s, 1);
}

QF_EVENT(ob_calendar_event_details, Other, 25) {
    qf::Event s(__func__, self, other);
    M(s, v::dragging) = false;
}

// [SECTION] Drawing

QF_EVENT(ob_calendar_event_details, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V E = M(s, v::active_event);
    if (!Live(s, E)) return;
    const V K = FieldOf(E, v::calendar, -4);
    const bool calendarLive = Live(s, K);
    const V colour = FieldOf(K, v::color, G(v::accent));
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    const V mid = G(v::height_mid), ehm = G(v::event_height_max);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x, y, x + w, y + h, false);
    bi::draw_set_colour(s, colour);
    bi::draw_rectangle(s, x, y, x + w, y + mid, false);
    bi::draw_set_colour(s, G(v::accent));
    bi::draw_rectangle(s, x, y, x + w, y + h, true);
    if (Is(M(s, v::draw_connector)))
        bi::draw_line_width(s, M(s, v::draw_connector_x1), M(s, v::draw_connector_y1), M(s, v::draw_connector_x2),
                            M(s, v::draw_connector_y2), 3);
    const V ink = qf::CallScript(s, &qfl_Script_sc_text_color, colour);
    bi::draw_set_colour(s, ink);
    bi::draw_set_valign(s, 1);
    bi::draw_set_font(s, G(v::font_button));
    bi::draw_text(s, x + V(5), y + mid / V(2), FieldOf(K, v::name, Literal("")));
    bi::draw_set_font(s, G(v::font_main));
    bi::draw_set_valign(s, 0);
    if (OnCloseBox(s)) {
        bi::draw_set_colour(s, 200);
        bi::draw_rectangle(s, x + w - mid, y, x + w, y + mid, false);
        bi::draw_set_colour(s, ink);
    }
    const V q = mid / V(4);
    bi::draw_line_width(s, x + w - mid + q, y + q, x + w - q, y + mid - q, 2);
    bi::draw_line_width(s, x + w - q, y + q, x + w - mid + q, y + mid - q, 2);
    const V start = W(s, v::start_time_id);
    if (Live(s, start)) {
        bi::draw_set_colour(s, G(v::primary_inverse));
        bi::draw_text(s, Of(start, v::x) + Of(start, v::w_min), Of(start, v::y), Literal(" -"));
    }
    bi::draw_set_colour(s, 255);
    if (!(calendarLive && Refused(s, K)) && OnButton(s)) {
        bi::draw_set_alpha(s, G(v::alpha_highlight));
        bi::draw_rectangle(s, x + w - bi::string_width(s, Literal("Delete event")) - V(10), y + h - ehm, x + w, y + h,
                           false);
        bi::draw_set_alpha(s, 1);
    }
    const V T = days::True(FieldOf(E, v::readonly, false)) ? Literal("Import event") : Literal("Delete event");
    bi::draw_text(s, x + w - bi::string_width(s, T) - V(5), y + h - ehm, T);
}

// In the day and week room the window paints again above the views, as its widgets do.
QF_EVENT(ob_calendar_event_details, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (DaysRoom(s)) DrawAtEnd(s);
}
