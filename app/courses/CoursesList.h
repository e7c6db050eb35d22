// The scripts and object events of courses, grades and the course editor, as rows of the
// planner's manifest (kept apart so that these lists grow without touching the planner's).
#pragma once

// Holds three lists as macros that take another macro, X, and expand it once per row, so that one
// set of rows can feed several uses. Nothing is produced until a list is expanded. X must accept
// the shape of the list it is given: one name for scripts and variables, but an object, an event
// kind and a number for events. Rows are separated by spaces alone, so X has to supply whatever
// semicolon or comma the place of use needs. A script row carries the same name as its QF_SCRIPT
// definition, as sc_delete_course does, and the two must be changed together.
#define APP_COURSES_SCRIPTS(X)                                                                                         \
    X(sc_sequential)                                                                                                   \
    X(sc_grade_letter)                                                                                                 \
    X(sc_courses_are_identical)                                                                                        \
    X(sc_delete_course)                                                                                                \
    X(sc_course_editor_activate)                                                                                       \
    X(sc_course_editor_deactivate)                                                                                     \
    X(sc_button_generate_assignmnets)

// The number tells apart events of one kind on the same object, such as Alarm 0 and Alarm 1 of
// ob_course_editor, so the three parts together identify a row and should not occur twice. In
// GameMaker, user event n is number 10 + n under Other: a call of event_user with 0 reaches an
// Other 10 row, and Other 21 answers user event 11. Each row but the last needs its closing
// backslash. A // comment inside the list would swallow the rows after it, because lines are
// joined before comments are removed.
#define APP_COURSES_EVENTS(X)                                                                                          \
    X(ob_day_course_event, Alarm, 0)                                                                                   \
    X(ob_day_course_event, Other, 21)                                                                                  \
    X(ob_day_course_event, Other, 23)                                                                                  \
    X(ob_day_course_event, Other, 24)                                                                                  \
    X(ob_day_course_event, Other, 25)                                                                                  \
    X(ob_day_course_event_partial, Create, 0)                                                                          \
    X(ob_day_course_event_partial, Destroy, 0)                                                                         \
    X(ob_day_course_event_partial, Draw, 72)                                                                           \
    X(ob_view_picker, Alarm, 0)                                                                                        \
    X(ob_view_picker, Step, 0)                                                                                         \
    X(ob_view_picker, Mouse, 53)                                                                                       \
    X(ob_view_picker, Other, 10)                                                                                       \
    X(ob_view_picker, Other, 12)                                                                                       \
    X(ob_view_picker, Draw, 73)                                                                                        \
    X(ob_course_editor, Destroy, 0)                                                                                    \
    X(ob_course_editor, CleanUp, 0)                                                                                    \
    X(ob_course_editor, Alarm, 0)                                                                                      \
    X(ob_course_editor, Alarm, 1)                                                                                      \
    X(ob_course_editor, Step, 0)                                                                                       \
    X(ob_course_editor, Other, 10)                                                                                     \
    X(ob_course_editor, Other, 11)                                                                                     \
    X(ob_course_editor, Other, 12)                                                                                     \
    X(ob_course_editor, Other, 13)                                                                                     \
    X(ob_course_editor, Other, 15)                                                                                     \
    X(ob_course_editor, Other, 17)                                                                                     \
    X(ob_course_editor, Other, 21)                                                                                     \
    X(ob_course_editor, Other, 22)                                                                                     \
    X(ob_course_editor, Other, 23)                                                                                     \
    X(ob_course_editor, Other, 24)                                                                                     \
    X(ob_course_editor, Other, 25)                                                                                     \
    X(ob_course_editor, KeyPress, 9)                                                                                   \
    X(ob_course_editor, Draw, 72)                                                                                      \
    X(ob_course_editor, Draw, 73)                                                                                      \
    X(ob_ce_list_of_tasks, Create, 0)                                                                                  \
    X(ob_ce_list_of_tasks, Destroy, 0)                                                                                 \
    X(ob_ce_list_of_tasks, Mouse, 53)                                                                                  \
    X(ob_ce_list_of_tasks, Other, 10)                                                                                  \
    X(ob_ce_list_of_tasks, Other, 11)                                                                                  \
    X(ob_ce_list_of_tasks, Other, 12)                                                                                  \
    X(ob_ce_list_of_tasks, Draw, 0)

// Bare names without quotes or a namespace, so X can declare an identifier or turn the name into a
// string. The list fits on one line and has no backslash; a row moved to a new line needs one at
// the end of the line before it, or it falls outside the macro.
#define APP_COURSES_VARS(X) X(day_course_event_id) X(publish_button_id)
