// ob_globals: gives the planner's globals their first values, once per creation, then destroys
// itself. Guarded globals keep the value they have when it runs again.
#include "app/calendar/Calendar.h"

#include "app/server/Settings.h"

using namespace app;

namespace {
// The name is passed as text, so each guard's string has to match the v:: global set under it.
// With a mismatch the guard would test another global, and a value meant to survive would be
// reset.
bool Exists(const qf::Ctx& c, const char* name) {
    return Is(bi::variable_global_exists(c, name));
}
// Fills from index 0 in the order written, so an item's position in the call is the index its
// readers must use. Row does the same for mixed values.
V Strings(std::initializer_list<const char*> items) {
    V array = qf::NewArray();
    int i = 0;
    for (const char* item : items) qf::SetIndex(array, i++, item);
    return array;
}
V Row(std::initializer_list<V> items) {
    V array = qf::NewArray();
    int i = 0;
    for (const V& item : items) qf::SetIndex(array, i++, item);
    return array;
}
} // namespace

// ob_persistent's Create event reads today, accent, the school times and weekday_off_default, so
// this event has to run before that one. Unguarded globals go back to their first values on every
// run.
QF_EVENT(ob_globals, Create, 0) {
    qf::Event s(__func__, self, other);
    // The planner does not start on a runner that lacks a built-in its code calls by id.
    if (!qf::CheckResolved()) {
        bi::game_end(s);
        // game_end lets the running event finish, so this return is what keeps the rest of the
        // setup from running.
        return;
    }
    // 1. Environment.
    SetG(v::slash, "\\");
    SetG(v::not_a_browser, 1);
    SetG(v::not_a_virtual_keyboard, true);
    bi::http_set_request_crossorigin(s, "use-credentials");
    SetG(v::file_get_object, -4);
    bi::randomize(s);
    SetG(v::u60_zeros, 0);
    // This is 2^60 - 1, sixty one-bits. It is built as a 64-bit integer because a double is exact
    // only up to 2^53 and would round it to 2^60.
    SetG(v::u60_ones, V(std::int64_t{1152921504606846975}));
    // 2. Serialised list texts.
    V list = bi::ds_list_create(s);
    // One list serves for all three texts: each write captures its contents at that moment, first
    // empty, then holding "", then holding false. Moving a write past the next change would store
    // the wrong text.
    SetG(v::blank_ds_list_string, bi::ds_list_write(s, list));
    bi::ds_list_add(s, list, "");
    SetG(v::one_blank_entry_ds_list_string, bi::ds_list_write(s, list));
    // Replaces entry 0 instead of adding, so the list still has exactly one entry.
    bi::ds_list_replace(s, list, 0, false);
    SetG(v::one_false_entry_ds_list_string, bi::ds_list_write(s, list));
    // Data structure lists are not garbage collected. The three texts are separate strings and
    // outlive the list.
    bi::ds_list_destroy(s, list);
    // 3. Run values; the settings come from the environment.
    Settings_Read(s);
    SetG(v::os_name, "windows");
    // Needs Settings_Read to have run just before.
    SetG(v::client_id, Settings_Get().clientId.c_str());
    SetG(v::pending_teachers, 0);
    SetG(v::version, 202641);
    SetG(v::version_changes,
         "Welcome to the debut of the all new dashboard! This major change modernizes, visualizes and greatly improves "
         "the dashboard. I look forward to hearing your feedback if you have any. Bug fixes & minor improvements "
         "throughout as well.");
    SetG(v::update_server_file, "");
    SetG(v::ban_uploads, false);
    SetG(v::download_account_url, "");
    SetG(v::message_to_get_back_on_track,
         "The following assignments are past their due date and have not been marked as completed yet. If you have "
         "finished them please check them off now.");
    // 4-6. Guarded globals.
    if (!Exists(s, "files_outdated_on_server")) SetG(v::files_outdated_on_server, bi::ds_list_create(s));
    // One test covers both globals, so the username is cleared only when the flag is first
    // created.
    if (!Exists(s, "loaded_student_from_teacher")) {
        SetG(v::loaded_student_from_teacher, false);
        SetG(v::loaded_teacher_username, "");
    }
    if (!Exists(s, "list_of_files")) {
        // The empty array is stored first, so the global exists when the script runs.
        SetG(v::list_of_files, qf::NewArray());
        APP_CALL(sc_get_list_of_files);
    }
    // 7. Searches.
    SetG(v::list_of_files_matching_search, qf::NewArray());
    SetG(v::list_of_files_matching_search_index, 0);
    SetG(v::show_update_result, false);
    // 8. Fonts: row r holds fonts 2r, 2r+1, 2r+4, 2r+5.
    SetG(v::font_size, 13);
    SetG(v::font_main, -1);
    SetG(v::font_main_bold, -1);
    SetG(v::font_button, -1);
    SetG(v::font_button_bold, -1);
    V fonts = qf::NewArray();
    // Row 0 is {0, 1, 4, 5} and row 6 is {12, 13, 16, 17}. Rows overlap: row 2 starts with fonts 4
    // and 5, the last pair of row 0.
    for (int r = 0; r < 7; ++r) qf::SetIndex(fonts, r, Row({V(2 * r), V(2 * r + 1), V(2 * r + 4), V(2 * r + 5)}));
    SetG(v::fonts, fonts);
    APP_CALL(sc_fonts_set);
    // 9. The side panel unfolded.
    if (!Exists(s, "calendar_course_selector_show")) SetG(v::calendar_course_selector_show, true);
    // 10. Layout.
    SetG(v::x_start, 5);
    SetG(v::gap, 10);
    SetG(v::items_max, 24);
    SetG(v::items_max_click, 32);
    SetG(v::get_screenshot, false);
    SetG(v::screenshot, -1);
    SetG(v::screenshot_room, -1);
    // 11. The built-in calendars.
    V impactful = bi::instance_create_layer(s, 0, 0, "la_10", ob_calendar);
    SetG(v::impactful_id, impactful);
    // instance_create_layer runs the new instance's Create event before it returns, so that event
    // cannot see this identifier yet.
    SetOf(impactful, v::unique_id, "impactful");
    V neutral = bi::instance_create_layer(s, 0, 0, "la_10", ob_calendar);
    SetG(v::neutral_id, neutral);
    SetOf(neutral, v::unique_id, "neutral");
    // 12. Dates.
    SetG(v::google_id, 0);
    SetG(v::course_drag, qf::NewArray());
    SetG(v::show_day_selection_time, 90);
    // Alarm 6 compares this with WholeDayOf of the current time to detect a new day, so both must
    // be reduced to a whole day in the same way.
    SetG(v::today, WholeDayOf(s, bi::date_current_datetime(s)));
    // 13. Colours.
    SetG(v::primary, 16777215);
    SetG(v::primary_inverse, 0);
    SetG(v::accent_saturation, 150);
    SetG(v::accent_value, 95);
    // Hue, saturation and value run from 0 to 255 here, not in degrees or percent. The two globals
    // read must already be set.
    SetG(v::accent, bi::make_color_hsv(s, 135, G(v::accent_saturation), G(v::accent_value)));
    // Colours are stored as blue, green, red, so 0xFF0000 is blue.
    SetG(v::blue, 16711680);
    if (!Exists(s, "dark_mode")) SetG(v::dark_mode, false);
    // Runs whether dark_mode was just created or kept from before, and after the base colours
    // above are set.
    APP_CALL(sc_dark_mode);
    // 14. Scheduling.
    SetG(v::min_time_slot, 15);
    SetG(v::breaks, qf::NewArray());
    V permissionsDefault = qf::NewArray();
    for (int i = 0; i < 10; ++i) qf::SetIndex(permissionsDefault, i, false);
    SetG(v::permissions_default, permissionsDefault);
    V permissions = qf::NewArray();
    SetG(v::permissions, permissions);
    // Copies the ten false entries into a second array, so a later change to permissions leaves
    // permissions_default as it was.
    bi::array_copy(s, permissions, 0, permissionsDefault, 0, qf::Length(permissionsDefault));
    SetG(v::skew_year, 0);
    SetG(v::skew_course, 0);
    SetG(v::skew_week, 0);
    // height_mid is not assigned directly in this event, so it must have its value before this
    // line.
    SetG(v::skew_h, G(v::height_mid) * V(4));
    SetG(v::skew_sensitivity_year, 0.5);
    SetG(v::skew_sensitivity_course, 0.5);
    SetG(v::skew_sensitivity_week, 0.5);
    // 15. Courses and views.
    SetG(v::terminology_course, "Course");
    SetG(v::school_start_time_default, 540);
    SetG(v::school_end_time_default, 960);
    SetG(v::days_to_get_back_on_track_default, 0);
    SetG(v::out_of_window, false);
    SetG(v::year_display_type, "events");
    SetG(v::show_year_courses, true);
    SetG(v::day_display_type, "school");
    SetG(v::default_time_weight, 30);
    SetG(v::default_mark_weight, 1);
    SetG(v::default_tiers, 1);
    SetG(v::gamify, true);
    static const int kRanges[12][2] = {{90, 100}, {85, 89}, {80, 84}, {77, 79}, {73, 76}, {70, 72},
                                       {67, 69},  {63, 66}, {60, 62}, {55, 59}, {50, 54}, {0, 49}};
    static const char* kLetters[12] = {"A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+", "D", "F"};
    V ranges = qf::NewArray();
    // The two tables are paired by index, so a new band needs an entry in both and a higher count
    // here. Bands run from high to low and meet on whole numbers: row 1, {85, 89, "A"}, ends just
    // below row 0's 90.
    for (int i = 0; i < 12; ++i) qf::SetIndex(ranges, i, Row({V(kRanges[i][0]), V(kRanges[i][1]), V(kLetters[i])}));
    SetG(v::grade_ranges, ranges);
    SetG(v::only_due_dates_in_day_view, false);
    // 16. Name tables.
    SetG(v::month, Strings({"January", "February", "March", "April", "May", "June", "July", "August", "September",
                            "October", "November", "December"}));
    // Indexed from 0 while date_get_month counts from 1, so March, month 3, is entry 2.
    SetG(v::month_3, Strings({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
    SetG(v::weekday, Strings({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
    SetG(v::weekday_3, Strings({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    // Letters repeat (entries 2 and 4 are both "T"), so a day must be identified by its index, not
    // its letter.
    SetG(v::weekday_letter, Strings({"S", "M", "T", "W", "T", "F", "S"}));
    // Uses the same index as the weekday names: true at 0 and 6 marks Sunday and Saturday as off.
    SetG(v::weekday_off_default, Row({V(true), V(false), V(false), V(false), V(false), V(false), V(true)}));
    // 17. The view switcher's list.
    if (Exists(s, "calendar_files"))
        bi::ds_list_clear(s, G(v::calendar_files));
    else
        SetG(v::calendar_files, bi::ds_list_create(s));
    // 18. This run's upload identifier.
    SetG(v::sync_id, bi::string(s, bi::random(s, 1000) * bi::date_get_second_of_year(s, bi::date_current_datetime(s))));
    // This is the text "true", not a boolean like the other flags here.
    SetG(v::sync_first_time, "true");
    // 19. The first-run wizard.
    if (!Exists(s, "student_wizard")) {
        SetG(v::student_wizard, false);
        SetG(v::student_wizard_text, "");
    }
    // 20. Spinner.
    SetG(v::angle, 0);
    SetG(v::angle_increment, 4);
    // 21. The accounts of this computer.
    if (!Exists(s, "accounts")) {
        // A later run skips this block, so the accounts in use are not replaced by those in the
        // file.
        SetG(v::accounts, qf::NewArray());
        APP_CALL(sc_load_accounts_from_file);
    }
    // 22. Done: the instance goes.
    bi::instance_destroy(s);
}
