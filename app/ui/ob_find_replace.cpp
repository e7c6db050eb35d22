// The find-and-replace panel, a placeholder for now: a red rectangle at the room's top right,
// placed once when it is made.
#include "app/ui/Widget.h"

using namespace app;

QF_EVENT(ob_find_replace, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 400;
    M(s, v::h) = 100;
    M(s, v::x) = qf::BuiltinGet(s, v::room_width) - V(M(s, v::w));
    M(s, v::y) = 20;
}

QF_EVENT(ob_find_replace, Draw, 0) {
    qf::Event s(__func__, self, other);
    bi::draw_set_colour(s, 255);
    const V x = M(s, v::x), y = M(s, v::y);
    bi::draw_rectangle(s, x, y, x + V(M(s, v::w)), y + V(M(s, v::h)), false);
}
