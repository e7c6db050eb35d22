#include "app/server/DownloadQueue.h"
#include "app/store/Store.h"

#include <deque>
#include <string>
#include <utility>

using namespace app;

namespace {
// The frame loop's thread only, as every script.
std::deque<std::pair<std::string, std::string>>& Waiting() {
    static std::deque<std::pair<std::string, std::string>> waiting;
    return waiting;
}
} // namespace

namespace app {
bool DownloadQueue_Add(const qf::Ctx& c, const V& url, const V& target) {
    static bool reported = false;
    if (Waiting().size() >= kMostQueuedDownloads) {
        if (!reported) bi::show_debug_message(c, "Refused downloads: too many are waiting already");
        reported = true;
        return false;
    }
    reported = false;
    Waiting().emplace_back(Text(url), Text(target));
    DownloadQueue_Pump(c);
    return true;
}

void DownloadQueue_Pump(const qf::Ctx& c) {
    V downloads = Of(V(ob_persistent), v::list_of_downloads);
    if (!IsList(c, downloads)) return;
    while (!Waiting().empty() && bi::ds_list_size(c, downloads).i32() < kDownloadsInFlight) {
        const auto [url, target] = std::move(Waiting().front());
        Waiting().pop_front();
        // A download may replace a course file: the course saver writes every file again.
        store::ForgetSavedFiles();
        bi::ds_list_add(c, downloads, bi::http_get_file(c, V(url.c_str()), V(target.c_str())));
    }
}

std::size_t DownloadQueue_Waiting() {
    return Waiting().size();
}

void DownloadQueue_Refused(const qf::Ctx& c, long refused, const char* what) {
    if (refused <= 0) return;
    const std::string line = "Refused " + std::to_string(refused) + " " + what + " of a server list over its bound";
    bi::show_debug_message(c, V(line.c_str()));
}
} // namespace app
