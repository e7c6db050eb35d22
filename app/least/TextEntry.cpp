// Text entry until it is built: a text line is the record its owners read and write.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_text_line, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::text_actual) = "";
    M(s, v::text_initial) = "";
    M(s, v::type) = "";
    M(s, v::maximum_characters) = 100;
    M(s, v::active) = false;
    M(s, v::update) = true;
    M(s, v::disabled) = false;
    M(s, v::readonly) = false;
    M(s, v::w) = 0;
    M(s, v::color_accent) = G(v::accent);
    M(s, v::color_text) = G(v::primary_inverse);
    M(s, v::h) = 0;
    M(s, v::draw_to_surface) = -4;
    M(s, v::cursor_position_1) = 0;
    M(s, v::cursor_position_2) = 0;
    M(s, v::context_menu_id) = -4;
    M(s, v::change) = false;
    for (const qf::Var* request : {&v::cut, &v::copy, &v::paste, &v::select_all}) M(s, *request) = false;
}
