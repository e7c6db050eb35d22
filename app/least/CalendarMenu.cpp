// Least forms of the calendar model's scripts that the layouts call (until the calendar model is
// built): the view tabs' size, and drawing passes that only record their runs.
#include "app/ui/TextMeasure.h"

using namespace app;

// The tabs one header band high (2E) and three buttons wide.
QF_SCRIPT(sc_calendar_menu_setup) {
    qf::Script s(__func__, self, other, result, argc, argv);
    M(s, v::h) = V(G(v::event_height_max)) * V(2);
    M(s, v::w) = V(G(v::default_button_width)) * V(3);
    return s.ret();
}

namespace {
// Each pass adds its name to the global drawing_passes, so that tests see what ran and in which
// order.
void Record(qf::Script& s, const char* name) {
    V log = Is(bi::variable_global_exists(s, "drawing_passes")) ? G(v::drawing_passes) : V("");
    SetG(v::drawing_passes, Cat(TextArg(s, log), name, ";"));
}
} // namespace

QF_SCRIPT(sc_ob_day_process_drawing) {
    qf::Script s(__func__, self, other, result, argc, argv);
    Record(s, "day");
    return s.ret();
}

QF_SCRIPT(sc_ob_month_process_drawing) {
    qf::Script s(__func__, self, other, result, argc, argv);
    Record(s, "month");
    return s.ret();
}

QF_SCRIPT(sc_ob_year_process_drawing) {
    qf::Script s(__func__, self, other, result, argc, argv);
    Record(s, "year");
    return s.ret();
}
