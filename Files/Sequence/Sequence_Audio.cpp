// Audio tracks at play time. The first update gives every channel of an audio keyframe that names
// a sound an emitter of its own, found again by the channel's path. While the head is inside the
// keyframe the sound plays on that emitter from the point the head entered it, placed at the
// track's position and driven by its gain, pitch and falloff; leaving the keyframe, turning the
// head around, finishing or destroying the instance stops it.
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sound/Audio_Interface.h"

#include <algorithm>
#include <cmath>

namespace sequence_audio {
namespace {

SequenceAudioCalls s_calls = {
    Audio_SoundPlay,      Audio_SoundStop,       Audio_SoundPause,        Audio_SoundResume,
    Audio_SoundIsPaused,  Audio_EmitterCreate,   Audio_EmitterExists,     Audio_EmitterFree,
    Audio_EmitterSetGain, Audio_EmitterSetPitch, Audio_EmitterSetFalloff, Audio_EmitterSetPosition,
};

void Stop(CSequenceInstance::AudioEntry& e) {
    if (e.sound == -1) return;
    s_calls.stop(e.sound);
    e.sound = -1;
}

// Seconds into the sound where the head entered the keyframe: from its start going forward, from
// its last frame going back, at the sequence's speed. A speed in frames per game frame is turned
// into frames per second by the game's speed, so that both kinds give seconds.
double StartOffset(const TrackEvalContext& c, const SequenceKeyframe& key, int direction) {
    double offset =
        direction > 0 ? double(c.head) - key.start : std::max(0.0, double(key.length) - 1 + key.start - c.head);
    double rate = double(c.instance->speedScale) * c.sequence->playbackSpeed;
    if (c.sequence->playbackSpeedType == kSequenceSpeedPerGameFrame) rate *= Sequences_GameSpeed();
    if (rate > 0) offset /= rate;
    return offset;
}

} // namespace
} // namespace sequence_audio

SequenceAudioCalls& SequenceAudio_Calls() {
    return sequence_audio::s_calls;
}

void SequenceAudio_CreateEmitter(CSequenceInstance* instance) {
    using namespace sequence_audio;
    std::string path = SequenceEvalStack_TrackPath();
    if (instance->audio.count(path)) return;
    const int emitter = s_calls.emitterCreate();
    if (!s_calls.emitterExists(emitter)) return;
    instance->audio[std::move(path)].emitter = emitter;
}

void SequenceAudio_EvaluateTrack(const TrackEvalContext& c, const CSequenceBaseTrack* t, TrackEvalNode& n,
                                 const float world[16]) {
    using namespace sequence_audio;
    n.emitterIndex = n.soundIndex = -1;
    CSequenceInstance* inst = c.instance;
    const std::vector<SequenceKeyframe>& keys = Track_GetRootKeyframeStore(t);
    const float x = world[12], y = world[13];
    const double gain = double(n.gain) * inst->volume * c.sequence->volume;
    const bool silent = inst->finished || inst->paused || (t->tags & kTrackTagInvisible);
    const int active = silent ? -1 : Track_ActiveKey(t, c.head, c.sequence->length);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const SequenceKeyframe& key = keys[k];
        SequenceEvalStack_Push(SequenceEvalEntry::kKey, &key);
        for (const SequenceKeyChannel& ch : key.channels) {
            SequenceEvalStack_Push(SequenceEvalEntry::kChannel, &ch, ch.channel);
            auto it = inst->audio.find(SequenceEvalStack_TrackPath());
            SequenceEvalStack_Pop();
            if (it == inst->audio.end()) continue;
            CSequenceInstance::AudioEntry& e = it->second;
            if (int(k) != active) {
                Stop(e);
                continue;
            }
            // A head that turned around since the sound started starts it again in its new direction.
            if (e.sound != -1 &&
                (float(e.startDirection) * c.direction < 0 || (c.head - c.previousHead) * float(e.startDirection) < 0))
                Stop(e);
            if (e.sound == -1) {
                e.startDirection = int(c.direction);
                AudioPlayParams params;
                AudioPlayParams_Init(&params);
                params.mode = 2;
                params.emitter = e.emitter;
                params.sound = ch.asset;
                params.gain = 1.0;
                params.loop = ch.playbackMode == 1;
                params.offset = StartOffset(c, key, e.startDirection);
                s_calls.emitterSetPosition(e.emitter, x, y, 0);
                e.sound = s_calls.play(params);
            }
            if (e.sound != -1 && s_calls.emitterExists(e.emitter)) {
                s_calls.emitterSetGain(e.emitter, gain, 0);
                s_calls.emitterSetPitch(e.emitter, n.pitch);
                s_calls.emitterSetFalloff(e.emitter, n.falloff[0], n.falloff[1], n.falloff[2]);
                s_calls.emitterSetPosition(e.emitter, x, y, 0);
            }
            n.emitterIndex = e.emitter;
            n.soundIndex = e.sound;
        }
        SequenceEvalStack_Pop();
    }
}

void SequenceAudio_StopAll(CSequenceInstance* instance) {
    using namespace sequence_audio;
    for (auto& [path, e] : instance->audio) Stop(e);
}

void SequenceAudio_Pause(CSequenceInstance* instance, bool pause) {
    using namespace sequence_audio;
    for (auto& [path, e] : instance->audio) {
        if (e.sound == -1 || s_calls.isPaused(e.sound) == pause) continue;
        if (pause)
            s_calls.pause(e.sound);
        else
            s_calls.resume(e.sound);
    }
}

void SequenceAudio_Free(CSequenceInstance* instance) {
    using namespace sequence_audio;
    for (auto& [path, e] : instance->audio) {
        if (e.emitter == -1 || !s_calls.emitterExists(e.emitter)) continue;
        Stop(e);
        s_calls.emitterFree(e.emitter);
        e.emitter = -1;
    }
}
