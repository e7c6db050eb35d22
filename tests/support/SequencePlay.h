// A sequence played outside a room: its instance on a bare sequence element, made with the first
// update's walk (instances and emitters), one evaluation of every track at a head, and keys.
#pragma once

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"

#include <utility>

namespace test_support {

// Appends a key with one channel and answers the channel, to be filled before the next key.
inline SequenceKeyChannel& AddKey(CSequenceBaseTrack* track, float start, float length, int channel = 0) {
    SequenceKeyframe key;
    key.start = start;
    key.length = length;
    key.channels.emplace_back();
    key.channels.back().channel = channel;
    track->keys.push_back(std::move(key));
    return track->keys.back().channels.back();
}

inline CSequenceInstance* PlaySequence(CSequence* sequence, CLayerSequenceElement& element) {
    element.sequence = sequence->index;
    element.sequenceInstance = SequenceInstance_Create(sequence->index, 1, 0);
    CSequenceInstance* inst = SequenceInstance_Get(element.sequenceInstance);
    SequenceInstance_CreateInstances(inst, &element);
    return inst;
}

// Every track evaluated with the head moved from previous to head, under a translation.
inline void EvaluateSequence(CLayerSequenceElement& element, CSequence* sequence, CSequenceInstance* inst, float head,
                             float previous, float direction, float x = 0, float y = 0) {
    float m[16];
    Matrix_Identity(m);
    m[12] = x, m[13] = y;
    const TrackEvalContext c{&element, sequence, inst, head, previous, direction};
    Track_Evaluate(c, &inst->evalRoot, nullptr, m, nullptr, sequence->firstTrack, true);
}

} // namespace test_support
