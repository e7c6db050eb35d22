// The modal windows' events in the manifest: the window of every kind, the question dialog and the
// notice (whose Create, Destroy, Step and Enter rows stand in the planner's and the sign-in's lists).
// Kept apart from the other areas' lists so that the windows' files grow it without touching theirs.
#pragma once

// Feeds a list of object, event type and event number to whatever macro the includer passes as X,
// so one list can be expanded in several ways and nothing is defined here by itself. A row carries
// the same three values as the QF_EVENT header of its handler, so a handler added, removed or
// renumbered needs its row changed too. Rows Other 10 to 25 are user events 0 to 15: event_user(s,
// 3) in ob_window runs Other 13, the layout. Each row but the last ends in a backslash; a //
// comment inside the list would swallow the rows after it.
#define APP_WINDOWS_EVENTS(X)                                                                                          \
    X(ob_window, Create, 0)                                                                                            \
    X(ob_window, Destroy, 0)                                                                                           \
    X(ob_window, Step, 0)                                                                                              \
    X(ob_window, Other, 10)                                                                                            \
    X(ob_window, Other, 11)                                                                                            \
    X(ob_window, Other, 12)                                                                                            \
    X(ob_window, Other, 13)                                                                                            \
    X(ob_window, Other, 21)                                                                                            \
    X(ob_window, Other, 23)                                                                                            \
    X(ob_window, Other, 24)                                                                                            \
    X(ob_window, Other, 25)                                                                                            \
    X(ob_window, KeyPress, 27)                                                                                         \
    X(ob_window, Draw, 0)                                                                                              \
    X(ob_window_question, Create, 0)                                                                                   \
    X(ob_window_question, Destroy, 0)                                                                                  \
    X(ob_window_question, Other, 10)                                                                                   \
    X(ob_window_question, Other, 11)                                                                                   \
    X(ob_window_question, Other, 21)                                                                                   \
    X(ob_window_question, Other, 23)                                                                                   \
    X(ob_window_question, Other, 24)                                                                                   \
    X(ob_window_question, Other, 25)                                                                                   \
    X(ob_window_question, Draw, 72)                                                                                    \
    X(ob_window_question, Draw, 73)                                                                                    \
    X(ob_window_statement, Alarm, 0)                                                                                   \
    X(ob_window_statement, Other, 10)                                                                                  \
    X(ob_window_statement, Other, 21)                                                                                  \
    X(ob_window_statement, Other, 23)                                                                                  \
    X(ob_window_statement, Other, 24)                                                                                  \
    X(ob_window_statement, Other, 25)                                                                                  \
    X(ob_window_statement, Draw, 72)                                                                                   \
    X(ob_window_statement, Draw, 73)
