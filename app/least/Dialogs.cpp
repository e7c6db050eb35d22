// The question and statement dialogs, as records (nothing is drawn yet); a closed notice of a new
// student opens the dashboard.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_window_statement, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::title) = "Tidewell";
    M(s, v::text) = "";
    M(s, v::id_text) = "";
}

QF_EVENT(ob_window_statement, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (V(M(s, v::id_text)) == V("new_student_created")) bi::room_goto(s, RoomDashboard);
}

QF_EVENT(ob_window_question, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::title) = "Tidewell";
    M(s, v::text) = "";
    M(s, v::type) = "";
    M(s, v::button_0) = bi::instance_create_layer(s, 0, 0, "la_11", ob_button);
    M(s, v::button_1) = bi::instance_create_layer(s, 0, 0, "la_11", ob_button);
}
