// Audio tracks at play time. The first update gives every channel of an audio keyframe that names
// a sound an emitter of its own, found again by the channel's path. While the head is inside the
// keyframe the sound plays on that emitter from the point the head entered it, placed at the
// track's position and driven by its gain, pitch and falloff; leaving the keyframe, turning the
// head around, finishing or destroying the instance stops it. The track's audio-effect sub-tracks
// each own an effect that their keys drive, held in the eight slots of a bus of the track's own
// that its playing emitters are routed to.
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sound/Audio_Bus.h"
#include "Files/Sound/Audio_Interface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace sequence_audio {
namespace {

SequenceAudioCalls s_calls = {
    Audio_SoundPlay,          Audio_SoundStop,
    Audio_SoundPause,         Audio_SoundResume,
    Audio_SoundIsPaused,      Audio_EmitterCreate,
    Audio_EmitterExists,      Audio_EmitterFree,
    Audio_EmitterSetGain,     Audio_EmitterSetPitch,
    Audio_EmitterSetFalloff,  Audio_EmitterSetPosition,
    Audio_BusCreate,          [](int type) { return Audio_EffectStructCreate(type, nullptr); },
    AudioBusStruct_SetEffect, AudioBusStruct_SetParam,
    Audio_BusClearEmitters,   Audio_EmitterSetBus,
    Audio_EmitterGetBus,      AudioBusStruct_GetMain,
};

constexpr int kBusSlots = 8;
constexpr int kParamAudioBus = 34, kParamFirstEffect = 35, kParamLastEffect = 45;
// The effect type each audio-effect parameter kind from 35 on makes.
constexpr int kEffectTypes[] = {
    kAudioEffectBitcrusher, kAudioEffectCompressor, kAudioEffectDelay,   kAudioEffectGain,
    kAudioEffectHiShelf,    kAudioEffectHPF2,       kAudioEffectLoShelf, kAudioEffectLPF2,
    kAudioEffectPeakEQ,     kAudioEffectReverb1,    kAudioEffectTremolo,
};
static_assert(sizeof kEffectTypes / sizeof kEffectTypes[0] == kParamLastEffect - kParamFirstEffect + 1);

void Stop(CSequenceInstance::AudioEntry& e) {
    if (e.sound == -1) return;
    s_calls.stop(e.sound);
    e.sound = -1;
}

// A track's sound stopping also takes the emitters off the track's bus.
void StopOnTrack(CSequenceInstance::AudioEntry& e, const CSequenceBaseTrack* t) {
    if (e.sound == -1) return;
    Stop(e);
    if (t->bus) s_calls.busClearEmitters(t->bus);
}

// The audio track's bus, made on first need; null when the engine refused one.
AudioBusStruct* TrackBus(CSequenceBaseTrack* t) {
    if (!t->bus) {
        t->bus = s_calls.busCreate();
        if (t->bus) GC_WriteBarrier(t, t->bus);
    }
    return t->bus;
}

// The effects of the effect sub-tracks fill the bus from slot 7 down, in track order; the slots
// below the last one used are emptied, and the emitter plays through the bus.
void AssignEffects(CSequenceBaseTrack* t, int emitter) {
    int slot = kBusSlots - 1;
    bool full = false;
    for (CSequenceBaseTrack* s = t->firstSubTrack; s; s = s->next) {
        if (s->type != kTrackAudioEffect || !s->effect) continue;
        AudioBusStruct* bus = TrackBus(t);
        if (!bus) return;
        if (slot < 0) {
            Error_Report("Failed to assign effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
                         kBusSlots);
            full = true;
            break;
        }
        if (AudioBusStruct_GetEffect(bus, slot) != s->effect) s_calls.busSetEffect(bus, slot, s->effect);
        --slot;
    }
    if (!t->bus) return;
    if (!full)
        for (; slot >= 0; --slot)
            if (AudioBusStruct_GetEffect(t->bus, slot)) s_calls.busSetEffect(t->bus, slot, nullptr);
    if (s_calls.emitterGetBus(emitter) != t->bus) s_calls.emitterSetBus(emitter, t->bus);
}

// Channel i of the track drives parameter i, starting from its current value: a channel without
// points leaves it as it is.
template <class Set>
void DriveParams(CSequenceBaseTrack* src, float head, float length, const std::vector<AudioParamDesc>& table,
                 const std::vector<double>& current, Set set) {
    for (std::size_t i = 0; i < current.size() && i < table.size(); ++i) {
        // A value beyond single precision (a gain without upper bound) is held at its largest.
        float v = float(std::clamp(current[i], -double(FLT_MAX), double(FLT_MAX)));
        AudioEffectTrack_EvaluateChannel(src, int(i), head, length, table[i].defaultValue, table[i].whole, &v);
        set(int(i), v);
    }
}

// A new effect goes into the highest empty slot of the bus.
void PlaceEffect(AudioBusStruct* bus, AudioEffectStruct* effect) {
    for (int slot = kBusSlots - 1; slot >= 0; --slot)
        if (!AudioBusStruct_GetEffect(bus, slot)) {
            s_calls.busSetEffect(bus, slot, effect);
            return;
        }
    Error_Report("Failed to push effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
                 kBusSlots);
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
                StopOnTrack(e, t);
                continue;
            }
            // A head that turned around since the sound started starts it again in its new direction.
            if (e.sound != -1 &&
                (float(e.startDirection) * c.direction < 0 || (c.head - c.previousHead) * float(e.startDirection) < 0))
                StopOnTrack(e, t);
            if (e.sound == -1) {
                e.startDirection = int(c.direction);
                if (t->bus) s_calls.emitterSetBus(e.emitter, t->bus);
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
                AssignEffects(const_cast<CSequenceBaseTrack*>(t), e.emitter);
            }
            n.emitterIndex = e.emitter;
            n.soundIndex = e.sound;
        }
        SequenceEvalStack_Pop();
    }
}

void SequenceAudio_EvaluateEffectTrack(CSequenceBaseTrack* track, CSequenceBaseTrack* owner, float head, float length) {
    using namespace sequence_audio;
    const int kind = track->parameterKind;
    if (kind != kParamAudioBus && (kind < kParamFirstEffect || kind > kParamLastEffect)) return;
    if (!owner) {
        if (kind == kParamAudioBus) Error_Report("Error: eT_AudioEffect_Bus sequence track has NULL parent");
        return;
    }
    // Only an audio track has a bus for its effects.
    if (owner->type != kTrackAudio) return;
    auto* src = const_cast<CSequenceBaseTrack*>(Track_LinkedOrigin(track));
    if (kind == kParamAudioBus) {
        AudioBusStruct* bus = TrackBus(owner);
        if (!bus) return;
        DriveParams(src, head, length, AudioEffect_GetParamTable(), AudioBusStruct_GetParams(bus),
                    [bus](int i, float v) { s_calls.busSetParam(bus, i, v); });
        return;
    }
    if (!track->effect) {
        track->effect = s_calls.effectCreate(kEffectTypes[kind - kParamFirstEffect]);
        if (!track->effect) return;
        GC_WriteBarrier(track, track->effect);
        if (AudioBusStruct* bus = TrackBus(owner)) PlaceEffect(bus, track->effect);
    }
    AudioEffectStruct* effect = track->effect;
    DriveParams(src, head, length, effect->GetParamTable(), AudioEffectStruct_GetParams(effect),
                [effect](int i, float v) { effect->SetParam(i, v); });
}

void SequenceAudio_StopAll(CSequenceInstance* instance) {
    using namespace sequence_audio;
    for (auto& [path, e] : instance->audio) {
        Stop(e);
        if (e.emitter == -1) continue;
        // Emitters routed to a track's bus leave it; the main bus keeps its own.
        AudioBusStruct* bus = s_calls.emitterGetBus(e.emitter);
        if (bus && bus != s_calls.mainBus()) s_calls.busClearEmitters(bus);
    }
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
