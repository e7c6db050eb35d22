// The account file downloads that server lists ask for wait in one queue and start a few at a
// time: a list of many names costs a queue entry per name instead of a transfer (with its
// buffers) per name at once. What one reply may ask for is bounded too.
#pragma once

#include "app/Planner.h"

#include <cstddef>

namespace app {

// Downloads of the controller's list on their way at once; the runner has eight workers, and the
// other requests (sign-in, uploads, orders) keep some.
constexpr int kDownloadsInFlight = 4;
// The most names one reply may list, in all and for one account (a teacher's reply lists each
// student's files), and the most students it may name. Names past them are refused.
constexpr int kMostListedNames = 10000;
constexpr int kMostNamesPerAccount = 2000;
constexpr int kMostListedStudents = 500;
// The most student records an account holds, whatever replies named them: each reply may name new
// ones, and records (with their rows in the side panel) are kept until the account closes.
constexpr int kMostHeldStudents = kMostListedStudents;

// The most downloads waiting at once, whatever replies queued them.
constexpr std::size_t kMostQueuedDownloads = 20000;

// Queues the download of `url` into the staged file `target`, then starts what may start; false
// (with one debug line until the queue has room again) when the queue is full.
bool DownloadQueue_Add(const qf::Ctx& c, const V& url, const V& target);
// Starts queued downloads while fewer than kDownloadsInFlight of the controller's list are on
// their way; each started one joins ob_persistent.list_of_downloads.
void DownloadQueue_Pump(const qf::Ctx& c);
// Downloads queued and not yet started.
std::size_t DownloadQueue_Waiting();
// One debug line (shown outside debug mode too) for a reply's names past a bound: how many were
// refused.
void DownloadQueue_Refused(const qf::Ctx& c, long refused, const char* what);

} // namespace app
