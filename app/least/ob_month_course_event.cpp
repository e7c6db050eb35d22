// Least form of the month view's course items (until the course items' views are built): their defaults.
#include "app/least/Widgets.h"
#include "app/scheduler/Scheduler.h"

using namespace app;

QF_EVENT(ob_month_course_event, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::start_date) = -1;
    M(s, v::title) = "";
    M(s, v::course) = -4;
    M(s, v::course_item) = -1;
    M(s, v::change) = false;
}
