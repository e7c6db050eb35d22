// The Generate and Import pages' panels as rows of the planner's manifest: the assignment
// generator, its preview, the course library browser and the imported course preview.
#pragma once

// Names the events of four panel objects as triples of object, event type and event number. User
// event n is Other 10 + n, so event_user with 0 reaches Other 10, which all four have, and Other
// 21 is user event 11. The assignment generator uses Step 2, the End Step, which runs after the
// instances' normal Step, where the other three do their step work. The generator and the course
// preview draw in Draw Begin and Draw End (72 and 73), while the generator's preview and the data
// viewer use the normal Draw, which falls between those two.
#define APP_GEN_EVENTS(X)                                                                                              \
    X(ob_assignment_generator, Create, 0)                                                                              \
    X(ob_assignment_generator, Destroy, 0)                                                                             \
    X(ob_assignment_generator, Alarm, 0)                                                                               \
    X(ob_assignment_generator, Step, 2)                                                                                \
    X(ob_assignment_generator, Other, 10)                                                                              \
    X(ob_assignment_generator, Other, 11)                                                                              \
    X(ob_assignment_generator, Other, 12)                                                                              \
    X(ob_assignment_generator, Draw, 72)                                                                               \
    X(ob_assignment_generator, Draw, 73)                                                                               \
    X(ob_assignment_generator_preview, Create, 0)                                                                      \
    X(ob_assignment_generator_preview, Destroy, 0)                                                                     \
    X(ob_assignment_generator_preview, Step, 0)                                                                        \
    X(ob_assignment_generator_preview, Other, 10)                                                                      \
    X(ob_assignment_generator_preview, Draw, 0)                                                                        \
    X(ob_data_viewer, Create, 0)                                                                                       \
    X(ob_data_viewer, Destroy, 0)                                                                                      \
    X(ob_data_viewer, Alarm, 0)                                                                                        \
    X(ob_data_viewer, Step, 0)                                                                                         \
    X(ob_data_viewer, Other, 10)                                                                                       \
    X(ob_data_viewer, Other, 11)                                                                                       \
    X(ob_data_viewer, Other, 21)                                                                                       \
    X(ob_data_viewer, Draw, 0)                                                                                         \
    X(ob_course_preview, Create, 0)                                                                                    \
    X(ob_course_preview, Destroy, 0)                                                                                   \
    X(ob_course_preview, Step, 0)                                                                                      \
    X(ob_course_preview, Other, 10)                                                                                    \
    X(ob_course_preview, Other, 21)                                                                                    \
    X(ob_course_preview, Other, 22)                                                                                    \
    X(ob_course_preview, Draw, 72)                                                                                     \
    X(ob_course_preview, Draw, 73)
