// The calendar model until it is built: no iCal rows are read, a calendar's rows can be dropped,
// and the published feed is an empty calendar.
#include "app/Planner.h"

#include "app/server/Protocol.h"

using namespace app;

QF_SCRIPT(sc_ical_load) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

// Drops the calendar's rows from the event store.
QF_SCRIPT(sc_delete_calendar_events) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V calendar = s.arg(0);
    for (qf::With w(s, V(ob_persistent_events)); w.next();) {
        V rows = M(s, v::calendar_event);
        V kept = qf::NewArray();
        for (int i = 0; i < qf::Length(rows); ++i)
            if (At(At(rows, i), 6) != calendar) qf::SetIndex(kept, qf::Length(kept), At(rows, i));
        M(s, v::calendar_event) = kept;
    }
    return s.ret();
}

// Publishes an empty calendar until the calendar model builds the real text.
QF_SCRIPT(sc_ical_save_to_cloud) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V accounts = G(v::accounts);
    if (qf::Length(accounts) == 0) return s.ret();
    PostPublic(s, kPathPublicCalendars,
               Body_upload_calendar(s, At(At(accounts, 0), 3), "BEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR"));
    return s.ret();
}
