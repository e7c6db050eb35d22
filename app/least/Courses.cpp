// Courses and grades until they are built: the view switcher as a record, and the publish
// button's refresh does nothing.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_publish_course_button_update) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_EVENT(ob_view_picker, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::selection) = 0;
    M(s, v::selection_was) = 0;
}

QF_EVENT(ob_view_picker, Other, 11) {
    qf::Event s(__func__, self, other);
}
