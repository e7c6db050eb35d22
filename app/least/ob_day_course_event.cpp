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
    M(s, v::x) = 0;
    M(s, v::y) = 0;
    M(s, v::update) = true;
    M(s, v::line) = qf::NewArray();
    M(s, v::tasks_id) = bi::instance_create_layer(s, 0, 0, "la_10", ob_course_event_details_list_of_tasks);
}

QF_EVENT(ob_day_course_event, Destroy, 0) {
    qf::Event s(__func__, self, other);
    V tasks = M(s, v::tasks_id);
    if (bi::instance_exists(s, tasks).truthy()) bi::instance_destroy(s, tasks);
}

// A box of the block's size filled in its course's colour at its place in the panel's surface.
QF_EVENT(ob_day_course_event, Draw, 72) {
    qf::Event s(__func__, self, other);
    if (!Exists(s, ob_days_bottom)) return;
    const V panel(ob_days_bottom);
    const V surface = Of(panel, v::surface);
    if (!(Is(M(s, v::update)) || Is(Of(panel, v::update))) || !Is(bi::surface_exists(s, surface))) return;
    const V course = M(s, v::course);
    const V x = M(s, v::x), y = M(s, v::y);
    bi::surface_set_target(s, surface);
    bi::draw_set_colour(s, Is(bi::instance_exists(s, course)) ? Of(course, v::color) : G(v::accent));
    bi::draw_rectangle(s, x, y, x + V(M(s, v::w)) - V(1), y + V(M(s, v::h)) - V(1), false);
    bi::surface_reset_target(s);
    M(s, v::update) = false;
}
