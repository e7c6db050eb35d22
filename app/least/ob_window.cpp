// Least form of the modal window (until the dialogs are built): a size its opener replaces, and the
// course editor's end-date text, which the settings window shows.
#include "app/least/Widgets.h"
#include "app/scheduler/Scheduler.h"

using namespace app;

QF_EVENT(ob_window, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    M(s, v::end_date_text) = "";
}
