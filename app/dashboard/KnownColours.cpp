// The colours each shown student gave the entries of the side panel ("ccs.info"), keyed by the
// path of the entry's course file where the student has one, so that the dashboard draws every
// student's courses in the student's own colours.
#include "app/dashboard/Dashboard.h"

using namespace app;
using namespace app::dash;

// sc_dashboard_known_colors(): rebuilds the controller's known_colors.
QF_SCRIPT(sc_dashboard_known_colors) {
    qf::Script s(__func__, self, other, result, argc, argv);
    M(s, v::known_colors) = qf::NewArray();
    for (const Student& student : ShownStudents(s)) {
        V path = Cat(student.folder, G(v::slash), "ccs", ".info");
        if (!Is(APP_CALL(sc_file_exists, path))) continue;
        V map = ReadDocument(s, path);
        if (!IsMap(s, map)) continue;
        V colors = ListIn(s, map, "colors");
        V order = ListIn(s, map, "order");
        for (int j = 0; j < SizeOf(s, order); ++j) {
            // An entry without a colour at its index gives no known colour.
            if (j >= SizeOf(s, colors)) break;
            V id = APP_CALL(sc_safe_for_server_reverse, EntryOf(s, order, j));
            if (id.kind() != VALUE_STRING) continue;
            V base = Cat(student.folder, G(v::slash), id);
            V key = Is(APP_CALL(sc_file_exists, Cat(base, ".course"))) ? Cat(base, ".course") : base;
            Push(s, v::known_colors, Array({key, EntryOf(s, colors, j)}));
        }
        bi::ds_map_destroy(s, map);
    }
    return s.ret();
}
