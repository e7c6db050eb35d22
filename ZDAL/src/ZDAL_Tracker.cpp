/*
 * Pairs each started playback with the later end of its source and hands the results out as
 * records. Register appends a record to a FIFO kept per source name; MarkStopped and
 * SourcesStopped note that a name has ended; Collect turns each noted end into that name's oldest
 * record; Poll gives out the ready ones in order. An end therefore stays invisible to Poll until
 * Collect or Flush has run. The lists are shared by all callers and are touched under the
 * tracker's mutex.
 */
#include "ZDAL/src/ZDAL_Tracker.h"

#include "ZDAL/src/ZDAL_Host.h"

#include <algorithm>
#include <deque>
#include <map>

namespace {

struct Tracker {
    ZdalMutex mutex; // the host's, as every lock of the layer
    std::map<std::uint32_t, std::deque<EndOfPlaybackRecord>> pending;
    // A name stands here once per noted end, so it may repeat.
    std::deque<std::uint32_t> ended;
    std::deque<EndOfPlaybackRecord> ready;

    std::size_t EndedCount(std::uint32_t name) const {
        return static_cast<std::size_t>(std::count(ended.begin(), ended.end(), name));
    }
    std::size_t PendingCount(std::uint32_t name) const {
        auto it = pending.find(name);
        return it == pending.end() ? 0 : it->second.size();
    }
};

Tracker& T() {
    static Tracker t;
    return t;
}

} // namespace

void PlaybackEndTracker_Register(std::uint32_t name, std::int32_t voiceId, std::int32_t soundId) {
    Tracker& t = T();
    ZdalLock lock(t.mutex);
    t.pending[name].push_back({voiceId, soundId, 0});
}

void PlaybackEndTracker_MarkStopped(std::uint32_t name) {
    Tracker& t = T();
    ZdalLock lock(t.mutex);
    // With one record pending and one end already noted, 1 < 1 fails, so stopping the same
    // playback twice adds nothing.
    if (t.EndedCount(name) < t.PendingCount(name)) {
        t.pending[name].back().wasStopped = 1;
        t.ended.push_back(name);
    }
}

void PlaybackEndTracker_SourcesStopped(std::vector<std::uint32_t>& names) {
    if (names.empty()) return;
    Tracker& t = T();
    {
        ZdalLock lock(t.mutex);
        for (std::uint32_t name : names)
            if (t.EndedCount(name) < t.PendingCount(name)) t.ended.push_back(name);
    }
    names.clear();
}

void PlaybackEndTracker_Collect() {
    Tracker& t = T();
    ZdalLock lock(t.mutex);
    for (std::uint32_t name : t.ended) {
        auto it = t.pending.find(name);
        if (it == t.pending.end() || it->second.empty()) continue;
        t.ready.push_back(it->second.front());
        it->second.pop_front();
        if (it->second.empty()) t.pending.erase(it);
    }
    t.ended.clear();
}

void PlaybackEndTracker_Flush() {
    Tracker& t = T();
    ZdalLock lock(t.mutex);
    // Records come out by ascending source name, then by age within a name, not in the overall
    // order of starting.
    for (auto& [name, fifo] : t.pending)
        for (EndOfPlaybackRecord r : fifo) {
            r.wasStopped = 1;
            t.ready.push_back(r);
        }
    t.pending.clear();
    t.ended.clear();
}

bool PlaybackEndTracker_Poll(EndOfPlaybackRecord* out) {
    Tracker& t = T();
    ZdalLock lock(t.mutex);
    if (t.ready.empty()) return false;
    *out = t.ready.front();
    t.ready.pop_front();
    return true;
}

void PlaybackEndTracker_Reset() {
    Tracker& t = T();
    ZdalLock lock(t.mutex);
    t.pending.clear();
    t.ended.clear();
    t.ready.clear();
}
