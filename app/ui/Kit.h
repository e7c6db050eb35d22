// The widget kit's own lists: the object events it adds to the manifest, and the built-ins and
// variables its objects name. Kept apart from the planner's and the toolkit's lists so that the
// kit's files grow them without touching the others'.
#pragma once

// Events of the kit's objects.
#define APP_KIT_EVENTS(X)                                                                                              \
    X(ob_gestures, Create, 0)                                                                                          \
    X(ob_gestures, Mouse, 53)                                                                                          \
    X(ob_gestures, Mouse, 50)                                                                                          \
    X(ob_gestures, Mouse, 56)                                                                                          \
    X(ob_gestures, Alarm, 0)                                                                                           \
    X(ob_button, Destroy, 0)                                                                                           \
    X(ob_button, Other, 21)                                                                                            \
    X(ob_button, Draw, 0)                                                                                              \
    X(ob_button, Draw, 73)                                                                                             \
    X(ob_checkbox, Create, 0)                                                                                          \
    X(ob_checkbox, Destroy, 0)                                                                                         \
    X(ob_checkbox, Other, 21)                                                                                          \
    X(ob_checkbox, Draw, 0)                                                                                            \
    X(ob_checkbox, Draw, 73)                                                                                           \
    X(ob_checkboxes, Create, 0)                                                                                        \
    X(ob_checkboxes, Destroy, 0)                                                                                       \
    X(ob_checkboxes, Other, 21)                                                                                        \
    X(ob_checkboxes, Draw, 0)                                                                                          \
    X(ob_counter, Create, 0)                                                                                           \
    X(ob_counter, Destroy, 0)                                                                                          \
    X(ob_counter, Mouse, 53)                                                                                           \
    X(ob_counter, Mouse, 50)                                                                                           \
    X(ob_counter, Draw, 0)                                                                                             \
    X(ob_context_menu, Create, 0)                                                                                      \
    X(ob_context_menu, Destroy, 0)                                                                                     \
    X(ob_context_menu, Other, 10)                                                                                      \
    X(ob_context_menu, Step, 0)                                                                                        \
    X(ob_context_menu, Alarm, 0)                                                                                       \
    X(ob_context_menu, Mouse, 53)                                                                                      \
    X(ob_context_menu, Mouse, 54)                                                                                      \
    X(ob_context_menu, Mouse, 55)                                                                                      \
    X(ob_context_menu, Draw, 74)                                                                                       \
    X(ob_smart_text, Other, 10)                                                                                        \
    X(ob_date_picker, Create, 0)                                                                                       \
    X(ob_date_picker, Destroy, 0)                                                                                      \
    X(ob_date_picker, Mouse, 60)                                                                                       \
    X(ob_date_picker, Mouse, 61)                                                                                       \
    X(ob_date_picker, Other, 21)                                                                                       \
    X(ob_date_picker, Draw, 0)                                                                                         \
    X(ob_delete, Create, 0)                                                                                            \
    X(ob_delete, Other, 21)                                                                                            \
    X(ob_delete, Draw, 0)                                                                                              \
    X(ob_find_replace, Create, 0)                                                                                      \
    X(ob_find_replace, Draw, 0)                                                                                        \
    X(ob_color_picker, Create, 0)                                                                                      \
    X(ob_color_picker, Destroy, 0)                                                                                     \
    X(ob_color_picker, Step, 0)                                                                                        \
    X(ob_color_picker, Mouse, 53)                                                                                      \
    X(ob_color_picker, Mouse, 50)                                                                                      \
    X(ob_color_picker, Mouse, 56)                                                                                      \
    X(ob_color_picker, Step, 2)                                                                                        \
    X(ob_color_picker, Draw, 0)                                                                                        \
    X(ob_checkboxgrid, Create, 0)                                                                                      \
    X(ob_checkboxgrid, Destroy, 0)                                                                                     \
    X(ob_checkboxgrid, Other, 10)                                                                                      \
    X(ob_checkboxgrid, Other, 11)                                                                                      \
    X(ob_checkboxgrid, Mouse, 53)                                                                                      \
    X(ob_checkboxgrid, Draw, 0)

// Built-ins the kit calls.
#define APP_KIT_BUILTINS(X)                                                                                            \
    X(get_timer)                                                                                                       \
    X(point_distance)                                                                                                  \
    X(surface_set_target)                                                                                              \
    X(surface_reset_target)                                                                                            \
    X(surface_get_width)                                                                                               \
    X(surface_get_height)                                                                                              \
    X(draw_surface)                                                                                                    \
    X(draw_set_alpha)                                                                                                  \
    X(draw_set_halign)                                                                                                 \
    X(draw_set_valign)                                                                                                 \
    X(draw_clear)                                                                                                      \
    X(draw_sprite_stretched_ext)                                                                                       \
    X(draw_clear_alpha)                                                                                                \
    X(draw_triangle)                                                                                                   \
    X(mouse_check_button_released)                                                                                     \
    X(mouse_check_button)                                                                                              \
    X(keyboard_check)                                                                                                  \
    X(keyboard_check_pressed)                                                                                          \
    X(array_equals)                                                                                                    \
    X(string_insert)                                                                                                   \
    X(abs)                                                                                                             \
    X(date_inc_month)                                                                                                  \
    X(round)                                                                                                           \
    X(draw_circle_colour)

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
    X(account_name_text_id)                                                                                            \
    X(highlight_color)                                                                                                 \
    X(outline)                                                                                                         \
    X(sprite)                                                                                                          \
    X(surface)                                                                                                         \
    X(draw_to_surface_x)                                                                                               \
    X(draw_to_surface_y)                                                                                               \
    X(draw_end)                                                                                                        \
    X(alpha)                                                                                                           \
    X(value)                                                                                                           \
    X(background)                                                                                                      \
    X(show_x)                                                                                                          \
    X(draw_rule)                                                                                                       \
    X(change)                                                                                                          \
    X(boxes)                                                                                                           \
    X(w_gap)                                                                                                           \
    X(all_day_id)                                                                                                      \
    X(calendar_type_id)                                                                                                \
    X(number)                                                                                                          \
    X(number_min)                                                                                                      \
    X(number_max)                                                                                                      \
    X(hold_delay_initial)                                                                                              \
    X(hold_delay)                                                                                                      \
    X(hold_timer)                                                                                                      \
    X(increment)                                                                                                       \
    X(percent)                                                                                                         \
    X(zero_is_not_graded)                                                                                              \
    X(context_menu)                                                                                                    \
    X(context_menu_right)                                                                                              \
    X(context_menu_path)                                                                                               \
    X(context_menu_path_new)                                                                                           \
    X(context_menu_path_new_2)                                                                                         \
    X(context_menu_path_sizes)                                                                                         \
    X(delay)                                                                                                           \
    X(parent)                                                                                                          \
    X(destroy)                                                                                                         \
    X(smart_text_id)                                                                                                   \
    X(cut)                                                                                                             \
    X(copy)                                                                                                            \
    X(paste)                                                                                                           \
    X(select_all)                                                                                                      \
    X(w_original)                                                                                                      \
    X(code)                                                                                                            \
    X(w_dropdown)                                                                                                      \
    X(h_dropdown)                                                                                                      \
    X(context_menu_id)                                                                                                 \
    X(h_gap)                                                                                                           \
    X(date)                                                                                                            \
    X(date_min)                                                                                                        \
    X(date_max)                                                                                                        \
    X(allow_no_date)                                                                                                   \
    X(allow_no_date_value)                                                                                             \
    X(allow_no_date_text)                                                                                              \
    X(label_text)                                                                                                      \
    X(label_date)                                                                                                      \
    X(label_months)                                                                                                    \
    X(mouse_hover)                                                                                                     \
    X(dropdown_changed_to_down)                                                                                        \
    X(dropdown_changed_to_up)                                                                                          \
    X(sprite_width)                                                                                                    \
    X(sprite_height)                                                                                                   \
    X(sprite_index)                                                                                                    \
    X(secondary_value)                                                                                                 \
    X(primary_change)                                                                                                  \
    X(secondary_change)                                                                                                \
    X(hue)                                                                                                             \
    X(saturation)                                                                                                      \
    X(value_min)                                                                                                       \
    X(h_bar)                                                                                                           \
    X(d)                                                                                                               \
    X(selection_color)                                                                                                 \
    X(hover)                                                                                                           \
    X(grid)                                                                                                            \
    X(grid_w)                                                                                                          \
    X(grid_h)                                                                                                          \
    X(grid_text_h)                                                                                                     \
    X(grid_text_v)                                                                                                     \
    X(box_h)                                                                                                           \
    X(h_space)                                                                                                         \
    X(v_space)                                                                                                         \
    X(surface_total_h)                                                                                                 \
    X(draw_y_offset)                                                                                                   \
    X(delete_var)                                                                                                      \
    X(delete_item)                                                                                                     \
    X(default_row)                                                                                                     \
    X(accept_decline)                                                                                                  \
    X(ad_item)                                                                                                         \
    X(ad_value)                                                                                                        \
    X(parent_id)
