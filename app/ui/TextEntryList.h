// The scripts and object events of text entry and the input controls, as rows of the planner's
// manifest (kept apart so that these lists grow without touching the planner's).
#pragma once

// Two lists of rows that produce no code until some other code expands them with a macro of its
// own passed as X. The script list hands X one bare name per row, and the event list hands it
// three arguments, so one X cannot serve both. The rows follow each other with no comma or
// semicolon between them, so X has to supply whatever punctuation its expansion needs. The
// preprocessor joins each list into a single line, which is why every row except the last ends in
// a backslash, and why a line comment placed among the rows would swallow all the rows after it.
#define APP_TE_SCRIPTS(X)                                                                                              \
    X(sc_skip_smart_text)                                                                                              \
    X(sc_smart_text_check_for_duplicates)                                                                              \
    X(sc_grade_array_add_row)                                                                                          \
    X(sc_assignment_generator_filter_text)                                                                             \
    X(sc_convert_to_smart_text)

// X receives the object, the event kind and the event number as separate arguments, and it takes
// all three to identify a row: ob_text_line has both Draw, 0 and Draw, 73, which differ only in
// the number, while Create, 0 recurs under every object here. Repeating a row would expand X twice
// with the same arguments. The objects do not share one set of events: ob_text_line has a Step row
// and ob_text_multiline has none, and ob_radial and ob_scrollbar have no Destroy row. A row added
// at the end needs a backslash put on the row before it, or it falls outside the list.
#define APP_TE_EVENTS(X)                                                                                               \
    X(ob_text_line, Create, 0)                                                                                         \
    X(ob_text_line, Destroy, 0)                                                                                        \
    X(ob_text_line, Alarm, 0)                                                                                          \
    X(ob_text_line, Step, 0)                                                                                           \
    X(ob_text_line, Other, 10)                                                                                         \
    X(ob_text_line, Other, 22)                                                                                         \
    X(ob_text_line, Keyboard, 1)                                                                                       \
    X(ob_text_line, KeyPress, 1)                                                                                       \
    X(ob_text_line, KeyRelease, 1)                                                                                     \
    X(ob_text_line, Mouse, 50)                                                                                         \
    X(ob_text_line, Mouse, 53)                                                                                         \
    X(ob_text_line, Mouse, 54)                                                                                         \
    X(ob_text_line, Draw, 0)                                                                                           \
    X(ob_text_line, Draw, 73)                                                                                          \
    X(ob_text_multiline, Create, 0)                                                                                    \
    X(ob_text_multiline, Destroy, 0)                                                                                   \
    X(ob_text_multiline, Alarm, 0)                                                                                     \
    X(ob_text_multiline, Other, 10)                                                                                    \
    X(ob_text_multiline, Other, 22)                                                                                    \
    X(ob_text_multiline, Keyboard, 1)                                                                                  \
    X(ob_text_multiline, KeyPress, 1)                                                                                  \
    X(ob_text_multiline, KeyRelease, 1)                                                                                \
    X(ob_text_multiline, Mouse, 50)                                                                                    \
    X(ob_text_multiline, Mouse, 53)                                                                                    \
    X(ob_text_multiline, Mouse, 54)                                                                                    \
    X(ob_text_multiline, Draw, 0)                                                                                      \
    X(ob_text_multiline, Draw, 73)                                                                                     \
    X(ob_text_list, Create, 0)                                                                                         \
    X(ob_text_list, Destroy, 0)                                                                                        \
    X(ob_text_list, Mouse, 53)                                                                                         \
    X(ob_text_list, Draw, 0)                                                                                           \
    X(ob_radial, Create, 0)                                                                                            \
    X(ob_radial, Other, 21)                                                                                            \
    X(ob_radial, Draw, 0)                                                                                              \
    X(ob_grade_ranges, Create, 0)                                                                                      \
    X(ob_grade_ranges, Destroy, 0)                                                                                     \
    X(ob_grade_ranges, Step, 0)                                                                                        \
    X(ob_grade_ranges, Other, 21)                                                                                      \
    X(ob_grade_ranges, Other, 10)                                                                                      \
    X(ob_grade_ranges, Draw, 0)                                                                                        \
    X(ob_info, Create, 0)                                                                                              \
    X(ob_info, Destroy, 0)                                                                                             \
    X(ob_info, Mouse, 10)                                                                                              \
    X(ob_info, Mouse, 11)                                                                                              \
    X(ob_info, Draw, 0)                                                                                                \
    X(ob_info, Draw, 73)                                                                                               \
    X(ob_info, Draw, 74)                                                                                               \
    X(ob_smart_text, Create, 0)                                                                                        \
    X(ob_smart_text, Destroy, 0)                                                                                       \
    X(ob_smart_text, Step, 0)                                                                                          \
    X(ob_smart_text, Other, 21)                                                                                        \
    X(ob_smart_text, Draw, 0)                                                                                          \
    X(ob_scrollbar, Create, 0)                                                                                         \
    X(ob_scrollbar, Other, 10)                                                                                         \
    X(ob_scrollbar, Mouse, 53)                                                                                         \
    X(ob_scrollbar, Mouse, 50)                                                                                         \
    X(ob_scrollbar, Mouse, 56)                                                                                         \
    X(ob_scrollbar, Mouse, 60)                                                                                         \
    X(ob_scrollbar, Mouse, 61)                                                                                         \
    X(ob_scrollbar, Draw, 0)                                                                                           \
    X(ob_scrollbar, Draw, 73)
