// The UI toolkit's own lists: the scripts it adds to the manifest, and the built-ins and variables
// its scripts name. Kept apart from the planner's lists so that the toolkit's files grow them
// without touching the others'.
#pragma once

// Scripts of the toolkit (beside those the planner's list already names: sc_fonts_set,
// sc_dark_mode, sc_array_length, sc_notification_text, sc_goto_room_overlay,
// sc_window_set_cursor, sc_rm_arrange_objects, sc_rm_login_arrange_objects).
#define APP_UI_SCRIPTS(X)                                                                                              \
    X(sc_show_bits)                                                                                                    \
    X(sc_bit_count)                                                                                                    \
    X(sc_text_multiline)                                                                                               \
    X(sc_text_clip)                                                                                                    \
    X(sc_text_color)                                                                                                   \
    X(sc_draw_text_strikethrough)                                                                                      \
    X(sc_color_selected)                                                                                               \
    X(sc_color_selected_darker)                                                                                        \
    X(sc_draw_text_links)                                                                                              \
    X(sc_draw_text_links_old)                                                                                          \
    X(sc_mouse)                                                                                                        \
    X(sc_mouse_in_surface)                                                                                             \
    X(qf_callback_on_type)                                                                                             \
    X(qfcallback_on_type)                                                                                              \
    X(qfcallback_on_clipboard)

// Built-ins the toolkit calls (resolved at load like the planner's own).
#define APP_UI_BUILTINS(X)                                                                                             \
    X(string_width)                                                                                                    \
    X(string_height)                                                                                                   \
    X(string_pos_ext)                                                                                                  \
    X(draw_get_color)                                                                                                  \
    X(draw_set_color)                                                                                                  \
    X(draw_set_font)                                                                                                   \
    X(draw_text)                                                                                                       \
    X(draw_line)                                                                                                       \
    X(merge_colour)                                                                                                    \
    X(colour_get_red)                                                                                                  \
    X(colour_get_green)                                                                                                \
    X(colour_get_blue)                                                                                                 \
    X(color_get_hue)                                                                                                   \
    X(color_get_saturation)                                                                                            \
    X(color_get_value)                                                                                                 \
    X(make_color_hsv)                                                                                                  \
    X(layer_background_get_id)                                                                                         \
    X(layer_background_blend)                                                                                          \
    X(mouse_check_button_pressed)                                                                                      \
    X(url_open_ext)                                                                                                    \
    X(room_restart)                                                                                                    \
    X(sqrt)

// Variables the toolkit names that the planner's list does not.
#define APP_UI_VARS(X)                                                                                                 \
    X(line)                                                                                                            \
    X(line_links)                                                                                                      \
    X(x)                                                                                                               \
    X(y)                                                                                                               \
    X(draw_to_surface)                                                                                                 \
    X(mouse_x)                                                                                                         \
    X(mouse_y)                                                                                                         \
    X(default_button_width)                                                                                            \
    X(ob_calendar_course_selector_width)                                                                               \
    X(calendar_course_selector_show_room_width)                                                                        \
    X(calendar_view_picker_show_year_room_width)                                                                       \
    X(calendar_view_picker_show_room_width)                                                                            \
    X(general_header_height)                                                                                           \
    X(cursor_position_1)                                                                                               \
    X(cursor_position_2)                                                                                               \
    X(calendar_text)                                                                                                   \
    X(keyboard_string)
