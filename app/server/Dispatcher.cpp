// The controller's asynchronous HTTP event: pending downloads first, then the reply recognised by
// its prefix, in a fixed order. Replies whose transfer failed, or whose HTTP status is not 2xx (a
// proxy's error page, say), are not replies of the server and are ignored.
#include "app/server/Replies.h"

using namespace app;

namespace {
bool Starts(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}
} // namespace

namespace app {
void Notice(const qf::Ctx& c, const char* title, const V& text) {
    V notice = bi::instance_create_layer(c, 0, 0, "la_11", ob_window_statement);
    qf::Ctx here = c;
    for (qf::With w(here, notice); w.next();) {
        if (title) M(here, v::title) = title;
        M(here, v::text) = text;
    }
}
} // namespace app

QF_EVENT(ob_persistent, Other, 62) {
    qf::Event s(__func__, self, other);
    V load = qf::BuiltinGet(s, v::async_load);
    // 1-2. The download stage.
    if (Downloads_Complete(s, load)) return;
    // 3. A finished request with a 2xx answer.
    if (bi::ds_map_find_value(s, load, "status") != V(0)) return;
    const double http = bi::ds_map_find_value(s, load, "http_status").real();
    if (!(http >= 200 && http <= 299)) return;
    V result = bi::ds_map_find_value(s, load, "result");
    if (result.kind() != VALUE_STRING) return;
    const std::string text = result.text();
    if (Starts(text, "UPDATE:"))
        Reply_Library(s, text);
    else if (text == "USER CREATED" || Starts(text, "USER_NEW:") || Starts(text, "LOGIN_GOOGLE:") ||
             Starts(text, "LOGIN") || text == "NO LOGIN")
        Reply_SignIn(s, text);
    else if (Starts(text, "SYNC:") || Starts(text, "DOWNLOAD:"))
        Reply_Sync(s, text);
    else if (Starts(text, "DOWNLOAD_STUDENT_FILES:"))
        Reply_Students(s, text);
    else if (Starts(text, "UPLOADED:") || Starts(text, "REMOVED:"))
        Reply_Sync(s, text);
    else if (Starts(text, "NEWINVITE:") || Starts(text, "ACCEPTTEACHER:") || Starts(text, "DECLINETEACHER:"))
        Reply_Students(s, text);
    else if (Starts(text, "LIBRARY:") || Starts(text, "CALENDARS:"))
        Reply_Library(s, text);
    else if (Starts(text, "CREATE_STUDENT:"))
        Reply_Students(s, text);
}
