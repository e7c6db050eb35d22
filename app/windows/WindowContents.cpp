// The widgets of the window kinds other than the settings window: the catch-up rows, the print
// preview, the add-calendar fields and library, the course page's tab strip, the add-student fields
// and the about window's update button.
#include "app/windows/Windows.h"

#include "app/courses/Courses.h"

#include <cmath>

using namespace app;
using namespace app::win;

namespace {
V NewWidget(const qf::Ctx& c, int object) {
    return wb::instance_create_layer(c, 0, 0, "la_10", object);
}
V WindowColour() {
    return Of(V(ob_persistent), wv::window_color);
}

// An overdue entry whose course still exists and whose item is one of its items; a course deleted
// since the catch-up plan listed it, or an item out of range, gives no row.
bool UsableOverdue(const qf::Ctx& c, const V& entry, V& course, int& item) {
    if (entry.kind() != VALUE_ARRAY || qf::Length(entry) < 2) return false;
    course = At(entry, 0);
    const double k = Num(At(entry, 1));
    if (!LiveId(c, course) || Of(course, v::object_index) != V(ob_course)) return false;
    const V content = FieldOf(course, wv::course_content);
    if (!(k >= 0 && k == std::floor(k) && k < qf::Length(content))) return false;
    item = static_cast<int>(k);
    for (const qf::Var* field : {&wv::course_ai_dates, &wv::course_ai_percents, &wv::course_dates_was_due})
        if (qf::Length(FieldOf(course, *field)) <= item) return false;
    return At(content, item).kind() == VALUE_ARRAY && qf::Length(At(content, item)) > 10;
}

void CatchUpRows(const qf::Ctx& c) {
    const V W = M(c, wv::w), H = M(c, wv::h), E = G(wv::event_height_max);
    NewWidget(c, ob_surface_scrollable);
    {
        qf::Ctx in = c;
        for (qf::With w(in, V(ob_surface_scrollable)); w.next();) {
            M(in, wv::header_visible) = false;
            M(in, wv::version) = "back_on_track";
            M(in, wv::w) = W - V(20);
            M(in, wv::h) = H - V(20) - V(2) * E;
        }
    }
    V ids = qf::NewArray();
    SetOf(V(ob_persistent), wv::list_of_tasks_to_get_back_on_track_ids, ids);
    const V list = ControllerField(wv::list_of_tasks_to_get_back_on_track);
    const int n = list.kind() == VALUE_ARRAY ? qf::Length(list) : 0;
    for (int i = 0; i < n; ++i) {
        V course;
        int item = 0;
        if (!UsableOverdue(c, At(list, i), course, item)) continue;
        const V row = NewWidget(c, ob_get_back_on_track_course_event);
        qf::SetIndex(ids, qf::Length(ids), row);
        SetOf(V(ob_persistent), wv::list_of_tasks_to_get_back_on_track_ids, ids);
        const V content = At(FieldOf(course, wv::course_content), item);
        SetOf(row, wv::start_date, At(FieldOf(course, wv::course_ai_dates), item));
        SetOf(row, wv::time_weight, At(At(FieldOf(course, wv::course_ai_percents), item), 0) * At(content, 2));
        SetOf(row, wv::title,
              Cat(At(content, 0), " (", FieldOf(course, wv::course_name), ") Was due on ",
                  WIN_CALL(c, sc_date_to_text, At(FieldOf(course, wv::course_dates_was_due), item))));
        SetOf(row, wv::description, At(content, 1));
        SetOf(row, wv::course, course);
        SetOf(row, wv::course_item, item);
        SetOf(row, wv::item_occurence, 0);
        SetOf(row, wv::draw_order, qf::Length(ids) - 1);
        const V tasks = FieldOf(row, wv::tasks_id);
        if (LiveId(c, tasks)) {
            SetOf(tasks, wv::ds_list_string, At(content, 10));
            SetOf(tasks, wv::ds_progress_string, At(content, 5));
            UserEventOn(c, tasks, 2);
            UserEventOn(c, tasks, 1);
        }
        // The row marked before the list was built again keeps its mark.
        const V drag = G(wv::course_drag);
        if (drag.kind() == VALUE_ARRAY && qf::Length(drag) >= 2 && FieldOf(row, wv::course) == At(drag, 0) &&
            FieldOf(row, wv::course_item) == At(drag, 1)) {
            SetOf(row, wv::change, true);
            SetG(wv::course_drag, qf::NewArray());
        }
    }
}

V NewTextLine(const qf::Ctx& c, const V& width, const char* placeholder) {
    const V field = NewWidget(c, ob_text_line);
    SetOf(field, wv::w, width);
    SetOf(field, wv::maximum_characters, 200);
    SetOf(field, wv::text_actual, "");
    SetOf(field, wv::text_initial, placeholder);
    SetOf(field, wv::color_accent, WindowColour());
    return field;
}
} // namespace

void app::win::BuildOtherWidgets(const qf::Ctx& c, Kind kind) {
    const V W = M(c, wv::w);
    switch (kind) {
        case kCatchUp:
            CatchUpRows(c);
            break;
        case kPrint:
            M(c, wv::print_id) = NewWidget(c, ob_print);
            break;
        case kAddCalendar: {
            M(c, wv::google_ical_id) = NewTextLine(c, W - V(10), "Google Calendar public iCal address");
            const V viewer = NewWidget(c, ob_data_viewer);
            M(c, wv::calendar_data_viewer_id) = viewer;
            const V search = FieldOf(viewer, wv::search_id);
            if (LiveId(c, search)) SetOf(search, wv::text_initial, "Search for a calendar");
            wb::event_user(c, 3);
            break;
        }
        case kCourse:
            // The working copy starts as this course with no items, and the editor must not read
            // it: it opens the course from its record (an editor made from the empty copy showed
            // no items, and its OK would have stored the course empty). Generated or imported
            // items join this course's own name and settings, never those the copy held before.
            courses::StartWorkingCopy(c, ControllerField(wv::course_id));
            NewWidget(c, ob_view_picker);
            wb::event_user(c, 3);
            break;
        case kAddStudent: {
            const V text = "Don't send email to student";
            const V box = NewWidget(c, ob_checkbox);
            M(c, wv::email_to_student_suppress_id) = box;
            SetOf(box, wv::text, text);
            SetOf(box, wv::value, false);
            SetOf(box, wv::w, MainFontWidth(c, text) + V(2) * Of(box, wv::h));
            SetOf(box, wv::color_accent, WindowColour());
            M(c, wv::email_id) = NewTextLine(c, W - V(10), "Email address/username");
            const V welcome = NewWidget(c, ob_text_multiline);
            M(c, wv::welcome_id) = welcome;
            SetOf(welcome, wv::w, W - V(10));
            SetOf(welcome, wv::maximum_characters, 200);
            SetOf(welcome, wv::text, "");
            SetOf(welcome, wv::text_initial, "Welcome message");
            SetOf(welcome, wv::color_accent, WindowColour());
            SetOf(welcome, wv::change, true);
            break;
        }
        case kAbout:
            if (Is(G(wv::not_a_browser))) {
                const V button = NewWidget(c, ob_button);
                M(c, wv::updates_check_id) = button;
                SetOf(button, wv::text, "Check for updates");
                SetOf(button, wv::w, ButtonFontWidth(c, "Check for updates") + G(wv::height_mid));
                SetOf(button, wv::color, WindowColour());
                wb::event_user(c, 3);
            }
            break;
        default:
            break;
    }
}
