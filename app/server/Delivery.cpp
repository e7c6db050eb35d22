#include "app/server/Delivery.h"

#include "app/server/Protocol.h"

#include <algorithm>
#include <map>
#include <unordered_map>

using namespace app;

namespace {
struct Tracked {
    DeliveryKind kind;
    std::string entry;
    unsigned attempt; // the pump turn that sent it
};
// The frame loop's thread only, as every script.
std::map<double, Tracked>& TrackedPosts() {
    static std::map<double, Tracked> posts;
    return posts;
}
// The uploads on their way, by queue entry: one of a file at a time, since the server stores them in
// the order they reach it, which need not be the order they were sent in.
std::unordered_map<std::string, int>& UploadsOnTheirWay() {
    static std::unordered_map<std::string, int> entries;
    return entries;
}
// What the server did with an upload it answered with a 2xx. A full account's refusal keeps
// nothing, and the file is sent again once there is room, like a post that did not arrive. An
// identity the server does not know keeps nothing either, and asking again cannot change that: the
// upload leaves the queue, as every sent one does, but has not arrived.
enum class Answer { kStored, kRefused, kNoAccount };
Answer UploadAnswer(const qf::Ctx& c, const V& load) {
    V result = bi::ds_map_find_value(c, load, "result");
    if (result.kind() != VALUE_STRING) return Answer::kStored;
    const std::string text = result.text();
    if (text.rfind("SYNC:FULL:", 0) == 0) return Answer::kRefused;
    if (text == "SYNC:NO ACCOUNT") return Answer::kNoAccount;
    return Answer::kStored;
}
// Set from the first upload that did not arrive until one arrives again: the user is told once
// when the changes stop reaching the server and once when they reach it again, not at every
// attempt of the upload pump.
bool s_uploadsHeld = false;
// The back-off of a server that does not take the posts: the pump's turns still to skip, the turns
// to skip after the next failure, and the attempt whose failure set them (the posts of one turn
// fail together, and count as one failed attempt).
int s_turnsToWait = 0;
int s_turnsBetween = 1;
unsigned s_attempt = 0, s_failedAttempt = ~0u;
int s_sent[2] = {0, 0};
// Set from a full account's refusal until an upload is stored again: the back-off sends the refused
// file again every half minute at most, and its reason is told once, not at each of those attempts.
bool s_fullTold = false;

void AttemptFailed(unsigned attempt) {
    if (attempt == s_failedAttempt) return;
    s_failedAttempt = attempt;
    s_turnsToWait = s_turnsBetween;
    s_turnsBetween = std::min(2 * s_turnsBetween, kMostTurnsBetweenAttempts);
}
void AttemptArrived() {
    s_turnsToWait = 0;
    s_turnsBetween = 1;
    s_failedAttempt = ~0u;
}
// The toast fades after five seconds; while changes wait it is shown again, at full strength (its
// alarm within the band where the toast is opaque), unless another notice is being shown.
void KeepHeldNotice(const qf::Ctx& c) {
    if (!s_uploadsHeld) return;
    if (!Delivery_InFlight(DeliveryKind::kUpload) && qf::Length(M(c, v::upload_array)) == 0) return;
    const std::string shown = Text(M(c, v::notification_text));
    if (shown.empty()) {
        qf::CallScript(c, &qfl_Script_sc_notification_text, Literal(kUploadsHeldText));
    } else if (shown == kUploadsHeldText) {
        const V opaque = bi::game_get_speed(c, 0) * V(4);
        if (Alarm(c, 10) < opaque) SetAlarm(c, 10, opaque);
    }
}
} // namespace

const char* const app::kUploadsHeldText =
    "Your changes could not be sent to the server: they are kept here and sent again";
const char* const app::kUploadsSentText = "Your changes have reached the server";

namespace app {
void Delivery_Track(const V& id, DeliveryKind kind, const std::string& entry) {
    if (Num(id) < 0) return;
    TrackedPosts()[Num(id)] = {kind, entry, s_attempt};
    if (kind == DeliveryKind::kUpload) ++UploadsOnTheirWay()[entry];
    ++s_sent[static_cast<int>(kind)];
}

bool Delivery_UploadOnItsWay(const std::string& entry) {
    return UploadsOnTheirWay().count(entry) > 0;
}

int Delivery_SentCount(DeliveryKind kind) {
    return s_sent[static_cast<int>(kind)];
}

bool Delivery_TellFull() {
    if (s_fullTold) return false;
    s_fullTold = true;
    return true;
}

bool Delivery_UploadsHeld() {
    return s_uploadsHeld;
}

bool Delivery_PumpTurn(const qf::Ctx& c) {
    KeepHeldNotice(c);
    if (s_turnsToWait > 0) {
        --s_turnsToWait;
        return false;
    }
    ++s_attempt;
    return true;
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
    bool delivered = status == 0 && http >= 200 && http <= 299;
    const Tracked post = found->second;
    TrackedPosts().erase(found);
    if (post.kind == DeliveryKind::kUpload) {
        auto onItsWay = UploadsOnTheirWay().find(post.entry);
        if (onItsWay != UploadsOnTheirWay().end() && --onItsWay->second <= 0) UploadsOnTheirWay().erase(onItsWay);
        const Answer answer = delivered ? UploadAnswer(c, load) : Answer::kStored;
        // Neither arrived nor to be sent again: nothing to tell, and the back-off as it was.
        if (answer == Answer::kNoAccount) return;
        delivered = delivered && answer == Answer::kStored;
        if (delivered) s_fullTold = false;
    }
    if (delivered)
        AttemptArrived();
    else
        AttemptFailed(post.attempt);
    if (post.kind == DeliveryKind::kCrashReport) {
        if (delivered) qf::CallScript(c, &qfl_Script_sc_file_delete, "crash_current.txt");
        return;
    }
    if (!delivered) bi::array_push(c, Of(V(ob_persistent), v::upload_array), V(post.entry.c_str()));
    if (delivered == s_uploadsHeld) {
        // Once per change, in the log too: not at every attempt of the pump.
        s_uploadsHeld = !delivered;
        qf::CallScript(c, &qfl_Script_sc_notification_text, Literal(delivered ? kUploadsSentText : kUploadsHeldText));
        bi::show_debug_message(c, delivered ? "Uploads reach the server again"
                                            : "Uploads wait: the server did not take them; they are sent again");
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
