// The store's helpers (Store.h).
#include "app/store/Store.h"

#include "app/rt/qf_files.h"

#include <cstring>
#include <set>

namespace app::store {
namespace bi {
// With a name foo in the list, this defines an object foo built from the string "foo", so
// identifier and runtime name cannot drift apart.
#define STORE_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
STORE_BUILTINS(STORE_DEFINE_BUILTIN)
#undef STORE_DEFINE_BUILTIN
} // namespace bi
namespace v {
#define STORE_DEFINE_VAR(n) qf::Var n{#n};
STORE_VARS(STORE_DEFINE_VAR)
#undef STORE_DEFINE_VAR
} // namespace v

namespace {
// The local paths of this run whose last load found them unreadable.
struct UnreadableState {
    // Holds full local paths as PathIn builds them. Readable must be given that same spelling, or
    // the lookup in Upload will not match.
    std::set<std::string> paths;
};
UnreadableState s_unreadable;
} // namespace

// Element 3 of the first account, the value sc_unzip_account compares with an archive's e-mail
// address, doubles as the folder name. An account entry must therefore exist before any path is
// built.
V Folder() {
    return At(At(G(app::v::accounts), 0), 3);
}

V PathIn(const V& file) {
    return Cat(Folder(), G(app::v::slash), file);
}

// With "ann" in element 3, "pw" in element 4 and "/" as the separator, view.info becomes
// "ann(pw)/view.info".
V ServerName(const V& file) {
    V entry = At(G(app::v::accounts), 0);
    return Cat(At(entry, 3), "(", At(entry, 4), ")", G(app::v::slash), file);
}

V StampedMap(const qf::Script& s) {
    V map = app::bi::ds_map_create(s);
    // The time sits in a one-element list because StampOf and sc_update_sync_time look for a list
    // under "sync_time" and use its element 0.
    V stamp = app::bi::ds_list_create(s);
    app::bi::ds_list_add(s, stamp, APP_CALL(sc_time_now_utc));
    // From here the map owns the list, so the caller destroys only the returned map.
    app::bi::ds_map_add_list(s, map, "sync_time", stamp);
    return map;
}

V ReadMap(const qf::Script& s, const V& path, bool scrambled) {
    V file = app::bi::file_text_open_read(s, path);
    if (file == V(-1)) return app::bi::json_decode(s, "");
    V text = app::bi::file_text_read_string(s, file);
    app::bi::file_text_close(s, file);
    // Undoes the saver's steps in reverse order: saving enciphers and then escapes, so the
    // escaping has to come off before deciphering.
    if (scrambled)
        text =
            qf::CallScript(s, &qfl_Script_sc_decipher, qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse, text));
    return app::bi::json_decode(s, text);
}

// One of the keys is enough to count as readable, so a file lacking some sections still loads. The
// map stays the caller's to destroy.
bool Readable(const qf::Script& s, const V& map, const V& path, std::initializer_list<const char*> keys) {
    const std::string local = Text(path);
    if (map != V(-1))
        for (const char* key : keys)
            if (Is(app::bi::ds_map_exists(s, map, key))) {
                // A good load lifts the block that an earlier bad one put on uploads of this path.
                s_unreadable.paths.erase(local);
                return true;
            }
    s_unreadable.paths.insert(local);
    // The copy is taken now because the next save overwrites the original.
    bi::file_copy(s, path, path + V(".unreadable"));
    app::bi::show_debug_message(s, Cat(V("A data file could not be read and was kept aside as "), path, ".unreadable"));
    return false;
}

void WriteLine(const qf::Script& s, const V& path, const V& text) {
    V file = qf::CallScript(s, &qfl_Script_sc_file_text_open_write, path);
    app::bi::file_text_write_string(s, file, text);
    app::bi::file_text_close(s, file);
}

bool WriteLineLater(const qf::Script& s, const V& path, std::string text) {
    // A text file's line ends are written CR LF, as the text-file writes do.
    if (std::memchr(text.data(), '\n', text.size())) {
        std::string crlf;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // "a\nb" becomes "a\r\nb", while a line end that already has its CR is left alone
            // instead of gaining a second one.
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
            crlf += text[i];
        }
        text.swap(crlf);
    }
    // A refused write returns before the path is recorded in the list of files.
    if (!qf::WriteFileLater(path, std::move(text))) return false;
    APP_CALL(sc_add_to_list_of_files, path);
    return true;
}

void Upload(const qf::Script& s, const V& file) {
    // Keeps a file that failed to load here from replacing the server's copy, until a later load
    // succeeds or ForgetUnreadable runs.
    if (s_unreadable.paths.count(Text(PathIn(file)))) return;
    qf::CallScript(s, &qfl_Script_sc_upload, ServerName(file));
}

void ForgetUnreadable() {
    s_unreadable = UnreadableState{};
}

V Field(const qf::Ctx& c, const V& target, const qf::Var& var) {
    if (!Is(app::bi::instance_exists(c, target))) return V();
    // Resolves the target to one instance id first, so the existence check and the read concern
    // the same instance.
    V id = Of(target, app::v::id);
    if (!Is(bi::variable_instance_exists(c, id, app::Literal(var.name)))) return V();
    return Of(id, var);
}

void SetField(const qf::Ctx& c, const V& target, const qf::Var& var, const V& value) {
    if (Is(app::bi::instance_exists(c, target))) SetOf(target, var, value);
}

namespace {
// A map handle (a typed reference or a plain number) that names a live map.
bool LiveMap(const qf::Ctx& c, const V& map) {
    // A typed reference skips the numeric test by counting as 0; for a plain number, n == n
    // rejects NaN before ds_exists is asked.
    const double n = map.kind() == VALUE_REF ? 0 : Num(map);
    return n == n && n >= 0 && app::bi::ds_exists(c, map, 1).truthy();
}
} // namespace

V ListOf(const qf::Ctx& c, const V& map, const V& key) {
    if (!LiveMap(c, map) || !Is(bi::ds_map_is_list(c, map, key))) return V();
    return app::bi::ds_map_find_value(c, map, key);
}

V MapOf(const qf::Ctx& c, const V& map, const V& key) {
    if (!LiveMap(c, map) || !Is(bi::ds_map_is_map(c, map, key))) return V();
    return app::bi::ds_map_find_value(c, map, key);
}

int Size(const qf::Ctx& c, const V& list) {
    return list.undefined() ? 0 : bi::ds_list_size(c, list).i32();
}

// An undefined list has size 0, so a failed ListOf can be passed straight in and yields undefined.
// The index must not be negative.
V Entry(const qf::Ctx& c, const V& list, int i) {
    if (i >= Size(c, list)) return V();
    return app::bi::ds_list_find_value(c, list, i);
}

bool IsNumber(const V& value) {
    const double n = Num(value);
    return n == n;
}

V Unescape(const qf::Script& s, const V& value) {
    if (value.kind() != VALUE_STRING) return value;
    return qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse, value);
}

bool IsViewRoom(const V& room) {
    return room == V(RoomDays) || room == V(RoomMonth) || room == V(RoomYear) || room == V(RoomDashboard);
}

} // namespace app::store
