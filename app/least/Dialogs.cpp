// The statement dialog, as a record with its button (nothing is drawn yet); its button goes with it,
// and a closed notice of a new student opens the dashboard.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_window_statement, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::title) = "Tidewell";
    M(s, v::text) = "";
    M(s, v::id_text) = "";
    M(s, v::button) = bi::instance_create_layer(s, 0, 0, "la_11", ob_button);
    SetOf(M(s, v::button), v::draw_to_surface, qf::BuiltinGet(s, v::id));
}

QF_EVENT(ob_window_statement, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(bi::instance_exists(s, M(s, v::button)))) bi::instance_destroy(s, M(s, v::button));
    if (V(M(s, v::id_text)) == V("new_student_created")) bi::room_goto(s, RoomDashboard);
}

// A notice closes by its button or by Enter.
QF_EVENT(ob_window_statement, Step, 0) {
    qf::Event s(__func__, self, other);
    V button = M(s, v::button);
    if (Is(bi::instance_exists(s, button)) && Is(Of(button, v::pressed))) bi::instance_destroy(s);
}

QF_EVENT(ob_window_statement, KeyPress, 13) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s);
}
