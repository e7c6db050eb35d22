// The planner's compiled code: the one list of its compiled functions (the manifest, which gives the
// code table's rows and so the indices the data file refers to), the object and room numbers of its
// data file, the built-ins and variables it names, and the small helpers every script and event uses.
#pragma once

#include "app/rt/qf.h"
#include "app/ui/ControlsList.h"
#include "app/signin/SignInEvents.h"
#include "app/foundation/WindowEvents.h"
#include "app/ui/Kit.h"
#include "app/ui/TextEntryList.h"
#include "app/scheduler/Scripts.h"
#include "app/ui/Ui.h"
#include "app/calendar/DayViewList.h"
#include "app/month/MonthList.h"
#include "app/calendar/EventsList.h"
#include "app/courses/CoursesList.h"
#include "app/accounts/AccountsList.h"
#include "app/calendar/CourseItemsList.h"
#include "app/windows/WindowsList.h"
#include "app/onboarding/OnboardingList.h"
#include "app/dashboard/DashboardList.h"
#include "app/dashboard/GeneratorList.h"
#include "app/dashboard/DashboardPanelsList.h"

#include <functional>
#include <string>
#include <string_view>

// Every compiled function, in code-table order. SCRIPT rows are also listed in the data file's
// script table; GLOBAL rows are the script files' initialisers; EVENT rows are object events.
#define APP_MANIFEST(SCRIPT, GLOBAL, EVENT)                                                                            \
    APP_SCRIPTS(SCRIPT)                                                                                                \
    APP_SCRIPTS(GLOBAL)                                                                                                \
    GLOBAL(sc_error)                                                                                                   \
    APP_EVENTS(EVENT)

// Each name in this list makes two rows of the code table, because APP_MANIFEST walks the list
// once with SCRIPT and once with GLOBAL. If the full list holds N names, the one at position k has
// its script at row k and its initialiser at row N + k. The first name here, sc_show_message, is
// therefore row 0 and row N. The 99 names written out directly take rows 0 to 98, and the names of
// APP_UI_SCRIPTS follow from row 99.
#define APP_SCRIPTS(X)                                                                                                 \
    X(sc_show_message)                                                                                                 \
    X(sc_show_debug_message)                                                                                           \
    X(sc_corrupt)                                                                                                      \
    X(sc_error_soft)                                                                                                   \
    X(sc_safe_for_server)                                                                                              \
    X(sc_safe_for_server_reverse)                                                                                      \
    X(sc_upload)                                                                                                       \
    X(sc_upload_array)                                                                                                 \
    X(sc_update_sync_time)                                                                                             \
    X(sc_file_is_newer)                                                                                                \
    X(sc_download)                                                                                                     \
    X(sc_download_dashboard)                                                                                           \
    X(sc_done_downloading)                                                                                             \
    X(sc_download_file)                                                                                                \
    X(sc_login)                                                                                                        \
    X(qf_callback_google_login)                                                                                        \
    X(sc_valid_email)                                                                                                  \
    X(sc_valid_email_with_hashtag)                                                                                     \
    X(sc_button_import_course)                                                                                         \
    X(sc_file_exists)                                                                                                  \
    X(sc_file_copy)                                                                                                    \
    X(sc_file_delete)                                                                                                  \
    X(sc_file_rename)                                                                                                  \
    X(sc_file_text_open_write)                                                                                         \
    X(sc_file_to_string)                                                                                               \
    X(sc_string_to_file)                                                                                               \
    X(sc_directory_exists)                                                                                             \
    X(sc_directory_destroy)                                                                                            \
    X(sc_add_to_list_of_files)                                                                                         \
    X(sc_remove_from_list_of_files)                                                                                    \
    X(sc_get_list_of_files)                                                                                            \
    X(sc_file_find_first)                                                                                              \
    X(sc_file_find_next)                                                                                               \
    X(sc_encipher)                                                                                                     \
    X(sc_decipher)                                                                                                     \
    X(sc_save_image)                                                                                                   \
    X(sc_load_image)                                                                                                   \
    X(sc_time_now_utc)                                                                                                 \
    X(sc_load_accounts_from_file)                                                                                      \
    X(sc_save_account)                                                                                                 \
    X(sc_account_type)                                                                                                 \
    X(sc_load_account)                                                                                                 \
    X(sc_close_account_now)                                                                                            \
    X(sc_window_set_caption)                                                                                           \
    X(sc_load_preferences)                                                                                             \
    X(sc_load_icals)                                                                                                   \
    X(sc_load_courses)                                                                                                 \
    X(sc_load_calendars)                                                                                               \
    X(sc_load_view)                                                                                                    \
    X(sc_load_state)                                                                                                   \
    X(sc_save_calendars)                                                                                               \
    X(sc_save_courses)                                                                                                 \
    X(sc_save_ccs)                                                                                                     \
    X(sc_save_view)                                                                                                    \
    X(sc_save_icals)                                                                                                   \
    X(sc_save_state)                                                                                                   \
    X(sc_list_of_files_mistake)                                                                                        \
    X(sc_save_course_for_dashboard)                                                                                    \
    X(sc_load_course_for_dashboard)                                                                                    \
    X(sc_save_assignment_generator)                                                                                    \
    X(sc_load_assignment_generator)                                                                                    \
    X(sc_load_ccs)                                                                                                     \
    X(sc_save_preferences)                                                                                             \
    X(sc_get_open_filename)                                                                                            \
    X(qf_on_file_loaded_buffer)                                                                                        \
    X(qf_on_file_loaded)                                                                                               \
    X(sc_sprite_add_ext)                                                                                               \
    X(surface_save_to_sandbox)                                                                                         \
    X(sc_zip_account)                                                                                                  \
    X(sc_zip_course)                                                                                                   \
    X(sc_unzip_account)                                                                                                \
    X(sc_ical_load)                                                                                                    \
    X(sc_delete_calendar_events)                                                                                       \
    X(sc_ical_save_to_cloud)                                                                                           \
    X(sc_fonts_set)                                                                                                    \
    X(sc_dark_mode)                                                                                                    \
    X(sc_array_length)                                                                                                 \
    X(sc_notification_text)                                                                                            \
    X(sc_goto_room_overlay)                                                                                            \
    X(sc_window_set_cursor)                                                                                            \
    X(sc_rm_arrange_objects)                                                                                           \
    X(sc_rm_login_arrange_objects)                                                                                     \
    X(sc_date_to_text)                                                                                                 \
    X(sc_time_to_text)                                                                                                 \
    X(sc_time_duration_to_text)                                                                                        \
    X(sc_date_to_ical_format)                                                                                          \
    X(sc_ob_calendar_add_new)                                                                                          \
    X(sc_update_event)                                                                                                 \
    X(sc_calendar_event_change_calendars)                                                                              \
    X(sc_delete_calendar)                                                                                              \
    X(sc_timezone_text_to_value)                                                                                       \
    X(sc_ob_day_event_process)                                                                                         \
    X(sc_ob_day_event_process_single)                                                                                  \
    X(sc_ob_day_event_process_single_zoomed)                                                                           \
    X(sc_ob_month_event_process)                                                                                       \
    X(sc_ob_month_course_process_drawing)                                                                              \
    X(sc_ob_day_course_process_drawing)                                                                                \
    X(sc_draw_tooltip_details)                                                                                         \
    X(sc_publish_course_button_update)                                                                                 \
    APP_UI_SCRIPTS(X)                                                                                                  \
    APP_TE_SCRIPTS(X)                                                                                                  \
    APP_SCHEDULER_SCRIPTS(X)                                                                                           \
    APP_COURSES_SCRIPTS(X)                                                                                             \
    APP_ACCOUNTS_SCRIPTS(X)                                                                                            \
    APP_ONBOARDING_SCRIPTS(X)                                                                                          \
    APP_DASH_SCRIPTS(X)

// A row is an object, an event type and a number within that type, so X(ob_persistent, Alarm, 3)
// is the code that runs for alarm 3 of ob_persistent. The three parts are pasted into one
// identifier, so a triple may appear once: a repeat would define the same enumerator twice and
// stop the build. These rows come after both walks of the scripts and the sc_error initialiser;
// with N script names the first of them, ob_globals Create 0, sits at row 2N + 1.
#define APP_EVENTS(X)                                                                                                  \
    X(ob_globals, Create, 0)                                                                                           \
    X(ob_persistent, Create, 0)                                                                                        \
    X(ob_persistent, Destroy, 0)                                                                                       \
    X(ob_persistent, Other, 2)                                                                                         \
    X(ob_persistent, Other, 3)                                                                                         \
    X(ob_persistent, Alarm, 0)                                                                                         \
    X(ob_persistent, Alarm, 1)                                                                                         \
    X(ob_persistent, Alarm, 2)                                                                                         \
    X(ob_persistent, Alarm, 3)                                                                                         \
    X(ob_persistent, Alarm, 6)                                                                                         \
    X(ob_persistent, Alarm, 9)                                                                                         \
    X(ob_persistent, Alarm, 10)                                                                                        \
    X(ob_persistent, Alarm, 11)                                                                                        \
    X(ob_persistent, Other, 21)                                                                                        \
    X(ob_persistent, Other, 25)                                                                                        \
    X(ob_persistent, Other, 62)                                                                                        \
    X(ob_persistent_events, Create, 0)                                                                                 \
    X(ob_persistent_events, Destroy, 0)                                                                                \
    X(ob_persistent_events, Other, 62)                                                                                 \
    X(ob_calendar, Create, 0)                                                                                          \
    X(ob_course, Create, 0)                                                                                            \
    X(ob_course, Destroy, 0)                                                                                           \
    X(ob_student, Create, 0)                                                                                           \
    X(ob_files, Create, 0)                                                                                             \
    X(ob_folders, Create, 0)                                                                                           \
    X(ob_button, Create, 0)                                                                                            \
    X(ob_view_picker, Create, 0)                                                                                       \
    X(ob_view_picker, Other, 11)                                                                                       \
    X(ob_window_statement, Create, 0)                                                                                  \
    X(ob_window_statement, Destroy, 0)                                                                                 \
    X(ob_login, Create, 0)                                                                                             \
    X(ob_login, Other, 10)                                                                                             \
    X(ob_course_editor, Create, 0)                                                                                     \
    X(ob_course_editor, Other, 14)                                                                                     \
    X(ob_day_course_event, Create, 0)                                                                                  \
    X(ob_day_course_event, Destroy, 0)                                                                                 \
    X(RoomBoot, Create, 0)                                                                                             \
    APP_UI_EVENTS(X)                                                                                                   \
    APP_TE_EVENTS(X)                                                                                                   \
    APP_KIT_EVENTS(X)                                                                                                  \
    APP_CO_EVENTS(X)                                                                                                   \
    APP_SIGNIN_EVENTS(X)                                                                                               \
    APP_WINDOW_EVENTS(X)                                                                                               \
    APP_DAYS_EVENTS(X)                                                                                                 \
    APP_MONTH_EVENTS(X)                                                                                                \
    APP_EVENTS_EVENTS(X)                                                                                               \
    APP_COURSES_EVENTS(X)                                                                                              \
    APP_ACCOUNTS_EVENTS(X)                                                                                             \
    APP_ITEMS_EVENTS(X)                                                                                                \
    APP_WINDOWS_EVENTS(X)                                                                                              \
    APP_ONBOARDING_EVENTS(X)                                                                                           \
    APP_DASH_EVENTS(X)                                                                                                 \
    APP_GEN_EVENTS(X)                                                                                                  \
    APP_DASH_PANELS_EVENTS(X)

namespace app {
using qf::V;

// Code-table rows, by function.
#define APP_CODE_SCRIPT(n) code_##n,
// The extra global_ in the pasted name keeps the two rows of a script file apart. The same name
// comes through SCRIPT and GLOBAL, so sc_upload gives code_sc_upload and code_global_sc_upload;
// with one prefix for both, the enum would define the name twice. The comma belongs to the macro
// because the manifest puts nothing between its rows.
#define APP_CODE_GLOBAL(f) code_global_##f,
// The object, type and number are joined with underscores, so X(ob_persistent, Alarm, 10) becomes
// code_ob_persistent_Alarm_10. Pasting uses the arguments exactly as they are spelled, so the
// first part need not be an object: the row of RoomBoot becomes code_RoomBoot_Create_0 by the same
// rule.
#define APP_CODE_EVENT(o, e, k) code_##o##_##e##_##k,
// The enumerators take their values from position alone, counting from 0, so the order of the
// manifest is the numbering. One name added to APP_SCRIPTS moves the later script rows by one and
// the event rows by two, since it adds a script row and an initialiser row; the data file has to
// be numbered to match. Each manifest row ends in its own comma, which is why code_anon_sc_error
// can follow directly. It takes the row after the last event, and code_count is then the number of
// rows.
enum Code : int { APP_MANIFEST(APP_CODE_SCRIPT, APP_CODE_GLOBAL, APP_CODE_EVENT) code_anon_sc_error, code_count };
#undef APP_CODE_SCRIPT
#undef APP_CODE_GLOBAL
#undef APP_CODE_EVENT

// Object numbers of the data file: every slot in name order, slot 45 empty.
enum Object : int {
    // Counting starts at 0 here and runs without gaps. In this name order an underscore sorts
    // before the end of a name, so a longer name stands ahead of the shorter one it extends:
    // ob_account_selector is 0 and ob_account is 1. A letter sorts after the end, as with
    // ob_checkbox (10) before ob_checkboxes (11). A new name has to go where the data file has it,
    // because its place decides the number of each name below it.
    ob_account_selector,
    ob_account,
    ob_assignment_generator_preview,
    ob_assignment_generator,
    ob_button,
    // Three names share a beginning here and run from longest to shortest: this one is 5,
    // ob_calendar_course_selector is 6 and, after ob_calendar_event_details at 7, plain
    // ob_calendar is 8. Putting the short name first, as an editor's sort may do, would give all
    // four a wrong number.
    ob_calendar_course_selector_settings,
    ob_calendar_course_selector,
    ob_calendar_event_details,
    ob_calendar,
    ob_ce_list_of_tasks,
    ob_checkbox,
    ob_checkboxes,
    ob_checkboxgrid,
    ob_color_picker,
    ob_context_menu,
    ob_counter,
    ob_course_editor,
    ob_course_event_details_list_of_tasks,
    ob_course_event_details,
    ob_course_preview,
    ob_course,
    ob_dashboard,
    ob_data_viewer,
    ob_date_picker,
    ob_day_calendar_event,
    ob_day_course_event_partial,
    // This is 26, one after ob_day_course_event_partial. The names that begin with ob_days come
    // next, from 27, because the underscore after ob_day sorts before the letter s.
    ob_day_course_event,
    ob_days_bottom,
    ob_days_top,
    ob_days,
    ob_delete,
    ob_files,
    ob_find_replace,
    ob_folders,
    // The six numbered names run on from 34 to 39, so the number at the end of the name plus 33 is
    // the object number: ob_gamify_type_1 is 34 and ob_gamify_type_6 is 39.
    ob_gamify_type_1,
    ob_gamify_type_2,
    ob_gamify_type_3,
    ob_gamify_type_4,
    ob_gamify_type_5,
    ob_gamify_type_6,
    ob_gestures,
    ob_get_back_on_track_course_event,
    // Object 42. Its Create event is the first row of APP_EVENTS, but that says nothing about this
    // number: the event rows and the object numbers are two separate numberings, and moving a row
    // in one leaves the other as it was.
    ob_globals,
    ob_grade_ranges,
    ob_info,
    // This holds number 45 so that the names after it keep theirs. Without it ob_login would
    // become 45 instead of 46, and each of the 30 objects from ob_login to ob_year would be one
    // too low. It has no place in the name order, so sorting the list by machine would move it and
    // shift its neighbours.
    ob_empty_slot,
    ob_login,
    ob_month_calendar_event_day_window,
    ob_month_calendar_event,
    ob_month_course_event,
    ob_month_day_window,
    ob_month,
    ob_path,
    ob_persistent_events,
    // Object 54, one of the numbers checked by the assertion below the list. The longer name
    // ob_persistent_events comes before it, at 53. In APP_EVENTS this object has alarm rows for 0,
    // 1, 2, 3, 6, 9, 10 and 11; an alarm helper given another number has no row in that list to
    // run for this object, though other lists may add some.
    ob_persistent,
    ob_print,
    ob_radial,
    ob_scrollbar,
    ob_slider_big,
    ob_slider_normal,
    ob_smart_text,
    ob_student_wizard,
    // Object 62, after ob_student_wizard at 61. It is the last object number checked by name
    // below; the names from 63 on are covered by the total alone.
    ob_student,
    ob_surface_scrollable,
    ob_text_line,
    ob_text_list,
    ob_text_multiline,
    ob_time_picker,
    ob_toolbar_icons,
    ob_toolbar_text,
    ob_video,
    ob_view_picker,
    ob_window_question,
    ob_window_statement,
    ob_window,
    // The last object, number 75. A new object that sorts after it goes between this line and
    // ob_count, which then rises by itself; the total in the assertion has to be raised by hand.
    ob_year,
    // The number of slots and not an object: one more than the last number, so 76 with ob_year at
    // 75. The empty slot 45 is counted in it. It has to stay last, since a name placed after it
    // would be left out of the total.
    ob_count
};
// Five fixed points turn a slip in the list into a build error. A name dropped before ob_login
// makes it 45 and fails the first test; one dropped between ob_month and ob_persistent leaves the
// first two true and fails the third. Two names swapped between the fixed points change none of
// the five values, so the order inside each stretch rests on the list being copied in the data
// file's order. When the data file's numbering changes, these numbers change with it.
static_assert(ob_login == 46 && ob_month == 51 && ob_persistent == 54 && ob_student == 62 && ob_count == 76,
              "object numbers are the data file's");

// Room numbers: indices into the data file's room table.
enum Room : int {
    // Room 0. The order here follows the room table and not the alphabet, unlike the objects
    // above, so a new room takes the position it has in that table. The enumerators of Code,
    // Object and Room are all unscoped and share the namespace app; the beginnings code_, ob_ and
    // Room keep them from colliding.
    RoomAbout,
    RoomAccount,
    RoomAddCalendars,
    RoomAddStudent,
    // Room 4, the lowest of the three numbers that CalendarRoom accepts.
    RoomDays,
    // Room 5 lies between RoomDays (4) and RoomMonth (6) but is not one of the calendar views,
    // which is why CalendarRoom compares with three separate numbers and not with a range.
    RoomWindow,
    RoomMonth,
    // Room 7, the highest number that CalendarRoom accepts; RoomCourse, the next one, is already
    // outside.
    RoomYear,
    RoomCourse,
    // Room 9. CalendarRoom is false for it, so code that has work to do both in the calendar views
    // and here needs a test of its own for this room.
    RoomDashboard,
    RoomCatchUp,
    RoomLogin,
    RoomSettings,
    RoomPrint,
    RoomStudentWizard,
    // Room 15, the last. The same word appears as the first part of a row in APP_EVENTS, where it
    // is only pasted into code_RoomBoot_Create_0; its value 15 plays no part in that row's number.
    // There is no count after it, so code that needs the number of rooms cannot take it from this
    // enum.
    RoomBoot
};

// The built-ins the code names (resolved at load; the program refuses to start without one).
#define APP_BUILTINS(X)                                                                                                \
    X(variable_global_exists)                                                                                          \
    X(http_set_request_crossorigin)                                                                                    \
    X(randomize)                                                                                                       \
    X(ds_list_create)                                                                                                  \
    X(ds_list_write)                                                                                                   \
    X(ds_list_add)                                                                                                     \
    X(ds_list_replace)                                                                                                 \
    X(ds_list_destroy)                                                                                                 \
    X(ds_list_clear)                                                                                                   \
    X(ds_list_size)                                                                                                    \
    X(ds_list_find_value)                                                                                              \
    X(ds_list_delete) X(instance_create_layer) X(date_current_datetime) X(date_get_year) X(date_get_month) X(          \
        date_get_day) X(date_get_hour) X(date_get_minute) X(date_get_second) X(date_create_datetime)                   \
        X(date_get_second_of_year) X(date_set_timezone) X(date_inc_day) X(ceil) X(random) X(random_range) X(string) X( \
            real) X(array_copy) X(instance_destroy) X(instance_exists) X(environment_get_variable) X(http_post_string) \
            X(http_get_file) X(file_text_open_read) X(file_text_open_write) X(file_text_open_append) X(                \
                file_text_write_string) X(file_text_read_string) X(file_text_readln) X(file_text_eof)                  \
                X(file_text_close) X(file_exists) X(file_delete) X(file_rename) X(file_copy) X(string_replace_all) X(  \
                    string_replace) X(string_pos) X(string_last_pos) X(string_copy) X(string_delete) X(string_length)  \
                    X(string_lower) X(string_count) X(string_starts_with) X(string_ends_with) X(string_lettersdigits)  \
                        X(string_split) X(string_trim) X(string_char_at) X(ord) X(chr) X(ds_map_create) X(             \
                            ds_map_destroy) X(ds_map_find_value) X(ds_map_add_list) X(ds_map_exists) X(json_decode)    \
                            X(json_encode) X(array_push) X(array_union) X(array_delete) X(array_get_index) X(is_array) \
                                X(is_undefined) X(math_set_epsilon) X(surface_depth_disable) X(game_get_speed) X(room_goto) X(                  \
                                    show_debug_message) X(show_message) X(os_get_info) X(exception_unhandled_handler)  \
                                    X(window_set_caption) X(window_get_cursor) X(window_set_cursor)                    \
                                        X(os_is_network_connected) X(event_user) X(base64_encode)                      \
                                            X(buffer_load) X(buffer_save) X(buffer_delete) X(buffer_base64_encode) X(  \
                                                buffer_base64_decode) X(buffer_get_size)                               \
                                                X(buffer_read) X(buffer_set_surface) X(instance_deactivate_object) X(  \
                                                    instance_activate_object) X(floor)                                 \
                                                    X(clamp) X(ds_list_read) X(ds_exists) X(is_string) X(is_struct) X( \
                                                        ds_grid_destroy) X(instance_number) X(game_end) X(ds_map_add)  \
                                                        X(draw_rectangle) X(draw_text_ext) X(draw_line_width)          \
                                                            X(draw_circle) X(draw_set_colour) X(string_width_ext)      \
                                                                X(string_height_ext) X(draw_get_colour)                \
                                                                                                                       \
                                                                    X(array_create) X(ds_grid_create) X(ds_grid_clear) \
                                                                        X(ds_grid_sort) X(ds_grid_get)                 \
                                                                            X(ds_grid_height) X(ds_grid_resize)

namespace bi {
// Only a declaration, so that each source file that includes this header names the same record.
// The one definition is made in Names.cpp from the same lists, where the identifier is also turned
// into the text that the record is built with. The C++ name is thus the runtime's name: renaming
// an entry looks up another built-in. The namespace matters as well, since names such as floor,
// ceil and random are also functions of the C library.
#define APP_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
// The lists applied here have to be the ones that Names.cpp applies to its defining macro. A list
// declared here but left out there compiles and then fails to link where a name is used. A name
// may stand in one list and only once: a second extern declaration is harmless, but a second
// definition in Names.cpp is an error. The odd line breaks inside the list do no harm, since
// turning an argument into text drops the blanks around it.
APP_BUILTINS(APP_DECLARE_BUILTIN)
APP_UI_BUILTINS(APP_DECLARE_BUILTIN)
APP_KIT_BUILTINS(APP_DECLARE_BUILTIN)
APP_DASH_BUILTINS(APP_DECLARE_BUILTIN)
#undef APP_DECLARE_BUILTIN
} // namespace bi

// The room, layer and surface built-ins the planner names.
#define APP_SURFACE_BUILTINS(X)                                                                                        \
    X(room_get_name)                                                                                                   \
    X(sprite_create_from_surface)                                                                                      \
    X(surface_create)                                                                                                  \
    X(surface_free) X(surface_exists) X(draw_set_circle_precision) X(layer_background_sprite) X(layer_get_id)
namespace bi {
// The same declaring macro as before, made again because the earlier one was undefined after its
// use. The undefining keeps the short-lived name out of every file that includes this header.
#define APP_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
// This list is written after the first group was declared, so it needs its own pass. The names
// land in the same namespace bi and are used in the same way; in Names.cpp all five lists are
// defined in one block. A name already in one of the other four lists must not be added here,
// because that block would then define it twice.
APP_SURFACE_BUILTINS(APP_DECLARE_BUILTIN)
#undef APP_DECLARE_BUILTIN
} // namespace bi

// The variables the code names: globals, instance fields and built-in variables alike.
#define APP_VARS(X)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        \
    X(slash)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               \
    X(not_a_browser)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
    X(not_a_virtual_keyboard)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              \
    X(file_get_object)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                     \
    X(os_name)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                             \
    X(client_id)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
    X(blank_ds_list_string)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                \
    X(one_blank_entry_ds_list_string)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                      \
    X(one_false_entry_ds_list_string)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                      \
    X(u60_zeros)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
    X(u60_ones)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                            \
    X(version) X(version_changes) X(update_server_file) X(show_update_result) X(pending_teachers) X(ban_uploads) X(download_account_url) X(files_outdated_on_server) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
        sync_id) X(sync_first_time) X(accounts) X(loaded_student_from_teacher) X(loaded_teacher_username) X(list_of_files) X(list_of_files_matching_search)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                \
        X(list_of_files_matching_search_index) X(calendar_files) X(student_wizard) X(student_wizard_text) X(font_size) X(fonts) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                         \
            font_main) X(font_main_bold) X(font_button) X(font_button_bold) X(calendar_course_selector_show) X(x_start) X(gap) X(items_max)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                \
            X(items_max_click) X(show_day_selection_time) X(angle) X(angle_increment) X(out_of_window) X(get_screenshot) X(screenshot) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                screenshot_room) X(impactful_id) X(neutral_id) X(google_id) X(course_drag) X(today) X(month) X(month_3) X(weekday)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                         \
                X(weekday_3) X(weekday_letter) X(primary) X(primary_inverse) X(accent_saturation) X(accent_value) X(accent) X(blue) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                     \
                    dark_mode) X(school_start_time_default) X(school_end_time_default) X(min_time_slot) X(breaks) X(weekday_off_default) X(days_to_get_back_on_track_default) X(skew_year) X(skew_course) X(skew_week) X(skew_h) X(skew_sensitivity_year) X(skew_sensitivity_course) X(skew_sensitivity_week) X(only_due_dates_in_day_view) X(message_to_get_back_on_track) X(terminology_course) X(default_time_weight) X(default_mark_weight) X(default_tiers) X(gamify) X(grade_ranges) X(permissions_default) X(permissions) X(year_display_type) X(show_year_courses) X(day_display_type) X(event_height_max) X(event_height_min) X(height_mid) X(text_in_corner) X(clipboard_text) X(upload_array) X(view_date) X(today_last) X(list_of_tasks_to_get_back_on_track) X(list_of_tasks_to_get_back_on_track_first_time) \
                    X(list_of_tasks_to_get_back_on_track_ids) X(course_id) X(course_file) X(window_color) X(window_title) X(earliest_course_date) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                        latest_course_date) X(scale_x) X(scale_y) X(load_course_from_temporary)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                            \
                        X(new_course) X(is_in_library) X(course_event_expand) X(days) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                   \
                            view_room) X(list_of_downloads) X(list_of_downloads_login) X(downloaded_fully) X(download_partials) X(max_downloads) X(update_id)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              \
                            X(course_name) X(course_description) X(course_start) X(course_end) X(course_color) X(course_weekdays) X(course_start_time) X(course_end_time) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               \
                                days_to_get_back_on_track) X(course_assignments_per_day) X(schedule_type) X(schedule_advanced_data)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        \
                                X(loaded_assignment_generator) X(keyboard_visible) X(list_of_courses_in_order) X(ban_create_new_event) X(course_content) X(notification_text) X(url_link) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               \
                                    login_wait_identity) X(calendar_types) X(calendar_event) X(time_free_array) X(file) X(uninitiated) X(order) X(color)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                   \
                                    X(bars_only) X(event_height_bar) X(event_height_original) X(event_height) X(name) X(unique_id) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                      \
                                        google) X(show) X(share) X(course_ai_dates) X(course_ai_percents)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                        X(course_ai_percents_time) X(start_times) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                            end_times) X(time_free_array_skew) X(username) X(password) X(courses)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                          \
                                            X(files) X(path) X(text) X(w) X(h) X(font) X(color_background) X(pressed) X(disabled) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                                text_actual) X(text_initial) X(type) X(maximum_characters) X(active)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                                X(update) X(readonly) X(color_accent) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                   \
                                                    color_text) X(active_event) X(refresh) X(surface_scrollable_id) X(selection)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
                                                    X(selection_was) X(list) X(course_server_name_for_increment) X(library_download) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
                                                        raw_content) X(ds_grid_library) X(title)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
                                                        X(id_text) X(button_0) X(button_1) X(mode) X(radius) X(h_offset) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                \
                                                            login_index) X(teacher_login_username) X(teacher_login_password) X(image)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                      \
                                                            X(surface_to_save) X(center_x) X(center_y) X(save_loading) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                username_hold_for_google) X(username_id)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                   \
                                                                X(password_id) X(password_info_id) X(login_id) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                          \
                                                                    new_id) X(forgot_id) X(first_name_id) X(last_name_id)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                    X(password_repeat_id) X(create_id) X(login_instead_id) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              \
                                                                        finish_id) X(scrollbar_id) X(description) X(dropdown)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              \
                                                                        X(longMessage) X(script) X(stacktrace) X(room) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                            async_load) X(alarm) X(id) X(persistent) X(object_index)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                                                            X(alpha_highlight) X(date_showing) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                          \
                                                                                tooltip_array) X(day_h) X(draw_t)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                          \
                                                                                X(draw_h) X(calendar_fill_1) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                            \
                                                                                    calendar_fill_2) X(calendar_fill_2_min)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                \
                                                                                    X(calendar_fill_2_max) X(draw_x) X(draw_y) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                          \
                                                                                        draw_order) X(visible) X(time_weight)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              \
                                                                                        X(course) X(course_item) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        \
                                                                                            time_array) X(minute_w) X(calendar_fill)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                                                                            X(calendar_overflow_count) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                                                month_calendar_grid) X(show_more)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                          \
                                                                                                X(draw_array) X(offset_y) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               \
                                                                                                    new_row) X(row_length)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                 \
                                                                                                    X(obstacles) X(calendar_event_index) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                \
                                                                                                        event_list) X(event_counter)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                                                                                        X(start_date) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                   \
                                                                                                            end_date)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                      \
                                                                                                            X(start_time) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               \
                                                                                                                end_time)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                                                                X(recover) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              \
                                                                                                                    save)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                                                                    X(menu)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                \
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
                                                                                                                        X(calendar)

namespace v {
// One record stands for a name and not for a place. The same v::name can be used with G for a
// global, with M for a field of the calling instance, with Of for a field of another target, and
// with qf::BuiltinGet for a variable of the runtime such as room or alarm. The helper chosen
// decides where the value is looked up, so a wrong choice still compiles and reads something else.
#define APP_DECLARE_VAR(n) extern qf::Var n;
// Eight lists are declared here, and Names.cpp defines the same eight. To add a variable, put its
// name in one of them; the declaration, the definition and the text of the name all follow from
// that entry. Before adding, look through the other lists too: a name that is in two of them is
// defined twice and does not build.
APP_VARS(APP_DECLARE_VAR)
APP_UI_VARS(APP_DECLARE_VAR)
APP_KIT_VARS(APP_DECLARE_VAR)
APP_DAYS_VARS(APP_DECLARE_VAR)
APP_EVENTS_VARS(APP_DECLARE_VAR)
APP_COURSES_VARS(APP_DECLARE_VAR)
APP_ACCOUNTS_VARS(APP_DECLARE_VAR)                                                                                     \
APP_DASH_VARS(APP_DECLARE_VAR)
#undef APP_DECLARE_VAR
} // namespace v

// ---------------------------------------------------------------------------------------------
// Helpers

inline V G(const qf::Var& var) {
    // A qf::Global is made around the record for this one read, and the value comes back as a V of
    // its own. Setting a new value in the V that is returned does not set the global; that takes
    // SetG, or SetGAt for one element of an array. The global is read again at each call, so code
    // that needs one steady value through a loop should keep it in a local.
    return qf::Global{var}.get();
}
// The counterpart of G. The whole value is replaced, whatever kind it had before.
inline void SetG(const qf::Var& var, const V& value) {
    // The assignment is made to a temporary, and that is intended: qf::Global stands for the
    // variable named by the record, so what is assigned goes to the runtime's global and stays
    // after the temporary is gone.
    qf::Global{var} = value;
}
// The member is bound to the self of the context, not to its other. What is returned is the
// qf::Member and not a V, so a local declared with auto holds the member itself and not a value
// taken from it at that moment; declare the local as V when the value is wanted. In the alarm
// callbacks of Names.cpp the context has the same instance as self and other, so there the
// distinction does not matter.
inline qf::Member M(const qf::Ctx& c, const qf::Var& var) {
    return qf::Member(c.self, var);
}
// obj.field / obj.field = value for an object index or an instance id.
inline V Of(const V& target, const qf::Var& var) {
    // The target is brought down to an int first, so an object and an instance go through the same
    // call, told apart by the number alone. With V(ob_persistent) as target this is
    // qf::TargetGet(54, var). An object number may stand for several instances, while a single V
    // comes back; where a particular instance is meant, its id has to be passed.
    return qf::TargetGet(target.i32(), var);
}
// The order of the arguments is target, name, value, the same as in an assignment read from left
// to right. The target is turned into an int just as in Of, so whatever can be read with Of is
// addressed in the same way here.
inline void SetOf(const V& target, const qf::Var& var, const V& value) {
    qf::TargetSet(target.i32(), var, value);
}
// Reads one element and nothing more: the index goes to qf::Index as it is, without a check here
// against the length. A caller that takes the index from data has to compare it with the array's
// length first. For one element of a global array the two helpers combine, as in At(G(v::month),
// 0), and SetGAt is the writing side.
inline V At(const V& array, int index) {
    return qf::Index(array, index);
}
// global.name[index] = value.
inline void SetGAt(const qf::Var& var, int index, const V& value) {
    // The array is first taken into a local, since the element setter works on a V and not on the
    // name of a global. This and the two steps after it are one read, change and store. Anything
    // that stores another array in the same global between the read and the store would be
    // overwritten, so nothing else should be put between them.
    V array = G(var);
    // The write goes through the local, so the local has to be an ordinary variable that can
    // change. The index is passed on unchecked.
    qf::SetIndex(array, index, value);
    // The store back is what makes the change hold in every case. Setting an element may leave the
    // local with another array than the one the global had, for instance when an array is copied
    // on being written; without this line the global could go on holding the old one.
    SetG(var, array);
}
// The end of the recursion below: a single value is its own result, so Cat of one argument adds
// nothing and converts nothing. It has to stay above the template. The arguments are of type
// qf::V, so a lookup by argument type searches qf and not app, and the template finds this
// overload only because it is already declared.
inline V Cat(const V& a) {
    return a;
}
// Takes two values or more. The first two are bound as V, while the others may be any type that a
// V can be built from, so numbers and texts can be passed as they are from the third argument on.
// Each combination of argument types makes its own instance of the template, all of it resolved
// while compiling.
template <class... R> V Cat(const V& a, const V& b, const R&... rest) {
    // Each step adds the first two values and passes the sum on as the new first one, so the
    // additions run from left to right: Cat(a, b, c) becomes Cat(a + b, V(c)), then Cat((a + b) +
    // V(c)), which returns. Four values take three additions. The order counts when kinds are
    // mixed, since each + sees only the sum so far and the next value; a number that should appear
    // inside a text is best turned into a text before it is passed.
    return Cat(a + b, V(rest)...);
}
// A number from outside data: numbers as they are; anything else (undefined, a text) is NaN, with
// no runtime error, so a damaged reply or file is only a value that compares with nothing.
inline double Num(const V& value) {
    // The kind is looked at before any conversion, and that is what keeps odd data from raising a
    // runtime error: real() is reached only for the four kinds listed. The caller has to treat the
    // result as possibly NaN. Every ordered comparison with NaN is false, so a test written as
    // Num(x) >= 0 turns damaged data away, while the seemingly equal !(Num(x) < 0) lets it
    // through.
    switch (value.kind()) {
        // The four kinds share one return. References are not among them, which is why IsList has
        // to deal with VALUE_REF itself before it calls this function.
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            // All four kinds come out as a double. A true becomes 1 and a false becomes 0, so a
            // bool in the data passes as a number. A 64-bit integer is exact only up to 2 to the
            // power 53 (9007199254740992); above that, neighbouring integers can give the same
            // double, so long ids should not be compared through this function.
            return value.real();
        default:
            // A text made of digits ends here as well: "12" gives NaN and not 12, for nothing is
            // parsed. NaN must not be cast to an int, as the result of that is undefined in C++;
            // test the number first, for instance with n == n, which is false for NaN alone.
            return __builtin_nan("");
    }
}
// A list id from outside data (a decoded JSON value) that names a live list.
inline bool IsList(const qf::Ctx& c, const V& value) {
    // A list made by ds_list_create is a reference (its kind is checked by ds_exists); one named
    // by a number is looked up by it.
    const double n = value.kind() == VALUE_REF ? 0 : Num(value);
    // n == n is the test for NaN: it is false when Num found no number, and the && then skips
    // ds_exists, so an undefined value or a text never reaches the built-in. The 0 given to a
    // reference is there just to pass this test, and a number 0 passes too, as 0 is a possible
    // list id. The call gets the original value and not n, so a reference stays one. Traced: the
    // number 3 gives n = 3 and asks about list 3; the text "3" gives NaN and returns false. A true
    // result means that such a list exists, not that it is the one the data meant.
    return n == n && bi::ds_exists(c, value, 2).truthy();
}
// The runtime's idea of truth and not a test for the value true: the answer is whatever truthy()
// gives for the kind at hand. For a value from outside data, check the kind first, for example
// with Num, whose NaN fails a comparison such as Num(x) > 0.
inline bool Is(const V& value) {
    return value.truthy();
}
// An empty text may be a record without characters: it reads as "".
inline std::string Text(const V& value) {
    // text() is asked for only when the value is a text; for every other kind the pointer is null
    // and the result is empty. A number is therefore not written out: the number 5 gives "" and
    // not "5", and the built-in string is the one to call when digits are wanted. A caller cannot
    // tell an empty text from a value of another kind by the result, so where that matters it has
    // to look at the kind.
    const char* text = value.kind() == VALUE_STRING ? value.text() : nullptr;
    // The null test is needed because building a std::string from a null pointer is undefined. The
    // characters are copied up to the first zero character, and the caller owns the copy, so it
    // stays good after the V it came from has changed or gone.
    return text ? std::string(text) : std::string();
}
// A text as one runtime string, made on first use and kept: a text handed to a built-in would be
// a new runtime string at every call, and the drawing, layouts and pointer checks run every frame.
const V& Literal(const char* text);
// The calling instance's alarm n.
inline V Alarm(const qf::Ctx& c, int n) {
    // alarm is an array variable of the runtime, so the number goes along as the index of the
    // element. It is read in the context c, for the one instance that c stands for; for the alarm
    // of some other object use AlarmOf, which finds an instance by object number.
    return qf::BuiltinGet(c, v::alarm, n);
}
// The arguments are the alarm's number first and then the steps: SetAlarm(c, 3, V(1)) sets alarm 3
// to 1. It touches only the instance of the context, while SetAlarmOf goes through all live
// instances of an object. A running alarm is overwritten, not added to, so calling this at every
// step with the same count keeps putting the alarm off.
inline void SetAlarm(const qf::Ctx& c, int n, const V& steps) {
    // The order turns round here: qf::BuiltinSet takes the value before the index, while
    // qf::BuiltinGet has the index straight after the name. Keep this in mind when copying one
    // line from the other.
    qf::BuiltinSet(c, v::alarm, steps, n);
}
// The alarm of every live instance of an object.
void SetAlarmOf(int object, int n, const V& steps);
// Reads one instance and not all: the walk passes over instances that are gone, takes the alarm of
// the first live one and stops there, as ReadAlarm then returns false. With two live instances at
// 5 and 9 the answer is the one that the walk meets first. With none the answer is -1, the value
// that AlarmRead starts with. The runtime also uses -1 for an alarm that is not running, so a
// caller that has to tell the two cases apart should ask Exists first.
V AlarmOf(int object, int n);
// The current room, and whether an instance of an object exists.
V CurrentRoom(const qf::Ctx& c);
// Takes the plain object number, such as ob_login, and not a V as Of and SetOf do. It answers for
// the moment of the call, so a result kept across code that creates or destroys instances may no
// longer hold. Asking first is of use before Of with an object number, since a read needs an
// instance to read from.
bool Exists(const qf::Ctx& c, int object);
// The day/week, month and year views: the rooms that show the calendars and courses side panel.
inline bool CalendarRoom(const V& room) {
    // The three numbers are 4, 6 and 7, with RoomWindow at 5 between them, so a range from
    // RoomDays to RoomYear would let a room through that is not a calendar view. The argument is a
    // V so that the result of CurrentRoom can be passed straight in, and each room number is made
    // into a V for the comparison. A new calendar view has to be added here by name.
    return room == V(RoomDays) || room == V(RoomMonth) || room == V(RoomYear);
}
// Before a calendar view is left for another room, and as the run ends in one: with an account in
// use, its side panel's rows stored. The row of a course just made is stored nowhere else (its
// colour was drawn at random), and the dashboard's panel lists students, so the teacher's records
// made again from the files (a student's planner opened from there, and the way back), or the
// next start, would give the course another colour.
void SaveCalendarPanelRows(const qf::Ctx& c);
// In the dashboard, the side panel's rows stored when they list a student that the teacher's
// stored list does not: the list is all that names her students when the server does not answer,
// and the panel stores it on few actions of its own (never as the run ends there).
void SaveNewStudentRows(const qf::Ctx& c);
// The built-in debug_mode (false while the runner has no such variable).
bool DebugMode();
// Whether the account in use is a student's; false while no account is signed in.
bool StudentAccount();
// A hash of texts for maps keyed by std::string that are looked up by a text's characters
// (std::string_view, const char*) without making a std::string of them.
struct TextHash {
    using is_transparent = void;
    // The standard promises that a std::string and a std::string_view with the same characters
    // have the same hash, so an entry stored under a string is found by a view. Finding by view
    // also needs a comparison that accepts mixed types, which is why the map in Literal is
    // declared with std::equal_to<> beside this hash. A const char* is turned into a view on the
    // way in and so must not be null; Literal replaces a null with "" before it looks anything up.
    // There a repeated text costs one lookup, and a std::string key is built only for a text seen
    // for the first time.
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The name a student's account name carries after its '#' ("email#name"), the whole of it when it
// has none: the label of a student whose name no file gives.
std::string NameInUsername(const std::string& username);

// Hands the compiled code to the runner; called before the runner starts.
void Install();

// The context is taken from a variable that has to be called s where the macro is used. The
// script's name is pasted onto qfl_Script_, so APP_CALL(sc_save_state) becomes qf::CallScript(s,
// &qfl_Script_sc_save_state); the ## before __VA_ARGS__ removes the comma when there are no
// arguments. The functions are declared only further down, which is enough, since a macro is
// expanded where it is used. A name that is not in the manifest has no declaration from it, so a
// misspelt script stops the build instead of failing as the program runs.
#define APP_CALL(n, ...) qf::CallScript(s, &qfl_Script_##n, ##__VA_ARGS__)
// The same with the context named, for helpers whose context is not called s.
#define APP_CALL_IN(ctx, n, ...) qf::CallScript(ctx, &qfl_Script_##n, ##__VA_ARGS__)
} // namespace app

// The semicolon is part of the macro because the manifest's rows stand side by side with nothing
// between them. This is the same device as the comma in the macros of the Code enum: one list,
// read once as enumerators and once as declarations.
#define APP_DECLARE_SCRIPT(n) QF_SCRIPT(n);
// This gets every name that the script macro gets, and sc_error besides. That file has a GLOBAL
// row only: its one function has no name of its own, so it is declared by hand at the end of this
// header and has its own row, code_anon_sc_error, after the events.
#define APP_DECLARE_GLOBAL(f) QF_GLOBAL(f);
// The object, type and number go on as three separate arguments, in the order of the manifest's
// rows. A body written for an event that has no row here gets neither a declaration nor a place in
// the Code enum, so the row has to be added along with the body.
#define APP_DECLARE_EVENT(o, e, k) QF_EVENT(o, e, k);
// This stands after the closing brace of namespace app, so the functions are declared in the
// global namespace, where APP_CALL used inside app still finds them. Here the order of the rows
// makes no difference, in contrast to the Code enum, but both come from the same list, so a row
// cannot have a number without a declaration. To add a function, give it one row in the fitting
// list and a body in a source file; a row whose function has no body fails at link time as soon as
// something refers to it.
APP_MANIFEST(APP_DECLARE_SCRIPT, APP_DECLARE_GLOBAL, APP_DECLARE_EVENT)
#undef APP_DECLARE_SCRIPT
#undef APP_DECLARE_GLOBAL
#undef APP_DECLARE_EVENT
// The crash handler, the script file sc_error's one anonymous function.
RValue& qfl_Script_anon_sc_error(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);
