// The course items' own built-in and field records, the item a task list serves, the serialised
// lists read as plain values, and the Sunday that begins a month's grid.
#include "app/calendar/CourseItems.h"

#include "app/calendar/Calendar.h"
#include "app/calendar/Events.h"

namespace app {
namespace bi {
#define APP_DEFINE_ITEMS_BUILTIN(n) qf::Builtin<> n{#n};
APP_ITEMS_BUILTINS(APP_DEFINE_ITEMS_BUILTIN)
#undef APP_DEFINE_ITEMS_BUILTIN
} // namespace bi
namespace v {
#define APP_DEFINE_ITEMS_VAR(n) qf::Var n{#n};
APP_ITEMS_VARS(APP_DEFINE_ITEMS_VAR)
#undef APP_DEFINE_ITEMS_VAR
} // namespace v

namespace items {

std::vector<V> ReadList(const qf::Ctx& c, const V& text) {
    std::vector<V> out;
    if (text.kind() != VALUE_STRING || Text(text).empty()) return out;
    const V list = bi::ds_list_create(c);
    bi::ds_list_read(c, list, text);
    const int n = bi::ds_list_size(c, list).i32();
    out.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < n; ++i) out.push_back(bi::ds_list_find_value(c, list, i));
    bi::ds_list_destroy(c, list);
    return out;
}

V WriteList(const qf::Ctx& c, const std::vector<V>& values) {
    const V list = bi::ds_list_create(c);
    for (const V& value : values) bi::ds_list_add(c, list, value);
    V text = bi::ds_list_write(c, list);
    bi::ds_list_destroy(c, list);
    return text;
}

V ListOwner(const qf::Ctx& c) {
    V owner = -4;
    if (CurrentRoom(c) == V(RoomMonth)) {
        if (Exists(c, ob_course_event_details)) owner = Of(V(ob_course_event_details), v::active_event);
    } else {
        owner = M(c, v::day_course_event_id);
    }
    return events::LiveId(c, owner) ? owner : V(-4);
}

V ItemSlot(const V& item, int k) {
    return k < qf::Length(item) ? At(item, k) : V();
}

V OwnerItem(const qf::Ctx& c, const V& owner) {
    if (!events::LiveId(c, owner)) return V();
    const V course = Of(owner, v::course);
    if (!events::LiveId(c, course)) return V();
    const V content = Of(course, v::course_content);
    const double k = Num(Of(owner, v::course_item));
    if (!(k >= 0 && k < qf::Length(content))) return V();
    const V item = At(content, static_cast<int>(k));
    return item.kind() == VALUE_ARRAY ? item : V();
}

V FirstOfMonth(const qf::Ctx& c, const V& year, int month) {
    return WholeDay(c, year, month, 1);
}

V GridStart(const qf::Ctx& c, const V& year, int month) {
    const V first = FirstOfMonth(c, year, month);
    // A whole day reads back as its own date in every zone, so its weekday is the 1st's.
    return first - bi::date_get_weekday(c, first);
}

V YearStart(const qf::Ctx& c, const V& date) {
    return GridStart(c, bi::date_get_year(c, date), 1);
}

} // namespace items
} // namespace app
