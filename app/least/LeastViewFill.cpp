// The least views in the tests' data files: each draws its rectangle in its colour of kLeastViews, so that a screenshot
// shows where the layouts put it. The planner's own data file binds this event to no object.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(least_view, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    if (!(Num(w) >= 1 && Num(h) >= 1)) return;
    const V object = qf::BuiltinGet(s, v::object_index);
    for (const LeastView& view : kLeastViews)
        if (object == V(view.object))
            bi::draw_rectangle_colour(s, x, y, x + w - V(1), y + h - V(1), view.colour, view.colour, view.colour,
                                      view.colour, view.outline);
}
