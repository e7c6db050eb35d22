// Least form of the day view's course blocks (until the course items' views are built): a block's
// defaults, and the task list a completion block carries. Work blocks, its child object, take the
// same defaults.
#include "app/least/Widgets.h"
#include "app/scheduler/Scheduler.h"

using namespace app;

QF_EVENT(ob_day_course_event, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::start_date) = -1;
    M(s, v::course) = -4;
    M(s, v::course_item) = -1;
    M(s, v::item_occurence) = 0;
    M(s, v::time_weight) = 0;
    M(s, v::time_to_spend) = 0;
    M(s, v::title) = "";
    M(s, v::description) = "";
    M(s, v::draw_order) = 0;
    M(s, v::change) = false;
    M(s, v::w) = 200;
    M(s, v::h) = 0;
    M(s, v::h_old) = 0;
    M(s, v::tasks_id) = bi::instance_create_layer(s, 0, 0, "la_10", ob_course_event_details_list_of_tasks);
}

QF_EVENT(ob_day_course_event, Destroy, 0) {
    qf::Event s(__func__, self, other);
    V tasks = M(s, v::tasks_id);
    if (bi::instance_exists(s, tasks).truthy()) bi::instance_destroy(s, tasks);
}
