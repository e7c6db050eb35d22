// The delete icon: its sprite stretched to its size and tinted red, drawn in the room. A click
// released over it raises `pressed`, which only its owner clears.
#include "app/ui/Widget.h"

using namespace app;

QF_EVENT(ob_delete, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = qf::BuiltinGet(s, v::sprite_width);
    M(s, v::h) = qf::BuiltinGet(s, v::sprite_height);
    M(s, v::pressed) = false;
    M(s, v::color) = 255;
}

QF_EVENT(ob_delete, Other, 21) {
    qf::Event s(__func__, self, other);
    if (MouseOver(s)) M(s, v::pressed) = true;
}

QF_EVENT(ob_delete, Draw, 0) {
    qf::Event s(__func__, self, other);
    bi::draw_sprite_stretched_ext(s, qf::BuiltinGet(s, v::sprite_index), -1, M(s, v::x), M(s, v::y), M(s, v::w),
                                  M(s, v::h), M(s, v::color), 1);
}
