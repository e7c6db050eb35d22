// The add-calendar window's "Add": a typed public calendar address and a calendar picked in the
// library list each become a subscribed calendar record whose iCal file is downloaded into the
// account's folder as its id + "_new.ics"; the event store imports each file when its download
// ends. Then the subscription list is saved and the window goes back to the view. A typed address
// that is not a public calendar's is explained in a notice, and the window stays open.
#include "app/windows/Windows.h"

#include "app/server/Replies.h"
#include "app/server/Settings.h"

#include <algorithm>

using namespace app;
using namespace app::win;

namespace {
constexpr const char* kPublicSuffix = "/public/basic.ics";
constexpr int kGridType = 5;

// An id names files in the account's folder: 1 to 200 characters, no folder separator, no "..",
// no blank and no control character.
bool UsableId(const std::string& id) {
    if (id.empty() || id.size() > 200 || id.find("..") != std::string::npos) return false;
    for (unsigned char ch : id)
        if (ch <= 0x20 || ch == 0x7F || ch == '/' || ch == '\\') return false;
    return true;
}

// A raw "#" would end the address at its fragment; every one is sent as "%23".
V DownloadAddress(const qf::Ctx& c, const V& address) {
    return bi::string_replace_all(c, address, "#", "%23");
}

bool Subscribed(const qf::Ctx& c, const V& id) {
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_calendar)); w.next();)
        if (FieldOf(qf::BuiltinGet(in, v::id), wv::unique_id) == id) return true;
    return false;
}

// A new subscribed calendar at the end of the account's list, in a random hue, and its download;
// the download's request id stands at the record's index among the pending downloads, beside the
// ids of downloads still running. It is named `name` until its file gives it its own name, so its
// row in the side panel is never blank.
void Subscribe(const qf::Ctx& c, const V& id, const V& name, const V& address) {
    const int n = WIN_CALL(c, sc_array_length, G(wv::google_id)).i32();
    const V calendar = wb::instance_create_layer(c, 0, 0, "la_10", ob_calendar);
    SetGAt(wv::google_id, n, calendar);
    SetOf(calendar, wv::unique_id, id);
    SetOf(calendar, wv::google, true);
    SetOf(calendar, v::name, name);
    SetOf(calendar, wv::color, wb::make_color_hsv(c, bi::random_range(c, 0, 255), 185, 185));
    const V target = Cat(AccountSlot(3), G(wv::slash), id, "_new.ics");
    const V request = bi::http_get_file(c, DownloadAddress(c, address), target);
    if (!Exists(c, ob_persistent_events)) return;
    V pending = Of(V(ob_persistent_events), wv::file);
    if (pending.kind() != VALUE_ARRAY) pending = qf::NewArray();
    qf::SetIndex(pending, n, request);
    SetOf(V(ob_persistent_events), wv::file, pending);
}

// The typed address; false when it was typed but is not a public calendar's address, which the
// user is told in a notice.
bool TypedCalendar(const qf::Ctx& c) {
    const V field = M(c, wv::google_ical_id);
    if (!Made(field)) return true;
    const V typed = FieldOf(field, wv::text_actual);
    if (typed.kind() != VALUE_STRING) return true;
    const V t = bi::string_replace(c, typed, "%40", "@");
    SetOf(field, wv::text_actual, t);
    if (Text(t).empty()) return true;
    const std::string prefixText = Settings_Get().calendarService + "/calendar/ical/";
    const V prefix(prefixText.c_str());
    const V bare = bi::string_replace(c, bi::string_replace(c, t, prefix, ""), kPublicSuffix, "");
    if (!Is(bi::string_starts_with(c, t, prefix)) || !Is(bi::string_ends_with(c, t, kPublicSuffix)) ||
        !UsableId(Text(bare))) {
        const std::string text = "This address is not a public calendar's address, so nothing was added. It must "
                                 "read " +
                                 prefixText + "<calendar id>" + kPublicSuffix + ".";
        Notice(c, "Add Calendar", V(text.c_str()));
        return false;
    }
    const V id = Cat(V("g_"), bare);
    if (!Subscribed(c, id)) Subscribe(c, id, bare, t);
    return true;
}

// The file's base name: after the last "/" or folder separator, whichever is later, and before the
// first ".".
V LibraryName(const qf::Ctx& c, const V& path) {
    const double cut =
        std::max(Num(bi::string_last_pos(c, "/", path)), Num(bi::string_last_pos(c, G(wv::slash), path)));
    const V name = bi::string_delete(c, path, 1, cut);
    const double dot = Num(bi::string_pos(c, ".", name));
    return dot > 0 ? bi::string_copy(c, name, 1, dot - 1) : name;
}

void LibraryCalendar(const qf::Ctx& c) {
    if (!Exists(c, ob_data_viewer)) return;
    const V grid = Of(V(ob_data_viewer), wv::ds_grid_library);
    const V selected = Of(V(ob_data_viewer), wv::selection_id_text);
    if (grid == V(-1) || !Is(bi::ds_exists(c, grid, kGridType)) || Text(selected).empty()) return;
    const int rows = Num(wb::ds_grid_height(c, grid)) > 0 ? wb::ds_grid_height(c, grid).i32() : 0;
    for (int i = 0; i < rows; ++i) {
        const V path = wb::ds_grid_get(c, grid, 2, i);
        if (!(path == selected) || path.kind() != VALUE_STRING) continue;
        const V name = LibraryName(c, path);
        if (!UsableId(Text(name)) || Subscribed(c, name)) return;
        Subscribe(c, name, name, V((Settings_Get().server + "/php//calendars/").c_str()) + path);
        return;
    }
}
} // namespace

void app::win::ConfirmAddCalendar(const qf::Ctx& c) {
    if (!TypedCalendar(c)) return;
    LibraryCalendar(c);
    WIN_CALL(c, sc_save_icals);
    if (Exists(c, ob_persistent_events)) SetOf(V(ob_persistent_events), wv::uninitiated, true);
    LeaveWindow(c);
}
