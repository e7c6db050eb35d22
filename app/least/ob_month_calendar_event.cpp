// Least form of the month view's event block (until the view is built): the fields its
// creation gives, which the calendar model's passes fill.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_month_calendar_event, Create, 0) {
    qf::Event s(__func__, self, other);
    EventBlockDefaults(s);
}
