// The registrars' order and declared argument counts: a built-in's id is its position.
#include "LibraryTestSupport.h"

#include "Files/Function/Function_Graphics.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Layer_Services.h"

#include <map>
#include <sstream>

namespace {
// The maths registrar's rows, "name count" in order.
const char* const kMathRows =
    "is_bool 1 is_real 1 is_numeric 1 is_string 1 is_array 1 is_undefined 1 is_int32 1 is_int64 1 is_ptr 1 "
    "is_struct 1 is_callable 1 is_handle 1 method 2 method_get_index 1 method_get_self 1 method_call -1 "
    "is_method 1 is_nan 1 is_infinity 1 typeof 1 instanceof 1 is_instanceof 2 array_length 1 array_length_1d 1 "
    "array_length_2d 2 array_height_2d 1 @@array_get@@ 2 array_get 2 array_set 3 array_set_pre 3 "
    "array_set_post 3 @@array_get_2D@@ 2 array_set_2D 3 array_set_2D_pre 3 array_set_2D_post 3 array_equals 2 "
    "array_create -1 array_copy 5 array_resize 2 array_push -1 array_pop 1 array_shift 1 array_insert -1 "
    "array_delete 3 array_sort 2 array_shuffle -1 array_shuffle_ext -1 array_first 1 array_last 1 "
    "array_create_ext 2 array_find_index -1 array_get_index -1 array_contains -1 array_contains_ext -1 "
    "array_any -1 array_all -1 array_foreach -1 array_reduce -1 array_filter -1 array_filter_ext -1 "
    "array_map -1 array_map_ext -1 array_copy_while -1 array_unique -1 array_unique_ext -1 array_reverse -1 "
    "array_reverse_ext -1 array_concat -1 array_union -1 array_intersection -1 @@array_set_owner@@ 1 random 1 "
    "random_range 2 irandom 1 irandom_range 2 random_set_seed 1 random_get_seed 0 randomize 0 randomise 0 abs 1 "
    "round 1 floor 1 ceil 1 sign 1 frac 1 sqrt 1 sqr 1 exp 1 ln 1 log2 1 log10 1 sin 1 cos 1 tan 1 arcsin 1 "
    "arccos 1 arctan 1 arctan2 2 dsin 1 dcos 1 dtan 1 darcsin 1 darccos 1 darctan 1 darctan2 2 degtorad 1 "
    "radtodeg 1 power 2 logn 2 min -1 max -1 mean -1 median -1 choose -1 clamp 3 lerp 3 real 1 bool 1 "
    "string -1 @@string@@ -1 int64 1 ptr 1 handle_parse 1 string_format 3 chr 1 ansi_char 1 ord 1 "
    "string_length 1 string_pos 2 string_pos_ext 3 string_last_pos 2 string_last_pos_ext 3 string_copy 3 "
    "string_char_at 2 string_ord_at 2 string_byte_length 1 string_byte_at 2 string_set_byte_at 3 "
    "string_delete 3 string_insert 3 string_lower 1 string_upper 1 string_repeat 2 string_letters 1 "
    "string_digits 1 string_lettersdigits 1 string_replace 3 string_replace_all 3 string_count 2 "
    "string_hash_to_newline 1 string_ext 2 string_trim_start 1 string_trim_end 1 string_trim 1 "
    "string_starts_with 2 string_ends_with 2 string_split -1 string_split_ext -1 string_join -1 "
    "string_join_ext -1 string_concat -1 string_concat_ext -1 string_foreach -1 point_distance 4 "
    "point_direction 4 lengthdir_x 2 lengthdir_y 2 point_distance_3d 6 dot_product 4 dot_product_normalised 4 "
    "dot_product_normalized 4 dot_product_3d 6 dot_product_3d_normalised 6 dot_product_3d_normalized 6 "
    "math_set_epsilon 1 math_get_epsilon 0 angle_difference 1 weak_ref_create 1 weak_ref_alive 1 "
    "weak_ref_any_alive -1";

// The miscellaneous registrar's rows after its 70 flex-panel built-ins, "name count" in order
// (external functions allowed).
const char* const kMiscRows =
    "event_inherited 0 event_perform 2 event_perform_async 2 event_user 1 event_perform_object 3 "
    "external_define -1 external_call -1 external_free 1 window_handle 0 window_device 0 window_post_message "
    "1 show_debug_message -1 show_debug_message_ext 2 show_debug_overlay -1 is_debug_overlay_open 0 "
    "show_debug_log 1 debug_event -1 debug_get_callstack 0 gif_add_surface 3 gif_save 2 gif_save_buffer 1 "
    "gif_open -1 alarm_set 2 alarm_get 1 variable_global_exists 1 variable_global_get 1 variable_global_set 2 "
    "variable_instance_exists 2 variable_instance_get 2 variable_instance_set 3 variable_instance_get_names 1 "
    "variable_instance_names_count 1 variable_struct_exists 2 variable_struct_get 2 variable_struct_set 3 "
    "variable_struct_set_pre 3 variable_struct_set_post 3 variable_struct_get_names 1 "
    "variable_struct_names_count 1 variable_struct_remove 2 variable_clone -1 variable_get_hash 1 "
    "struct_exists 2 struct_exists_from_hash 2 struct_get 2 struct_get_from_hash 2 struct_set 3 "
    "struct_set_from_hash 3 struct_get_names 1 struct_names_count 1 struct_remove 2 struct_remove_from_hash 2 "
    "struct_foreach 2 static_get 1 static_set 2 gc_collect 0 gc_enable 1 gc_is_enabled 0 gc_get_stats 0 "
    "gc_target_frame_time 1 gc_get_target_frame_time 1 clipboard_has_text 0 clipboard_set_text 1 "
    "clipboard_get_text 0 date_current_datetime 0 date_create_datetime 6 date_valid_datetime 6 date_inc_year "
    "2 date_inc_month 2 date_inc_week 2 date_inc_day 2 date_inc_hour 2 date_inc_minute 2 date_inc_second 2 "
    "date_get_year 1 date_get_month 1 date_get_day 1 date_get_hour 1 date_get_minute 1 date_get_second 1 "
    "date_get_weekday 1 date_get_week 1 date_get_day_of_year 1 date_get_hour_of_year 1 "
    "date_get_minute_of_year 1 date_get_second_of_year 1 date_year_span 2 date_month_span 2 date_week_span 2 "
    "date_day_span 2 date_hour_span 2 date_minute_span 2 date_second_span 2 date_compare_datetime 2 "
    "date_compare_date 2 date_compare_time 2 date_date_of 1 date_time_of 1 date_date_string 1 "
    "date_datetime_string 1 date_time_string 1 date_days_in_month 1 date_days_in_year 1 date_leap_year 1 "
    "date_is_today 1 date_set_timezone 1 date_get_timezone 0 game_set_speed 2 game_get_speed 2 "
    "extension_exists 1 extension_get_version 1 extension_get_options 1 extension_get_option_count 1 "
    "extension_get_option_names 1 extension_get_option_value 2";

// The drawing registrar's rows, "name count" in order: display and window, screen saving, pixel
// reads, colours, shapes, primitives, sprite and font queries, textures, text, sprites, surfaces,
// skeletons, vector sprites and the debug overlay.
const char* const kDrawingRows =
    "display_get_width 0 display_get_height 0 display_get_frequency 0 display_get_orientation 0 "
    "display_reset 1 display_mouse_get_x 0 display_mouse_get_y 0 display_mouse_set 2 draw_enable_drawevent 1 "
    "display_set_windows_alternate_sync 1 display_set_ui_visibility 1 display_set_timing_method 1 "
    "display_get_timing_method 0 display_set_sleep_margin 1 display_get_sleep_margin 0 window_set_visible 1 "
    "window_get_visible 0 window_set_fullscreen 1 window_get_fullscreen 0 window_set_showicons 1 "
    "window_get_showicons 0 window_set_stayontop 1 window_get_stayontop 0 window_set_sizeable 1 "
    "window_get_sizeable 0 window_set_showborder 1 window_get_showborder 0 window_set_caption 1 "
    "window_get_caption 0 window_set_cursor 1 window_get_cursor 0 window_set_color 1 window_set_colour 1 "
    "window_get_color 0 window_get_colour 0 window_enable_borderless_fullscreen 1 "
    "window_get_borderless_fullscreen 0 window_set_min_width 1 window_set_max_width 1 "
    "window_set_min_height 1 window_set_max_height 1 window_set_position 2 window_set_size 2 "
    "window_set_rectangle 4 window_center 0 window_default 0 window_get_x 0 window_get_y 0 "
    "window_get_width 0 window_get_height 0 window_get_visible_rects 4 window_minimise 0 window_minimize 0 "
    "window_restore 0 window_mouse_get_x 0 window_mouse_get_y 0 window_mouse_set 2 window_mouse_set_locked 1 "
    "window_mouse_get_locked 0 window_mouse_get_delta_x 0 window_mouse_get_delta_y 0 "
    "window_view_mouse_get_x 1 window_view_mouse_get_y 1 window_view_mouse_set 3 window_views_mouse_get_x 0 "
    "window_views_mouse_get_y 0 window_views_mouse_set 2 screen_save 1 screen_save_part 5 draw_getpixel 2 "
    "draw_getpixel_ext 2 draw_set_color 1 draw_set_colour 1 draw_set_alpha 1 draw_get_color 0 "
    "draw_get_colour 0 draw_get_alpha 0 make_color_rgb 3 make_colour_rgb 3 make_color_hsv 3 "
    "make_colour_hsv 3 color_get_red 1 colour_get_red 1 color_get_green 1 colour_get_green 1 "
    "color_get_blue 1 colour_get_blue 1 color_get_hue 1 colour_get_hue 1 color_get_saturation 1 "
    "colour_get_saturation 1 color_get_value 1 colour_get_value 1 merge_color 3 merge_colour 3 draw_clear 1 "
    "draw_clear_alpha 2 draw_clear_depth 1 draw_clear_stencil 1 draw_clear_ext -1 draw_point 2 draw_line 4 "
    "draw_line_width 5 draw_rectangle 5 draw_roundrect 5 draw_roundrect_ext 5 draw_triangle 7 draw_circle 4 "
    "draw_ellipse 5 draw_arrow 5 draw_button 5 draw_healthbar 11 draw_path 4 draw_point_color 3 "
    "draw_point_colour 3 draw_line_color 6 draw_line_colour 6 draw_line_width_color 7 "
    "draw_line_width_colour 7 draw_rectangle_color 9 draw_rectangle_colour 9 draw_roundrect_color 7 "
    "draw_roundrect_colour 7 draw_roundrect_color_ext 7 draw_roundrect_colour_ext 7 draw_triangle_color 10 "
    "draw_triangle_colour 10 draw_circle_color 6 draw_circle_colour 6 draw_ellipse_color 7 "
    "draw_ellipse_colour 7 draw_get_circle_precision 0 draw_set_circle_precision 1 draw_primitive_begin 1 "
    "draw_primitive_begin_texture 2 draw_primitive_end 0 draw_vertex 2 draw_vertex_color 4 "
    "draw_vertex_colour 4 draw_vertex_texture 4 draw_vertex_texture_color 6 draw_vertex_texture_colour 6 "
    "sprite_get_uvs 2 font_get_uvs 2 font_get_info 1 font_cache_glyph 2 sprite_get_texture 2 "
    "sprite_get_info 1 sprite_get_convex_hull -1 font_get_texture 1 font_enable_sdf 2 font_get_sdf_enabled 1 "
    "font_sdf_spread 2 font_get_sdf_spread 1 font_enable_effects 2 texture_get_width 1 texture_get_height 1 "
    "texture_preload 1 texture_set_priority 2 texture_global_scale 1 texture_get_uvs 1 texturegroup_add 3 "
    "texturegroup_delete 1 draw_get_font 0 draw_set_font 1 draw_get_halign 0 draw_set_halign 1 "
    "draw_get_valign 0 draw_set_valign 1 string_width 1 string_height 1 string_width_ext 3 "
    "string_height_ext 3 draw_text 3 draw_text_ext 5 draw_text_transformed 6 draw_text_ext_transformed 8 "
    "draw_text_color 8 draw_text_colour 8 draw_text_transformed_color 11 draw_text_transformed_colour 11 "
    "draw_text_ext_color 10 draw_text_ext_colour 10 draw_text_ext_transformed_color 13 "
    "draw_text_ext_transformed_colour 13 draw_self 0 draw_sprite 4 draw_sprite_ext 9 draw_sprite_pos 11 "
    "draw_sprite_stretched 6 draw_sprite_stretched_ext 8 draw_sprite_part 8 draw_sprite_part_ext 12 "
    "draw_sprite_general 16 draw_sprite_tiled 4 draw_sprite_tiled_ext 8 shader_enable_corner_id 1 "
    "surface_create -1 surface_create_ext 3 surface_format_is_supported 1 surface_get_format 1 "
    "surface_resize 3 surface_free 1 surface_exists 1 surface_get_width 1 surface_get_height 1 "
    "surface_get_texture 1 surface_get_texture_depth 1 surface_get_target 0 surface_get_target_depth 0 "
    "surface_set_target -1 surface_get_target_ext 1 surface_set_target_ext 2 surface_reset_target 0 "
    "surface_depth_disable 1 surface_get_depth_disable 0 surface_has_depth 1 draw_surface 3 "
    "draw_surface_ext 8 draw_surface_stretched 5 draw_surface_stretched_ext 7 draw_surface_part 7 "
    "draw_surface_part_ext 11 draw_surface_general 15 draw_surface_tiled 3 draw_surface_tiled_ext 7 "
    "surface_save 2 surface_save_part 6 surface_getpixel 3 surface_getpixel_ext 3 surface_copy 4 "
    "surface_copy_part 8 skeleton_animation_set 1 skeleton_animation_get 0 skeleton_animation_mix 3 "
    "skeleton_animation_set_ext 2 skeleton_animation_get_ext 1 skeleton_animation_get_duration 1 "
    "skeleton_animation_get_frames 1 skeleton_animation_clear 1 skeleton_skin_set 2 skeleton_skin_get 2 "
    "skeleton_skin_create 2 skeleton_attachment_set 2 skeleton_attachment_get 2 skeleton_attachment_create 8 "
    "skeleton_attachment_create_colour 10 skeleton_attachment_create_color 10 skeleton_attachment_replace 8 "
    "skeleton_attachment_replace_colour 10 skeleton_attachment_replace_color 10 "
    "skeleton_attachment_destroy 1 skeleton_attachment_exists 1 skeleton_collision_draw_set 1 "
    "skeleton_bone_data_get 2 skeleton_bone_data_set 2 skeleton_bone_state_get 2 skeleton_bone_state_set 2 "
    "draw_skeleton 11 draw_skeleton_time 11 draw_skeleton_instance 4 draw_skeleton_collision 9 "
    "draw_enable_skeleton_blendmodes 1 draw_get_enable_skeleton_blendmodes 0 "
    "draw_enable_skeleton_blend_override 1 draw_get_enable_skeleton_blend_override 0 "
    "skeleton_animation_list 2 skeleton_skin_list 2 skeleton_bone_list 2 skeleton_slot_list 2 "
    "skeleton_slot_data 2 skeleton_slot_data_instance 1 skeleton_slot_colour_set 3 skeleton_slot_color_set 3 "
    "skeleton_slot_colour_get 1 skeleton_slot_color_get 1 skeleton_slot_alpha_get 1 "
    "skeleton_animation_get_frame 1 skeleton_animation_set_frame 2 skeleton_animation_is_looping 1 "
    "skeleton_animation_is_finished 1 skeleton_animation_get_position 1 skeleton_animation_set_position 2 "
    "skeleton_animation_get_event_frames 2 skeleton_get_minmax 0 skeleton_get_num_bounds 0 "
    "skeleton_get_bounds 1 skeleton_find_slot 3 draw_enable_swf_aa 1 draw_set_swf_aa_level 1 "
    "draw_get_swf_aa_level 0 draw_enable_svg_aa 1 draw_set_svg_aa_level 1 draw_get_svg_aa_level 0 "
    "vector_sprite_cache_limit 1 vector_sprite_cache_prune_fraction 1 vector_sprite_cache_prune_age 1 "
    "vector_sprite_cache_get_limit 0 vector_sprite_cache_get_prune_fraction 0 "
    "vector_sprite_cache_get_prune_age 0 vector_sprite_cache_get_used 0 vector_sprite_cache_get_max_used 0 "
    "vector_sprite_cache_get_oldest_entry_age 0 ref_create -1 dbg_view -1 dbg_section -1 dbg_slider -1 "
    "dbg_drop_down -1 dbg_watch -1 dbg_same_line 0 dbg_button -1 dbg_text_input -1 dbg_checkbox -1 "
    "dbg_colour -1 dbg_color -1 dbg_text 1 dbg_text_separator -1 dbg_sprite -1 dbg_view_delete 1 "
    "dbg_view_exists 1 dbg_section_delete 1 dbg_section_exists 1 dbg_slider_int -1 dbg_add_font_glyphs -1 "
    "dbg_sprite_button -1 dbg_set_view 1 dbg_set_section 1 dbg_control_delete 1 dbg_control_exists 1 "
    "dbg_get_gamepad_input 0 is_mouse_over_debug_overlay -1 is_keyboard_used_debug_overlay -1";

// The resource registrar's rows, "name count" in order: its runs of sprites, the font cache size,
// more sprites, textures and fonts, scripts, paths, timelines, objects and rooms, the asset
// lookups, sequences and curves, effects and tags.
const char* const kResourceRows =
    "sprite_exists 1 sprite_get_name 1 sprite_get_number 1 sprite_get_width 1 sprite_get_height 1 "
    "sprite_get_xoffset 1 sprite_get_yoffset 1 sprite_get_bbox_mode 1 sprite_get_bbox_left 1 "
    "sprite_get_bbox_right 1 sprite_get_bbox_top 1 sprite_get_bbox_bottom 1 sprite_collision_mask 9 "
    "sprite_set_cache_size 2 sprite_set_cache_size_ext 3 font_set_cache_size 2 sprite_get_tpe 2 "
    "sprite_set_offset 3 sprite_set_bbox_mode 2 sprite_set_bbox 5 sprite_set_alpha_from_sprite 2 "
    "sprite_add 6 sprite_add_ext 5 sprite_create_from_surface 9 sprite_add_from_surface 8 sprite_replace 7 "
    "sprite_save_strip 2 sprite_delete 1 sprite_duplicate 1 sprite_assign 2 sprite_merge 2 sprite_save 3 "
    "sprite_prefetch 1 sprite_prefetch_multi 1 sprite_flush 1 sprite_flush_multi 1 sprite_set_speed 3 "
    "sprite_get_speed_type 1 sprite_get_speed 1 sprite_get_nineslice 1 sprite_set_nineslice 2 "
    "sprite_nineslice_create 0 texture_is_ready 1 texture_prefetch 1 texture_flush 1 "
    "texturegroup_get_textures 1 texturegroup_get_sprites 1 texturegroup_get_fonts 1 "
    "texturegroup_get_tilesets 1 texturegroup_get_names 0 texturegroup_load -1 texturegroup_unload 1 "
    "texturegroup_get_status 1 texturegroup_set_mode -1 texturegroup_exists 1 texture_debug_messages 1 "
    "font_exists 1 font_get_name 1 font_get_fontname 1 font_get_size 1 font_get_bold 1 font_get_italic 1 "
    "font_get_first 1 font_get_last 1 font_add_enable_aa 1 font_add_get_enable_aa 0 font_add 6 "
    "font_add_sprite 4 font_add_sprite_ext 4 font_replace_sprite 5 font_replace_sprite_ext 5 font_delete 1 "
    "script_exists 1 script_get_name 1 script_execute -1 script_execute_ext -1 path_exists 1 path_get_name 1 "
    "path_get_length 1 path_get_kind 1 path_get_closed 1 path_get_precision 1 path_get_number 1 "
    "path_get_point_x 2 path_get_point_y 2 path_get_point_speed 2 path_get_x 2 path_get_y 2 path_get_speed 2 "
    "path_set_kind 2 path_set_closed 2 path_set_precision 2 path_add 0 path_duplicate 1 path_assign 2 "
    "path_append 2 path_delete 1 path_add_point 4 path_insert_point 5 path_change_point 5 "
    "path_delete_point 2 path_clear_points 1 path_reverse 1 path_mirror 1 path_flip 1 path_rotate 2 "
    "path_rescale 3 path_shift 3 timeline_exists 1 timeline_get_name 1 timeline_add 0 timeline_delete 1 "
    "timeline_moment_clear 2 timeline_clear 1 timeline_moment_add_script 3 timeline_size 1 "
    "timeline_max_moment 1 object_exists 1 object_get_name 1 object_get_sprite 1 object_get_solid 1 "
    "object_get_visible 1 object_get_persistent 1 object_get_mask 1 object_get_parent 1 object_get_physics 1 "
    "object_is_ancestor 2 object_set_sprite 2 object_set_solid 2 object_set_visible 2 "
    "object_set_persistent 2 object_set_mask 2 room_exists 1 room_get_name 1 room_get_info 1 "
    "room_set_width 2 room_set_height 2 room_set_persistent 2 room_set_background_color 3 "
    "room_set_background_colour 3 room_set_viewport 7 room_get_viewport 2 room_set_view_enabled 2 room_add 0 "
    "room_duplicate 1 room_assign 2 room_instance_add 4 room_instance_clear 1 room_get_camera 2 "
    "room_set_camera 3 asset_get_index 1 asset_get_type 1 asset_get_ids 1 animcurve_get 1 "
    "animcurve_get_channel 2 animcurve_get_channel_index 2 animcurve_channel_evaluate 2 sequence_create 0 "
    "sequence_destroy 1 sequence_get 1 sequence_exists 1 animcurve_create 0 animcurve_destroy 1 "
    "animcurve_exists 1 animcurve_channel_new 0 animcurve_point_new 0 sequence_keyframe_new 1 "
    "sequence_keyframedata_new 1 sequence_track_new 1 sequence_get_objects 1 "
    "sequence_instance_override_object 3 fx_create 1 fx_get_name 1 fx_get_parameter_names 1 "
    "fx_get_parameter 2 fx_get_parameters 1 fx_get_single_layer 1 fx_set_parameter -1 fx_set_parameters 2 "
    "fx_set_single_layer 2 layer_set_fx 2 layer_get_fx 1 layer_clear_fx 1 layer_enable_fx 2 "
    "layer_fx_is_enabled 1 tag_get_asset_ids 2 tag_get_assets 1 asset_get_tags 1 asset_add_tags 2 "
    "asset_remove_tags 2 asset_has_tags 2 asset_has_any_tag 2 asset_clear_tags 1";

std::vector<std::pair<std::string, int>> Rows(const char* text) {
    std::istringstream in(text);
    std::vector<std::pair<std::string, int>> rows;
    std::string name;
    int count;
    while (in >> name >> count) rows.emplace_back(name, count);
    return rows;
}

struct Entry {
    std::string name;
    BuiltinFunction fn = nullptr;
    int argc = -9;
};
Entry EntryAt(int id) {
    const char* name = nullptr;
    Entry e;
    Function_GetEntry(id, &name, &e.fn, &e.argc);
    e.name = name ? name : "";
    return e;
}

// A registrar alone in the registry registers every row at its position with its count; the
// functions by name.
std::map<std::string, BuiltinFunction> ExpectRows(void (*registrar)(), const char* text, std::size_t count) {
    Function_ResetRegistry();
    registrar();
    const auto rows = Rows(text);
    std::map<std::string, BuiltinFunction> functions;
    EXPECT_EQ(rows.size(), count);
    EXPECT_EQ(static_cast<std::size_t>(Function_Count()), rows.size());
    if (static_cast<std::size_t>(Function_Count()) != rows.size()) return functions;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Entry e = EntryAt(static_cast<int>(i));
        EXPECT_EQ(e.name, rows[i].first) << i;
        EXPECT_EQ(e.argc, rows[i].second) << e.name;
        functions[e.name] = e.fn;
    }
    return functions;
}
} // namespace

TEST(Registration, MathRegistrarOrderAndCounts) {
    auto fn = ExpectRows(&Function_Math_Register, kMathRows, 180);
    // Names that share one function.
    EXPECT_EQ(fn["array_length"], fn["array_length_1d"]);
    EXPECT_EQ(fn["randomize"], fn["randomise"]);
    EXPECT_EQ(fn["dot_product_normalised"], fn["dot_product_normalized"]);
    EXPECT_EQ(fn["dot_product_3d_normalised"], fn["dot_product_3d_normalized"]);
    Function_ResetRegistry();
}

TEST(Registration, MiscRegistrarOrderAndCounts) {
    Function_ResetRegistry();
    Function_Misc_Register();
    // The 70 flex-panel built-ins first: the tree and layout ones, then the 25 getters and setters.
    EXPECT_EQ(EntryAt(0).name, "flexpanel_create_node");
    EXPECT_EQ(EntryAt(19).name, "flexpanel_get_rounding_scale");
    EXPECT_EQ(EntryAt(20).name, "flexpanel_node_style_get_align_content");
    EXPECT_EQ(EntryAt(45).name, "flexpanel_node_style_set_align_content");
    EXPECT_EQ(EntryAt(69).name, "flexpanel_node_style_set_height");
    // Then every row in its place, the window handles, debug_get_callstack and the clipboard
    // among the others.
    const auto rows = Rows(kMiscRows);
    ASSERT_EQ(rows.size(), 115u);
    ASSERT_EQ(static_cast<std::size_t>(Function_Count()), 70 + rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Entry e = EntryAt(static_cast<int>(70 + i));
        EXPECT_EQ(e.name, rows[i].first) << i;
        EXPECT_EQ(e.argc, rows[i].second) << e.name;
    }
    Function_ResetRegistry();
}

// One list in one order: the ids of the drawing built-ins relative to each other are their rows'
// positions, the window built-ins among them; each colour/color pair and the other two-name
// built-ins share one function.
TEST(Registration, DrawingRegistrarOrderAndCounts) {
    auto functions = ExpectRows(&Function_Graphics_Register, kDrawingRows, 332);
    std::vector<std::pair<std::string, std::string>> shared = {
        {"window_minimise", "window_minimize"}, {"skeleton_animation_get", "skeleton_animation_get_ext"}};
    for (const auto& [name, fn] : functions)
        if (const std::size_t at = name.find("colour"); at != std::string::npos)
            shared.emplace_back(name, std::string(name).replace(at, 6, "color"));
    for (const auto& [a, b] : shared) {
        ASSERT_TRUE(functions.count(b)) << b;
        EXPECT_EQ(functions[a], functions[b]) << a << " and " << b;
    }
    Function_ResetRegistry();
}

// Ids follow the registration: the runs of the path, timeline, sequence and effect areas sit
// between the resource registrar's own rows.
TEST(Registration, ResourceRegistrarOrderAndCounts) {
    auto functions = ExpectRows(&Resource_Register, kResourceRows, 193);
    EXPECT_EQ(functions["room_set_background_color"], functions["room_set_background_colour"]);
    Function_ResetRegistry();
}

namespace {
// The layer registrar's rows, "name count" in order: layers, backgrounds, sprite elements,
// instances on layers, tilemap elements, tilemaps, tilesets, tile drawing, tile words, single
// tiles, sequence elements, particle elements and text items.
const char* const kLayerRows =
    "layer_get_id 1 layer_get_id_at_depth 1 layer_get_depth 1 layer_create 2 layer_destroy 1 "
    "layer_destroy_instances 1 layer_add_instance 2 layer_has_instance 2 layer_set_visible 2 "
    "layer_get_visible 1 layer_exists 1 layer_x 2 layer_y 2 layer_get_x 1 layer_get_y 1 layer_hspeed 2 "
    "layer_vspeed 2 layer_get_hspeed 1 layer_get_vspeed 1 layer_get_flexpanel_node 1 layer_script_begin 2 "
    "layer_script_end 2 layer_shader 2 layer_get_script_begin 1 layer_get_script_end 1 layer_get_shader 1 "
    "layer_set_target_room 1 layer_get_target_room 0 layer_reset_target_room 0 layer_get_all 0 "
    "layer_get_all_elements 1 layer_get_name 1 layer_depth 2 layer_get_element_layer 1 "
    "layer_get_element_type 1 layer_element_move 2 layer_force_draw_depth 2 layer_is_draw_depth_forced 0 "
    "layer_get_forced_depth 0 layer_get_type 1 layer_background_get_id 1 layer_background_exists 2 "
    "layer_background_create 2 layer_background_destroy 1 layer_background_visible 2 "
    "layer_background_htiled 2 layer_background_vtiled 2 layer_background_xscale 2 layer_background_yscale 2 "
    "layer_background_stretch 2 layer_background_blend 2 layer_background_alpha 2 layer_background_index 2 "
    "layer_background_speed 2 layer_background_sprite 2 layer_background_change 2 "
    "layer_background_get_visible 1 layer_background_get_sprite 1 layer_background_get_htiled 1 "
    "layer_background_get_vtiled 1 layer_background_get_xscale 1 layer_background_get_yscale 1 "
    "layer_background_get_stretch 1 layer_background_get_blend 1 layer_background_get_alpha 1 "
    "layer_background_get_index 1 layer_background_get_speed 1 layer_sprite_get_id 2 layer_sprite_exists 2 "
    "layer_sprite_create 4 layer_sprite_destroy 1 layer_sprite_change 2 layer_sprite_index 2 "
    "layer_sprite_speed 2 layer_sprite_xscale 2 layer_sprite_yscale 2 layer_sprite_angle 2 "
    "layer_sprite_blend 2 layer_sprite_alpha 2 layer_sprite_x 2 layer_sprite_y 2 layer_sprite_get_sprite 1 "
    "layer_sprite_get_index 1 layer_sprite_get_speed 1 layer_sprite_get_xscale 1 layer_sprite_get_yscale 1 "
    "layer_sprite_get_angle 1 layer_sprite_get_blend 1 layer_sprite_get_alpha 1 layer_sprite_get_x 1 "
    "layer_sprite_get_y 1 instance_activate_layer 1 instance_deactivate_layer 1 "
    "layer_instance_get_instance 1 layer_tilemap_get_id 1 layer_tilemap_exists 2 layer_tilemap_get_colmask 1 "
    "layer_tilemap_set_colmask 2 layer_tilemap_create 6 layer_tilemap_destroy 1 tilemap_tileset 2 "
    "tilemap_x 2 tilemap_y 2 tilemap_set 4 tilemap_set_at_pixel 4 tilemap_get_tileset 1 "
    "tilemap_get_tile_width 1 tilemap_get_tile_height 1 tilemap_get_width 1 tilemap_get_height 1 "
    "tilemap_set_width 1 tilemap_set_height 1 tilemap_get_x 1 tilemap_get_y 1 tilemap_get 3 "
    "tilemap_get_at_pixel 3 tilemap_get_cell_x_at_pixel 3 tilemap_get_cell_y_at_pixel 3 tilemap_clear 2 "
    "tilemap_set_global_mask 1 tilemap_get_global_mask 0 tilemap_set_mask 2 tilemap_get_mask 1 "
    "tilemap_get_frame 1 tileset_get_texture 1 tileset_get_uvs 1 tileset_get_name 1 tileset_get_info 1 "
    "draw_tilemap 3 draw_tile 5 tile_set_empty 1 tile_set_index 2 tile_set_flip 2 tile_set_mirror 2 "
    "tile_set_rotate 2 tile_get_empty 1 tile_get_index 1 tile_get_flip 1 tile_get_mirror 1 tile_get_rotate 1 "
    "layer_tile_exists 2 layer_tile_create 8 layer_tile_destroy 1 layer_tile_change 2 layer_tile_xscale 2 "
    "layer_tile_yscale 2 layer_tile_blend 2 layer_tile_alpha 2 layer_tile_x 2 layer_tile_y 2 "
    "layer_tile_region 5 layer_tile_visible 2 layer_tile_get_sprite 1 layer_tile_get_xscale 1 "
    "layer_tile_get_yscale 1 layer_tile_get_blend 1 layer_tile_get_alpha 1 layer_tile_get_x 1 "
    "layer_tile_get_y 1 layer_tile_get_region 1 layer_tile_get_visible 1 layer_sequence_create 4 "
    "layer_sequence_destroy 1 layer_sequence_exists 2 layer_sequence_x 2 layer_sequence_y 2 "
    "layer_sequence_angle 2 layer_sequence_xscale 2 layer_sequence_yscale 2 layer_sequence_headpos 2 "
    "layer_sequence_headdir 2 layer_sequence_pause 1 layer_sequence_play 1 layer_sequence_speedscale 2 "
    "layer_sequence_get_x 1 layer_sequence_get_y 1 layer_sequence_get_angle 1 layer_sequence_get_xscale 1 "
    "layer_sequence_get_yscale 1 layer_sequence_get_headpos 1 layer_sequence_get_headdir 1 "
    "layer_sequence_get_sequence 1 layer_sequence_get_instance 1 layer_sequence_is_paused 1 "
    "layer_sequence_is_finished 1 layer_sequence_get_speedscale 1 layer_sequence_get_length 1 "
    "sequence_instance_exists 1 layer_particle_xscale 2 layer_particle_yscale 2 layer_particle_angle 2 "
    "layer_particle_blend 2 layer_particle_alpha 2 layer_particle_x 2 layer_particle_y 2 "
    "layer_particle_get_id 2 layer_particle_get_instance 1 layer_particle_get_system 1 "
    "layer_particle_get_xscale 1 layer_particle_get_yscale 1 layer_particle_get_angle 1 "
    "layer_particle_get_blend 1 layer_particle_get_alpha 1 layer_particle_get_x 1 layer_particle_get_y 1 "
    "layer_text_get_id 2 layer_text_exists 2 layer_text_create 5 layer_text_destroy 1 layer_text_x 2 "
    "layer_text_y 2 layer_text_angle 2 layer_text_xscale 2 layer_text_yscale 2 layer_text_blend 2 "
    "layer_text_alpha 2 layer_text_font 2 layer_text_xorigin 2 layer_text_yorigin 2 layer_text_origin 2 "
    "layer_text_text 2 layer_text_halign 2 layer_text_valign 2 layer_text_charspacing 2 "
    "layer_text_linespacing 2 layer_text_paragraphspacing 2 layer_text_framew 2 layer_text_frameh 2 "
    "layer_text_wrap 2 layer_text_wrapmode 2 layer_text_get_x 1 layer_text_get_y 1 layer_text_get_xscale 1 "
    "layer_text_get_yscale 1 layer_text_get_angle 1 layer_text_get_blend 1 layer_text_get_alpha 1 "
    "layer_text_get_font 1 layer_text_get_xorigin 1 layer_text_get_yorigin 1 layer_text_get_origin 1 "
    "layer_text_get_text 1 layer_text_get_halign 1 layer_text_get_valign 1 layer_text_get_charspacing 1 "
    "layer_text_get_linespacing 1 layer_text_get_paragraphspacing 1 layer_text_get_framew 1 "
    "layer_text_get_frameh 1 layer_text_get_wrap 1 layer_text_get_wrapmode 1";

} // namespace

TEST(Registration, LayerRegistrarOrderAndCounts) {
    ExpectRows(&Function_Layer_Register, kLayerRows, 251);
    Function_ResetRegistry();
}

namespace {
// The game registrar's rows, "name count" in order: the moves among the place and distance
// queries, the view test, paths, motion planning, collision queries, instances with the position
// built-ins among them, rooms and the game with the saved games among them, point and rectangle
// tests.
const char* const kGameRows =
    "move_random 2 place_free 2 place_empty 2 place_meeting 3 place_snapped 2 move_snap 2 "
    "move_towards_point 3 move_contact_solid 2 move_contact_all 2 move_outside_solid 2 "
    "move_outside_all 2 move_and_collide 5 move_bounce_solid 1 move_bounce_all 1 move_wrap 3 "
    "motion_set 2 motion_add 2 distance_to_point 2 distance_to_object 1 sphere_is_visible 4 path_start 4 "
    "path_end 0 mp_linear_step 4 mp_linear_path 5 mp_linear_step_object 4 mp_linear_path_object 5 "
    "mp_potential_settings 4 mp_potential_step 4 mp_potential_path 6 mp_potential_step_object 4 "
    "mp_potential_path_object 6 mp_grid_create 6 mp_grid_destroy 1 mp_grid_clear_all 1 "
    "mp_grid_clear_cell 3 mp_grid_clear_rectangle 5 mp_grid_add_cell 3 mp_grid_get_cell 3 "
    "mp_grid_add_rectangle 5 mp_grid_add_instances 3 mp_grid_path 7 mp_grid_draw 1 mp_grid_to_ds_grid 2 "
    "collision_point 5 collision_point_list 7 collision_rectangle 7 collision_rectangle_list 9 "
    "collision_circle 6 collision_circle_list 8 collision_ellipse 7 collision_ellipse_list 9 "
    "collision_line 7 collision_line_list 9 instance_find 2 instance_exists 1 instance_number 1 "
    "instance_position 3 instance_position_list 5 instance_nearest 3 instance_furthest 3 "
    "instance_place 3 instance_place_list 5 instance_create_depth -1 instance_create_layer -1 "
    "instance_copy 1 instance_change 2 instance_destroy -1 position_empty 2 position_meeting 3 "
    "position_destroy 2 position_change 4 instance_id_get 1 instance_deactivate_all 1 "
    "instance_deactivate_object 1 instance_deactivate_region 6 instance_activate_all 0 "
    "instance_activate_object 1 instance_activate_region 5 room_goto 1 room_goto_previous 0 "
    "room_goto_next 0 room_previous 1 room_next 1 room_restart 0 game_end -1 game_restart 0 game_load 1 "
    "game_save 1 game_save_buffer 1 game_load_buffer 1 game_change 2 sleep 1 scheduler_resolution_set 1 "
    "scheduler_resolution_get 0 point_in_rectangle 6 point_in_triangle 8 point_in_circle 5 "
    "rectangle_in_rectangle 8 rectangle_in_triangle 10 rectangle_in_circle 7";

} // namespace

TEST(Registration, GameRegistrarOrderAndCounts) {
    ExpectRows(&Function_Game_Register, kGameRows, 100);
    Function_ResetRegistry();
}
