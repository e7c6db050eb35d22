// The accounts of this computer: their account files, the list rebuilt from the folders, opening
// and closing the account in use, and the window caption.
#include "app/accounts/Accounts.h"

#include <string>
#include <unordered_set>

using namespace app;

namespace app::accounts::bi {
#define ACCOUNTS_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
ACCOUNTS_BUILTINS(ACCOUNTS_DEFINE_BUILTIN)
#undef ACCOUNTS_DEFINE_BUILTIN
} // namespace app::accounts::bi

namespace {
// The account folders of the working directory, in the order the search finds them. A folder
// counts when a recorded path starts with its name and a separator, as sc_directory_exists asks;
// the recorded paths' first components are gathered once, where asking per folder would walk the
// whole list of files once per folder.
V AccountFolders(const qf::Script& s) {
    const std::string slash = Text(G(v::slash));
    std::unordered_set<std::string> recorded;
    const V list = G(v::list_of_files);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V entry = At(list, i);
        if (entry.kind() != VALUE_STRING) continue;
        const std::string path = Text(entry);
        const std::size_t cut = slash.empty() ? std::string::npos : path.find(slash);
        if (cut != std::string::npos) recorded.insert(path.substr(0, cut));
    }
    V folders = qf::NewArray();
    for (V name = APP_CALL(sc_file_find_first, "", 16); !Text(name).empty(); name = APP_CALL(sc_file_find_next)) {
        const std::string text = Text(name);
        const bool known = slash.empty() || text.find(slash) != std::string::npos
                               ? Is(APP_CALL(sc_directory_exists, name))
                               : recorded.count(text) > 0;
        if (known) bi::array_push(s, folders, name);
    }
    return folders;
}
V DecodeFirstLine(const qf::Ctx& c, const V& path) {
    V file = bi::file_text_open_read(c, path);
    V line = bi::file_text_read_string(c, file);
    bi::file_text_close(c, file);
    return bi::json_decode(c, line);
}
// The first line of a file decoded, or -1; `missing` tells a file that could not be opened (no
// file) from one that holds no map.
V DecodeFirstLineIfThere(const qf::Ctx& c, const V& path, bool& missing) {
    V file = bi::file_text_open_read(c, path);
    missing = file == V(-1);
    if (missing) return V(-1);
    V line = bi::file_text_read_string(c, file);
    bi::file_text_close(c, file);
    return bi::json_decode(c, line);
}
// Whether an account file's "main" can fill an entry: a list of all six positions. A shorter one
// would read "undefined" into the missing slots, an account of that name whose saves go to a
// folder of that name.
bool FullMain(const qf::Ctx& c, const V& main) {
    return IsList(c, main) && Num(bi::ds_list_size(c, main)) >= 6;
}
// The folder an account file names (position 3, unescaped). Every save of the account writes
// into that folder, so a file is only believed in the folder it names: a copied or damaged file
// naming "..", a path or another account is left alone.
V NamedFolder(const qf::Script& s, const V& main) {
    return qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse, bi::ds_list_find_value(s, main, 3));
}
// An account that no one has named is called by the name its login carries, as a teacher's side
// panel calls her student: a student her teacher made without a welcome never meets the wizard
// that asks for her name, and would be no one in the caption, the panel and the stored rows.
void NameFromLogin(V& entry) {
    const V name = At(entry, 1), login = At(entry, 3);
    if (name.kind() == VALUE_STRING && Text(name).empty() && login.kind() == VALUE_STRING)
        qf::SetIndex(entry, 1, V(NameInUsername(Text(login)).c_str()));
}
// Slots 0-5 of entry from the "main" list of an account file; `folder`, when given, is slot 3
// already unescaped.
void ReadEntry(const qf::Script& s, V& entry, const V& main, const V* folder = nullptr) {
    V e[6];
    for (int k = 0; k < 6; ++k)
        e[k] = k == 3 && folder
                   ? *folder
                   : qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse, bi::ds_list_find_value(s, main, k));
    qf::SetIndex(entry, 0, e[0]);
    qf::SetIndex(entry, 1, e[1]);
    qf::SetIndex(entry, 2, V(qf::CallScript(s, &qfl_Script_sc_decipher, e[2]) != e[3]));
    qf::SetIndex(entry, 3, e[3]);
    qf::SetIndex(entry, 4, qf::CallScript(s, &qfl_Script_sc_decipher, e[4]));
    qf::SetIndex(entry, 5, e[5]);
    NameFromLogin(entry);
}
V AccountFile(const V& folder) {
    return Cat(folder, G(v::slash), "account.info");
}
} // namespace

bool app::StudentAccount() {
    V accounts = G(v::accounts);
    if (qf::Length(accounts) < 1) return false;
    V account = At(accounts, 0);
    return qf::Length(account) > 2 && Is(At(account, 2));
}

QF_SCRIPT(sc_load_accounts_from_file) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // 1. An unfinished import's leftovers.
    if (Is(APP_CALL(sc_directory_exists, "temp"))) APP_CALL(sc_directory_destroy, "temp");
    // 2. The folders.
    V folders = AccountFolders(s);
    // 3-4. One entry per readable account file.
    V accounts = qf::NewArray();
    SetG(v::accounts, accounts);
    for (int i = 0; i < qf::Length(folders); ++i) {
        V f = At(folders, i);
        // A folder the account may not be opened from is skipped before its file is read; a
        // folder without an account file is skipped at its open (one look at the file, not two).
        if (Is(APP_CALL(sc_file_exists, Cat(f, G(v::slash), "noaccess.txt")))) continue;
        bool missing = false;
        V map = DecodeFirstLineIfThere(s, AccountFile(f), missing);
        if (missing) continue;
        const int n = qf::Length(accounts);
        if (map == V(-1)) {
            APP_CALL(sc_corrupt, "failed account load event");
            continue;
        }
        V main = bi::ds_map_find_value(s, map, "main");
        bool added = false;
        V named;
        if (FullMain(s, main) && (named = NamedFolder(s, main)) == f) {
            V entry = qf::NewArray();
            ReadEntry(s, entry, main, &named);
            qf::SetIndex(accounts, n, entry);
            added = true;
        }
        bi::ds_map_destroy(s, map);
        if (added && Is(APP_CALL(sc_file_exists, Cat(f, G(v::slash), "profile.img")))) APP_CALL(sc_load_image, n);
    }
    return s.ret();
}

QF_SCRIPT(sc_save_account) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V accounts = G(v::accounts);
    if (!Is(bi::is_array(s, accounts)) || qf::Length(accounts) == 0) return s.ret();
    V entry = At(accounts, 0);
    V map = bi::ds_map_create(s);
    V stamp = bi::ds_list_create(s);
    bi::ds_list_add(s, stamp, APP_CALL(sc_time_now_utc));
    bi::ds_map_add_list(s, map, "sync_time", stamp);
    V main = bi::ds_list_create(s);
    bi::ds_list_add(s, main, At(entry, 0));
    bi::ds_list_add(s, main, At(entry, 1));
    const bool teacher = At(entry, 2).kind() == VALUE_BOOL ? !At(entry, 2).truthy() : At(entry, 2) == V(false);
    bi::ds_list_add(s, main,
                    teacher ? APP_CALL(sc_safe_for_server, qf::CallScript(s, &qfl_Script_sc_encipher, At(entry, 3)))
                            : V(""));
    bi::ds_list_add(s, main, APP_CALL(sc_safe_for_server, At(entry, 3)));
    bi::ds_list_add(s, main, APP_CALL(sc_safe_for_server, qf::CallScript(s, &qfl_Script_sc_encipher, At(entry, 4))));
    bi::ds_list_add(s, main, APP_CALL(sc_safe_for_server, At(entry, 5)));
    bi::ds_map_add_list(s, map, "main", main);
    V file = APP_CALL(sc_file_text_open_write, AccountFile(At(entry, 3)));
    bi::file_text_write_string(s, file, bi::json_encode(s, map));
    bi::file_text_close(s, file);
    bi::ds_map_destroy(s, map);
    APP_CALL(sc_upload, Cat(At(entry, 3), "(", At(entry, 4), ")", G(v::slash), "account.info"));
    return s.ret();
}

QF_SCRIPT(sc_account_type) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V type = "";
    V path = s.arg(0) + V("/account.info");
    if (Is(APP_CALL(sc_file_exists, path))) {
        V map = DecodeFirstLine(s, path);
        if (map != V(-1)) {
            V main = bi::ds_map_find_value(s, map, "main");
            if (FullMain(s, main)) {
                V entry = qf::NewArray();
                ReadEntry(s, entry, main);
                type = Is(At(entry, 2)) ? "student" : "teacher";
            }
            bi::ds_map_destroy(s, map);
        }
    }
    return s.ret(type);
}

void app::accounts::SetCaption(const qf::Ctx& c, const V& name) {
    V entry = At(G(v::accounts), 0);
    V caption = Cat(V("The Tidewell - "), app::bi::string(c, name),
                    Is(At(entry, 2)) ? " (student account)" : " (teacher account)");
    app::bi::window_set_caption(c, caption);
}

QF_SCRIPT(sc_window_set_caption) {
    qf::Script s(__func__, self, other, result, argc, argv);
    accounts::SetCaption(s, At(At(G(v::accounts), 0), 1));
    return s.ret();
}

QF_SCRIPT(sc_load_account) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // No account to open (a sign-in the server refused meanwhile, a damaged account list): the
    // store stays as it is.
    const V accounts = G(v::accounts);
    if (!Is(bi::is_array(s, accounts)) || qf::Length(accounts) == 0 || !Is(bi::is_array(s, At(accounts, 0)))) {
        APP_CALL(sc_show_debug_message, "No account to open");
        return s.ret();
    }
    // 1. Caption from the entry in memory (a sign-in stores no name: the login's for now).
    V inUse = At(accounts, 0);
    NameFromLogin(inUse);
    APP_CALL(sc_window_set_caption);
    // 2. A store left open. Loading a second one would make every calendar and course twice, and
    // saving it would write the old account's data into this one's folder (entry 0 already names
    // this account): it goes unsaved.
    if (Exists(s, ob_persistent_events)) {
        APP_CALL(sc_show_message, "obpe error");
        bi::instance_destroy(s, ob_persistent_events);
        bi::instance_destroy(s, ob_calendar);
        bi::instance_destroy(s, ob_course);
        bi::instance_destroy(s, ob_student);
    }
    // 3. The entry again from its file.
    V entry = At(G(v::accounts), 0);
    V path = AccountFile(At(entry, 3));
    if (Is(APP_CALL(sc_file_exists, path))) {
        V map = DecodeFirstLine(s, path);
        if (map != V(-1)) {
            V main = bi::ds_map_find_value(s, map, "main");
            if (FullMain(s, main) && NamedFolder(s, main) == At(entry, 3)) {
                ReadEntry(s, entry, main);
                // The file is where a signed-in account's name and role come from (a sign-in
                // stores neither): the caption made from memory above would name no one and call
                // a teacher's account a student's for as long as it stays open.
                APP_CALL(sc_window_set_caption);
            }
            bi::ds_map_destroy(s, map);
        }
    }
    // 4-5. The globals again, then the store, which loads the account.
    bi::instance_create_layer(s, 0, 0, "la_9", ob_globals);
    bi::instance_create_layer(s, 0, 0, "la_9", ob_persistent_events);
    return s.ret();
}

QF_SCRIPT(sc_close_account_now) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_save_account);
    APP_CALL(sc_save_calendars);
    APP_CALL(sc_save_courses);
    APP_CALL(sc_save_ccs);
    APP_CALL(sc_save_view);
    APP_CALL(sc_save_icals);
    APP_CALL(sc_upload_array);
    bi::instance_destroy(s, ob_persistent_events);
    bi::instance_destroy(s, ob_calendar);
    bi::instance_destroy(s, ob_course);
    bi::instance_destroy(s, ob_student);
    SetAlarmOf(ob_persistent, 2, 1);
    return s.ret();
}

// The quiet close: the account's data files are saved and its records removed; the account file,
// the feed list and the uploads are left as they are.
QF_SCRIPT(sc_close_account) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_save_calendars);
    APP_CALL(sc_save_courses);
    APP_CALL(sc_save_ccs);
    APP_CALL(sc_save_view);
    bi::instance_destroy(s, ob_persistent_events);
    bi::instance_destroy(s, ob_calendar);
    bi::instance_destroy(s, ob_course);
    bi::instance_destroy(s, ob_student);
    return s.ret();
}

// Removes every account folder marked for forgetting, those of earlier interrupted attempts too.
QF_SCRIPT(sc_clean_accounts) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V folders = AccountFolders(s);
    for (int i = 0; i < qf::Length(folders); ++i) {
        V f = At(folders, i);
        if (!Is(APP_CALL(sc_file_exists, Cat(f, G(v::slash), "delete.info")))) continue;
        APP_CALL(sc_directory_destroy, f);
        // The store removes only the files it lists; a forgotten account's folder goes whole.
        if (Is(G(v::not_a_browser))) accounts::bi::directory_destroy(s, f);
    }
    return s.ret();
}

// Forgetting the account in use on this computer, once the user has said yes: the account is
// closed (its uploads read and sent), its folder marked and removed with every other marked one,
// and the login room shown with the accounts left. The server keeps its copy.
QF_SCRIPT(sc_forget_account) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V accounts = G(v::accounts);
    if (qf::Length(accounts) < 1 || qf::Length(At(accounts, 0)) < 4) return s.ret();
    const V folder = At(At(accounts, 0), 3);
    APP_CALL(sc_close_account_now);
    const V marker = APP_CALL(sc_file_text_open_write, Cat(folder, G(v::slash), "delete.info"));
    bi::file_text_close(s, marker);
    APP_CALL(sc_clean_accounts);
    SetG(v::accounts, qf::NewArray());
    APP_CALL(sc_load_accounts_from_file);
    bi::room_goto(s, RoomLogin);
    return s.ret();
}
