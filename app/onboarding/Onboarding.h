// What the wizard, the print preview and the two toolbars share: the built-ins and fields only
// they name, the data file's resources they draw with, and the window-page steps both bars run.
#pragma once

#include "app/Planner.h"

namespace app::onboarding {
using qf::V;

namespace bi {
#define ONBOARDING_BUILTINS(X)                                                                                         \
    X(string_height)                                                                                                   \
    X(string_width)                                                                                                    \
    X(draw_set_font)                                                                                                   \
    X(draw_set_halign)                                                                                                 \
    X(draw_set_alpha)                                                                                                  \
    X(draw_text)                                                                                                       \
    X(draw_sprite_ext)                                                                                                 \
    X(draw_sprite_stretched)                                                                                           \
    X(draw_sprite_stretched_ext)                                                                                       \
    X(draw_clear)                                                                                                      \
    X(draw_clear_alpha)                                                                                                \
    X(draw_surface)                                                                                                    \
    X(draw_surface_stretched)                                                                                          \
    X(draw_surface_ext)                                                                                                \
    X(gpu_set_colorwriteenable)                                                                                        \
    X(merge_colour)                                                                                                    \
    X(make_color_hsv)                                                                                                  \
    X(color_get_hue)                                                                                                   \
    X(sprite_exists)                                                                                                   \
    X(sprite_delete)                                                                                                   \
    X(surface_create)                                                                                                  \
    X(surface_exists)                                                                                                  \
    X(surface_free)                                                                                                    \
    X(surface_set_target)                                                                                              \
    X(surface_reset_target)                                                                                            \
    X(surface_get_width)                                                                                               \
    X(surface_get_height)                                                                                              \
    X(surface_save)                                                                                                    \
    X(buffer_create)                                                                                                   \
    X(buffer_exists)                                                                                                   \
    X(buffer_get_surface)                                                                                              \
    X(asset_get_index)                                                                                                 \
    X(shader_set)                                                                                                      \
    X(shader_reset)
#define ONBOARDING_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
ONBOARDING_BUILTINS(ONBOARDING_DECLARE_BUILTIN)
#undef ONBOARDING_DECLARE_BUILTIN
} // namespace bi

namespace v {
#define ONBOARDING_VARS(X)                                                                                             \
    X(border)                                                                                                          \
    X(w_message)                                                                                                       \
    X(options)                                                                                                         \
    X(options_index)                                                                                                   \
    X(previous_id)                                                                                                     \
    X(next_id)                                                                                                         \
    X(color_id)                                                                                                        \
    X(name_id)                                                                                                         \
    X(save_surface)                                                                                                    \
    X(content_y)                                                                                                       \
    X(accent_opened)                                                                                                   \
    X(menu_name)                                                                                                       \
    X(menu_x)                                                                                                          \
    X(selected)                                                                                                        \
    X(selected_2)                                                                                                      \
    X(hover_opened)                                                                                                    \
    X(print_id)                                                                                                        \
    X(print_surface)                                                                                                   \
    X(print_surface_modified)                                                                                          \
    X(print_surface_buffer)                                                                                            \
    X(print_surface_buffer_w)                                                                                          \
    X(print_surface_buffer_h)                                                                                          \
    X(resizable)                                                                                                       \
    X(temp_list_of_ccs_ordered)                                                                                        \
    X(working_directory)
#define ONBOARDING_DECLARE_VAR(n) extern qf::Var n;
ONBOARDING_VARS(ONBOARDING_DECLARE_VAR)
#undef ONBOARDING_DECLARE_VAR
} // namespace v


// The data file's resources: the wizard's heading and text fonts, its pictures, the print filter.
inline constexpr int kFontHeading = 18, kFontText = 19;
inline constexpr int kSpriteDefaultPicture = 2, kSpriteFrame = 6, kSpriteBadge = 10, kSpriteSpinner = 14;
inline constexpr const char* kShaderPrintFilter = "sh_print_filter";
// Silver: the icon bar's separator, the dropdown's outline and its hovered row.
inline constexpr int kSilver = 12632256;

// The steps both bars take to open a page of the settings window in an overlay room: the window's
// colour and title on the controller, the courses saved, then the capture and the room change.
void OpenWindowPage(const qf::Ctx& c, const char* title, int room);
// The side panel's list for the settings window: none in the dashboard room.
void StoreCalendarList(const qf::Ctx& c);
// The controller's dashboard or view capture with its size, or undefined while there is none (no
// print yet, a print from another room, or a capture with a side below one pixel).
V CaptureBuffer(const qf::Ctx& c, double& w, double& h);
// The capture deleted and the controller's fields emptied: the preview that showed it has gone, and
// only a new print makes another (a window-sized buffer kept for nothing otherwise).
void ClearCapture(const qf::Ctx& c);
// Whether a question or statement dialog is open (the bars ignore presses meanwhile).
bool DialogOpen(const qf::Ctx& c);
} // namespace app::onboarding
