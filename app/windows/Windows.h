// What the modal windows share: the built-ins and fields they name (records of their own, so that
// these lists grow without touching the planner's), the window kinds by room, and the small rules
// every kind uses: times of day on a picker, widths measured in the main font, fields of widgets
// whose owners may not have made them.
#pragma once

#include "app/Planner.h"

#include <string_view>

#define WIN_BUILTINS(X)                                                                                                \
    X(instance_create_layer)                                                                                           \
    X(instance_destroy)                                                                                                \
    X(instance_exists) X(instance_deactivate_object) X(instance_activate_object) X(string_width) X(string_height)      \
        X(string_height_ext) X(string_lower) X(string_upper) X(string_copy) X(string_delete) X(string_lettersdigits)   \
            X(string) X(base64_encode) X(clipboard_set_text) X(draw_set_font) X(draw_get_font) X(draw_set_colour)      \
                X(draw_set_alpha) X(draw_set_halign) X(draw_set_valign) X(draw_rectangle) X(draw_text)                 \
                    X(draw_text_ext) X(draw_line) X(draw_line_width) X(draw_surface) X(color_get_hue)                  \
                        X(make_color_hsv) X(surface_create) X(surface_exists) X(surface_free) X(surface_resize)        \
                            X(surface_get_width) X(surface_get_height) X(surface_set_target) X(surface_reset_target)   \
                                X(point_in_triangle) X(point_in_circle) X(event_user) X(game_end) X(room_goto)         \
                                    X(is_array) X(floor)

#define WIN_VARS(X)                                                                                                        \
    X(items)                                                                                                               \
    X(selected)                                                                                                            \
    X(points) X(points_max) X(y_axis) X(x_axis_start) X(x_axis_middle) X(x_axis_end) X(x_axis_ticks) X(text_actual) X(     \
        text_initial) X(type) X(maximum_characters) X(w_start) X(h_start) X(resizing) X(resizable) X(font_temp)            \
        X(permissions_id) X(navigation_id) X(dark_mode) X(temp_list_of_ccs_ordered) X(accent_color_id) X(                  \
            font_size_id) X(gamify_id) X(dark_mode_id) X(terminology_id) X(terminology_info_id) X(weekday_id)              \
            X(min_time_slot_id) X(min_time_slot_info_id) X(break_enabled_id) X(break_duration_id) X(                       \
                break_start_time_id) X(school_start_time_id) X(school_end_time_id) X(school_time_info_id)                  \
                X(skew_path_year_id) X(skew_path_course_id) X(skew_path_week_id) X(skew_path_info_id) X(grades_id) X(      \
                    share_calendar_ids) X(share_calendar_button_id) X(font_main) X(shift_amount_id) X(color_text)          \
                    X(array_of_ranges_ids) X(print_id) X(google_ical_id) X(calendar_data_viewer_id) X(                     \
                        email_to_student_suppress_id) X(email_id) X(welcome_id) X(updates_check_id) X(search_id)           \
                        X(view_room) X(header_visible) X(w_min) X(h_min) X(h_gap) X(hour) X(minute) X(                     \
                            pm) X(mode) X(change_h) X(description) X(grade_ranges) X(fonts)                                \
                            X(accent_open) X(accent_saturation_open) X(accent_value_open) X(school_start_open) X(          \
                                school_end_open) X(ds_list_string) X(ds_progress_string) X(time_weight)                    \
                                X(course_item) X(item_occurence) X(draw_order) X(course_drag) X(course_ai_dates) X(        \
                                    course_ai_percents) X(course_dates_was_due)                                            \
                                    X(course_name) X(message_to_get_back_on_track) X(show_update_result) X(version) X(     \
                                        os_name) X(list_of_tasks_to_get_back_on_track)                                     \
                                        X(list_of_tasks_to_get_back_on_track_ids) X(number) X(number_min) X(               \
                                            number_max) X(increment) X(hue) X(saturation) X(value)                         \
                                            X(persistent) X(selection_color) X(boxes) X(color_accent) X(change) X(         \
                                                gamify) X(min_time_slot) X(breaks) X(skew_year) X(skew_course)             \
                                                X(skew_week) X(                                                            \
                                                    weekday_off_default) X(weekday_letter) X(permissions)                  \
                                                    X(loaded_student_from_teacher) X(terminology_course) X(                \
                                                        is_in_library) X(loaded_assignment_generator) X(new_course)        \
                                                        X(course_id) X(share) X(unique_id) X(end_date_text) X(             \
                                                            course_content) X(primary) X(primary_inverse) X(accent)        \
                                                            X(accent_saturation) X(accent_value) X(font_button) X(         \
                                                                height_mid)                                                \
                                                                X(skew_h) X(event_height_max) X(event_height_min) X(       \
                                                                    window_color) X(window_title)                          \
                                                                    X(text) X(title) X(color) X(line) X(header_h) X(       \
                                                                        button_0) X(button_1) X(dragging) X(x_offset)      \
                                                                        X(                                                 \
                                                                            y_offset) X(start_pos_x)                       \
                                                                            X(start_pos_y) X(pressed) X(update) X(         \
                                                                                surface) X(draw_to_surface)                \
                                                                                X(draw_to_surface_x) X(                    \
                                                                                    draw_to_surface_y) X(tasks_id)         \
                                                                                    X(start_date) X(                       \
                                                                                        course) X(color_background)        \
                                                                                        X(not_a_browser) X(accounts) X(    \
                                                                                            w) X(h) X(font_size)           \
                                                                                            X(school_start_time_default)   \
                                                                                                X(school_end_time_default) \
                                                                                                    X(scrollbar_id)

// What the windows' actions name besides: the confirm, cancel and question actions.
#define WIN_ACTION_BUILTINS(X)                                                                                         \
    X(path_get_number)                                                                                                 \
    X(path_get_point_x)                                                                                                \
    X(path_get_point_y)                                                                                                \
    X(ds_grid_value_y)                                                                                                 \
    X(ds_grid_set_grid_region)                                                                                         \
    X(ds_grid_width)                                                                                                   \
    X(ds_grid_height)                                                                                                  \
    X(ds_grid_resize)                                                                                                  \
    X(ds_grid_get)                                                                                                     \
    X(draw_sprite_stretched)                                                                                           \
    X(url_open_ext)                                                                                                    \
    X(room_restart)                                                                                                    \
    X(array_delete)                                                                                                    \
    X(array_insert)                                                                                                    \
    X(array_push)                                                                                                      \
    X(string_length)                                                                                                   \
    X(max)

#define WIN_ACTION_VARS(X)                                                                                             \
    X(closing)                                                                                                         \
    X(background)                                                                                                      \
    X(selection)                                                                                                       \
    X(publish_button_id)                                                                                               \
    X(delete_button_id)                                                                                                \
    X(course_editor_id)                                                                                                \
    X(course_description)                                                                                              \
    X(course_start)                                                                                                    \
    X(course_end)                                                                                                      \
    X(course_start_id)                                                                                                 \
    X(course_end_id)                                                                                                   \
    X(due_date_id)                                                                                                     \
    X(date)                                                                                                            \
    X(list)                                                                                                            \
    X(path)                                                                                                            \
    X(google)                                                                                                          \
    X(google_id)                                                                                                       \
    X(file)                                                                                                            \
    X(uninitiated)                                                                                                     \
    X(ds_grid_library)                                                                                                 \
    X(selection_id_text)                                                                                               \
    X(library_download)                                                                                                \
    X(dropdown)                                                                                                        \
    X(disabled)                                                                                                        \
    X(selected_temp)                                                                                                   \
    X(selected_student)                                                                                                \
    X(username)                                                                                                        \
    X(password)                                                                                                        \
    X(slash)                                                                                                           \
    X(update_server_file)                                                                                              \
    X(loaded_teacher_username)                                                                                         \
    X(month_3)                                                                                                         \
    X(schedule_type)                                                                                                   \
    X(back_on_track_id)                                                                                                \
    X(course_name_id)                                                                                                  \
    X(course_description_id)                                                                                           \
    X(course_weekdays_id)                                                                                              \
    X(toggle_schedule_manual_id)                                                                                       \
    X(toggle_schedule_automatic_id)                                                                                    \
    X(course_assignments_per_day_id)                                                                                   \
    X(course_shift_button_id)                                                                                          \
    X(course_change_past_id)                                                                                           \
    X(course_delete_button_id)                                                                                         \
    X(expand_all_button_id)                                                                                            \
    X(collapse_all_button_id)                                                                                          \
    X(add_item_button_id)                                                                                              \
    X(item_width)                                                                                                      \
    X(gap)                                                                                                             \
    X(assignment_generator_id)                                                                                         \
    X(assignment_preview_id)                                                                                           \
    X(assignment_count_id)                                                                                             \
    X(assignment_generate_id)                                                                                          \
    X(import_button_id)                                                                                                \
    X(columns_width)                                                                                                   \
    X(active)                                                                                                          \
    X(type_specific)                                                                                                   \
    X(select_all_on_active)                                                                                            \
    X(digits_max)

namespace app {
namespace wb {
#define WIN_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
WIN_BUILTINS(WIN_DECLARE_BUILTIN)
WIN_ACTION_BUILTINS(WIN_DECLARE_BUILTIN)
#undef WIN_DECLARE_BUILTIN
} // namespace wb
namespace wv {
#define WIN_DECLARE_VAR(n) extern qf::Var n;
WIN_VARS(WIN_DECLARE_VAR)
WIN_ACTION_VARS(WIN_DECLARE_VAR)
#undef WIN_DECLARE_VAR
} // namespace wv
} // namespace app

// A script of the planner called in a given context.
#define WIN_CALL(c, n, ...) qf::CallScript(c, &qfl_Script_##n, ##__VA_ARGS__)

namespace app::win {

// The window kinds, by the room each stands in. The account room holds a window of the bare kind.
enum Kind : int {
    kAbout = RoomAbout,
    kAddCalendar = RoomAddCalendars,
    kAddStudent = RoomAddStudent,
    kBare = RoomWindow,
    kCourse = RoomCourse,
    kCatchUp = RoomCatchUp,
    kSettings = RoomSettings,
    kPrint = RoomPrint,
};
Kind KindOf(const qf::Ctx& c);

// The settings pages, by their titles in the navigation list.
inline constexpr const char* kPageInterface = "User interface";
inline constexpr const char* kPageTime = "Global time settings";
inline constexpr const char* kPageSkew = "Skew workload";
inline constexpr const char* kPageGrading = "Grading";
inline constexpr const char* kPageShare = "Share Calendar";
inline constexpr const char* kPagePermissions = "Student Permissions";
// The title of the page the navigation list selects, "" when it selects none.
std::string_view SelectedPage(const qf::Ctx& c);

// An instance id (a reference or a number) as a number; NaN for any other value.
double IdNumber(const V& id);
// Whether an id names a live instance.
bool LiveId(const qf::Ctx& c, const V& id);
// Whether an id names an instance that was made and not destroyed, active or not (the widgets of
// a settings page that is not shown are inactive).
bool Made(const V& id);
// A field of the instance an id names; undefined when the instance or the field does not exist (a
// widget whose owner has not made that field yet).
V FieldOf(const V& id, const qf::Var& field);
// A field of the controller that an opener may not have set yet: undefined then.
V ControllerField(const qf::Var& field);
// A built-in instance variable of the instance an id names (visible, persistent), and its write.
V BuiltinOf(const qf::Ctx& c, const V& id, const qf::Var& var);
void SetBuiltinOf(const qf::Ctx& c, const V& id, const qf::Var& var, const V& value);
// A field of the instance an id names, written only when that instance was made (a widget or
// record that is gone or never existed is left alone).
void SetField(const V& id, const qf::Var& field, const V& value);
// User event n on the instance an id names, when it is live and active.
void UserEventOn(const qf::Ctx& c, const V& id, int n);

// The width of a text in the main font, the font current before being put back after.
V MainFontWidth(const qf::Ctx& c, const V& text);
// The width of a text in the button font, likewise.
V ButtonFontWidth(const qf::Ctx& c, const V& text);

// A time of day (minutes after midnight) shown on a time picker, and the time a picker shows.
void SetPickerTime(const V& picker, const V& minutes);
V PickerTime(const V& picker);

// The student permission i: false when the stored list is short or no list.
bool Permission(int i);
// The folder of the published calendars on the planner's public site, ending in "/".
V PublicCalendarFolder(const qf::Ctx& c);
// The window colour the theme gives now.
V ThemeWindowColour(const qf::Ctx& c);

// The widgets of each kind (user event 0), the layout pass of each kind (user event 3), the page
// shown and the colours (user events 1 and 2), and the texts of each kind drawn over the frame.
void BuildSettingsWidgets(const qf::Ctx& c);
void BuildOtherWidgets(const qf::Ctx& c, Kind kind);
void LayOutWindow(const qf::Ctx& c);
void ShowSelectedPage(const qf::Ctx& c);
void Recolour(const qf::Ctx& c);
void DrawSettingsTexts(const qf::Ctx& c);
// The course window's page layout (the tab strip and the page it selects), and the texts of the
// course, about, add-calendar, add-student and catch-up windows.
void LayOutCourseWindow(const qf::Ctx& c);
void DrawKindTexts(const qf::Ctx& c, Kind kind);
// The add-student window's two notes: the explanation above the e-mail field (it ends with the
// signed-in account's user name) and the note above the welcome message's field. The layout pass
// measures the explanation at the width the draw wraps it to, so the e-mail field sits below its
// last line.
V StudentExplanation(const qf::Ctx& c);
inline constexpr const char* kWelcomeNote =
    "(optional) Send a custom welcome message to the student. They will see this the very first time they login. "
    "You can even include urls to a welcome video.";
// The about window's version: the first four digits, then the next one and the rest, each after a
// dot.
std::string VersionText(const std::string& version);

// The click's actions: the close box, Cancel and OK of each kind; each one that leaves the window
// goes back to the calendar view.
void CloseWindow(const qf::Ctx& c);
void CancelWindow(const qf::Ctx& c);
void ConfirmWindow(const qf::Ctx& c);
// The confirm actions of the settings, add-student and add-calendar windows.
void SaveSettings(const qf::Ctx& c);
void ConfirmAddStudent(const qf::Ctx& c);
void ConfirmAddCalendar(const qf::Ctx& c);
// Back to the calendar view; the window takes no further click in the frame it leaves.
void LeaveWindow(const qf::Ctx& c);

// The signed-in account's slot i ("" when there is none), and its identity "name(password)".
V AccountSlot(int i);
V AccountIdentity();

// The question dialog's answer (user event 0), and the shift-dates question's amount field.
void AnswerQuestion(const qf::Ctx& c);
// The amount typed into the shift-dates question: an optional "-" and 1 to 4 digits; false for
// any other text, and `amount` 0 then.
bool ShiftAmount(const qf::Ctx& c, double& amount);
void PlaceShiftAmount(const qf::Ctx& c);
void DrawShiftPreview(const qf::Ctx& c);
void ShiftCourseDates(const qf::Ctx& c, double amount);
} // namespace app::win
