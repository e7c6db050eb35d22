// Least form of the scrollbar (until the input controls are built): a bar 20 pixels wide.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_scrollbar, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 20;
    M(s, v::h) = 0;
}
