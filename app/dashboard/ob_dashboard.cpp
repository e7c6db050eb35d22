// The dashboard's controller: the refresh button and its download, the page tabs and the page they
// open, the filter and day buttons of the pages, grade edits sent to the student, the title band
// above the panel, today's date in the top bar and the spinning loading and refresh icons.
#include "app/calendar/Calendar.h"
#include "app/dashboard/Panels.h"
#include "app/server/Replies.h"
#include "app/ui/TextMeasure.h"

#include <cmath>

using namespace app;
using app::dash::Live;

namespace {
struct Tab {
    const qf::Var* field;
    const char* caption;
    const char* page;
};
const Tab kTabs[] = {{&v::progress_button_id, "Progress", "progress"},
                     {&v::grades_button_id, "Grades", "grades"},
                     {&v::today_button_id, "Schedule", "today"},
                     {&v::assignments_button_id, "Assignments", "assignments"}};

// The chosen button in accent on no fill, the others in the primary colour on an accent fill.
void Recolour(const V& buttons, const V& chosen) {
    for (int i = 0; i < qf::Length(buttons); ++i) {
        const V button = At(buttons, i);
        const bool selected = button == chosen;
        SetOf(button, v::color, selected ? G(v::accent) : G(v::primary));
        SetOf(button, v::outline, selected ? V(-1) : G(v::accent));
        SetOf(button, v::color_background, selected ? V(-1) : G(v::accent));
    }
}

// A grade field's text as a grade: -1 when empty or not a number, else kept within 0..100;
// `kept` tells whether the text already says that grade.
double GradeOf(const std::string& text, bool& kept) {
    kept = true;
    if (text.empty()) return -1;
    char* end = nullptr;
    const double n = std::strtod(text.c_str(), &end);
    kept = end != text.c_str() && *end == '\0' && panels::Finite(n) && n >= 0 && n <= 100;
    if (!(end != text.c_str() && *end == '\0' && panels::Finite(n))) return -1;
    return std::fmin(100.0, std::fmax(0.0, n));
}

// One grade edit of the assignments page a step goes back to the student; the field and its box
// kept in step with each other. Runs with the panel as the current instance; true when an edit
// was sent.
bool GradeEdits(qf::Event& s) {
    const V fields = M(s, v::assignments_grade_id_array), boxes = M(s, v::assignments_completed_id_array);
    for (int i = 0; i < qf::Length(fields) && i < qf::Length(boxes); ++i) {
        const V g = At(fields, i), c = At(boxes, i);
        // A row never shown has no widgets yet.
        if (g == V(dash::kNoWidget) || !Live(s, g) || !Live(s, c)) continue;
        bool changed = false;
        if (Is(Of(g, v::change))) {
            changed = true;
            SetOf(g, v::change, false);
            SetOf(c, v::value, V(!Text(Of(g, v::text_actual)).empty()));
            SetOf(c, v::update, true);
        }
        if (Is(Of(c, v::change))) {
            changed = true;
            SetOf(c, v::change, false);
            SetOf(g, v::text_actual, Is(Of(c, v::value)) ? V("100") : V(""));
            SetOf(g, v::update, true);
        }
        if (!changed) continue;
        bool kept = true;
        const double grade = GradeOf(Text(Of(g, v::text_actual)), kept);
        // A mark above 100 is sent as 100, and the field shows what was sent.
        if (!kept) {
            SetOf(g, v::text_actual, grade < 0 ? V("") : bi::string(s, grade));
            SetOf(g, v::update, true);
            SetOf(c, v::value, V(grade >= 0));
            SetOf(c, v::update, true);
        }
        APP_CALL(sc_push_grade_to_student, Of(g, v::course_file), Of(g, v::course_event_index), grade,
                 Of(g, v::username_connected));
        V rows = M(s, v::assignments_array);
        V row = At(rows, i);
        if (row.kind() == VALUE_ARRAY) qf::SetIndex(row, 9, grade);
        M(s, v::update) = true;
        return true;
    }
    return false;
}

// The students of the teacher's local list that no record stands for yet, made as the offline
// refresh makes them; true when there was one.
bool LocalStudentsAdded(const qf::Ctx& c) {
    const V before = bi::instance_number(c, ob_student);
    Downloads_StudentsFromLocalList(c);
    return bi::instance_number(c, ob_student) != before;
}

// The title band of the assignments and today pages: the band from `left` to the room's right
// edge above every panel, and the centred title.
void TitleBand(qf::Event& s, const V& left, const V& title) {
    const V W = qf::BuiltinGet(s, v::room_width);
    qf::Ctx in = s;
    for (qf::With w(in, V(ob_surface_scrollable)); w.next();) {
        const V x = M(in, v::x), y = M(in, v::y), h = M(in, v::header_h);
        const V from = left.undefined() ? x : left;
        bi::draw_set_colour(s, M(in, v::color));
        bi::draw_rectangle(s, from, y - h, W, y, false);
        if (left.undefined() && M(in, v::scrollbar_id).get() == V(-4)) {
            const V right = x + M(in, v::w).get();
            bi::draw_line(s, right, y, right, y + M(in, v::h).get());
        }
        // The title in the theme's colour that reads best on the band's fill: on the accent the
        // light theme's background colour, as before, but not the dark theme's near black, which
        // could not be read there.
        bi::draw_set_colour(s, ReadableOn(M(in, v::color)));
        bi::draw_set_font(s, G(v::font_button_bold));
        bi::draw_set_halign(s, 1);
        bi::draw_set_valign(s, 1);
        bi::draw_text(s, bi::floor(s, x + (W - x) / V(2)), bi::floor(s, y - h / V(2)), title);
        bi::draw_set_halign(s, 0);
        bi::draw_set_valign(s, 0);
        bi::draw_set_font(s, G(v::font_main));
    }
}

V DayTitle(qf::Event& s, const V& shown) {
    const V today = G(v::today);
    if (shown == today) return "Today's Schedule";
    if (shown == bi::date_inc_day(s, today, 1)) return "Tomorrow's Schedule";
    if (shown == bi::date_inc_day(s, today, -1)) return "Yesterday's Schedule";
    return Cat(At(G(v::weekday), bi::date_get_weekday(s, shown).i32()), ", ", APP_CALL(sc_date_to_text, shown));
}

// Today's date in the top bar, in the longest of its three forms that fits before the view tabs.
void TopBarDate(qf::Event& s) {
    const V W = qf::BuiltinGet(s, v::room_width);
    const V panel(ob_calendar_course_selector);
    V left = 0;
    if (Exists(s, ob_calendar_course_selector)) {
        if (W >= G(v::calendar_course_selector_show_room_width))
            left = Of(panel, v::x) - V(5) + G(v::ob_calendar_course_selector_width) + V(15);
        const V menu = Of(panel, v::menu_id);
        if (Live(s, menu)) left = bi::max(s, left, Of(menu, v::x) + Of(menu, v::w) + V(5));
    }
    const V picker(ob_view_picker);
    if (!Exists(s, ob_view_picker)) return;
    const V space = Of(picker, v::x) - left;
    const V y = G(v::event_height_max) * V(2) + Of(picker, v::h_visual);
    const V now = bi::date_current_datetime(s);
    const int weekday = bi::date_get_weekday(s, now).i32(), month = bi::date_get_month(s, now).i32() - 1;
    const V tail = Cat(" ", bi::string(s, bi::date_get_day(s, now)), ", ", bi::string(s, bi::date_get_year(s, now)));
    const V forms[] = {Cat(At(G(v::weekday), weekday), ", ", At(G(v::month), month), tail),
                       Cat(At(G(v::weekday_3), weekday), ", ", At(G(v::month), month), tail),
                       Cat(At(G(v::weekday_3), weekday), ", ", At(G(v::month_3), month), tail)};
    bi::draw_set_colour(s, G(v::accent));
    bi::draw_set_valign(s, 1);
    bi::draw_set_halign(s, 0);
    bi::draw_set_font(s, G(v::font_button_bold));
    for (const V& text : forms)
        if (bi::string_width(s, text) <= space) {
            bi::draw_text(s, left, y, text);
            break;
        }
    bi::draw_set_font(s, G(v::font_main));
    bi::draw_set_valign(s, 0);
}
} // namespace

QF_EVENT(ob_dashboard, Create, 0) {
    qf::Event s(__func__, self, other);
    for (const Tab& tab : kTabs) M(s, *tab.field) = -4;
    for (const qf::Var* field :
         {&v::filter_buttons_array, &v::navigation_buttons_array, &v::progress_array, &v::today_array,
          &v::assignments_array, &v::courses_array, &v::list_of_buttons, &v::known_colors})
        M(s, *field) = qf::NewArray();
    APP_CALL(sc_rm_general_arrange_objects, V(ob_dashboard));
    M(s, pnv::calendar_course_selector_is_empty) = false;
    M(s, v::date_showing) = G(v::today);
    M(s, v::filter) = "";
    M(s, v::surface_scrollable_id) = -4;
    const V button = bi::instance_create_layer(s, 0, 0, "la_10", ob_button);
    const V side = G(v::event_height_max) * V(2);
    SetOf(button, v::w, side);
    SetOf(button, v::h, side);
    SetOf(button, v::image, true);
    SetOf(button, v::sprite, panels::kSpriteRefresh);
    SetOf(button, v::color, G(v::accent));
    M(s, v::refresh_id) = button;
    M(s, v::refresh) = false;
    M(s, pnv::refresh_wait) = 0;
    M(s, pnv::build_wait) = 0;
}

// Step: the refresh button; the spin while loading or refreshing (the page, filter and day
// buttons wait meanwhile); the first pressed page tab; the filter and day buttons; one grade edit.
QF_EVENT(ob_dashboard, Step, 0) {
    qf::Event s(__func__, self, other);
    const V refreshButton = M(s, v::refresh_id);
    if (Live(s, refreshButton) && Is(Of(refreshButton, v::pressed))) {
        SetOf(refreshButton, v::pressed, false);
        if (!Is(M(s, v::refresh))) {
            M(s, v::refresh) = true;
            M(s, pnv::refresh_wait) = 0;
            APP_CALL(sc_download_dashboard);
        }
    }
    // A download that never ends (no server, a lost reply) stops the spin after a while, and the
    // pages are built from the local files if no download built them.
    if (Is(M(s, v::refresh))) {
        const V waited = M(s, pnv::refresh_wait).get() + V(1);
        M(s, pnv::refresh_wait) = waited;
        if (waited >= V(panels::kRefreshGiveUpSteps)) {
            M(s, v::refresh) = false;
            // The students the teacher has as the offline refresh knows them, whom no answer made.
            if (LocalStudentsAdded(s)) bi::event_user(s, 0);
            APP_CALL(sc_notification_text, Literal(panels::kNoAnswerText));
        }
    }
    if (!Live(s, M(s, v::progress_button_id))) {
        const V waited = M(s, pnv::build_wait).get() + V(1);
        M(s, pnv::build_wait) = waited;
        if (waited == V(panels::kRefreshGiveUpSteps)) {
            LocalStudentsAdded(s);
            bi::event_user(s, 0);
            APP_CALL(sc_notification_text, Literal(panels::kNoAnswerText));
        }
    }
    const V panel = M(s, v::surface_scrollable_id);
    if (!Live(s, M(s, v::progress_button_id)) || Is(M(s, v::refresh))) {
        V angle = G(v::angle) + G(v::angle_increment);
        if (angle > V(365)) angle = angle - V(365);
        SetG(v::angle, angle);
    } else {
        SetG(v::angle, 0);
        V chosen = -4;
        for (const Tab& tab : kTabs) {
            const V button = M(s, *tab.field);
            if (!Live(s, button) || !Is(Of(button, v::pressed))) continue;
            SetOf(button, v::pressed, false);
            if (!Live(s, panel) || Of(panel, v::version) != V(tab.page)) {
                APP_CALL(sc_change_dashboard_view, tab.page);
                chosen = button;
            }
            break;
        }
        if (chosen != V(-4)) Recolour(M(s, v::list_of_buttons), chosen);
        const V now = M(s, v::surface_scrollable_id);
        V filter = -4;
        const V filters = M(s, v::filter_buttons_array);
        for (int i = 0; i < qf::Length(filters); ++i) {
            const V button = At(filters, i);
            if (!Live(s, button) || !Is(Of(button, v::pressed))) continue;
            SetOf(button, v::pressed, false);
            const V version = Of(button, v::version);
            if (M(s, v::filter).get() != version) SetOf(now, v::draw_y_offset, 0);
            M(s, v::filter) = version;
            SetOf(now, v::update, true);
            APP_CALL(sc_dashboard_assignments_button_titles);
            APP_CALL(sc_rm_dashboard_arrange_objects);
            filter = button;
        }
        if (filter != V(-4)) Recolour(M(s, v::filter_buttons_array), filter);
        const V days = M(s, v::navigation_buttons_array);
        for (int i = 0; i < qf::Length(days); ++i) {
            const V button = At(days, i);
            if (!Live(s, button) || !Is(Of(button, v::pressed))) continue;
            SetOf(button, v::pressed, false);
            const std::string version = Text(Of(button, v::version));
            if (version == "today") {
                if (M(s, v::date_showing).get() == G(v::today)) continue;
                M(s, v::date_showing) = G(v::today);
            } else if (version == "backward" || version == "forward") {
                // The whole day number of the day before or after: date_inc_day keeps the time of
                // day it was given and adds the half second the date built-ins add, and across a
                // change of the clocks it lands an hour off that day's number, where the course work
                // and events planned for the day would no longer be found on it.
                const V moved = bi::date_inc_day(s, M(s, v::date_showing), version == "forward" ? 1 : -1);
                M(s, v::date_showing) = WholeDayOf(s, moved);
            }
            if (!Live(s, now)) continue;
            SetOf(now, v::update, true);
            qf::Ctx in = s;
            for (qf::With w(in, now); w.next();) qf::CallScript(in, &qfl_Script_sc_dashboard_today_data);
        }
    }
    const V current = M(s, v::surface_scrollable_id);
    if (!Live(s, current)) return;
    bool graded = false;
    for (qf::With w(s, current); w.next();) graded = GradeEdits(s) || graded;
    // The filters' counts follow the grade at once (the rows shown stay until a filter is chosen).
    if (graded) dash::RecountFilterTitles(s, V(ob_dashboard));
}

// User event 0: the students' colours again; the page shown rebuilt, or the first time the page
// tabs, a placeholder panel and the information icon made and the "Schedule" tab pressed.
QF_EVENT(ob_dashboard, Other, 10) {
    qf::Event s(__func__, self, other);
    APP_CALL(sc_dashboard_known_colors);
    if (Live(s, M(s, v::progress_button_id))) {
        APP_CALL(sc_change_dashboard_view, Of(M(s, v::surface_scrollable_id), v::version));
        return;
    }
    bi::draw_set_font(s, G(v::font_button));
    V tabs = qf::NewArray();
    for (const Tab& tab : kTabs) {
        const V button = bi::instance_create_layer(s, 0, 0, "la_9", ob_button);
        SetOf(button, v::text, tab.caption);
        SetOf(button, v::w, bi::string_width(s, tab.caption) + G(v::event_height_max) * V(2));
        SetOf(button, v::color, G(v::accent));
        M(s, *tab.field) = button;
        qf::SetIndex(tabs, qf::Length(tabs), button);
    }
    M(s, v::list_of_buttons) = tabs;
    bi::draw_set_font(s, G(v::font_main));
    M(s, v::surface_scrollable_id) = bi::instance_create_layer(s, 0, 0, "la_9", ob_surface_scrollable);
    const V info = bi::instance_create_layer(s, 0, 0, "la_9", ob_info);
    SetOf(info, v::color, G(v::primary));
    M(s, v::dashboard_info_id) = info;
    SetOf(M(s, v::today_button_id), v::pressed, true);
}

// Draw: the title band of the assignments and today pages, today's date in the top bar and the
// loading icon until the pages are built.
QF_EVENT(ob_dashboard, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (Exists(s, ob_surface_scrollable)) {
        const std::string page = Text(Of(V(ob_surface_scrollable), v::version));
        if (page == "assignments") {
            TitleBand(s, V(), "Assignments & Marking");
        } else if (page == "today") {
            const V days = M(s, v::navigation_buttons_array);
            const V last = At(days, 2);
            if (qf::Length(days) > 2 && Live(s, last))
                TitleBand(s, Of(last, v::x) + Of(last, v::w), DayTitle(s, M(s, v::date_showing)));
        }
    }
    TopBarDate(s);
    if (!Live(s, M(s, v::progress_button_id)) && !Is(M(s, pnv::calendar_course_selector_is_empty))) {
        const V W = qf::BuiltinGet(s, v::room_width), H = qf::BuiltinGet(s, v::room_height);
        const V start = G(v::x_start);
        pnb::draw_sprite_ext(s, panels::kSpriteLoading, 0, start + (W - start) / V(2), H / V(2), 1, 1,
                             V(0) - G(v::angle), G(v::accent), 1);
    }
}

// Draw End: while a refresh lasts, the refresh icon turns over the button's own square.
QF_EVENT(ob_dashboard, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::refresh))) return;
    const V b = M(s, v::refresh_id);
    if (!Live(s, b)) return;
    const V x = Of(b, v::x), y = Of(b, v::y), w = Of(b, v::w), h = Of(b, v::h), sprite = Of(b, v::sprite);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x, y, x + w, y + h, false);
    pnb::draw_sprite_ext(s, sprite, -1, x + w / V(2), y + h / V(2), w / bi::sprite_get_width(s, sprite),
                         h / bi::sprite_get_height(s, sprite), V(0) - G(v::angle), Of(b, v::color), 1);
}
