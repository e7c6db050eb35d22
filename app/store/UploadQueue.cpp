// The upload queue (saving queues a file's server path; the controller drains the queue) and the
// sync stamps of the data files.
#include "app/Planner.h"

#include "app/server/Delivery.h"
#include "app/server/Paths.h"
#include "app/server/Protocol.h"

#include <vector>

using namespace app;

namespace {
bool IsTeacher(const qf::Ctx& c) {
    V accounts = G(v::accounts);
    return Is(bi::is_array(c, accounts)) && qf::Length(accounts) > 0 && !Is(At(At(accounts, 0), 2));
}
// The whole text of a file, line ends included.
V ReadAll(const qf::Ctx& c, const V& path) {
    V file = bi::file_text_open_read(c, path);
    V text = "";
    while (!Is(bi::file_text_eof(c, file))) text += bi::file_text_readln(c, file);
    bi::file_text_close(c, file);
    return text;
}
// The first line of a file, decoded as JSON (reversed and deciphered first for the preferences).
V DecodeFirstLine(const qf::Script& s, const V& path, V* line = nullptr) {
    V file = bi::file_text_open_read(s, path);
    V text = bi::file_text_read_string(s, file);
    bi::file_text_close(s, file);
    if (Is(bi::string_ends_with(s, path, "preferences.info")))
        text =
            qf::CallScript(s, &qfl_Script_sc_decipher, qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse, text));
    if (line) *line = text;
    return bi::json_decode(s, text);
}
double StampOf(const qf::Script& s, const V& path) {
    V map = DecodeFirstLine(s, path);
    if (map == V(-1)) return 0;
    double stamp = 0;
    V list = bi::ds_map_find_value(s, map, "sync_time");
    if (IsList(s, list)) stamp = Num(bi::ds_list_find_value(s, list, 0));
    bi::ds_map_destroy(s, map);
    return stamp;
}
} // namespace

QF_SCRIPT(sc_upload) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V path = s.arg(0);
    // 1. The queue holds "/" paths.
    V queue = Of(V(ob_persistent), v::upload_array);
    bi::array_push(s, queue, bi::string_replace_all(s, path, G(v::slash), "/"));
    // 2. A teacher's calendar goes to every student too.
    if (IsTeacher(s) && Is(bi::string_ends_with(s, path, "calendar.events"))) {
        V local = LocalPathOf(s, path);
        for (qf::With w(s, V(ob_student)); w.next();) {
            V username = M(s, v::username), password = M(s, v::password);
            // The user name comes from the server and names a folder: only a real account name does.
            if (!Is(APP_CALL(sc_valid_email_with_hashtag, username))) continue;
            APP_CALL(sc_file_copy, local, Cat(username, G(v::slash), "teacher_calendar.events"));
            bi::array_push(s, queue, Cat(username, "(", password, ")/teacher_calendar.events"));
        }
    }
    return s.ret();
}

QF_SCRIPT(sc_upload_array) {
    qf::Script s(__func__, self, other, result, argc, argv);
    for (qf::With w(s, V(ob_persistent)); w.next();) {
        // 1-2. Each path once, in queue order.
        bool publish = false;
        V queue = M(s, v::upload_array);
        // An empty queue (the pump's usual look) has nothing to merge: no new array for it.
        if (!Is(bi::is_array(s, queue)) || qf::Length(queue) >= 1) {
            queue = bi::array_union(s, queue, queue);
            M(s, v::upload_array) = queue;
        }
        // 3. One request per existing file. A file whose last upload is still on its way waits for
        // the next drain: the server keeps the copy that reaches it last, so a second upload sent
        // now could be overtaken by the older one. Its file is read when it is sent, so the newest
        // save goes.
        std::vector<V> waiting;
        while (Is(bi::is_array(s, queue)) && qf::Length(queue) >= 1) {
            V entry = At(queue, 0);
            if (!Is(G(v::ban_uploads)) && Delivery_UploadOnItsWay(Text(entry))) {
                waiting.push_back(entry);
            } else if (!Is(G(v::ban_uploads))) {
                V local = LocalPathOf(s, entry);
                if (Is(bi::string_ends_with(s, local, ".course")) || Is(bi::string_ends_with(s, local, ".events")) ||
                    Is(bi::string_ends_with(s, local, "preferences.info")))
                    publish = true;
                if (Is(APP_CALL(sc_file_exists, local)))
                    Delivery_Track(Post(s, kPathSync,
                                        Body_upload(s, entry, ReadAll(s, local), G(v::sync_id), G(v::sync_first_time))),
                                   DeliveryKind::kUpload, Text(entry));
            }
            bi::array_delete(s, queue, 0, 1);
        }
        for (const V& entry : waiting) bi::array_push(s, queue, entry);
        // 4. The published feed follows a change of courses, calendars or preferences.
        if (publish) APP_CALL(sc_ical_save_to_cloud);
    }
    return s.ret();
}

QF_SCRIPT(sc_update_sync_time) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V path = s.arg(0);
    if (!Is(APP_CALL(sc_file_exists, path))) return s.ret();
    const bool preferences = Is(bi::string_ends_with(s, path, "preferences.info"));
    V map = DecodeFirstLine(s, path);
    bool changed = false;
    if (map != V(-1)) {
        V list = bi::ds_map_find_value(s, map, "sync_time");
        if (IsList(s, list)) {
            bi::ds_list_replace(s, list, 0, APP_CALL(sc_time_now_utc));
            changed = true;
        }
    }
    if (changed) {
        // The preferences go back enciphered and escaped, as their saver writes them.
        V text = bi::json_encode(s, map);
        if (preferences) text = APP_CALL(sc_safe_for_server, qf::CallScript(s, &qfl_Script_sc_encipher, text));
        V file = APP_CALL(sc_file_text_open_write, path);
        bi::file_text_write_string(s, file, text);
        bi::file_text_close(s, file);
    }
    if (map != V(-1)) bi::ds_map_destroy(s, map);
    return s.ret();
}

QF_SCRIPT(sc_file_is_newer) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V first = s.arg(0), second = s.arg(1);
    if (!Is(APP_CALL(sc_file_exists, first)) || !Is(APP_CALL(sc_file_exists, second))) return s.ret(V(2));
    return s.ret(V(Stamp_Compare(StampOf(s, first), StampOf(s, second))));
}
