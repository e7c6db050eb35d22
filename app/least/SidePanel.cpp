// The side panel until it is built: its rebuild does nothing.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_calendar_course_selector, Other, 11) {
    qf::Event s(__func__, self, other);
}
