// The widget kit's own lists: the object events it adds to the manifest, and the built-ins and
// variables its objects name. Kept apart from the planner's and the toolkit's lists so that the
// kit's files grow them without touching the others'.
#pragma once

// Events of the kit's objects, and of the least forms whose fields the kit reads.
#define APP_KIT_EVENTS(X)                                                                                              \
    X(ob_gestures, Create, 0)                                                                                          \
    X(ob_gestures, Mouse, 53)                                                                                          \
    X(ob_gestures, Mouse, 50)                                                                                          \
    X(ob_gestures, Mouse, 56)                                                                                          \
    X(ob_gestures, Alarm, 0)                                                                                           \
    X(ob_toolbar_text, Create, 0)                                                                                      \
    X(ob_calendar_course_selector_settings, Create, 0)                                                                 \
    X(ob_window_question, Destroy, 0)

// Built-ins the kit calls.
#define APP_KIT_BUILTINS(X)                                                                                            \
    X(get_timer)                                                                                                       \
    X(point_distance)

// Variables the kit names that the other lists do not.
#define APP_KIT_VARS(X)                                                                                                \
    X(start_pos_x)                                                                                                     \
    X(start_pos_y)                                                                                                     \
    X(time_down)                                                                                                       \
    X(event)                                                                                                           \
    X(drag_distance)                                                                                                   \
    X(drag_time)                                                                                                       \
    X(object)                                                                                                          \
    X(selected_1)                                                                                                      \
    X(xx2)                                                                                                             \
    X(w2)                                                                                                              \
    X(button)                                                                                                          \
    X(ob_color_picker_id)                                                                                              \
    X(ob_checkbox_id)                                                                                                  \
    X(ob_edit_id)                                                                                                      \
    X(ob_delete_id)                                                                                                    \
    X(visible_id)                                                                                                      \
    X(settings_id)                                                                                                     \
    X(switch_user_id)                                                                                                  \
    X(sign_out_id)                                                                                                     \
    X(edit_account_name_id)                                                                                            \
    X(account_name_text_id)
