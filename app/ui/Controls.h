// The input controls' own lists: the built-ins and variables that the sliders, the video frame and
// the scrollbar's picture name and the other lists lack, kept apart so that they grow without
// touching the planner's, the kit's or the text fields'.
#pragma once

#include "app/Planner.h"

#define CO_BUILTINS(X)                                                                                                 \
    X(video_draw)                                                                                                      \
    X(video_close)                                                                                                     \
    X(draw_surface_stretched)                                                                                          \
    X(array_length)                                                                                                    \
    X(point_in_circle)                                                                                                 \
    X(point_direction)                                                                                                 \
    X(gpu_set_blendenable)

#define CO_VARS(X)                                                                                                     \
    X(min_value)                                                                                                       \
    X(max_value)                                                                                                       \
    X(show_percent_on_left)                                                                                            \
    X(color)                                                                                                           \
    X(w_min)                                                                                                           \
    X(h_min)                                                                                                           \
    X(h_gap)                                                                                                           \
    X(hour)                                                                                                            \
    X(minute)                                                                                                          \
    X(pm)                                                                                                              \
    X(pm_text)                                                                                                         \
    X(selected)                                                                                                        \
    X(modified)                                                                                                        \
    X(change_h)                                                                                                        \
    X(mouse_hour)                                                                                                      \
    X(mouse_minute)                                                                                                    \
    X(numbers)                                                                                                         \
    X(event_height_min)

namespace app::co {
namespace bi {
#define CO_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
CO_BUILTINS(CO_DECLARE_BUILTIN)
#undef CO_DECLARE_BUILTIN
} // namespace bi
namespace v {
#define CO_DECLARE_VAR(n) extern qf::Var n;
CO_VARS(CO_DECLARE_VAR)
#undef CO_DECLARE_VAR
} // namespace v

// The two sliders share their fields, press, drag and release; they differ in height and picture.
struct SliderLook {
    double rows;      // height in rows of `global.event_height_max`
    double lineWidth; // of the track
    double radius;    // of the knob
    bool big;         // the percentage in the button font, centred on the track
};
void SliderCreate(const qf::Ctx& c, const SliderLook& look);
void SliderPress(const qf::Ctx& c);
void SliderDrag(const qf::Ctx& c);
void SliderDraw(const qf::Ctx& c, const SliderLook& look);
} // namespace app::co
