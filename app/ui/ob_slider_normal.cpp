// The normal slider: one row high, a thin track and a small knob, its percentage at the top of
// its box.
#include "app/ui/Controls.h"

using namespace app;

namespace {
constexpr co::SliderLook kLook{1, 3, 6, false};
}

QF_EVENT(ob_slider_normal, Create, 0) {
    qf::Event s(__func__, self, other);
    co::SliderCreate(s, kLook);
}

QF_EVENT(ob_slider_normal, Mouse, 50) {
    qf::Event s(__func__, self, other);
    co::SliderDrag(s);
}

QF_EVENT(ob_slider_normal, Mouse, 53) {
    qf::Event s(__func__, self, other);
    co::SliderPress(s);
}

QF_EVENT(ob_slider_normal, Mouse, 56) {
    qf::Event s(__func__, self, other);
    M(s, v::change) = false;
}

QF_EVENT(ob_slider_normal, Draw, 0) {
    qf::Event s(__func__, self, other);
    co::SliderDraw(s, kLook);
}
