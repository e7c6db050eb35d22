// Least form of the side panel's rebuild (until the side panel is built): in the dashboard room
// one row per student record, in the order the records were made; elsewhere the rows stay as
// they are.
#include "app/least/Widgets.h"

#include <algorithm>
#include <vector>

using namespace app;

QF_EVENT(ob_calendar_course_selector, Other, 11) {
    qf::Event s(__func__, self, other);
    if (CurrentRoom(s) != V(RoomDashboard)) return;
    std::vector<V> records;
    qf::Ctx record = s;
    for (qf::With w(record, V(ob_student)); w.next();) records.push_back(qf::BuiltinGet(record, v::id));
    std::sort(records.begin(), records.end(), [](const V& a, const V& b) { return a.real() < b.real(); });
    V rows = qf::NewArray();
    for (const V& id : records) {
        V row = qf::NewArray();
        qf::SetIndex(row, 0, Of(id, v::name));
        qf::SetIndex(row, 1, "Nothing");
        qf::SetIndex(row, 2, id);
        qf::SetIndex(row, 3, true);
        qf::SetIndex(rows, qf::Length(rows), row);
    }
    M(s, v::list) = rows;
}
