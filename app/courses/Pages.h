// What the course room's objects share: the view tabs with their course pages, the course editor
// and its task lists. The built-ins and fields only they name, and the small widget helpers they
// use (a widget is read and written whether it is active or deactivated; a gone one reads as none).
#pragma once

#include "app/Planner.h"
#include "app/ui/TextEntry.h"
#include "app/ui/Widget.h"

#include <cmath>
#include <vector>

#define APP_PAGES_BUILTINS(X) X(array_sort) X(array_insert) X(ds_list_set) X(ds_list_insert)

#define APP_PAGES_VARS(X)                                                                                              \
    X(selection)                                                                                                       \
    X(selection_was)                                                                                                   \
    X(h_visual) X(expand_all_import_preview) X(menu) X(gap) X(assignment_generator_width) X(assignment_preview_width)  \
        X(blurb_1) X(blurb_2) X(expand_all_button_id) X(collapse_all_button_id) X(add_item_button_id)                  \
            X(course_name_id) X(course_description_id) X(publish_button_id) X(course_start_id) X(course_end_id)        \
                X(course_shift_button_id) X(course_delete_button_id) X(course_weekdays_id) X(back_on_track_id)         \
                    X(course_editor_id) X(toggle_schedule_automatic_id) X(toggle_schedule_manual_id)                   \
                        X(course_assignments_per_day_id) X(course_change_past_id) X(assignment_generator_id)           \
                            X(assignment_preview_id) X(assignment_count_id) X(assignment_type_info_id)                 \
                                X(assignment_generate_id) X(assignment_generator_id_offset_x)                          \
                                    X(assignment_generator_id_offset_y) X(assignment_preview_id_offset_x)              \
                                        X(assignment_preview_id_offset_y) X(assignment_count_id_offset_x)              \
                                            X(assignment_count_id_offset_y) X(assignment_type_info_id_offset_x)        \
                                                X(assignment_type_info_id_offset_y) X(import_button_id)                \
                                                    X(delete_button_id) X(share_id) X(share_info_id)                   \
                                                        X(max_share_width) X(header_visible) X(version) X(courses)     \
                                                            X(order) X(username) X(item_count) X(tiers) X(item_width)  \
                                                                X(scrollbar_id) X(list_tasks_no_wrap)                  \
                                                                    X(shift_amount_id) X(button_0) X(button_1)         \
                                                                        X(maximum_characters) X(type_specific)         \
                                                                            X(select_all_on_active) X(digits_max)      \
                                                                                X(text_actual) X(text_initial)         \
                                                                                    X(active)
#define APP_PAGES_VARS_2(X)                                                                                            \
    X(cursor_position_1)                                                                                               \
    X(cursor_position_2)                                                                                               \
    X(end_date_text) X(resizable) X(load_course_from_temporary) X(course_event_expand) X(course_content) X(dropdown)   \
        X(course_color) X(course_name) X(course_description) X(course_start) X(course_end) X(course_weekdays)          \
            X(course_start_time) X(course_end_time) X(days_to_get_back_on_track) X(course_assignments_per_day)         \
                X(schedule_type) X(schedule_advanced_data) X(list) X(active_instance) X(active_index) X(shift_action)  \
                    X(tasks_id) X(title_id) X(description_id) X(weight_time_id) X(weight_mark_id) X(due_date_id)       \
                        X(item_height) X(selected) X(dragging) X(draw_y_offset) X(y_offset)                            \
                            X(default_ob_ce_list_of_tasks_height) X(dropdown_height) X(surface) X(surface_total_h)     \
                                X(update) X(first_step) X(ds_list_string) X(ds_progress_string) X(ds_list_ids)         \
                                    X(activate_index) X(color) X(is_in_library) X(course_file) X(uninitiated)          \
                                        X(view_room) X(days) X(calendar_event) X(calendar_event_index) X(new_course)   \
                                            X(course_id) X(unique_id) X(loaded_assignment_generator) X(parent_id)      \
                                                X(change) X(pressed) X(disabled) X(text) X(title) X(type)              \
                                                    X(description) X(draw_to_surface) X(color_accent) X(outline)       \
                                                        X(color_background) X(font) X(number) X(number_min)            \
                                                            X(number_max) X(increment) X(zero_is_not_graded) X(date)   \
                                                                X(date_min) X(date_max) X(view_date) X(allow_no_date)  \
                                                                    X(allow_no_date_text) X(allow_no_date_value)       \
                                                                        X(mode) X(w_min) X(h_min) X(h_gap) X(header_h) \
                                                                            X(boxes) X(value) X(line) X(code)          \
                                                                                X(parent) X(dropdown_changed_to_down)  \
                                                                                    X(dropdown_changed_to_up)
#define APP_PAGES_VARS_3(X)                                                                                            \
    X(start_pos_x)                                                                                                     \
    X(start_pos_y)                                                                                                     \
    X(start_date) X(end_date) X(start_time) X(end_time) X(calendar) X(recover) X(save) X(object_index) X(room_width)   \
        X(room_height) X(default_tiers) X(w) X(h) X(x) X(y) X(id) X(room) X(alarm) X(mouse_x) X(mouse_y) X(accent)     \
            X(primary) X(primary_inverse) X(alpha_highlight) X(event_height_max) X(height_mid) X(font_main)            \
                X(font_button) X(terminology_course) X(weekday_letter) X(default_time_weight) X(default_mark_weight)   \
                    X(one_false_entry_ds_list_string) X(one_blank_entry_ds_list_string) X(blank_ds_list_string)        \
                        X(today) X(accounts) X(slash) X(image_alpha) X(tasks_taken) X(awake_rows) X(awake_all)         \
                            X(layout_text) X(layout_w) X(layout_font)

namespace app::cp {
namespace bi {
#define APP_DECLARE_PAGES_BUILTIN(n) extern qf::Builtin<> n;
APP_PAGES_BUILTINS(APP_DECLARE_PAGES_BUILTIN)
#undef APP_DECLARE_PAGES_BUILTIN
} // namespace bi
namespace v {
#define APP_DECLARE_PAGES_VAR(n) extern qf::Var n;
APP_PAGES_VARS(APP_DECLARE_PAGES_VAR)
APP_PAGES_VARS_2(APP_DECLARE_PAGES_VAR)
APP_PAGES_VARS_3(APP_DECLARE_PAGES_VAR)
#undef APP_DECLARE_PAGES_VAR
} // namespace v

// A field of a widget whether it is active or deactivated; `none` when the widget is gone or
// never was (-4, a field not made yet).
inline V Field(const V& widget, const qf::Var& var, const V& none = V()) {
    return app::te::FieldOr(widget, var, none);
}
// An active widget (-4, texts and arrays name none).
inline bool Live(const qf::Ctx& c, const V& widget) {
    return app::te::Names(c, widget);
}
// A widget that exists, active or deactivated.
bool Kept(const V& widget);
// A widget gone, deactivated or not: it is activated first so that its Destroy runs.
void Drop(const qf::Ctx& c, const V& widget);
// A widget active again when it was deactivated.
void Wake(const qf::Ctx& c, const V& widget);
// A widget deactivated when it is active.
void Sleep(const qf::Ctx& c, const V& widget);
// A flag of a widget taken: true when it was set, and then it is cleared (to false, or -1 for
// the weekday row's index).
bool Take(const V& widget, const qf::Var& flag);
// The ob_smart_text chips of a field: those whose parent it is, and a loose chip whose marker the
// field's text holds (a chip lets go of a deactivated field).
std::vector<V> ChipsOf(const qf::Ctx& c, const V& field);
// The field's chips gone with it.
void DropChips(const qf::Ctx& c, const V& field);
// A widget made at (0, 0) on "la_10".
V Make(const qf::Ctx& c, int object, const char* layer = "la_10");
// The text's width in the button font; the drawing font is the main one afterwards.
V ButtonTextWidth(const qf::Ctx& c, const V& text);
// The page button style: caption, height, width from the caption, outline, colours.
void PageButtonStyle(const qf::Ctx& c, const V& button, const V& text);
// A question window on "la_11" with its title and text (and "Yes"/"No" when `yesNo`).
V Question(const qf::Ctx& c, const V& title, const V& text, const char* type, bool yesNo);
// The red of the delete buttons: the accent's saturation and brightness at hue 0.
V DeleteRed(const qf::Ctx& c);
// The number of tasks a serialised list text holds, and list texts made from values.
int ListCount(const qf::Ctx& c, const V& text);

// The course editor's row geometry: the top of row i's header in the room.
V RowTop(const qf::Ctx& c, int i);
// The working item, its widget, and lengths of the editor's arrays.
int Rows(const qf::Ctx& c);
V Widget(const qf::Ctx& c, const qf::Var& array, int i);
// The rows whose entry of `dropdown` is not 0 (the open ones), among the first `n`, in order.
// Plain numbers and flags are read straight from the array: the editor's step and drawing walk
// every row each frame, and the element reader for each closed row would cost more than all the
// open rows' work.
void OpenRows(const V& dropdown, int n, std::vector<int>& out);
// A task list's rows collected into its serialised tasks (user event 2), even while deactivated.
void CollectTasks(const qf::Ctx& c, const V& tasks);
// An item's task list read back into its item slots 10 and 5 (typed tasks kept over a rebuild).
void KeepTasks(const qf::Ctx& c);
} // namespace app::cp
