// The registrar of the drawing built-ins. Built-in ids are handed out in registration order, so
// the order of the runs below fixes the ids of these built-ins relative to each other. Names with
// the word colour are registered twice, one function for both spellings.
#include "Files/Function/Function_Graphics.h"
#include "Files/Debug/Debug_Services.h"

#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Function/Function_Texture.h"
#include "Files/Graphics/Graphics_DrawState.h"

namespace {
// Publishes the drawing, window, surface, texture, sprite and skeleton functions to scripts by
// name. The Register functions below hold tables of rows, and AddRows passes a table's rows to
// Function_Add from top to bottom. Function_Graphics_Register runs the tables in a fixed sequence,
// with the text registrars slotted in between, and sets the starting draw colour and alpha on the
// way. Both the order of rows and the order of calls therefore carry meaning: a row put in the
// middle moves the ids of the rows after it.
struct Row {
    // The name scripts call. The rows use string literals, which live as long as the program, so
    // the pointer stays valid after registration.
    const char* name;
    // Several rows may share one function, for spelling variants or for names that need the same
    // answer. Changing such a function changes all the names that point at it.
    BuiltinFunction function;
    // The argument count given to Function_Add. Some rows, such as surface_create and
    // draw_clear_ext, hold -1 in place of a fixed count.
    int argc;
};

// N is deduced from the array, so a table can gain or lose rows without a count to keep in step. A
// plain pointer to rows does not compile here, which rules out passing a table whose length has
// been lost.
template <int N> void AddRows(const Row (&rows)[N]) {
    // Rows go in array order, which sets their ids relative to each other. The last argument is
    // false for all rows in these tables.
    for (const Row& r : rows) Function_Add(r.name, r.function, r.argc, false);
}

// Display and window queries and settings.
void RegisterDisplay() {
    // Names without a function of their own still get a row, so they stay known to scripts and
    // keep their place in the sequence. The setters for showicons, stayontop and sizeable share
    // F_NoEffect and their getters share F_ReturnZero. To make one of them work, point its setter
    // and getter rows at new functions together; editing the shared function would alter the other
    // names as well.
    static const Row kRows[] = {
        {"display_get_width", F_DisplayGetWidth, 0},
        {"display_get_height", F_DisplayGetHeight, 0},
        {"display_get_frequency", F_DisplayGetFrequency, 0},
        {"display_get_orientation", F_ReturnZero, 0},
        {"display_reset", F_DisplayReset, 1},
        {"display_mouse_get_x", F_DisplayMouseGetX, 0},
        {"display_mouse_get_y", F_DisplayMouseGetY, 0},
        {"display_mouse_set", F_DisplayMouseSet, 2},
        {"draw_enable_drawevent", F_DrawEnableDrawevent, 1},
        {"display_set_windows_alternate_sync", F_ReturnZero, 1},
        {"display_set_ui_visibility", F_ReturnZero, 1},
        {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
        {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
        {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
        {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
        {"window_set_visible", F_NoEffect, 1},
        {"window_get_visible", F_ReturnOne, 0},
        {"window_set_fullscreen", F_WindowSetFullscreen, 1},
        {"window_get_fullscreen", F_WindowGetFullscreen, 0},
        {"window_set_showicons", F_NoEffect, 1},
        {"window_get_showicons", F_ReturnZero, 0},
        {"window_set_stayontop", F_NoEffect, 1},
        {"window_get_stayontop", F_ReturnZero, 0},
        {"window_set_sizeable", F_NoEffect, 1},
        {"window_get_sizeable", F_ReturnZero, 0},
        {"window_set_showborder", F_WindowSetShowBorder, 1},
        {"window_get_showborder", F_WindowGetShowBorder, 0},
        {"window_set_caption", F_WindowSetCaption, 1},
        {"window_get_caption", F_WindowGetCaption, 0},
        {"window_set_cursor", F_WindowSetCursor, 1},
        {"window_get_cursor", F_WindowGetCursor, 0},
        {"window_set_color", F_WindowSetColour, 1},
        {"window_set_colour", F_WindowSetColour, 1},
        {"window_get_color", F_WindowGetColour, 0},
        {"window_get_colour", F_WindowGetColour, 0},
        {"window_enable_borderless_fullscreen", F_WindowEnableBorderlessFullscreen, 1},
        {"window_get_borderless_fullscreen", F_WindowGetBorderlessFullscreen, 0},
        {"window_set_min_width", F_WindowSetMinWidth, 1},
        {"window_set_max_width", F_WindowSetMaxWidth, 1},
        {"window_set_min_height", F_WindowSetMinHeight, 1},
        {"window_set_max_height", F_WindowSetMaxHeight, 1},
        {"window_set_position", F_WindowSetPosition, 2},
        {"window_set_size", F_WindowSetSize, 2},
        {"window_set_rectangle", F_WindowSetRectangle, 4},
        {"window_center", F_WindowCenter, 0},
        {"window_default", F_NoEffect, 0},
        {"window_get_x", F_WindowGetX, 0},
        {"window_get_y", F_WindowGetY, 0},
        {"window_get_width", F_WindowGetWidth, 0},
        {"window_get_height", F_WindowGetHeight, 0},
        {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
        {"window_minimise", F_WindowMinimise, 0},
        {"window_minimize", F_WindowMinimise, 0},
        {"window_restore", F_WindowRestore, 0},
        {"window_mouse_get_x", F_WindowMouseGetX, 0},
        {"window_mouse_get_y", F_WindowMouseGetY, 0},
        {"window_mouse_set", F_WindowMouseSet, 2},
        {"window_mouse_set_locked", F_WindowMouseSetLocked, 1},
        {"window_mouse_get_locked", F_WindowMouseGetLocked, 0},
        {"window_mouse_get_delta_x", F_WindowMouseGetDeltaX, 0},
        {"window_mouse_get_delta_y", F_WindowMouseGetDeltaY, 0},
        {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
        {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
        {"window_view_mouse_set", F_NoEffect, 3},
        {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
        {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
        {"window_views_mouse_set", F_NoEffect, 2},
    };
    AddRows(kRows);
}

// Most functions here appear in two rows, color first and colour straight after, so a pair takes
// neighbouring places. The alpha setter and getter have one spelling and one row. In all, 24 rows
// lead to 13 functions.
void RegisterColours() {
    // When adding a function with the word in its name, add both spellings with the same function
    // and count, or scripts using the other spelling will not find it.
    static const Row kRows[] = {
        {"draw_set_color", F_DrawSetColour, 1},
        {"draw_set_colour", F_DrawSetColour, 1},
        {"draw_set_alpha", F_DrawSetAlpha, 1},
        {"draw_get_color", F_DrawGetColour, 0},
        {"draw_get_colour", F_DrawGetColour, 0},
        {"draw_get_alpha", F_DrawGetAlpha, 0},
        {"make_color_rgb", F_MakeColourRGB, 3},
        {"make_colour_rgb", F_MakeColourRGB, 3},
        {"make_color_hsv", F_MakeColourHSV, 3},
        {"make_colour_hsv", F_MakeColourHSV, 3},
        {"color_get_red", F_ColourGetRed, 1},
        {"colour_get_red", F_ColourGetRed, 1},
        {"color_get_green", F_ColourGetGreen, 1},
        {"colour_get_green", F_ColourGetGreen, 1},
        {"color_get_blue", F_ColourGetBlue, 1},
        {"colour_get_blue", F_ColourGetBlue, 1},
        {"color_get_hue", F_ColourGetHue, 1},
        {"colour_get_hue", F_ColourGetHue, 1},
        {"color_get_saturation", F_ColourGetSaturation, 1},
        {"colour_get_saturation", F_ColourGetSaturation, 1},
        {"color_get_value", F_ColourGetValue, 1},
        {"colour_get_value", F_ColourGetValue, 1},
        {"merge_color", F_MergeColour, 3},
        {"merge_colour", F_MergeColour, 3},
    };
    AddRows(kRows);
}

// The whole screen takes one argument and a part takes four more. The surface versions,
// surface_save and surface_save_part, need one further argument each and sit in
// RegisterSurfaceDrawing, a much later run.
void RegisterScreenSave() {
    static const Row kRows[] = {
        {"screen_save", F_ScreenSave, 1},
        {"screen_save_part", F_ScreenSavePart, 5},
    };
    AddRows(kRows);
}

// Creation, size, format, target and depth functions for surfaces. Drawing, saving and copying
// them is a separate table, which runs directly after this one.
void RegisterSurfaces() {
    // surface_create and surface_set_target carry -1 while their _ext forms have fixed counts of 3
    // and 2, so the two forms cannot share a row layout.
    static const Row kRows[] = {
        {"surface_create", F_SurfaceCreate, -1},
        {"surface_create_ext", F_SurfaceCreateExt, 3},
        {"surface_format_is_supported", F_SurfaceFormatIsSupported, 1},
        {"surface_get_format", F_SurfaceGetFormat, 1},
        {"surface_resize", F_SurfaceResize, 3},
        {"surface_free", F_SurfaceFree, 1},
        {"surface_exists", F_SurfaceExists, 1},
        {"surface_get_width", F_SurfaceGetWidth, 1},
        {"surface_get_height", F_SurfaceGetHeight, 1},
        {"surface_get_texture", F_SurfaceGetTexture, 1},
        {"surface_get_texture_depth", F_SurfaceGetTextureDepth, 1},
        {"surface_get_target", F_SurfaceGetTarget, 0},
        {"surface_get_target_depth", F_SurfaceGetTargetDepth, 0},
        {"surface_set_target", F_SurfaceSetTarget, -1},
        {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
        {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
        {"surface_reset_target", F_SurfaceResetTarget, 0},
        {"surface_depth_disable", F_SurfaceDepthDisable, 1},
        {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
        {"surface_has_depth", F_SurfaceHasDepth, 1},
    };
    AddRows(kRows);
}

// The draw_surface rows mirror the draw_sprite rows in RegisterSprites with one argument fewer, as
// a surface has no sub-image to choose: 3 against 4 for the plain form, 8 against 9 for _ext, 15
// against 16 for _general. This gives a quick check on a count when either table changes.
void RegisterSurfaceDrawing() {
    static const Row kRows[] = {
        {"draw_surface", F_DrawSurface, 3},
        {"draw_surface_ext", F_DrawSurfaceExt, 8},
        {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
        {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
        {"draw_surface_part", F_DrawSurfacePart, 7},
        {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
        {"draw_surface_general", F_DrawSurfaceGeneral, 15},
        {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
        {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
        {"surface_save", F_SurfaceSave, 2},
        {"surface_save_part", F_SurfaceSavePart, 6},
        {"surface_getpixel", F_SurfaceGetPixel, 3},
        {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
        {"surface_copy", F_SurfaceCopy, 4},
        {"surface_copy_part", F_SurfaceCopyPart, 8},
    };
    AddRows(kRows);
}

// These two read from the current drawing target and take a position alone. The surface_getpixel
// pair takes one argument more, for the surface, and is registered with the surface drawing
// functions.
void RegisterGetPixel() {
    static const Row kRows[] = {
        {"draw_getpixel", F_DrawGetPixel, 2},
        {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
    };
    AddRows(kRows);
}

// Plain shapes and clears come first, then the coloured forms in pairs of spellings. The two
// halves hold 18 rows each, but they do not match one to one: clears, arrow, button, healthbar and
// path have no coloured row.
void RegisterShapes() {
    // A coloured form adds an argument for each colour it takes. draw_line goes from 4 to 6 for
    // its two ends, draw_triangle from 7 to 10 for its three corners and draw_rectangle from 5 to
    // 9 for its four.
    static const Row kRows[] = {
        {"draw_clear", F_DrawClear, 1},
        {"draw_clear_alpha", F_DrawClearAlpha, 2},
        {"draw_clear_depth", F_DrawClearDepth, 1},
        {"draw_clear_stencil", F_DrawClearStencil, 1},
        {"draw_clear_ext", F_DrawClearExt, -1},
        {"draw_point", F_DrawPoint, 2},
        {"draw_line", F_DrawLine, 4},
        {"draw_line_width", F_DrawLineWidth, 5},
        {"draw_rectangle", F_DrawRectangle, 5},
        {"draw_roundrect", F_DrawRoundRect, 5},
        {"draw_roundrect_ext", F_DrawRoundRectExt, 5},
        {"draw_triangle", F_DrawTriangle, 7},
        {"draw_circle", F_DrawCircle, 4},
        {"draw_ellipse", F_DrawEllipse, 5},
        {"draw_arrow", F_DrawArrow, 5},
        {"draw_button", F_DrawButton, 5},
        {"draw_healthbar", F_DrawHealthbar, 11},
        {"draw_path", F_DrawPath, 4},
        {"draw_point_color", F_DrawPointColour, 3},
        {"draw_point_colour", F_DrawPointColour, 3},
        {"draw_line_color", F_DrawLineColour, 6},
        {"draw_line_colour", F_DrawLineColour, 6},
        {"draw_line_width_color", F_DrawLineWidthColour, 7},
        {"draw_line_width_colour", F_DrawLineWidthColour, 7},
        {"draw_rectangle_color", F_DrawRectangleColour, 9},
        {"draw_rectangle_colour", F_DrawRectangleColour, 9},
        {"draw_roundrect_color", F_DrawRoundRectColour, 7},
        {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
        {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 7},
        {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 7},
        {"draw_triangle_color", F_DrawTriangleColour, 10},
        {"draw_triangle_colour", F_DrawTriangleColour, 10},
        {"draw_circle_color", F_DrawCircleColour, 6},
        {"draw_circle_colour", F_DrawCircleColour, 6},
        {"draw_ellipse_color", F_DrawEllipseColour, 7},
        {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    };
    AddRows(kRows);
}

// The vertex counts build up from the plain form: 2 for a position, 2 more for a colour with
// alpha, 2 more for texture coordinates. draw_vertex_color and draw_vertex_texture therefore both
// take 4, and the form with everything takes 6.
void RegisterPrimitives() {
    static const Row kRows[] = {
        {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
        {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
        {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
        {"draw_vertex", F_DrawVertex, 2},
        {"draw_vertex_color", F_DrawVertexColour, 4},
        {"draw_vertex_colour", F_DrawVertexColour, 4},
        {"draw_vertex_texture", F_DrawVertexTexture, 4},
        {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
        {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
    };
    AddRows(kRows);
}

// Here the getter comes before the setter, unlike the draw colour and alpha rows. Swapping them
// for the sake of looks would swap their ids.
void RegisterCirclePrecision() {
    static const Row kRows[] = {
        {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0},
        {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    };
    AddRows(kRows);
}

// Texture and sprite-information queries.
void RegisterSpriteUVs() {
    // A table of one row, kept apart because the font queries are registered between it and
    // RegisterSpriteInfo. Merging the two tables would change the ids of everything in between.
    static const Row kRows[] = {{"sprite_get_uvs", F_SpriteGetUVs, 2}};
    AddRows(kRows);
}

// Runs after the font queries and before the font texture functions, so it can be joined to
// neither RegisterSpriteUVs nor RegisterTextures without moving ids.
void RegisterSpriteInfo() {
    static const Row kRows[] = {
        {"sprite_get_texture", F_SpriteGetTexture, 2},
        {"sprite_get_info", F_SpriteGetInfo, 1},
        {"sprite_get_convex_hull", F_SpriteGetConvexHull, -1},
    };
    AddRows(kRows);
}

void RegisterTextures() {
    // Two rows share a source line, and the order runs left to right before going down:
    // texture_get_width, texture_get_height, texture_preload and so on. Reformatting to one row a
    // line is harmless as long as that order is kept.
    static const Row kRows[] = {
        {"texture_get_width", F_TextureGetWidth, 1},       {"texture_get_height", F_TextureGetHeight, 1},
        {"texture_preload", F_TexturePreload, 1},          {"texture_set_priority", F_TextureSetPriority, 2},
        {"texture_global_scale", F_TextureGlobalScale, 1}, {"texture_get_uvs", F_TextureGetUVs, 1},
        {"texturegroup_add", F_TextureGroupAdd, 3},        {"texturegroup_delete", F_TextureGroupDelete, 1},
    };
    AddRows(kRows);
}

// draw_self takes no arguments, as it draws the calling instance; the other rows start with a
// sprite and a sub-image. That shared start accounts for the one argument by which they exceed the
// matching surface rows.
void RegisterSprites() {
    static const Row kRows[] = {
        {"draw_self", F_DrawSelf, 0},
        {"draw_sprite", F_DrawSprite, 4},
        {"draw_sprite_ext", F_DrawSpriteExt, 9},
        {"draw_sprite_pos", F_DrawSpritePos, 11},
        {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
        {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
        {"draw_sprite_part", F_DrawSpritePart, 8},
        {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
        {"draw_sprite_general", F_DrawSpriteGeneral, 16},
        {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
        {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    };
    AddRows(kRows);
}

// A single row with its own function so that it can stand between the sprite and surface runs.
void RegisterCornerId() {
    static const Row kRows[] = {{"shader_enable_corner_id", F_ShaderEnableCornerId, 1}};
    AddRows(kRows);
}

// Skeleton animation.
void RegisterPeriphery() {
    // Covers more than skeletons: the closing rows hold the anti-aliasing settings for SWF and SVG
    // and the vector sprite cache. Pairs of spellings stand the other way round from the tables
    // above, colour before color, and have to stay so to keep their ids. Some functions serve rows
    // with different counts: F_SkeletonAnimationGet with 0 and 1, F_SkeletonAttachmentCreate and
    // F_SkeletonAttachmentReplace with 8 and 10. A change to one of these must hold for both
    // counts.
    static const Row kRows[] = {
        {"skeleton_animation_set", F_SkeletonAnimationSet, 1},
        {"skeleton_animation_get", F_SkeletonAnimationGet, 0},
        {"skeleton_animation_mix", F_SkeletonAnimationMix, 3},
        {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2},
        {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1},
        {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1},
        {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1},
        {"skeleton_animation_clear", F_SkeletonAnimationClear, 1},
        {"skeleton_skin_set", F_SkeletonSkinSet, 2},
        {"skeleton_skin_get", F_SkeletonSkinGet, 2},
        {"skeleton_skin_create", F_SkeletonSkinCreate, 2},
        {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2},
        {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2},
        {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 8},
        {"skeleton_attachment_create_colour", F_SkeletonAttachmentCreate, 10},
        {"skeleton_attachment_create_color", F_SkeletonAttachmentCreate, 10},
        {"skeleton_attachment_replace", F_SkeletonAttachmentReplace, 8},
        {"skeleton_attachment_replace_colour", F_SkeletonAttachmentReplace, 10},
        {"skeleton_attachment_replace_color", F_SkeletonAttachmentReplace, 10},
        {"skeleton_attachment_destroy", F_SkeletonAttachmentDestroy, 1},
        {"skeleton_attachment_exists", F_SkeletonAttachmentExists, 1},
        {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1},
        {"skeleton_bone_data_get", F_SkeletonBoneDataGet, 2},
        {"skeleton_bone_data_set", F_SkeletonBoneDataSet, 2},
        {"skeleton_bone_state_get", F_SkeletonBoneStateGet, 2},
        {"skeleton_bone_state_set", F_SkeletonBoneStateSet, 2},
        {"draw_skeleton", F_DrawSkeleton, 11},
        {"draw_skeleton_time", F_DrawSkeletonTime, 11},
        {"draw_skeleton_instance", F_DrawSkeletonInstance, 4},
        {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
        {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendmodes, 1},
        {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendmodes, 0},
        {"draw_enable_skeleton_blend_override", F_DrawEnableSkeletonBlendOverride, 1},
        {"draw_get_enable_skeleton_blend_override", F_DrawGetEnableSkeletonBlendOverride, 0},
        {"skeleton_animation_list", F_SkeletonAnimationList, 2},
        {"skeleton_skin_list", F_SkeletonSkinList, 2},
        {"skeleton_bone_list", F_SkeletonBoneList, 2},
        {"skeleton_slot_list", F_SkeletonSlotList, 2},
        {"skeleton_slot_data", F_SkeletonSlotData, 2},
        {"skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1},
        {"skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3},
        {"skeleton_slot_color_set", F_SkeletonSlotColourSet, 3},
        {"skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1},
        {"skeleton_slot_color_get", F_SkeletonSlotColourGet, 1},
        {"skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1},
        {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1},
        {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2},
        {"skeleton_animation_is_looping", F_SkeletonAnimationIsLooping, 1},
        {"skeleton_animation_is_finished", F_SkeletonAnimationIsFinished, 1},
        {"skeleton_animation_get_position", F_SkeletonAnimationGetPosition, 1},
        {"skeleton_animation_set_position", F_SkeletonAnimationSetPosition, 2},
        {"skeleton_animation_get_event_frames", F_SkeletonAnimationGetEventFrames, 2},
        {"skeleton_get_minmax", F_SkeletonGetMinMax, 0},
        {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0},
        {"skeleton_get_bounds", F_SkeletonGetBounds, 1},
        {"skeleton_find_slot", F_SkeletonFindSlot, 3},
        {"draw_enable_swf_aa", F_DrawEnableSwfAa, 1},
        {"draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1},
        {"draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0},
        {"draw_enable_svg_aa", F_DrawEnableSvgAa, 1},
        {"draw_set_svg_aa_level", F_DrawSetSvgAaLevel, 1},
        {"draw_get_svg_aa_level", F_DrawGetSvgAaLevel, 0},
        {"vector_sprite_cache_limit", F_VectorSpriteCacheLimit, 1},
        {"vector_sprite_cache_prune_fraction", F_VectorSpriteCachePruneFraction, 1},
        {"vector_sprite_cache_prune_age", F_VectorSpriteCachePruneAge, 1},
        {"vector_sprite_cache_get_limit", F_VectorSpriteCacheGetLimit, 0},
        {"vector_sprite_cache_get_prune_fraction", F_VectorSpriteCacheGetPruneFraction, 0},
        {"vector_sprite_cache_get_prune_age", F_VectorSpriteCacheGetPruneAge, 0},
        {"vector_sprite_cache_get_used", F_VectorSpriteCacheGetUsed, 0},
        {"vector_sprite_cache_get_max_used", F_VectorSpriteCacheGetMaxUsed, 0},
        {"vector_sprite_cache_get_oldest_entry_age", F_VectorSpriteCacheGetOldestEntryAge, 0},
    };
    // These rows go in before the overlay's own registrar is called, so the overlay's names follow
    // the whole table.
    AddRows(kRows);
    // The debug overlay's controls and input queries.
    Function_DebugOverlay_Register();
}
} // namespace

// Runs all the tables in order. Besides registering, it sets the draw colour and alpha, so a call
// while scripts are running would also overwrite the colour they had chosen.
void Function_Graphics_Register() {
    // 1. Display and window queries.
    RegisterDisplay();
    // 2. Saving the screen, pixel reads, the draw state and colours (the colour word starts white and opaque),
    // shapes and clears, circle precision, primitives.
    RegisterScreenSave();
    // Kept apart from the surface pixel reads, which come much later in the sequence. Moving these
    // two rows next to them would shift the runs in between.
    RegisterGetPixel();
    // White has all three channels at 255, so the value reads the same whichever end red is stored
    // at. This call and the next register nothing and so leave the ids alone.
    Draw_SetColour(0xFFFFFFu);
    // Alpha is set by its own call, as a fraction where 1 is opaque; the colour value above
    // carries just its three channels.
    Draw_SetAlpha(1.0f);
    RegisterColours();
    RegisterShapes();
    // Stands between the shapes and the primitives, which is why its two rows are not simply part
    // of the shapes table.
    RegisterCirclePrecision();
    RegisterPrimitives();
    // 3. Sprite UVs, font queries, sprite information, the font texture and SDF settings.
    RegisterSpriteUVs();
    // The text functions are split over four registrars so that their runs can fall between the
    // sprite and texture ones here. Calling the four together would be tidier but would give
    // different ids.
    Function_Text_RegisterFontQueries();
    RegisterSpriteInfo();
    Function_Text_RegisterFontTexture();
    // Follows the font texture run and closes this group; the remaining text registrar waits until
    // the textures are in.
    Function_Text_RegisterSDF();
    // 4. Textures and texture groups.
    RegisterTextures();
    // 5. Text.
    Function_Text_RegisterText();
    // 6. Sprites, corner ids, surfaces and their drawing.
    RegisterSprites();
    // Has to stay between the sprite and surface runs. Placed before RegisterSprites, it would
    // move all the sprite drawing ids up by one.
    RegisterCornerId();
    RegisterSurfaces();
    // Directly follows the surface management rows, so the two tables form one unbroken run of
    // surface names.
    RegisterSurfaceDrawing();
    // 7. Skeletons, vector sprites and the debug overlay.
    RegisterPeriphery();
}
