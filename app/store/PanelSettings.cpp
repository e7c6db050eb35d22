// The side panel's settings: order, colours, visibility and bars of the courses and calendars
// ("ccs.info"), or of the students in the dashboard room ("ss.info"), one array per key with one
// element per panel row.
#include "app/store/Store.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace app;
namespace sb = app::store::bi;
namespace sv = app::store::v;
using store::Entry;
using store::Size;

namespace {
bool Dashboard(const qf::Ctx& c) {
    return CurrentRoom(c) == V(RoomDashboard);
}
V Rows(const qf::Ctx& s) {
    return store::Field(s, V(ob_calendar_course_selector), v::list);
}
// Slot 2 of a row refers to the item whose fields are saved and restored; two rows may refer to
// the same item.
V ItemOf(const V& row) {
    return At(row, 2);
}
} // namespace

// Writes the panel as parallel lists: element i of each list belongs to row i, so rows A and B
// give order [A, B] and colors [colour of A, colour of B]. sc_load_ccs depends on that alignment,
// because it finds a row through "order" and takes the other values at the same index.
QF_SCRIPT(sc_save_ccs) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const bool students = Dashboard(s);
    V rows = Rows(s);
    // An empty student panel leaves ss.info as it is, and returning before the map exists leaves
    // nothing to destroy. An empty course panel goes on and writes empty lists.
    if (students && APP_CALL(sc_array_length, rows) == V(0)) return s.ret();
    V map = store::StampedMap(s);
    struct Key {
        const char* name;
        const qf::Var* field;
    };
    const Key course[] = {
        {"order", &v::unique_id}, {"colors", &v::color}, {"bars", &v::bars_only}, {"visible", &v::show}};
    const Key student[] = {{"order", &v::username}, {"colors", &v::color}, {"name", &v::name}, {"visible", &v::show}};
    // Both tables need the same number of keys: with different lengths the conditional would yield
    // a pointer, over which a range loop does not compile.
    for (const Key& key : students ? student : course) {
        V list = bi::ds_list_create(s);
        // A field that was never set still adds an element (undefined), which keeps the later rows
        // aligned.
        for (int i = 0; i < qf::Length(rows); ++i)
            bi::ds_list_add(s, list, store::Field(s, ItemOf(At(rows, i)), *key.field));
        bi::ds_map_add_list(s, map, key.name, list);
    }
    V file = students ? "ss.info" : "ccs.info";
    store::WriteLine(s, store::PathIn(file), bi::json_encode(s, map));
    bi::ds_map_destroy(s, map);
    store::Upload(s, file);
    return s.ret();
}

void app::SaveCalendarPanelRows(const qf::Ctx& c) {
    if (CalendarRoom(CurrentRoom(c)) && qf::Length(G(v::accounts)) > 0) qf::CallScript(c, &qfl_Script_sc_save_ccs);
}

// Compares usernames with the stored order and saves when the panel has one that ss.info lacks.
// With a and b stored, rows a, b, c cause a save at c, while a alone causes none: a student who
// left the panel is no reason to write.
void app::SaveNewStudentRows(const qf::Ctx& c) {
    const V accounts = G(v::accounts);
    if (!Dashboard(c) || accounts.kind() != VALUE_ARRAY || qf::Length(accounts) == 0) return;
    const V entry = At(accounts, 0);
    if (entry.kind() != VALUE_ARRAY || qf::Length(entry) < 4) return;
    const V rows = Rows(c);
    if (APP_CALL_IN(c, sc_array_length, rows) == V(0)) return;
    std::vector<std::string> stored;
    const V path = store::PathIn("ss.info");
    V file = bi::file_text_open_read(c, path);
    // Without a file nothing is stored, so the first row already triggers the save.
    if (file != V(-1)) {
        const V text = bi::file_text_read_string(c, file);
        bi::file_text_close(c, file);
        const V map = bi::json_decode(c, text);
        const V order = map == V(-1) ? V() : store::ListOf(c, map, "order");
        for (int i = 0; i < Size(c, order); ++i)
            stored.push_back(Text(APP_CALL_IN(c, sc_safe_for_server_reverse, store::Entry(c, order, i))));
        if (map != V(-1)) bi::ds_map_destroy(c, map);
    }
    for (int i = 0; i < qf::Length(rows); ++i) {
        const std::string username = Text(store::Field(c, ItemOf(At(rows, i)), v::username));
        if (std::find(stored.begin(), stored.end(), username) == stored.end()) {
            APP_CALL_IN(c, sc_save_ccs);
            return;
        }
    }
}

QF_SCRIPT(sc_load_ccs) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const bool students = Dashboard(s);
    V path = store::PathIn(students ? "ss.info" : "ccs.info");
    V map = -1;
    if (Is(APP_CALL(sc_file_exists, path))) {
        map = store::ReadMap(s, path);
        if (map == V(-1)) APP_CALL(sc_corrupt, "failed settings load event");
    }
    V order;
    // Keys of both files are listed together, as one match is enough for Readable. If it refuses,
    // order stays undefined and the panel keeps its rows.
    if (map != V(-1) && store::Readable(s, map, path, {"sync_time", "order", "colors", "bars", "visible", "name"}))
        order = store::ListOf(s, map, "order");
    V rows = Rows(s);
    if (!order.undefined() && rows.kind() == VALUE_ARRAY) {
        V visible = store::ListOf(s, map, "visible"), colors = store::ListOf(s, map, "colors");
        V bars = store::ListOf(s, map, "bars"), names = store::ListOf(s, map, "name");
        const int count = qf::Length(rows);
        // -1 marks an item that no stored entry has claimed yet; both the search and the numbering
        // of leftover rows test for it.
        for (int r = 0; r < count; ++r) store::SetField(s, ItemOf(At(rows, r)), v::order, -1);
        // Counts places handed out, not stored entries, so an entry without a row leaves no gap.
        // Order [7, 9, 4] over rows 4 and 7 gives 7 place 0 and 4 place 1; a further unlisted row
        // then gets 2.
        int c = 0;
        for (int j = 0; j < Size(s, order); ++j) {
            V wanted = Entry(s, order, j);
            if (students) wanted = store::Unescape(s, wanted);
            int found = -1;
            for (int r = 0; r < count && found < 0; ++r) {
                V item = ItemOf(At(rows, r));
                if (store::Field(s, item, v::order) == V(-1) &&
                    store::Field(s, item, students ? v::username : v::unique_id) == wanted)
                    found = r;
            }
            if (found < 0) continue;
            V item = ItemOf(At(rows, found));
            store::SetField(s, item, v::order, c);
            // Lists shorter than "order" leave the fields of the rows they do not cover.
            if (j < Size(s, visible)) store::SetField(s, item, v::show, Entry(s, visible, j));
            if (j < Size(s, colors) && store::IsNumber(Entry(s, colors, j)))
                store::SetField(s, item, v::color, Entry(s, colors, j));
            if (!students && j < Size(s, bars)) {
                const bool bar = Entry(s, bars, j) == V(1);
                store::SetField(s, item, v::bars_only, bar);
                store::SetField(s, item, v::event_height,
                                store::Field(s, item, bar ? v::event_height_bar : v::event_height_original));
            }
            if (students && j < Size(s, names)) {
                V name = store::Unescape(s, Entry(s, names, j));
                if (name.kind() != VALUE_STRING || Text(name).empty())
                    name = V(NameInUsername(Text(store::Field(s, item, v::username))).c_str());
                store::SetField(s, item, v::name, name);
                V row = At(rows, found);
                qf::SetIndex(row, 0, name);
                qf::SetIndex(rows, found, row);
            }
            ++c;
        }
        for (int r = 0; r < count; ++r)
            if (store::Field(s, ItemOf(At(rows, r)), v::order) == V(-1))
                store::SetField(s, ItemOf(At(rows, r)), v::order, c++);
        // Every row to the place its item's order names.
        // A row whose order is taken or out of range (two rows of one item) goes to the first free place.
        std::vector<V> sorted(static_cast<std::size_t>(count));
        std::vector<bool> taken(static_cast<std::size_t>(count), false);
        // Places and rows are equal in number, so there are as many free places as homeless rows.
        // With two rows of an item at 0 and one row at 1, the second of the pair goes to place 2.
        std::vector<V> homeless;
        for (int r = 0; r < count; ++r) {
            V row = At(rows, r), copy = qf::NewArray();
            // Only slots 0 to 3 reach the sorted panel; a row given a fifth slot needs this bound
            // raised.
            for (int k = 0; k < 4; ++k) qf::SetIndex(copy, k, At(row, k));
            V place = store::Field(s, ItemOf(row), v::order);
            const int o = store::IsNumber(place) ? place.i32() : -1;
            if (o < 0 || o >= count || taken[static_cast<std::size_t>(o)]) {
                homeless.push_back(copy);
                continue;
            }
            taken[static_cast<std::size_t>(o)] = true;
            sorted[static_cast<std::size_t>(o)] = copy;
        }
        for (std::size_t k = 0, h = 0; k < sorted.size(); ++k)
            if (!taken[k]) sorted[k] = homeless[h++];
        for (int k = 0; k < count; ++k) qf::SetIndex(rows, k, sorted[static_cast<std::size_t>(k)]);
        SetOf(V(ob_calendar_course_selector), v::list, rows);
    }
    if (map != V(-1)) bi::ds_map_destroy(s, map);
    // Checked even when no file was loaded; the flag is only raised here, not cleared.
    if (students && APP_CALL(sc_array_length, Rows(s)) == V(0))
        SetOf(V(ob_dashboard), sv::calendar_course_selector_is_empty, true);
    return s.ret();
}
