// Whether the pointer is over the calling widget, and whether it is inside the panel whose
// surface the widget is drawn into (the part of a widget outside its panel is not shown).
#include "app/ui/Widget.h"

using namespace app;

// Every edge inclusive; each bound read afresh, as the widget's fields may be anything.
QF_SCRIPT(sc_mouse) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(V(MouseOver(s)));
}

// A widget in the room is never hidden by a panel; a smart text shows its widgets wherever the
// pointer is. An owner that is gone counts as no owner.
QF_SCRIPT(sc_mouse_in_surface) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V owner = M(s, v::draw_to_surface);
    if (owner == V(-4) || !Is(bi::instance_exists(s, owner))) return s.ret(V(true));
    if (Of(owner, v::object_index) == V(ob_smart_text)) return s.ret(V(true));
    return s.ret(V(PointerOver(s, Of(owner, v::x), Of(owner, v::w), Of(owner, v::y), Of(owner, v::h))));
}
