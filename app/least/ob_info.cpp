// Least form of the information icon (until the input controls are built): the size of its
// sprite.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_info, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 20;
    M(s, v::h) = 20;
}
