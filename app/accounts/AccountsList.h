// The scripts, object events and fields of the accounts and the side panel, as rows of the
// planner's manifest (kept apart so that these lists grow without touching the planner's).
#pragma once

// Holds three lists as macros that produce no code by themselves: each takes the name of another
// macro as X and applies it to row after row, so one list can serve several expansions. Scripts
// and fields pass X a single name, while events pass an object, an event kind and a number. With
// an X(n) that expands to "extern T n;", the first script row becomes "extern T
// sc_close_account;". The rows carry no separators, so X must supply its own semicolon or comma.
// Four of the scripts have their bodies in Students.cpp, under the same names in QF_SCRIPT.
#define APP_ACCOUNTS_SCRIPTS(X)                                                                                        \
    X(sc_close_account)                                                                                                \
    X(sc_clean_accounts)                                                                                               \
    X(sc_load_student_accounts_from_file)                                                                              \
    X(sc_push_course_to_student)                                                                                       \
    X(sc_push_grade_to_student)                                                                                        \
    X(sc_return_to_teacher)                                                                                            \
    X(sc_forget_account)

// X needs three parameters here, in the order QF_EVENT takes them, so the row (ob_account, Draw,
// 73) matches a handler headed QF_EVENT(ob_account, Draw, 73). The kind alone does not identify a
// row: ob_account_selector has Other with 10, 11, 12 and 60, so a name built from a row must
// include the number to stay unique. Destroy and CleanUp are separate rows because Destroy runs
// when an instance is destroyed, while CleanUp also runs for instances removed at the end of a
// room. Every row but the last ends in a backslash; dropping one ends the macro there and leaves
// the following rows as stray code.
#define APP_ACCOUNTS_EVENTS(X)                                                                                         \
    X(ob_calendar_course_selector, Create, 0)                                                                          \
    X(ob_calendar_course_selector, Destroy, 0)                                                                         \
    X(ob_calendar_course_selector, CleanUp, 0)                                                                         \
    X(ob_calendar_course_selector, Step, 0)                                                                            \
    X(ob_calendar_course_selector, Other, 10)                                                                          \
    X(ob_calendar_course_selector, Other, 11)                                                                          \
    X(ob_calendar_course_selector, Other, 12)                                                                          \
    X(ob_calendar_course_selector, Other, 23)                                                                          \
    X(ob_calendar_course_selector, Other, 24)                                                                          \
    X(ob_calendar_course_selector, Other, 25)                                                                          \
    X(ob_calendar_course_selector, Other, 3)                                                                           \
    X(ob_calendar_course_selector, Mouse, 53)                                                                          \
    X(ob_calendar_course_selector, Draw, 72)                                                                           \
    X(ob_calendar_course_selector, Draw, 0)                                                                            \
    X(ob_calendar_course_selector, Draw, 73)                                                                           \
    X(ob_calendar_course_selector_settings, Create, 0)                                                                 \
    X(ob_calendar_course_selector_settings, Destroy, 0)                                                                \
    X(ob_calendar_course_selector_settings, CleanUp, 0)                                                                \
    X(ob_calendar_course_selector_settings, Step, 0)                                                                   \
    X(ob_calendar_course_selector_settings, Other, 10)                                                                 \
    X(ob_calendar_course_selector_settings, Mouse, 53)                                                                 \
    X(ob_calendar_course_selector_settings, Draw, 72)                                                                  \
    X(ob_calendar_course_selector_settings, Draw, 73)                                                                  \
    X(ob_account_selector, Create, 0)                                                                                  \
    X(ob_account_selector, Destroy, 0)                                                                                 \
    X(ob_account_selector, CleanUp, 0)                                                                                 \
    X(ob_account_selector, Step, 0)                                                                                    \
    X(ob_account_selector, Other, 10)                                                                                  \
    X(ob_account_selector, Other, 11)                                                                                  \
    X(ob_account_selector, Other, 12)                                                                                  \
    X(ob_account_selector, Other, 60)                                                                                  \
    X(ob_account_selector, Mouse, 53)                                                                                  \
    X(ob_account_selector, Draw, 72)                                                                                   \
    X(ob_account_selector, Draw, 73)                                                                                   \
    X(ob_account, Create, 0)                                                                                           \
    X(ob_account, Mouse, 10)                                                                                           \
    X(ob_account, Mouse, 11)                                                                                           \
    X(ob_account, Draw, 73)

// Rows may share a line, since only the X(...) calls count and the spacing between them does not.
// Keep each name to one row: an X that defines a variable would define a repeated name twice. Do
// not put a // comment after a row, because lines are joined at the backslash before comments are
// removed, and it would swallow all the rows that follow. A field used in a single file can
// instead be declared there, as Records.cpp does with coursePercentsDay, which pairs a local
// identifier with the field's name as a string.
#define APP_ACCOUNTS_VARS(X)                                                                                           \
    X(item_height)                                                                                                     \
    X(section_gap) X(views) X(dropdown_h) X(selected) X(show_description) X(account_image_big) X(save_surface)         \
        X(x_top) X(overrule_mouse_in_surface) X(ob_name_id) X(selected_temp)
