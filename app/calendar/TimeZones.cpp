// Time-zone names to fixed offsets: the summer offset of each name in the table, for every date.
#include "app/Planner.h"

#include "app/calendar/ZoneTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

using namespace app;

namespace app {
// The table's offset of exactly this name; false for a name not in it.
bool ZoneTableOffset(const char* name, int& minutes) {
    const ZoneOffset* begin = std::begin(kZoneOffsets);
    const ZoneOffset* end = std::end(kZoneOffsets);
    // The order ignores case, so the one candidate is found that way and then compared exactly.
    const ZoneOffset* found = std::lower_bound(
        begin, end, name, [](const ZoneOffset& z, const char* n) { return strcasecmp(z.name, n) < 0; });
    if (found == end || std::strcmp(found->name, name) != 0) return false;
    minutes = found->minutes;
    return true;
}
} // namespace app

QF_SCRIPT(sc_timezone_text_to_value) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V name = s.arg(0);
    int minutes = 0;
    if (name.kind() == VALUE_STRING) ZoneTableOffset(name.text(), minutes);
    return s.ret(V(minutes));
}
