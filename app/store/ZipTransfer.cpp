// The account's data files packed into a zip archive and unpacked from one. An import checks the
// archive's account (same kind, same e-mail address), backs the account up first and copies only
// plain data files into it; "temp" is emptied on disk before and after.
#include "app/store/Store.h"

#include "app/rt/qf_files.h"

using namespace app;
namespace sb = app::store::bi;

namespace {
const char* const kKinds[] = {".info", ".events", ".course", ".ag", ".img", ".ics"};

// "." and the text after the last "." (the whole name when it has none).
std::string Extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? "." + name : name.substr(dot);
}
bool Exported(const std::string& name) {
    const std::string ext = Extension(name);
    for (const char* kind : kKinds)
        if (ext == kind) return true;
    return false;
}
// A name the import may copy into the account: a plain data file, never a marker of the folder.
bool Importable(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return false;
    if (name == "delete.info" || name == "noaccess.txt" || name == "list_of_files.txt") return false;
    return Exported(name);
}
// A chosen path: not empty, and holding a separator.
bool Chosen(const V& path) {
    const std::string p = Text(path);
    return !p.empty() && (p.find('\\') != std::string::npos || p.find('/') != std::string::npos);
}
// Names a month and year as the default names show them.
V MonthYear(const qf::Ctx& c, const char* between) {
    V now = bi::date_current_datetime(c);
    V month = At(G(v::month_3), sb::date_get_month(c, now).i32() - 1);
    return Cat(month, between, bi::string(c, bi::date_get_year(c, now)));
}
V DisplayName(const qf::Ctx& c) {
    return bi::string_replace(c, bi::string(c, At(At(G(v::accounts), 0), 1)), " ", "_");
}

// The archive of the account's recorded data files, or undefined when there is none.
V Pack(const qf::Script& s) {
    V archive;
    V folder = store::Folder() + G(v::slash);
    std::vector<V> names;
    for (V name = APP_CALL(sc_file_find_first, folder, 0); !Text(name).empty(); name = APP_CALL(sc_file_find_next))
        names.push_back(name);
    for (const V& name : names) {
        V path = folder + name;
        if (!Is(APP_CALL(sc_file_exists, path)) || !Exported(Text(name))) continue;
        if (archive.undefined()) archive = sb::zip_create(s);
        sb::zip_add_file(s, archive, name, path);
    }
    return archive;
}

// "temp" emptied on disk, recorded or not, and forgotten by the list of files.
void EmptyTemp(const qf::Script& s) {
    sb::directory_destroy(s, "temp");
    V list = G(v::list_of_files);
    const std::string slash = Text(G(v::slash));
    std::vector<V> gone;
    for (int i = 0; i < qf::Length(list); ++i) {
        const std::string entry = Text(At(list, i));
        if (entry.rfind("temp" + slash, 0) == 0 || entry.rfind("temp/", 0) == 0) gone.push_back(At(list, i));
    }
    for (const V& entry : gone) APP_CALL(sc_remove_from_list_of_files, entry);
}

// The file's "sync_time" set to now in its text, leaving every other byte as it was (a decode and
// encode would turn true into 1.0 and reorder keys); preferences are unscrambled around it.
void Restamp(const qf::Script& s, const V& path) {
    V file = bi::file_text_open_read(s, path);
    if (file == V(-1)) return;
    V line = bi::file_text_read_string(s, file);
    bi::file_text_close(s, file);
    const bool scrambled = Is(bi::string_ends_with(s, path, "preferences.info"));
    if (scrambled)
        line =
            qf::CallScript(s, &qfl_Script_sc_decipher, qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse, line));
    std::string text = Text(line);
    const std::string key = "\"sync_time\":[";
    const std::size_t at = text.find(key);
    const std::size_t end = at == std::string::npos ? at : text.find(']', at);
    if (end == std::string::npos) return;
    // The stamp in the encoder's own form.
    V map = bi::ds_map_create(s), list = bi::ds_list_create(s);
    bi::ds_list_add(s, list, APP_CALL(sc_time_now_utc));
    bi::ds_map_add_list(s, map, "s", list);
    const std::string encoded = Text(bi::json_encode(s, map));
    bi::ds_map_destroy(s, map);
    const std::size_t open = encoded.find('['), close = encoded.rfind(']');
    if (open == std::string::npos || close == std::string::npos) return;
    text.replace(at + key.size(), end - at - key.size(), encoded.substr(open + 1, close - open - 1));
    V out = text.c_str();
    if (scrambled) out = APP_CALL(sc_safe_for_server, qf::CallScript(s, &qfl_Script_sc_encipher, out));
    store::WriteLine(s, path, out);
}

// Files added to the list of files, which is written once.
void Record(const qf::Script& s, const std::vector<V>& paths) {
    if (paths.empty()) return;
    V list = G(v::list_of_files);
    if (list.kind() != VALUE_ARRAY) list = qf::NewArray();
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) bi::array_push(s, list, paths[i]);
    SetG(v::list_of_files, list);
    APP_CALL(sc_add_to_list_of_files, paths.back());
}

void Statement(const qf::Script& s, const V& text) {
    V notice = bi::instance_create_layer(s, 0, 0, "la_11", ob_window_statement);
    SetOf(notice, v::title, "Import account");
    SetOf(notice, v::text, text);
}

// The e-mail address of the account file in "temp", the empty text when it has none.
V ArchiveEmail(const qf::Script& s) {
    V path = V("temp") + G(v::slash) + V("account.info");
    if (!Is(APP_CALL(sc_file_exists, path))) return "";
    V map = store::ReadMap(s, path);
    V email = Text(store::Entry(s, store::ListOf(s, map, "main"), 3)).c_str();
    if (map != V(-1)) bi::ds_map_destroy(s, map);
    return APP_CALL(sc_safe_for_server_reverse, email);
}
} // namespace

QF_SCRIPT(sc_zip_account) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (store::IsViewRoom(CurrentRoom(s))) {
        APP_CALL(sc_save_calendars);
        APP_CALL(sc_save_courses);
        APP_CALL(sc_save_view);
    }
    V archive = Pack(s);
    if (archive.undefined()) return s.ret();
    if (s.argc() > 0) {
        sb::zip_save(s, archive, s.arg(0) + V(".zip"));
        return s.ret();
    }
    V name = Cat(V("Tidewell_"), MonthYear(s, "_"), "_", DisplayName(s));
    V path = sb::get_save_filename(s, "Zip|*.zip", name);
    if (Chosen(path)) sb::zip_save(s, archive, path);
    return s.ret();
}

QF_SCRIPT(sc_zip_course) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V archive = Pack(s);
    if (archive.undefined()) return s.ret();
    V name = Cat(DisplayName(s), "_Tidewell_", MonthYear(s, "_"));
    V path = sb::get_save_filename(s, "Zip|*.zip", name);
    if (Chosen(path)) sb::zip_save(s, archive, path);
    return s.ret();
}

QF_SCRIPT(sc_unzip_account) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // 1-3. The archive into an empty "temp".
    V path = sb::get_open_filename(s, "Zip|*.zip", "");
    if (!Chosen(path)) return s.ret();
    EmptyTemp(s);
    sb::directory_create(s, "temp");
    const bool bounded = sb::zip_unzip(s, path, "temp").real() >= 0;
    // 4-6. The same kind of account, and the same account.
    V entry = At(G(v::accounts), 0);
    V kind = APP_CALL(sc_account_type, "temp");
    const bool student = Is(At(entry, 2));
    V reason;
    if (!bounded)
        reason = "for some unknown reason.";
    else if (Text(kind) == "teacher" && student)
        reason = "because you are trying to import a teacher account";
    else if (Text(kind) == "student" && !student)
        reason = "because you are trying to import a student account";
    else if (Text(kind).empty())
        reason = "for some unknown reason.";
    else if (Text(bi::string_lower(s, ArchiveEmail(s))) != Text(bi::string_lower(s, At(entry, 3))))
        reason = "because it belongs to another account.";
    if (!reason.undefined()) {
        EmptyTemp(s);
        Statement(s, V("The account could not be imported ") + reason);
        return s.ret();
    }
    // 7.1 The backup, whole on disk before any file of the account is replaced.
    V backup = Cat(V("backup_"), At(entry, 3));
    bi::file_delete(s, backup + V(".zip"));
    APP_CALL(sc_zip_account, backup);
    if (!Is(bi::file_exists(s, backup + V(".zip")))) {
        EmptyTemp(s);
        Statement(s, "The account could not be imported because no backup could be made.");
        return s.ret();
    }
    // 7.2-7.3 Plain data files over the account's own.
    std::vector<V> names;
    for (V name = sb::file_find_first(s, V("temp") + G(v::slash) + V("*"), 0); !Text(name).empty();
         name = sb::file_find_next(s))
        names.push_back(name);
    sb::file_find_close(s);
    // The files are stamped in "temp" and reach the disk there together; then each is moved over
    // the account's own (a rename: old or new after a kill or a crash, and no second write nor a
    // removal from "temp" per file, which made an import of many files slow) and the folders'
    // new names reach the disk together. The list of files is written once for all of them.
    std::vector<V> importing;
    {
        qf::FileSyncBatch stamped;
        for (const V& name : names) {
            V from = V("temp") + G(v::slash) + name;
            if (!Importable(Text(name)) || !Is(APP_CALL(sc_file_exists, from))) continue;
            Restamp(s, from);
            importing.push_back(name);
        }
    }
    bool whole = true;
    {
        qf::FileSyncBatch moved;
        std::vector<V> copied;
        for (const V& name : importing) {
            V from = V("temp") + G(v::slash) + name, to = store::PathIn(name);
            // A move the system refuses (another file system) is a copy.
            if (!qf::MoveSaveFile(from, to) && sb::file_copy(s, from, to) == V(-1)) {
                whole = false;
                break;
            }
            store::ForgetSavedFile(to); // written by another hand than the course saver
            copied.push_back(to);
        }
        Record(s, copied);
    }
    if (!whole) {
        EmptyTemp(s);
        Statement(s,
                  V("The account could not be imported completely. Your previous files are in ") + backup + V(".zip"));
        return s.ret();
    }
    EmptyTemp(s);
    // 7.4-7.7 Signed out, and back to the sign-in room.
    SetG(v::accounts, qf::NewArray());
    for (int object : {ob_persistent_events, ob_calendar, ob_course, ob_student}) bi::instance_destroy(s, object);
    APP_CALL(sc_load_accounts_from_file);
    bi::room_goto(s, RoomLogin);
    return s.ret();
}
