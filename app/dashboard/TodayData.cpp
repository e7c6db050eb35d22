// The today page's data: for the day the dashboard shows, every shown student's planned course
// work, the events of the student's calendar files and subscribed feeds, and the student's school
// hours, days off and breaks. The panel's today_array owns the lists in slot 5 of its entries.
#include "app/calendar/Calendar.h"
#include "app/calendar/IcalText.h"
#include "app/dashboard/Dashboard.h"
#include "app/store/Store.h"

using namespace app;
using namespace app::dash;

namespace {
// A copy of a data-structure list, owned by the entry it goes into.
V CopyOf(const qf::Ctx& c, const V& list) {
    V copy = bi::ds_list_create(c);
    bi::ds_list_copy(c, copy, list);
    return copy;
}

// The student's preferences, over the defaults: the days off and school hours of the "time" list
// where it holds numbers there, the "breaks" list as it is.
void DaySettings(qf::Script& s, const Student& student, V& breaks, V& daysOff, V& start, V& end) {
    V path = Cat(student.folder, G(v::slash), "preferences", ".info");
    if (!Is(APP_CALL(sc_file_exists, path))) {
        breaks = qf::NewArray();
        return;
    }
    V doc = ReadDocument(s, path, true);
    if (!IsMap(s, doc)) return;
    V time = ListIn(s, doc, "time");
    if (!time.undefined()) {
        V copy = qf::NewArray();
        for (int d = 0; d < 7; ++d) {
            V flag = EntryOf(s, time, d);
            const double n = Num(flag);
            qf::SetIndex(copy, d, n == n ? flag : At(daysOff, d));
        }
        daysOff = copy;
        if (Num(EntryOf(s, time, 7)) == Num(EntryOf(s, time, 7))) start = EntryOf(s, time, 7);
        if (Num(EntryOf(s, time, 8)) == Num(EntryOf(s, time, 8))) end = EntryOf(s, time, 8);
    }
    V list = ListIn(s, doc, "breaks");
    if (!list.undefined()) {
        V items = qf::NewArray();
        for (int b = 0; b < SizeOf(s, list); ++b) qf::SetIndex(items, b, EntryOf(s, list, b));
        breaks = items;
    }
    bi::ds_map_destroy(s, doc);
}

// A course file's work planned for the shown day.
void CourseWork(qf::Script& s, const Student& student, const V& path, const V& shown) {
    V doc = ReadDocument(s, path);
    if (!IsMap(s, doc)) return;
    V settings = MapIn(s, doc, "settings");
    // A damaged course leaves out that course only.
    if (settings.undefined()) {
        bi::ds_map_destroy(s, doc);
        return;
    }
    V name = CourseName(s, ListIn(s, settings, "main"));
    V colour = KnownColour(s, path, FieldOf(s, student.record, v::color));
    V content = MapIn(s, doc, "content");
    const int count = content.undefined() ? 0 : bi::ds_map_size(s, content).i32();
    for (int n = 0; n < count; ++n) {
        V item = CourseItem(s, content, n);
        if (item.undefined() || !(EntryOf(s, item, 11) == shown)) continue;
        V names, done;
        TaskNamesAndFlags(s, item, names, done);
        Push(s, v::today_array, Array({student.index, path, name, colour, 0, CopyOf(s, item), names, done}));
    }
    bi::ds_map_destroy(s, doc);
}

// The path's folder part, its last separator included.
V FolderPart(qf::Script& s, const V& path) {
    return bi::string_copy(s, path, 1, bi::string_last_pos(s, G(v::slash), path));
}

// An account calendar file's events on the shown day, impactful ones first.
void CalendarEvents(qf::Script& s, const Student& student, const V& path, const V& shown, const V& accent) {
    V doc = ReadDocument(s, path);
    if (!IsMap(s, doc)) return;
    V types = FieldOf(s, V(ob_persistent_events), v::calendar_types);
    std::vector<V> keys;
    for (int t = 0; t < qf::Length(types); ++t)
        if (qf::Length(At(types, t)) > 0 && At(At(types, t), 0).kind() == VALUE_STRING)
            keys.push_back(At(At(types, t), 0));
    if (keys.empty()) keys = {V("impactful_events"), V("neutral_events")};
    for (const V& key : keys) {
        V rows = MapIn(s, doc, key);
        if (rows.undefined()) continue;
        // A calendar's known colour is keyed by the folder and the kind's first word.
        V stem = bi::string_copy(s, key, 1, bi::string_length(s, key) - V(7));
        V colour = KnownColour(s, Cat(FolderPart(s, path), stem), accent);
        const int count = bi::ds_map_size(s, rows).i32();
        for (int r = 0; r < count; ++r) {
            V row = ListIn(s, rows, bi::string(s, r));
            if (row.undefined()) continue;
            // A row whose days are not numbers is on no day (a text would stop the comparison); the
            // days compare by the runtime's own rule, whose tolerance a stored day may need.
            const V first = EntryOf(s, row, 0), last = EntryOf(s, row, 1);
            if (!store::IsNumber(first) || !store::IsNumber(last)) continue;
            if (!(first <= shown && last >= shown)) continue;
            Push(s, v::today_array, Array({student.index, path, key, colour, 1, CopyOf(s, row)}));
        }
    }
    bi::ds_map_destroy(s, doc);
}

// A subscribed feed's events on the shown day, read by the calendar model's one feed reader. Each
// event is named, and coloured, by the calendar name read before it ("" before the first).
void FeedEvents(qf::Script& s, const Student& student, const V& path, const V& shown, const V& accent) {
    const IcalFeed feed = Ical_Read(IcalFileBytes(s, path));
    V folder = FolderPart(s, path);
    for (const IcalEvent& e : feed.events) {
        if (!e.problem.empty()) continue;
        const IcalPlaced start = IcalPlace(s, e.start, e.zone);
        const IcalPlaced end = IcalPlace(s, e.end, e.zone);
        V endDay = end.day;
        int endTime = end.minutes;
        // An all-day event ends on its last day at 23:59.
        if (endTime == 0 && endDay > start.day) {
            endDay = WholeDayOf(s, bi::date_inc_day(s, endDay, -1));
            endTime = 1439;
        }
        if (!(start.day <= shown && endDay >= shown)) continue;
        V name = V(e.calendar.c_str());
        V colour = KnownColourOf(s, {Cat(folder, "g_", name), Cat(folder, name)}, accent);
        V list = bi::ds_list_create(s);
        bi::ds_list_add(s, list, start.day, endDay, start.minutes, endTime, V(e.title.c_str()),
                        V(e.description.c_str()));
        Push(s, v::today_array, Array({student.index, path, name, colour, 2, list}));
    }
}
} // namespace

// sc_dashboard_today_data(): the panel's today_array and settings_array for the controller's
// date_showing.
QF_SCRIPT(sc_dashboard_today_data) {
    qf::Script s(__func__, self, other, result, argc, argv);
    DestroyLists(s, M(s, v::today_array), 5);
    M(s, v::today_array) = qf::NewArray();
    M(s, v::settings_array) = qf::NewArray();
    V breaks0 = G(v::breaks), daysOff0 = G(v::weekday_off_default);
    V start0 = G(v::school_start_time_default), end0 = G(v::school_end_time_default);
    V accent = G(v::accent);
    V shown = FieldOf(s, V(ob_dashboard), v::date_showing);
    for (const Student& student : ShownStudents(s)) {
        V breaks = breaks0, daysOff = daysOff0, start = start0, end = end0;
        DaySettings(s, student, breaks, daysOff, start, end);
        Push(s, v::settings_array, Array({student.index, breaks, daysOff, start, end}));
        for (const V& path : FilesIn(s, student.folder, {".course"})) CourseWork(s, student, path, shown);
        for (const V& path : FilesIn(s, student.folder, {".events", ".ics"})) {
            if (Is(bi::string_ends_with(s, path, ".events")))
                CalendarEvents(s, student, path, shown, accent);
            else
                FeedEvents(s, student, path, shown, accent);
        }
    }
    return s.ret();
}

// sc_draw_dashboard_todo(...): the "todo" panel draws nothing.
QF_SCRIPT(sc_draw_dashboard_todo) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}
