// Posts whose arrival matters (an upload of the queue, the crash report), kept by request id until
// the server has answered them with a 2xx. A transfer that failed, was cut short or was answered
// with an error did not deliver anything, and neither did an upload that a full account refused:
// its upload goes back on the queue and the crash report stays on disk, both to be sent again by
// the upload pump. An upload for an identity the server does not know did not arrive either, but
// is not sent again. The user is told when uploads stop
// arriving and when they arrive again, and the notice stays while changes wait. A server that
// does not take them is asked again after a growing number of pump turns, not at every turn.
#pragma once

#include "app/Planner.h"

#include <string>

namespace app {

enum class DeliveryKind { kUpload, kCrashReport };

// Remembers the post made as request `id`; `entry` is the upload queue's server path.
void Delivery_Track(const V& id, DeliveryKind kind, const std::string& entry = "");
// The controller's asynchronous HTTP event: settles a tracked post once its transfer has ended.
void Delivery_Settle(const qf::Ctx& c, const V& load);
// True while a post of that kind is on its way.
bool Delivery_InFlight(DeliveryKind kind);
// True while an upload of that queue entry is on its way: the queue sends the next one of the
// same file only after it.
bool Delivery_UploadOnItsWay(const std::string& entry);
// The upload pump's turn (the controller's alarm 2, every 90 frames): false while a failed post
// waits out its back-off (1, 2, 4... turns, at most kMostTurnsBetweenAttempts), true when the
// pump may send. While uploads wait, the notice that they do is kept up at every turn.
bool Delivery_PumpTurn(const qf::Ctx& c);
constexpr int kMostTurnsBetweenAttempts = 20;
// True at a full account's first refusal since an upload was last stored, false after it until
// another one is stored: its notice is shown once while the account stays full.
bool Delivery_TellFull();
// True from an upload that did not arrive until one arrives again.
bool Delivery_UploadsHeld();
// The posts of that kind sent so far (a diagnostic: what a stretch of pump turns cost).
int Delivery_SentCount(DeliveryKind kind);
// Sends "crash_current.txt" when it exists and is not already on its way.
void Delivery_SendCrashReport(const qf::Ctx& c);
// The notices shown when an upload of the queue did not arrive after the last one did, and when
// one arrives again after that.
extern const char* const kUploadsHeldText;
extern const char* const kUploadsSentText;

} // namespace app
