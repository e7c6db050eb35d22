// The month view's events in the manifest. Kept apart from the other areas' lists so that the
// month view's files grow it without touching theirs.
#pragma once

#define APP_MONTH_EVENTS(X)                                                                                            \
    X(ob_month, Create, 0)                                                                                             \
    X(ob_month, Destroy, 0)                                                                                            \
    X(ob_month, CleanUp, 0)                                                                                            \
    X(ob_month, Step, 0)                                                                                               \
    X(ob_month, Alarm, 9)                                                                                              \
    X(ob_month, Alarm, 10)                                                                                             \
    X(ob_month, Mouse, 60)                                                                                             \
    X(ob_month, Mouse, 61)                                                                                             \
    X(ob_month, Draw, 72)                                                                                              \
    X(ob_month, Draw, 0)
