// The state file "state.info" of the installation: the window's rectangle, the version that last
// ran, the sync identifier and the colour scheme. The first start of a new version backs every
// recorded file up into "backup_of_everything_<n>.zip".
#include "app/store/Store.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace app;
namespace sb = app::store::bi;
using store::Entry;
using store::IsNumber;

namespace {
// The window inside what the displays can show: its size from 320×240 up to the main display,
// and centred on the main display when less than 100×40 pixels of it would lie on any display.
void PlaceWindow(const qf::Script& s, const V& list) {
    for (int k = 0; k < 4; ++k)
        if (!IsNumber(Entry(s, list, k)) || !std::isfinite(Num(Entry(s, list, k)))) return;
    // Eight numbers a display: the part of the rectangle on it, then the display's own bounds.
    auto displays = [&](double x, double y, double w, double h) {
        return sb::window_get_visible_rects(s, x, y, x + w, y + h);
    };
    double x = std::clamp(Num(Entry(s, list, 0)), -1e6, 1e6), y = std::clamp(Num(Entry(s, list, 1)), -1e6, 1e6);
    double w = std::max(320.0, Num(Entry(s, list, 2))), h = std::max(240.0, Num(Entry(s, list, 3)));
    V rects = displays(0, 0, 1, 1);
    if (qf::Length(rects) >= 8) {
        const double left = Num(At(rects, 4)), top = Num(At(rects, 5));
        const double mainW = Num(At(rects, 6)) - left, mainH = Num(At(rects, 7)) - top;
        w = std::min(w, std::max(320.0, mainW));
        h = std::min(h, std::max(240.0, mainH));
        bool seen = false;
        V on = displays(x, y, w, h);
        for (int i = 0; i + 7 < qf::Length(on); i += 8)
            seen =
                seen || (Num(At(on, i + 2)) - Num(At(on, i)) >= 100 && Num(At(on, i + 3)) - Num(At(on, i + 1)) >= 40);
        if (!seen) {
            x = left + std::floor((mainW - w) / 2);
            y = top + std::floor((mainH - h) / 2);
        }
    }
    sb::window_set_rectangle(s, x, y, w, h);
    V nx = sb::window_get_x(s), ny = sb::window_get_y(s);
    sb::window_set_position(s, nx > V(0) ? nx : V(0), ny > V(20) ? ny : V(20));
}

// The list of files as folders, from one walk of it: the names directly inside each folder (the
// root is ""), each once in the order of the path that first names it, and every folder that some
// recorded path lies under. Folders are keyed with their separator. A backup then costs what the
// list holds, where asking the list about each name costs its square.
struct RecordedFolders {
    std::unordered_map<std::string, std::vector<std::string>> names;
    std::unordered_set<std::string> folders;
};
RecordedFolders ReadRecordedFolders() {
    RecordedFolders out;
    std::unordered_map<std::string, std::unordered_set<std::string>> named;
    V list = G(v::list_of_files);
    const std::string slash = Text(G(v::slash));
    auto name = [&](const std::string& entry, const std::string& folder) {
        if (entry.size() == folder.size()) return;
        const std::size_t end = entry.find(slash, folder.size());
        std::string n = entry.substr(folder.size(), end == std::string::npos ? end : end - folder.size());
        if (named[folder].insert(n).second) out.names[folder].push_back(std::move(n));
    };
    for (int i = 0; i < qf::Length(list); ++i) {
        const std::string entry = Text(At(list, i));
        name(entry, "");
        // The path lies under the folder that each of its separators ends.
        if (slash.empty()) continue;
        for (std::size_t at = entry.find(slash); at != std::string::npos; at = entry.find(slash, at + 1)) {
            std::string folder = entry.substr(0, at + slash.size());
            name(entry, folder);
            out.folders.insert(std::move(folder));
        }
    }
    return out;
}
} // namespace

// Every recorded file but earlier backups into the next free "backup_of_everything_<n>.zip"; the
// entries are named with "/", the zip format's separator. False when an archive was due and is not
// on disk. Folders are walked from the root, each folder's names in the list's order, and a name is
// a folder when some recorded path lies under it (as a folder is known everywhere in the store).
bool store::BackUpEverything(const qf::Ctx& s) {
    const RecordedFolders recorded = ReadRecordedFolders();
    const std::string slash = Text(G(app::v::slash));
    V archive;
    std::vector<std::string> queue{""};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const auto names = recorded.names.find(queue[q]);
        if (names == recorded.names.end()) continue;
        for (const std::string& n : names->second) {
            const std::string path = queue[q] + n;
            if (recorded.folders.count(path + slash)) {
                queue.push_back(path + slash);
            } else if (Is(APP_CALL(sc_file_exists, V(path.c_str()))) &&
                       app::bi::string_count(s, "backup_of_everything", V(n.c_str())) == V(0)) {
                if (archive.undefined()) archive = sb::zip_create(s);
                sb::zip_add_file(s, archive, app::bi::string_replace_all(s, V(path.c_str()), G(app::v::slash), "/"),
                                 V(path.c_str()));
            }
        }
    }
    if (archive.undefined()) return true;
    int n = 0;
    V name = Cat(V("backup_of_everything_"), app::bi::string(s, n), ".zip");
    while (Is(APP_CALL(sc_file_exists, name))) name = Cat(V("backup_of_everything_"), app::bi::string(s, ++n), ".zip");
    sb::zip_save(s, archive, name);
    if (!Is(APP_CALL(sc_file_exists, name))) return false;
    APP_CALL(sc_add_to_list_of_files, name);
    return true;
}

QF_SCRIPT(sc_save_state) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V map = bi::ds_map_create(s);
    V window = bi::ds_list_create(s);
    bi::ds_list_add(s, window, sb::window_get_x(s));
    bi::ds_list_add(s, window, sb::window_get_y(s));
    bi::ds_list_add(s, window, sb::window_get_width(s));
    bi::ds_list_add(s, window, sb::window_get_height(s));
    bi::ds_map_add_list(s, map, "window", window);
    for (auto [key, var] : {std::pair{"version", &v::version}, {"sync_id", &v::sync_id}, {"color", &v::dark_mode}}) {
        V list = bi::ds_list_create(s);
        bi::ds_list_add(s, list, G(*var));
        bi::ds_map_add_list(s, map, key, list);
    }
    store::WriteLine(s, "state.info", bi::json_encode(s, map));
    bi::ds_map_destroy(s, map);
    return s.ret();
}

QF_SCRIPT(sc_load_state) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (!Is(APP_CALL(sc_file_exists, "state.info"))) return s.ret();
    V map = store::ReadMap(s, "state.info");
    if (map == V(-1)) {
        APP_CALL(sc_corrupt, "failed settings load event");
        return s.ret();
    }
    if (!store::Readable(s, map, "state.info", {"window", "version", "sync_id", "color"})) {
        bi::ds_map_destroy(s, map);
        return s.ret();
    }
    V window = store::ListOf(s, map, "window");
    if (!window.undefined()) PlaceWindow(s, window);
    bool storeVersion = false;
    V version = store::ListOf(s, map, "version");
    if (!version.undefined() && Entry(s, version, 0) != G(v::version)) {
        // The new version is stored once its backup is on disk, so a run that ends without Game
        // End does not back everything up again at every start; a failed backup keeps the old one.
        storeVersion = Is(G(v::not_a_browser)) && store::BackUpEverything(s);
        V notice = bi::instance_create_layer(s, 0, 0, "la_11", ob_window_statement);
        SetOf(notice, v::title, "Tidewell has updated!");
        SetOf(notice, v::text, APP_CALL(sc_safe_for_server_reverse, G(v::version_changes)));
    }
    V syncId = store::ListOf(s, map, "sync_id");
    if (!syncId.undefined()) SetG(v::sync_id, Entry(s, syncId, 0));
    // A scheme the list does not hold reads as undefined (no dark mode); a text is no scheme.
    V color = store::ListOf(s, map, "color");
    if (!color.undefined() && (Entry(s, color, 0).undefined() || IsNumber(Entry(s, color, 0)))) {
        V was = G(v::dark_mode);
        SetG(v::dark_mode, Entry(s, color, 0));
        APP_CALL(sc_dark_mode);
        if (Is(G(v::dark_mode)) != Is(was)) sb::room_restart(s);
    }
    if (storeVersion) APP_CALL(sc_save_state);
    bi::ds_map_destroy(s, map);
    return s.ret();
}
