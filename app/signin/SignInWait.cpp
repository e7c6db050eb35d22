// The end of a sign-in's wait when its request fails: without it the screen would wait for the
// controller's 30,000-step fallback with nothing to say.
#include "app/signin/SignIn.h"

#include "app/server/Replies.h"

using namespace app;

void app::SignIn_RequestSettled(const qf::Ctx& c, const V& load) {
    qf::Ctx s = c;
    const V waited = M(s, signin::v::login_request_id);
    if (waited == V(-1) || bi::ds_map_find_value(s, load, "id") != waited) return;
    const double status = Num(bi::ds_map_find_value(s, load, "status"));
    if (status > 0) return; // still on its way
    M(s, signin::v::login_request_id) = -1;
    const double http = Num(bi::ds_map_find_value(s, load, "http_status"));
    if (status == 0 && http >= 200 && http <= 299) return;
    V accounts = G(v::accounts);
    V identity = V("");
    if (qf::Length(accounts) > 0) {
        V entry = At(accounts, 0);
        identity = Cat(At(entry, 3), "(", At(entry, 4), ")");
    }
    const V waiting = M(s, v::login_wait_identity);
    if (qf::Length(accounts) > 0 && (identity == waiting || Text(waiting).empty())) {
        // A stored account (or the one just confirmed) opens from its local files.
        SetAlarm(s, 1, 1);
        return;
    }
    SetAlarm(s, 1, 0);
    M(s, v::login_wait_identity) = "";
    Notice(s, "Login", "The server could not be reached. Please check your connection and try again.");
}
