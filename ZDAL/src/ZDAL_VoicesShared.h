// The records the voice files share (voices, emitters, the tables) and the helpers that more
// than one of them calls; the tables and the helpers live in ZDAL_Voices.cpp.
#pragma once

#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Core.h"
#include "ZDAL/src/ZDAL_Voices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zdal_voices {

struct AudioNoise {
    bool active = false, stopping = false, decoded = false;
    int sourceIndex = -1;
    std::uint32_t voiceId = 0;
    std::int32_t soundId = 0;
    float priority = 1.0f;
    bool looping = false;
    GainRamp gain;
    float offset = 0.0f;
    float pitch = 1.0f;
    std::uint32_t listenerMask = 1;
    int emitter = -1;
    double loopStart = 0.0, loopEnd = 0.0;
};

struct EmitterRecord {
    AudioEmitter e;
    GainRamp gain;
};

struct SyncGroup;

struct Tables {
    std::vector<std::unique_ptr<AudioSound>> assets;
    std::vector<std::string> names;
    std::unordered_map<std::string, int> nameMap;
    std::vector<std::unique_ptr<AudioSound>> bufferSounds;
    std::vector<std::unique_ptr<AudioSound>> streams;
    std::vector<std::unique_ptr<AudioSound>> queues;
    std::vector<ZdalQueueEvent> queueEvents;
    std::vector<std::unique_ptr<AudioNoise>> voices;
    std::vector<std::uint32_t> sources;
    std::vector<std::unique_ptr<EmitterRecord>> emitters;
    std::vector<std::unique_ptr<SyncGroup>> syncGroups;
    std::uint32_t nextVoiceId = kZdalFirstVoiceId + 1;
    int falloffModel = 0;
    std::uint32_t globalMask = 1;
    int voiceCount = 128;
    bool started = false;
};

Tables& T();
std::int64_t Now();

// The refusals of the calls, each setting the last error.
int NoVoice();
int NoAsset();
int NoEmitter();
int NullArgument();

// An id of the queue table's range, whether a queue holds it now or not.
inline bool IsQueueId(std::int32_t id) {
    return id >= kZdalQueueBase && id < kZdalStreamBase;
}
std::uint32_t SourceOf(const AudioNoise& v);
EmitterRecord* FindEmitter(int id);
AudioNoise* FindVoice(std::int32_t id);
bool Live(const AudioNoise& v);
float EffectiveGain(const AudioNoise& v);
float EffectivePitch(const AudioNoise& v);
std::int32_t State(std::uint32_t source);
std::int32_t PendingState(std::uint32_t source);
bool NoiseIsPlaying(const AudioNoise& v);
bool NoiseIsPaused(const AudioNoise& v);
void ReleaseVoice(AudioNoise& v);
void StopNoise(AudioNoise& v, bool immediate);
int DistanceCode(int model);
void ConfigureSource(AudioNoise& v, const NoisePlayParams& req, AudioSound& d);
AudioNoise* SoundSourceToPlay(std::int32_t soundId, float priority);
bool StartNoise(AudioNoise& v, AudioSound& d, bool play = true);

// Defined with the playing of voices (ZDAL_VoicePlay.cpp).
bool RequestIsInvalid(const NoisePlayParams& req, AudioSound** sound, EmitterRecord** emitter);
void ArmNoise(AudioNoise& v, const NoisePlayParams& req, AudioSound& sound, EmitterRecord* e);
void CollectQueueBuffers(AudioNoise* v, std::int32_t queueId, bool freed);

template <typename Fn> int ForSoundOrVoice(std::int32_t id, Fn&& fn) {
    if (id >= kZdalFirstVoiceId) {
        AudioNoise* v = FindVoice(id);
        if (!v) return NoVoice();
        fn(*v);
        return kZdalOk;
    }
    for (auto& v : T().voices)
        if (v->active && !v->stopping && v->soundId == id) fn(*v);
    return kZdalOk;
}

// A value of the sound (an id below the first voice id) or of the voice.
template <typename Value, typename OfSound, typename OfVoice>
int ReadSoundOrVoice(std::int32_t id, Value* out, OfSound&& ofSound, OfVoice&& ofVoice) {
    if (!out) return NullArgument();
    if (id < kZdalFirstVoiceId) {
        AudioSound* s = ZDAL_FindSound(id);
        if (!s) return NoAsset();
        *out = ofSound(*s);
        return kZdalOk;
    }
    AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    *out = ofVoice(*v);
    return kZdalOk;
}

} // namespace zdal_voices
