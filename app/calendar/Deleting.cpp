// Removing a calendar's data: its rows and blocks from the event store (the only place where rows
// are removed and the rest renumbered), and its file on the server with its side-panel entry.
#include "app/calendar/Calendar.h"

#include "app/server/Protocol.h"

#include <cmath>
#include <vector>

using namespace app;

namespace app {
// The first entry of `id` in the side-panel settings file at `path` goes, with the colour, bar
// and visibility at its position; a file without it (or no JSON) is left as it was.
void DropPanelEntry(const qf::Ctx& c, const V& path, const V& id) {
    V file = bi::file_text_open_read(c, path);
    V map = bi::json_decode(c, bi::file_text_read_string(c, file));
    bi::file_text_close(c, file);
    if (!Is(bi::ds_exists(c, map, 1))) return;
    int m = -1;
    V order = bi::ds_map_find_value(c, map, "order");
    if (IsList(c, order))
        for (int i = 0; i < bi::ds_list_size(c, order).i32(); ++i)
            if (bi::ds_list_find_value(c, order, i) == id) {
                m = i;
                bi::ds_list_delete(c, order, i);
                break;
            }
    if (m != -1) {
        for (const char* key : {"colors", "bars", "visible"}) {
            V list = bi::ds_map_find_value(c, map, key);
            if (IsList(c, list)) bi::ds_list_delete(c, list, m);
        }
        V out = qf::CallScript(c, &qfl_Script_sc_file_text_open_write, path);
        bi::file_text_write_string(c, out, bi::json_encode(c, map));
        bi::file_text_close(c, out);
    }
    bi::ds_map_destroy(c, map);
}
} // namespace app

QF_SCRIPT(sc_delete_calendar_events) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V calendar = s.arg(0);
    V kept = qf::NewArray();
    // Each row's new number, or -1 when it goes.
    std::vector<int> renumbered;
    for (int i = 0; i < qf::Length(Of(V(ob_persistent_events), v::calendar_event)); ++i) {
        V row = At(Of(V(ob_persistent_events), v::calendar_event), i);
        // A deleted event may be held as -1 instead of its row: it belongs to no calendar and
        // keeps its place (indexing it would stop the removal half done).
        if (row.kind() != VALUE_ARRAY || qf::Length(row) < 9) {
            renumbered.push_back(qf::Length(kept));
            qf::SetIndex(kept, qf::Length(kept), row);
        } else if (At(row, 6) != calendar) {
            V copy = qf::NewArray();
            for (int k = 0; k < 9; ++k) qf::SetIndex(copy, k, At(row, k));
            renumbered.push_back(qf::Length(kept));
            qf::SetIndex(kept, qf::Length(kept), copy);
        } else {
            renumbered.push_back(-1);
        }
    }
    // The blocks follow their rows. A block is renumbered to a place no later than its row's, so
    // one visit of each block gives what a visit per row would: no block can match a row twice.
    for (int object : {ob_month_calendar_event, ob_day_calendar_event})
        for (qf::With w(s, V(object)); w.next();) {
            const V index = M(s, v::calendar_event_index).get();
            const double nearest = std::round(Num(index));
            if (!(nearest >= 0 && nearest < static_cast<double>(renumbered.size())) || index != V(nearest)) continue;
            const int to = renumbered[static_cast<std::size_t>(nearest)];
            if (to < 0)
                bi::instance_destroy(s);
            else
                M(s, v::calendar_event_index) = to;
        }
    SetOf(V(ob_persistent_events), v::calendar_event, kept);
    return s.ret();
}

// The server's copy of the calendar goes, and so does its entry in the side-panel settings; the
// calendar, its rows and its feed file are the caller's.
QF_SCRIPT(sc_delete_calendar) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V calendar = s.arg(0);
    V account = At(G(v::accounts), 0);
    V path = Cat(At(account, 3), G(v::slash), "ccs", ".info");
    if (!Is(APP_CALL(sc_file_exists, path))) return s.ret();
    V id = Of(calendar, v::unique_id);
    Post(s, kPathSync, Body_remove(s, Cat(At(account, 3), "(", At(account, 4), ")/", id)));
    DropPanelEntry(s, path, id);
    return s.ret();
}
