// Least form of a course item's task list (until the course items are built): user event 2 counts
// the tasks of its serialised list, user event 1 makes it one row of the main font per task.
#include "app/least/Widgets.h"
#include "app/scheduler/Scheduler.h"

using namespace app;

QF_EVENT(ob_course_event_details_list_of_tasks, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::ds_list_string) = "";
    M(s, v::ds_progress_string) = "";
    M(s, v::task_count) = 0;
    M(s, v::surface) = -1;
    M(s, v::ds_list_ids) = qf::NewArray();
    M(s, v::w) = 0;
    M(s, v::h) = 0;
}

QF_EVENT(ob_course_event_details_list_of_tasks, Other, 12) {
    qf::Event s(__func__, self, other);
    V text = M(s, v::ds_list_string);
    int count = 0;
    if (text.kind() == VALUE_STRING && !Text(text).empty()) {
        V list = bi::ds_list_create(s);
        bi::ds_list_read(s, list, text);
        count = bi::ds_list_size(s, list).i32();
        bi::ds_list_destroy(s, list);
    }
    M(s, v::task_count) = count;
}

QF_EVENT(ob_course_event_details_list_of_tasks, Other, 11) {
    qf::Event s(__func__, self, other);
    M(s, v::h) = G(v::event_height_max) * M(s, v::task_count).get();
}
