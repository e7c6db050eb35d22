// The input controls' own lists: the built-ins and variables that the sliders, the video frame and
// the scrollbar's picture name and the other lists lack, kept apart so that they grow without
// touching the planner's, the kit's or the text fields'.
#pragma once

#include "app/Planner.h"

// Two X-macro lists name the runtime's functions and instance variables once each. They are
// expanded twice: below, into extern records in `app::co::bi` and `app::co::v`, and in
// ControlsShared.cpp, into the definitions, each built from its own name as a string. An entry
// added to a list therefore gets its declaration and its definition together. The slider functions
// serve both sizes of slider, with the differences passed in as a `SliderLook`, and `PathFill`
// turns a stored curve into the skew editor's grid and path.
#define CO_BUILTINS(X)                                                                                                 \
    X(video_draw)                                                                                                      \
    X(video_close)                                                                                                     \
    X(draw_surface_stretched)                                                                                          \
    X(array_length)                                                                                                    \
    X(point_in_circle)                                                                                                 \
    X(point_direction)                                                                                                 \
    X(gpu_set_blendenable)                                                                                             \
    X(path_add)                                                                                                        \
    X(path_set_kind)                                                                                                   \
    X(path_set_closed)                                                                                                 \
    X(path_set_precision)                                                                                              \
    X(path_clear_points)                                                                                               \
    X(path_add_point)                                                                                                  \
    X(path_get_number)                                                                                                 \
    X(path_get_point_x)                                                                                                \
    X(path_get_point_y)                                                                                                \
    X(path_get_x)                                                                                                      \
    X(path_get_y)                                                                                                      \
    X(path_delete)                                                                                                     \
    X(ds_grid_set)                                                                                                     \
    X(ds_grid_destroy)                                                                                                 \
    X(draw_path)                                                                                                       \
    X(draw_text_transformed)                                                                                           \
    X(draw_sprite_stretched_ext)

// The spelling of an entry is both the C++ identifier and, through `#n`, the string its record is
// built from, so renaming one here also changes the name handed to the runtime record. An entry
// must appear only once: a repeated extern declaration would compile, but the second definition in
// ControlsShared.cpp would not. Every line but the last needs its closing backslash, so appending
// an entry means adding one to the line before it.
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
    X(event_height_min)                                                                                                \
    X(points_max)                                                                                                      \
    X(points)                                                                                                          \
    X(path)                                                                                                            \
    X(radius)                                                                                                          \
    X(x_offset)                                                                                                        \
    X(y_offset)                                                                                                        \
    X(min_x)                                                                                                           \
    X(max_x)                                                                                                           \
    X(y_axis)                                                                                                          \
    X(x_axis_start)                                                                                                    \
    X(x_axis_middle)                                                                                                   \
    X(x_axis_end)                                                                                                      \
    X(x_axis_ticks)                                                                                                    \
    X(skew_h)                                                                                                          \
    X(start_pos_x)                                                                                                     \
    X(start_pos_y)                                                                                                     \
    X(surface_total_w)                                                                                                 \
    X(draw_x_offset)

namespace app::co {
namespace bi {
// Only a declaration, since this header may be included by many source files. Without `extern`
// each of them would define its own record and the link would fail on duplicate symbols; the
// single definition comes from ControlsShared.cpp.
#define CO_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
// One declaration per entry: `X(path_add)` becomes `extern qf::Builtin<> path_add;` here and
// `qf::Builtin<> path_add{"path_add"};` in ControlsShared.cpp. The helper macro is undefined
// straight afterwards so that it does not leak into the files that include this one.
CO_BUILTINS(CO_DECLARE_BUILTIN)
#undef CO_DECLARE_BUILTIN
} // namespace bi
namespace v {
// The variables have a namespace of their own beside `bi`, so a runtime function and an instance
// variable of the same name could both be listed without their records colliding.
#define CO_DECLARE_VAR(n) extern qf::Var n;
// `X(min_value)` becomes `extern qf::Var min_value;`, reached as `co::v::min_value`. The record
// stands for the name alone; it is one object for the whole program, not one per slider or picker.
CO_VARS(CO_DECLARE_VAR)
#undef CO_DECLARE_VAR
} // namespace v

// The two sliders share their fields, press, drag and release; they differ in height and picture.
struct SliderLook {
    // A factor, not pixels. `sc_fonts_set` sets `event_height_max` to the floored height of a
    // capital M in the main font, so a slider measured in rows grows with the chosen font size: at
    // an M of 20 pixels, 2 rows come to 40, and at 24 pixels to 48.
    double rows;      // height in rows of `global.event_height_max`
    double lineWidth; // of the track
    // A plain number carried in the look, separate from the `radius` entry of `CO_VARS`, which is
    // the record of an instance variable.
    double radius;    // of the knob
    // Set on its own: nothing in the struct derives it from `rows`, so a taller look does not
    // become the big one until this is set as well.
    bool big;         // the percentage in the button font, centred on the track
};
// Creation and drawing each receive the look as an argument, and nothing here ties the two calls
// together. The handlers of one slider object must pass equal values to both, or the height it is
// created with and the picture drawn for it would no longer match.
void SliderCreate(const qf::Ctx& c, const SliderLook& look);
// Takes no look, so one body serves both sizes, and whatever it needs to know about the slider has
// to be reached through `c`.
void SliderPress(const qf::Ctx& c);
// Also without a look, for the same reason as the press. It belongs to the held-button event,
// which comes again every step while the button stays down, so it has to stand being run many
// times for one press.
void SliderDrag(const qf::Ctx& c);
// Needs the look again because the line width, the knob and the placing of the percentage are
// arguments rather than something the draw can assume from the object.
void SliderDraw(const qf::Ctx& c, const SliderLook& look);

// Fills a skew editor's point grid from a stored curve (an array of [x, y] pairs), stretched to the
// editor's width, and rebuilds its path. A value that is no usable curve (not an array of at least
// two pairs of numbers with rising x and a last x above 0) gives the flat line from (0, 0) to
// (w, 0); of more than the grid's rows, the first pairs that fit are taken.
void PathFill(const qf::Ctx& c, const V& curve);
} // namespace app::co
