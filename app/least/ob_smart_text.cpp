// Least form of the smart text (until text entry is built): the fields the context menu and the
// fields' right press use, and a build that does nothing yet.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_smart_text, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::parent) = -4;
    M(s, v::title) = "";
    M(s, v::code) = "";
    M(s, v::w_original) = 0;
    M(s, v::dropdown) = false;
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    M(s, v::w_dropdown) = 0;
    M(s, v::h_dropdown) = 0;
}

QF_EVENT(ob_smart_text, Other, 10) {
    qf::Event s(__func__, self, other);
}
