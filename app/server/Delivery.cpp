#include "app/server/Delivery.h"

#include "app/server/Protocol.h"

#include <map>

using namespace app;

namespace {
struct Tracked {
    DeliveryKind kind;
    std::string entry;
};
// The frame loop's thread only, as every script.
std::map<double, Tracked>& TrackedPosts() {
    static std::map<double, Tracked> posts;
    return posts;
}
// Set from the first upload that did not arrive until one arrives again: the user is told once
// when the changes stop reaching the server and once when they reach it again, not at every
// attempt of the upload pump.
bool s_uploadsHeld = false;
} // namespace

const char* const app::kUploadsHeldText =
    "Your changes could not be sent to the server: they are kept here and sent again";
const char* const app::kUploadsSentText = "Your changes have reached the server";

namespace app {
void Delivery_Track(const V& id, DeliveryKind kind, const std::string& entry) {
    if (Num(id) >= 0) TrackedPosts()[Num(id)] = {kind, entry};
}

bool Delivery_InFlight(DeliveryKind kind) {
    for (const auto& [id, post] : TrackedPosts())
        if (post.kind == kind) return true;
    return false;
}

void Delivery_Settle(const qf::Ctx& c, const V& load) {
    auto found = TrackedPosts().find(Num(bi::ds_map_find_value(c, load, "id")));
    if (found == TrackedPosts().end()) return;
    const double status = Num(bi::ds_map_find_value(c, load, "status"));
    if (status > 0) return; // still receiving
    const double http = Num(bi::ds_map_find_value(c, load, "http_status"));
    const bool delivered = status == 0 && http >= 200 && http <= 299;
    const Tracked post = found->second;
    TrackedPosts().erase(found);
    if (post.kind == DeliveryKind::kCrashReport) {
        if (delivered) qf::CallScript(c, &qfl_Script_sc_file_delete, "crash_current.txt");
        return;
    }
    if (!delivered) bi::array_push(c, Of(V(ob_persistent), v::upload_array), V(post.entry.c_str()));
    if (delivered == s_uploadsHeld) {
        s_uploadsHeld = !delivered;
        qf::CallScript(c, &qfl_Script_sc_notification_text, Literal(delivered ? kUploadsSentText : kUploadsHeldText));
    }
}

void Delivery_SendCrashReport(const qf::Ctx& c) {
    if (Delivery_InFlight(DeliveryKind::kCrashReport)) return;
    if (!Is(qf::CallScript(c, &qfl_Script_sc_file_exists, Literal("crash_current.txt")))) return;
    V file = bi::file_text_open_read(c, "crash_current.txt");
    V text = "";
    while (!Is(bi::file_text_eof(c, file))) text += bi::file_text_readln(c, file);
    bi::file_text_close(c, file);
    Delivery_Track(Post(c, kPathError, Body_error(c, text)), DeliveryKind::kCrashReport);
}
} // namespace app
