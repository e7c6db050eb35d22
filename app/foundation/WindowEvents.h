// The controller's events for room changes, the window and the toast, as rows of the manifest.
#pragma once

#define APP_WINDOW_EVENTS(X)                                                                                           \
    X(ob_persistent, Other, 5)                                                                                         \
    X(ob_persistent, Step, 2)                                                                                          \
    X(ob_persistent, Draw, 72)                                                                                         \
    X(ob_persistent, Draw, 73)                                                                                         \
    X(ob_persistent, Draw, 75)                                                                                         \
    X(ob_persistent, KeyPress, 122)
