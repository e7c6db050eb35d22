// The sign-in screen's events, as rows of the planner's manifest.
#pragma once

// Each row carries the same object, event and number as a QF_EVENT handler, so KeyPress, 9 is the
// Tab handler and KeyPress, 13 the Enter one. For Other, the user events start at 10:
// event_user(s, 1) runs Other, 11. The list produces nothing until it is given a macro as X, which
// is applied to the rows in order. No separator stands between rows, so X must bring its own.
// Every row but the last ends in a backslash; a // comment inside the list would swallow the rows
// after it.
#define APP_SIGNIN_EVENTS(X)                                                                                           \
    X(ob_login, Destroy, 0)                                                                                            \
    X(ob_login, Alarm, 0)                                                                                              \
    X(ob_login, Alarm, 1)                                                                                              \
    X(ob_login, Step, 0)                                                                                               \
    X(ob_login, Other, 5)                                                                                              \
    X(ob_login, Other, 11)                                                                                             \
    X(ob_login, Other, 21)                                                                                             \
    X(ob_login, Other, 60)                                                                                             \
    X(ob_login, KeyPress, 9)                                                                                           \
    X(ob_login, KeyPress, 13)                                                                                          \
    X(ob_login, Draw, 0)                                                                                               \
    X(ob_login, Draw, 73)                                                                                              \
    X(ob_window_statement, Step, 0)                                                                                    \
    X(ob_window_statement, KeyPress, 13)
