// Completion of the controller's downloads: the sign-in screen's refreshes and the account files
// staged in "downloads". A file is taken only after a 2xx answer and when it reads as a file of its
// kind; a failed download is given up (so the download phase still ends) and its staged file goes.
#include "app/server/Replies.h"

#include "app/server/DownloadQueue.h"
#include "app/server/Paths.h"
#include "app/server/Protocol.h"
#include "app/signin/SignIn.h"

using namespace app;

namespace {
// The path shortened to its last `parts` parts, "/" and "\" alike, joined with the separator.
V LastParts(const qf::Ctx&, const V& path, int parts) {
    std::string rest = Text(path);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i)
        if (i == rest.size() || rest[i] == '/' || rest[i] == '\\') {
            pieces.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    const std::size_t from = pieces.size() > static_cast<std::size_t>(parts) ? pieces.size() - parts : 0;
    V out = "";
    for (std::size_t i = from; i < pieces.size(); ++i) {
        if (i > from) out += G(v::slash);
        out += V(pieces[i].c_str());
    }
    return out;
}
bool Http2xx(const qf::Ctx& c, const V& load) {
    const double http = Num(bi::ds_map_find_value(c, load, "http_status"));
    return http >= 200 && http <= 299;
}
// A staged file that reads as its kind: iCal text, or JSON whose first line (deciphered for the
// preferences) is a map with a "sync_time" list. The picture file is JSON too.
bool ReadsAsItsKind(const qf::Ctx& c, const V& path) {
    if (!Is(bi::file_exists(c, path))) return false;
    V file = bi::file_text_open_read(c, path);
    if (file == V(-1)) return false;
    if (Is(bi::string_ends_with(c, path, ".ics"))) {
        V text = "";
        while (!Is(bi::file_text_eof(c, file))) text += bi::file_text_readln(c, file);
        bi::file_text_close(c, file);
        return Is(bi::string_starts_with(c, text, "BEGIN:VCALENDAR")) &&
               bi::string_pos(c, "END:VCALENDAR", text) > V(0);
    }
    V line = bi::file_text_read_string(c, file);
    bi::file_text_close(c, file);
    if (Is(bi::string_ends_with(c, path, "preferences.info")))
        line =
            qf::CallScript(c, &qfl_Script_sc_decipher, qf::CallScript(c, &qfl_Script_sc_safe_for_server_reverse, line));
    V map = bi::json_decode(c, line);
    if (map == V(-1)) return false;
    V list = bi::ds_map_find_value(c, map, "sync_time");
    const bool ok = IsList(c, list);
    bi::ds_map_destroy(c, map);
    return ok;
}
void DeleteIfThere(const qf::Ctx& c, const V& path) {
    if (Is(bi::file_exists(c, path))) bi::file_delete(c, path);
}
// The account file of the account in use came in with the teacher marker while the account is
// held here as a student's (the server made it a teacher's): it is a teacher's from now on, its
// caption says so and the teacher's screens open, the dashboard first, without another sign-in.
// A sign-in still waiting for its files reads the role from the file itself. The calendar view
// shown is left as its view tabs leave it, its side panel's rows stored: a course made in the
// account's first moments has its row nowhere else.
void TakeTeacherMarker(const qf::Ctx& c, const V& local) {
    if (!StudentAccount() || Is(G(v::loaded_student_from_teacher)) || !Exists(c, ob_persistent_events)) return;
    V entry = At(G(v::accounts), 0);
    const V folder = At(entry, 3);
    if (local != Cat(folder, G(v::slash), "account.info")) return;
    if (qf::CallScript(c, &qfl_Script_sc_account_type, folder) != V("teacher")) return;
    SaveCalendarPanelRows(c);
    qf::SetIndex(entry, 2, false);
    qf::CallScript(c, &qfl_Script_sc_window_set_caption);
    bi::room_goto(c, RoomDashboard);
}
// The staged name of the account file fetched for its teacher marker alone: a name of its own, so
// that this download is told from the account's sync downloads, which bring the whole file.
constexpr const char* kMarkerCopy = "account_marker.info";
// The server's copy fetched after the account file's upload holds the file as it was uploaded; a
// local edit made since (a new name, say) is not in it, so only its teacher marker is taken: the
// account held here becomes the teacher's, as TakeTeacherMarker makes it, and its file is written
// again from it, the edit kept.
void TakeMarkerOnly(const qf::Ctx& c, const V& staged) {
    if (!StudentAccount() || Is(G(v::loaded_student_from_teacher)) || !Exists(c, ob_persistent_events)) return;
    V entry = At(G(v::accounts), 0);
    if (!Downloads_TeachersCopy(c, staged, At(entry, 3))) return;
    SaveCalendarPanelRows(c);
    qf::SetIndex(entry, 2, false);
    qf::CallScript(c, &qfl_Script_sc_save_account);
    qf::CallScript(c, &qfl_Script_sc_window_set_caption);
    bi::room_goto(c, RoomDashboard);
}
// The sign-in screen's refresh of one saved account's picture or account file.
void RefreshDone(const qf::Ctx& c, const V& load) {
    qf::Ctx s = c;
    V staged = bi::ds_map_find_value(s, load, "result");
    const bool good = Http2xx(s, load) && ReadsAsItsKind(s, staged);
    for (qf::With w(s, V(ob_login)); w.next();) {
        V path = LastParts(s, staged, 2);
        V local = bi::string_replace(s, path, "_temp", "");
        const int newer = good ? qf::CallScript(s, &qfl_Script_sc_file_is_newer, path, local).i32() : 2;
        if (good && newer == 0) {
            qf::CallScript(s, &qfl_Script_sc_file_delete, local);
            qf::CallScript(s, &qfl_Script_sc_file_rename, path, local);
            V accounts = G(v::accounts);
            V rows = M(s, v::list);
            for (int j = 0; j < qf::Length(accounts); ++j) {
                V folder = At(At(accounts, j), 3);
                if (local == Cat(folder, G(v::slash), "profile.img")) {
                    qf::CallScript(s, &qfl_Script_sc_load_image, j);
                    // The picture is made only from a file the unpacking wrote, as the sign-in
                    // screen makes its rows' pictures (a file of another size is no picture).
                    signin::RefreshRowPicture(s, At(rows, j), Cat(folder, G(v::slash), "profile.png"));
                } else if (local == Cat(folder, G(v::slash), "account.info")) {
                    V file = bi::file_text_open_read(s, local);
                    V map = bi::json_decode(s, bi::file_text_read_string(s, file));
                    bi::file_text_close(s, file);
                    if (map != V(-1)) {
                        V main = bi::ds_map_find_value(s, map, "main");
                        if (IsList(s, main)) {
                            V name = qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse,
                                                    bi::ds_list_find_value(s, main, 1));
                            V entry = At(accounts, j);
                            qf::SetIndex(entry, 1, name);
                            V row = At(rows, j);
                            qf::SetIndex(row, 1, name);
                        }
                        bi::ds_map_destroy(s, map);
                    }
                }
            }
        } else {
            if (good && newer == 1) bi::ds_list_add(s, G(v::files_outdated_on_server), local);
            DeleteIfThere(s, path);
        }
    }
    // Without a sign-in screen, or after a failure, the staged "_temp" file does not stay.
    DeleteIfThere(s, staged);
}
} // namespace

bool app::Downloads_Complete(const qf::Ctx& c, const V& load) {
    qf::Ctx s = c;
    V id = bi::ds_map_find_value(s, load, "id");
    V status = bi::ds_map_find_value(s, load, "status");
    bool mine = false;
    // 1. Refresh downloads: finished or failed, they leave the list.
    V logins = M(s, v::list_of_downloads_login);
    for (int i = 0; i < bi::ds_list_size(s, logins).i32(); ++i) {
        if (bi::ds_list_find_value(s, logins, i) != id) continue;
        mine = true;
        if (status == V(1)) break;
        bi::ds_list_delete(s, logins, i);
        if (status == V(0)) {
            RefreshDone(s, load);
        } else {
            DeleteIfThere(s, bi::ds_map_find_value(s, load, "result"));
        }
        break;
    }
    // 2. Progress figures.
    M(s, v::download_partials) = 0;
    V downloads = M(s, v::list_of_downloads);
    // Those still queued count towards the whole.
    const V pending = bi::ds_list_size(s, downloads) + V(static_cast<double>(DownloadQueue_Waiting()));
    if (pending > V(M(s, v::max_downloads))) M(s, v::max_downloads) = pending;
    // 3. Account file downloads.
    for (int i = 0; i < bi::ds_list_size(s, downloads).i32(); ++i) {
        if (bi::ds_list_find_value(s, downloads, i) != id) continue;
        mine = true;
        if (status == V(1)) {
            V length = bi::ds_map_find_value(s, load, "contentLength");
            const double total = Num(length), got = Num(bi::ds_map_find_value(s, load, "sizeDownloaded"));
            if (total > 0 && got >= 0) M(s, v::download_partials) = V(M(s, v::download_partials)) + V(got / total);
            continue;
        }
        M(s, v::downloaded_fully) = V(M(s, v::downloaded_fully)) + V(1);
        bi::ds_list_delete(s, downloads, i);
        V staged = bi::ds_map_find_value(s, load, "result");
        if (status == V(0) && Http2xx(s, load) && staged.kind() == VALUE_STRING) {
            V path = LastParts(s, staged, 3);
            V prefix = V("downloads") + G(v::slash);
            if (Is(bi::string_starts_with(s, path, prefix))) {
                V local = bi::string_delete(s, path, 1, 10);
                if (Is(bi::string_ends_with(s, path, G(v::slash) + V(kMarkerCopy)))) {
                    TakeMarkerOnly(s, path);
                } else if (ReadsAsItsKind(s, path)) {
                    const int newer = qf::CallScript(s, &qfl_Script_sc_file_is_newer, path, local).i32();
                    if (newer == 0 || !Is(qf::CallScript(s, &qfl_Script_sc_file_exists, local)) ||
                        Is(bi::string_ends_with(s, path, ".ics")))
                        qf::CallScript(s, &qfl_Script_sc_file_copy, path, local);
                    else if (newer == 1)
                        bi::ds_list_add(s, G(v::files_outdated_on_server), local);
                    qf::CallScript(s, &qfl_Script_sc_add_to_list_of_files, local);
                    V file = bi::file_text_open_read(s, local);
                    if (file != V(-1))
                        bi::file_text_close(s, file);
                    else
                        qf::CallScript(s, &qfl_Script_sc_show_debug_message, "Download failure");
                    TakeTeacherMarker(s, local);
                } else {
                    qf::CallScript(s, &qfl_Script_sc_show_debug_message, "Download failure");
                }
                DeleteIfThere(s, path);
            } else {
                qf::CallScript(s, &qfl_Script_sc_show_debug_message, Cat(V("Not in the downloads folder? "), path));
            }
        } else if (staged.kind() == VALUE_STRING) {
            // Given up: the staged file of a failed download does not stay.
            DeleteIfThere(s, staged);
        }
        // The freed place goes to the next queued download; the phase ends when none is left.
        DownloadQueue_Pump(s);
        if (bi::ds_list_size(s, downloads) == V(0)) qf::CallScript(s, &qfl_Script_sc_done_downloading);
        break;
    }
    return mine;
}

// The server keeps an account's role in the account file it holds: a teacher's comes back with
// the teacher marker, even when the planner sent it as a student's (an account made a teacher on
// the server before this planner knew). So once the account in use, held here as a student's, has
// sent its file, the server's copy is fetched for its marker.
void app::Downloads_FetchTeacherMarker(const qf::Ctx& c) {
    if (!StudentAccount() || Is(G(v::loaded_student_from_teacher)) || !Exists(c, ob_persistent_events)) return;
    const V entry = At(G(v::accounts), 0);
    DownloadQueue_Add(c, Url_AccountFile(Cat(At(entry, 3), "(", At(entry, 4), ")"), "account.info"),
                      Cat(V("downloads"), G(v::slash), At(entry, 3), G(v::slash), kMarkerCopy));
}

bool app::Downloads_TeachersCopy(const qf::Ctx& c, const V& staged, const V& email) {
    V file = bi::file_text_open_read(c, staged);
    V map = V(-1);
    if (file != V(-1)) {
        map = bi::json_decode(c, bi::file_text_read_string(c, file));
        bi::file_text_close(c, file);
    }
    // The account file's rule: slot 2 deciphered is the account's address (slot 3) for a teacher's.
    const V main = map == V(-1) ? V() : bi::ds_map_find_value(c, map, "main");
    const bool full = map != V(-1) && IsList(c, main) && Num(bi::ds_list_size(c, main)) >= 6;
    bool teacher = false;
    if (full) {
        const V own = qf::CallScript(c, &qfl_Script_sc_safe_for_server_reverse, bi::ds_list_find_value(c, main, 3));
        const V marker = qf::CallScript(
            c, &qfl_Script_sc_decipher,
            qf::CallScript(c, &qfl_Script_sc_safe_for_server_reverse, bi::ds_list_find_value(c, main, 2)));
        teacher = own == email && marker == own;
    }
    if (map != V(-1)) bi::ds_map_destroy(c, map);
    if (!full) qf::CallScript(c, &qfl_Script_sc_show_debug_message, "Download failure: not an account file");
    return teacher;
}
