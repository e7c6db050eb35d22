// The scripts and object events of courses, grades and the course editor, as rows of the
// planner's manifest (kept apart so that these lists grow without touching the planner's).
#pragma once

#define APP_COURSES_SCRIPTS(X)                                                                                         \
    X(sc_sequential)                                                                                                   \
    X(sc_grade_letter)                                                                                                 \
    X(sc_courses_are_identical)                                                                                        \
    X(sc_delete_course)

#define APP_COURSES_EVENTS(X)                                                                                          \
    X(ob_day_course_event, Alarm, 0)                                                                                   \
    X(ob_day_course_event, Other, 21)                                                                                  \
    X(ob_day_course_event, Other, 23)                                                                                  \
    X(ob_day_course_event, Other, 24)                                                                                  \
    X(ob_day_course_event, Other, 25)                                                                                  \
    X(ob_day_course_event_partial, Create, 0)                                                                          \
    X(ob_day_course_event_partial, Destroy, 0)                                                                         \
    X(ob_day_course_event_partial, Draw, 72)

#define APP_COURSES_VARS(X) X(day_course_event_id) X(publish_button_id)
