// The month view's events in the manifest. Kept apart from the other areas' lists so that the
// month view's files grow it without touching theirs.
#pragma once

// Expands the caller's X once per event handler, as object, event kind and number, with nothing
// between expansions, so X must supply its own separators or semicolons. The ob_month entries
// match the QF_EVENT definitions in ob_month.cpp triple for triple, so a handler added, removed or
// renumbered there needs the same change here. The number alone identifies nothing: Draw 72 and
// Draw 0 are separate handlers of one object. User event n is listed as Other 10 + n, so
// event_user(s, 11) reaches Other 21. Every row but the last must end in its backslash, and a //
// comment inside the list would swallow the rows after it.
#define APP_MONTH_EVENTS(X)                                                                                            \
    X(ob_month, Create, 0)                                                                                             \
    X(ob_month, Destroy, 0)                                                                                            \
    X(ob_month, CleanUp, 0)                                                                                            \
    X(ob_month, Step, 0)                                                                                               \
    X(ob_month, Alarm, 9)                                                                                              \
    X(ob_month, Alarm, 10)                                                                                             \
    X(ob_month, Mouse, 60)                                                                                             \
    X(ob_month, Mouse, 61)                                                                                             \
    X(ob_month, Draw, 72)                                                                                              \
    X(ob_month, Draw, 0)                                                                                               \
    X(ob_month, Other, 10)                                                                                             \
    X(ob_month, Mouse, 53)                                                                                             \
    X(ob_month, Mouse, 56)                                                                                             \
    X(ob_month, Other, 21)                                                                                             \
    X(ob_month, Other, 23)                                                                                             \
    X(ob_month, Other, 24)                                                                                             \
    X(ob_month_calendar_event, Create, 0)                                                                              \
    X(ob_month_calendar_event, Destroy, 0)                                                                             \
    X(ob_month_calendar_event, Other, 10)                                                                              \
    X(ob_month_calendar_event, Other, 21)                                                                              \
    X(ob_month_calendar_event, Other, 23)                                                                              \
    X(ob_month_calendar_event, Other, 24)                                                                              \
    X(ob_month_calendar_event, Other, 25)                                                                              \
    X(ob_month_course_event, Create, 0)                                                                                \
    X(ob_month_course_event, Destroy, 0)                                                                               \
    X(ob_month_course_event, CleanUp, 0)                                                                               \
    X(ob_month_course_event, Alarm, 0)                                                                                 \
    X(ob_month_course_event, Other, 10)                                                                                \
    X(ob_month_course_event, Other, 21)                                                                                \
    X(ob_month_course_event, Other, 23)                                                                                \
    X(ob_month_course_event, Other, 24)                                                                                \
    X(ob_month_course_event, Other, 25)                                                                                \
    X(ob_month_day_window, Create, 0)                                                                                  \
    X(ob_month_day_window, Draw, 0)                                                                                    \
    X(ob_month_day_window, Other, 10)                                                                                  \
    X(ob_month_day_window, Other, 21)                                                                                  \
    X(ob_month_day_window, Other, 23)                                                                                  \
    X(ob_month_day_window, Other, 24)                                                                                  \
    X(ob_month_day_window, Other, 25)                                                                                  \
    X(ob_month_calendar_event_day_window, Step, 2)                                                                     \
    X(ob_month_calendar_event_day_window, Draw, 0)
