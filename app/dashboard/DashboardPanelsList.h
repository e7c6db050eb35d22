// The events of the dashboard's controller, its scrolling panels, the catch-up rows and the
// celebrations, as rows of the planner's manifest (kept apart so that these lists grow without
// touching the planner's).
#pragma once

// Lists which events exist for the dashboard controller, the scrolling surface, the catch-up rows
// and six celebration objects, as triples of object, event type and event number. The numbers
// follow GameMaker: Alarm takes the alarm's slot, Other 10 is user event 0, Draw 72 is Draw Begin
// and Draw 73 is Draw End. Draw Begin runs for the instances before the normal Draw, and Draw End
// after it, so moving a handler between these numbers changes what it paints over. The
// celebrations share Create, Destroy, Alarm 0 and Draw 73, while types 2, 3 and 4 add Alarm 1 and
// type 1 adds Step.
#define APP_DASH_PANELS_EVENTS(X)                                                                                      \
    X(ob_dashboard, Create, 0)                                                                                         \
    X(ob_dashboard, Step, 0)                                                                                           \
    X(ob_dashboard, Other, 10)                                                                                         \
    X(ob_dashboard, Draw, 0)                                                                                           \
    X(ob_dashboard, Draw, 73)                                                                                          \
    X(ob_surface_scrollable, Create, 0)                                                                                \
    X(ob_surface_scrollable, Destroy, 0)                                                                               \
    X(ob_surface_scrollable, Alarm, 0)                                                                                 \
    X(ob_surface_scrollable, Draw, 72)                                                                                 \
    X(ob_surface_scrollable, Draw, 73)                                                                                 \
    X(ob_get_back_on_track_course_event, Create, 0)                                                                    \
    X(ob_get_back_on_track_course_event, Destroy, 0)                                                                   \
    X(ob_get_back_on_track_course_event, Other, 10)                                                                    \
    X(ob_get_back_on_track_course_event, Draw, 72)                                                                     \
    X(ob_gamify_type_1, Create, 0)                                                                                     \
    X(ob_gamify_type_1, Destroy, 0)                                                                                    \
    X(ob_gamify_type_1, Alarm, 0)                                                                                      \
    X(ob_gamify_type_1, Step, 0)                                                                                       \
    X(ob_gamify_type_1, Draw, 73)                                                                                      \
    X(ob_gamify_type_2, Create, 0)                                                                                     \
    X(ob_gamify_type_2, Destroy, 0)                                                                                    \
    X(ob_gamify_type_2, Alarm, 0)                                                                                      \
    X(ob_gamify_type_2, Alarm, 1)                                                                                      \
    X(ob_gamify_type_2, Draw, 73)                                                                                      \
    X(ob_gamify_type_3, Create, 0)                                                                                     \
    X(ob_gamify_type_3, Destroy, 0)                                                                                    \
    X(ob_gamify_type_3, Alarm, 0)                                                                                      \
    X(ob_gamify_type_3, Alarm, 1)                                                                                      \
    X(ob_gamify_type_3, Draw, 73)                                                                                      \
    X(ob_gamify_type_4, Create, 0)                                                                                     \
    X(ob_gamify_type_4, Destroy, 0)                                                                                    \
    X(ob_gamify_type_4, Alarm, 0)                                                                                      \
    X(ob_gamify_type_4, Alarm, 1)                                                                                      \
    X(ob_gamify_type_4, Draw, 73)                                                                                      \
    X(ob_gamify_type_5, Create, 0)                                                                                     \
    X(ob_gamify_type_5, Destroy, 0)                                                                                    \
    X(ob_gamify_type_5, Alarm, 0)                                                                                      \
    X(ob_gamify_type_5, Draw, 73)                                                                                      \
    X(ob_gamify_type_6, Create, 0)                                                                                     \
    X(ob_gamify_type_6, Destroy, 0)                                                                                    \
    X(ob_gamify_type_6, Alarm, 0)                                                                                      \
    X(ob_gamify_type_6, Draw, 73)
