// Least form of the text menu bar (until the toolbars are built): no menu open, so a press is never
// one inside its drop-down.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_toolbar_text, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::selected_1) = -1;
    M(s, v::xx2) = 0;
    M(s, v::w2) = qf::NewArray();
    M(s, v::menu) = qf::NewArray();
    M(s, v::h) = G(v::height_mid);
}
