// The month view's controller: six weeks of seven days from the Sunday on or before the first of
// the view date's month, its "Today", back and forward buttons and the wheel, the deferred refresh
// other objects request, and the grid's picture. The picture lives in one surface that is repainted
// only on `update`; an ordinary frame copies it and adds the hover patch and the selected-day frame.
//
// Sections:
//   Create, Destroy, Clean Up, Step and the alarms: the grid's state and the deferred refresh
//   The wheel (Mouse 60 and 61): a month back or forward
//   The picture: the surface kept and painted again on `update` (Draw 72)
//   The press and release (Mouse 53 and 56), the click on the grid and drags across days
//   (Other 21, 23, 24)
//   The bars made to agree with the event store (Other 10)
//   Draw: the picture copied, the hover patch and the selected-day frame
#include "app/month/Month.h"

#include "app/scheduler/Scheduler.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Layout.h"
#include "app/ui/Widget.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

using namespace app;

namespace {
constexpr int kGrey = 8421504; // the day numbers of the neighbouring months

V ViewDate() {
    return Of(V(ob_persistent), v::view_date);
}

// Whether both sizes of the picture give a surface: below one pixel there is nothing to paint.
bool PictureFits(const qf::Ctx& c) {
    const double w = Num(M(c, v::w)), h = Num(M(c, v::h)), t = Num(M(c, v::header_h));
    return std::floor(w) >= 1 && std::floor(t + h) >= 1;
}

void FreeGrid(const qf::Ctx& c, const qf::Var& field) {
    const V grid = M(c, field);
    if (grid != V(-1) && Is(bi::ds_exists(c, grid, 5))) bi::ds_grid_destroy(c, grid);
    M(c, field) = -1;
}

// What the view owns; each handle is -1 once freed, so a second call frees nothing twice.
void FreeOwned(const qf::Ctx& c) {
    FreeSurface(c);
    M(c, v::surface) = -1;
    FreeGrid(c, v::event_list);
    FreeGrid(c, v::month_calendar_grid);
}

// Bars and courses come from the account's data: before it is loaded there is nothing to place,
// and the scheduler has nothing to read.
bool HasEventStore(const qf::Ctx& c) {
    return Exists(c, ob_persistent_events);
}

void CloseDayWindow(qf::Event& s) {
    M(s, v::show_more) = -1;
    for (qf::With w(s, V(ob_month_day_window)); w.next();) bi::event_user(s, 0);
}

// The plan made on entering the room, or once the account's data has come. Whatever changed a
// course saved it then, so the courses are saved again only when this plan moved their work (on a
// new day, say): a visit of the month view alone writes and uploads no course file.
void FirstPlan(qf::Event& s) {
    const std::vector<V> before = sched::PlanOutputs(s);
    {
        // Put back as it was, also when the pass ends in a script error.
        struct Held {
            bool was = sched::HoldSave;
            Held() { sched::HoldSave = true; }
            ~Held() { sched::HoldSave = was; }
        } held;
        APP_CALL(sc_ai_change, true, true);
    }
    if (sched::PlanOutputs(s) != before) sched::SaveCourses(s);
}

// The new range after a change of the view date: the day window closes, the bars are made again
// and the scheduler runs.
void Rebuild(qf::Event& s) {
    CloseDayWindow(s);
    M(s, v::update) = true;
    if (!HasEventStore(s)) return;
    bi::event_user(s, 0);
    APP_CALL(sc_ai_change, false, false);
}

// One month back or forward; a step that would leave the days the view file keeps does nothing.
void ChangeMonth(qf::Event& s, int months, bool wheel) {
    const V moved = month::StepMonth(s, ViewDate(), months);
    if (moved.undefined()) return;
    SetOf(V(ob_persistent), v::view_date, moved);
    M(s, v::view_start_date) = month::ShownStart(s, moved);
    Rebuild(s);
    if (wheel) SetAlarm(s, 9, 1);
    APP_CALL(sc_save_view);
}

// Whether the pointer is over the open drop-down of the text menu bar.
bool OverToolbarMenu(const qf::Ctx& c) {
    if (!Exists(c, ob_toolbar_text)) return false;
    const V bar(ob_toolbar_text);
    const V open = Of(bar, v::selected_1);
    if (open == V(-1)) return false;
    const V x = Of(bar, v::xx2), y = Of(bar, v::y), h = Of(bar, v::h);
    const V widths = Of(bar, v::w2), menus = Of(bar, v::menu);
    const int k = open.i32();
    if (k < 0 || k >= qf::Length(widths) || k >= qf::Length(menus)) return false;
    const V rows = V(qf::Length(At(menus, k)));
    return PointIn(MouseX(c), MouseY(c), x, y + h, At(widths, k), h * (rows - V(1)));
}

void Wheel(qf::Event& s, int months) {
    if (DialogOpen(s)) return;
    const V mx = MouseX(s), my = MouseY(s), e = G(v::event_height_max);
    if (Is(G(v::calendar_course_selector_show)) && Exists(s, ob_calendar_course_selector)) {
        const V left = Of(V(ob_calendar_course_selector), v::x) - V(5);
        const V width = G(v::ob_calendar_course_selector_width) + V(10);
        if (PointIn(mx, my, left, e, width, RoomHeight(s) - e)) return;
    }
    if (!PointIn(mx, my, M(s, v::x), M(s, v::y), M(s, v::w), M(s, v::h))) return;
    if (month::AnyPopup(s)) return;
    ChangeMonth(s, months, true);
}

V NewButton(qf::Event& s) {
    return bi::instance_create_layer(s, V(M(s, v::x)) + V(M(s, v::w)), M(s, v::y), "la_10", ob_button);
}

// The overflow label's form: 0 "+n more", 1 "+n", 2 "n", by the width of a cell in the current font.
int LabelForm(const qf::Ctx& c, const V& column) {
    const V room = column - V(2) * G(v::event_height_max);
    if (!(bi::string_width(c, Literal("+00 more")) > room)) return 0;
    return bi::string_width(c, Literal("+00")) > room ? 2 : 1;
}
V Label(const qf::Ctx& c, int form, const V& count) {
    const V n = bi::string(c, count);
    if (form == 2) return n;
    return form == 1 ? Literal("+") + n : Literal("+") + n + Literal(" more");
}
bool CrowdedCell(const qf::Ctx& c, int cell) {
    return At(M(c, v::calendar_fill), cell) >= bi::power(c, 2, M(c, v::items_max_shown));
}
// The day's fill at which it is crowded: a row past those shown is taken.
V CrowdedFill(const qf::Ctx& c) {
    return bi::power(c, 2, M(c, v::items_max_shown));
}
} // namespace

QF_EVENT(ob_month, Create, 0) {
    qf::Event s(__func__, self, other);
    const V e = G(v::event_height_max);
    M(s, v::header_h) = e * V(2.5);
    M(s, v::w) = 950;
    M(s, v::h) = 750;
    M(s, v::x) = 10;
    M(s, v::y) = e + V(M(s, v::header_h));
    M(s, v::surface) = -1;
    M(s, v::update) = true;
    M(s, v::view_start_date) = month::ShownStart(s, ViewDate());
    M(s, v::items_max_shown) = bi::floor(s, (V(M(s, v::h)) / V(6) - e) / (G(v::event_height_min) + V(2)));
    M(s, v::event_list) = bi::ds_grid_create(s, 2, 420);
    M(s, v::month_calendar_grid) = bi::ds_grid_create(s, G(v::items_max), 42);
    M(s, v::show_day_selection) = true;
    M(s, v::mouse_still_down) = false;
    M(s, v::original_date) = 0;
    V fill = qf::NewArray(), overflow = qf::NewArray();
    for (int i = 0; i < 42; ++i) {
        qf::SetIndex(fill, i, 0);
        qf::SetIndex(overflow, i, 0);
    }
    M(s, v::calendar_fill) = fill;
    M(s, v::calendar_overflow_count) = overflow;
    M(s, v::event_counter) = 0;
    M(s, v::dragging) = -1;
    M(s, v::show_more) = -1;
    M(s, v::only_redraw) = false;
    const V me = SelfId(s);
    for (int popup : {ob_calendar_event_details, ob_course_event_details})
        for (qf::With w(s, V(popup)); w.next();) {
            M(s, v::object) = me;
            M(s, v::object_window) = ob_month_day_window;
        }
    for (qf::With w(s, V(ob_calendar_course_selector)); w.next();) M(s, v::object) = me;

    const V accent = G(v::accent);
    const V today = NewButton(s);
    SetOf(today, v::text, "Today");
    bi::draw_set_font(s, G(v::font_button));
    SetOf(today, v::w, bi::string_width(s, Of(today, v::text)) + e * V(2));
    bi::draw_set_font(s, G(v::font_main));
    SetOf(today, v::h, e * V(2));
    SetOf(today, v::color, accent);
    SetOf(today, v::font, G(v::font_button_bold));
    M(s, v::today_id) = today;
    const std::pair<const qf::Var*, int> arrows[] = {{&v::back_id, 4}, {&v::forward_id, 12}};
    for (const auto& [field, sprite] : arrows) {
        const V button = NewButton(s);
        SetOf(button, v::w, e * V(2));
        SetOf(button, v::h, Of(button, v::w));
        SetOf(button, v::image, true);
        SetOf(button, v::sprite, sprite);
        SetOf(button, v::color, accent);
        M(s, *field) = button;
    }
    APP_CALL(sc_rm_calendar_month_arrange_objects);
    if (!HasEventStore(s)) return;
    bi::event_user(s, 0);
    FirstPlan(s);
}

QF_EVENT(ob_month, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeOwned(s);
}

// The room ends without Destroy events: what the view owns is freed here instead.
QF_EVENT(ob_month, CleanUp, 0) {
    qf::Event s(__func__, self, other);
    FreeOwned(s);
}

namespace {
void StepButtons(qf::Event& s) {
    if (DialogOpen(s) || OverToolbarMenu(s)) return;
    const V today = M(s, v::today_id);
    if (Live(s, today) && Is(Of(today, v::pressed))) {
        SetOf(today, v::pressed, false);
        SetAlarm(s, 9, G(v::show_day_selection_time));
        M(s, v::show_day_selection) = true;
        SetOf(V(ob_persistent), v::view_date, G(v::today));
        const V was = M(s, v::view_start_date);
        M(s, v::view_start_date) = month::ShownStart(s, G(v::today));
        if (M(s, v::view_start_date).get() != was) Rebuild(s);
        APP_CALL(sc_save_view);
    }
    const std::pair<const qf::Var*, int> steps[] = {{&v::back_id, -1}, {&v::forward_id, 1}};
    for (const auto& [field, months] : steps) {
        const V button = M(s, *field);
        if (!Live(s, button) || !Is(Of(button, v::pressed))) continue;
        SetOf(button, v::pressed, false);
        SetAlarm(s, 9, 1);
        ChangeMonth(s, months, false);
    }
}
} // namespace

// The buttons, then the reading the bars' and items' hover tests go by, taken after any rebuild
// the buttons made.
QF_EVENT(ob_month, Step, 0) {
    qf::Event s(__func__, self, other);
    StepButtons(s);
    month::NoteHoverFrame(s);
    month::TestHovers(s);
}

QF_EVENT(ob_month, Alarm, 9) {
    qf::Event s(__func__, self, other);
    M(s, v::show_day_selection) = false;
}

QF_EVENT(ob_month, Alarm, 10) {
    qf::Event s(__func__, self, other);
    if (!HasEventStore(s)) return;
    month::LayOut(s, Is(M(s, v::only_redraw)));
}

QF_EVENT(ob_month, Mouse, 60) {
    qf::Event s(__func__, self, other);
    Wheel(s, -1);
}

QF_EVENT(ob_month, Mouse, 61) {
    qf::Event s(__func__, self, other);
    Wheel(s, 1);
}

namespace {
// Surface upkeep every frame; the picture is painted again only on `update`. Whether it was.
bool PaintPicture(qf::Event& s) {
    if (!PictureFits(s)) return Is(M(s, v::update));
    const V W = M(s, v::w), H = M(s, v::h), T = M(s, v::header_h);
    const V surface = M(s, v::surface);
    if (Is(bi::surface_exists(s, surface))) {
        if (bi::surface_get_width(s, surface) != bi::floor(s, W) ||
            bi::surface_get_height(s, surface) != bi::floor(s, T + H)) {
            bi::surface_resize(s, surface, W, T + H);
            M(s, v::update) = true;
        }
    } else {
        M(s, v::surface) = bi::surface_create(s, W, T + H);
        M(s, v::update) = true;
    }
    if (!Is(M(s, v::update))) return false;

    const V C = W / V(7), R = H / V(6), E = G(v::event_height_max);
    const V ink = G(v::primary_inverse), accent = G(v::accent);
    bi::surface_set_target(s, M(s, v::surface));
    bi::draw_clear(s, G(v::primary));

    // Days off: 45-degree lines 10 pixels apart down the column, cut to the grid band.
    bi::draw_set_colour(s, accent);
    bi::draw_set_alpha(s, bi::clamp(s, G(v::alpha_highlight) * V(5), 0, 1));
    const V off = G(v::weekday_off_default);
    const double top = Num(T), bottom = Num(T + H), col = Num(C);
    for (int i = 0; i < 7; ++i) {
        if (!Is(At(off, i))) continue;
        for (double j = top; j < bottom + col; j += 10) {
            double x1 = col * (i + 1), y1 = j - col, x2 = col * i, y2 = j;
            if (y1 < top) x1 -= top - y1, y1 = top;
            if (y2 > bottom) x2 += y2 - bottom, y2 = bottom;
            bi::draw_line(s, x1, y1, x2, y2);
        }
    }
    bi::draw_set_alpha(s, 1);
    bi::draw_set_halign(s, 0);
    bi::draw_set_colour(s, ink);
    for (int i = 1; i <= 6; ++i) bi::draw_line(s, W * V(i) / V(7), T, W * V(i) / V(7), T + H);
    for (int i = 1; i <= 5; ++i) bi::draw_line(s, 0, T + H * V(i) / V(6), W, T + H * V(i) / V(6));

    const V start = M(s, v::view_start_date);
    const double d = Num(G(v::today) - start);
    const int todayCell = d >= 0 && d < 42 ? static_cast<int>(d) : -1;
    if (todayCell >= 0 && V(todayCell) == V(d)) {
        const V cx = C * V(todayCell % 7), cy = T + R * V(todayCell / 7);
        bi::draw_set_colour(s, accent);
        bi::draw_triangle(s, cx, cy, cx + V(2) * E, cy, cx, cy + V(2) * E, false);
    }

    // Day numbers and overflow labels, in the main font and top-aligned whatever came before.
    bi::draw_set_font(s, G(v::font_main));
    bi::draw_set_valign(s, 0);
    const int form = LabelForm(s, C);
    const V shownMonth = bi::date_get_month(s, ViewDate());
    const V overflow = M(s, v::calendar_overflow_count), fill = M(s, v::calendar_fill), crowded = CrowdedFill(s);
    for (int i = 0; i < 42; ++i) {
        const V day = start + V(i);
        V colour = bi::date_get_month(s, day) == shownMonth ? ink : V(kGrey);
        if (V(i) == G(v::today) - start) colour = qf::CallScript(s, &qfl_Script_sc_text_color, accent);
        bi::draw_set_colour(s, colour);
        const V left = C * V(i % 7), cellTop = T + R * V(i / 7);
        bi::draw_text(s, left + V(3), cellTop, bi::string(s, month::DayOfMonth(s, day)));
        if (!(At(fill, i) >= crowded)) continue;
        bi::draw_set_halign(s, 1);
        bi::draw_set_colour(s, G(v::blue));
        bi::draw_text(s, bi::floor(s, left + C / V(2)), bi::floor(s, cellTop), Label(s, form, At(overflow, i)));
        bi::draw_set_halign(s, 0);
    }

    // The month title right of the forward button, as long a form as fits before the view tabs.
    bi::draw_set_colour(s, accent);
    bi::draw_set_valign(s, 1);
    bi::draw_set_font(s, G(v::font_button_bold));
    bi::draw_set_halign(s, 0);
    const V forward = M(s, v::forward_id);
    if (Live(s, forward)) {
        const V x = M(s, v::x);
        const V left = bi::floor(s, Of(forward, v::x) - x + Of(forward, v::w) + V(5));
        const V space = FieldOr(s, ob_view_picker, v::x, RoomWidth(s)) - x - left;
        const V view = ViewDate();
        const int m = bi::date_get_month(s, view).i32() - 1;
        const V year = Literal(" ") + bi::string(s, bi::date_get_year(s, view));
        const V full = At(G(v::month), m), brief = At(G(v::month_3), m);
        for (const V& title : {full + year, brief + year, brief}) {
            if (bi::string_width(s, title) > space) continue;
            bi::draw_text(s, left, bi::floor(s, Of(forward, v::y) - M(s, v::y) + T + Of(forward, v::h) / V(2)), title);
            break;
        }
    }

    bi::draw_set_font(s, G(v::font_main));
    bi::draw_set_valign(s, 0);
    bi::draw_set_halign(s, 1);
    bi::draw_set_colour(s, ink);
    const V names = bi::string_width(s, At(G(v::weekday), 3)) <= C ? G(v::weekday) : G(v::weekday_3);
    for (int i = 0; i < 7; ++i) bi::draw_text(s, W * (V(i) + V(0.5)) / V(7), bi::floor(s, T - E), At(names, i));
    bi::surface_reset_target(s);
    return true;
}
} // namespace

// The picture, then the bars and items into it: those that ask, or all when it was painted anew.
QF_EVENT(ob_month, Draw, 72) {
    qf::Event s(__func__, self, other);
    const bool repaint = PaintPicture(s);
    month::PaintInto(s, repaint);
}

// The picture, the bold label of a crowded day under the pointer, and the selected day's frame.
namespace {
// The cell under a point: the column kept to the last one and the cell to the last one, with no
// lower bound (a point left of or above the grid gives a cell below 0).
int CellOf(const qf::Ctx& c, const V& px, const V& py) {
    const double col = std::floor(Num((px - M(c, v::x)) / (M(c, v::w) / V(7))));
    const double row = std::floor(Num((py - M(c, v::y)) / (M(c, v::h) / V(6))));
    const double cell = std::min(std::min(col, 6.0) + row * 7, 41.0);
    return std::isfinite(cell) ? static_cast<int>(std::max(cell, -1e6)) : 41;
}
bool InBox(const V& px, const V& py, const V& target) {
    return PointIn(px, py, Of(target, v::x), Of(target, v::y), Of(target, v::w), Of(target, v::h));
}
bool WindowShown(const qf::Ctx& c) {
    return Exists(c, ob_month_day_window) && Is(Of(V(ob_month_day_window), v::visible));
}

// The day window opened on a crowded day: over the day's column, as high as the day's rows,
// kept inside the grid, and filled with the day's items. The scheduler runs once for all of them.
void OpenDayWindow(qf::Event& s, int day, const V& px, const V& py) {
    M(s, v::show_more) = day;
    const V x = M(s, v::x), y = M(s, v::y), C = M(s, v::w) / V(7), R = M(s, v::h) / V(6);
    const double fill = Num(At(M(s, v::calendar_fill), day));
    const double rows = fill >= 1 ? std::floor(std::log2(fill)) + 1 : 0;
    const V h = V(rows) * (G(v::event_height_min) + V(2)) + G(v::event_height_max) + V(30);
    const V top = y + bi::floor(s, (py - y) / R) * R - G(v::height_mid) + V(7);
    const double lowest = Num(y + M(s, v::h) - h);
    for (qf::With w(s, V(ob_month_day_window)); w.next();) {
        qf::BuiltinSet(s, v::visible, true);
        M(s, v::x) = x + bi::floor(s, (px - x) / C) * C - V(5);
        M(s, v::w) = C + V(10);
        M(s, v::y_start) = top;
        M(s, v::h) = h;
        M(s, v::y) = std::min(lowest, std::max(Num(y), Num(top)));
    }
    for (qf::With w(s, V(ob_month_day_window)); w.next();) {
        M(s, v::title) = month::DayOfMonth(s, Of(V(ob_month), v::view_start_date) + V(day));
        M(s, v::color) = G(v::accent);
    }
    bi::instance_destroy(s, ob_month_calendar_event_day_window);
    for (qf::With w(s, V(ob_month_calendar_event)); w.next();) bi::event_user(s, 0);
    std::vector<V> items;
    for (qf::With w(s, V(ob_month_course_event)); w.next();) items.push_back(SelfId(s));
    for (const V& item : items)
        if (Live(s, item))
            for (qf::With w(s, item); w.next();) bi::event_user(s, 0);
    APP_CALL(sc_ai_change, false, false);
}

// Whether a point lies on a bar piece shown in the grid or in the day window.
bool OnBar(qf::Event& s, const V& px, const V& py) {
    const V month(ob_month);
    const V shown = M(s, v::items_max_shown);
    qf::Ctx c = s;
    for (qf::With w(c, V(ob_month_calendar_event)); w.next();) {
        const bool copy = qf::BuiltinGet(c, v::object_index) == V(ob_month_calendar_event_day_window);
        const V calendar = M(c, v::calendar);
        if (!month::LiveCalendar(c, calendar)) continue;
        V ox = Of(month, v::x), oy = Of(month, v::y) - Of(month, v::header_h);
        if (copy) {
            M(c, v::day_window_y_offset) = month::WindowField(c, v::y) - month::WindowField(c, v::y_start);
            ox = 0, oy = 0;
        }
        const V pieces = M(c, v::draw_array), height = Of(calendar, v::event_height);
        const bool barsOnly = Is(Of(calendar, v::bars_only));
        for (int k = 0; k < qf::Length(pieces); ++k) {
            const V p = At(pieces, k);
            if (qf::Length(p) < 8 || At(p, 0) == V(-1)) continue;
            if (!copy && At(p, 5) + V(barsOnly ? 0 : 1) >= shown) continue;
            const V width = At(p, 2) - (Is(At(p, 4)) ? V(0) : V(M(c, v::indent)));
            if (PointIn(px, py, ox + At(p, 0), oy + At(p, 1) + M(c, v::day_window_y_offset), width, height))
                return true;
        }
    }
    return false;
}

bool OnItem(qf::Event& s, const V& px, const V& py) {
    const V month(ob_month);
    const V shown = M(s, v::items_max_shown), open = M(s, v::show_more), start = M(s, v::view_start_date);
    qf::Ctx c = s;
    for (qf::With w(c, V(ob_month_course_event)); w.next();) {
        const V course = M(c, v::course);
        if (!Live(c, course)) continue;
        if (M(c, v::draw_order) + V(Is(Of(course, v::bars_only)) ? 0 : 1) >= shown) continue;
        const bool windowed = open != V(-1) && M(c, v::start_date) - start == open;
        const double offset = windowed ? month::WindowField(c, v::y) - month::WindowField(c, v::y_start) : 0;
        const V left = Of(month, v::x) + M(c, v::draw_x);
        const V top = Of(month, v::y) - Of(month, v::header_h) + M(c, v::draw_y) + V(offset);
        if (PointIn(px, py, left, top, M(c, v::w).get() - M(c, v::indent).get(), Of(course, v::event_height)))
            return true;
    }
    return false;
}

// A new whole-day event where the click landed, in the calendar the account may fill.
void NewEvent(qf::Event& s, const V& px, const V& py) {
    if (Is(Of(V(ob_persistent), v::ban_create_new_event))) return;
    const V accounts = G(v::accounts);
    const V account = qf::Length(accounts) > 0 ? At(accounts, 0) : V();
    const bool student = qf::Length(account) > 2 && Is(At(account, 2)) && !Is(G(v::loaded_student_from_teacher));
    const V permissions = G(v::permissions);
    auto allowed = [&](int k) { return qf::Length(permissions) > k && Is(At(permissions, k)); };
    if (student && !allowed(5) && !allowed(6)) return;
    const bool neutral = !student || allowed(6);
    const V calendar = neutral ? G(v::neutral_id) : G(v::impactful_id);
    if (month::AnyPopup(s)) return;
    if (!PointIn(px, py, M(s, v::x), M(s, v::y), M(s, v::w), M(s, v::h))) return;
    const V start = M(s, v::view_start_date);
    V date = start + V(CellOf(s, px, py));
    if (WindowShown(s) && InBox(px, py, V(ob_month_day_window))) {
        if (py <= Of(V(ob_month_day_window), v::y) + G(v::height_mid)) return;
        date = start + M(s, v::show_more);
    }
    const int cell = Num(date - start) >= 0 ? static_cast<int>(Num(date - start)) : -1;
    if (cell < 0 || cell >= 42) return;
    const double fill = Num(At(M(s, v::calendar_fill), cell));
    const int full = G(v::items_max_click).i32();
    if (std::isfinite(fill) && full >= 0 && full < 53 && (static_cast<std::uint64_t>(fill) >> full & 1)) return;
    if (OnBar(s, px, py) || OnItem(s, px, py)) return;
    if (!month::LiveCalendar(s, calendar)) return;
    qf::Ctx c = s;
    for (qf::With w(c, calendar); w.next();) qf::CallScript(c, &qfl_Script_sc_ob_calendar_add_new, date);
    M(s, v::mouse_still_down) = true;
    month::LayOut(s, neutral);
}
} // namespace

QF_EVENT(ob_month, Mouse, 53) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 9, 1);
}

// A release ends the new event's stretch, and any drag of a course item: a drag whose item was
// not made again must not pass to an item never pressed.
QF_EVENT(ob_month, Mouse, 56) {
    qf::Event s(__func__, self, other);
    M(s, v::mouse_still_down) = false;
    SetG(v::course_drag, qf::NewArray());
}

// A click on the grid: the overflow label of a crowded day opens its day window, any other click
// closes it, and a click on a free spot of a day makes a new event there.
QF_EVENT(ob_month, Other, 21) {
    qf::Event s(__func__, self, other);
    const V g(ob_gestures);
    const bool inDrag = Of(g, v::event) == V(2);
    const V px = inDrag ? Of(g, v::start_pos_x) : MouseX(s), py = inDrag ? Of(g, v::start_pos_y) : MouseY(s);
    const bool shown = WindowShown(s);
    const bool kept =
        shown &&
        (InBox(px, py, V(ob_month_day_window)) ||
         (Live(s, Of(V(ob_calendar_event_details), v::active_event)) && InBox(px, py, V(ob_calendar_event_details))) ||
         (Live(s, Of(V(ob_course_event_details), v::active_event)) && InBox(px, py, V(ob_course_event_details))));
    if (!kept && PointIn(px, py, M(s, v::x), M(s, v::y), M(s, v::w), M(s, v::h))) {
        M(s, v::show_more) = -1;
        const int day = CellOf(s, px, py);
        const V E = G(v::event_height_max);
        if (day >= 0 && CrowdedCell(s, day)) {
            const V cx = M(s, v::x) + M(s, v::w) / V(7) * V(day % 7) + M(s, v::w) / V(14);
            const V cy = M(s, v::y) + M(s, v::h) / V(6) * V(day / 7);
            if (PointIn(px, py, cx - V(3) * E, cy, V(6) * E, E) && !month::AnyPopup(s))
                return OpenDayWindow(s, day, px, py);
        }
        for (qf::With w(s, V(ob_month_day_window)); w.next();) bi::event_user(s, 0);
    }
    NewEvent(s, px, py);
}

// A drag across days: the click at the press point makes the event, whose start day is kept.
QF_EVENT(ob_month, Other, 23) {
    qf::Event s(__func__, self, other);
    bi::event_user(s, 11);
    const V made = Of(V(ob_calendar_event_details), v::active_event);
    M(s, v::original_date) = Live(s, made) ? Of(made, v::start_date) : V(-1);
}

QF_EVENT(ob_month, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::mouse_still_down)) || M(s, v::original_date) == V(-1)) return;
    const V px = MouseX(s), py = MouseY(s), start = M(s, v::view_start_date);
    V date = start + V(CellOf(s, px, py));
    if (WindowShown(s) && InBox(px, py, V(ob_month_day_window))) {
        if (py <= Of(V(ob_month_day_window), v::y) + G(v::height_mid)) return;
        date = start + M(s, v::show_more);
    }
    const V bar = Of(V(ob_calendar_event_details), v::active_event);
    if (!Live(s, bar)) return;
    const V from = M(s, v::original_date);
    SetOf(bar, v::start_date, date < from ? date : from);
    SetOf(bar, v::end_date, date > from ? date : from);
    month::LayOut(s, Of(bar, v::calendar) == G(v::neutral_id));
}

// The bars of the 42 days made to agree with the event store: what the bars hold goes back into
// their rows first, bars out of view or of hidden calendars go, each row in view gets its one bar,
// and the scheduler then lays the month out.
QF_EVENT(ob_month, Other, 10) {
    qf::Event s(__func__, self, other);
    if (!HasEventStore(s)) return;
    const V store(ob_persistent_events);
    static const qf::Var* const kSlots[] = {&v::start_date,  &v::end_date, &v::start_time, &v::end_time, &v::title,
                                            &v::description, &v::calendar, &v::recover,    &v::save};
    V rows = Of(store, v::calendar_event);
    const V start = M(s, v::view_start_date), end = start + V(42);
    {
        qf::Ctx c = s;
        for (qf::With w(c, V(ob_month_calendar_event)); w.next();) {
            if (qf::BuiltinGet(c, v::object_index) != V(ob_month_calendar_event)) continue;
            const double index = Num(M(c, v::calendar_event_index));
            if (!(index >= 0 && index < qf::Length(rows))) continue;
            if (month::UsableRow(c, At(rows, static_cast<int>(index)))) qf::CallScript(c, &qfl_Script_sc_update_event);
        }
    }
    // A bar whose row cannot be shown any more goes with the others out of view.
    auto shown = [&](const qf::Ctx& c, const V& first, const V& last, const V& calendar) {
        return first != V(-1) && month::LiveCalendar(c, calendar) && Is(Of(calendar, v::show)) && first < end &&
               last >= start;
    };
    {
        qf::Ctx c = s;
        for (qf::With w(c, V(ob_month_calendar_event)); w.next();) {
            const double index = Num(M(c, v::calendar_event_index));
            const bool rowGone =
                !(index >= 0 && index < qf::Length(rows)) || !month::UsableRow(c, At(rows, static_cast<int>(index)));
            if (rowGone || !shown(c, M(c, v::start_date), M(c, v::end_date), M(c, v::calendar)))
                bi::instance_destroy(c);
        }
    }
    // Each row's bar, found once for all rows: the first grid bar that names the row.
    std::unordered_map<int, V> bars;
    {
        qf::Ctx c = s;
        for (qf::With w(c, V(ob_month_calendar_event)); w.next();) {
            if (qf::BuiltinGet(c, v::object_index) != V(ob_month_calendar_event)) continue;
            bars.emplace(M(c, v::calendar_event_index).get().i32(), SelfId(c));
        }
    }
    const V accounts = G(v::accounts);
    const V account = qf::Length(accounts) > 0 ? At(accounts, 0) : V();
    const bool student = qf::Length(account) > 2 && Is(At(account, 2)) && !Is(G(v::loaded_student_from_teacher));
    const V permissions = G(v::permissions);
    auto allowed = [&](int k) { return qf::Length(permissions) > k && Is(At(permissions, k)); };
    for (int i = 0; i < qf::Length(rows = Of(store, v::calendar_event)); ++i) {
        const V row = At(rows, i);
        if (!month::UsableRow(s, row) || !shown(s, At(row, 0), At(row, 1), At(row, 6))) continue;
        auto found = bars.find(i);
        const V bar =
            found != bars.end() ? found->second : bi::instance_create_layer(s, 0, 0, "la_10", ob_month_calendar_event);
        for (int k = 0; k < 9; ++k) SetOf(bar, *kSlots[k], At(row, k));
        if (!Is(At(row, 8))) SetOf(bar, v::readonly, true);
        SetOf(bar, v::calendar_event_index, i);
        const V calendar = At(row, 6);
        const V unique = Of(calendar, v::unique_id);
        const bool impactful = unique == Literal("impactful");
        if (impactful && student && !allowed(5)) SetOf(bar, v::readonly, true);
        if (!impactful && unique == Literal("neutral") && student && !allowed(6)) SetOf(bar, v::readonly, true);
        if (!impactful && Is(Of(calendar, v::google))) SetOf(bar, v::readonly, true);
    }
    if (Is(Of(store, v::uninitiated))) {
        SetOf(store, v::uninitiated, false);
        FirstPlan(s);
    } else {
        APP_CALL(sc_ai_change, false, false);
    }
}

QF_EVENT(ob_month, Draw, 0) {
    qf::Event s(__func__, self, other);
    // A repaint may have moved bars and items after their hover tests of this frame: they test
    // again in the next.
    if (Is(M(s, v::update))) month::HoverMoved();
    if (!PictureFits(s) || !Is(bi::surface_exists(s, M(s, v::surface)))) {
        M(s, v::update) = false;
        return;
    }
    const V x = M(s, v::x), y = M(s, v::y), W = M(s, v::w), H = M(s, v::h), T = M(s, v::header_h);
    const V C = W / V(7), R = H / V(6), E = G(v::event_height_max);
    bi::draw_surface(s, M(s, v::surface), x, y - T);
    bi::draw_set_font(s, G(v::font_main));
    bi::draw_set_valign(s, 0);
    // The label's form is measured only for a crowded day under the pointer. Only a day whose
    // label band holds the pointer shows the patch: the bands in plain numbers, a pixel wider all
    // round, leave the few days worth the exact test; the fill of a crowded day is found for those.
    int form = -1;
    const V mx = MouseX(s), my = MouseY(s), fill = M(s, v::calendar_fill);
    V crowded;
    bool crowdedKnown = false;
    const double px = Num(mx), py = Num(my), left0 = Num(x + W / V(14)), top0 = Num(y), col = Num(C), row = Num(R);
    const double reach = Num(V(3) * E) + 1, band = Num(E) + 1;
    for (int i = 0; i < 42; ++i) {
        const double dx = px - (left0 + col * (i % 7)), dy = py - (top0 + row * (i / 7));
        if (!(std::fabs(dx) <= reach && dy >= -1 && dy <= band)) continue;
        if (!crowdedKnown) crowded = CrowdedFill(s), crowdedKnown = true;
        if (!(At(fill, i) >= crowded)) continue;
        const V cx = x + C * V(i % 7) + W / V(14), top = y + R * V(i / 7);
        if (!PointIn(mx, my, cx - V(3) * E, top, V(6) * E, E)) continue;
        if (form < 0) form = LabelForm(s, C);
        bi::draw_set_halign(s, 1);
        bi::draw_set_font(s, G(v::font_main_bold));
        bi::draw_set_colour(s, G(v::primary));
        bi::draw_rectangle(s, cx - V(3) * E, top + V(2), cx + V(3) * E, top + E - V(3), false);
        bi::draw_set_colour(s, G(v::blue));
        bi::draw_text(s, bi::floor(s, cx), bi::floor(s, top), Label(s, form, At(M(s, v::calendar_overflow_count), i)));
        bi::draw_set_font(s, G(v::font_main));
        bi::draw_set_halign(s, 0);
    }
    if (Is(M(s, v::show_day_selection))) {
        const double d = std::floor(Num(ViewDate() - M(s, v::view_start_date)));
        if (d >= 0 && d < 42) {
            const int cell = static_cast<int>(d);
            const V left = x + C * V(cell % 7), top = y + R * V(cell / 7);
            bi::draw_set_colour(s, G(v::accent));
            for (int k = -1; k <= 1; ++k)
                bi::draw_rectangle(s, left - V(k), top - V(k), left + C + V(k), top + R + V(k), true);
        }
    }
    M(s, v::update) = false;
}
