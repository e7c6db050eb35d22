// The day and week view's own lists: the events of its controller and its two panels, and the
// fields that only they name. Kept apart so that the view's files grow them alone.
#pragma once

// Expands its argument X once for every object event that the day and week view handles, as
// object, event type and event number, so code that passes in its own macro gets one entry per
// handler without repeating the rows. A second list below does the same for field names. Neither
// list declares anything itself: what an entry turns into is decided by the X it is given. X also
// has to supply any comma or semicolon it needs, because the rows are joined with nothing between
// them. Draw 72 is the Draw Begin that PaintInside performs, and Other numbers count user events
// from 10, so Other 21 is user event 11.
#define APP_DAYS_EVENTS(X)                                                                                             \
    X(ob_days, Create, 0)                                                                                              \
    X(ob_days, Destroy, 0)                                                                                             \
    X(ob_days, Alarm, 10)                                                                                              \
    X(ob_days, Step, 0)                                                                                                \
    X(ob_days, Other, 10)                                                                                              \
    X(ob_days, Mouse, 60)                                                                                              \
    X(ob_days, Mouse, 61)                                                                                              \
    X(ob_days, Draw, 0)                                                                                                \
    X(ob_days_top, Create, 0)                                                                                          \
    X(ob_days_top, Destroy, 0)                                                                                         \
    X(ob_days_top, Alarm, 9)                                                                                           \
    X(ob_days_top, Other, 10)                                                                                          \
    X(ob_days_top, Other, 21)                                                                                          \
    X(ob_days_top, Other, 23)                                                                                          \
    X(ob_days_top, Other, 24)                                                                                          \
    X(ob_days_top, Mouse, 56)                                                                                          \
    X(ob_days_top, Draw, 72)                                                                                           \
    X(ob_days_top, Draw, 0)                                                                                            \
    X(ob_days_top, Draw, 73)                                                                                           \
    X(ob_days_bottom, Create, 0)                                                                                       \
    X(ob_days_bottom, Destroy, 0)                                                                                      \
    X(ob_days_bottom, Alarm, 0)                                                                                        \
    X(ob_days_bottom, Draw, 72)                                                                                        \
    X(ob_days_bottom, Draw, 73)                                                                                        \
    X(ob_day_course_event, Draw, 72)

// Each name stands here once, since an X that declares something per entry would declare a
// repeated name twice. The same holds across lists expanded by one X, so a field that other code
// also names does not belong here: the view reads update, surface, day_w and view_start_date too,
// and none of them is in this list. A new row goes before the last one or gives the present last
// row a backslash, because the macro ends at the first line without one. A line comment between
// rows would swallow the rows after it, as the lines are joined before comments are removed.
#define APP_DAYS_VARS(X)                                                                                               \
    X(only_redraw)                                                                                                     \
    X(show_day_selection)                                                                                              \
    X(dragging_snap)                                                                                                   \
    X(dragging_min)                                                                                                    \
    X(mouse_still_down)                                                                                                \
    X(original_date)                                                                                                   \
    X(indent)                                                                                                          \
    X(days_title_key)                                                                                                  \
    X(days_title_forms)                                                                                                \
    X(work_list)                                                                                                       \
    X(picture_key)                                                                                                     \
    X(picture_progress)                                                                                                \
    X(picture_time)                                                                                                    \
    X(picture_time_w)                                                                                                  \
    X(picture_name)                                                                                                    \
    X(picture_grade)                                                                                                   \
    X(free_time_key)                                                                                                   \
    X(free_time_text)                                                                                                  \
    X(day_numbers)                                                                                                     \
    X(day_numbers_key)                                                                                                 \
    X(depth)
