// The scripts and object events of courses, grades and the course editor, as rows of the
// planner's manifest (kept apart so that these lists grow without touching the planner's).
#pragma once

#define APP_COURSES_SCRIPTS(X)                                                                                         \
    X(sc_sequential)                                                                                                   \
    X(sc_grade_letter)
