// The calendars file "calendar.events": the rows of the two built-in calendars and their share
// flags, read back together with the teacher's shared "teacher_calendar.events", whose rows are
// never written back.
#include "app/store/Store.h"

using namespace app;
namespace sb = app::store::bi;
namespace sv = app::store::v;
using store::Entry;
using store::IsNumber;
using store::Size;

namespace {
const std::initializer_list<const char*> kCalendarKeys = {"sync_time", "share", "impactful_events", "neutral_events"};

// A row is stored when it is a live event of the account's own (not deleted, `save` true).
bool Stored(const V& row) {
    if (row.kind() != VALUE_ARRAY || qf::Length(row) < 9) return false;
    if (At(row, 0) == V(-1)) return false;
    return Is(At(row, 8));
}

// Appends the rows of both kinds of a decoded map to the store's calendar_event from index f.
void ReadRows(const qf::Script& s, const V& map, bool own, int& f) {
    V types = store::Field(s, V(ob_persistent_events), v::calendar_types);
    V rows = store::Field(s, V(ob_persistent_events), v::calendar_event);
    if (rows.kind() != VALUE_ARRAY) rows = qf::NewArray();
    for (int k = 0; k < 2; ++k) {
        V key = At(At(types, k), 0), calendar = At(At(types, k), 1);
        V kind = store::MapOf(s, map, key);
        if (kind.undefined()) {
            APP_CALL(sc_corrupt, key + V(" load main"));
            continue;
        }
        const int count = store::bi::ds_map_size(s, kind).i32();
        for (int j = 0; j < count; ++j) {
            V index = bi::string(s, j);
            V entry = Is(sb::ds_map_is_list(s, kind, index)) ? bi::ds_map_find_value(s, kind, index) : V();
            // A row without dates would be an event no view can place: it is left out as missing.
            if (entry.undefined() || !IsNumber(Entry(s, entry, 0)) || !IsNumber(Entry(s, entry, 1))) {
                APP_CALL(sc_corrupt, key + V(" load event"));
                continue;
            }
            V row = qf::NewArray();
            for (int p = 0; p < 4; ++p) {
                V value = Entry(s, entry, p);
                qf::SetIndex(row, p, IsNumber(value) ? value : V(0));
            }
            for (int p = 4; p < 6; ++p) {
                V text = store::Unescape(s, Entry(s, entry, p));
                qf::SetIndex(row, p, text.kind() == VALUE_STRING ? text : V(""));
            }
            qf::SetIndex(row, 6, calendar);
            qf::SetIndex(row, 7, Entry(s, entry, 7));
            qf::SetIndex(row, 8, own);
            qf::SetIndex(rows, f++, row);
        }
    }
    SetOf(V(ob_persistent_events), v::calendar_event, rows);
}
} // namespace

QF_SCRIPT(sc_save_calendars) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V map = store::StampedMap(s);
    V share = bi::ds_list_create(s);
    bi::ds_list_add(s, share, Of(G(v::neutral_id), v::share));
    bi::ds_list_add(s, share, Of(G(v::impactful_id), v::share));
    bi::ds_map_add_list(s, map, "share", share);
    V impactful = bi::ds_map_create(s), neutral = bi::ds_map_create(s);
    sb::ds_map_add_map(s, map, "impactful_events", impactful);
    sb::ds_map_add_map(s, map, "neutral_events", neutral);
    // The month view's blocks write their dragged values back first; their companions never do.
    V rows = store::Field(s, V(ob_persistent_events), v::calendar_event);
    {
        qf::Ctx here = s;
        for (qf::With w(here, V(ob_month_calendar_event)); w.next();) {
            if (qf::BuiltinGet(here, v::object_index) == V(ob_month_calendar_event_day_window)) continue;
            V index = M(here, sv::calendar_event_index);
            if (!IsNumber(index) || index.i32() < 0 || index.i32() >= qf::Length(rows)) continue;
            V row = At(rows, index.i32());
            if (row.kind() != VALUE_ARRAY) continue;
            const qf::Var* fields[] = {&sv::start_date, &sv::end_date, &sv::start_time, &sv::end_time, &v::title,
                                       &v::description, &sv::calendar, &sv::recover,    &sv::save};
            for (int k = 0; k < 9; ++k) qf::SetIndex(row, k, M(here, *fields[k]));
            qf::SetIndex(rows, index.i32(), row);
        }
    }
    SetOf(V(ob_persistent_events), v::calendar_event, rows);
    for (int i = 0; i < qf::Length(rows); ++i) {
        V row = At(rows, i);
        if (!Stored(row)) continue;
        V list = bi::ds_list_create(s);
        for (int k = 0; k < 8; ++k) bi::ds_list_add(s, list, At(row, k));
        if (At(row, 6) == G(v::impactful_id))
            bi::ds_map_add_list(s, impactful, store::bi::ds_map_size(s, impactful), list);
        else if (At(row, 6) == G(v::neutral_id))
            bi::ds_map_add_list(s, neutral, store::bi::ds_map_size(s, neutral), list);
        else
            bi::ds_list_destroy(s, list);
    }
    store::WriteLine(s, store::PathIn("calendar.events"), bi::json_encode(s, map));
    bi::ds_map_destroy(s, map);
    store::Upload(s, "calendar.events");
    return s.ret();
}

QF_SCRIPT(sc_load_calendars) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // 1. The scheduling range of the courses.
    V earliest = -1, latest = -1;
    {
        qf::Ctx here = s;
        for (qf::With w(here, V(ob_course)); w.next();) {
            V start = M(here, v::course_start), end = M(here, v::course_end);
            if (earliest == V(-1) || start < earliest) earliest = start;
            if (latest == V(-1) || end > latest) latest = end;
        }
    }
    SetOf(V(ob_persistent_events), v::earliest_course_date, earliest);
    SetOf(V(ob_persistent_events), v::latest_course_date, latest);
    // 2-4. The own rows, then the teacher's.
    int f = 0;
    V own = store::PathIn("calendar.events");
    if (Is(APP_CALL(sc_file_exists, own))) {
        V map = store::ReadMap(s, own);
        if (map == V(-1)) {
            APP_CALL(sc_corrupt, "failed calendar load event");
        } else {
            // An unreadable file is kept aside, and its load goes on: it holds no rows, only reports.
            store::Readable(s, map, own, kCalendarKeys);
            V share = store::ListOf(s, map, "share");
            // A flag the list does not hold reads as undefined; a text is no flag.
            for (int k = 0; !share.undefined() && k < 2; ++k) {
                V flag = Entry(s, share, k);
                if (flag.undefined() || IsNumber(flag)) SetOf(G(k ? v::impactful_id : v::neutral_id), v::share, flag);
            }
            ReadRows(s, map, true, f);
            bi::ds_map_destroy(s, map);
        }
    }
    V teacher = store::PathIn("teacher_calendar.events");
    if (Is(APP_CALL(sc_file_exists, teacher))) {
        V map = store::ReadMap(s, teacher);
        if (map == V(-1)) {
            APP_CALL(sc_corrupt, "failed teacher calendar load event");
        } else {
            store::Readable(s, map, teacher, kCalendarKeys);
            ReadRows(s, map, false, f);
            bi::ds_map_destroy(s, map);
        }
    }
    return s.ret();
}
