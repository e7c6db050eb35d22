// The scheduler's scripts, in code-table order (the planner's manifest lists them after the toolkit's).
#pragma once

// Expands the caller's one-argument macro X once per script name, top to bottom, with nothing
// between the results, so X must supply its own commas or semicolons. Position carries meaning:
// with X(name) defined as "name," inside an enum, sc_ai_get_courses_max_range becomes 0,
// sc_ai_set_times 7 and sc_draw_back_on_track 13, and a name inserted or moved midway renumbers
// those after it. Each line but the last needs its trailing backslash, and a // comment among the
// entries would swallow the rest, since lines are joined before comments are removed.
#define APP_SCHEDULER_SCRIPTS(X)                                                                                       \
    X(sc_ai_get_courses_max_range)                                                                                     \
    X(sc_ai_free_time)                                                                                                 \
    X(sc_path_setup)                                                                                                   \
    X(sc_ai_time_left_in_schedule)                                                                                     \
    X(sc_ai_set_course_dates_automatic)                                                                                \
    X(sc_ai_set_course_dates_manual)                                                                                   \
    X(sc_ai_set_course_dates_old)                                                                                      \
    X(sc_ai_set_times)                                                                                                 \
    X(sc_ai_add_course_events)                                                                                         \
    X(sc_ai_get_back_on_track)                                                                                         \
    X(sc_ai_change)                                                                                                    \
    X(sc_due_date_clamp)                                                                                               \
    X(sc_get_manual_end_date_text_for_ce)                                                                              \
    X(sc_draw_back_on_track)
