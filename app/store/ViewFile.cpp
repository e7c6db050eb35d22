// The view file "view.info": the last calendar view of the account (its room by name, the days of
// the day/week view, the first date shown) and the day and year views' display modes. The file
// also comes from the server, so only the view rooms are restored and every field is range-checked.
#include "app/store/Store.h"

using namespace app;
namespace sb = app::store::bi;
using store::Entry;
using store::IsNumber;

namespace {
// The values the day and year views set.
bool DayDisplayType(const V& value) {
    const std::string t = Text(value);
    return t == "school" || t == "24";
}
bool YearDisplayType(const V& value) {
    const std::string t = Text(value);
    return t == "events" || t == "skew";
}
} // namespace

// The lists are positional: sc_load_view reads the room name, days and date from elements 0, 1 and
// 2 of "view", so the order of the adds is part of the file format.
QF_SCRIPT(sc_save_view) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V map = store::StampedMap(s);
    V timestamp = bi::ds_list_create(s);
    // Both parts are strings, so + joins them; the random tail tells apart saves made within the
    // same second.
    bi::ds_list_add(s, timestamp, bi::string(s, bi::date_current_datetime(s)) + bi::string(s, bi::random(s, 1000000)));
    bi::ds_map_add_list(s, map, "timestamp", timestamp);
    V view = bi::ds_list_create(s);
    V controller = V(ob_persistent);
    // Saved by name, which the loader turns back into a room index with asset_get_index.
    bi::ds_list_add(s, view, sb::room_get_name(s, Of(controller, v::view_room)));
    bi::ds_list_add(s, view, Of(controller, v::days));
    bi::ds_list_add(s, view, Of(controller, v::view_date));
    bi::ds_list_add(s, view, Of(controller, v::view_date));
    bi::ds_map_add_list(s, map, "view", view);
    V day = bi::ds_list_create(s);
    bi::ds_list_add(s, day, G(v::day_display_type));
    bi::ds_map_add_list(s, map, "day", day);
    V year = bi::ds_list_create(s);
    bi::ds_list_add(s, year, G(v::year_display_type));
    bi::ds_list_add(s, year, G(v::show_year_courses));
    bi::ds_map_add_list(s, map, "year", year);
    // The file is written before it is queued, since sc_upload_array reads its contents from disk
    // when it sends.
    store::WriteLine(s, store::PathIn("view.info"), bi::json_encode(s, map));
    // Frees the nested lists too, as ds_map_add_list gave them to the map.
    bi::ds_map_destroy(s, map);
    store::Upload(s, "view.info");
    return s.ret();
}

QF_SCRIPT(sc_load_view) {
    qf::Script s(__func__, self, other, result, argc, argv);
    bool restored = false;
    V path = store::PathIn("view.info");
    V controller = V(ob_persistent);
    if (Is(APP_CALL(sc_file_exists, path))) {
        V map = store::ReadMap(s, path);
        if (map == V(-1)) {
            APP_CALL(sc_corrupt, "failed settings load event");
        } else {
            if (store::Readable(s, map, path, {"sync_time", "timestamp", "view", "day", "year"})) {
                V view = store::ListOf(s, map, "view");
                if (!view.undefined()) {
                    // A date from 1970 to 2999.
                    V date = Entry(s, view, 2);
                    const double d = Num(date);
                    // Dates count days from 30 December 1899, so 25569 is 1 January 1970 and
                    // 401768 is 31 December 2999. A NaN fails both comparisons and leaves
                    // view_date as it was.
                    if (d >= 25569 && d <= 401768) SetOf(controller, v::view_date, date);
                    V name = Entry(s, view, 0);
                    // The type check comes before the index lookup, so a name that is no string or
                    // no room becomes -1, which IsViewRoom turns down.
                    V room = name.kind() == VALUE_STRING && sb::asset_get_type(s, name) == V(3)
                                 ? sb::asset_get_index(s, name)
                                 : V(-1);
                    if (store::IsViewRoom(room)) {
                        restored = true;
                        V days = Entry(s, view, 1);
                        // Only one day or a week is accepted: a stored 30 leaves the current days
                        // in place, yet the room is still restored.
                        if (room == V(RoomDays) && (days == V(1) || days == V(7))) SetOf(controller, v::days, days);
                        // Going to the room already shown would restart it.
                        if (CurrentRoom(s) != room) bi::room_goto(s, room);
                    }
                }
                V day = Entry(s, store::ListOf(s, map, "day"), 0);
                // The display modes are applied even when no room was restored, each on its own
                // check, so one bad value does not discard the others.
                if (DayDisplayType(day)) SetG(v::day_display_type, day);
                V year = store::ListOf(s, map, "year");
                if (YearDisplayType(Entry(s, year, 0))) SetG(v::year_display_type, Entry(s, year, 0));
                if (IsNumber(Entry(s, year, 1))) SetG(v::show_year_courses, Entry(s, year, 1));
            }
            bi::ds_map_destroy(s, map);
        }
    }
    const bool student = StudentAccount();
    // Splits the fallback for a student with nothing restored: from the dashboard to the month
    // view, from elsewhere to the dashboard.
    const bool inDashboard = CurrentRoom(s) == V(RoomDashboard);
    if (!restored && student)
        bi::room_goto(s, inDashboard ? RoomMonth : RoomDashboard);
    else if (!restored)
        bi::room_goto(s, Of(controller, v::view_room));
    else if (!student && !inDashboard)
        bi::room_goto(s, RoomDashboard);
    // A restored student keeps the room chosen above. Any other account with a restored view is
    // sent to the dashboard unless it is there already, and this later room_goto replaces the
    // earlier one.
    return s.ret();
}
