// The pop-up of one course item over the month view: the course's name in a title bar of its
// colour, the item's name, description (with its links), expected time and mark weight, its task
// list, and, once every task is ticked, the completion date, time and grade. It opens from an
// item's block, is placed below it one step later and tied to it by a connector, follows its item
// to the new block after every re-plan, is dragged by its title bar, closes on a press outside or
// its close box (saving the courses), and its edit button opens the course editor on the item.
//
// Sections:
//   [SECTION] The shown block and the widgets
//   [SECTION] Create, Alarm 0 and the Step
//   [SECTION] Close, connector and layout
//   [SECTION] Press, click and drag
//   [SECTION] Drawing
#include "app/calendar/CourseItems.h"
#include "app/calendar/Events.h"
#include "app/month/Month.h"
#include "app/ui/Widget.h"

#include <cmath>

using namespace app;

// [SECTION] The shown block and the widgets

namespace {
constexpr int kEditIcon = 10, kCloseRed = 200;
const qf::Var* const kCompletion[] = {&v::completed_date_id, &v::completed_time_id, &v::grade_id};

bool Live(const qf::Ctx& c, const V& id) {
    return events::LiveId(c, id);
}
V Ehm() {
    return G(v::event_height_max);
}
V Hmid() {
    return G(v::height_mid);
}
V Shown(const qf::Ctx& c) {
    return M(c, v::active_event);
}
bool Showing(const qf::Ctx& c) {
    return Live(c, Shown(c));
}
// Open and showing a block that exists: what every handler but the close needs.
bool Working(const qf::Ctx& c) {
    return Is(M(c, v::open)) && Showing(c) && Exists(c, ob_month);
}
bool Has(const qf::Ctx& c, const qf::Var& widget) {
    return Live(c, M(c, widget));
}
V Item(const qf::Ctx& c) {
    return items::OwnerItem(c, Shown(c));
}
V Slot(const qf::Ctx& c, int k) {
    return items::ItemSlot(Item(c), k);
}
void SetSlot(const qf::Ctx& c, int k, const V& value) {
    V item = Item(c);
    if (item.kind() == VALUE_ARRAY) qf::SetIndex(item, k, value);
}
V Course(const qf::Ctx& c) {
    return Of(Shown(c), v::course);
}
V CourseColour(const qf::Ctx& c) {
    const V course = Course(c);
    return Live(c, course) ? Of(course, v::color) : G(v::accent);
}

// The shown block on the screen: its edges, its centre line and its middle height.
struct Block {
    V top, bottom, left, right, cx, my;
};
Block Where(const qf::Ctx& c) {
    const V a = Shown(c), month(ob_month);
    V d = 0;
    const V shown = Of(month, v::show_more);
    if (shown != V(-1) && Of(a, v::start_date) - Of(month, v::view_start_date) == shown)
        d = V(month::WindowField(c, v::y) - month::WindowField(c, v::y_start));
    Block b;
    const V height = events::FieldOf(Of(a, v::course), v::event_height, 0);
    b.top = Of(month, v::y) - Of(month, v::header_h) + Of(a, v::draw_y) + d;
    b.bottom = b.top + height;
    b.left = Of(a, v::draw_x) + Of(month, v::x);
    b.right = Of(a, v::draw_x) + Of(a, v::w) - Of(a, v::indent) + Of(month, v::x);
    b.cx = Of(a, v::draw_x) + Of(a, v::w) / V(2) + Of(month, v::x);
    b.my = b.top + height / V(2);
    return b;
}
// The first block of the item the window keeps, as its shown block; -4 when the plan made none.
V Follow(const qf::Ctx& c) {
    const V course = M(c, v::shown_course), index = M(c, v::shown_course_item);
    V found = -4;
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_month_course_event)); w.next();)
        if (V(M(in, v::course)) == course && V(M(in, v::course_item)) == index) {
            found = SelfId(in);
            break;
        }
    M(c, v::active_event) = found;
    return found;
}
// The item's work planned again (which saves the courses and makes the blocks anew), then the
// window on the item's new block.
void Replan(const qf::Ctx& c) {
    qf::CallScript(c, &qfl_Script_sc_ai_change, false, true);
    Follow(c);
}
void Place(const qf::Ctx& c, const qf::Var& widget, const qf::Var& ox, const qf::Var& oy) {
    SetOf(M(c, widget), v::x, M(c, v::x).get() + M(c, ox).get());
    SetOf(M(c, widget), v::y, M(c, v::y).get() + M(c, oy).get());
}
// A widget that is switched off keeps its id: it is only deactivated.
void Activate(const qf::Ctx& c, const qf::Var& widget) {
    const V id = M(c, widget);
    if (!id.undefined() && id.kind() != VALUE_STRING && !(Num(id) < 0)) bi::instance_activate_object(c, id);
}
// The window's height: the fields, the description, the task list and, while the completion
// widgets show, their rows (two while a picker is unfolded).
V Height(const qf::Ctx& c) {
    const V tasks = M(c, v::tasks_id);
    V h = M(c, v::h_initial).get() + M(c, v::offset_after_date).get() + events::FieldOf(tasks, v::h, 0) +
          M(c, v::description_h);
    if (Has(c, v::completed_date_id)) {
        h = h + Ehm();
        if (M(c, v::offset_after_date) > Ehm()) h = h + Ehm();
    }
    return h;
}
} // namespace

// [SECTION] Create, Alarm 0 and the Step

QF_EVENT(ob_course_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    // Above the month view's blocks, under its own widgets on "la_12"; dialogs still cover it.
    qf::BuiltinSet(s, v::depth, 201);
    M(s, v::active_event) = -4;
    M(s, v::open) = false;
    M(s, v::w) = Ehm() * V(23);
    M(s, v::h_initial) = Hmid() + Ehm() * V(3) + V(5);
    M(s, v::h) = M(s, v::h_initial);
    M(s, v::description) = "";
    M(s, v::line) = qf::NewArray();
    M(s, v::description_h) = 0;
    M(s, v::offset_after_date) = 0;
    for (const qf::Var* widget :
         {&v::tasks_id, &v::completed_date_id, &v::completed_time_id, &v::grade_id, &v::edit_id})
        M(s, *widget) = -4;
    for (const qf::Var* offset :
         {&v::tasks_id_offset_x, &v::tasks_id_offset_y, &v::completed_date_id_offset_x, &v::completed_date_id_offset_y,
          &v::completed_time_id_offset_x, &v::completed_time_id_offset_y, &v::grade_id_offset_x, &v::grade_id_offset_y})
        M(s, *offset) = 0;
    M(s, v::dragging) = false;
    M(s, v::x_offset) = 0;
    M(s, v::y_offset) = 0;
    M(s, v::draw_connector) = false;
    M(s, v::draw_connector_x1) = 0;
    M(s, v::draw_connector_y1) = 0;
    M(s, v::draw_connector_x2) = 0;
    M(s, v::draw_connector_y2) = 0;
    M(s, v::object) = -4;
    M(s, v::object_window) = -1;
    M(s, v::shown_course) = -4;
    M(s, v::shown_course_item) = -1;
}

// One step after the build: below the block, inside the month view. A window closed in between,
// or whose block is gone, is not placed.
QF_EVENT(ob_course_event_details, Alarm, 0) {
    qf::Event s(__func__, self, other);
    if (!Working(s)) return;
    const V month(ob_month), bottom = Where(s).bottom;
    const V want = M(s, v::y) > bottom ? M(s, v::y).get() : bottom;
    M(s, v::y) = bi::clamp(s, want, Of(month, v::y), Of(month, v::y) + Of(month, v::h) - M(s, v::h));
    bi::event_user(s, 3);
}

namespace {
// The window's widgets made for the shown item, the completion ones switched off until every
// task is ticked.
void Build(const qf::Ctx& c) {
    M(c, v::open) = true;
    const V ehm = Ehm(), w = M(c, v::w), course = Course(c), colour = CourseColour(c);
    M(c, v::shown_course) = course;
    M(c, v::shown_course_item) = Of(Shown(c), v::course_item);
    M(c, v::description) = Cat("Description: ", bi::string(c, Slot(c, 1)));
    qf::CallScript(c, &qfl_Script_sc_text_multiline, M(c, v::description), w - V(10), true);
    M(c, v::description_h) = V(qf::Length(M(c, v::line))) * ehm;
    const V x = M(c, v::x), y = M(c, v::y);
    const V T = ehm * V(4) + M(c, v::description_h) + V(10);
    M(c, v::tasks_id_offset_x) = 5;
    M(c, v::tasks_id_offset_y) = T;
    const V tasks = bi::instance_create_layer(c, x + V(5), y + T, "la_12", ob_course_event_details_list_of_tasks);
    M(c, v::tasks_id) = tasks;
    SetOf(tasks, v::w, w - V(10) - V(20));
    SetOf(tasks, v::ds_list_string, Slot(c, 10));
    SetOf(tasks, v::ds_progress_string, Slot(c, 5));
    {
        qf::Ctx in = c;
        for (qf::With t(in, tasks); t.next();) {
            bi::event_user(in, 2);
            bi::event_user(in, 1);
        }
    }
    const V C = T + Of(tasks, v::h);
    V dateWidth, gradeWidth;
    {
        const events::MainFont font(c);
        dateWidth = bi::string_width(c, "MMM 00, 0000");
        gradeWidth = bi::string_width(c, "Grade: ");
    }
    M(c, v::completed_date_id_offset_x) = w / V(2) - dateWidth - V(5);
    M(c, v::completed_date_id_offset_y) = C;
    const V date =
        bi::instance_create_layer(c, x + M(c, v::completed_date_id_offset_x), y + C, "la_12", ob_date_picker);
    M(c, v::completed_date_id) = date;
    if (Slot(c, 6) != V(-1) && std::isfinite(Num(Slot(c, 6)))) SetOf(date, v::date, Slot(c, 6));
    SetOf(date, v::date_min, Of(course, v::course_start));
    SetOf(date, v::date_max, Of(course, v::course_end));
    SetOf(date, v::color_accent, colour);
    M(c, v::completed_time_id_offset_x) = w / V(2) + V(5);
    M(c, v::completed_time_id_offset_y) = C;
    const V time =
        bi::instance_create_layer(c, x + M(c, v::completed_time_id_offset_x), y + C, "la_12", ob_time_picker);
    M(c, v::completed_time_id) = time;
    const double minutes = Num(Slot(c, 7));
    events::SetPicker(time, std::isfinite(minutes) ? V(minutes) : V(0));
    SetOf(time, v::color_accent, colour);
    M(c, v::grade_id_offset_x) = gradeWidth + V(10);
    M(c, v::grade_id_offset_y) = C + ehm;
    const V grade = bi::instance_create_layer(c, x + M(c, v::grade_id_offset_x), y + C + ehm, "la_12", ob_counter);
    M(c, v::grade_id) = grade;
    SetOf(grade, v::number, Slot(c, 9));
    SetOf(grade, v::number_min, 0);
    SetOf(grade, v::number_max, 100);
    SetOf(grade, v::color_accent, colour);
    SetOf(grade, v::percent, true);
    const V edit = bi::instance_create_layer(c, 0, 0, "la_12", ob_button);
    M(c, v::edit_id) = edit;
    SetOf(edit, v::w, ehm);
    SetOf(edit, v::h, ehm);
    SetOf(edit, v::image, true);
    SetOf(edit, v::sprite, kEditIcon);
    SetOf(edit, v::color, colour);
    const V permissions = G(v::permissions);
    const bool may = Is(G(v::loaded_student_from_teacher)) || (qf::Length(permissions) > 1 && Is(At(permissions, 1)));
    SetOf(edit, v::disabled, !may);
    if (!Is(Of(tasks, v::done_all)))
        for (const qf::Var* widget : kCompletion) bi::instance_deactivate_object(c, M(c, *widget));
    bi::event_user(c, 3);
    SetAlarm(c, 0, 1);
}

// The height the completion row takes, and the window laid out again when it changed.
void CompletionHeight(const qf::Ctx& c) {
    const V before = M(c, v::offset_after_date);
    V now = 0;
    if (Has(c, v::completed_date_id)) {
        const V date = M(c, v::completed_date_id), time = M(c, v::completed_time_id);
        now = Ehm();
        if (Of(date, v::mode) == V(1))
            now = now + Of(date, v::h_gap) + Of(date, v::h);
        else if (Has(c, v::completed_time_id) && Of(time, v::mode) > V(0))
            now = now + Of(time, v::h_gap) + Of(time, v::h);
    }
    M(c, v::offset_after_date) = now;
    if (now != before) {
        bi::event_user(c, 3);
        bi::event_user(c, 1);
    }
}

// The completion widgets follow the task list: switched on with today's date, the time now and
// the item's grade (75 when it has none) once every task is ticked, and off again (the date and
// time taken back, the grade kept) otherwise.
void SwitchCompletion(const qf::Ctx& c) {
    const V tasks = M(c, v::tasks_id);
    if (Is(Of(tasks, v::done_all))) {
        const V course = Course(c);
        if (!Has(c, v::completed_date_id)) {
            Activate(c, v::completed_date_id);
            Place(c, v::completed_date_id, v::completed_date_id_offset_x, v::completed_date_id_offset_y);
            const V lo = Of(course, v::course_start), hi = Of(course, v::course_end);
            const V today = G(v::today);
            // Within the course; a course ending before it starts gets its end.
            const V raised = today < lo ? lo : today;
            SetOf(M(c, v::completed_date_id), v::date, raised > hi ? hi : raised);
            SetOf(M(c, v::completed_date_id), v::change, true);
        }
        if (!Has(c, v::completed_time_id)) {
            Activate(c, v::completed_time_id);
            Place(c, v::completed_time_id, v::completed_time_id_offset_x, v::completed_time_id_offset_y);
            const V now = bi::date_current_datetime(c), picker = M(c, v::completed_time_id);
            const int hour = bi::date_get_hour(c, now).i32();
            SetOf(picker, v::hour, hour % 12 == 0 ? 12 : hour % 12);
            SetOf(picker, v::minute, bi::date_get_minute(c, now));
            SetOf(picker, v::pm, hour >= 12);
            SetOf(picker, v::change, true);
        }
        if (!Has(c, v::grade_id)) {
            Activate(c, v::grade_id);
            Place(c, v::grade_id, v::grade_id_offset_x, v::grade_id_offset_y);
            // A grade the item already holds (a teacher's, or one kept over an untick) stays; an
            // item without one starts at 75.
            const V grade = Slot(c, 9);
            const bool graded = grade.kind() != VALUE_STRING && Num(grade) >= 0 && Num(grade) <= 100;
            SetOf(M(c, v::grade_id), v::number, graded ? grade : V(75));
            SetOf(M(c, v::grade_id), v::change, true);
        }
        return;
    }
    if (Has(c, v::completed_date_id)) {
        bi::instance_deactivate_object(c, M(c, v::completed_date_id));
        SetSlot(c, 6, -1);
        Replan(c);
        if (Showing(c)) bi::event_user(c, 1);
    }
    if (Has(c, v::completed_time_id) && Showing(c)) {
        bi::instance_deactivate_object(c, M(c, v::completed_time_id));
        SetSlot(c, 7, 0);
        Replan(c);
        if (Showing(c)) bi::event_user(c, 1);
    }
    if (Has(c, v::grade_id)) bi::instance_deactivate_object(c, M(c, v::grade_id));
}

// The pickers' and the counter's values into the item: a new date or time plans the work again.
void WriteBack(const qf::Ctx& c) {
    if (Has(c, v::completed_date_id)) {
        const V date = Of(M(c, v::completed_date_id), v::date);
        if (Slot(c, 6) != date) {
            SetSlot(c, 6, date);
            Replan(c);
            if (!Showing(c)) return;
            bi::event_user(c, 1);
        }
    }
    if (Has(c, v::completed_time_id)) {
        const V minutes = events::PickerTime(M(c, v::completed_time_id));
        if (Slot(c, 7) != minutes) {
            SetSlot(c, 7, minutes);
            Replan(c);
            if (!Showing(c)) return;
            bi::event_user(c, 1);
        }
    }
    if (Has(c, v::grade_id) && Is(Of(M(c, v::grade_id), v::change))) {
        SetOf(M(c, v::grade_id), v::change, false);
        SetSlot(c, 9, Of(M(c, v::grade_id), v::number));
    }
}

// The edit button: the course editor opened on this item, the courses in the side panel's order.
void Edit(const qf::Ctx& c) {
    const V edit = M(c, v::edit_id);
    if (!Has(c, v::edit_id) || !Is(Of(edit, v::pressed))) return;
    SetOf(edit, v::pressed, false);
    const V keeper(ob_persistent), course = Course(c);
    SetOf(keeper, v::course_id, course);
    SetOf(keeper, v::window_color, Of(course, v::color));
    SetOf(keeper, v::window_title, Of(course, v::course_name));
    SetOf(keeper, v::load_course_from_temporary, false);
    SetOf(keeper, v::new_course, false);
    SetOf(keeper, v::course_event_expand, Of(Shown(c), v::course_item));
    V order = qf::NewArray();
    if (Exists(c, ob_calendar_course_selector)) {
        const V list = Of(V(ob_calendar_course_selector), v::list);
        for (int k = 0; k < qf::Length(list); ++k) {
            const V record = items::ItemSlot(At(list, k), 2);
            if (Live(c, record) && Of(record, v::object_index) == V(ob_course))
                qf::SetIndex(order, qf::Length(order), record);
        }
    }
    SetOf(keeper, v::list_of_courses_in_order, order);
    qf::CallScript(c, &qfl_Script_sc_save_courses);
    qf::CallScript(c, &qfl_Script_sc_goto_room_overlay, RoomCourse);
}
} // namespace

QF_EVENT(ob_course_event_details, Step, 0) {
    qf::Event s(__func__, self, other);
    // A re-plan or a new day took the block away while the window was open: it follows its item
    // to the new block, or closes when the plan made none. A window told to show nothing (-4)
    // closes.
    if (Has(s, v::tasks_id) && !Showing(s)) {
        if (Shown(s) == V(-4) || Follow(s) == V(-4)) {
            M(s, v::active_event) = -4;
            bi::event_user(s, 0);
            return;
        }
        bi::event_user(s, 1);
    }
    if (!Showing(s) || !Exists(s, ob_month)) {
        M(s, v::offset_after_date) = 0;
        return;
    }
    CompletionHeight(s);
    if (!Has(s, v::tasks_id)) Build(s);
    SwitchCompletion(s);
    if (!Showing(s)) return;
    WriteBack(s);
    if (!Showing(s)) return;
    Edit(s);
}

// [SECTION] Close, connector and layout

namespace {
bool Inside(const qf::Ctx& c, const V& px, const V& py) {
    return PointIn(px, py, M(c, v::x), M(c, v::y), M(c, v::w), M(c, v::h));
}
bool OnCloseBox(const qf::Ctx& c) {
    const V x = M(c, v::x), y = M(c, v::y), w = M(c, v::w), mid = Hmid(), mx = MouseX(c), my = MouseY(c);
    return mx >= x + w - mid && mx <= x + w && my >= y && my <= y + mid;
}
void CloseFromUser(const qf::Ctx& c) {
    SetOf(Shown(c), v::update, true);
    M(c, v::active_event) = -4;
    bi::event_user(c, 0);
}
} // namespace

// User event 0: the widgets removed (switched-off ones too) and the courses saved.
QF_EVENT(ob_course_event_details, Other, 10) {
    qf::Event s(__func__, self, other);
    SetOf(V(ob_persistent), v::ban_create_new_event, true);
    if (Has(s, v::tasks_id)) bi::instance_destroy(s, M(s, v::tasks_id));
    for (const qf::Var* widget : kCompletion) {
        Activate(s, *widget);
        if (Has(s, *widget)) bi::instance_destroy(s, M(s, *widget));
    }
    if (Has(s, v::edit_id)) bi::instance_destroy(s, M(s, v::edit_id));
    for (const qf::Var* widget :
         {&v::tasks_id, &v::completed_date_id, &v::completed_time_id, &v::grade_id, &v::edit_id})
        M(s, *widget) = -4;
    M(s, v::h) = M(s, v::h_initial);
    M(s, v::draw_connector) = false;
    M(s, v::open) = false;
    M(s, v::dragging) = false;
    qf::CallScript(s, &qfl_Script_sc_save_courses);
}

// User event 1: the connector from the block's nearest side to the window, none while they overlap.
QF_EVENT(ob_course_event_details, Other, 11) {
    qf::Event s(__func__, self, other);
    if (!Working(s)) return;
    const Block b = Where(s);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    V x1, y1, x2, y2;
    if (y > b.bottom) {
        x1 = b.cx, y1 = b.bottom, x2 = x + w / V(2), y2 = y;
    } else if (y + h < b.top) {
        x1 = b.cx, y1 = b.top, x2 = x + w / V(2), y2 = y + h;
    } else if (x > b.right) {
        x1 = b.right, y1 = b.my, x2 = x, y2 = y + h / V(2);
    } else if (x + w < b.left) {
        x1 = b.left, y1 = b.my, x2 = x + w, y2 = y + h / V(2);
    } else {
        M(s, v::draw_connector) = false;
        return;
    }
    M(s, v::draw_connector_x1) = x1;
    M(s, v::draw_connector_y1) = y1;
    M(s, v::draw_connector_x2) = x2;
    M(s, v::draw_connector_y2) = y2;
    M(s, v::draw_connector) = true;
}

// User event 3: the window sized, kept inside the month view, and its widgets moved with it.
QF_EVENT(ob_course_event_details, Other, 13) {
    qf::Event s(__func__, self, other);
    if (!Working(s)) return;
    const V month(ob_month), ehm = Ehm();
    M(s, v::h) = Height(s);
    M(s, v::x) = bi::clamp(s, M(s, v::x), Of(month, v::x), Of(month, v::x) + Of(month, v::w) - M(s, v::w));
    M(s, v::y) = bi::clamp(s, M(s, v::y), Of(month, v::y), Of(month, v::y) + Of(month, v::h) - M(s, v::h));
    const V x = M(s, v::x), y = M(s, v::y), tasks = M(s, v::tasks_id);
    if (Has(s, v::tasks_id)) {
        Place(s, v::tasks_id, v::tasks_id_offset_x, v::tasks_id_offset_y);
        const V bar = Of(tasks, v::scrollbar_id);
        if (Live(s, bar)) {
            SetOf(bar, v::x, Of(tasks, v::x) + Of(tasks, v::w));
            SetOf(bar, v::y, Of(tasks, v::y));
        }
        qf::Ctx in = s;
        for (qf::With t(in, tasks); t.next();) bi::event_user(in, 0);
    }
    if (Has(s, v::completed_date_id))
        Place(s, v::completed_date_id, v::completed_date_id_offset_x, v::completed_date_id_offset_y);
    if (Has(s, v::completed_time_id))
        Place(s, v::completed_time_id, v::completed_time_id_offset_x, v::completed_time_id_offset_y);
    if (Has(s, v::grade_id)) {
        Place(s, v::grade_id, v::grade_id_offset_x, v::grade_id_offset_y);
        if (M(s, v::offset_after_date) > ehm)
            SetOf(M(s, v::grade_id), v::y, Of(M(s, v::grade_id), v::y) + M(s, v::offset_after_date));
    }
    if (Has(s, v::edit_id)) {
        SetOf(M(s, v::edit_id), v::x, x + M(s, v::w) - ehm - V(5));
        SetOf(M(s, v::edit_id), v::y, y + Hmid() + V(5));
    }
}

// [SECTION] Press, click and drag

// A press outside the window closes it; one on its border is inside.
QF_EVENT(ob_course_event_details, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (!Showing(s) || Inside(s, MouseX(s), MouseY(s))) return;
    CloseFromUser(s);
}

QF_EVENT(ob_course_event_details, Other, 21) {
    qf::Event s(__func__, self, other);
    if (Showing(s) && Is(M(s, v::open)) && OnCloseBox(s)) CloseFromUser(s);
}

// Escape closes the open pop-up as its close box does.
QF_EVENT(ob_course_event_details, KeyPress, 27) {
    qf::Event s(__func__, self, other);
    if (Showing(s) && Is(M(s, v::open))) CloseFromUser(s);
}

// A drag starts from the title bar left of the close box.
QF_EVENT(ob_course_event_details, Other, 23) {
    qf::Event s(__func__, self, other);
    if (!Showing(s) || !Exists(s, ob_gestures)) return;
    const V g(ob_gestures), px = Of(g, v::start_pos_x), py = Of(g, v::start_pos_y);
    const V x = M(s, v::x), y = M(s, v::y);
    if (px >= x && px <= x + M(s, v::w) - Hmid() && py >= y && py <= y + Hmid()) {
        M(s, v::dragging) = true;
        M(s, v::x_offset) = px - x;
        M(s, v::y_offset) = py - y;
    }
}

QF_EVENT(ob_course_event_details, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::dragging)) || !Working(s)) return;
    M(s, v::x) = MouseX(s) - M(s, v::x_offset);
    M(s, v::y) = MouseY(s) - M(s, v::y_offset);
    bi::event_user(s, 3);
    bi::event_user(s, 1);
}

QF_EVENT(ob_course_event_details, Other, 25) {
    qf::Event s(__func__, self, other);
    M(s, v::dragging) = false;
}

// [SECTION] Drawing

QF_EVENT(ob_course_event_details, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (!Showing(s) || !Has(s, v::tasks_id)) return;
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h), ehm = Ehm(), mid = Hmid();
    const V C = CourseColour(s), ink = G(v::primary_inverse), course = Course(s);
    bi::draw_set_halign(s, 0);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x, y, x + w, y + h, false);
    bi::draw_set_colour(s, C);
    bi::draw_rectangle(s, x, y, x + w, y + h, true);
    bi::draw_rectangle(s, x, y, x + w, y + mid, false);
    if (Is(M(s, v::draw_connector)))
        bi::draw_line_width(s, M(s, v::draw_connector_x1), M(s, v::draw_connector_y1), M(s, v::draw_connector_x2),
                            M(s, v::draw_connector_y2), 3);
    if (OnCloseBox(s)) {
        bi::draw_set_colour(s, kCloseRed);
        bi::draw_rectangle(s, x + w - mid, y, x + w, y + mid, false);
    }
    const V titleInk = qf::CallScript(s, &qfl_Script_sc_text_color, C);
    bi::draw_set_colour(s, titleInk);
    bi::draw_set_font(s, G(v::font_button));
    bi::draw_set_valign(s, 1);
    bi::draw_text(s, x + V(5), y + mid / V(2),
                  qf::CallScript(s, &qfl_Script_sc_text_clip, Of(course, v::course_name), w - mid - V(10)));
    bi::draw_set_valign(s, 0);
    bi::draw_set_font(s, G(v::font_main));
    const V q = mid / V(4);
    bi::draw_line_width(s, x + w - mid + q, y + q, x + w - q, y + mid - q, 2);
    bi::draw_line_width(s, x + w - q, y + q, x + w - mid + q, y + mid - q, 2);
    // A label in the course colour, its value after it in the text colour.
    auto field = [&](const char* label, const char* spaced, const V& value, const V& r) {
        bi::draw_set_colour(s, C);
        bi::draw_text(s, x + V(5), r, label);
        bi::draw_set_colour(s, ink);
        bi::draw_text(s, x + V(5) + bi::string_width(s, spaced), r, value);
    };
    V r = y + ehm + V(10);
    field("Name:", "Name: ", bi::string(s, Slot(s, 0)), r);
    r = r + ehm;
    bi::draw_set_colour(s, ink);
    qf::CallScript(s, &qfl_Script_sc_draw_text_links, x + V(5), r, M(s, v::line), M(s, v::line_links), 0, 0, G(v::blue),
                   false, true);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x + V(5), r, x + V(5) + bi::string_width(s, "Description:"), r + ehm, false);
    bi::draw_set_colour(s, C);
    bi::draw_text(s, x + V(5), r, "Description:");
    // The frame keeps the height the layout gives it, completion rows included.
    M(s, v::h) = Height(s);
    r = r + M(s, v::description_h);
    field("Expected time:", "Expected time: ", qf::CallScript(s, &qfl_Script_sc_time_duration_to_text, Slot(s, 2)), r);
    r = r + ehm;
    field("Mark weight:", "Mark weight: ", bi::string(s, Slot(s, 4)), r);
    bi::draw_set_colour(s, ink);
    // "Grade:" on the counter's row.
    if (Has(s, v::completed_date_id)) {
        V row = y + M(s, v::grade_id_offset_y);
        if (M(s, v::offset_after_date) > ehm) row = row + M(s, v::offset_after_date);
        bi::draw_text(s, x + V(5), row, "Grade:");
    }
}
