// Least form of a catch-up row (until the catch-up page is built): its task list, an empty text, no
// surface yet, and a layout (user event 0) that puts the task list under the title band.
#include "app/least/Widgets.h"
#include "app/scheduler/Scheduler.h"

using namespace app;

QF_EVENT(ob_get_back_on_track_course_event, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    M(s, v::h_old) = 0;
    V line = qf::NewArray(), first = qf::NewArray();
    qf::SetIndex(first, 0, "");
    qf::SetIndex(first, 1, 0);
    qf::SetIndex(line, 0, first);
    M(s, v::line) = line;
    M(s, v::surface) = -1;
    M(s, v::tasks_id) = bi::instance_create_layer(s, 0, 0, "la_10", ob_course_event_details_list_of_tasks);
}

QF_EVENT(ob_get_back_on_track_course_event, Other, 10) {
    qf::Event s(__func__, self, other);
    V tasks = M(s, v::tasks_id);
    if (!bi::instance_exists(s, tasks).truthy()) return;
    SetOf(tasks, v::x, M(s, v::x));
    SetOf(tasks, v::y, M(s, v::y) + G(v::height_mid));
}
