// The object events of the sliders, the video frame, the time picker and the skew editor, as rows of the planner's
// manifest (kept apart so that this list grows without touching the others).
#pragma once

// Each row gives an object, an event type and an event number, and expands to whatever the
// including code passes as X, so the object names need to be in scope only there. In GameMaker's
// numbering, Mouse 50, 53 and 56 are the global left button held, pressed and released; they fire
// wherever the pointer is, so a handler must test the position itself. Other 10 is user event 0,
// which makes 21 to 25 user events 11 to 15: `event_user(s, 12)` runs Other 22. Draw 73 comes
// after the ordinary draw events, so the time picker's second pass lies over them.
#define APP_CO_EVENTS(X)                                                                                               \
    X(ob_slider_big, Create, 0)                                                                                        \
    X(ob_slider_big, Mouse, 50)                                                                                        \
    X(ob_slider_big, Mouse, 53)                                                                                        \
    X(ob_slider_big, Mouse, 56)                                                                                        \
    X(ob_slider_big, Draw, 0)                                                                                          \
    X(ob_slider_normal, Create, 0)                                                                                     \
    X(ob_slider_normal, Mouse, 50)                                                                                     \
    X(ob_slider_normal, Mouse, 53)                                                                                     \
    X(ob_slider_normal, Mouse, 56)                                                                                     \
    X(ob_slider_normal, Draw, 0)                                                                                       \
    X(ob_video, Create, 0)                                                                                             \
    X(ob_video, Destroy, 0)                                                                                            \
    X(ob_video, Draw, 0)                                                                                               \
    X(ob_time_picker, Create, 0)                                                                                       \
    X(ob_time_picker, Destroy, 0)                                                                                      \
    X(ob_time_picker, Mouse, 53)                                                                                       \
    X(ob_time_picker, Other, 21)                                                                                       \
    X(ob_time_picker, Other, 23)                                                                                       \
    X(ob_time_picker, Other, 24)                                                                                       \
    X(ob_time_picker, Other, 25)                                                                                       \
    X(ob_time_picker, Draw, 0)                                                                                         \
    X(ob_time_picker, Draw, 73)                                                                                        \
    X(ob_path, Create, 0)                                                                                              \
    X(ob_path, Destroy, 0)                                                                                             \
    X(ob_path, Mouse, 53)                                                                                              \
    X(ob_path, Mouse, 50)                                                                                              \
    X(ob_path, Mouse, 56)                                                                                              \
    X(ob_path, Other, 10)                                                                                              \
    X(ob_path, Other, 22)                                                                                              \
    X(ob_path, Draw, 0)
