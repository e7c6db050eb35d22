// The controller's asynchronous HTTP event: pending downloads first, then the reply recognised by
// its prefix, in a fixed order. Replies whose transfer failed, or whose HTTP status is not 2xx (a
// proxy's error page, say), are not replies of the server and are ignored.
#include "app/server/Delivery.h"
#include "app/server/Replies.h"
#include "app/signin/SignIn.h"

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

namespace app {
int Reply_Row(const std::string& text) {
    if (Starts(text, "UPDATE:")) return 1;
    if (text == "USER CREATED") return 2;
    if (Starts(text, "USER_NEW:")) return 3;
    if (Starts(text, "LOGIN_GOOGLE:")) return 4;
    if (Starts(text, "LOGIN")) return 5;
    if (text == "NO LOGIN") return 6;
    if (text == "SYNC:NO ACCOUNT") return 7;
    if (Starts(text, "SYNC:")) return 8;
    if (Starts(text, "DOWNLOAD:")) return 9;
    if (Starts(text, "DOWNLOAD_STUDENT_FILES:")) return 10;
    if (Starts(text, "UPLOADED:")) return 11;
    if (Starts(text, "REMOVED:")) return 12;
    if (Starts(text, "NEWINVITE:")) return 13;
    if (Starts(text, "ACCEPTTEACHER:") || Starts(text, "DECLINETEACHER:")) return 14;
    if (Starts(text, "LIBRARY:")) return 15;
    if (Starts(text, "CALENDARS:")) return 16;
    if (Starts(text, "CREATE_STUDENT:")) return 17;
    return 0;
}

void Reply_Dispatch(const qf::Ctx& c, const std::string& text) {
    switch (Reply_Row(text)) {
        case 1:
        case 15:
        case 16:
            Reply_Library(c, text);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            Reply_SignIn(c, text);
            break;
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
            Reply_Sync(c, text);
            break;
        case 10:
        case 13:
        case 14:
        case 17:
            Reply_Students(c, text);
            break;
        default:
            break;
    }
}
} // namespace app

QF_EVENT(ob_persistent, Other, 62) {
    qf::Event s(__func__, self, other);
    V load = qf::BuiltinGet(s, v::async_load);
    // The request a sign-in waits on: when it fails, the wait ends now rather than after 500 s.
    SignIn_RequestSettled(s, load);
    // A tracked upload or crash report learns whether it arrived.
    Delivery_Settle(s, load);
    // The students' refresh that found no server ends now rather than at the dashboard's give-up.
    Downloads_StudentListSettled(s, load);
    // 1-2. The download stage.
    if (Downloads_Complete(s, load)) return;
    // 3. A finished request with a 2xx answer, by its prefix.
    if (bi::ds_map_find_value(s, load, "status") != V(0)) return;
    const double http = Num(bi::ds_map_find_value(s, load, "http_status"));
    if (!(http >= 200 && http <= 299)) return;
    V result = bi::ds_map_find_value(s, load, "result");
    if (result.kind() != VALUE_STRING) return;
    Reply_Dispatch(s, result.text());
}
