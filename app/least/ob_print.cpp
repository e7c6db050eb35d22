// Least form of the print preview (until printing is built): the window it stands in may be
// resized, and the preview is one pixel and draws nothing.
#include "app/windows/Windows.h"

using namespace app;
using namespace app::win;

QF_EVENT(ob_print, Create, 0) {
    qf::Event s(__func__, self, other);
    SetOf(V(ob_window), wv::resizable, true);
    M(s, wv::w) = 1;
    M(s, wv::h) = 1;
}
