// Least form of a side-panel entry's settings pop-up (until the side panel is built): the ids of
// its widgets, none made yet.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_calendar_course_selector_settings, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::ob_color_picker_id) = -4;
    M(s, v::ob_checkbox_id) = -4;
    M(s, v::ob_edit_id) = -4;
    M(s, v::ob_delete_id) = -4;
}
