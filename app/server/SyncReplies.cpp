// Answers of the synchronisation endpoint: orders to upload or download files, the list of an
// account's files, and acknowledgements.
#include "app/server/Replies.h"

#include "app/server/Delivery.h"
#include "app/server/DownloadQueue.h"
#include "app/server/Paths.h"
#include "app/server/Protocol.h"

using namespace app;

namespace {
// Orders are carried out only for the account in use or a listed student of it.
bool OwnIdentity(const qf::Ctx& c, const std::string& identity) {
    V accounts = G(v::accounts);
    if (qf::Length(accounts) > 0) {
        V entry = At(accounts, 0);
        if (identity == Text(Cat(At(entry, 3), "(", At(entry, 4), ")"))) return true;
    }
    qf::Ctx here = c;
    for (qf::With w(here, V(ob_student)); w.next();)
        if (identity == Text(Cat(M(here, v::username), "(", M(here, v::password), ")"))) return true;
    return false;
}
// "identity/name" with a safe name and an identity of ours; false (with a debug line) otherwise.
bool AcceptedOrderPath(const qf::Ctx& c, const std::string& path) {
    const std::size_t close = path.rfind(')');
    const std::size_t slash = path.find('/', close == std::string::npos ? 0 : close);
    if (close == std::string::npos || slash != close + 1 || !IsSafeFileName(path.substr(slash + 1)) ||
        !OwnIdentity(c, path.substr(0, slash))) {
        qf::CallScript(c, &qfl_Script_sc_show_debug_message, "Refused a server order for another account or name");
        return false;
    }
    return true;
}
// One pass over a list from `at` on: `take` is given each entry ended by a comma (text after the
// last comma is no entry), the first `most` of them; the answer is how many were past that bound.
template <class Take> long EachListed(const std::string& text, std::size_t at, long most, Take take) {
    long listed = 0, refused = 0;
    for (std::size_t comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1) {
        if (listed == most) {
            ++refused;
            continue;
        }
        ++listed;
        take(text.substr(at, comma - at));
    }
    return refused;
}
} // namespace

void app::Reply_Sync(const qf::Ctx& c, const std::string& text) {
    qf::Ctx s = c;
    if (text == "SYNC:NO ACCOUNT") {
        qf::CallScript(s, &qfl_Script_sc_show_debug_message, "SYNC:NO ACCOUNT");
        return;
    }
    // The server keeps no more of this account's files: its reason is shown once until an upload is
    // stored again, as every upload of a drain, and each attempt to send them again, is answered so.
    if (text.rfind("SYNC:FULL:", 0) == 0) {
        if (Delivery_TellFull()) Notice(s, "Server storage", V(text.substr(10).c_str()));
        return;
    }
    if (text.rfind("SYNC:", 0) == 0) {
        const long refused = EachListed(text, 5, kMostListedNames, [&s](const std::string& order) {
            if (order.rfind("UPLOAD", 0) == 0) {
                const std::string path = order.substr(6);
                if (!AcceptedOrderPath(s, path)) return;
                V local = LocalPathOf(s, V(path.c_str()));
                if (Is(qf::CallScript(s, &qfl_Script_sc_file_exists, local))) {
                    V file = bi::file_text_open_read(s, local);
                    V line = bi::file_text_read_string(s, file);
                    bi::file_text_close(s, file);
                    Post(s, kPathSync, Body_upload_order(s, V(path.c_str()), line));
                } else {
                    qf::CallScript(s, &qfl_Script_sc_show_debug_message, "Path does not exist");
                }
            } else if (order.rfind("DOWNLOAD", 0) == 0) {
                const std::string path = order.substr(8);
                if (!AcceptedOrderPath(s, path)) return;
                Post(s, kPathSync, Body_download(s, V(path.c_str())));
            }
        });
        DownloadQueue_Refused(s, refused, "orders");
        return;
    }
    if (text.rfind("DOWNLOAD:", 0) == 0) {
        const V identity = G(v::download_account_url);
        const V email = V(EmailOf(Text(identity)).c_str());
        int started = 0;
        const long refused = EachListed(text, 9, kMostNamesPerAccount, [&](const std::string& name) {
            if (Is(qf::CallScript(s, &qfl_Script_sc_download_file, V(name.c_str()), identity, email))) ++started;
        });
        DownloadQueue_Refused(s, refused, "file names");
        if (started == 0) qf::CallScript(s, &qfl_Script_sc_done_downloading);
        return;
    }
    if (text.rfind("UPLOADED:", 0) == 0) {
        qf::CallScript(s, &qfl_Script_sc_show_debug_message, "UPLOADED");
        if (text == "UPLOADED:account.info") Downloads_FetchTeacherMarker(s);
        return;
    }
    if (text.rfind("REMOVED:", 0) == 0) qf::CallScript(s, &qfl_Script_sc_show_debug_message, "removed");
}
