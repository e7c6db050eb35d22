// The animation curve (ACRV) and sequence (SEQN) chunks. A sequence holds its tracks as a tree;
// each track's keys carry one record per channel, in the layout of the track's kind. The runner
// puts every track it reads at the front of its list, so the writer writes each list backwards:
// the tracks load in the order they are described.
#pragma once

#include "builder/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qfbuild {

struct CurvePointDesc {
    float x = 0, value = 0;
    float inDx = 0, inDy = 0, outDx = 0, outDy = 0;
};
struct CurveChannelDesc {
    std::string name;
    std::int32_t type = 0; // 0 linear, 1 smooth, 2 Bezier
    std::int32_t iterations = 16;
    std::vector<CurvePointDesc> points;
};
struct CurveDesc {
    bool present = true; // false: an empty slot (offset 0)
    std::string name;
    std::vector<CurveChannelDesc> channels;
};

// One channel record of a key. Which fields are written depends on the track's kind: asset (a
// sprite, object, sequence, particle system, sound or frame index, or a bool), value (real and
// audio-effect keys), colour (colour keys), curve (a curve table index, -1 for none), text and its
// settings (text keys and string keys).
struct SequenceChannelDesc {
    std::int32_t channel = 0;
    std::int32_t asset = -1;
    float value = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    std::int32_t curve = -1;
    std::string text;
    bool wrap = false;
    std::int32_t alignment = 0, font = -1, wrapMode = 0, origin = 0;
    std::int32_t emitter = -1, playbackMode = 0; // audio keys
    std::vector<std::string> messages;           // message-event keys
    std::string function;                        // moment keys: empty for none
};
struct SequenceKeyDesc {
    float frame = 0, length = 1;
    bool stretch = false;
    std::vector<SequenceChannelDesc> channels;
};
struct SequenceTrackDesc {
    std::string kind = "GroupTrack"; // "GraphicTrack", "RealTrack", ... (written after two characters)
    std::string name;
    std::int32_t parameterKind = 0, traits = 0;
    bool creation = false;
    std::int32_t interpolation = 1; // real, colour and audio-effect tracks
    bool invisible = false, disabled = false;
    std::int32_t link = -1; // the id of the track whose keys it shows (ids count tracks as read)
    std::vector<SequenceTrackDesc> tracks;
    std::vector<SequenceKeyDesc> keys;
};
struct SequenceDesc {
    bool present = true;
    std::string name;
    std::int32_t loopMode = 0, speedType = 0;
    float speed = 60, length = 60;
    std::int32_t xorigin = 0, yorigin = 0;
    float volume = 1, width = 0, height = 0;
    std::vector<SequenceKeyDesc> messages, moments;
    std::vector<SequenceTrackDesc> tracks;
    std::vector<std::pair<std::int32_t, std::string>> bindings; // event kind, function name
};

void WriteAnimCurves(DataFileWriter& writer, const std::vector<CurveDesc>& curves);
// One sequence record at the chunk's end (the sequence chunk's entries, a sprite's frame sequence).
void WriteSequenceRecord(Chunk& c, const SequenceDesc& sequence);
void WriteSequences(DataFileWriter& writer, const std::vector<SequenceDesc>& sequences);

} // namespace qfbuild
