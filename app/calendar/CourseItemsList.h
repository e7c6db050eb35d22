// The course item's task list, its pop-up and the year view: their events in the manifest, kept
// apart so that their files grow this list alone.
#pragma once

// Expands a caller-supplied macro X once per row, passing an object, an event type and a number,
// so this header generates nothing until some X is applied to the list. The three arguments
// identify an event only together: Other 10 occurs under two objects, and the task list has both
// Draw 72 and Draw 0. Rows are joined without separators, so X must supply its own punctuation,
// and a repeated row would expand twice. Every row but the last needs its trailing backslash; a //
// comment inside the list would swallow the rows after it, because lines are spliced before
// comments are removed.
#define APP_ITEMS_EVENTS(X)                                                                                            \
    X(ob_course_event_details_list_of_tasks, Create, 0)                                                                \
    X(ob_course_event_details_list_of_tasks, Destroy, 0)                                                               \
    X(ob_course_event_details_list_of_tasks, CleanUp, 0)                                                               \
    X(ob_course_event_details_list_of_tasks, Other, 10)                                                                \
    X(ob_course_event_details_list_of_tasks, Other, 11)                                                                \
    X(ob_course_event_details_list_of_tasks, Other, 12)                                                                \
    X(ob_course_event_details_list_of_tasks, Other, 21)                                                                \
    X(ob_course_event_details_list_of_tasks, Draw, 72)                                                                 \
    X(ob_course_event_details_list_of_tasks, Draw, 0)                                                                  \
    X(ob_course_event_details, Create, 0)                                                                              \
    X(ob_course_event_details, Alarm, 0)                                                                               \
    X(ob_course_event_details, Step, 0)                                                                                \
    X(ob_course_event_details, Mouse, 53)                                                                              \
    X(ob_course_event_details, Other, 10)                                                                              \
    X(ob_course_event_details, Other, 11)                                                                              \
    X(ob_course_event_details, Other, 13)                                                                              \
    X(ob_course_event_details, Other, 21)                                                                              \
    X(ob_course_event_details, Other, 23)                                                                              \
    X(ob_course_event_details, Other, 24)                                                                              \
    X(ob_course_event_details, Other, 25)                                                                              \
    X(ob_course_event_details, KeyPress, 27)                                                                           \
    X(ob_course_event_details, Draw, 0)                                                                                \
    X(ob_year, Create, 0)                                                                                              \
    X(ob_year, Destroy, 0)                                                                                             \
    X(ob_year, CleanUp, 0)                                                                                             \
    X(ob_year, Alarm, 9)                                                                                               \
    X(ob_year, Step, 0)                                                                                                \
    X(ob_year, Mouse, 60)                                                                                              \
    X(ob_year, Mouse, 61)                                                                                              \
    X(ob_year, Other, 21)                                                                                              \
    X(ob_year, Draw, 0)
