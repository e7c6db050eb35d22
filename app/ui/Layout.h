// What the room layouts share: the room's size, fields of the instance an id names, and the
// window's smallest size.
#pragma once

#include "app/Planner.h"

namespace app {

inline V RoomWidth(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::room_width);
}
inline V RoomHeight(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::room_height);
}
// Whether an id (or object) names a live instance; a layout moves only what exists.
inline bool Live(const qf::Ctx& c, const V& id) {
    return !id.undefined() && Is(bi::instance_exists(c, id));
}
// The header row's "Today", back and forward buttons: after the side panel's menu button, and
// never left of the content edge; back and forward touch the button before them.
void PlaceNavigation(qf::Script& s, const V& today, const V& back, const V& forward);
// The window is kept at least 5 by 3 capital Ms of the main font, grown about its centre.
void KeepWindowMinimum(qf::Script& s);

} // namespace app
