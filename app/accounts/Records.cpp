// The record objects: calendars, courses, students and the file holders, with their defaults.
#include "app/Planner.h"

using namespace app;

namespace {
// The scheduler's own field (its work days per item), named here only for its starting value.
qf::Var coursePercentsDay{"course_ai_percents_day"};
} // namespace

QF_EVENT(ob_calendar, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::order) = -1;
    M(s, v::color) = 0;
    M(s, v::bars_only) = false;
    M(s, v::event_height_bar) = G(v::event_height_min);
    M(s, v::event_height_original) = V(M(s, v::event_height_bar)) * V(2) + V(2);
    M(s, v::event_height) = M(s, v::event_height_original).get();
    M(s, v::name) = "";
    M(s, v::unique_id) = "";
    M(s, v::google) = false;
    M(s, v::show) = true;
    M(s, v::share) = false; // publishing is opt-in: the "Share Calendar" page turns it on
}

QF_EVENT(ob_course, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::order) = -1;
    M(s, v::course_ai_dates) = qf::NewArray();
    M(s, v::course_ai_percents) = 0;
    M(s, v::course_ai_percents_time) = 0;
    // No work days yet: a pass that reaches the course before its planner did (one made with an
    // account opened since) reads no rows, as of the other planning fields.
    M(s, coursePercentsDay) = 0;
    M(s, v::course_name) = "";
    M(s, v::course_description) = "";
    M(s, v::course_start) = G(v::today);
    M(s, v::course_end) = bi::date_inc_day(s, G(v::today), 30);
    M(s, v::start_times) = qf::NewArray();
    M(s, v::end_times) = qf::NewArray();
    V weekdays = qf::NewArray();
    V defaults = G(v::weekday_off_default);
    for (int i = 0; i < qf::Length(defaults); ++i) qf::SetIndex(weekdays, i, At(defaults, i));
    M(s, v::course_weekdays) = weekdays;
    M(s, v::course_start_time) = G(v::school_start_time_default);
    M(s, v::course_end_time) = G(v::school_end_time_default);
    M(s, v::course_assignments_per_day) = 1;
    M(s, v::unique_id) = "";
    M(s, v::color) = bi::make_color_hsv(s, bi::random_range(s, 0, 255), 185, 185);
    M(s, v::bars_only) = false;
    M(s, v::event_height_bar) = G(v::event_height_min);
    M(s, v::event_height_original) = V(M(s, v::event_height_bar)) * V(2) + V(2);
    M(s, v::event_height) = M(s, v::event_height_original).get();
    M(s, v::course_content) = qf::NewArray();
    M(s, v::time_free_array) = qf::NewArray();
    M(s, v::time_free_array_skew) = qf::NewArray();
    M(s, v::days_to_get_back_on_track) = G(v::days_to_get_back_on_track_default);
    M(s, v::schedule_type) = "manual";
    M(s, v::schedule_advanced_data) = bi::ds_list_create(s);
    M(s, v::show) = true;
    M(s, v::share) = false; // publishing is opt-in: the "Share Calendar" page turns it on
}

// A course owns its advanced-schedule list and the free-time lists of its days.
QF_EVENT(ob_course, Destroy, 0) {
    qf::Event s(__func__, self, other);
    bi::ds_list_destroy(s, M(s, v::schedule_advanced_data));
    V lists = M(s, v::time_free_array);
    for (int i = 0; i < qf::Length(lists); ++i) bi::ds_list_destroy(s, At(lists, i));
}

QF_EVENT(ob_student, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::color) = 0;
    M(s, v::name) = "";
    M(s, v::username) = "";
    M(s, v::password) = "";
    M(s, v::show) = true;
    M(s, v::order) = -1;
    M(s, v::courses) = qf::NewArray();
}

QF_EVENT(ob_files, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::files) = qf::NewArray();
}

QF_EVENT(ob_folders, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::path) = "";
    M(s, v::files) = qf::NewArray();
}
