// The big slider: two rows high, a thick track and a large knob, its percentage in the button
// font centred on the track.
#include "app/ui/Controls.h"

using namespace app;

namespace {
constexpr co::SliderLook kLook{2, 6, 10, true};
}

QF_EVENT(ob_slider_big, Create, 0) {
    qf::Event s(__func__, self, other);
    co::SliderCreate(s, kLook);
}

QF_EVENT(ob_slider_big, Mouse, 50) {
    qf::Event s(__func__, self, other);
    co::SliderDrag(s);
}

QF_EVENT(ob_slider_big, Mouse, 53) {
    qf::Event s(__func__, self, other);
    co::SliderPress(s);
}

QF_EVENT(ob_slider_big, Mouse, 56) {
    qf::Event s(__func__, self, other);
    M(s, v::change) = false;
}

QF_EVENT(ob_slider_big, Draw, 0) {
    qf::Event s(__func__, self, other);
    co::SliderDraw(s, kLook);
}
