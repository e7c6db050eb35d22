// Courses and grades until they are built: the publish button's refresh does nothing.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_publish_course_button_update) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}
