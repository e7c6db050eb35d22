// The side panel: the calendars and courses of the account in use (in the dashboard the teacher's
// students), one row each with its visibility checkbox and settings button, the add buttons, the
// fold button, and the view tabs when the window is too narrow for the view picker. Rows and tabs
// are rendered into the panel's own surface only when something changed; the row widgets paint
// into that surface between its Draw Begin and Draw End.
//
// Sections:
//   Create, Destroy, Clean Up and Step: the rows, widgets and add buttons
//   User events 0-2: styling, the students' rows, the view tabs
//   User events 13-15: dragging a row to reorder
//   Game End and the press: the settings kept, the tabs switched
//   Draw Begin, Draw, Draw End: the surface, the scrollbar, the band
#include "app/accounts/Accounts.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

using namespace app;
using app::accounts::kGrey;
using app::accounts::Restricted;
using app::accounts::sp_entry_settings;
using app::accounts::sp_panel_toggle;

namespace {
namespace panel {
bool Dashboard(const qf::Ctx& c) {
    return CurrentRoom(c) == V(RoomDashboard);
}
// The settings are the open account's: with no account there is nothing to read or keep.
void LoadSettings(const qf::Ctx& s) {
    if (qf::Length(G(v::accounts)) > 0) APP_CALL(sc_load_ccs);
}
void SaveSettings(const qf::Ctx& s) {
    if (qf::Length(G(v::accounts)) > 0) APP_CALL(sc_save_ccs);
}
bool IsCourse(const V& record) {
    return Of(record, v::object_index) == V(ob_course);
}
V Row(const V& name, const V& kind, const V& record) {
    V row = qf::NewArray();
    qf::SetIndex(row, 0, name);
    qf::SetIndex(row, 1, kind);
    qf::SetIndex(row, 2, record);
    qf::SetIndex(row, 3, true);
    return row;
}
// Slot k of row i, or `none` for a row that is no panel row (a damaged or foreign list).
V Slot(const V& list, int i, int k, const V& none) {
    const V row = At(list, i);
    return row.kind() == VALUE_ARRAY && qf::Length(row) > k ? At(row, k) : none;
}
V Record(const V& list, int i) {
    return Slot(list, i, 2, V(-4));
}
// An element of a widget array, -4 past its end.
V WidgetAt(const V& array, int i) {
    return i < qf::Length(array) ? At(array, i) : V(-4);
}
// Whether a field names a live instance: an instance reference or id, never an object's index
// (-4 and the object numbers would name every instance of an object).
// An instance id that names an active instance (not destroyed, pending or deactivated), read
// from the instance's own flags: the Step asks this of its buttons every frame.
bool Live(const qf::Ctx&, const V& id) {
    if (id.undefined() || id.kind() == VALUE_STRING || id.kind() == VALUE_ARRAY) return false;
    // A plain number below the instance ids names an object or no one; an instance reference is
    // no plain number, and its id is read as the runner reads it.
    const double n = Num(id);
    if (n == n && n < 100000) return false;
    CInstance* instance = qf::FindMade(id.i32());
    return instance && !qf::IsDeactivated(instance);
}
// The height of the view tabs above the rows, with the gap under them when there are tabs.
V HeaderHeight(const qf::Ctx& c) {
    const int tabs = qf::Length(M(c, v::views));
    return V(tabs > 0 ? Num(M(c, v::section_gap)) : 0) + V(tabs) * V(M(c, v::item_height));
}
// The buttons that draw in Draw End go on the layer above the panel's, or the panel's band (drawn
// in its own Draw End) would cover them.
V NewAddButton(const qf::Ctx& c, const V& text, bool disabled) {
    V button = bi::instance_create_layer(c, 0, 0, "la_11", ob_button);
    SetOf(button, v::text, text);
    SetOf(button, v::color, G(v::accent));
    SetOf(button, v::disabled, disabled);
    SetOf(button, v::draw_end, true);
    return button;
}
// One checkbox and one settings button per row, at a placeholder place.
void NewRowWidgets(const qf::Ctx& c) {
    V visible = qf::NewArray(), settings = qf::NewArray();
    const int rows = qf::Length(M(c, v::list));
    for (int i = 0; i < rows; ++i) {
        qf::SetIndex(visible, i, bi::instance_create_layer(c, 0, 0, "la_10", ob_checkbox));
        qf::SetIndex(settings, i, bi::instance_create_layer(c, 0, 0, "la_10", ob_button));
    }
    M(c, v::visible_id) = visible;
    M(c, v::settings_id) = settings;
}
void DestroyRowWidgets(const qf::Ctx& c) {
    const V visible = M(c, v::visible_id), settings = M(c, v::settings_id);
    for (int i = 0; i < qf::Length(visible); ++i) {
        if (Live(c, At(visible, i))) bi::instance_destroy(c, At(visible, i));
        if (Live(c, WidgetAt(settings, i))) bi::instance_destroy(c, At(settings, i));
    }
}
// The pointer inside [left, left + w] x [top, bottom), the bottom edge belonging to the next row.
bool InRow(const qf::Ctx& c, const V& left, const V& w, const V& top, const V& bottom) {
    const V mx = MouseX(c), my = MouseY(c);
    return mx >= left && mx <= left + w && my >= top && my < bottom;
}
// The tab that shows the view on screen now, -1 for none.
int CurrentTab(const qf::Ctx& c, const V& views) {
    const V room = CurrentRoom(c);
    const V days = FieldOr(c, ob_persistent, v::days, 0);
    for (int i = 0; i < qf::Length(views); ++i) {
        const std::string tab = Text(At(views, i));
        if ((tab == "Students" && room == V(RoomDashboard)) || (tab == "Year" && room == V(RoomYear)) ||
            (tab == "Month" && room == V(RoomMonth)) || (tab == "Week" && room == V(RoomDays) && days == V(7)) ||
            (tab == "Day" && room == V(RoomDays) && days == V(1)))
            return i;
    }
    return -1;
}
// The room's main view laid out again, after the scrollbar came or went.
void ArrangeMainView(const qf::Ctx& s) {
    const V room = CurrentRoom(s);
    const std::pair<int, int> views[] = {
        {RoomDays, ob_days}, {RoomMonth, ob_month}, {RoomYear, ob_year}, {RoomDashboard, ob_dashboard}};
    for (const auto& [r, view] : views)
        if (room == V(r)) APP_CALL(sc_rm_general_arrange_objects, view);
}
// What the last render left for each row: the widgets it placed and where, whether it left the
// row's settings button enabled, and the row's name clipped to the width it was drawn at. Rows out
// of view cost nothing, and a row's name is clipped again only when it or its width changes.
struct RowState {
    V box, button, flagged, name, width, clipped;
    double x = NAN, buttonX = NAN, y = NAN;
    bool enabled = false;
    const V& Clipped(const qf::Ctx& s, const V& text, const V& shownWidth) {
        if (!(name == text) || !(width == shownWidth)) {
            clipped = APP_CALL(sc_text_clip, text, shownWidth);
            name = text, width = shownWidth;
        }
        return clipped;
    }
};
struct Rendered {
    std::vector<RowState> rows, tabs;
    V font;
    void Fit(int rowCount, int tabCount, const V& shownFont) {
        rows.resize(std::size_t(rowCount));
        tabs.resize(std::size_t(tabCount));
        if (font == shownFont) return;
        font = shownFont;
        for (RowState& row : rows) row.name = V();
        for (RowState& tab : tabs) tab.name = V();
    }
};
// By instance; an entry goes with its panel's surface (Destroy or Clean Up). Never freed as a
// whole: its texts are the runtime's and must not outlive it.
std::unordered_map<const CInstance*, Rendered>& Renders() {
    static auto& renders = *new std::unordered_map<const CInstance*, Rendered>;
    return renders;
}
Rendered& RenderOf(const qf::Ctx& c) {
    return Renders()[c.self];
}
// What Destroy and Clean Up release: in the teacher's own dashboard the students' order and the
// courses found in their folders; in every room the surface.
void Release(const qf::Ctx& s) {
    if (Dashboard(s) && Text(G(v::loaded_teacher_username)).empty()) {
        const V list = M(s, v::list);
        for (int i = 0; i < qf::Length(list); ++i) {
            const V student = Record(list, i);
            if (!Live(s, student)) break;
            SetOf(student, v::order, i);
            const V username = Of(student, v::username);
            if (!Is(APP_CALL(sc_directory_exists, username))) continue;
            V courses = Of(student, v::courses);
            if (courses.kind() != VALUE_ARRAY) courses = qf::NewArray();
            for (V name = APP_CALL(sc_file_find_first, Cat(username, G(v::slash)), 0); !Text(name).empty();
                 name = APP_CALL(sc_file_find_next)) {
                if (!Is(bi::string_ends_with(s, name, ".course"))) continue;
                // Each visit of the room ends here: a course already listed is not listed twice.
                bool known = false;
                for (int k = 0; k < qf::Length(courses) && !known; ++k) known = At(courses, k) == name;
                if (!known) bi::array_push(s, courses, name);
            }
            SetOf(student, v::courses, courses);
        }
    }
    if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::surface_free(s, M(s, v::surface));
    M(s, v::surface) = -1;
    Renders().erase(s.self);
    ForgetPicture(s);
}
// The views to refresh after the visibility of a row's record changed.
void RefreshAfterVisibility(qf::Ctx& s, const V& record) {
    const V room = CurrentRoom(s);
    if (IsCourse(record)) {
        APP_CALL(sc_ai_change, false, false);
        if (room == V(RoomDays)) {
            for (qf::With w(s, V(ob_days_top)); w.next();) M(s, v::update) = true;
            for (qf::With w(s, V(ob_days_bottom)); w.next();) M(s, v::update) = true;
            SetAlarmOf(ob_days_bottom, 0, 2);
        }
        return;
    }
    if (room == V(RoomDays)) {
        for (qf::With w(s, V(ob_days_top)); w.next();) M(s, v::update) = true;
        for (qf::With w(s, V(ob_days_bottom)); w.next();) M(s, v::update) = true;
        for (qf::With w(s, V(ob_days_top)); w.next();) bi::event_user(s, 0);
        APP_CALL(sc_ai_change, false, false);
    } else if (room == V(RoomMonth)) {
        for (qf::With w(s, V(ob_month)); w.next();) {
            M(s, v::show_more) = -1;
            for (qf::With d(s, V(ob_month_day_window)); d.next();) bi::event_user(s, 0);
            M(s, v::update) = true;
            bi::event_user(s, 0);
            APP_CALL(sc_ai_change, false, false);
        }
    } else if (room == V(RoomYear)) {
        for (qf::With w(s, V(ob_year)); w.next();) {
            M(s, v::update) = true;
            APP_CALL(sc_ai_change, false, false);
        }
    } else if (room == V(RoomDashboard)) {
        for (qf::With w(s, V(ob_dashboard)); w.next();) bi::event_user(s, 0);
    }
}
} // namespace panel
} // namespace

bool app::accounts::DropPanelRows(const qf::Ctx& c, const V& record) {
    bool dropped = false;
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_calendar_course_selector)); w.next();) {
        V list = M(in, v::list), visible = M(in, v::visible_id), settings = M(in, v::settings_id);
        for (int k = qf::Length(list) - 1; k >= 0; --k) {
            if (panel::Record(list, k) != record) continue;
            app::bi::array_delete(in, list, k, 1);
            for (V* widgets : {&visible, &settings}) {
                if (k >= qf::Length(*widgets)) continue;
                if (panel::Live(in, At(*widgets, k))) app::bi::instance_destroy(in, At(*widgets, k));
                app::bi::array_delete(in, *widgets, k, 1);
            }
            const double selected = Num(M(in, v::selected));
            if (selected == k) M(in, v::selected) = -1;
            if (selected > k) M(in, v::selected) = selected - 1;
            dropped = true;
        }
        M(in, v::list) = list;
        M(in, v::visible_id) = visible;
        M(in, v::settings_id) = settings;
        M(in, v::update) = true;
    }
    return dropped;
}

void app::accounts::DropSubscription(const qf::Ctx& c, const V& calendar) {
    V subscribed = G(v::google_id);
    for (int i = 0; subscribed.kind() == VALUE_ARRAY && i < qf::Length(subscribed); ++i) {
        if (At(subscribed, i) != calendar) continue;
        app::bi::array_delete(c, subscribed, i, 1);
        SetG(v::google_id, subscribed);
        if (!Exists(c, ob_persistent_events)) return;
        V pending = Of(V(ob_persistent_events), v::file);
        if (pending.kind() == VALUE_ARRAY && i < qf::Length(pending)) {
            app::bi::array_delete(c, pending, i, 1);
            SetOf(V(ob_persistent_events), v::file, pending);
        }
        return;
    }
}

QF_EVENT(ob_calendar_course_selector, Create, 0) {
    qf::Event s(__func__, self, other);
    // 1. Placeholders until the room layout places the panel.
    M(s, v::x) = 10;
    M(s, v::y) = 10;
    M(s, v::w) = 10;
    M(s, v::h) = 10;
    M(s, v::item_height) = V(2) * G(v::event_height_max);
    M(s, v::views) = qf::NewArray();
    M(s, v::section_gap) = 10;
    M(s, v::list) = qf::NewArray();
    M(s, v::add_student_id) = -4;
    M(s, v::add_course_id) = -4;
    M(s, v::add_calendar_id) = -4;
    M(s, v::visible_id) = qf::NewArray();
    M(s, v::settings_id) = qf::NewArray();
    const bool student = StudentAccount();
    if (panel::Dashboard(s)) {
        // 2. The students come with user event 1, once their records exist.
        M(s, v::add_student_id) = panel::NewAddButton(s, "Add Student", student);
    } else {
        // 3-4. The two built-in calendars first.
        V list = M(s, v::list);
        const struct {
            const char* name;
            const qf::Var* record;
            int hue;
        } builtIn[] = {{"No School Events", &v::impactful_id, 35}, {"Notes", &v::neutral_id, 105}};
        for (const auto& calendar : builtIn) {
            const V record = G(*calendar.record);
            qf::SetIndex(list, qf::Length(list), panel::Row(calendar.name, "Blah", record));
            if (!panel::Live(s, record)) continue;
            SetOf(record, v::color, bi::make_color_hsv(s, calendar.hue, 185, 185));
            SetOf(record, v::name, calendar.name);
        }
        for (int i = 0; i < qf::Length(list); ++i)
            if (panel::Live(s, panel::Record(list, i))) SetOf(panel::Record(list, i), v::order, i);
        // 5-6. The courses, then the subscribed calendars.
        for (qf::With w(s, V(ob_course)); w.next();)
            qf::SetIndex(list, qf::Length(list), panel::Row(M(s, v::course_name), "Nothing", SelfId(s)));
        for (qf::With w(s, V(ob_calendar)); w.next();)
            if (Is(M(s, v::google)))
                qf::SetIndex(list, qf::Length(list), panel::Row(M(s, v::name), "Nothing", SelfId(s)));
        M(s, v::list) = list;
        // 7. The add buttons, closed to a student without the right.
        const V word = G(v::terminology_course);
        M(s, v::add_course_id) =
            panel::NewAddButton(s, student ? Cat("Add ", word) : Cat("Add ", word, " Template"), Restricted(0));
        M(s, v::add_calendar_id) =
            panel::NewAddButton(s, student ? "Add Calendar" : "Add Private Calendar", Restricted(7));
        // 8. The stored order, visibility and colours; then a checkbox and a button per row.
        panel::LoadSettings(s);
        panel::NewRowWidgets(s);
        bi::event_user(s, 0);
    }
    // 9. At rest.
    M(s, v::selected) = -1;
    M(s, v::dragging) = false;
    M(s, v::y_offset) = 0;
    M(s, v::surface) = -1;
    M(s, v::surface_total_h) = 0;
    M(s, v::scrollbar_id) = -4;
    M(s, v::draw_y_offset) = 0;
    M(s, v::update) = true;
    M(s, v::hover) = false;
    M(s, v::object) = -4;
    // 10. The fold button.
    V menu = bi::instance_create_layer(s, V(M(s, v::x)) + V(M(s, v::w)), M(s, v::y), "la_11", ob_button);
    SetOf(menu, v::w, V(2) * G(v::event_height_max));
    SetOf(menu, v::h, Of(menu, v::w));
    SetOf(menu, v::image, true);
    SetOf(menu, v::sprite, sp_panel_toggle);
    SetOf(menu, v::color, G(v::accent));
    SetOf(menu, v::draw_end, true);
    M(s, v::menu_id) = menu;
}

QF_EVENT(ob_calendar_course_selector, Destroy, 0) {
    qf::Event s(__func__, self, other);
    panel::Release(s);
}

// The end of a room removes the panel without its Destroy: the same release runs here, or every
// visit would leave its surface behind.
QF_EVENT(ob_calendar_course_selector, CleanUp, 0) {
    qf::Event s(__func__, self, other);
    panel::Release(s);
}

QF_EVENT(ob_calendar_course_selector, Step, 0) {
    qf::Event s(__func__, self, other);
    const V menu = M(s, v::menu_id);
    // 1-2. The fold button, tinted while the panel shows.
    if (panel::Live(s, menu)) {
        if (Is(Of(menu, v::pressed))) {
            SetOf(menu, v::pressed, false);
            SetG(v::calendar_course_selector_show, !Is(G(v::calendar_course_selector_show)));
            APP_CALL(sc_rm_arrange_objects);
        }
        SetOf(menu, v::color_background,
              Is(G(v::calendar_course_selector_show))
                  ? bi::merge_colour(s, G(v::primary), G(v::accent), G(v::alpha_highlight))
                  : G(v::primary));
    }
    if (Is(APP_CALL(sc_mouse))) {
        M(s, v::hover) = true;
        const V list = M(s, v::list);
        const V visible = M(s, v::visible_id), settings = M(s, v::settings_id);
        const int rows = qf::Length(list);
        // 4. One settings button a frame opens the pop-up for its row.
        for (int i = 0; i < rows; ++i) {
            const V button = panel::WidgetAt(settings, i);
            if (!panel::Live(s, button) || !Is(Of(button, v::pressed))) continue;
            SetOf(button, v::pressed, false);
            M(s, v::selected) = i;
            // The pop-up goes on the layer above the panel's: on the panel's own layer the panel's
            // band, drawn after it, covered the part of the pop-up over the panel's column.
            if (!Exists(s, ob_calendar_course_selector_settings))
                bi::instance_create_layer(s, MouseX(s), MouseY(s), "la_11", ob_calendar_course_selector_settings);
            for (qf::With w(s, V(ob_calendar_course_selector_settings)); w.next();) bi::event_user(s, 0);
            break;
        }
        if (Restricted(9)) {
            // 5. A student without the right: each click is undone.
            for (int i = 0; i < rows; ++i) {
                const V box = panel::WidgetAt(visible, i);
                if (!panel::Live(s, box) || !Is(Of(box, v::change))) continue;
                SetOf(box, v::value, !Is(Of(box, v::value)));
                SetOf(box, v::change, false);
                SetOf(box, v::update, true);
            }
        } else {
            // 6. One changed row a frame: shown or hidden, saved, and the view refreshed.
            for (int i = 0; i < rows; ++i) {
                const V box = panel::WidgetAt(visible, i);
                if (!panel::Live(s, box) || !Is(Of(box, v::change))) continue;
                SetOf(box, v::change, false);
                const V record = panel::Record(list, i);
                if (!panel::Live(s, record)) break;
                SetOf(record, v::show, Of(box, v::value));
                panel::SaveSettings(s);
                panel::RefreshAfterVisibility(s, record);
                break;
            }
        }
    }
    // 7. The add buttons.
    const V controller(ob_persistent);
    if (panel::Dashboard(s)) {
        const V add = M(s, v::add_student_id);
        if (panel::Live(s, add) && Is(Of(add, v::pressed))) {
            SetOf(add, v::pressed, false);
            panel::SaveSettings(s);
            SetOf(controller, v::window_color, G(v::accent));
            SetOf(controller, v::window_title, "Add Student");
            APP_CALL(sc_goto_room_overlay, RoomAddStudent);
        }
        return;
    }
    const V addCourse = M(s, v::add_course_id);
    if (panel::Live(s, addCourse) && Is(Of(addCourse, v::pressed))) {
        SetOf(addCourse, v::pressed, false);
        const V course = bi::instance_create_layer(s, 0, 0, "la_9", ob_course);
        SetOf(controller, v::course_id, course);
        SetOf(course, v::unique_id,
              Cat(bi::string(s, bi::date_current_datetime(s)), bi::string(s, bi::random(s, 1000000))));
        SetOf(controller, v::window_color, Of(course, v::color));
        const V word = G(v::terminology_course);
        SetOf(controller, v::window_title, Cat(word, " Editor: (New ", bi::string_lower(s, word), ")"));
        SetOf(controller, v::load_course_from_temporary, false);
        SetOf(controller, v::new_course, true);
        V order = qf::NewArray();
        const V list = M(s, v::list);
        for (int i = 0; i < qf::Length(list); ++i) {
            const V record = panel::Record(list, i);
            if (panel::Live(s, record) && panel::IsCourse(record)) bi::array_push(s, order, record);
        }
        SetOf(controller, v::list_of_courses_in_order, order);
        APP_CALL(sc_save_courses);
        APP_CALL(sc_goto_room_overlay, RoomCourse);
    }
    const V addCalendar = M(s, v::add_calendar_id);
    if (panel::Live(s, addCalendar) && Is(Of(addCalendar, v::pressed))) {
        SetOf(addCalendar, v::pressed, false);
        SetOf(controller, v::window_color, G(v::accent));
        SetOf(controller, v::window_title, "Add Calendars");
        APP_CALL(sc_save_courses);
        APP_CALL(sc_goto_room_overlay, RoomAddCalendars);
    }
}

// User event 0: each row's checkbox and settings button styled from its record, painting into the
// panel's surface.
QF_EVENT(ob_calendar_course_selector, Other, 10) {
    qf::Event s(__func__, self, other);
    const V P = G(v::primary), A = G(v::accent), H = G(v::alpha_highlight);
    const V me = SelfId(s), list = M(s, v::list), side = V(M(s, v::item_height)) - V(10);
    const V visible = M(s, v::visible_id), settings = M(s, v::settings_id);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V record = panel::Record(list, i);
        const V box = panel::WidgetAt(visible, i), button = panel::WidgetAt(settings, i);
        if (panel::Live(s, box)) {
            SetOf(box, v::draw_to_surface, me);
            SetOf(box, v::w, side);
            SetOf(box, v::h, side);
            const V fill = bi::merge_colour(s, P, A, H);
            if (panel::Live(s, record)) {
                SetOf(box, v::value, Of(record, v::show));
                // The box and its tick in the row's colour. On the dark theme's fill a dark colour
                // (a student's may be near black) could not be seen: it is lightened there until
                // it can.
                const V colour = Of(record, v::color);
                SetOf(box, v::color_accent, Is(G(v::dark_mode)) ? LegibleOn(s, colour, fill) : colour);
            }
            SetOf(box, v::color_background, fill);
            SetOf(box, v::update, true);
        }
        if (panel::Live(s, button)) {
            SetOf(button, v::draw_to_surface, me);
            SetOf(button, v::w, side);
            SetOf(button, v::h, side);
            SetOf(button, v::image, true);
            SetOf(button, v::sprite, sp_entry_settings);
            SetOf(button, v::color, A);
            SetOf(button, v::color_background, bi::merge_colour(s, P, A, H * V(3)));
            SetOf(button, v::highlight_color, P);
        }
    }
}

// User event 1: in the dashboard, the rows again from the student records, in their stored
// order, with new widgets.
QF_EVENT(ob_calendar_course_selector, Other, 11) {
    qf::Event s(__func__, self, other);
    if (!panel::Dashboard(s)) return;
    V list = qf::NewArray();
    for (qf::With w(s, V(ob_student)); w.next();)
        qf::SetIndex(list, qf::Length(list), panel::Row(M(s, v::name), "Nothing", SelfId(s)));
    M(s, v::list) = list;
    panel::LoadSettings(s);
    M(s, v::update) = true;
    panel::DestroyRowWidgets(s);
    panel::NewRowWidgets(s);
    bi::event_user(s, 0);
}

// User event 2: on a window too narrow for the view picker, its tabs shown at the panel's top.
QF_EVENT(ob_calendar_course_selector, Other, 12) {
    qf::Event s(__func__, self, other);
    V views = qf::NewArray();
    if (qf::BuiltinGet(s, v::room_width) < G(v::calendar_view_picker_show_room_width)) {
        const V menu = FieldOr(s, ob_view_picker, v::menu, qf::NewArray());
        for (int i = 0; i < Num(APP_CALL(sc_array_length, menu)); ++i) bi::array_push(s, views, At(menu, i));
    }
    M(s, v::views) = views;
    M(s, v::update) = true;
}

// User event 13, a drag begins: the pressed row, when the account may reorder, follows the pointer.
QF_EVENT(ob_calendar_course_selector, Other, 23) {
    qf::Event s(__func__, self, other);
    if (Restricted(8) && !panel::Dashboard(s)) return;
    for (qf::With p(s, V(ob_calendar_course_selector_settings)); p.next();)
        if (Is(APP_CALL(sc_mouse))) return;
    const V g(ob_gestures), px = Of(g, v::start_pos_x), py = Of(g, v::start_pos_y);
    const V x = M(s, v::x), y = M(s, v::y), ih = M(s, v::item_height);
    if (!PointIn(px, py, x, y, M(s, v::w), M(s, v::h)) || !(Num(ih) > 0)) return;
    const V top = y + V(M(s, v::draw_y_offset)) + panel::HeaderHeight(s);
    const double row = std::floor(Num((py - top) / ih));
    if (!(row >= 0 && row < qf::Length(M(s, v::list)))) {
        M(s, v::selected) = -1;
        return;
    }
    M(s, v::selected) = row;
    M(s, v::dragging) = true;
    M(s, v::y_offset) = top + V(row) * ih - py;
}

// User event 14, the drag moves: the dragged row trades places with the row its centre is over.
QF_EVENT(ob_calendar_course_selector, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::dragging))) return;
    V list = M(s, v::list);
    const int rows = qf::Length(list);
    const V ih = M(s, v::item_height);
    const double from = Num(M(s, v::selected));
    if (rows < 1 || !(from >= 0 && from < rows)) return;
    const V top = V(M(s, v::y)) + V(M(s, v::draw_y_offset)) + panel::HeaderHeight(s);
    const double reach = std::floor(Num((V(M(s, v::y_offset)) + MouseY(s) + ih / V(2) - top) / ih));
    if (reach != reach) return;
    const int t = static_cast<int>(std::clamp(reach, 0.0, double(rows - 1))), k = static_cast<int>(from);
    if (t == k) return;
    const V moved = At(list, k), there = At(list, t);
    qf::SetIndex(list, t, moved);
    qf::SetIndex(list, k, there);
    M(s, v::list) = list;
    if (panel::Live(s, panel::Record(list, t))) SetOf(panel::Record(list, t), v::order, t);
    if (panel::Live(s, panel::Record(list, k))) SetOf(panel::Record(list, k), v::order, k);
    M(s, v::selected) = t;
    const V room = CurrentRoom(s);
    if (!panel::Dashboard(s)) APP_CALL(sc_ai_change, false, true);
    bi::event_user(s, 0);
    if (room == V(RoomDays)) {
        for (qf::With d(s, V(ob_days)); d.next();) {
            bi::event_user(s, 0);
            APP_CALL(sc_ai_change, false, true);
        }
    } else if (room == V(RoomMonth)) {
        APP_CALL(sc_ob_month_process_drawing);
    } else if (room == V(RoomDashboard)) {
        for (qf::With d(s, V(ob_dashboard)); d.next();) bi::event_user(s, 0);
    }
}

// User event 15, the drag ends: the new order is stored.
QF_EVENT(ob_calendar_course_selector, Other, 25) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::dragging))) return;
    M(s, v::dragging) = false;
    M(s, v::selected) = -1;
    M(s, v::update) = true;
    panel::SaveSettings(s);
}

// Game End: the rows' order, colours and visibility kept.
QF_EVENT(ob_calendar_course_selector, Other, 3) {
    qf::Event s(__func__, self, other);
    panel::SaveSettings(s);
}

// A press anywhere: outside the panel on a narrow window it folds the panel; on a view tab it
// switches to that view.
QF_EVENT(ob_calendar_course_selector, Mouse, 53) {
    qf::Event s(__func__, self, other);
    // A question or a notice over the panel takes the press.
    if (DialogOpen(s)) return;
    const V mx = MouseX(s), my = MouseY(s), x = M(s, v::x);
    const bool inColumn = mx >= x - V(5) && mx <= x + G(v::ob_calendar_course_selector_width) + V(5) &&
                          my >= G(v::event_height_max) && my <= qf::BuiltinGet(s, v::room_height);
    if (!inColumn && Is(G(v::calendar_course_selector_show)) &&
        qf::BuiltinGet(s, v::room_width) < G(v::calendar_course_selector_show_room_width) &&
        panel::Live(s, M(s, v::menu_id)))
        SetOf(M(s, v::menu_id), v::pressed, true);
    const V views = M(s, v::views), ih = M(s, v::item_height), top = V(M(s, v::y)) + V(M(s, v::draw_y_offset));
    const V w = M(s, v::w);
    for (int i = 0; i < qf::Length(views); ++i) {
        if (!PointIn(mx, my, x, top + V(i) * ih, w, ih)) continue;
        const std::string tab = Text(At(views, i));
        const V room = CurrentRoom(s);
        const V days = FieldOr(s, ob_persistent, v::days, 0);
        int target = -1, showDays = 0;
        if (tab == "Students" && room != V(RoomDashboard))
            target = RoomDashboard;
        else if (tab == "Year" && room != V(RoomYear))
            target = RoomYear;
        else if (tab == "Month" && room != V(RoomMonth))
            target = RoomMonth;
        else if (tab == "Week" && (room != V(RoomDays) || days != V(7)))
            target = RoomDays, showDays = 7;
        else if (tab == "Day" && (room != V(RoomDays) || days != V(1)))
            target = RoomDays, showDays = 1;
        if (target < 0) continue;
        for (qf::With picker(s, V(ob_view_picker)); picker.next();) {
            SetOf(V(ob_persistent), v::view_room, target);
            if (showDays) SetOf(V(ob_persistent), v::days, showDays);
            bi::event_user(s, 0);
            bi::room_goto(s, Of(V(ob_persistent), v::view_room));
        }
    }
}

// Draw Begin: the surface kept, and rendered again when something changed; the row widgets placed,
// the settings button enabled on the highlighted row only; the scrollbar while the rows overflow.
QF_EVENT(ob_calendar_course_selector, Draw, 72) {
    qf::Event s(__func__, self, other);
    const V w = M(s, v::w), h = M(s, v::h);
    if (!(Num(w) >= 1 && Num(h) >= 1)) return; // a surface of no size cannot be made
    // A. The surface.
    if (!Is(bi::surface_exists(s, M(s, v::surface)))) {
        M(s, v::surface) = bi::surface_create(s, w, h);
        M(s, v::update) = true;
    } else if (bi::surface_get_width(s, M(s, v::surface)) != bi::floor(s, w) ||
               bi::surface_get_height(s, M(s, v::surface)) != bi::floor(s, h)) {
        bi::surface_resize(s, M(s, v::surface), w, h);
        M(s, v::update) = true;
    }
    // B. Rendering, only when asked, or while the pointer is over the panel when what the hover
    // shows may have changed: the pointer moved, a row was chosen, a menu or pop-up came or went.
    const bool asked = Is(M(s, v::update)) || Is(M(s, v::dragging));
    if (!asked && !Is(M(s, v::hover))) return;
    PictureKey hover;
    hover << MouseX(s) << MouseY(s) << M(s, v::selected) << M(s, v::draw_y_offset)
          << FieldOr(s, ob_account_selector, v::dropdown, false) << FieldOr(s, ob_toolbar_text, v::selected_1, -1)
          << V(Exists(s, ob_calendar_course_selector_settings)) << V(Is(M(s, v::hover)));
    if (SameKey(s, std::move(hover)) && !asked) return;
    const V x = M(s, v::x), y = M(s, v::y), ih = M(s, v::item_height), dyo = M(s, v::draw_y_offset);
    const V gap = M(s, v::section_gap), views = M(s, v::views), list = M(s, v::list);
    const V visible = M(s, v::visible_id), settings = M(s, v::settings_id);
    const V H = G(v::alpha_highlight), accent = G(v::accent), ink = G(v::primary_inverse);
    const int tabs = qf::Length(views), rows = qf::Length(list);
    const V N = V(tabs > 0 ? Num(gap) : 0) + V(tabs) * ih;
    const int selected = static_cast<int>(Num(M(s, v::selected)));
    const bool dragging = Is(M(s, v::dragging));
    // 1. The background: primary tinted by the accent.
    bi::surface_set_target(s, M(s, v::surface));
    bi::draw_clear(s, G(v::primary));
    bi::draw_set_font(s, G(v::font_button));
    bi::draw_set_colour(s, accent);
    bi::draw_set_alpha(s, H);
    bi::draw_rectangle(s, 0, 0, w, h, false);
    bi::draw_set_alpha(s, 1);
    // 2-3. The tabs, the current one filled.
    const int sel = panel::CurrentTab(s, views);
    if (sel >= 0) {
        bi::draw_set_colour(s, accent);
        bi::draw_rectangle(s, 0, dyo + V(sel) * ih, w, dyo + V(sel + 1) * ih, false);
    }
    bi::draw_set_valign(s, 1);
    bi::draw_set_halign(s, 0);
    V drawY = dyo;
    panel::Rendered& done = panel::RenderOf(s);
    done.Fit(rows, tabs, G(v::font_button));
    for (int i = 0; i < tabs; ++i) {
        bi::draw_set_colour(s, i == sel ? APP_CALL(sc_text_color, accent) : ink);
        bi::draw_text(s, ih, bi::floor(s, drawY + ih / V(2)),
                      done.tabs[i].Clipped(s, At(views, i), w - (ih - V(10)) - V(10)));
        drawY = drawY + ih;
    }
    if (tabs > 0) drawY = drawY + gap;
    bi::draw_set_valign(s, 0);
    // 4. The rows: only those that reach the surface are drawn and placed; a row out of view keeps
    // its widgets where an earlier render left them, off the surface.
    const V mx = MouseX(s), my = MouseY(s);
    const double xd = Num(x), yd = Num(y), wd = Num(w), hd = Num(h), ihd = Num(ih);
    auto inView = [&](double top) { return top + ihd > 0 && top < hd; };
    auto active = [&](int i) {
        const V top = y + dyo + V(i) * ih + N;
        return i == selected || (!dragging && panel::InRow(s, x, w, top, top + ih));
    };
    if (rows > 0) {
        bi::draw_set_valign(s, 1);
        bi::draw_set_colour(s, kGrey);
        const V line = bi::floor(s, drawY - gap / V(2));
        bi::draw_line_width(s, 0, line, w, line, 3);
        bi::draw_set_colour(s, ink);
        const double first = Num(drawY);
        const double boxX = std::floor(xd + 5), buttonX = std::floor(xd + wd - ihd + 5);
        for (int i = 0; i < rows; ++i) {
            panel::RowState& row = done.rows[i];
            const double top = first + i * ihd, widgetY = std::floor(yd + top + 5);
            const bool shown = inView(top);
            const V box = panel::WidgetAt(visible, i), button = panel::WidgetAt(settings, i);
            // A hidden row's widgets are moved only when they were never placed or still stand on
            // the surface (the panel moved, or the row just left the view).
            const bool known = row.box == box && row.button == button;
            const bool onSurface = row.y + ihd > yd && row.y - 5 < yd + hd;
            if (shown || !known || onSurface) {
                if (!known || row.x != boxX || row.buttonX != buttonX || row.y != widgetY) {
                    if (panel::Live(s, box)) {
                        SetOf(box, v::x, boxX);
                        SetOf(box, v::y, widgetY);
                    }
                    if (panel::Live(s, button)) {
                        SetOf(button, v::x, buttonX);
                        SetOf(button, v::y, widgetY);
                    }
                    row.box = box, row.button = button;
                    row.x = boxX, row.buttonX = buttonX, row.y = widgetY;
                }
            }
            if (!shown) continue;
            const V width = active(i) ? w - (ih - V(10)) * V(2) - V(10) : w - (ih - V(10)) - V(10);
            const V name = panel::Slot(list, i, 0, "");
            bi::draw_text(s, ih, std::floor(top + ihd / 2), row.Clipped(s, name, width));
        }
        drawY = drawY + V(rows) * ih;
        M(s, v::surface_total_h) = drawY - dyo;
        if (dragging) {
            const V dy = bi::clamp(s, V(M(s, v::y_offset)) + my - y, N, V(rows - 1) * ih + N);
            bi::draw_set_alpha(s, V(2) * H);
            bi::draw_set_colour(s, accent);
            bi::draw_rectangle(s, 0, dy, w, dy + ih, false);
            bi::draw_set_alpha(s, 1);
        }
        bi::draw_set_colour(s, APP_CALL(sc_text_color, accent));
        bi::draw_set_valign(s, 0);
        bi::draw_set_halign(s, 0);
    } else {
        // 5. Nothing to list yet: a pointer to the add button.
        bi::draw_set_colour(s, ink);
        bi::draw_set_halign(s, 1);
        bi::draw_text_ext(s, bi::floor(s, w / V(2)), 10,
                          panel::Dashboard(s) ? "Get started by adding a student by clicking the button below..."
                                              : "Get started by adding a course by clicking the button below...",
                          -1, w - V(10));
        bi::draw_set_halign(s, 0);
    }
    // 6. Hover: the tab and the row under the pointer, the grip, the one enabled settings button.
    // Only a row in view can be under the pointer; a button left enabled is switched off wherever
    // its row is.
    auto disable = [&](int i) {
        panel::RowState& row = done.rows[i];
        const V button = panel::WidgetAt(settings, i);
        if (row.enabled || !(row.flagged == button)) {
            if (panel::Live(s, button)) SetOf(button, v::disabled, true);
            row.enabled = false;
            row.flagged = button;
        }
    };
    auto disableAll = [&] {
        for (int i = 0; i < rows; ++i) disable(i);
        for (int i = rows; i < qf::Length(settings); ++i)
            if (panel::Live(s, At(settings, i))) SetOf(At(settings, i), v::disabled, true);
        M(s, v::hover) = false;
    };
    if (!Is(APP_CALL(sc_mouse)) && selected == -1) {
        disableAll();
    } else {
        for (int i = 0; i < tabs; ++i) {
            if (i == sel || !PointIn(mx, my, x, y + dyo + V(i) * ih, w, ih)) continue;
            bi::draw_set_colour(s, accent);
            bi::draw_set_alpha(s, V(2) * H);
            bi::draw_rectangle(s, 0, dyo + V(i) * ih, w, dyo + V(i + 1) * ih, false);
            bi::draw_set_alpha(s, 1);
            break;
        }
        bool blocked = false;
        if (Is(FieldOr(s, ob_account_selector, v::dropdown, false)))
            for (qf::With a(s, V(ob_account_selector)); a.next();)
                if (PointIn(mx, my, M(s, v::x), M(s, v::y), M(s, v::w), V(M(s, v::h)) + V(M(s, v::dropdown_h))))
                    blocked = true;
        if (FieldOr(s, ob_toolbar_text, v::selected_1, -1) != V(-1)) blocked = true;
        if (blocked) {
            disableAll();
        } else {
            const bool grip = !(Restricted(8) && !panel::Dashboard(s));
            bool overPopup = false;
            for (qf::With p(s, V(ob_calendar_course_selector_settings)); p.next();)
                overPopup = overPopup || Is(APP_CALL(sc_mouse));
            const double first = Num(dyo + N);
            for (int i = 0; i < rows; ++i) {
                if ((i != selected && !inView(first + i * ihd)) || !active(i)) {
                    disable(i);
                    continue;
                }
                if (selected != -1 && i != selected && overPopup) continue;
                const V top = dyo + V(i) * ih + N;
                bi::draw_set_colour(s, accent);
                bi::draw_set_alpha(s, V(2) * H);
                bi::draw_rectangle(s, 0, top, w, top + ih, false);
                bi::draw_set_alpha(s, 1);
                const V button = panel::WidgetAt(settings, i);
                if (panel::Live(s, button)) SetOf(button, v::disabled, false);
                done.rows[i].enabled = true;
                done.rows[i].flagged = button;
                if (!grip) continue;
                bi::draw_set_colour(s, kGrey);
                const V rowTop = dyo + ih * V(i);
                for (int k : {2, 4})
                    bi::draw_line(s, w / V(2) - V(10), rowTop + ih - V(k) + N, w / V(2) + V(10),
                                  rowTop + ih - V(k) + N);
            }
        }
    }
    // 7. The surface done.
    M(s, v::draw_y) = drawY;
    bi::draw_set_font(s, G(v::font_main));
    bi::surface_reset_target(s);
    M(s, v::update) = false;
    // The row widgets' copies kept in the surface are gone with this render: they copy again.
    NoteOwnerRendered(s);
    // C. The scrollbar while the rows overflow.
    const V bar = M(s, v::scrollbar_id);
    if (V(M(s, v::surface_total_h)) > h) {
        if (!panel::Live(s, bar)) {
            // Above the panel's layer, as the add buttons are: the band would cover it.
            const V made = bi::instance_create_layer(s, x + w, y, "la_11", ob_scrollbar);
            M(s, v::scrollbar_id) = made;
            SetOf(made, v::parent_id, SelfId(s));
            SetOf(made, v::draw_end, true);
            panel::ArrangeMainView(s);
            M(s, v::update) = true;
        }
    } else if (panel::Live(s, bar)) {
        bi::instance_destroy(s, bar);
        M(s, v::scrollbar_id) = -4;
        panel::ArrangeMainView(s);
        M(s, v::update) = true;
    }
    // D.
    const V live = M(s, v::scrollbar_id);
    if (panel::Live(s, live))
        for (qf::With b(s, live); b.next();) bi::event_user(s, 0);
}

// Draw: nothing; the panel shows through Draw End.
QF_EVENT(ob_calendar_course_selector, Draw, 0) {
    qf::Event s(__func__, self, other);
}

// Draw End: the column's band, then the surface over it.
QF_EVENT(ob_calendar_course_selector, Draw, 73) {
    qf::Event s(__func__, self, other);
    const V left = V(M(s, v::x)) - V(5), top = G(v::event_height_max);
    const V right = left + G(v::ob_calendar_course_selector_width) + V(10), bottom = qf::BuiltinGet(s, v::room_height);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, left, top, right, bottom, false);
    bi::draw_set_colour(s, G(v::accent));
    bi::draw_set_alpha(s, G(v::alpha_highlight));
    bi::draw_rectangle(s, left, top, right, bottom, false);
    bi::draw_set_alpha(s, 1);
    if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::draw_surface(s, M(s, v::surface), M(s, v::x), M(s, v::y));
}
