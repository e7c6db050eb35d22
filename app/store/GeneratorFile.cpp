// The assignment generator's file "<unique_id>.ag" of the course being edited: its recurring
// assignment types, the preview's indentation and sizes. Between the course pages the same JSON
// text is kept in ob_persistent.loaded_assignment_generator, which a load prefers to the file.
#include "app/store/Store.h"

using namespace app;
namespace sv = app::store::v;
using store::Entry;
using store::IsNumber;
using store::Size;

namespace {
// The unique_id of the course being edited; the empty text while no course is.
V CourseUniqueId(const qf::Ctx& c) {
    V course = store::Field(c, V(ob_persistent), v::course_id);
    return Is(bi::instance_exists(c, course)) ? Of(course, v::unique_id) : V("");
}
} // namespace

// Builds one JSON text from the generator and its preview. A true first argument writes it to the
// course's file and uploads it; otherwise it is kept in ob_persistent for the next page.
QF_SCRIPT(sc_save_assignment_generator) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const bool toFile = s.argc() > 0 && Is(s.arg(0));
    V uniqueId = CourseUniqueId(s);
    V map = store::StampedMap(s);
    V tiers = bi::ds_map_create(s);
    // From here the root map owns tiers, as it later owns the lists added to it, so destroying the
    // root at the end frees them all.
    store::bi::ds_map_add_map(s, map, "tiers", tiers);
    V types = store::Field(s, V(ob_assignment_generator), sv::list_data);
    for (int i = 0; i < qf::Length(types); ++i) {
        V type = At(types, i), list = bi::ds_list_create(s);
        // The first three values are texts and are escaped for the server; the load reverses this
        // with Unescape. The two weights after them are stored as they are.
        for (int k = 0; k < 3; ++k) bi::ds_list_add(s, list, APP_CALL(sc_safe_for_server, bi::string(s, At(type, k))));
        bi::ds_list_add(s, list, At(type, 3));
        bi::ds_list_add(s, list, At(type, 4));
        // The map's size before the insert serves as the key, so types are numbered 0, 1, 2 in
        // order, and the load looks them up by those numbers as text.
        bi::ds_map_add_list(s, tiers, store::bi::ds_map_size(s, tiers), list);
    }
    V indent = bi::ds_list_create(s), levels = store::Field(s, V(ob_assignment_generator_preview), sv::indent);
    for (int i = 0; i < APP_CALL(sc_array_length, levels).i32(); ++i) bi::ds_list_add(s, indent, At(levels, i));
    bi::ds_map_add_list(s, map, "indent", indent);
    V sizes = bi::ds_list_create(s);
    // The load reads this list by position: 0 is tiers, 1 is item_count, 2 is collapse. Changing
    // the order here means changing it there.
    bi::ds_list_add(s, sizes, store::Field(s, V(ob_assignment_generator), sv::tiers));
    bi::ds_list_add(s, sizes, store::Field(s, V(ob_assignment_generator_preview), sv::item_count));
    bi::ds_list_add(s, sizes, store::Field(s, V(ob_assignment_generator_preview), sv::collapse));
    bi::ds_map_add_list(s, map, "sizes", sizes);
    if (toFile) {
        V file = uniqueId + V(".ag");
        store::WriteLine(s, store::PathIn(file), bi::json_encode(s, map));
        store::Upload(s, file);
    } else {
        SetOf(V(ob_persistent), v::loaded_assignment_generator, bi::json_encode(s, map));
    }
    bi::ds_map_destroy(s, map);
    return s.ret();
}

// Restores what sc_save_assignment_generator stored, part by part: a missing or unusable part
// leaves the matching instance values as they were.
QF_SCRIPT(sc_load_assignment_generator) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V map = -1;
    V kept = store::Field(s, V(ob_persistent), v::loaded_assignment_generator);
    if (!Text(kept).empty()) {
        map = bi::json_decode(s, kept);
    } else {
        V path = store::PathIn(CourseUniqueId(s) + V(".ag"));
        if (Is(APP_CALL(sc_file_exists, path))) {
            map = store::ReadMap(s, path);
            // Only the file's map goes through this check. A rejected map is destroyed before
            // being marked -1, since nothing else would free it.
            if (map != V(-1) && !store::Readable(s, map, path, {"sync_time", "tiers", "indent", "sizes"})) {
                bi::ds_map_destroy(s, map);
                map = -1;
            }
        }
    }
    if (map == V(-1)) return s.ret();
    V tiers = store::MapOf(s, map, "tiers");
    if (!tiers.undefined()) {
        // Loading writes over the existing types instead of starting afresh: with five types
        // present and two in the map, types 2 to 4 stay unchanged.
        V types = store::Field(s, V(ob_assignment_generator), sv::list_data);
        if (types.kind() != VALUE_ARRAY) types = qf::NewArray();
        const int count = store::bi::ds_map_size(s, tiers).i32();
        for (int i = 0; i < count; ++i) {
            V key = bi::string(s, i);
            // A number without a list is skipped, and the type at that place keeps its old values.
            if (!Is(store::bi::ds_map_is_list(s, tiers, key))) continue;
            V entry = bi::ds_map_find_value(s, tiers, key);
            V type = At(types, i);
            if (type.kind() != VALUE_ARRAY) type = qf::NewArray();
            for (int k = 0; k < 3; ++k) {
                V text = store::Unescape(s, Entry(s, entry, k));
                qf::SetIndex(type, k, text.kind() == VALUE_STRING ? text : V(""));
            }
            // Holds the variables, not their values, so a default is read only when a weight is
            // not a number. Index k - 3 pairs 3 with the time weight and 4 with the mark weight.
            const qf::Var* weights[] = {&v::default_time_weight, &v::default_mark_weight};
            for (int k = 3; k < 5; ++k)
                qf::SetIndex(type, k, IsNumber(Entry(s, entry, k)) ? Entry(s, entry, k) : G(*weights[k - 3]));
            qf::SetIndex(types, i, type);
        }
        SetOf(V(ob_assignment_generator), sv::list_data, types);
    }
    V indent = store::ListOf(s, map, "indent");
    if (!indent.undefined()) {
        V levels = store::Field(s, V(ob_assignment_generator_preview), sv::indent);
        if (levels.kind() != VALUE_ARRAY) levels = qf::NewArray();
        for (int i = 0; i < Size(s, indent); ++i)
            if (IsNumber(Entry(s, indent, i))) qf::SetIndex(levels, i, Entry(s, indent, i));
        SetOf(V(ob_assignment_generator_preview), sv::indent, levels);
    }
    V sizes = store::ListOf(s, map, "sizes");
    // The first two sizes must both be numbers, or none of the three is applied.
    if (!sizes.undefined() && IsNumber(Entry(s, sizes, 0)) && IsNumber(Entry(s, sizes, 1))) {
        store::SetField(s, store::Field(s, V(ob_view_picker), sv::assignment_count_id), sv::number, Entry(s, sizes, 1));
        SetOf(V(ob_assignment_generator_preview), sv::collapse, Entry(s, sizes, 2));
        {
            qf::Ctx here = s;
            for (qf::With w(here, V(ob_assignment_generator)); w.next();) {
                M(here, sv::tiers) = Entry(s, sizes, 0);
                // The event runs after tiers is set, and after the types were stored above, so it
                // sees the loaded values.
                bi::event_user(here, 1);
                M(here, v::update) = true;
            }
        }
        qf::Ctx here = s;
        for (qf::With w(here, V(ob_assignment_generator_preview)); w.next();) {
            // The preview has its own tiers, which takes the generator's number; both sizes are
            // set before its event runs.
            M(here, sv::tiers) = Entry(s, sizes, 0);
            M(here, sv::item_count) = Entry(s, sizes, 1);
            bi::event_user(here, 0);
        }
    }
    bi::ds_map_destroy(s, map);
    return s.ret();
}
