// The dashboard's scripts and events as rows of the planner's manifest, and the names its files
// use (kept apart so that these lists grow without touching the planner's).
#pragma once

// The page builder (sc_change_dashboard_view) is listed with the toolkit's layouts.
#define APP_DASH_SCRIPTS(X)                                                                                            \
    X(sc_dashboard_known_colors)                                                                                       \
    X(sc_dashboard_assignments_button_titles)                                                                          \
    X(sc_dashboard_today_data)                                                                                         \
    X(sc_draw_dashboard_todo)                                                                                          \
    X(sc_draw_dashboard_today)                                                                                         \
    X(sc_dashboard_assignments_data)                                                                                   \
    X(sc_draw_dashboard_assignments)                                                                                   \
    X(sc_dashboard_grades_data)                                                                                        \
    X(sc_draw_dashboard_grades)                                                                                        \
    X(sc_draw_dashboard_grades_end)                                                                                    \
    X(sc_dashboard_progress_data)                                                                                      \
    X(sc_draw_dashboard_progress)                                                                                      \
    X(sc_draw_dashboard_progress_end)                                                                                  \
    X(sc_draw_progress_circle)                                                                                         \
    X(sc_draw_course_sharewithstudents)                                                                                \
    X(sc_draw_dashboard_insight)                                                                                       \
    X(sc_draw_dashboard_assignments_end)                                                                               \
    X(sc_draw_dashboard_courses)

// The dashboard's object events are listed with its panels' (DashboardPanelsList.h).
#define APP_DASH_EVENTS(X)

// X is a macro supplied by whoever expands the list, and each row hands it one bare name with no
// type, owner or starting value. When X turns the row into text with #n, as the generator pages'
// lists do, the spelling is the only link to the field: a mistyped row still compiles, but names
// another field. Near twins such as share_id and share_info_id, or item and item_old, are
// therefore separate entries. Each row but the last ends in a backslash. A // comment placed on a
// row would swallow the rows after it, because lines are joined before comments are removed.
#define APP_DASH_VARS(X)                                                                                               \
    X(known_colors)                                                                                                    \
    X(share_id)                                                                                                        \
    X(share_info_id)                                                                                                   \
    X(max_share_width)                                                                                                 \
    X(filter)                                                                                                          \
    X(item)                                                                                                            \
    X(today_array)                                                                                                     \
    X(settings_array)                                                                                                  \
    X(progress_array)                                                                                                  \
    X(progress_start)                                                                                                  \
    X(progress_end)                                                                                                    \
    X(progress_color)                                                                                                  \
    X(grades_array)                                                                                                    \
    X(grades_count)                                                                                                    \
    X(grades_username)                                                                                                 \
    X(grades_name)                                                                                                     \
    X(grades_course_name)                                                                                              \
    X(grades_color)                                                                                                    \
    X(assignments_array)                                                                                               \
    X(assignments_array_filtered)                                                                                      \
    X(assignments_color)                                                                                               \
    X(assignments_grade_id_array)                                                                                      \
    X(assignments_completed_id_array)                                                                                  \
    X(courses_array)                                                                                                   \
    X(courses_id)                                                                                                      \
    X(area_drawn)                                                                                                      \
    X(header_visible)                                                                                                  \
    X(header_text)                                                                                                     \
    X(border_visible)                                                                                                  \
    X(select_all_on_active)                                                                                            \
    X(course_event_index)                                                                                              \
    X(username_connected)                                                                                              \
    X(item_old)                                                                                                        \
    X(ds_list)

// A row carries the function's name and no argument count, so shader_reset, which takes none,
// looks the same here as point_in_rectangle, which takes six. ds_map_size is also a row of
// APP_GEN_BUILTINS, so defining objects from both lists in one namespace would define it twice.
// Objects named cos and sin need a namespace as well, since the C math functions have those names.
// The runner's cos and sin take radians, which degtorad makes from degrees: 180 becomes about
// 3.1416. date_compare_date looks at the date part alone, so two times on the same day compare as
// 0.
#define APP_DASH_BUILTINS(X)                                                                                           \
    X(ds_list_copy)                                                                                                    \
    X(ds_map_replace)                                                                                                  \
    X(ds_map_size)                                                                                                     \
    X(array_length)                                                                                                    \
    X(string_format)                                                                                                   \
    X(date_compare_date)                                                                                               \
    X(point_in_rectangle)                                                                                              \
    X(point_in_circle)                                                                                                 \
    X(rectangle_in_rectangle)                                                                                          \
    X(shader_set)                                                                                                      \
    X(shader_reset)                                                                                                    \
    X(degtorad)                                                                                                        \
    X(cos)                                                                                                             \
    X(sin)                                                                                                             \
    X(sprite_get_height)
