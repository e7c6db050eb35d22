// Least form of the modal window (until the dialogs are built): a size its opener replaces.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_window, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 0;
    M(s, v::h) = 0;
}
