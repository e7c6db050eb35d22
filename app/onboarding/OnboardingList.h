// The scripts and object events of the student wizard, printing, the icon toolbar and the menu bar,
// as rows of the planner's manifest (kept apart so that these lists grow without touching the
// planner's).
#pragma once

#define APP_ONBOARDING_SCRIPTS(X)

#define APP_ONBOARDING_EVENTS(X)                                                                                       \
    X(ob_student_wizard, Create, 0)                                                                                    \
    X(ob_student_wizard, Destroy, 0)                                                                                   \
    X(ob_student_wizard, Step, 0)                                                                                      \
    X(ob_student_wizard, Other, 21)                                                                                    \
    X(ob_student_wizard, Other, 60)                                                                                    \
    X(ob_student_wizard, Draw, 0)
