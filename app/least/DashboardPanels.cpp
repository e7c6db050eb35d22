// Least form of the dashboard controller and its scrolling panel (until the dashboard panels are
// built): the controller's records, its first page and its page rebuilds, the step that answers
// its buttons and grade widgets; the panel's records, its surface rendered by the drawer of its
// kind, its surface, header and hover text on screen, and what it owns freed when it goes.
#include "app/dashboard/Dashboard.h"
#include "app/least/Widgets.h"

using namespace app;
using app::dash::Live;

namespace {
qf::Var push_grade{"sc_push_grade_to_student"};

// The drawing script of a panel kind; none for a kind without one.
CompiledScript Drawer(const std::string& kind) {
    if (kind == "progress") return &qfl_Script_sc_draw_dashboard_progress;
    if (kind == "grades") return &qfl_Script_sc_draw_dashboard_grades;
    if (kind == "today") return &qfl_Script_sc_draw_dashboard_today;
    if (kind == "assignments") return &qfl_Script_sc_draw_dashboard_assignments;
    if (kind == "todo") return &qfl_Script_sc_draw_dashboard_todo;
    if (kind == "sharewithstudents") return &qfl_Script_sc_draw_course_sharewithstudents;
    return nullptr;
}

// A grade edit of row k written back: to the student (when the accounts can push it) and to the
// row's entry.
void PushGrade(qf::Event& s, const V& panel, const V& field, int k) {
    V text = Of(field, v::text_actual);
    V grade = Text(text).empty() ? V(-1) : bi::real(s, text);
    if (Is(bi::variable_global_exists(s, "sc_push_grade_to_student")))
        qf::CallMethod(s, G(push_grade), Of(field, v::course_file), Of(field, v::course_event_index), grade,
                       Of(field, v::username_connected));
    V entry = At(Of(panel, v::assignments_array), k);
    if (entry.kind() == VALUE_ARRAY) qf::SetIndex(entry, 9, grade);
    SetOf(panel, v::update, true);
}
} // namespace

QF_EVENT(ob_dashboard, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::refresh) = false;
    M(s, v::filter) = "";
    M(s, v::surface_scrollable_id) = -4;
    for (const qf::Var* field : {&v::filter_buttons_array, &v::navigation_buttons_array, &v::known_colors,
                                 &v::progress_array, &v::assignments_array, &v::courses_array})
        M(s, *field) = qf::NewArray();
    M(s, v::date_showing) = G(v::today);
    M(s, v::refresh_id) = NewButton(s, "Refresh", G(v::height_mid));
    M(s, v::w) = qf::BuiltinGet(s, v::room_width);
    M(s, v::h) = qf::BuiltinGet(s, v::room_height);
}

// User event 0: the students' colours again; the page rebuilt, or the first time the page tabs,
// the panel and the information icon made and the "Schedule" tab pressed.
QF_EVENT(ob_dashboard, Other, 10) {
    qf::Event s(__func__, self, other);
    APP_CALL(sc_dashboard_known_colors);
    if (Live(s, M(s, v::progress_button_id))) {
        APP_CALL(sc_change_dashboard_view, Of(M(s, v::surface_scrollable_id), v::version));
        return;
    }
    V tabs = qf::NewArray();
    const char* captions[] = {"Progress", "Grades", "Schedule", "Assignments"};
    for (int i = 0; i < 4; ++i) qf::SetIndex(tabs, i, NewButton(s, captions[i], G(v::default_button_width) * V(2)));
    M(s, v::list_of_buttons) = tabs;
    M(s, v::progress_button_id) = At(tabs, 0);
    M(s, v::grades_button_id) = At(tabs, 1);
    M(s, v::today_button_id) = At(tabs, 2);
    M(s, v::assignments_button_id) = At(tabs, 3);
    M(s, v::surface_scrollable_id) = bi::instance_create_layer(s, 0, 0, "la_9", ob_surface_scrollable);
    M(s, v::dashboard_info_id) = bi::instance_create_layer(s, 0, 0, "la_10", ob_info);
    SetOf(M(s, v::today_button_id), v::pressed, true);
    APP_CALL(sc_rm_dashboard_arrange_objects);
}

// Step: a pressed tab builds its page; a filter button applies its filter; a navigation button
// moves the shown day; one grade edit a step goes back to its student.
QF_EVENT(ob_dashboard, Step, 0) {
    qf::Event s(__func__, self, other);
    const std::pair<const qf::Var*, const char*> tabs[] = {{&v::progress_button_id, "progress"},
                                                           {&v::grades_button_id, "grades"},
                                                           {&v::today_button_id, "today"},
                                                           {&v::assignments_button_id, "assignments"}};
    for (const auto& [field, page] : tabs) {
        V tab = M(s, *field);
        if (!Live(s, tab) || !Is(Of(tab, v::pressed))) continue;
        SetOf(tab, v::pressed, false);
        if (Of(M(s, v::surface_scrollable_id), v::version) != V(page)) APP_CALL(sc_change_dashboard_view, page);
    }
    V panel = M(s, v::surface_scrollable_id);
    if (!Live(s, panel)) return;
    V filters = M(s, v::filter_buttons_array);
    for (int i = 0; i < qf::Length(filters); ++i) {
        V button = At(filters, i);
        if (!Live(s, button) || !Is(Of(button, v::pressed))) continue;
        SetOf(button, v::pressed, false);
        if (M(s, v::filter).get() != Of(button, v::version)) SetOf(panel, v::draw_y_offset, 0);
        M(s, v::filter) = Of(button, v::version);
        SetOf(panel, v::update, true);
        APP_CALL(sc_dashboard_assignments_button_titles);
        APP_CALL(sc_rm_dashboard_arrange_objects);
    }
    V navigation = M(s, v::navigation_buttons_array);
    for (int i = 0; i < qf::Length(navigation); ++i) {
        V button = At(navigation, i);
        if (!Live(s, button) || !Is(Of(button, v::pressed))) continue;
        SetOf(button, v::pressed, false);
        const std::string version = Text(Of(button, v::version));
        if (version == "today") {
            if (M(s, v::date_showing).get() == G(v::today)) continue;
            M(s, v::date_showing) = G(v::today);
        } else {
            M(s, v::date_showing) = bi::date_inc_day(s, M(s, v::date_showing), version == "backward" ? -1 : 1);
        }
        SetOf(panel, v::update, true);
        for (qf::With w(s, panel); w.next();) APP_CALL(sc_dashboard_today_data);
    }
    V fields = Of(panel, v::assignments_grade_id_array), boxes = Of(panel, v::assignments_completed_id_array);
    for (int k = 0; k < qf::Length(fields) && k < qf::Length(boxes); ++k) {
        V field = At(fields, k), box = At(boxes, k);
        if (!Live(s, field) || !Live(s, box)) continue;
        if (Is(Of(field, v::change))) {
            SetOf(field, v::change, false);
            SetOf(box, v::value, V(!Text(Of(field, v::text_actual)).empty()));
            SetOf(box, v::update, true);
        } else if (Is(Of(box, v::change))) {
            SetOf(box, v::change, false);
            SetOf(field, v::text_actual, Is(Of(box, v::value)) ? V("100") : V(""));
            SetOf(field, v::update, true);
        } else {
            continue;
        }
        PushGrade(s, panel, field, k);
        break;
    }
}

QF_EVENT(ob_surface_scrollable, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 100;
    M(s, v::h) = 100;
    M(s, v::draw_y_offset) = 0;
    M(s, v::surface_total_h) = 0;
    M(s, v::surface) = -1;
    M(s, v::update) = true;
    M(s, v::scrollbar_id) = -4;
    M(s, v::version) = "";
    M(s, v::header_text) = "";
    M(s, v::header_h) = G(v::height_mid);
    M(s, v::header_visible) = true;
    M(s, v::border_visible) = true;
    M(s, v::color) = G(v::accent);
    M(s, v::item) = -1;
    M(s, v::item_old) = -1;
    M(s, v::ds_list) = bi::ds_list_create(s);
    M(s, v::tooltip_array) = -1;
    M(s, v::area_drawn) = qf::NewArray();
    M(s, v::hover) = false;
    for (const qf::Var* field :
         {&v::today_array, &v::assignments_array, &v::assignments_grade_id_array, &v::assignments_completed_id_array})
        M(s, *field) = qf::NewArray();
}

// Destroy: the lists the data scripts left in the entries, the rows' widgets, the panel's list
// and its surface.
QF_EVENT(ob_surface_scrollable, Destroy, 0) {
    qf::Event s(__func__, self, other);
    const std::pair<const qf::Var*, int> owned[] = {{&v::today_array, 5}, {&v::assignments_array, 11}};
    for (const auto& [field, slot] : owned) {
        V entries = M(s, *field);
        for (int i = 0; i < qf::Length(entries); ++i) {
            V entry = At(entries, i);
            if (qf::Length(entry) > slot && dash::IsListId(s, At(entry, slot))) bi::ds_list_destroy(s, At(entry, slot));
        }
    }
    for (const qf::Var* field : {&v::assignments_grade_id_array, &v::assignments_completed_id_array}) {
        V ids = M(s, *field);
        for (int i = 0; i < qf::Length(ids); ++i) dash::Destroy(s, At(ids, i));
    }
    if (dash::IsListId(s, M(s, v::ds_list))) bi::ds_list_destroy(s, M(s, v::ds_list));
    if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::surface_free(s, M(s, v::surface));
}

// Draw Begin: the surface rendered again while asked, while the pointer is over the panel and once
// after it leaves; the catch-up list places its own rows.
QF_EVENT(ob_surface_scrollable, Draw, 72) {
    qf::Event s(__func__, self, other);
    const std::string kind = Text(M(s, v::version));
    if (kind == "back_on_track") {
        V total = APP_CALL(sc_draw_back_on_track, qf::BuiltinGet(s, v::id), M(s, v::draw_y_offset).get());
        M(s, v::surface_total_h) = total - M(s, v::draw_y_offset).get();
        return;
    }
    const V w = M(s, v::w), h = M(s, v::h);
    if (!(Num(w) >= 1 && Num(h) >= 1)) return;
    V surface = M(s, v::surface);
    if (!Is(bi::surface_exists(s, surface)) || bi::surface_get_width(s, surface) != bi::floor(s, w) ||
        bi::surface_get_height(s, surface) != bi::floor(s, h)) {
        if (Is(bi::surface_exists(s, surface))) bi::surface_free(s, surface);
        surface = bi::surface_create(s, w, h);
        M(s, v::surface) = surface;
        M(s, v::update) = true;
    }
    const bool over = Is(APP_CALL(sc_mouse));
    if (!Is(M(s, v::update)) && !over && !Is(M(s, v::hover))) return;
    M(s, v::hover) = over;
    M(s, v::update) = false;
    bi::surface_set_target(s, surface);
    bi::draw_clear(s, G(v::primary));
    V offset = bi::clamp(s, M(s, v::draw_y_offset), h - M(s, v::surface_total_h), 0);
    if (Num(offset) != Num(offset)) offset = 0;
    M(s, v::draw_y_offset) = offset;
    V total = offset;
    if (CompiledScript drawer = Drawer(kind)) {
        // A drawer that answers no y has drawn no content.
        V end = qf::CallScript(s, drawer, qf::BuiltinGet(s, v::id), offset);
        if (Num(end) == Num(end)) total = end;
    }
    bi::surface_reset_target(s);
    M(s, v::surface_total_h) = total - offset;
}

// Draw End: the surface, the header band and the border on screen, then the page's hover text.
QF_EVENT(ob_surface_scrollable, Draw, 73) {
    qf::Event s(__func__, self, other);
    const std::string kind = Text(M(s, v::version));
    if (kind == "back_on_track") return;
    bi::draw_set_halign(s, 0);
    bi::draw_set_valign(s, 0);
    bi::draw_set_font(s, G(v::font_main));
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::draw_surface(s, M(s, v::surface), x, y);
    if (Is(M(s, v::header_visible))) {
        V top = y - M(s, v::header_h).get();
        bi::draw_set_colour(s, M(s, v::color));
        bi::draw_rectangle(s, x, top, x + w, y, false);
        bi::draw_set_colour(s, APP_CALL(sc_text_color, M(s, v::color)));
        bi::draw_set_halign(s, 1);
        bi::draw_text(s, bi::floor(s, x + w / V(2)), top, M(s, v::header_text));
        bi::draw_set_halign(s, 0);
    }
    if (Is(M(s, v::border_visible))) {
        bi::draw_set_colour(s, M(s, v::color));
        bi::draw_rectangle(s, x, y, x + w, y + h, true);
    }
    try {
        if (kind == "progress") APP_CALL(sc_draw_dashboard_progress_end);
        if (kind == "grades") APP_CALL(sc_draw_dashboard_grades_end);
        if (kind == "today" || kind == "assignments") APP_CALL(sc_draw_tooltip_details, M(s, v::tooltip_array));
    } catch (const ZDQFLException& e) {
        APP_CALL(sc_error_soft, qf::Caught(e));
    }
}
