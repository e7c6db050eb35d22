// The library browser and the course preview until they are built: the fields the replies fill.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_course_preview, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::list) = 0;
    M(s, v::loaded_assignment_generator) = "";
    M(s, v::course_name) = "";
    M(s, v::course_description) = "";
    M(s, v::course_server_name_for_increment) = "";
    M(s, v::library_download) = "";
}

QF_EVENT(ob_course_preview, Other, 10) {
    qf::Event s(__func__, self, other);
}

QF_EVENT(ob_data_viewer, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::raw_content) = "";
    M(s, v::ds_grid_library) = -1;
}

QF_EVENT(ob_data_viewer, Other, 10) {
    qf::Event s(__func__, self, other);
}

QF_EVENT(ob_data_viewer, Other, 11) {
    qf::Event s(__func__, self, other);
}
