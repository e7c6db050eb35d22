// A calendar feed (.ics) read into the event store: one row per event, the calendar named by the
// feed, and the view on screen laid out again. Feeds are written by strangers, so the reader keeps
// every event it can place and skips, with a debug line, those it cannot.
#include "app/calendar/Calendar.h"
#include "app/calendar/IcalText.h"

using namespace app;

// The file's bytes; empty when it cannot be read.
std::string app::IcalFileBytes(const qf::Ctx& s, const V& path) {
    V buffer = bi::buffer_load(s, path);
    if (buffer.undefined() || buffer.real() < 0) return {};
    V text = bi::buffer_base64_encode(s, buffer, 0, bi::buffer_get_size(s, buffer));
    std::string bytes = Ical_FromBase64(Text(text));
    bi::buffer_delete(s, buffer);
    return bytes;
}

IcalPlaced app::IcalPlace(const qf::Ctx& s, const IcalStamp& t, const std::string& zone) {
    IcalPlaced p;
    if (!t.timed) {
        p.day = WholeDay(s, t.year, t.month, t.day);
        return p;
    }
    if (!t.utc) {
        // A floating or TZID time is taken as written.
        p.day = WholeDay(s, t.year, t.month, t.day);
        p.minutes = t.hour * 60 + t.minute;
        return p;
    }
    if (zone.empty()) {
        // A UTC time in a feed that names no zone: the local time of that moment.
        bi::date_set_timezone(s, 1);
        V moment = bi::date_create_datetime(s, t.year, t.month, t.day, t.hour, t.minute, t.second);
        bi::date_set_timezone(s, 0);
        p.day = WholeDayOf(s, moment);
        p.minutes = bi::date_get_hour(s, moment).i32() * 60 + bi::date_get_minute(s, moment).i32();
        return p;
    }
    // A UTC time in the feed's zone, at the offset of that moment; a zone the system's database
    // lacks takes the table's fixed offset, and one that neither knows stays at UTC.
    int offset = 0, seconds = 0;
    if (qf::ZoneOffsetAt(zone, Ical_EpochSeconds(t), seconds))
        offset = seconds / 60;
    else
        ZoneTableOffset(zone.c_str(), offset);
    p.day = WholeDay(s, t.year, t.month, t.day);
    p.minutes = t.hour * 60 + t.minute + offset;
    if (p.minutes < 0) {
        p.minutes += 1440;
        p.day = p.day - V(1);
    } else if (p.minutes > 1439) {
        p.minutes -= 1440;
        p.day = p.day + V(1);
    }
    return p;
}

namespace {
// The feed's name for the calendar, and for its first row in the side panel.
void Rename(qf::Ctx& s, const V& calendar, const std::string& name) {
    SetOf(calendar, v::name, V(name.c_str()));
    for (qf::With w(s, V(ob_calendar_course_selector)); w.next();) {
        V list = M(s, v::list);
        for (int i = 0; i < APP_CALL(sc_array_length, list).i32(); ++i) {
            V row = At(list, i);
            if (At(row, 2) != calendar) continue;
            qf::SetIndex(row, 0, Of(calendar, v::name));
            M(s, v::update) = true;
            break;
        }
    }
}
} // namespace

// sc_ical_load(path, calendar): appends the feed's events, after every row already in the store.
QF_SCRIPT(sc_ical_load) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V path = s.arg(0), calendar = s.arg(1);
    if (!Is(APP_CALL(sc_file_exists, path))) return s.ret();
    const IcalFeed feed = Ical_Read(IcalFileBytes(s, path));
    for (const std::string& name : feed.names) Rename(s, calendar, name);
    V store = Of(V(ob_persistent_events), v::calendar_event);
    if (store.kind() != VALUE_ARRAY) store = qf::NewArray();
    int n = qf::Length(store);
    for (const IcalEvent& e : feed.events) {
        if (!e.problem.empty()) {
            APP_CALL(sc_show_debug_message, Cat(V("iCal: an event of "), path, " is skipped: ", V(e.problem.c_str()),
                                                " (", V(e.title.c_str()), ")"));
            continue;
        }
        const IcalPlaced start = IcalPlace(s, e.start, e.zone);
        const IcalPlaced end = IcalPlace(s, e.end, e.zone);
        V endDay = end.day;
        int endTime = end.minutes;
        // An end at midnight after the first day closes the day before, at its last minute.
        if (endTime == 0 && endDay > start.day) {
            endDay = bi::date_inc_day(s, endDay, -1);
            endTime = 1439;
        }
        V row = qf::NewArray();
        const V cells[] = {start.day, endDay, start.minutes, endTime, V(e.title.c_str()), V(e.description.c_str()),
                           calendar,  false,  false};
        for (int k = 0; k < 9; ++k) qf::SetIndex(row, k, cells[k]);
        qf::SetIndex(store, n++, row);
    }
    SetOf(V(ob_persistent_events), v::calendar_event, store);
    // The view on screen shows the new rows.
    V room = CurrentRoom(s);
    if (room == V(RoomYear)) {
        qf::Ctx year = s;
        for (qf::With w(year, V(ob_year)); w.next();) qf::CallScript(year, &qfl_Script_sc_ai_change, false, false);
    } else if (room == V(RoomMonth)) {
        qf::Ctx month = s;
        for (qf::With w(month, V(ob_month)); w.next();) bi::event_user(month, 0);
        APP_CALL(sc_ob_month_process_drawing);
    } else if (room == V(RoomDays)) {
        qf::Ctx days = s;
        for (qf::With w(days, V(ob_days_top)); w.next();) bi::event_user(days, 0);
        APP_CALL(sc_ob_day_process_drawing);
    }
    return s.ret();
}
