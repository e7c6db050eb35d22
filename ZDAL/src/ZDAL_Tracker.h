// One end-of-playback record per started voice, matched to the stops of the sources it used.
#pragma once

#include <cstdint>
#include <vector>

struct EndOfPlaybackRecord {
    std::int32_t voiceId;
    std::int32_t soundId;
    std::uint8_t wasStopped;
};

// The tracker keys its records by source name; voices register by source name too.
void PlaybackEndTracker_Register(std::uint32_t sourceName, std::int32_t voiceId, std::int32_t soundId);
void PlaybackEndTracker_MarkStopped(std::uint32_t sourceName);
// The stopped list of an advance pass (render thread); emptied.
void PlaybackEndTracker_SourcesStopped(std::vector<std::uint32_t>& names);
void PlaybackEndTracker_Collect();
void PlaybackEndTracker_Flush();
// The oldest ready record; false when none is waiting.
bool PlaybackEndTracker_Poll(EndOfPlaybackRecord* out);
void PlaybackEndTracker_Reset();
