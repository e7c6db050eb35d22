// Least form of the course editor (until it is built): the edited course's values and its item
// rows, and user event 4, which copies the values into the controller for the planners' preview.
#include "app/least/Widgets.h"

using namespace app;

namespace {
const qf::Var* const kEditedFields[] = {&v::course_name,
                                        &v::course_description,
                                        &v::course_start,
                                        &v::course_end,
                                        &v::course_color,
                                        &v::course_weekdays,
                                        &v::course_start_time,
                                        &v::course_end_time,
                                        &v::days_to_get_back_on_track,
                                        &v::course_assignments_per_day,
                                        &v::schedule_type,
                                        &v::course_content};
} // namespace

QF_EVENT(ob_course_editor, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::list) = qf::NewArray();
    M(s, v::course_name) = "";
    M(s, v::course_description) = "";
    M(s, v::course_start) = G(v::today);
    M(s, v::course_end) = bi::date_inc_day(s, G(v::today), 30);
    M(s, v::course_color) = 0;
    V weekdays = qf::NewArray(), defaults = G(v::weekday_off_default);
    for (int i = 0; i < qf::Length(defaults); ++i) qf::SetIndex(weekdays, i, At(defaults, i));
    M(s, v::course_weekdays) = weekdays;
    M(s, v::course_start_time) = G(v::school_start_time_default);
    M(s, v::course_end_time) = G(v::school_end_time_default);
    M(s, v::days_to_get_back_on_track) = G(v::days_to_get_back_on_track_default);
    M(s, v::course_assignments_per_day) = 1;
    M(s, v::schedule_type) = "manual";
    M(s, v::course_content) = qf::NewArray();
}

QF_EVENT(ob_course_editor, Other, 14) {
    qf::Event s(__func__, self, other);
    for (const qf::Var* field : kEditedFields) SetOf(V(ob_persistent), *field, M(s, *field).get());
}
