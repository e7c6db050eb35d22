// The course editor: a working copy of one course's items and settings, a vertical list of rows
// (a header each, and below an open header the item's six widgets), scrolled by its own
// scrollbar. The course itself changes only when the editor saves.
//
// Sections:
//   [SECTION] Shared pieces
//   [SECTION] Create, Destroy, Clean Up and the alarms
//   [SECTION] The step
//   [SECTION] Saving, adding and removing
//   [SECTION] The row widgets and the kept copy
//   [SECTION] Clicks and drags
//   [SECTION] Tab
//   [SECTION] Drawing
#include "app/courses/Courses.h"
#include "app/courses/Pages.h"
#include "app/ui/TextEntry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

using namespace app;
namespace pv = app::cp::v;

// [SECTION] Shared pieces
namespace {
// What the panel's picture was made from, folded into one number: the picture is made again
// only when that changed (or something asked for it), not at every frame.
struct Look {
    std::uint64_t h = 1469598103934665603ull;
    void Add(std::uint64_t bits) { h ^= bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
    void Add(double n) {
        std::uint64_t bits;
        std::memcpy(&bits, &n, sizeof bits);
        Add(bits);
    }
    void Add(const V& value) {
        Add(static_cast<std::uint64_t>(value.kind()));
        if (value.kind() == VALUE_STRING) {
            const char* text = value.text();
            Add(static_cast<std::uint64_t>(TextHash{}(text ? text : "")));
        } else if (value.kind() == VALUE_REAL) {
            Add(Num(value));
        } else {
            // A reference (a font's, say) by what it names.
            Add(static_cast<std::uint64_t>(value.raw().v64));
        }
    }
};
// The look of each editor's last picture.
std::unordered_map<int, std::uint64_t>& PaintedLooks() {
    static std::unordered_map<int, std::uint64_t> looks;
    return looks;
}
V E() {
    return G(pv::event_height_max);
}
V Course(const qf::Ctx& c) {
    return FieldOr(c, ob_persistent, pv::course_id, -4);
}
// Element i of a value that may be no array, or `none` past its end.
V Slot(const V& array, int i, const V& none) {
    if (array.kind() != VALUE_ARRAY || i < 0 || i >= qf::Length(array)) return none;
    return At(array, i);
}
// A new item's slot values; they also stand in for the slots a stored item lacks.
V DefaultSlot(int k) {
    switch (k) {
        case 0:
        case 1:
        case 8:
            return V("");
        case 2:
            return G(pv::default_time_weight);
        case 3:
        case 6:
        case 9:
            return V(-1);
        case 4:
            return G(pv::default_mark_weight);
        case 5:
            return G(pv::one_false_entry_ds_list_string);
        case 10:
            return G(pv::one_blank_entry_ds_list_string);
        default:
            return V(0);
    }
}
const qf::Var* const kSettings[] = {
    &pv::course_weekdays,           &pv::course_start_time,          &pv::course_end_time,
    &pv::days_to_get_back_on_track, &pv::course_assignments_per_day, &pv::schedule_type,
    &pv::schedule_advanced_data};
// The course's fields that the controller's working copy keeps beside its items.
const qf::Var* const kKept[] = {&pv::course_name,     &pv::course_description,        &pv::course_start,
                                &pv::course_end,      &pv::course_weekdays,           &pv::course_start_time,
                                &pv::course_end_time, &pv::days_to_get_back_on_track, &pv::course_assignments_per_day,
                                &pv::schedule_type};
// A course record's own field as the editor opens it: a name or description it lacks is empty,
// a date it lacks is today, a setting it lacks is 0.
V RecordField(const V& course, const qf::Var& field) {
    if (&field == &pv::course_name || &field == &pv::course_description) return cp::Field(course, field, "");
    if (&field == &pv::course_start || &field == &pv::course_end) return cp::Field(course, field, G(pv::today));
    return cp::Field(course, field, 0);
}

V Picker(const qf::Ctx& c, const qf::Var& field) {
    return FieldOr(c, ob_view_picker, field, -4);
}
bool Pressed(const qf::Ctx& c, const qf::Var& button) {
    return Is(cp::Field(Picker(c, button), pv::pressed, false));
}
void Activate(const qf::Ctx& c, int i, const V& top) {
    qf::CallScript(c, &qfl_Script_sc_course_editor_activate, V(i), top);
}
void Deactivate(const qf::Ctx& c, int i) {
    qf::CallScript(c, &qfl_Script_sc_course_editor_deactivate, V(i));
}
V Dropdown(const qf::Ctx& c, int i) {
    return Slot(M(c, pv::dropdown), i, 0);
}
void SetDropdown(const qf::Ctx& c, int i, const V& value) {
    V dropdown = M(c, pv::dropdown);
    qf::SetIndex(dropdown, i, value);
    M(c, pv::dropdown) = dropdown;
}
// The open height of item i from its widgets' heights (and the unfolded calendar's, by `calendar`).
V OpenHeight(const qf::Ctx& c, int i, const V& calendar) {
    V h = V(M(c, pv::dropdown_height)) + cp::Field(cp::Widget(c, pv::description_id, i), pv::h, 0) +
          cp::Field(cp::Widget(c, pv::tasks_id, i), pv::h, 0) - E() - V(M(c, pv::default_ob_ce_list_of_tasks_height));
    const V due = cp::Widget(c, pv::due_date_id, i);
    if (cp::Field(due, pv::mode, 0) > V(0)) h = h + cp::Field(due, pv::h_gap, 0) + cp::Field(due, pv::h, 0) + calendar;
    return h;
}
void RefreshEndDate(const qf::Ctx& c) {
    const V text = qf::CallScript(c, &qfl_Script_sc_get_manual_end_date_text_for_ce);
    SetOf(V(ob_window), pv::end_date_text, text);
}
bool InArea(const qf::Ctx& c) {
    return PointIn(MouseX(c), MouseY(c), M(c, pv::x), M(c, pv::y), M(c, pv::item_width), M(c, pv::h));
}
V Clamp(const qf::Ctx& c, const V& v, const V& lo, const V& hi) {
    return bi::min(c, hi, bi::max(c, lo, v));
}
V Infinity(bool negative) {
    return V(negative ? -INFINITY : INFINITY);
}
// The drawing's fixed colours and the due-date icon.
constexpr double kGrey = 8421504, kWhite = 16777215, kRed = 255;
constexpr int kDueMarker = 11;
V TextColour(const qf::Ctx& c, const V& background) {
    return qf::CallScript(c, &qfl_Script_sc_text_color, background);
}
// Two short grey lines across the middle of a header's foot.
void Grip(const qf::Ctx& c, const V& iw, const V& y1, const V& y2) {
    bi::draw_set_colour(c, kGrey);
    for (const V& gy : {y1, y2}) bi::draw_line(c, iw / V(2) - V(10), gy, iw / V(2) + V(10), gy);
}
// The open/close arrow round (cx, cy): up for an open row, down for a closed one.
void Arrow(const qf::Ctx& c, const V& cx, const V& cy, const V& q, bool up) {
    if (up)
        bi::draw_triangle(c, cx - q, cy + q, cx + q, cy + q, cx, cy - q, false);
    else
        bi::draw_triangle(c, cx - q, cy - q, cx + q, cy - q, cx, cy + q, false);
}
// A progress flag, false where the list is shorter than the tasks.
V FlagAt(const qf::Ctx& c, const V& flags, int j) {
    return j < bi::ds_list_size(c, flags).i32() ? bi::ds_list_find_value(c, flags, j) : V(false);
}
const qf::Var* const kWidgetArrays[] = {&pv::title_id,       &pv::description_id, &pv::weight_time_id,
                                        &pv::weight_mark_id, &pv::due_date_id,    &pv::tasks_id};
// The editor's own widgets gone, deactivated ones included; a task list's rows go with it.
void DropWidgets(const qf::Ctx& c) {
    for (const qf::Var* array : kWidgetArrays) {
        const V widgets = M(c, *array);
        const int n = widgets.kind() == VALUE_ARRAY ? qf::Length(widgets) : 0;
        for (int i = 0; i < n; ++i) {
            const V widget = At(widgets, i);
            if (array == &pv::tasks_id) {
                const V rows = cp::Field(widget, pv::ds_list_ids, qf::NewArray());
                for (int k = 0; k < qf::Length(rows); ++k) {
                    cp::DropChips(c, At(rows, k));
                    cp::Drop(c, At(rows, k));
                }
            }
            if (array == &pv::title_id || array == &pv::description_id) cp::DropChips(c, widget);
            cp::Drop(c, widget);
        }
        M(c, *array) = qf::NewArray();
    }
}
void Push(const qf::Ctx& c, const qf::Var& array, const V& widget) {
    V widgets = M(c, array);
    qf::SetIndex(widgets, qf::Length(widgets), widget);
    M(c, array) = widgets;
}
// The values the user changed in row i's widgets, into its item; the description, the task
// list and an unfolded calendar that grew keep their bottom in view. The item, and the list,
// are written back only when a value changed.
void TakeValues(const qf::Ctx& s, int i, const V& y, const V& h) {
    const V title = cp::Widget(s, pv::title_id, i), description = cp::Widget(s, pv::description_id, i);
    const V tasks = cp::Widget(s, pv::tasks_id, i), time = cp::Widget(s, pv::weight_time_id, i);
    const V mark = cp::Widget(s, pv::weight_mark_id, i), due = cp::Widget(s, pv::due_date_id, i);
    V item;
    auto put = [&](int k, const V& value) {
        if (item.undefined()) item = At(M(s, pv::list), i);
        qf::SetIndex(item, k, value);
    };
    if (cp::Take(title, pv::change)) {
        put(0, cp::Field(title, pv::text_actual, ""));
        M(s, pv::update) = true;
    }
    if (cp::Kept(description) && Is(cp::Field(description, pv::change, false))) {
        V height = 0;
        qf::Ctx in = s;
        for (qf::With w(in, description); w.next();) {
            APP_CALL_IN(in, sc_text_multiline, M(in, pv::text).get(), M(in, pv::w).get(), true);
            height = bi::string_height(in, "M") * APP_CALL_IN(in, sc_array_length, M(in, pv::line).get());
        }
        M(s, pv::draw_y_offset) =
            V(M(s, pv::draw_y_offset)) + bi::min(s, y + h - cp::Field(description, pv::y, 0) - height - V(5), 0);
        SetOf(description, pv::change, false);
        put(1, cp::Field(description, pv::text, ""));
    }
    if (cp::Kept(tasks) && Is(cp::Field(tasks, pv::change, false))) {
        M(s, pv::draw_y_offset) = V(M(s, pv::draw_y_offset)) +
                                  bi::min(s, y + h - cp::Field(tasks, pv::y, 0) - cp::Field(tasks, pv::h, 0) - V(5), 0);
        SetOf(tasks, pv::change, false);
    }
    if (cp::Take(time, pv::change)) put(2, cp::Field(time, pv::number, 0));
    if (cp::Take(mark, pv::change)) put(4, cp::Field(mark, pv::number, 0));
    if (cp::Take(due, pv::dropdown_changed_to_down)) {
        const V list = M(s, pv::list);
        const V dy = cp::Field(due, pv::y, 0), dh = cp::Field(due, pv::h, 0);
        M(s, pv::draw_y_offset) = V(M(s, pv::draw_y_offset)) +
                                  bi::min(s,
                                          y + h -
                                              (dy + dh + cp::Field(due, pv::h_min, 0) + cp::Field(due, pv::h_gap, 0) +
                                               (dh - cp::Field(due, pv::header_h, 0)) / V(6)) -
                                              V(5),
                                          0);
        V lo = M(s, pv::course_start);
        for (int j = 0; j < i; ++j) {
            const V d = Slot(At(list, j), 3, -1);
            lo = bi::max(s, lo, d == V(-1) ? Infinity(true) : d);
        }
        V hi = M(s, pv::course_end);
        for (int j = i + 1; j < qf::Length(list); ++j) {
            const V d = Slot(At(list, j), 3, -1);
            hi = bi::min(s, hi, d == V(-1) ? Infinity(false) : d);
        }
        SetOf(due, pv::date_min, lo);
        SetOf(due, pv::date_max, hi);
        SetOf(due, pv::view_date, Clamp(s, cp::Field(due, pv::view_date, 0), lo, hi));
    }
    if (cp::Take(due, pv::dropdown_changed_to_up)) M(s, pv::update) = true;
    if (cp::Take(due, pv::change)) {
        put(3, Is(cp::Field(due, pv::allow_no_date_value, false)) ? V(-1) : cp::Field(due, pv::date, -1));
        M(s, pv::update) = true;
    }
    if (item.undefined()) return;
    V list = M(s, pv::list);
    qf::SetIndex(list, i, item);
    M(s, pv::list) = list;
}
} // namespace

// [SECTION] Create, Destroy, Clean Up and the alarms
QF_EVENT(ob_course_editor, Create, 0) {
    qf::Event s(__func__, self, other);
    SetOf(V(ob_window), pv::resizable, true);
    M(s, pv::list) = qf::NewArray();
    M(s, pv::dropdown) = qf::NewArray();
    for (const qf::Var* array : {&pv::tasks_id, &pv::title_id, &pv::description_id, &pv::weight_time_id,
                                 &pv::weight_mark_id, &pv::due_date_id})
        M(s, *array) = qf::NewArray();
    M(s, pv::active_instance) = -4;
    M(s, pv::active_index) = 0;
    M(s, pv::shift_action) = false;
    M(s, pv::tasks_taken) = false;
    const V controller = FieldOr(s, ob_persistent, pv::id, -4);
    const V course = Course(s);
    const bool courseLive = cp::Kept(course);
    V list = qf::NewArray(), dropdown = qf::NewArray();
    if (Is(FieldOr(s, ob_persistent, pv::load_course_from_temporary, false))) {
        const V content = Of(controller, pv::course_content), open = Of(controller, pv::dropdown);
        for (int i = 0; i < qf::Length(content.kind() == VALUE_ARRAY ? content : qf::NewArray()); ++i) {
            const V from = At(content, i);
            V item = qf::NewArray();
            for (int k = 0; k < 14; ++k) qf::SetIndex(item, k, Slot(from, k, DefaultSlot(k)));
            qf::SetIndex(list, i, item);
            qf::SetIndex(dropdown, i, Slot(open, i, 0));
        }
        for (const qf::Var* field : {&pv::course_name, &pv::course_description, &pv::course_start, &pv::course_end})
            M(s, *field) = Of(controller, *field);
        if (courseLive) SetOf(course, pv::color, Of(controller, pv::course_color));
        for (const qf::Var* field : kSettings) M(s, *field) = cp::Field(controller, *field, 0);
    } else {
        const V content = cp::Field(course, pv::course_content, qf::NewArray());
        const V expand = FieldOr(s, ob_persistent, pv::course_event_expand, -1);
        for (int i = 0; i < qf::Length(content.kind() == VALUE_ARRAY ? content : qf::NewArray()); ++i) {
            const V from = At(content, i);
            const int n = from.kind() == VALUE_ARRAY ? qf::Length(from) : 0;
            V item = qf::NewArray();
            for (int k = 0; k <= 10; ++k) qf::SetIndex(item, k, Slot(from, k, DefaultSlot(k)));
            qf::SetIndex(item, 11, n >= 12 ? At(from, 11) : V(0));
            qf::SetIndex(item, 12, n >= 14 ? At(from, 12) : V(0));
            qf::SetIndex(item, 13, n >= 14 ? At(from, 13) : V(0));
            qf::SetIndex(list, i, item);
            qf::SetIndex(dropdown, i, V(expand == V(i)));
        }
        for (const qf::Var* field : {&pv::course_name, &pv::course_description, &pv::course_start, &pv::course_end})
            M(s, *field) = RecordField(course, *field);
        for (const qf::Var* field : kSettings) M(s, *field) = RecordField(course, *field);
    }
    M(s, pv::list) = list;
    M(s, pv::dropdown) = dropdown;
    M(s, pv::w) = 300;
    M(s, pv::h) = 540;
    M(s, pv::item_height) = G(pv::height_mid);
    M(s, pv::item_width) = 300;
    const V bar = bi::instance_create_layer(s, V(M(s, pv::x)) + V(M(s, pv::w)), M(s, pv::y), "la_10", ob_scrollbar);
    SetOf(bar, pv::h, M(s, pv::h));
    SetOf(bar, pv::parent_id, SelfId(s));
    M(s, pv::scrollbar_id) = bar;
    M(s, pv::selected) = -1;
    M(s, pv::dragging) = false;
    M(s, pv::draw_y_offset) = 0;
    M(s, pv::y_offset) = 0;
    M(s, pv::surface) = -1;
    M(s, pv::surface_total_h) = 0;
    bi::event_user(s, 3);
    M(s, pv::selected) = -1;
    M(s, pv::dragging) = false;
    M(s, pv::draw_y_offset) = 0;
    M(s, pv::y_offset) = 0;
    M(s, pv::default_ob_ce_list_of_tasks_height) = E() / V(2) + V(5) + E() + V(10);
    M(s, pv::dropdown_height) = E() * V(6) + V(60) + V(M(s, pv::default_ob_ce_list_of_tasks_height));
    M(s, pv::surface) = -1;
    M(s, pv::surface_total_h) = 0;
    M(s, pv::update) = true;
    M(s, pv::first_step) = true;
    M(s, pv::awake_rows) = qf::NewArray();
    M(s, pv::awake_all) = true;
}

QF_EVENT(ob_course_editor, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(bi::surface_exists(s, M(s, pv::surface)))) bi::surface_free(s, M(s, pv::surface));
    ForgetPicture(s);
    for (int i = 0; i < cp::Rows(s); ++i) Activate(s, i, M(s, pv::y));
    DropWidgets(s);
    cp::Drop(s, M(s, pv::scrollbar_id));
}

// A room left ends the editor without its Destroy: the surface is freed here too.
QF_EVENT(ob_course_editor, CleanUp, 0) {
    qf::Event s(__func__, self, other);
    if (Is(bi::surface_exists(s, M(s, pv::surface)))) bi::surface_free(s, M(s, pv::surface));
    PaintedLooks().erase(SelfId(s).i32());
    ForgetPicture(s);
}

QF_EVENT(ob_course_editor, Alarm, 0) {
    qf::Event s(__func__, self, other);
    M(s, pv::update) = true;
}

// The focused widget shown and scrolled into view, 5 pixels inside the panel.
QF_EVENT(ob_course_editor, Alarm, 1) {
    qf::Event s(__func__, self, other);
    const V focused = M(s, pv::active_instance);
    if (!cp::Kept(focused)) return;
    SetOf(focused, pv::active, true);
    V t = M(s, pv::draw_y_offset);
    for (int i = 0; i < cp::Rows(s); ++i) {
        if (V(M(s, pv::active_index)) == V(i)) {
            Activate(s, i, V(M(s, pv::y)) + t + V(M(s, pv::item_height)));
            break;
        }
        t = t + V(M(s, pv::item_height)) + Dropdown(s, i);
    }
    const V y = M(s, pv::y), fy = cp::Field(focused, pv::y, 0), fh = cp::Field(focused, pv::h, 0);
    if (Is(M(s, pv::shift_action)))
        M(s, pv::draw_y_offset) = V(M(s, pv::draw_y_offset)) - bi::min(s, fy - y - V(5), 0);
    else
        M(s, pv::draw_y_offset) = V(M(s, pv::draw_y_offset)) + bi::min(s, y + V(M(s, pv::h)) - (fy + fh) - V(5), 0);
}

// [SECTION] The step
QF_EVENT(ob_course_editor, Step, 0) {
    qf::Event s(__func__, self, other);
    // 1. The page is being rebuilt: this editor goes at the next step.
    if (Exists(s, ob_view_picker) && AlarmOf(ob_view_picker, 0) > V(-1)) return;
    const V e = E();
    // 2. The page buttons.
    if (Pressed(s, pv::expand_all_button_id)) {
        bi::event_user(s, 11);
        SetOf(Picker(s, pv::expand_all_button_id), pv::pressed, false);
    }
    if (Pressed(s, pv::collapse_all_button_id)) {
        bi::event_user(s, 11);
        SetOf(Picker(s, pv::collapse_all_button_id), pv::pressed, false);
    }
    if (Pressed(s, pv::add_item_button_id)) {
        bi::event_user(s, 1);
        SetOf(Picker(s, pv::add_item_button_id), pv::pressed, false);
        RefreshEndDate(s);
    }
    if (Pressed(s, pv::publish_button_id) && !Exists(s, ob_window_question)) {
        const V T = bi::string_lower(s, G(pv::terminology_course));
        if (Is(FieldOr(s, ob_persistent, pv::is_in_library, false)))
            cp::Question(s, Cat("Update published ", T),
                         Cat("Are you sure you want to update this published ", T, " for others to use?"), nullptr,
                         true);
        else
            cp::Question(s, Cat("Publish ", T),
                         Cat("Are you sure you want to publish this ", T, " for others to use? All ", T,
                             " content will be saved and made public including the first part of your email "
                             "address. You may update or delete the published ",
                             T, " at any time."),
                         nullptr, true);
    }
    // 3. The widgets' values into the working items. A deactivated widget takes no input, so
    // only the rows whose widgets may be active are read: those the last pass left active, or
    // every row after something else activated or made widgets. An item is written back only
    // when one of its values changed.
    const V y = M(s, pv::y), h = M(s, pv::h);
    const int n = cp::Rows(s);
    const bool everyRow = Is(M(s, pv::awake_all));
    const V awake = M(s, pv::awake_rows);
    const int visits = everyRow ? n : qf::Length(awake);
    for (int k = 0; k < visits; ++k) {
        const int i = everyRow ? k : At(awake, k).i32();
        if (i >= 0 && i < n) TakeValues(s, i, y, h);
    }
    // 4. The open heights.
    static thread_local std::vector<int> open;
    cp::OpenRows(M(s, pv::dropdown), n, open);
    for (int i : open) {
        const V was = Dropdown(s, i), height = OpenHeight(s, i, e);
        if (height != was) {
            SetDropdown(s, i, height);
            M(s, pv::update) = true;
        }
    }
    // 5. The items open and in view active, every other deactivated. A closed row adds only its
    // header to the running top; the rows to switch off are the ones awake before that are not
    // awake now (every row when anything else may have woken one).
    if (Is(M(s, pv::update)) || Is(M(s, pv::dragging)) || Is(M(s, pv::first_step))) {
        M(s, pv::first_step) = false;
        const V dropdown = M(s, pv::dropdown), offset = M(s, pv::draw_y_offset);
        const V ih = M(s, pv::item_height), panelH = M(s, pv::h);
        // Kept between steps so that a pass makes no new lists.
        static thread_local std::vector<int> active;
        static thread_local std::vector<double> tops;
        active.clear();
        tops.clear();
        V opened = 0;
        for (int i : open) {
            const V d = At(dropdown, i);
            const V t = offset + V(i) * ih + opened;
            if (V(0) - (ih + d) <= t && t <= panelH) {
                active.push_back(i);
                tops.push_back(Num(t));
            }
            opened = opened + d;
        }
        for (std::size_t k = 0; k < active.size(); ++k) Activate(s, active[k], y + V(tops[k]) + ih);
        auto isActive = [&](int i) { return std::binary_search(active.begin(), active.end(), i); };
        bool same = !everyRow && qf::Length(awake) == int(active.size());
        if (everyRow) {
            for (int i = 0; i < n; ++i)
                if (!isActive(i)) Deactivate(s, i);
        } else {
            for (int k = 0; k < qf::Length(awake); ++k) {
                const int i = At(awake, k).i32();
                if (same && i != active[std::size_t(k)]) same = false;
                if (i >= 0 && i < n && !isActive(i)) Deactivate(s, i);
            }
        }
        if (!same) {
            V rows = qf::NewArray();
            for (std::size_t k = 0; k < active.size(); ++k) qf::SetIndex(rows, int(k), V(active[k]));
            M(s, pv::awake_rows) = rows;
        }
        M(s, pv::awake_all) = false;
    }
    // 6. The panel's picture is made again at its Draw Begin when anything it shows changed.
}

// [SECTION] Saving, adding and removing
// Save: the working copy into the course and its file.
QF_EVENT(ob_course_editor, Other, 10) {
    qf::Event s(__func__, self, other);
    const V course = Course(s);
    if (!cp::Kept(course)) return;
    // 1. Every item's widgets active (below the room, where nothing shows them).
    for (int i = 0; i < cp::Rows(s); ++i) Activate(s, i, qf::BuiltinGet(s, pv::room_height) + V(100));
    // 2. The settings.
    for (const qf::Var* field : {&pv::course_start, &pv::course_end, &pv::course_name, &pv::course_description,
                                 &pv::course_weekdays, &pv::course_start_time, &pv::course_end_time,
                                 &pv::days_to_get_back_on_track, &pv::course_assignments_per_day, &pv::schedule_type})
        SetOf(course, *field, M(s, *field));
    // 3-4. The items.
    V content = qf::NewArray();
    SetOf(course, pv::course_content, content);
    const V past = Exists(s, ob_view_picker) && cp::Kept(Picker(s, pv::course_change_past_id))
                       ? cp::Field(Picker(s, pv::course_change_past_id), pv::value, false)
                       : V(false);
    const V list = M(s, pv::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V from = At(list, i);
        const V title = cp::Widget(s, pv::title_id, i), description = cp::Widget(s, pv::description_id, i);
        const V tasks = cp::Widget(s, pv::tasks_id, i), due = cp::Widget(s, pv::due_date_id, i);
        V item = qf::NewArray();
        qf::SetIndex(item, 0, cp::Field(title, pv::text_actual, Slot(from, 0, "")));
        qf::SetIndex(item, 1, cp::Field(description, pv::text, Slot(from, 1, "")));
        qf::SetIndex(item, 2, cp::Field(cp::Widget(s, pv::weight_time_id, i), pv::number, Slot(from, 2, 0)));
        qf::SetIndex(
            item, 3,
            Is(cp::Field(due, pv::allow_no_date_value, false))
                ? V(-1)
                : Clamp(s, cp::Field(due, pv::date, Slot(from, 3, -1)), M(s, pv::course_start), M(s, pv::course_end)));
        qf::SetIndex(item, 4, cp::Field(cp::Widget(s, pv::weight_mark_id, i), pv::number, Slot(from, 4, 0)));
        for (int k : {6, 7, 8, 9, 11, 12, 13}) qf::SetIndex(item, k, Slot(from, k, DefaultSlot(k)));
        qf::Ctx in = s;
        for (qf::With w(in, tasks); w.next();) bi::event_user(in, 2);
        const V taskList = bi::ds_list_create(s), progressList = bi::ds_list_create(s);
        const V keptTasks = bi::ds_list_create(s), keptProgress = bi::ds_list_create(s);
        const V taskText = cp::Field(tasks, pv::ds_list_string, Slot(from, 10, ""));
        const V progressText = cp::Field(tasks, pv::ds_progress_string, Slot(from, 5, ""));
        if (taskText.kind() == VALUE_STRING) bi::ds_list_read(s, taskList, taskText);
        if (progressText.kind() == VALUE_STRING) bi::ds_list_read(s, progressList, progressText);
        bool allDone = true, nothingKept = true;
        for (int j = 0; j < bi::ds_list_size(s, taskList).i32(); ++j) {
            const V task = bi::ds_list_find_value(s, taskList, j);
            if (task == V("")) continue;
            const V flag = bi::ds_list_find_value(s, progressList, j);
            bi::ds_list_add(s, keptTasks, task);
            bi::ds_list_add(s, keptProgress, flag);
            if (flag != V(true)) allDone = false;
            nothingKept = false;
        }
        if (nothingKept) {
            const V flag = bi::ds_list_find_value(s, progressList, 0);
            bi::ds_list_add(s, keptTasks, bi::ds_list_find_value(s, taskList, 0));
            bi::ds_list_add(s, keptProgress, flag);
            if (flag != V(true)) allDone = false;
        }
        qf::SetIndex(item, 5, bi::ds_list_write(s, keptProgress));
        qf::SetIndex(item, 10, bi::ds_list_write(s, keptTasks));
        // Completed on the day the scheduler planned for it; an item never planned (slot 11 not
        // above 0) counts as completed today rather than on the calendar's day zero.
        if (allDone && !Is(past)) {
            if (At(item, 6) == V(-1)) {
                const V planned = Slot(from, 11, 0);
                qf::SetIndex(item, 6, planned > V(0) ? planned : G(pv::today));
            }
        } else {
            qf::SetIndex(item, 6, -1);
        }
        for (const V& l : {taskList, progressList, keptTasks, keptProgress}) bi::ds_list_destroy(s, l);
        content = Of(course, pv::course_content);
        qf::SetIndex(content, i, item);
        SetOf(course, pv::course_content, content);
    }
    // 5. The file.
    if (Text(FieldOr(s, ob_persistent, pv::course_file, "")) != "") {
        APP_CALL(sc_save_course_for_dashboard);
        SetOf(V(ob_persistent), pv::course_file, "");
    } else {
        APP_CALL(sc_save_courses);
    }
    // 6. The calendar views plan again from the start.
    SetOf(V(ob_persistent_events), pv::uninitiated, true);
}

// Add an item after the selected one (first when none is), open, with its name focused.
QF_EVENT(ob_course_editor, Other, 11) {
    qf::Event s(__func__, self, other);
    // The rows after the new one move down by one: the next pass looks at every row.
    M(s, pv::awake_all) = true;
    const int n = std::clamp(M(s, pv::selected).get().i32() + 1, 0, cp::Rows(s));
    V item = qf::NewArray();
    for (int k = 0; k < 14; ++k) qf::SetIndex(item, k, DefaultSlot(k));
    qf::SetIndex(item, 0, Cat("Assignment ", bi::string(s, n + 1)));
    V list = M(s, pv::list);
    cp::bi::array_insert(s, list, n, item);
    M(s, pv::list) = list;
    V dropdown = M(s, pv::dropdown);
    cp::bi::array_insert(s, dropdown, n, M(s, pv::dropdown_height));
    M(s, pv::dropdown) = dropdown;
    const V editor = SelfId(s);
    const V accent = G(pv::accent), e = E(), iw = M(s, pv::item_width);
    auto insert = [&](const qf::Var& array, const V& widget) {
        V widgets = M(s, array);
        if (widgets.kind() != VALUE_ARRAY) widgets = qf::NewArray();
        cp::bi::array_insert(s, widgets, n, widget);
        M(s, array) = widgets;
    };
    const V title = cp::Make(s, ob_text_line);
    insert(pv::title_id, title);
    SetOf(title, pv::w, iw - V(20));
    SetOf(title, pv::text_actual, At(item, 0));
    SetOf(title, pv::text_initial, "Add name");
    SetOf(title, pv::color_accent, accent);
    SetOf(title, pv::draw_to_surface, editor);
    const V description = cp::Make(s, ob_text_multiline);
    insert(pv::description_id, description);
    SetOf(description, pv::w, iw - V(40));
    SetOf(description, pv::text, At(item, 1));
    SetOf(description, pv::text_initial, "Add description");
    SetOf(description, pv::color_accent, accent);
    SetOf(description, pv::draw_to_surface, editor);
    const V time = cp::Make(s, ob_counter);
    insert(pv::weight_time_id, time);
    SetOf(time, pv::w, e * V(5));
    SetOf(time, pv::number, At(item, 2));
    SetOf(time, pv::number_min, 5);
    SetOf(time, pv::number_max, 600);
    SetOf(time, pv::increment, 5);
    SetOf(time, pv::color_accent, accent);
    SetOf(time, pv::draw_to_surface, editor);
    const V mark = cp::Make(s, ob_counter);
    insert(pv::weight_mark_id, mark);
    SetOf(mark, pv::w, e * V(5));
    SetOf(mark, pv::number, At(item, 4));
    SetOf(mark, pv::number_min, 0);
    SetOf(mark, pv::number_max, 100);
    SetOf(mark, pv::color_accent, accent);
    SetOf(mark, pv::draw_to_surface, editor);
    SetOf(mark, pv::zero_is_not_graded, true);
    const V due = cp::Make(s, ob_date_picker);
    insert(pv::due_date_id, due);
    SetOf(due, pv::allow_no_date_value, true);
    SetOf(due, pv::allow_no_date, true);
    SetOf(due, pv::allow_no_date_text, "No due date");
    SetOf(due, pv::color_accent, accent);
    SetOf(due, pv::draw_to_surface, editor);
    const V tasks = cp::Make(s, ob_ce_list_of_tasks);
    insert(pv::tasks_id, tasks);
    SetOf(tasks, pv::w, iw - V(20));
    SetOf(tasks, pv::ds_progress_string, At(item, 5));
    SetOf(tasks, pv::ds_list_string, At(item, 10));
    SetOf(tasks, pv::color, accent);
    SetOf(tasks, pv::draw_to_surface, editor);
    qf::Ctx in = s;
    for (qf::With w(in, tasks); w.next();) bi::event_user(in, 1);
    // The focus, the whole default name selected.
    M(s, pv::active_index) = n;
    M(s, pv::active_instance) = title;
    SetOf(title, pv::cursor_position_1, 0);
    SetOf(title, pv::cursor_position_2, bi::string_length(s, At(item, 0)));
    SetOf(title, pv::active, true);
    SetOf(title, pv::update, true);
    const V top = cp::RowTop(s, n) - V(M(s, pv::y));
    const V y = M(s, pv::y), ih = M(s, pv::item_height);
    SetOf(title, pv::y, y + top + ih + V(10));
    M(s, pv::selected) = n;
    const V fy = cp::Field(title, pv::y, 0);
    if (fy - V(10) - ih < y)
        M(s, pv::draw_y_offset) = V(M(s, pv::draw_y_offset)) - bi::min(s, fy - V(10) - ih - y, 0);
    else if (fy - V(10) + Dropdown(s, n) > y + V(M(s, pv::h)))
        M(s, pv::draw_y_offset) =
            V(M(s, pv::draw_y_offset)) + bi::min(s, y + V(M(s, pv::h)) - (fy - V(10) + Dropdown(s, n)), 0);
    M(s, pv::update) = true;
}

// Remove the selected item; the rows are made again.
QF_EVENT(ob_course_editor, Other, 12) {
    qf::Event s(__func__, self, other);
    cp::KeepTasks(s);
    const V list = M(s, pv::list), dropdown = M(s, pv::dropdown);
    V keptList = qf::NewArray(), keptDropdown = qf::NewArray();
    int n = 0;
    for (int i = 0; i < qf::Length(list); ++i) {
        if (V(M(s, pv::selected)) == V(i)) continue;
        qf::SetIndex(keptList, n, At(list, i));
        qf::SetIndex(keptDropdown, n, Slot(dropdown, i, 0));
        ++n;
    }
    M(s, pv::list) = keptList;
    M(s, pv::dropdown) = keptDropdown;
    M(s, pv::tasks_taken) = true;
    bi::event_user(s, 3);
}

// [SECTION] The row widgets and the kept copy
// Every item's six widgets made again from `list`. Only the editor's own widgets go (a page's
// fields standing in the same area stay), the deactivated ones of closed or scrolled-out items
// too, each task list with its rows; a field takes its chips with it.
QF_EVENT(ob_course_editor, Other, 13) {
    qf::Event s(__func__, self, other);
    // Tasks typed since the last rebuild are kept in their items first, unless the caller (a
    // removal or an exchange) has just done so for the items' old order.
    if (!Is(M(s, pv::tasks_taken))) cp::KeepTasks(s);
    M(s, pv::tasks_taken) = false;
    DropWidgets(s);
    // Every row's widgets are made active.
    M(s, pv::awake_all) = true;
    const V list = M(s, pv::list), editor = SelfId(s), accent = G(pv::accent), e = E();
    const V iw = M(s, pv::item_width);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V item = At(list, i);
        const V title = cp::Make(s, ob_text_line);
        Push(s, pv::title_id, title);
        SetOf(title, pv::w, iw - V(20));
        SetOf(title, pv::text_actual, Slot(item, 0, ""));
        SetOf(title, pv::text_initial, "Add name");
        const V description = cp::Make(s, ob_text_multiline);
        Push(s, pv::description_id, description);
        SetOf(description, pv::w, iw - V(40));
        SetOf(description, pv::text, Slot(item, 1, ""));
        SetOf(description, pv::text_initial, "Add description");
        const V time = cp::Make(s, ob_counter);
        Push(s, pv::weight_time_id, time);
        SetOf(time, pv::w, e * V(5));
        SetOf(time, pv::number, Slot(item, 2, G(pv::default_time_weight)));
        SetOf(time, pv::number_min, 5);
        SetOf(time, pv::number_max, 600);
        SetOf(time, pv::increment, 5);
        const V mark = cp::Make(s, ob_counter);
        Push(s, pv::weight_mark_id, mark);
        SetOf(mark, pv::w, e * V(5));
        SetOf(mark, pv::number, Slot(item, 4, G(pv::default_mark_weight)));
        SetOf(mark, pv::number_min, 0);
        SetOf(mark, pv::number_max, 100);
        SetOf(mark, pv::zero_is_not_graded, true);
        const V due = cp::Make(s, ob_date_picker);
        Push(s, pv::due_date_id, due);
        if (Slot(item, 3, -1) == V(-1))
            SetOf(due, pv::allow_no_date_value, true);
        else
            SetOf(due, pv::date, Slot(item, 3, -1));
        SetOf(due, pv::allow_no_date, true);
        SetOf(due, pv::allow_no_date_text, "No due date");
        const V tasks = cp::Make(s, ob_ce_list_of_tasks);
        Push(s, pv::tasks_id, tasks);
        SetOf(tasks, pv::w, iw - V(20));
        // An empty task list (or a task text that is no list) shows one empty task, not done.
        const V taskText = Slot(item, 10, G(pv::blank_ds_list_string));
        const bool empty = taskText == G(pv::blank_ds_list_string) || cp::ListCount(s, taskText) == 0;
        SetOf(tasks, pv::ds_list_string, empty ? G(pv::one_blank_entry_ds_list_string) : taskText);
        SetOf(tasks, pv::ds_progress_string,
              empty ? G(pv::one_false_entry_ds_list_string) : Slot(item, 5, G(pv::one_false_entry_ds_list_string)));
        SetOf(tasks, pv::color, accent);
        for (const V& widget : {title, description, time, mark, due}) SetOf(widget, pv::color_accent, accent);
        for (const V& widget : {title, description, time, mark, due, tasks}) SetOf(widget, pv::draw_to_surface, editor);
        qf::Ctx in = s;
        for (qf::With w(in, tasks); w.next();) bi::event_user(in, 1);
    }
    bi::event_user(s, 5);
    SetAlarm(s, 0, 1);
}

// The working copy made the course's own, without items, as its window opens: a page that builds
// on the copy (generated or imported items) keeps this course's name, dates and settings, not
// those of the course the copy held before, which may be another account's.
void app::courses::StartWorkingCopy(const qf::Ctx& c, const V& course) {
    if (!Exists(c, ob_persistent)) return;
    const V controller(ob_persistent);
    SetOf(controller, pv::course_content, qf::NewArray());
    SetOf(controller, pv::dropdown, 0);
    for (const qf::Var* field : kKept) SetOf(controller, *field, RecordField(course, *field));
    SetOf(controller, pv::course_color, cp::Field(course, pv::color, 0));
    SetOf(controller, pv::load_course_from_temporary, false);
}

// The edited course kept in the controller, read from the row widgets, for the next editor (after
// a page change) and for the end-date text. Empty tasks are dropped; an item keeps one task.
QF_EVENT(ob_course_editor, Other, 14) {
    qf::Event s(__func__, self, other);
    if (!Exists(s, ob_persistent)) return;
    const V controller(ob_persistent);
    SetOf(controller, pv::load_course_from_temporary, true);
    for (const qf::Var* field : kKept) SetOf(controller, *field, M(s, *field));
    SetOf(controller, pv::course_color, cp::Field(Of(controller, pv::course_id), pv::color, 0));
    V content = qf::NewArray();
    V dropdown = 0;
    const V list = M(s, pv::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V from = At(list, i);
        const V title = cp::Widget(s, pv::title_id, i), description = cp::Widget(s, pv::description_id, i);
        const V tasks = cp::Widget(s, pv::tasks_id, i), due = cp::Widget(s, pv::due_date_id, i);
        V item = qf::NewArray();
        qf::SetIndex(item, 0, cp::Field(title, pv::text_actual, Slot(from, 0, "")));
        qf::SetIndex(item, 1, cp::Field(description, pv::text, Slot(from, 1, "")));
        qf::SetIndex(item, 2, cp::Field(cp::Widget(s, pv::weight_time_id, i), pv::number, Slot(from, 2, 0)));
        // Brought into the editor's own dates, as the save does; without its date picker a row
        // keeps the due date it came with.
        qf::SetIndex(item, 3,
                     !cp::Kept(due) ? Slot(from, 3, -1)
                     : Is(cp::Field(due, pv::allow_no_date_value, false))
                         ? V(-1)
                         : Clamp(s, cp::Field(due, pv::date, -1), M(s, pv::course_start), M(s, pv::course_end)));
        qf::SetIndex(item, 4, cp::Field(cp::Widget(s, pv::weight_mark_id, i), pv::number, Slot(from, 4, 0)));
        for (int k : {6, 7, 8, 9, 11, 12, 13}) qf::SetIndex(item, k, Slot(from, k, 0));
        // The rows' texts with their codes put back (a marker is only the field's picture of a
        // code), and the flags of the tasks that have text.
        const V texts = bi::ds_list_create(s), flags = bi::ds_list_create(s);
        if (cp::Kept(tasks)) {
            cp::CollectTasks(s, tasks);
            bi::ds_list_read(s, texts, cp::Field(tasks, pv::ds_list_string, ""));
        } else {
            const V stored = Slot(from, 10, "");
            if (stored.kind() == VALUE_STRING) bi::ds_list_read(s, texts, stored);
        }
        const V progress = cp::Field(tasks, pv::ds_progress_string, Slot(from, 5, ""));
        if (progress.kind() == VALUE_STRING) bi::ds_list_read(s, flags, progress);
        const V keptTexts = bi::ds_list_create(s), keptFlags = bi::ds_list_create(s);
        const int n = bi::ds_list_size(s, texts).i32();
        for (int j = 0; j < n; ++j)
            if (bi::ds_list_find_value(s, texts, j) != V("")) {
                bi::ds_list_add(s, keptTexts, bi::ds_list_find_value(s, texts, j));
                bi::ds_list_add(s, keptFlags, FlagAt(s, flags, j));
            }
        if (bi::ds_list_size(s, keptTexts).i32() == 0) {
            bi::ds_list_add(s, keptTexts, n > 0 ? bi::ds_list_find_value(s, texts, 0) : V(""));
            bi::ds_list_add(s, keptFlags, n > 0 ? FlagAt(s, flags, 0) : V(false));
        }
        qf::SetIndex(item, 5, bi::ds_list_write(s, keptFlags));
        qf::SetIndex(item, 10, bi::ds_list_write(s, keptTexts));
        for (const V& l : {texts, flags, keptTexts, keptFlags}) bi::ds_list_destroy(s, l);
        qf::SetIndex(content, i, item);
        qf::SetIndex(dropdown, i, Dropdown(s, i));
    }
    SetOf(controller, pv::course_content, content);
    SetOf(controller, pv::dropdown, dropdown);
}

// The fields and the task list fill the row, less 5 pixels each side.
QF_EVENT(ob_course_editor, Other, 15) {
    qf::Event s(__func__, self, other);
    const V w = V(M(s, pv::item_width)) - V(10);
    for (const qf::Var* array : {&pv::title_id, &pv::description_id, &pv::tasks_id}) {
        const V widgets = M(s, *array);
        for (int i = 0; i < qf::Length(widgets); ++i) SetOf(At(widgets, i), pv::w, w);
    }
    const V descriptions = M(s, pv::description_id);
    for (int i = 0; i < qf::Length(descriptions); ++i) SetOf(At(descriptions, i), pv::update, true);
}

QF_EVENT(ob_course_editor, Other, 17) {
    qf::Event s(__func__, self, other);
    for (int i = 0; i < cp::Rows(s); ++i) Activate(s, i, M(s, pv::y));
    DropWidgets(s);
}

// [SECTION] Clicks and drags
// Click: select a row; open or close it by its toggle square; expand or collapse all; "Delete item".
QF_EVENT(ob_course_editor, Other, 21) {
    qf::Event s(__func__, self, other);
    const bool expand = Pressed(s, pv::expand_all_button_id), collapse = Pressed(s, pv::collapse_all_button_id);
    if (!expand && !collapse && !InArea(s)) return;
    const V ih = M(s, pv::item_height), iw = M(s, pv::item_width), x = M(s, pv::x), y = M(s, pv::y), h = M(s, pv::h),
            e = E();
    const V mx = MouseX(s), my = MouseY(s);
    V T = y + V(M(s, pv::draw_y_offset));
    for (int i = 0; i < cp::Rows(s); ++i) {
        const V d = Dropdown(s, i);
        const bool inRow = T <= my && my <= T + ih + d;
        if (expand || collapse || inRow) {
            M(s, pv::selected) = i;
            const bool onToggle = inRow && mx >= x + iw - ih && my <= T + ih;
            if (expand || collapse || onToggle) {
                const bool open = (expand || collapse) ? expand : d == V(0);
                if (open) {
                    Activate(s, i, T + ih);
                    if (!expand) SetOf(cp::Widget(s, pv::title_id, i), pv::active, true);
                    SetDropdown(s, i, M(s, pv::dropdown_height));
                    const V height = OpenHeight(s, i, V(20));
                    if (height != Dropdown(s, i)) SetDropdown(s, i, height);
                    if (!expand && T + ih + Dropdown(s, i) > y + h)
                        M(s, pv::draw_y_offset) =
                            Clamp(s, V(M(s, pv::draw_y_offset)) - (T + ih + Dropdown(s, i) - (y + h)),
                                  h - V(M(s, pv::surface_total_h)) - Dropdown(s, i), 0);
                } else {
                    M(s, pv::draw_y_offset) =
                        Clamp(s, M(s, pv::draw_y_offset), h - V(M(s, pv::surface_total_h)) + Dropdown(s, i), 0);
                    SetDropdown(s, i, 0);
                    Deactivate(s, i);
                }
            } else if (d > V(0) && inRow && mx >= x + iw - bi::string_width(s, "Delete item") - V(10) &&
                       my >= T + ih + d - e && MouseOver(s)) {
                bi::event_user(s, 2);
                M(s, pv::selected) = bi::min(s, M(s, pv::selected), cp::Rows(s) - 1);
                M(s, pv::draw_y_offset) = Clamp(s, M(s, pv::draw_y_offset), h - V(M(s, pv::surface_total_h)), 0);
                return;
            }
            if (expand)
                SetAlarm(s, 0, 1);
            else
                M(s, pv::update) = true;
        }
        T = T + ih + Dropdown(s, i);
    }
}

// Double-click release on a header left of its toggle: open or close the row.
QF_EVENT(ob_course_editor, Other, 22) {
    qf::Event s(__func__, self, other);
    if (!InArea(s)) return;
    const V ih = M(s, pv::item_height), iw = M(s, pv::item_width), x = M(s, pv::x), y = M(s, pv::y), h = M(s, pv::h);
    const V mx = MouseX(s), my = MouseY(s);
    V T = y + V(M(s, pv::draw_y_offset));
    for (int i = 0; i < cp::Rows(s); ++i) {
        const V d = Dropdown(s, i);
        if (T <= my && my <= T + ih + d) {
            M(s, pv::selected) = i;
            if (mx <= x + iw - ih && my <= T + ih) {
                if (d != V(0)) {
                    M(s, pv::draw_y_offset) =
                        Clamp(s, M(s, pv::draw_y_offset), h - V(M(s, pv::surface_total_h)) + d, 0);
                    SetDropdown(s, i, 0);
                    Deactivate(s, i);
                } else {
                    SetDropdown(s, i, M(s, pv::dropdown_height));
                    if (T + ih + Dropdown(s, i) > y + h)
                        M(s, pv::draw_y_offset) =
                            Clamp(s, V(M(s, pv::draw_y_offset)) - (T + ih + Dropdown(s, i) - (y + h)),
                                  h - V(M(s, pv::surface_total_h)) - Dropdown(s, i), 0);
                    Activate(s, i, T + ih);
                }
            }
            M(s, pv::update) = true;
            return;
        }
        T = T + ih + d;
    }
}

// Drag start: a press on a header, left of its toggle square, picks the row up.
QF_EVENT(ob_course_editor, Other, 23) {
    qf::Event s(__func__, self, other);
    const V px = Of(V(ob_gestures), pv::start_pos_x), py = Of(V(ob_gestures), pv::start_pos_y);
    const V ih = M(s, pv::item_height), x = M(s, pv::x), y = M(s, pv::y);
    if (!(x <= px && px <= x + V(M(s, pv::item_width)) - ih && y <= py && py <= y + V(M(s, pv::h)))) return;
    V T = y + V(M(s, pv::draw_y_offset));
    for (int i = 0; i < cp::Rows(s); ++i) {
        if (T <= py && py <= T + ih) {
            M(s, pv::selected) = i;
            M(s, pv::dragging) = true;
            M(s, pv::y_offset) = T - py;
            return;
        }
        T = T + ih + Dropdown(s, i);
    }
}

// Drag move: the picked-up item changes places with the item of the row slot under it.
QF_EVENT(ob_course_editor, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, pv::dragging))) return;
    const V ih = M(s, pv::item_height);
    const V at = MouseY(s) + V(M(s, pv::y_offset));
    int target = -1;
    V T = V(M(s, pv::y)) + V(M(s, pv::draw_y_offset));
    for (int i = 0; i < cp::Rows(s); ++i) {
        if (T - ih / V(2) <= at && at <= T + ih - ih / V(2)) {
            target = i;
            APP_CALL(sc_show_debug_message, bi::string(s, target));
            break;
        }
        T = T + ih + Dropdown(s, i);
    }
    const int selected = M(s, pv::selected).get().i32();
    if (target == -1 || target == selected || selected < 0 || selected >= cp::Rows(s)) return;
    // Typed tasks go with their items.
    cp::KeepTasks(s);
    V list = M(s, pv::list);
    const V picked = At(list, selected), under = At(list, target);
    qf::SetIndex(list, target, picked);
    qf::SetIndex(list, selected, under);
    M(s, pv::list) = list;
    M(s, pv::tasks_taken) = true;
    bi::event_user(s, 3);
    const V dTarget = Dropdown(s, target), dSelected = Dropdown(s, selected);
    SetDropdown(s, target, dSelected);
    SetDropdown(s, selected, dTarget);
    M(s, pv::selected) = target;
}

QF_EVENT(ob_course_editor, Other, 25) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, pv::dragging))) return;
    M(s, pv::dragging) = false;
    M(s, pv::update) = true;
}

// [SECTION] Tab
// Tab: the text focus to the next text field of the open items (name, description, each task in
// turn, then the next open item's name); Shift+Tab to the one before. No wrap at either end. The
// new field gets the focus from Alarm 1 at the next step, which also scrolls it into view.
QF_EVENT(ob_course_editor, KeyPress, 9) {
    qf::Event s(__func__, self, other);
    const bool back = KeyDown(s, 16);
    M(s, pv::shift_action) = back;
    const int n = cp::Rows(s);
    auto open = [&](int i) { return Dropdown(s, i) != V(0); };
    auto lines = [&](int i) { return cp::Field(cp::Widget(s, pv::tasks_id, i), pv::ds_list_ids, qf::NewArray()); };
    auto focused = [&](const V& field) { return cp::Kept(field) && Is(cp::Field(field, pv::active, false)); };
    auto hand = [&](const V& from, const V& to, int row) {
        if (!cp::Kept(to)) return;
        SetOf(from, pv::active, false);
        SetOf(from, pv::cursor_position_1, 0);
        SetOf(from, pv::cursor_position_2, 0);
        SetOf(from, pv::update, true);
        M(s, pv::active_instance) = to;
        M(s, pv::active_index) = row;
        cp::Wake(s, to);
        M(s, pv::awake_all) = true;
        SetAlarm(s, 1, 1);
    };
    if (back) {
        for (int i = n - 1; i >= 0; --i) {
            if (!open(i)) continue;
            const V rows = lines(i);
            const V title = cp::Widget(s, pv::title_id, i), description = cp::Widget(s, pv::description_id, i);
            for (int j = qf::Length(rows) - 1; j >= 0; --j)
                if (focused(At(rows, j))) return hand(At(rows, j), j == 0 ? description : At(rows, j - 1), i);
            if (focused(description)) return hand(description, title, i);
            if (focused(title)) {
                for (int k = i - 1; k >= 0; --k) {
                    if (!open(k)) continue;
                    const V before = lines(k);
                    // A list with no rows gives its item's description instead.
                    return hand(title,
                                qf::Length(before) > 0 ? At(before, qf::Length(before) - 1)
                                                       : cp::Widget(s, pv::description_id, k),
                                k);
                }
                return;
            }
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (!open(i)) continue;
        const V rows = lines(i);
        const V title = cp::Widget(s, pv::title_id, i), description = cp::Widget(s, pv::description_id, i);
        if (focused(title)) return hand(title, description, i);
        if (focused(description)) return qf::Length(rows) > 0 ? hand(description, At(rows, 0), i) : void();
        for (int j = 0; j < qf::Length(rows); ++j) {
            if (!focused(At(rows, j))) continue;
            if (j + 1 < qf::Length(rows)) return hand(At(rows, j), At(rows, j + 1), i);
            for (int k = i + 1; k < n; ++k)
                if (open(k)) return hand(At(rows, j), cp::Widget(s, pv::title_id, k), k);
            return;
        }
    }
}

// [SECTION] Drawing
// The rows into the editor's surface, when something asked for it or a row is being dragged: a
// header per item (fill, grip, name), the arrow and due mark on the right, and under an open
// header the counters' labels and "Delete item"; the widgets then draw into the same surface.
QF_EVENT(ob_course_editor, Draw, 72) {
    qf::Event s(__func__, self, other);
    // A panel laid out to no size (a page not placed yet) has nothing to show and no surface.
    if (!Drawable(s)) return;
    const V w = M(s, pv::w), h = M(s, pv::h);
    // 1. A lost surface is made again, a resized editor gets a surface of its size.
    if (!Is(bi::surface_exists(s, M(s, pv::surface)))) {
        M(s, pv::surface) = bi::surface_create(s, w, h);
        M(s, pv::update) = true;
    }
    const V surface = M(s, pv::surface);
    if (bi::floor(s, w) != bi::surface_get_width(s, surface) || bi::floor(s, h) != bi::surface_get_height(s, surface)) {
        bi::surface_resize(s, surface, w, h);
        M(s, pv::update) = true;
    }
    const V x = M(s, pv::x), y = M(s, pv::y), mx = MouseX(s), my = MouseY(s);
    const V ih = M(s, pv::item_height), iw = M(s, pv::item_width), e = E();
    // 2. What the picture shows: its place and size, the colours, the font in force, the
    // scroll, the selection, each row's name, due mark and open height, the open rows' labels'
    // places, and the pointer's place while it is over the panel (the hover of the headers,
    // arrows and delete controls) or has just left it.
    Look look;
    const bool inside = x <= mx && mx <= x + w && y <= my && my <= y + h;
    for (const V& value : {x, y, w, h, iw, ih, e, G(v::event_height_min), G(pv::primary), G(pv::primary_inverse),
                           G(pv::accent), G(pv::alpha_highlight), G(pv::terminology_course), bi::draw_get_font(s),
                           M(s, pv::draw_y_offset).get(), M(s, pv::selected).get()})
        look.Add(value);
    look.Add(static_cast<std::uint64_t>(inside));
    if (inside) {
        look.Add(mx - x);
        look.Add(my - y);
    }
    {
        const V list = M(s, pv::list), heights = M(s, pv::dropdown);
        const int rows = qf::Length(list);
        look.Add(static_cast<std::uint64_t>(rows));
        for (int i = 0; i < rows; ++i) {
            const V item = At(list, i), d = Slot(heights, i, 0);
            look.Add(Slot(item, 0, Literal("")));
            look.Add(Slot(item, 3, -1));
            look.Add(d);
            if (d == V(0)) continue;
            const V time = cp::Widget(s, pv::weight_time_id, i), mark = cp::Widget(s, pv::weight_mark_id, i);
            look.Add(cp::Field(time, pv::w, 0));
            look.Add(cp::Field(time, pv::y, 0));
            look.Add(cp::Field(mark, pv::y, 0));
        }
    }
    std::uint64_t& painted = PaintedLooks()[SelfId(s).i32()];
    if (look.h != painted) M(s, pv::update) = true;
    // The rows' widgets are placed by the Step when an update is asked: a picture made after the
    // panel moved, was resized or scrolled, or a row opened or closed, asks for one more, so that
    // the widgets stand where this one shows them.
    PictureKey placed;
    placed << x << y << w << h << ih << iw << M(s, pv::draw_y_offset) << V(double(qf::Length(M(s, pv::list))));
    {
        const V heights = M(s, pv::dropdown);
        for (int i = 0; i < qf::Length(M(s, pv::list)); ++i) placed << Slot(heights, i, 0);
    }
    const bool replaced = !SameKey(s, std::move(placed));
    // 3. Nothing asked for a new picture: the last one stays.
    if (!Is(M(s, pv::update)) && !Is(M(s, pv::dragging))) return;
    painted = look.h;
    // 4. A clean surface, text middle-aligned.
    const V primary = G(pv::primary), inverse = G(pv::primary_inverse), accent = G(pv::accent);
    const V alpha = G(pv::alpha_highlight);
    bi::surface_set_target(s, surface);
    bi::draw_clear(s, primary);
    bi::draw_set_valign(s, 1);
    bi::draw_set_halign(s, 0);
    const V list = M(s, pv::list);
    const int n = qf::Length(list);
    bool moved = false;
    if (n == 0) {
        // 5. What to do with an empty course.
        const V word = bi::string_lower(s, G(pv::terminology_course));
        bi::draw_set_halign(s, 1);
        bi::draw_set_colour(s, inverse);
        bi::draw_text_ext(s, bi::floor(s, w / V(2)), bi::floor(s, h / V(2)),
                          Cat("Get started by adding events to your ", word,
                              " manually below or use the Generate/Import tabs in the top right to auto generate your ",
                              word),
                          -1, w - V(10));
        bi::draw_set_halign(s, 0);
    } else {
        // 6. The rows, each below the last.
        const V offset = M(s, pv::draw_y_offset), selected = M(s, pv::selected);
        const bool dragging = Is(M(s, pv::dragging));
        const V cx = iw - ih / V(2), q = e / V(4);
        const V collapsedFill = bi::merge_colour(s, primary, accent, alpha);
        // Every row's text stands on one of these two fills: their text colours are found once.
        const V onAccent = TextColour(s, accent), onCollapsed = TextColour(s, collapsedFill);
        const V heights = M(s, pv::dropdown);
        V opened = 0;
        for (int i = 0; i < n; ++i) {
            const V d = Slot(heights, i, 0);
            // A row wholly above the panel draws nothing (its unrounded bottom is at or below the
            // rounded one); from the first row below it on, only the open heights are added up.
            if (offset + V(i) * ih + opened + ih + d <= V(0)) {
                opened = opened + d;
                continue;
            }
            const V top = bi::floor(s, offset + V(i) * ih) + opened;
            if (top >= h) {
                static thread_local std::vector<int> below;
                cp::OpenRows(heights, n, below);
                for (int k : below)
                    if (k >= i) opened = opened + At(heights, k);
                break;
            }
            const V bottom = top + ih + d, cy = top + ih / V(2);
            const bool expanded = d != V(0), picked = V(i) == selected;
            bi::draw_set_colour(s, kGrey);
            bi::draw_rectangle(s, 0, bi::floor(s, top), iw, bi::floor(s, bottom), true);
            if (dragging && picked) {
                // a. The dragged row leaves a hole.
                bi::draw_line(s, 0, top + ih, iw, top + ih);
                bi::draw_set_colour(s, onAccent);
            } else {
                // b. Header, grip, name.
                V fill = expanded ? (picked ? accent : bi::merge_colour(s, accent, kWhite, 0.5))
                                  : (picked ? bi::merge_colour(s, accent, kWhite, 0.25) : collapsedFill);
                if (x <= mx && mx <= x + iw && bi::max(s, y, y + top) <= my && my <= bi::min(s, y + h, y + top + ih))
                    fill = bi::merge_colour(s, fill, accent, alpha);
                bi::draw_set_colour(s, fill);
                bi::draw_rectangle(s, 0, top, iw, top + ih, false);
                Grip(s, iw, bi::floor(s, top + ih - V(3)), bi::floor(s, top + ih - V(5)));
                bi::draw_set_colour(s, expanded ? onAccent : onCollapsed);
                bi::draw_text(s, 5, bi::floor(s, top + ih / V(2)), Slot(At(list, i), 0, Literal("")));
            }
            // c. Right of the header: the arrow, the due mark, and for an open row the labels,
            // the separator and the delete control.
            const bool onArrow = x + iw - ih <= mx && mx <= x + w && y + top <= my && my <= y + top + ih;
            if (onArrow) {
                bi::draw_set_colour(
                    s, bi::merge_colour(s, primary, accent, expanded ? V(1) - V(2) * alpha : V(2) * alpha));
                bi::draw_rectangle(s, w - ih, top, w, top + ih, false);
            }
            bi::draw_set_colour(s, expanded ? onAccent : onCollapsed);
            Arrow(s, cx, cy, q, expanded);
            if (Slot(At(list, i), 3, -1) != V(-1))
                bi::draw_sprite_stretched_ext(s, kDueMarker, -1, iw - V(2) * ih, top + V(2), e, e,
                                              bi::draw_get_colour(s), 1);
            if (!expanded) continue;
            const V time = cp::Widget(s, pv::weight_time_id, i), mark = cp::Widget(s, pv::weight_mark_id, i);
            if (cp::Kept(time)) {
                bi::draw_set_colour(s, inverse);
                const V lx = bi::floor(s, cp::Field(time, pv::w, 0) + V(10));
                bi::draw_text(s, lx, bi::floor(s, cp::Field(time, pv::y, 0) - y + e / V(2)),
                              Literal("(Approximate time in minutes)"));
                bi::draw_text(s, lx, bi::floor(s, cp::Field(mark, pv::y, 0) - y + e / V(2)), Literal("(Grade weight)"));
            }
            bi::draw_set_colour(s, inverse);
            bi::draw_line(s, 0, bi::floor(s, top + ih), iw, bi::floor(s, top + ih));
            bi::draw_set_colour(s, kRed);
            const V sw = bi::string_width(s, Literal("Delete item"));
            if (x + iw - sw - V(10) <= mx && mx <= x + iw && y + bottom - e <= my && my <= y + bottom && MouseOver(s)) {
                bi::draw_set_alpha(s, alpha);
                bi::draw_rectangle(s, iw - sw - V(10), bottom - e, iw, bottom, false);
                bi::draw_set_alpha(s, 1);
            }
            bi::draw_text(s, bi::floor(s, iw - sw - V(5)), bi::floor(s, bottom - G(v::event_height_min)),
                          Literal("Delete item"));
            opened = opened + d;
        }
        // 7. A list shorter than the panel starts at the top; a longer one cannot leave a gap
        // under its last row.
        const V total = bi::floor(s, offset + V(n) * ih) + opened - offset;
        M(s, pv::surface_total_h) = total;
        const V corrected = bi::min(s, bi::max(s, offset, h - total), 0);
        if (corrected != offset) {
            M(s, pv::draw_y_offset) = corrected;
            moved = true;
        }
        // 8. The dragged row follows the pointer, a little above the panel at most and never
        // below its bottom.
        const int picked = selected.i32();
        if (dragging && picked >= 0 && picked < n) {
            const V gy = bi::min(s, bi::max(s, V(M(s, pv::y_offset)) + my - y, V(-0.1) * ih), h - ih);
            bi::draw_set_alpha(s, 0.4);
            bi::draw_set_colour(s, qf::CallScript(s, &qfl_Script_sc_color_selected, accent));
            bi::draw_rectangle(s, 0, gy, iw, gy + ih, false);
            bi::draw_set_colour(s, onAccent);
            bi::draw_text(s, 10, gy + ih / V(2), Slot(At(list, picked), 0, ""));
            Arrow(s, cx, gy + ih / V(2), q, Dropdown(s, picked) != V(0));
            Grip(s, iw, gy + ih - V(3), gy + ih - V(5));
            bi::draw_set_alpha(s, 1);
        }
    }
    // 9-10. Alignment and target back; the request served (once more when the scroll moved),
    // the scrollbar told.
    bi::draw_set_valign(s, 0);
    bi::surface_reset_target(s);
    M(s, pv::update) = moved || replaced;
    // The rows' widgets copy themselves into the new picture; one whose copy changed asks for
    // another (see CopyNeeded).
    NoteOwnerRendered(s, true);
    qf::Ctx in = s;
    for (qf::With wb(in, M(s, pv::scrollbar_id)); wb.next();) bi::event_user(in, 0);
}

// The panel on screen, framed.
QF_EVENT(ob_course_editor, Draw, 73) {
    qf::Event s(__func__, self, other);
    const V x = M(s, pv::x), y = M(s, pv::y);
    if (Is(bi::surface_exists(s, M(s, pv::surface)))) bi::draw_surface(s, M(s, pv::surface), x, y);
    te::DrawCaretsOver(s);
    bi::draw_set_colour(s, G(pv::primary_inverse));
    bi::draw_rectangle(s, x, y, x + V(M(s, pv::w)), y + V(M(s, pv::h)), true);
}
