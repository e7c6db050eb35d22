// The scripts and object events of the student wizard, printing, the icon toolbar and the menu bar,
// as rows of the planner's manifest (kept apart so that these lists grow without touching the
// planner's).
#pragma once

// Holds two lists as macros that take another macro X and expand it once per row, so the includer
// decides what a row becomes and nothing is declared until then. A script row passes one name, an
// event row an object, an event type and a number. Rows are joined without a separator, so X has
// to bring its own comma or semicolon.
#define APP_ONBOARDING_SCRIPTS(X) X(sc_print)

// A row carries the same three arguments as the QF_EVENT that defines its handler: X(ob_print,
// Draw, 73) goes with QF_EVENT(ob_print, Draw, 73), the Draw End handler. The number tells events
// of one type apart: for the wizard, Other 21 handles the click on the picture square and Other 60
// the loaded image. Each row but the last ends in a backslash, so a row appended at the end needs
// one added to the row before it. A // comment between rows would swallow the rows after it,
// because lines are joined before comments are removed.
#define APP_ONBOARDING_EVENTS(X)                                                                                       \
    X(ob_student_wizard, Create, 0)                                                                                    \
    X(ob_student_wizard, Destroy, 0)                                                                                   \
    X(ob_student_wizard, Step, 0)                                                                                      \
    X(ob_student_wizard, Other, 21)                                                                                    \
    X(ob_student_wizard, Other, 60)                                                                                    \
    X(ob_student_wizard, Draw, 0)                                                                                      \
    X(ob_print, Create, 0)                                                                                             \
    X(ob_print, Destroy, 0)                                                                                            \
    X(ob_print, Draw, 73)                                                                                              \
    X(ob_toolbar_icons, Create, 0)                                                                                     \
    X(ob_toolbar_icons, Keyboard, 17)                                                                                  \
    X(ob_toolbar_icons, Mouse, 53)                                                                                     \
    X(ob_toolbar_icons, Other, 10)                                                                                     \
    X(ob_toolbar_icons, Draw, 0)                                                                                       \
    X(ob_toolbar_text, Create, 0)                                                                                      \
    X(ob_toolbar_text, Alarm, 0)                                                                                       \
    X(ob_toolbar_text, Mouse, 53)                                                                                      \
    X(ob_toolbar_text, KeyPress, 27)                                                                                   \
    X(ob_toolbar_text, Other, 10)                                                                                      \
    X(ob_toolbar_text, Draw, 73)
