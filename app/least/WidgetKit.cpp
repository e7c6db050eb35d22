// The widget kit until it is built: a button is the record its owners read and write.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_button, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::text) = "";
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    M(s, v::font) = G(v::font_button);
    M(s, v::color) = G(v::accent);
    M(s, v::color_background) = G(v::primary);
    M(s, v::pressed) = false;
    M(s, v::disabled) = false;
}
