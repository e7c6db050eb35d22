// What the Generate and Import pages' panels share: the built-ins and fields they name, and the
// small helpers of a panel that renders into its own surface (kept, resized, clamped scroll).
#pragma once

#include "app/Planner.h"
#include "app/ui/Widget.h"

#define APP_GEN_BUILTINS(X)                                                                                            \
    X(surface_create)                                                                                                  \
    X(draw_get_font)                                                                                                   \
    X(surface_exists)                                                                                                  \
    X(surface_free)                                                                                                    \
    X(surface_get_width) X(surface_get_height) X(surface_resize) X(surface_set_target) X(surface_reset_target)         \
        X(draw_surface) X(draw_clear) X(draw_set_alpha) X(draw_set_halign) X(draw_set_valign) X(draw_set_font)         \
            X(draw_set_colour) X(draw_text) X(draw_text_ext) X(draw_line) X(draw_rectangle) X(draw_triangle)           \
                X(draw_sprite_ext) X(draw_sprite_stretched_ext) X(string_width) X(merge_colour)                        \
                    X(mouse_check_button_pressed) X(sprite_get_width) X(ds_grid_create) X(ds_grid_destroy)             \
                        X(ds_grid_set) X(ds_grid_get) X(ds_grid_width) X(ds_grid_height) X(ds_grid_resize)             \
                            X(ds_grid_clear) X(ds_grid_sort) X(ds_map_find_first) X(ds_map_find_value) X(ds_map_size)  \
                                X(ds_map_destroy) X(ds_map_exists) X(ds_exists) X(ds_list_create) X(ds_list_destroy)   \
                                    X(ds_list_clear) X(ds_list_read) X(ds_list_size) X(ds_list_find_value)             \
                                        X(json_decode) X(string_replace) X(string_replace_all) X(string_split)         \
                                            X(string_lower) X(string_pos) X(string_copy) X(string_delete) X(string)    \
                                                X(real) X(floor) X(clamp) X(array_delete) X(array_create)              \
                                                    X(instance_create_layer) X(instance_destroy) X(instance_exists)    \
                                                        X(event_user) X(http_post_string) X(is_string)                 \
                                                            X(ds_map_is_list) X(ds_map_is_map) X(ds_list_is_map)       \
                                                                X(ds_list_is_list) X(ds_grid_set_grid_region)

#define APP_GEN_VARS(X)                                                                                                \
    X(tiers)                                                                                                           \
    X(list_data)                                                                                                       \
    X(list)                                                                                                            \
    X(item_width) X(surface) X(surface_total_h) X(draw_y_offset) X(draw_y_offset_adjust_to) X(update) X(scrollbar_id)  \
        X(tier_to_delete) X(parent_id) X(maximum_characters) X(text_initial) X(text_actual) X(color_accent)            \
            X(draw_to_surface) X(change) X(text) X(line) X(line_links) X(ds_progress_string) X(ds_list_string)         \
                X(color) X(tier) X(number) X(number_min) X(number_max) X(increment) X(zero_is_not_graded)              \
                    X(ds_list_ids) X(parent) X(code) X(title) X(dropdown) X(name) X(description) X(tasks)              \
                        X(time_weight) X(mark_weight) X(item_count) X(indent) X(collapse) X(list_tasks_no_wrap)        \
                            X(list_h) X(hover) X(pressed) X(collapse_all_button_id) X(expand_all_button_id)            \
                                X(assignment_type_info_id) X(delete_button_id) X(disabled) X(search_id) X(raw_content) \
                                    X(ds_grid_library) X(ds_grid_displayed) X(columns) X(columns_width)                \
                                        X(columns_ascending) X(columns_ascending_current) X(no_search_results)         \
                                            X(selection_id_text) X(rows_to_keep) X(course_server_name_for_increment)   \
                                                X(library_download) X(dropdown_height) X(item_height) X(course_name)   \
                                                    X(course_description) X(course_start) X(course_end)                \
                                                        X(loaded_assignment_generator) X(expand_all_import_preview)    \
                                                            X(course_id) X(unique_id) X(x) X(y) X(w) X(h) X(id)        \
                                                                X(mouse_x) X(mouse_y) X(room)
#define APP_GEN_GLOBALS(X)                                                                                             \
    X(default_tiers)                                                                                                   \
    X(default_time_weight)                                                                                             \
    X(default_mark_weight)                                                                                             \
    X(one_blank_entry_ds_list_string) X(blank_ds_list_string) X(event_height_max) X(height_mid) X(primary)             \
        X(primary_inverse) X(accent) X(alpha_highlight) X(blue) X(font_main) X(font_button) X(terminology_course)      \
            X(accounts) X(loaded_student_from_teacher) X(loaded_teacher_username) X(angle) X(angle_increment)

namespace app::gen {
namespace bi {
#define APP_DECLARE_GEN_BUILTIN(n) extern qf::Builtin<> n;
APP_GEN_BUILTINS(APP_DECLARE_GEN_BUILTIN)
#undef APP_DECLARE_GEN_BUILTIN
} // namespace bi
namespace v {
#define APP_DECLARE_GEN_VAR(n) extern qf::Var n;
APP_GEN_VARS(APP_DECLARE_GEN_VAR)
APP_GEN_GLOBALS(APP_DECLARE_GEN_VAR)
#undef APP_DECLARE_GEN_VAR
} // namespace v

// The unit row height and the header height.
inline V E() {
    return G(v::event_height_max);
}
inline V Hm() {
    return G(v::height_mid);
}
// A number from a field or outside data; `otherwise` when it is none (undefined, a text, NaN).
inline double NumOr(const V& value, double otherwise) {
    const double n = Num(value);
    return n == n ? n : otherwise;
}
// A live instance (ids of -1 and -4, texts and arrays name none).
bool Live(const qf::Ctx& c, const V& instance);
// A field of an instance that may be gone or deactivated; `none` then.
V FieldOf(const V& instance, const qf::Var& var, const V& none = V());
// Sets a field when the instance exists (active or not).
void SetField(const V& instance, const qf::Var& var, const V& value);
// Destroys an instance that exists, active or deactivated (its Destroy runs).
void Drop(const qf::Ctx& c, const V& instance);
// element i of an array field of the running instance set to value.
void SetAt(const qf::Ctx& c, const qf::Var& field, int i, const V& value);
// Length of an array, 0 for what is none.
inline int Len(const V& array) {
    return qf::Length(array);
}
// The panel's surface made when missing and resized to floor(w) x floor(h) when it no longer fits;
// either forces a render. False (and nothing made) while w or h is below one pixel or no number:
// such a panel renders nothing and keeps its content height.
bool KeepPanelSurface(const qf::Ctx& c);
// clamp(v, lo, hi) as the runner's clamp: hi wins when lo > hi.
inline double Clamp(double value, double lo, double hi) {
    return std::min(hi, std::max(lo, value));
}
// The scroll offset clamped to [h - total, 0]; true when it moved.
bool ClampScroll(const qf::Ctx& c);
// Raises user event 0 of the running instance's scrollbar (its bar recomputed).
void RefreshScrollbar(const qf::Ctx& c);
// A question or statement window is open.
inline bool Dialog(const qf::Ctx& c) {
    return DialogOpen(c);
}
// An array literal.
V Array(std::initializer_list<V> items);
// A decoded JSON document that is a live map (a reference or a map's number).
bool IsMap(const qf::Ctx& c, const V& document);

} // namespace app::gen
