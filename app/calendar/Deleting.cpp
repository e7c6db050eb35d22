// Removing a calendar's data: its rows and blocks from the event store (the only place where rows
// are removed and the rest renumbered), and its file on the server with its side-panel entry.
#include "app/Planner.h"

#include "app/server/Protocol.h"

#include <cmath>
#include <vector>

using namespace app;

QF_SCRIPT(sc_delete_calendar_events) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V calendar = s.arg(0);
    V kept = qf::NewArray();
    // Each row's new number, or -1 when it goes.
    std::vector<int> renumbered;
    for (int i = 0; i < qf::Length(Of(V(ob_persistent_events), v::calendar_event)); ++i) {
        V row = At(Of(V(ob_persistent_events), v::calendar_event), i);
        if (At(row, 6) != calendar) {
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
    V file = bi::file_text_open_read(s, path);
    V map = bi::json_decode(s, bi::file_text_read_string(s, file));
    bi::file_text_close(s, file);
    if (map == V(-1)) return s.ret();
    int m = -1;
    V order = bi::ds_map_find_value(s, map, "order");
    if (IsList(s, order))
        for (int i = 0; i < bi::ds_list_size(s, order).i32(); ++i)
            if (bi::ds_list_find_value(s, order, i) == id) {
                m = i;
                bi::ds_list_delete(s, order, i);
                break;
            }
    if (m != -1) {
        for (const char* key : {"colors", "bars", "visible"}) {
            V list = bi::ds_map_find_value(s, map, key);
            if (IsList(s, list)) bi::ds_list_delete(s, list, m);
        }
        V out = APP_CALL(sc_file_text_open_write, path);
        bi::file_text_write_string(s, out, bi::json_encode(s, map));
        bi::file_text_close(s, out);
    }
    bi::ds_map_destroy(s, map);
    return s.ret();
}
