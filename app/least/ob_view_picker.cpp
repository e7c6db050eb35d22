// Least form of the view tabs (until the courses are built): the record the layouts read.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_view_picker, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::selection) = 0;
    M(s, v::selection_was) = 0;
    M(s, v::h_visual) = 7;
    APP_CALL(sc_calendar_menu_setup);
}

QF_EVENT(ob_view_picker, Other, 11) {
    qf::Event s(__func__, self, other);
}
