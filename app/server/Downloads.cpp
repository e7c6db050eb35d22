// Downloads of an account's files: the file list request, the teacher's student refresh (online,
// offline, and online with no server to answer), one listed file's fetch, and the common end of a
// download phase.
#include "app/Planner.h"

#include "app/dashboard/Panels.h"
#include "app/server/DownloadQueue.h"
#include "app/server/Paths.h"
#include "app/server/Protocol.h"
#include "app/server/Replies.h"

using namespace app;

QF_SCRIPT(sc_download) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_show_debug_message, "Download request");
    SetG(v::download_account_url, s.arg(0));
    // The request's id, so that a sign-in that waits on it learns when it fails.
    return s.ret(Post(s, kPathSync, Body_download(s, s.arg(0))));
}

namespace {
// The first line of a file decoded as JSON, or -1.
V DecodeFile(const qf::Ctx& c, const V& path) {
    V file = bi::file_text_open_read(c, path);
    V line = bi::file_text_read_string(c, file);
    bi::file_text_close(c, file);
    return bi::json_decode(c, line);
}
} // namespace

namespace {
// The students' refresh request on its way, -1 for none: its failure is told apart from the
// other requests' by its id.
V& StudentListRequest() {
    static V id = V(-1);
    return id;
}
} // namespace

namespace app {
void Downloads_StudentsFromLocalList(const qf::Ctx& c) {
    qf::Ctx s = c;
    // No account in use (forgotten while its refresh was on its way): no list to read.
    const V accounts = G(v::accounts);
    if (accounts.kind() != VALUE_ARRAY || qf::Length(accounts) == 0) return;
    V entry = At(accounts, 0);
    if (entry.kind() != VALUE_ARRAY || qf::Length(entry) < 4) return;
    V listPath = Cat(At(entry, 3), G(v::slash), "ss.info");
    if (Is(APP_CALL(sc_file_exists, listPath))) {
        V map = DecodeFile(s, listPath);
        if (map != V(-1)) {
            V names = bi::ds_map_find_value(s, map, "name");
            V colors = bi::ds_map_find_value(s, map, "colors");
            V order = bi::ds_map_find_value(s, map, "order");
            if (IsList(s, order)) {
                const int count = bi::ds_list_size(s, order).i32();
                for (int i = 0; i < count; ++i) {
                    V username = APP_CALL(sc_safe_for_server_reverse, bi::ds_list_find_value(s, order, i));
                    // A student already listed is not made twice.
                    if (HasStudent(s, username)) continue;
                    V student = bi::instance_create_layer(s, 0, 0, "la_9", ob_student);
                    for (qf::With w(s, student); w.next();) {
                        if (IsList(s, colors)) M(s, v::color) = bi::ds_list_find_value(s, colors, i);
                        if (IsList(s, names))
                            M(s, v::name) = APP_CALL(sc_safe_for_server_reverse, bi::ds_list_find_value(s, names, i));
                        M(s, v::username) = username;
                        V accountPath = Cat(username, G(v::slash), "account.info");
                        if (Is(APP_CALL(sc_file_exists, accountPath))) {
                            V account = DecodeFile(s, accountPath);
                            if (account != V(-1)) {
                                V main = bi::ds_map_find_value(s, account, "main");
                                if (IsList(s, main))
                                    M(s, v::password) =
                                        APP_CALL(sc_decipher, qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse,
                                                                             bi::ds_list_find_value(s, main, 4)));
                                bi::ds_map_destroy(s, account);
                            }
                        }
                        if (Text(M(s, v::name)).empty()) M(s, v::name) = V(NameInUsername(Text(username)).c_str());
                    }
                }
            }
            bi::ds_map_destroy(s, map);
        }
    }
    for (qf::With w(s, V(ob_calendar_course_selector)); w.next();) bi::event_user(s, 1);
}

void Downloads_StudentListSettled(const qf::Ctx& c, const V& load) {
    qf::Ctx s = c;
    V& waited = StudentListRequest();
    if (waited == V(-1) || bi::ds_map_find_value(s, load, "id") != waited) return;
    const double status = Num(bi::ds_map_find_value(s, load, "status"));
    if (status > 0) return; // still on its way
    waited = V(-1);
    const double http = Num(bi::ds_map_find_value(s, load, "http_status"));
    if (status == 0 && http >= 200 && http <= 299) return;
    // No server to answer (refused, cut off, an error page): the refresh goes on as offline, from
    // the teacher's own list of her students, and says so; without it the dashboard would wait
    // for its give-up and then show no student at all.
    Downloads_StudentsFromLocalList(s);
    bool dashboard = false;
    for (qf::With w(s, V(ob_dashboard)); w.next();) {
        dashboard = true;
        APP_CALL(sc_done_downloading);
    }
    if (!dashboard) APP_CALL(sc_done_downloading);
    if (CurrentRoom(s) == V(RoomDashboard)) APP_CALL(sc_notification_text, Literal(panels::kNoAnswerText));
}
} // namespace app

QF_SCRIPT(sc_download_dashboard) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V entry = At(G(v::accounts), 0);
    // 1. Online: the server lists the students and their files.
    if (Is(bi::os_is_network_connected(s, 0))) {
        StudentListRequest() =
            Post(s, kPathStudents, Body_download_student_files(s, Cat(At(entry, 3), "(", At(entry, 4), ")")));
        return s.ret();
    }
    // 2. Offline: the records from the teacher's local student list.
    Downloads_StudentsFromLocalList(s);
    APP_CALL(sc_done_downloading);
    return s.ret();
}

QF_SCRIPT(sc_done_downloading) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // 1. Counters.
    M(s, v::max_downloads) = 0;
    M(s, v::downloaded_fully) = 0;
    // 2. The dashboard's page.
    if (CurrentRoom(s) == V(RoomDashboard))
        for (qf::With w(s, V(ob_dashboard)); w.next();) {
            bi::event_user(s, 0);
            M(s, v::refresh) = false;
        }
    // 3. The sign-in that waits for the files (its alarm still counting: a sign-in refused or given
    // up meanwhile has set it to 0, and an alarm that has just gone off opened the account itself).
    if (Alarm(s, 1) > V(0)) {
        SetAlarm(s, 1, 0);
        M(s, v::login_wait_identity) = "";
        APP_CALL(sc_load_account);
        APP_CALL(sc_load_image);
        // The server held no account file for this account: it gets this planner's at once, as
        // the server keeps the account's role in it (the copy it answers with tells it back).
        const V accounts = G(v::accounts);
        if (qf::Length(accounts) > 0 &&
            !Is(APP_CALL(sc_file_exists, Cat(At(At(accounts, 0), 3), G(v::slash), "account.info"))))
            APP_CALL(sc_save_account);
        if (Is(G(v::student_wizard))) {
            SetG(v::student_wizard, false);
            bi::room_goto(s, RoomStudentWizard);
        }
    }
    return s.ret();
}

// sc_download_file(name, identity, email) -> whether a fetch was queued. The name comes from the
// server, so it must be a plain name before any path is built from it.
QF_SCRIPT(sc_download_file) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const std::string name = Text(s.arg(0));
    V identity = s.arg(1), email = s.arg(2);
    if (!IsSafeFileName(name)) {
        if (HasAcceptedExtension(name)) APP_CALL(sc_show_debug_message, "Refused an unsafe file name from the server");
        return s.ret(V(false));
    }
    V url;
    if (name.rfind("g_", 0) == 0 && name.size() > 6 && name.compare(name.size() - 4, 4, ".ics") == 0) {
        const std::string id = name.substr(2, name.size() - 6);
        if (!IsSafeCalendarId(id)) {
            APP_CALL(sc_show_debug_message, "Refused an unsafe calendar id from the server");
            return s.ret(V(false));
        }
        url = Url_CalendarFeed(V(id.c_str()));
    } else {
        url = Url_AccountFile(identity, s.arg(0));
    }
    V target = Cat(V("downloads"), G(v::slash), email, G(v::slash), s.arg(0));
    // Queued: a few start at once, the rest as those finish.
    return s.ret(V(DownloadQueue_Add(s, url, target)));
}
