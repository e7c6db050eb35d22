// The subscribed iCal list "icals.info": the unique identifiers of the feed calendars, in
// subscription order. Saving also queues every recorded ".ics" file of the account.
#include "app/store/Store.h"

using namespace app;
using store::Entry;
using store::Size;

QF_SCRIPT(sc_save_icals) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V map = store::StampedMap(s);
    V feeds = G(v::google_id);
    if (Is(bi::is_array(s, feeds))) {
        V list = bi::ds_list_create(s);
        for (int i = 0; i < APP_CALL(sc_array_length, feeds).i32(); ++i)
            bi::ds_list_add(s, list, Of(At(feeds, i), v::unique_id));
        bi::ds_map_add_list(s, map, "icals", list);
    }
    store::WriteLine(s, store::PathIn("icals.info"), bi::json_encode(s, map));
    bi::ds_map_destroy(s, map);
    store::Upload(s, "icals.info");
    V folder = store::Folder() + G(v::slash);
    std::vector<V> names;
    for (V name = APP_CALL(sc_file_find_first, folder, 0); !Text(name).empty(); name = APP_CALL(sc_file_find_next))
        names.push_back(name);
    for (const V& name : names)
        if (Is(bi::string_ends_with(s, name, ".ics")) && Is(APP_CALL(sc_file_exists, folder + name)))
            store::Upload(s, name);
    return s.ret();
}

QF_SCRIPT(sc_load_icals) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V path = store::PathIn("icals.info");
    if (!Is(APP_CALL(sc_file_exists, path))) return s.ret();
    V map = store::ReadMap(s, path);
    if (map == V(-1)) {
        APP_CALL(sc_corrupt, "failed ical load event");
        return s.ret();
    }
    V list = store::Readable(s, map, path, {"sync_time", "icals"}) ? store::ListOf(s, map, "icals") : V();
    if (!list.undefined()) {
        SetG(v::google_id, 0);
        int made = 0;
        for (int i = 0; i < Size(s, list); ++i) {
            V id = Entry(s, list, i);
            if (id.kind() != VALUE_STRING) continue;
            V calendar = bi::instance_create_layer(s, 0, 0, "la_10", ob_calendar);
            SetGAt(v::google_id, made++, calendar);
            SetOf(calendar, v::unique_id, id);
            SetOf(calendar, v::google, true);
            // Named by its id, as the add-calendar window names it, until its cached file gives it
            // a name of its own: a feed without one would have a blank row in the side panel.
            V shown = id;
            if (Is(bi::string_starts_with(s, id, "g_"))) shown = bi::string_delete(s, id, 1, 2);
            SetOf(calendar, v::name, shown);
        }
    }
    bi::ds_map_destroy(s, map);
    return s.ret();
}
