// The day and week view's controller (room 4): the number of days shown and the first of them, its
// two panels and its header row of buttons, range toggles and the due-dates checkbox; the title in
// the longest form that fits; paging by the buttons and the wheel; the header's drawing.
#include "app/calendar/Calendar.h"
#include "app/calendar/DayView.h"
#include "app/month/Month.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Widget.h"

#include <string>
#include <vector>

#include <algorithm>
#include <cmath>

using namespace app;

namespace {
bool OneDay(const qf::Ctx& c) {
    return V(M(c, v::days)) == V(1);
}
V Measured(const qf::Ctx& c, const V& text) {
    bi::draw_set_font(c, G(v::font_button));
    const V width = bi::string_width(c, text);
    bi::draw_set_font(c, G(v::font_main));
    return width;
}
// A header button on "la_10" at the header band's right end; the layout places it.
V NewButton(const qf::Ctx& c) {
    return bi::instance_create_layer(c, V(M(c, v::x)) + V(M(c, v::w)), M(c, v::y), "la_10", ob_button);
}
V TextButton(const qf::Ctx& c, const char* text) {
    const V e = G(v::event_height_max);
    V id = NewButton(c);
    SetOf(id, v::text, text);
    SetOf(id, v::w, Measured(c, text) + e * V(2));
    SetOf(id, v::h, e * V(2));
    SetOf(id, v::color, G(v::accent));
    SetOf(id, v::font, G(v::font_button_bold));
    return id;
}
V ArrowButton(const qf::Ctx& c, int sprite) {
    const V e = G(v::event_height_max);
    V id = NewButton(c);
    SetOf(id, v::w, e * V(2));
    SetOf(id, v::h, e * V(2));
    SetOf(id, v::image, true);
    SetOf(id, v::sprite, sprite);
    SetOf(id, v::color, G(v::accent));
    return id;
}

// A field of a widget the controller made, 0 when it is gone.
V WidgetField(const qf::Ctx& c, const V& id, const qf::Var& field) {
    return Is(bi::instance_exists(c, id)) ? Of(id, field) : V(0);
}
// Reads and clears a button's or checkbox's flag.
bool Take(const qf::Ctx& c, const V& id, const qf::Var& flag) {
    if (!Is(bi::instance_exists(c, id)) || !days::True(Of(id, flag))) return false;
    SetOf(id, flag, false);
    return true;
}

void SetStart(const qf::Ctx& c) {
    M(c, v::view_start_date) =
        days::FirstShownDay(c, Of(V(ob_persistent), v::view_date), days::ShownDays(M(c, v::days)));
}
// Both panels redraw from the top and the course work is placed again. The header row was laid
// out for the last page's title: a new page whose title is another text lays the row out again,
// so that the checkbox and the range toggles that follow the title never stand on it.
void Refresh(const qf::Ctx& c) {
    const V title = M(c, v::days_title);
    bi::event_user(c, 0);
    if (V(M(c, v::days_title)) != title) qf::CallScript(c, &qfl_Script_sc_rm_calendar_days_arrange_objects);
    for (int panel : {ob_days_top, ob_days_bottom}) {
        if (!Exists(c, panel)) continue;
        SetOf(V(panel), v::update, true);
        SetOf(V(panel), v::draw_y_offset, 0);
    }
    qf::CallScript(c, &qfl_Script_sc_ai_change, false, false);
}
// One page back (-1) or forward (+1) by the buttons; false for a page out of the dates the view
// file keeps (from 1970, whose days before it no date built-in composes, to 2999).
bool Page(const qf::Ctx& c, int direction) {
    V persistent(ob_persistent);
    const V date = days::Anchor(Of(persistent, v::view_date));
    const V to = bi::date_inc_day(c, date, V(direction) * V(M(c, v::days)));
    if (!(Num(to) >= month::kFirstDay && Num(to) <= month::kLastDay)) return false;
    SetAlarmOf(ob_days_top, 9, 1);
    SetOf(persistent, v::view_date, to);
    SetStart(c);
    return true;
}

// The range toggles' look: the chosen one filled, the other outlined.
void ToggleLook(const V& chosen, const V& other) {
    SetOf(chosen, v::color, G(v::accent));
    SetOf(chosen, v::outline, -1);
    SetOf(chosen, v::color_background, -1);
    SetOf(other, v::color, G(v::primary));
    SetOf(other, v::outline, G(v::accent));
    SetOf(other, v::color_background, G(v::accent));
}
void ChooseRange(const qf::Ctx& c, const char* type, const V& chosen, const V& other, const V& span) {
    SetG(v::day_display_type, type);
    if (Is(bi::instance_exists(c, chosen)) && Is(bi::instance_exists(c, other))) ToggleLook(chosen, other);
    if (Exists(c, ob_days_top)) {
        V top(ob_days_top);
        SetOf(top, v::update, true);
        SetOf(top, v::minute_w, Of(top, v::w) / span);
    }
    qf::CallScript(c, &qfl_Script_sc_ai_change, false, false);
}

// Whether the pointer lies in the drop-down of an open menu of the text menu bar.
bool InOpenMenu(const qf::Ctx& c) {
    if (!Exists(c, ob_toolbar_text)) return false;
    V bar(ob_toolbar_text);
    const V selected = Of(bar, v::selected_1);
    if (selected == V(-1)) return false;
    const double k = Num(selected);
    const V widths = Of(bar, v::w2), menus = Of(bar, v::menu);
    if (!(k >= 0 && k < qf::Length(widths) && k < qf::Length(menus))) return false;
    const int i = static_cast<int>(k);
    const V mx = MouseX(c), my = MouseY(c), left = Of(bar, v::xx2), top = Of(bar, v::y) + Of(bar, v::h);
    const V bottom = top + Of(bar, v::h) * V(qf::Length(At(menus, i)) - 1);
    return mx >= left && mx <= left + At(widths, i) && my >= top && my <= bottom;
}

// A student changes "Only show due dates" only with permission 9; teachers always may.
bool MayChooseDueDates() {
    return !days::Restricted() || days::Flag(v::permissions, 9);
}

// The wheel's page: only over the view's body, where no panel scrolls instead and no event is open.
void Wheel(const qf::Ctx& c, int direction) {
    if (DialogOpen(c) || !Exists(c, ob_days_top) || !Exists(c, ob_days_bottom)) return;
    const V mx = MouseX(c), my = MouseY(c);
    if (days::True(G(v::calendar_course_selector_show)) && Exists(c, ob_calendar_course_selector)) {
        const V left = Of(V(ob_calendar_course_selector), v::x) - V(5);
        if (mx >= left && mx <= left + G(v::ob_calendar_course_selector_width) + V(10) &&
            my >= G(v::event_height_max) && my <= qf::BuiltinGet(c, v::room_height))
            return;
    }
    V top(ob_days_top), bottom(ob_days_bottom);
    const V tx = Of(top, v::x), ty = Of(top, v::y), th = Of(top, v::h);
    if (!(mx >= tx && mx <= tx + Of(top, v::w) && my >= ty && my <= Of(bottom, v::y) + Of(bottom, v::h))) return;
    for (const V& panel : {top, bottom}) {
        const V py = Of(panel, v::y), ph = Of(panel, v::h);
        if (Of(panel, v::surface_total_h) > ph && my >= py && my <= py + ph) return;
    }
    if (Exists(c, ob_calendar_event_details) &&
        Is(bi::instance_exists(c, Of(V(ob_calendar_event_details), v::active_event))))
        return;
    if (!Page(c, direction)) return;
    Refresh(c);
    qf::Ctx in = c;
    for (qf::With w(in, top); w.next();) bi::event_user(in, 0);
    qf::CallScript(c, &qfl_Script_sc_save_view);
}

// The label of hour i on the axis (0 to 24): 12AM, 9AM, 12PM, 3PM. Each is made once.
V HourLabel(int i) {
    static const char* const kLabels[] = {"12AM", "1AM",  "2AM",  "3AM",  "4AM",  "5AM",  "6AM", "7AM", "8AM",
                                          "9AM",  "10AM", "11AM", "12PM", "1PM",  "2PM",  "3PM", "4PM", "5PM",
                                          "6PM",  "7PM",  "8PM",  "9PM",  "10PM", "11PM", "12AM"};
    const int k = std::clamp(i, 0, 24);
    if (KeptHeadersOff()) return V(kLabels[k]); // a new text at every Draw, as before
    static const V* made[25] = {};
    if (!made[k]) made[k] = &Literal(kLabels[k]);
    return *made[k];
}
} // namespace

QF_EVENT(ob_days, Create, 0) {
    qf::Event s(__func__, self, other);
    const int shown = days::ShownDays(Of(V(ob_persistent), v::days));
    M(s, v::days) = shown;
    M(s, v::w) = 950;
    M(s, v::h) = G(v::event_height_max);
    M(s, v::days_title) = "";
    M(s, v::days_title_key) = -1;
    M(s, v::days_title_forms) = -1;
    M(s, v::day_numbers) = -1;
    M(s, v::day_numbers_key) = -1;
    M(s, v::only_redraw) = false;
    M(s, v::event_list) = bi::ds_grid_create(s, 2, 1);
    M(s, v::work_list) = bi::ds_grid_create(s, 3, 0);
    M(s, v::month_calendar_grid) = bi::ds_grid_create(s, G(v::items_max), 42);
    M(s, v::calendar_fill) = 0;
    SetStart(s);
    bi::instance_create_layer(s, 0, 0, "la_9", ob_days_bottom);
    bi::instance_create_layer(s, 0, 0, "la_9", ob_days_top);
    const V id = SelfId(s);
    for (qf::With w(s, V(ob_calendar_course_selector)); w.next();) M(s, v::object) = id;
    M(s, v::today_id) = TextButton(s, "Today");
    M(s, v::back_id) = ArrowButton(s, 4);
    M(s, v::forward_id) = ArrowButton(s, 12);
    if (shown == 1) {
        const V school = TextButton(s, "School"), hours = TextButton(s, "24 hours");
        M(s, v::toggle_school_id) = school;
        M(s, v::toggle_24_id) = hours;
        V type = G(v::day_display_type);
        const bool inSchool = type.kind() == VALUE_STRING && std::string(type.text()) == "school";
        SetOf(inSchool ? school : hours, v::pressed, true);
    }
    const V e = G(v::event_height_max);
    V due = bi::instance_create_layer(s, V(M(s, v::x)) + V(M(s, v::w)), M(s, v::y), "la_10", ob_checkbox);
    SetOf(due, v::text, "Only show due dates");
    SetOf(due, v::h, e * V(2) - V(10));
    SetOf(due, v::w, Measured(s, "Only show due dates") + Of(due, v::h) + V(5));
    SetOf(due, v::color, G(v::accent));
    SetOf(due, v::color_accent, G(v::accent));
    SetOf(due, v::font, G(v::font_button));
    SetOf(due, v::value, G(v::only_due_dates_in_day_view));
    M(s, v::only_due_dates_id) = due;
    APP_CALL(sc_rm_calendar_days_arrange_objects);
    bi::draw_set_font(s, G(v::font_main));
}

QF_EVENT(ob_days, Destroy, 0) {
    qf::Event s(__func__, self, other);
    for (const qf::Var* grid : {&v::event_list, &v::work_list, &v::month_calendar_grid})
        if (Is(bi::ds_exists(s, M(s, *grid), 5))) bi::ds_grid_destroy(s, M(s, *grid));
}

// The deferred refresh the event pop-up asks for: the layout alone for a neutral event, else the
// whole schedule.
QF_EVENT(ob_days, Alarm, 10) {
    qf::Event s(__func__, self, other);
    if (days::True(M(s, v::only_redraw)))
        APP_CALL(sc_ob_day_process_drawing);
    else
        APP_CALL(sc_ai_change, true, true);
}

QF_EVENT(ob_days, Step, 0) {
    qf::Event s(__func__, self, other);
    // Presses stay pending under a dialog or an open menu, and are acted on once it has gone.
    if (DialogOpen(s) || InOpenMenu(s)) return;
    if (Take(s, M(s, v::today_id), v::pressed)) {
        SetAlarmOf(ob_days_top, 9, G(v::show_day_selection_time));
        if (Exists(s, ob_days_top)) SetOf(V(ob_days_top), v::show_day_selection, true);
        SetOf(V(ob_persistent), v::view_date, G(v::today));
        const V before = M(s, v::view_start_date);
        SetStart(s);
        if (V(M(s, v::view_start_date)) != before) Refresh(s);
        APP_CALL(sc_save_view);
    }
    for (int direction : {-1, 1}) {
        if (!Take(s, M(s, direction < 0 ? v::back_id : v::forward_id), v::pressed)) continue;
        if (!Page(s, direction)) continue;
        Refresh(s);
        APP_CALL(sc_save_view);
    }
    if (OneDay(s)) {
        const V school = M(s, v::toggle_school_id), hours = M(s, v::toggle_24_id);
        if (Take(s, school, v::pressed)) {
            const V start = G(v::school_start_time_default), end = G(v::school_end_time_default);
            // A school day of no length draws on the whole day's scale.
            const V span = end > start ? end - start : V(1440);
            ChooseRange(s, "school", school, hours, span);
        }
        if (Take(s, hours, v::pressed)) ChooseRange(s, "24", hours, school, V(M(s, v::days)) * V(1440));
    }
    const V due = M(s, v::only_due_dates_id);
    if (Take(s, due, v::change)) {
        if (MayChooseDueDates()) {
            SetG(v::only_due_dates_in_day_view, Of(due, v::value));
            APP_CALL(sc_ai_change, false, false);
        } else {
            SetOf(due, v::value, !Is(Of(due, v::value)));
        }
    }
}

// The title: the longest form that fits between the forward button and the view tabs.
QF_EVENT(ob_days, Other, 10) {
    qf::Event s(__func__, self, other);
    const V S = M(s, v::view_start_date);
    if (!std::isfinite(Num(S))) {
        M(s, v::days_title) = Literal("");
        M(s, v::days_title_key) = -1;
        return;
    }
    const V E = S + V(M(s, v::days)) - V(1);
    V reserved = WidgetField(s, M(s, v::only_due_dates_id), v::w);
    const bool oneDay = OneDay(s);
    if (oneDay) {
        const V zoom(KeptWidth(s, G(v::font_button), "Zoom:"));
        reserved = reserved + (zoom + V(5) + WidgetField(s, M(s, v::toggle_school_id), v::w) +
                               WidgetField(s, M(s, v::toggle_24_id), v::w) + V(15));
    }
    const V forward = M(s, v::forward_id);
    const V right = Exists(s, ob_view_picker) ? Of(V(ob_view_picker), v::x) : qf::BuiltinGet(s, v::room_width);
    const V room = right - (WidgetField(s, forward, v::x) + WidgetField(s, forward, v::w) + reserved);
    // The header draws every frame and the layouts run at every resize: the forms are joined
    // again only when the days or the names change, and chosen again only when the room for them
    // changes too, so that neither a still frame nor a resize makes a new text. The key holds
    // what the forms were made from, then the room they were chosen for.
    V key = M(s, v::days_title_key);
    const V inputs[] = {
        S, M(s, v::days), G(v::font_button_bold), G(v::month), G(v::weekday), G(v::month_3), G(v::weekday_3), room};
    constexpr int kInputs = sizeof inputs / sizeof inputs[0], kRoom = kInputs - 1;
    const bool kept = qf::Length(key) == kInputs && qf::Length(M(s, v::days_title_forms)) > 0;
    bool sameForms = kept;
    for (int i = 0; sameForms && i < kRoom; ++i) sameForms = At(key, i) == inputs[i];
    if (sameForms && At(key, kRoom) == room) return;
    if (!kept) {
        key = qf::NewArray();
        M(s, v::days_title_key) = key;
    }
    for (int i = 0; i < kInputs; ++i) qf::SetIndex(key, i, inputs[i]);
    if (!sameForms) {
        auto name = [&](const qf::Var& list, const V& index) { return sched::Slot(G(list), index.i32()); };
        // The first week of 1970 starts in December 1969.
        const DateFields first = FieldsOf(s, S), last = FieldsOf(s, E);
        const V moS = first.month - V(1), moE = last.month - V(1);
        const V dyS = bi::string(s, first.day), dyE = bi::string(s, last.day);
        const V wd = first.weekday;
        V endMonth = name(v::month, moE) + V(" ");
        if (name(v::month, moS) + V(" ") == endMonth) endMonth = "";
        std::vector<V> forms;
        if (oneDay) {
            const V day = name(v::weekday, wd) + V(", "), day3 = name(v::weekday_3, wd) + V(", ");
            const V month = name(v::month, moS) + V(" ") + dyS, month3 = name(v::month_3, moS) + V(" ") + dyS;
            forms = {day + month + V(", ") + bi::string(s, first.year), day + month, day + month3, day3 + month3};
        } else {
            const V to = V(" - ") + endMonth + dyE, year = V(", ") + bi::string(s, last.year);
            const V from = name(v::month, moS) + V(" ") + dyS, from3 = name(v::month_3, moS) + V(" ") + dyS;
            forms = {from + to + year, from3 + to + year, from3 + to};
        }
        V made = qf::NewArray();
        for (std::size_t i = 0; i < forms.size(); ++i) qf::SetIndex(made, static_cast<int>(i), forms[i]);
        M(s, v::days_title_forms) = made;
    }
    // Only the choice measures, in the title's font; the font current before comes back after.
    const V font = bi::draw_get_font(s);
    bi::draw_set_font(s, G(v::font_button_bold));
    const V forms = M(s, v::days_title_forms);
    for (int i = 0; i < qf::Length(forms); ++i) {
        const V form = At(forms, i);
        M(s, v::days_title) = form;
        if (!(room < bi::string_width(s, form) + V(15))) break;
    }
    bi::draw_set_font(s, font);
}

// The header: the title beside the forward button, and along the bottom the hour labels of the
// one-day view or the week's day names and dates.
QF_EVENT(ob_days, Draw, 0) {
    qf::Event s(__func__, self, other);
    bi::event_user(s, 0);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h), e = G(v::event_height_max);
    const V forward = M(s, v::forward_id);
    bi::draw_set_colour(s, G(v::accent));
    bi::draw_set_halign(s, 0);
    bi::draw_set_valign(s, 1);
    bi::draw_set_font(s, G(v::font_button_bold));
    if (Is(bi::instance_exists(s, forward)))
        bi::draw_text(s, bi::floor(s, Of(forward, v::x) + Of(forward, v::w) + V(5)),
                      bi::floor(s, Of(forward, v::y) + Of(forward, v::h) / V(2)), M(s, v::days_title));
    bi::draw_set_font(s, G(v::font_main));
    bi::draw_set_valign(s, 0);
    bi::draw_set_colour(s, G(v::primary_inverse));
    const V labelY = y + h - e * V(2), tickY = y + h - e;
    if (OneDay(s)) {
        const days::Axis axis = days::TimeAxis();
        const double startHour = axis.start / 60, endHour = axis.end / 60, hours = endHour - startHour;
        const double width = Num(w), hourW = width / hours;
        // The spacing is measured on the widest label: "12PM" is not the widest in every font
        // (in the planner's own, the AM labels are wider), and labels spaced by a narrower one run
        // into each other ("10AM11AM12PM") just above the width that thins them out.
        double L = 0;
        for (const char* label : {"12PM", "12AM", "10AM", "11AM"})
            L = std::max(L, KeptWidth(s, G(v::font_main), label));
        int step = 1;
        if (V(L + 4) > V(hourW)) {
            step = 2;
            if (V(L + 4) > V(width / (hours / 2))) step = 3;
        }
        const int first = static_cast<int>(std::ceil(startHour)), last = static_cast<int>(std::floor(endHour));
        // The labels first and then their ticks, all in the one colour (where a label and its tick
        // meet, either over the other gives the same pixel): a line drawn between two texts ends
        // the batch of texts and begins another, two more draws on the device for every hour.
        V ticks[25];
        int n = 0;
        for (int i = first; i <= last; i += step) {
            if ((i == first + step || i == last - step) && V(1.5 * L + 4) > V(hourW)) continue;
            bi::draw_set_halign(s, V(double(i)) == V(startHour) ? 0 : V(double(i)) == V(endHour) ? 2 : 1);
            const V X = x + V(hourW * (i - startHour));
            bi::draw_text(s, X, labelY, HourLabel(i));
            // An axis of more than a day (a school day read from a bad file) draws the rest at once.
            if (KeptHeadersOff() || n == 25)
                bi::draw_line(s, X, tickY, X, y + h);
            else
                ticks[n++] = X;
        }
        for (int k = 0; k < n; ++k) bi::draw_line(s, ticks[k], tickY, ticks[k], y + h);
    } else {
        bi::draw_set_halign(s, 1);
        const V colW = w / V(M(s, v::days));
        // The days' names and dates are kept with the first day, the day count and the list of
        // names they were made for: the name of day i at 2i, its date at 2i + 1.
        const V start = M(s, v::view_start_date), count = M(s, v::days), names = G(v::weekday);
        const V key = M(s, v::day_numbers_key);
        if (!(qf::Length(key) == 3 && At(key, 0) == start && At(key, 1) == count && At(key, 2).kind() == names.kind() &&
              At(key, 2) == names)) {
            V labels = qf::NewArray();
            for (int i = 0; i < Num(count); ++i) {
                const DateFields day = FieldsOf(s, start + V(i));
                qf::SetIndex(labels, 2 * i, sched::Slot(names, day.weekday.i32()));
                qf::SetIndex(labels, 2 * i + 1, bi::string(s, day.day));
            }
            M(s, v::day_numbers) = labels;
            V made = qf::NewArray();
            qf::SetIndex(made, 0, start);
            qf::SetIndex(made, 1, count);
            qf::SetIndex(made, 2, names);
            M(s, v::day_numbers_key) = made;
        }
        const V labels = M(s, v::day_numbers);
        for (int i = 0; i < Num(count); ++i) {
            const V cx = x + colW * V(i) + colW / V(2);
            const V name =
                KeptHeadersOff() ? sched::Slot(names, FieldsOf(s, start + V(i)).weekday.i32()) : At(labels, 2 * i);
            bi::draw_text(s, cx, labelY, name);
            bi::draw_text(s, cx, tickY, At(labels, 2 * i + 1));
        }
    }
    bi::draw_set_halign(s, 0);
}

QF_EVENT(ob_days, Mouse, 60) {
    qf::Event s(__func__, self, other);
    Wheel(s, -1);
}

QF_EVENT(ob_days, Mouse, 61) {
    qf::Event s(__func__, self, other);
    Wheel(s, 1);
}
