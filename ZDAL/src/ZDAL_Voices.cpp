// The voices of the audio engine: sound assets and their buffers, playing voices with their gain
// ramps, emitters and the listener, sync groups, loop points and the queries scripts make.
//
// Sections:
//   Gain ramps          a voice's gain moving to a target over time
//   Tables              the sound, voice and emitter tables
//   Sound assets and buffer sounds
//   Voices              starting, stopping, pausing and the per-voice settings
//   Emitters, the listener and the falloff model
//   Sync groups         sounds played one after another as one voice
//   Loop points         loop start and end within a sound
//   Queries of sounds and voices, the listener's getters and the global listener mask
#include "ZDAL/src/ZDAL_Voices.h"

#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Core.h"
#include "ZDAL/src/ZDAL_Device.h"
#include "ZDAL/src/ZDAL_Groups.h"
#include "ZDAL/src/ZDAL_Mixer.h"
#include "ZDAL/src/ZDAL_Stream.h"
#include "ZDAL/src/ZDAL_Tracker.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Gain ramps

namespace {
std::vector<GainRamp*> g_running; // newest first
} // namespace

void GainRamp_Init(GainRamp* r, float value) {
    *r = GainRamp{value, value, value, 0.0f, 0, 0, 0.0f};
}

void GainRamp_Cancel(GainRamp* r) {
    g_running.erase(std::remove(g_running.begin(), g_running.end(), r), g_running.end());
}

bool GainRamp_IsRunning(const GainRamp* r) {
    return std::find(g_running.begin(), g_running.end(), r) != g_running.end();
}

void GainRamp_Set(GainRamp* r, float target, int ms, std::int64_t now) {
    GainRamp_Cancel(r);
    if (ms > 0) {
        r->start = r->current;
        r->span = target - r->start;
        r->startTime = now;
        r->endTime = now + static_cast<std::int64_t>(ms) * 1000000;
        r->rate = 1.0f / (static_cast<float>(ms) * 1e6f);
        g_running.insert(g_running.begin(), r);
    } else {
        r->current = target;
        r->endTime = now;
    }
    r->target = target;
}

bool GainRamp_Update(GainRamp* r, std::int64_t now) {
    if (now >= r->endTime) {
        r->current = r->target;
        return false;
    }
    const float x = std::clamp(static_cast<float>(now - r->startTime) * r->rate, 0.0f, 1.0f);
    r->current = r->start + x * r->span;
    return true;
}

void GainRamp_UpdateAll(std::int64_t now) {
    std::vector<GainRamp*> still;
    for (GainRamp* r : g_running)
        if (GainRamp_Update(r, now)) still.push_back(r);
    g_running.swap(still);
}

// ---------------------------------------------------------------------------------------------
// Tables

namespace {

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

Tables& T() {
    static Tables t;
    return t;
}

std::int64_t Now() {
    return AudioClock_NowNs();
}

int NoVoice() {
    return ZDAL_SetLastError(kZdalNoSuchVoice, "Index did not map to an existing sound instance\n");
}
int NoAsset() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio asset\n");
}
int NoEmitter() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio emitter\n");
}
int NullArgument() {
    return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
}

std::uint32_t SourceOf(const AudioNoise& v) {
    const auto& s = T().sources;
    return v.sourceIndex >= 0 && v.sourceIndex < static_cast<int>(s.size()) ? s[v.sourceIndex] : 0;
}

EmitterRecord* FindEmitter(int id) {
    auto& e = T().emitters;
    if (id < 0 || id >= static_cast<int>(e.size()) || !e[id] || !e[id]->e.active) return nullptr;
    return e[id].get();
}

AudioNoise* FindVoice(std::int32_t id) {
    for (auto& v : T().voices)
        if (v->active && !v->stopping && v->voiceId == static_cast<std::uint32_t>(id)) return v.get();
    return nullptr;
}

bool Live(const AudioNoise& v) {
    return v.active && !v.stopping && SourceOf(v) != 0;
}

float EffectiveGain(const AudioNoise& v) {
    float g = v.gain.current;
    if (AudioSound* s = ZDAL_FindSound(v.soundId)) g *= s->gain.current;
    if (EmitterRecord* e = FindEmitter(v.emitter)) g *= e->gain.current;
    if (AudioSound* s = ZDAL_FindSound(v.soundId)) g *= AudioGroup_GainOf(s->groupId);
    return g;
}

float EffectivePitch(const AudioNoise& v) {
    float p = v.pitch;
    if (AudioSound* s = ZDAL_FindSound(v.soundId)) p *= s->pitch;
    if (EmitterRecord* e = FindEmitter(v.emitter)) p *= e->e.pitch;
    return Voices_LimitPitch(p, v.decoded);
}

std::int32_t State(std::uint32_t source) {
    std::int32_t s = 0;
    zdalGetSourcei(source, AL_SOURCE_STATE, &s);
    ZDAL_CHECK("Getting source state");
    return s;
}

std::int32_t PendingState(std::uint32_t source) {
    std::int32_t s = 0;
    zdalGetSourcei(source, AL_PENDING_STATE_ZD, &s);
    ZDAL_CHECK("Getting source pending state");
    return s;
}

bool NoiseIsPlaying(const AudioNoise& v) {
    if (!v.active) return false;
    const std::int32_t s = State(SourceOf(v));
    return s == static_cast<std::int32_t>(AL_PLAYING) || s == static_cast<std::int32_t>(AL_PAUSED) ||
           s == static_cast<std::int32_t>(AL_PENDING_ZD);
}

bool NoiseIsPaused(const AudioNoise& v) {
    if (!v.active) return false;
    const std::int32_t s = State(SourceOf(v));
    return s == static_cast<std::int32_t>(AL_PAUSED) ||
           (s == static_cast<std::int32_t>(AL_PENDING_ZD) &&
            PendingState(SourceOf(v)) == static_cast<std::int32_t>(AL_PAUSED));
}

void ReleaseVoice(AudioNoise& v) {
    v.active = false;
    v.stopping = false;
    if (EmitterRecord* e = FindEmitter(v.emitter)) AudioEmitter_RemoveVoice(&e->e, SourceOf(v));
    v.emitter = -1;
}

void StopNoise(AudioNoise& v, bool immediate) {
    if (!v.active || (!immediate && v.stopping)) return;
    const std::uint32_t source = SourceOf(v);
    if (!v.stopping) {
        PlaybackEndTracker_MarkStopped(source);
        if (v.decoded)
            if (DecodingTaskManager* m = EngineCore_TaskManager())
                m->PostMessage(v.voiceId, VoiceMessage{kVoiceMessageClose, 0.0, false});
    }
    if (immediate) {
        zdalSourceHalt(source);
        ZDAL_CHECK("Stopping source");
        ReleaseVoice(v);
        return;
    }
    std::uint8_t atOnce = 0;
    zdalSourceStop(source, &atOnce);
    ZDAL_CHECK("Fading source");
    if (atOnce) {
        ReleaseVoice(v);
    } else {
        v.stopping = true;
        v.priority = -FLT_MAX;
    }
}

int DistanceCode(int model) {
    if (model == 0) return AL_NONE;
    if (model >= 1 && model <= 8) return AL_INVERSE_DISTANCE + model - 1;
    ZDAL_Log(kZdalLogError, "Audio falloff is an unknown model\n");
    return -1;
}

void ConfigureSource(AudioNoise& v, const NoisePlayParams& req, AudioSound& d) {
    const std::uint32_t s = SourceOf(v);
    const std::uint32_t notify = d.isQueue ? 1 : 0; // a queue's played blocks are collected at ticks
    if (d.streamed || d.compressed || d.isQueue) {
        zdalSourcei(s, AL_SOURCE_TYPE, AL_STREAMING);
        ZDAL_CHECK("Setting source type");
        zdalSourcei(s, AL_LOOPING, 0);
        ZDAL_CHECK("Setting source loop state");
        zdalSourcei(s, AL_BUFFER, 0);
        ZDAL_CHECK("Setting source buffer");
    } else {
        zdalSourcei(s, AL_SOURCE_TYPE, AL_STATIC);
        ZDAL_CHECK("Setting source type");
        zdalSourcei(s, AL_BUFFER, static_cast<std::uint32_t>(std::max(d.bufferName, 0)));
        ZDAL_CHECK("Setting source buffer");
        zdalSourcef(s, AL_SEC_OFFSET, v.offset != -1.0f ? std::max(v.offset, 0.0f) : d.startPosition);
        ZDAL_CHECK("Setting source offset");
        zdalSourcei(s, AL_LOOPING, req.loop ? 1 : 0);
        ZDAL_CHECK("Setting source loop state");
        zdalSourced(s, AL_LOOP_START_ZD, v.loopStart);
        ZDAL_CHECK("Setting source loop start");
        zdalSourced(s, AL_LOOP_END_ZD, v.loopEnd);
        ZDAL_CHECK("Setting source loop end");
    }
    zdalSourcei(s, AL_BUFFER_NOTIFY_ZD, notify);
    ZDAL_CHECK("Setting buffer notifications");
    zdalSourcef(s, AL_GAIN, EffectiveGain(v));
    ZDAL_CHECK("Setting source gain");
    zdalSourcef(s, AL_PITCH, EffectivePitch(v));
    ZDAL_CHECK("Setting source pitch");
    EmitterRecord* e = FindEmitter(v.emitter);
    AudioBusMixer* buses = AudioBusMixer_Get();
    zdalSourcePointer(s, AL_BUS_ZD, e ? e->e.bus : buses ? buses->MainBus() : nullptr);
    ZDAL_CHECK("Setting source bus");
    SetStartListenerMask(v.listenerMask);
    auto place = [&](float maxDistance, std::uint32_t relative, const float* pos, const float* vel, float ref,
                     float rolloff, bool positioned) {
        zdalSourcef(s, AL_MAX_DISTANCE, maxDistance);
        ZDAL_CHECK("Setting source max distance");
        zdalSourcei(s, AL_SOURCE_RELATIVE, relative);
        ZDAL_CHECK("Setting source relativity");
        zdalSource3f(s, AL_POSITION, pos[0], pos[1], pos[2]);
        ZDAL_CHECK("Setting source position");
        zdalSource3f(s, AL_VELOCITY, vel[0], vel[1], vel[2]);
        ZDAL_CHECK("Setting source velocity");
        if (!positioned) return;
        zdalSourcef(s, AL_REFERENCE_DISTANCE, ref);
        ZDAL_CHECK("Setting source reference distance");
        zdalSourcef(s, AL_ROLLOFF_FACTOR, rolloff);
        ZDAL_CHECK("Setting source rolloff factor");
        zdalSourcei(s, AL_DISTANCE_MODEL, static_cast<std::uint32_t>(DistanceCode(T().falloffModel)));
        ZDAL_CHECK("Setting source distance model");
    };
    const float zero[3] = {0, 0, 0};
    if (req.mode == 0)
        place(100000.0f, 1, zero, zero, 0, 0, false);
    else if (req.mode == 1)
        place(req.falloffMax, 0, req.position, zero, req.falloffReference, req.falloffFactor, true);
    else if (req.mode == 2 && e)
        place(e->e.maxDistance, 0, e->e.position, e->e.velocity, e->e.referenceDistance, e->e.falloffFactor, true);
}

AudioNoise* SoundSourceToPlay(std::int32_t soundId, float priority) {
    AudioSound* sound = ZDAL_FindSound(soundId);
    if (!sound) return nullptr;
    Tables& t = T();
    for (auto& v : t.voices)
        if (!v->active && !v->stopping) return v.get();
    if (static_cast<int>(t.voices.size()) < t.voiceCount &&
        static_cast<int>(t.voices.size()) < static_cast<int>(t.sources.size())) {
        t.voices.push_back(std::make_unique<AudioNoise>());
        t.voices.back()->sourceIndex = static_cast<int>(t.voices.size()) - 1;
        return t.voices.back().get();
    }
    const bool decodedSound = sound->streamed || sound->compressed;
    AudioNoise* victim = nullptr;
    for (auto& v : t.voices) {
        if (!(v->priority < priority)) continue;
        if (v->decoded && !decodedSound) continue;
        if (!victim || v->priority < victim->priority) victim = v.get();
    }
    if (victim) StopNoise(*victim, true);
    return victim;
}

// Feeds the voice's source (a decoding task, or its buffer named after the sound) and, unless a
// sync group starts its sources together, plays it.
bool StartNoise(AudioNoise& v, AudioSound& d, bool play = true) {
    const std::uint32_t s = SourceOf(v);
    if (d.streamed || d.compressed) {
        BufferQueue* queue = EngineCore_AcquireQueue();
        DecodingTaskManager* m = EngineCore_TaskManager();
        if (!queue || !m) return false;
        std::unique_ptr<CompressedAudioStream> stream;
        if (!d.streamed)
            stream = VorbisMemoryStream(d.decodeData, static_cast<std::size_t>(std::max(d.decodeLength, 0)));
        else if (d.compressed)
            stream = VorbisFileStream(d.fileName);
        else
            stream = WavFileStream(d.fileName);
        auto task = std::make_unique<DecodingTask>(std::move(stream), queue, v.voiceId);
        task->Post(VoiceMessage{kVoiceMessageLooping, 0.0, v.looping});
        task->Post(VoiceMessage{kVoiceMessageLoopStart, v.loopStart, false});
        task->Post(VoiceMessage{kVoiceMessageLoopEnd, v.loopEnd, false});
        if (v.offset == -1.0f && d.startPosition > 0)
            task->Post(VoiceMessage{kVoiceMessageSeek, d.startPosition, false});
        else if (v.offset > 0)
            task->Post(VoiceMessage{kVoiceMessageSeek, v.offset, false});
        zdalSourcePointer(s, AL_FEEDER_ZD, queue);
        ZDAL_CHECK("Setting source feeder");
        m->AddTask(std::move(task));
    } else if (d.bufferName > 0) {
        zdalBufferName(static_cast<std::uint32_t>(d.bufferName), d.name.c_str());
        ZDAL_CHECK("Setting source buffer name");
    } else {
        return false;
    }
    if (play) {
        zdalSourcePlay(s);
        ZDAL_CHECK("Playing source");
    }
    v.decoded = d.streamed || d.compressed;
    v.active = true;
    return true;
}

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

} // namespace

float Voices_LimitPitch(float p, bool decoded) {
    const float upper = decoded ? 4.0f : 256.0f;
    float limited = p;
    if (!(limited > 0.00390625f)) limited = 0.00390625f;
    if (limited > upper) limited = upper;
    if (limited != p) {
        ZDAL_Log(kZdalLogWarning, "Warning: Source pitch was clipped to %f\n", static_cast<double>(limited));
        if (decoded && limited == 4.0f)
            ZDAL_Log(kZdalLogInfo, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
    }
    return limited;
}

AudioSound* ZDAL_FindSound(std::int32_t id) {
    if (id < 0) return nullptr;
    const int table = id / 100000, index = id % 100000;
    auto pick = [&](std::vector<std::unique_ptr<AudioSound>>& v) {
        return index < static_cast<int>(v.size()) ? v[index].get() : nullptr;
    };
    if (table == 1) return pick(T().bufferSounds);
    if (table == 3) return pick(T().streams);
    if (table == 2) return pick(T().queues);
    return pick(T().assets);
}

namespace {
void SyncGroup_TickAll();
void ResetSyncGroups();
void CollectQueueBuffers(AudioNoise* v, std::int32_t queueId, bool freed);
} // namespace

void Voices_Start(int count) {
    Tables& t = T();
    t.voiceCount = std::clamp(count, 0, kZdalMaxVoices);
    t.sources.assign(static_cast<std::size_t>(t.voiceCount), 0);
    if (t.voiceCount > 0) zdalGenSources(t.voiceCount, t.sources.data());
    ZDAL_CHECK("Generating sources");
    t.started = true;
}

void Voices_Stop() {
    Tables& t = T();
    for (auto& v : t.voices) StopNoise(*v, true);
    if (!t.sources.empty()) zdalDeleteSources(static_cast<int>(t.sources.size()), t.sources.data());
    for (auto& v : t.voices) GainRamp_Cancel(&v->gain);
    for (auto& a : t.assets)
        if (a) GainRamp_Cancel(&a->gain);
    for (auto& e : t.emitters) GainRamp_Cancel(&e->gain);
    g_running.clear();
    t = Tables();
}

void Voices_Rebuild(int count) {
    Tables& t = T();
    count = std::clamp(count, 0, kZdalMaxVoices);
    for (auto& v : t.voices) StopNoise(*v, true);
    if (!t.sources.empty()) zdalDeleteSources(static_cast<int>(t.sources.size()), t.sources.data());
    ZDAL_CHECK("Deleting sources");
    for (auto& v : t.voices) GainRamp_Cancel(&v->gain);
    ResetSyncGroups(); // their tracks point at the voices about to go
    for (auto& q : t.queues)
        if (q) q->queueVoice = -1;
    t.voices.clear();
    PlaybackEndTracker_Flush();
    t.voiceCount = count;
    t.sources.assign(static_cast<std::size_t>(count), 0);
    if (count > 0) zdalGenSources(count, t.sources.data());
    ZDAL_CHECK("Generating sources");
}

void Voices_FailedDecoding(std::uint32_t voiceId) {
    if (AudioNoise* v = FindVoice(static_cast<std::int32_t>(voiceId))) {
        PlaybackEndTracker_MarkStopped(SourceOf(*v));
        zdalSourceHalt(SourceOf(*v));
        ZDAL_CHECK("Stopping source");
        ReleaseVoice(*v);
    }
}

void Voices_Tick() {
    Tables& t = T();
    for (std::size_t i = 0; i < t.queues.size(); ++i)
        if (t.queues[i] && t.queues[i]->queueVoice >= 0 &&
            t.queues[i]->queueVoice < static_cast<int>(t.voices.size())) {
            AudioNoise* v = t.voices[t.queues[i]->queueVoice].get();
            if (v->voiceId == t.queues[i]->queueVoiceId)
                CollectQueueBuffers(v, kZdalQueueBase + static_cast<std::int32_t>(i), false);
        }
    for (auto& v : t.voices)
        if (v->active && State(SourceOf(*v)) == static_cast<std::int32_t>(AL_STOPPED)) ReleaseVoice(*v);
    GainRamp_UpdateAll(Now());
    for (auto& v : t.voices)
        if (v->active && !v->stopping) {
            zdalSourcef(SourceOf(*v), AL_GAIN, EffectiveGain(*v));
            ZDAL_CHECK("Setting source gain");
        }
    for (auto& e : t.emitters) {
        if (!e->e.active) continue;
        for (std::uint32_t s : e->e.voices)
            if (s != 0) {
                zdalSource3f(s, AL_POSITION, e->e.position[0], e->e.position[1], e->e.position[2]);
                ZDAL_CHECK("Setting source position");
                zdalSource3f(s, AL_VELOCITY, e->e.velocity[0], e->e.velocity[1], e->e.velocity[2]);
                ZDAL_CHECK("Setting source velocity");
            }
    }
    SyncGroup_TickAll();
}

// ---------------------------------------------------------------------------------------------
// Sound assets and buffer sounds

namespace {
void Prepare(AudioSound& s) {
    if (!s.fileImage || s.streamed) return;
    std::uint32_t length;
    std::memcpy(&length, s.fileImage, 4);
    const std::uint8_t* data = s.fileImage + 4;
    if (s.decompressOnLoad) {
        s.decodeData = data;
        s.decodeLength = static_cast<std::int32_t>(std::min<std::uint32_t>(length, INT32_MAX));
        ZDAL_Log(kZdalLogInfo, "Decoding %s...\n", s.name.c_str());
        std::unique_ptr<DecodedImage> image = DecodeVorbisImage(data, length);
        if (!image) {
            s.bufferName = 0;
            return;
        }
        std::uint32_t name = 0;
        zdalGenBuffers(1, &name);
        ZDAL_CHECK("Generating buffer");
        zdalBufferData(name, static_cast<std::uint32_t>(image->chunk->format), image->chunk->data,
                       image->chunk->written, image->chunk->rate);
        if (ZDAL_CHECK("Buffering data") != 0) {
            zdalDeleteBuffers(1, &name);
            Zdal_Free(image->chunk->data);
            s.bufferName = 0;
            return;
        }
        zdalBufferOwnData(name);
        ZDAL_CHECK("Flagging buffer");
        s.bufferName = static_cast<std::int32_t>(name);
    } else if (s.compressed) {
        s.decodeData = data;
        s.decodeLength = static_cast<std::int32_t>(std::min<std::uint32_t>(length, INT32_MAX));
    } else {
        const std::uint32_t name = CreateBufferFromWaveImage(data, length);
        if (ZDAL_CHECK("Creating buffer from image") != 0 || name == 0)
            ZDAL_Log(kZdalLogError, "Error: Failed to create AL buffer from file image\n");
        else
            s.bufferName = static_cast<std::int32_t>(name);
    }
}

void FreeALBuffer(AudioSound& s) {
    if (s.bufferName > 0 && zdalIsBuffer(static_cast<std::uint32_t>(s.bufferName))) {
        const std::uint32_t name = static_cast<std::uint32_t>(s.bufferName);
        zdalDeleteBuffers(1, &name);
        ZDAL_CHECK("Deleting buffer");
        s.bufferName = -1;
    }
}
} // namespace

int ZDAL_AudioCreate(const AudioSoundDescription* d, std::int32_t* id) {
    if (!d || !id) return NullArgument();
    auto s = std::make_unique<AudioSound>();
    s->name = d->name ? d->name : "";
    if (d->fileName) s->fileName = d->fileName;
    GainRamp_Init(&s->gain, d->gain);
    s->groupId = d->groupId;
    s->groupIndex = d->groupIndex;
    s->duration = d->duration;
    const int k = d->kind;
    if (k < 100) {
        s->streamed = s->compressed = k > 0;
    } else if (k == 100) {
        s->streamed = s->compressed = true;
    } else if (k == 102) {
        s->compressed = true;
    } else if (k == 103) {
        s->compressed = s->decompressOnLoad = true;
    } else if (k == 104) {
        s->placeholder = true;
    }
    Tables& t = T();
    int index = -1;
    for (std::size_t i = 0; i < t.assets.size(); ++i)
        if (!t.assets[i]) {
            index = static_cast<int>(i);
            break;
        }
    if (index >= 0 && !t.names[index].empty())
        return ZDAL_SetLastError(kZdalFailed, "Audio index already contains asset data\n");
    if (index < 0) {
        if (t.assets.size() >= 100000)
            return ZDAL_SetLastError(kZdalFailed, "Audio index already contains asset data\n");
        index = static_cast<int>(t.assets.size());
        t.assets.emplace_back();
        t.names.emplace_back();
    }
    t.names[index] = s->name;
    t.nameMap.emplace(s->name, index);
    const std::int32_t group = s->groupId;
    t.assets[index] = std::move(s);
    AudioGroup_AddMember(group, index);
    *id = index;
    return kZdalOk;
}

int ZDAL_AudioSetGroupData(std::int32_t groupId, std::int32_t groupIndex, const void* block) {
    for (auto& a : T().assets)
        if (a && a->groupId == groupId && a->groupIndex == groupIndex) {
            FreeALBuffer(*a);
            a->fileImage = static_cast<const std::uint8_t*>(block);
            // Before start-up there is no context to make buffers in: ZDAL_Init prepares group 0.
            if (ZDAL_IsInitialised() && AudioGroup_IsLoaded(groupId)) Prepare(*a);
            return kZdalOk;
        }
    return ZDAL_SetLastError(kZdalNoSuchHandle,
                             "An audio asset from the given audio group with the given index could not be found\n");
}

std::vector<std::int32_t> Voices_GroupAssets(std::int32_t groupId) {
    std::vector<std::int32_t> ids;
    const auto& assets = T().assets;
    for (std::size_t i = 0; i < assets.size(); ++i)
        if (assets[i] && assets[i]->groupId == groupId) ids.push_back(static_cast<std::int32_t>(i));
    return ids;
}

void Voices_PrepareSound(std::int32_t soundId) {
    auto& assets = T().assets;
    if (soundId >= 0 && soundId < static_cast<std::int32_t>(assets.size()) && assets[soundId] &&
        assets[soundId]->bufferName <= 0)
        Prepare(*assets[soundId]);
}

void Voices_PrepareGroup(std::int32_t groupId) {
    for (std::int32_t id : Voices_GroupAssets(groupId)) Voices_PrepareSound(id);
}

void Voices_FreeGroupBuffers(std::int32_t groupId) {
    for (std::int32_t id : Voices_GroupAssets(groupId)) FreeALBuffer(*T().assets[id]);
}

void Voices_StopGroup(std::int32_t groupId) {
    for (auto& v : T().voices)
        if (v->active && !v->stopping)
            if (AudioSound* s = ZDAL_FindSound(v->soundId); s && s->groupId == groupId) StopNoise(*v, false);
}

bool ZDAL_GroupIsSilent(std::int32_t groupId) {
    for (auto& v : T().voices)
        if (v->active)
            if (AudioSound* s = ZDAL_FindSound(v->soundId); s && s->groupId == groupId) return false;
    return true;
}

int ZDAL_BufferSoundCreate(const void* data, std::int32_t scriptBuffer, int sampleType, int rate, std::int64_t offset,
                           std::int64_t length, int layout, std::int32_t* id) {
    if (!id) return NullArgument();
    Tables& t = T();
    int index = -1;
    for (std::size_t i = 0; i < t.bufferSounds.size(); ++i)
        if (!t.bufferSounds[i]) {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0) {
        index = static_cast<int>(t.bufferSounds.size());
        t.bufferSounds.emplace_back();
    }
    auto s = std::make_unique<AudioSound>();
    std::uint32_t name = 0;
    zdalGenBuffers(1, &name);
    if (ZDAL_CHECK("Generating buffer") != 0 || name == 0)
        return ZDAL_SetLastError(kZdalFailed, "Failed to generate an audio buffer for a buffer sound\n");
    const bool eight = sampleType == 1, stereo = layout == 1;
    const std::uint32_t format =
        eight ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8) : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    const int channels = stereo ? 2 : 1, bytes = eight ? 1 : 2;
    // The source layer keeps whole frames only: a trailing partial frame is not sound.
    const std::int64_t usable = length > 0 ? length - length % (channels * bytes) : length;
    zdalBufferData(name, format, data ? static_cast<const std::uint8_t*>(data) + offset : nullptr, usable,
                   static_cast<std::uint32_t>(std::max(rate, 0)));
    if (ZDAL_CHECK("Buffering data") != 0 || !data || rate <= 0) {
        zdalDeleteBuffers(1, &name);
        return ZDAL_SetLastError(kZdalFailed, "Failed to buffer the given data\n");
    }
    s->bufferName = static_cast<std::int32_t>(name);
    s->channels = channels;
    s->sampleRate = rate;
    s->duration = static_cast<double>(length / (channels * bytes)) / rate;
    s->scriptBuffer = scriptBuffer;
    s->name = "buffer sound: " + std::to_string(kZdalBufferSoundBase + index);
    t.bufferSounds[index] = std::move(s);
    *id = kZdalBufferSoundBase + index;
    return kZdalOk;
}

int ZDAL_BufferSoundFree(std::int32_t id, std::int32_t* scriptBuffer) {
    if (!scriptBuffer) return NullArgument();
    Tables& t = T();
    const int index = id - kZdalBufferSoundBase;
    if (index < 0 || index >= static_cast<int>(t.bufferSounds.size()) || !t.bufferSounds[index])
        return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing buffer sound\n");
    for (auto& v : t.voices)
        if (v->soundId == id) StopNoise(*v, true);
    *scriptBuffer = t.bufferSounds[index]->scriptBuffer;
    FreeALBuffer(*t.bufferSounds[index]);
    t.bufferSounds[index].reset();
    return kZdalOk;
}

int ZDAL_AudioExists(std::int32_t id, bool* exists) {
    if (!exists) return NullArgument();
    if (id >= kZdalFirstVoiceId) {
        AudioNoise* v = FindVoice(id);
        *exists = v && NoiseIsPlaying(*v);
    } else {
        *exists = ZDAL_FindSound(id) != nullptr;
    }
    return kZdalOk;
}

int ZDAL_AudioGetDuration(std::int32_t id, float* seconds) {
    if (!seconds) return NullArgument();
    std::int32_t sound = id;
    if (id >= kZdalFirstVoiceId) {
        AudioNoise* v = FindVoice(id);
        if (!v) return NoVoice();
        sound = v->soundId;
    }
    AudioSound* s = ZDAL_FindSound(sound);
    if (!s) return NoAsset();
    *seconds = static_cast<float>(s->duration);
    return kZdalOk;
}

int ZDAL_StreamCreate(const char* path, bool compressed, std::int32_t* id) {
    if (!id || !path) return NullArgument();
    Tables& t = T();
    auto s = std::make_unique<AudioSound>();
    s->streamed = true;
    s->compressed = compressed;
    s->name = s->fileName = path;
    s->channels = 1;
    StreamInfo info;
    const bool known = compressed ? ReadVorbisFileInfo(s->fileName, &info) : ReadWavFileInfo(s->fileName, &info);
    if (known) {
        s->duration = info.duration;
        s->sampleRate = info.sampleRate;
        s->channels = info.channels;
    }
    std::size_t index = 0;
    while (index < t.streams.size() && t.streams[index]) ++index;
    if (index == t.streams.size()) t.streams.emplace_back();
    t.streams[index] = std::move(s);
    *id = kZdalStreamBase + static_cast<std::int32_t>(index);
    return kZdalOk;
}

int ZDAL_StreamFree(std::int32_t id) {
    Tables& t = T();
    const std::int32_t index = id - kZdalStreamBase;
    if (index < 0 || index >= static_cast<std::int32_t>(t.streams.size()) || !t.streams[index])
        return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio stream\n");
    for (auto& v : t.voices)
        if (v->active && v->soundId == id) StopNoise(*v, true);
    t.streams[index].reset();
    return kZdalOk;
}

// ---------------------------------------------------------------------------------------------
// Voices

namespace {

// Whether the request must not be played (logged, but silently for a missing sound); finds its
// sound and emitter.
bool RequestIsInvalid(const NoisePlayParams& req, AudioSound** sound, EmitterRecord** emitter) {
    *sound = ZDAL_FindSound(req.soundId);
    *emitter = nullptr;
    if (!*sound || (*sound)->placeholder || !T().started) return true;
    if (!AudioGroup_IsLoaded((*sound)->groupId)) {
        ZDAL_Log(kZdalLogError, "Error: Audio group for %s (%d) is not loaded\n", (*sound)->name.c_str(),
                 (*sound)->groupId);
        return true;
    }
    if (req.mode == 2) {
        auto& list = T().emitters;
        if (req.emitter < 0 || req.emitter >= static_cast<int>(list.size())) {
            ZDAL_Log(kZdalLogError, "Error: No emitter found for index %d\n", req.emitter);
            return true;
        }
        *emitter = FindEmitter(req.emitter);
        if (!*emitter) {
            ZDAL_Log(kZdalLogError, "Error: Emitter %d is inactive\n", req.emitter);
            return true;
        }
    }
    return false;
}

void ArmNoise(AudioNoise& v, const NoisePlayParams& req, AudioSound& sound, EmitterRecord* e) {
    v.stopping = false;
    v.voiceId = T().nextVoiceId++;
    v.soundId = req.soundId;
    v.priority = req.priority;
    v.offset = req.offset;
    v.pitch = req.pitch;
    v.listenerMask = e ? e->e.listenerMask : req.listenerMask;
    v.emitter = e ? req.emitter : -1;
    v.looping = req.loop && !sound.isQueue;
    GainRamp_Cancel(&v.gain);
    GainRamp_Init(&v.gain, req.gain);
    v.loopStart = sound.loopStart;
    v.loopEnd = sound.loopEnd;
    v.decoded = sound.streamed || sound.compressed;
    if (e) AudioEmitter_AddVoice(&e->e, SourceOf(v));
    ConfigureSource(v, req, sound);
}

// The queue's voice while it still holds the queue's playback.
AudioNoise* QueueVoice(const AudioSound& q) {
    auto& voices = T().voices;
    if (q.queueVoice < 0 || q.queueVoice >= static_cast<int>(voices.size())) return nullptr;
    AudioNoise* v = voices[q.queueVoice].get();
    return v->active && !v->stopping && v->voiceId == q.queueVoiceId ? v : nullptr;
}

int PlayQueue(AudioSound& q, std::int32_t queueId, std::int32_t* voiceId) {
    AudioNoise* v = QueueVoice(q);
    std::int32_t queued = 0, processed = 0;
    if (v) {
        zdalGetSourcei(SourceOf(*v), AL_BUFFERS_QUEUED, &queued);
        zdalGetSourcei(SourceOf(*v), AL_BUFFERS_PROCESSED, &processed);
    }
    if (!v || queued <= processed) {
        ZDAL_Log(kZdalLogError, "Error: Audio queue has no queued buffers\n");
        return kZdalOk;
    }
    if (NoiseIsPlaying(*v)) {
        ZDAL_Log(kZdalLogError, "Error: Can only play one instance of each audio queue\n");
        return kZdalOk;
    }
    zdalSourcePlay(SourceOf(*v));
    ZDAL_CHECK("Playing source");
    PlaybackEndTracker_Register(SourceOf(*v), static_cast<std::int32_t>(v->voiceId), queueId);
    *voiceId = static_cast<std::int32_t>(v->voiceId);
    return kZdalOk;
}

// Frees the buffer sounds of the blocks the queue's source has played and, with events on, reports them.
void CollectQueueBuffers(AudioNoise* v, std::int32_t queueId, bool freed) {
    if (!v) return;
    const AudioSound* q = ZDAL_FindSound(queueId);
    std::deque<std::uint32_t> played;
    if (ALCcontext_struct* ctx = zdalGetCurrentContext()) {
        ZdalLock lock(ctx->lock);
        auto it = ctx->notifications.find(SourceOf(*v));
        if (it != ctx->notifications.end()) {
            played.swap(it->second);
            ctx->notifications.erase(it);
        }
    }
    Tables& t = T();
    for (std::uint32_t name : played) {
        std::int32_t scriptBuffer = -1;
        for (std::size_t i = 0; i < t.bufferSounds.size(); ++i)
            if (t.bufferSounds[i] && t.bufferSounds[i]->bufferName == static_cast<std::int32_t>(name)) {
                ZDAL_BufferSoundFree(kZdalBufferSoundBase + static_cast<std::int32_t>(i), &scriptBuffer);
                break;
            }
        if (q && q->isQueue && q->events) t.queueEvents.push_back(ZdalQueueEvent{queueId, scriptBuffer, freed});
    }
}

} // namespace

int ZDAL_QueueCreate(int sampleType, int sampleRate, int layout, bool events, std::int32_t* id) {
    if (!id) return NullArgument();
    Tables& t = T();
    auto q = std::make_unique<AudioSound>();
    q->isQueue = true;
    q->sampleType = sampleType;
    q->sampleRate = sampleRate;
    q->layout = layout;
    q->events = events;
    q->bufferName = -1;
    q->channels = 1;
    std::size_t index = 0;
    while (index < t.queues.size() && t.queues[index]) ++index;
    if (index == t.queues.size()) t.queues.emplace_back();
    *id = kZdalQueueBase + static_cast<std::int32_t>(index);
    q->name = "queue " + std::to_string(*id);
    t.queues[index] = std::move(q);
    ZDAL_Log(kZdalLogTrace, "create queue %d\n", *id);
    return kZdalOk;
}

namespace {
AudioSound* FindQueue(std::int32_t id) {
    auto& q = T().queues;
    const std::int32_t index = id - kZdalQueueBase;
    return index >= 0 && index < static_cast<std::int32_t>(q.size()) ? q[index].get() : nullptr;
}
int NoQueue() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio queue\n");
}
} // namespace

int ZDAL_QueueBuffer(std::int32_t queueId, const void* data, std::int32_t scriptBuffer, std::int64_t offset,
                     std::int64_t length, std::int32_t* voiceId) {
    if (!voiceId) return NullArgument();
    AudioSound* q = FindQueue(queueId);
    if (!q) return NoQueue();
    std::int32_t block = -1;
    if (ZDAL_BufferSoundCreate(data, scriptBuffer, q->sampleType == 1 ? 1 : 0, q->sampleRate, offset, length,
                               q->layout == 1 ? 1 : 0, &block) != kZdalOk ||
        !ZDAL_FindSound(block))
        return ZDAL_SetLastError(kZdalFailed, "Failed to create a buffer sound from a given buffer\n");
    AudioNoise* v = QueueVoice(*q);
    if (!v) {
        NoisePlayParams req;
        req.soundId = queueId;
        req.priority = 10;
        v = T().started ? SoundSourceToPlay(queueId, req.priority) : nullptr;
        if (!v) {
            std::int32_t ignored = 0;
            ZDAL_BufferSoundFree(block, &ignored);
            return ZDAL_SetLastError(kZdalFailed, "Failed to reserve a voice for an audio queue\n");
        }
        ArmNoise(*v, req, *q, nullptr);
        // Held by the queue from here on, so that no other playback takes it before it plays.
        v->active = true;
        q->queueVoice = v->sourceIndex;
        q->queueVoiceId = v->voiceId;
    }
    const std::uint32_t name = static_cast<std::uint32_t>(ZDAL_FindSound(block)->bufferName);
    zdalSourceQueueBuffers(SourceOf(*v), 1, &name);
    ZDAL_CHECK("Queueing source buffer");
    zdalSourcei(SourceOf(*v), AL_LOOPING, 0);
    ZDAL_CHECK("Setting source loop state");
    *voiceId = static_cast<std::int32_t>(v->voiceId);
    return kZdalOk;
}

int ZDAL_QueueFree(std::int32_t queueId) {
    AudioSound* q = FindQueue(queueId);
    if (!q) return NoQueue();
    if (AudioNoise* v = QueueVoice(*q)) {
        zdalSourcePlay(SourceOf(*v));
        ZDAL_CHECK("Playing source");
        zdalSourceHalt(SourceOf(*v));
        ZDAL_CHECK("Stopping source");
        CollectQueueBuffers(v, queueId, true);
        StopNoise(*v, true);
    }
    T().queues[queueId - kZdalQueueBase].reset();
    return kZdalOk;
}

int ZDAL_QueueGetNumBuffers(std::int32_t soundId, int* count) {
    if (!count) return NullArgument();
    if (!ZDAL_FindSound(soundId)) return NoQueue();
    *count = 0;
    for (auto& v : T().voices)
        if (v->active && !v->stopping && v->soundId == soundId) {
            zdalGetSourcei(SourceOf(*v), AL_BUFFERS_QUEUED, count);
            break;
        }
    return kZdalOk;
}

int ZDAL_QueueGetNumEvents(int* count) {
    if (!count) return NullArgument();
    *count = static_cast<int>(T().queueEvents.size());
    return kZdalOk;
}

int ZDAL_QueueGetEvents(ZdalQueueEvent* events) {
    if (!events) return NullArgument();
    auto& list = T().queueEvents;
    std::copy(list.begin(), list.end(), events);
    list.clear();
    return kZdalOk;
}

int ZDAL_AudioPlay(const NoisePlayParams* req, std::int32_t* voiceId) {
    if (!req || !voiceId) return NullArgument();
    *voiceId = -1;
    AudioSound* sound = nullptr;
    EmitterRecord* e = nullptr;
    if (RequestIsInvalid(*req, &sound, &e)) return kZdalOk;
    if (sound->isQueue) return PlayQueue(*sound, req->soundId, voiceId);
    AudioNoise* v = SoundSourceToPlay(req->soundId, req->priority);
    if (!v) return kZdalOk;
    ArmNoise(*v, *req, *sound, e);
    if (!StartNoise(*v, *sound)) {
        ReleaseVoice(*v);
        return kZdalOk;
    }
    PlaybackEndTracker_Register(SourceOf(*v), static_cast<std::int32_t>(v->voiceId), v->soundId);
    *voiceId = static_cast<std::int32_t>(v->voiceId);
    return kZdalOk;
}

int ZDAL_AudioStop(std::int32_t id) {
    if (id >= kZdalFirstVoiceId) {
        if (AudioNoise* v = FindVoice(id)) StopNoise(*v, false);
        return kZdalOk;
    }
    ForSoundOrVoice(id, [](AudioNoise& v) { StopNoise(v, false); });
    return kZdalOk;
}

int ZDAL_AudioStopAll(bool immediate) {
    for (auto& v : T().voices) StopNoise(*v, immediate);
    return kZdalOk;
}

int ZDAL_AudioPause(std::int32_t id) {
    return ForSoundOrVoice(id, [](AudioNoise& v) {
        zdalSourcePause(SourceOf(v));
        ZDAL_CHECK("Pausing source");
    });
}

int ZDAL_AudioResume(std::int32_t id) {
    return ForSoundOrVoice(id, [](AudioNoise& v) {
        SetStartListenerMask(v.listenerMask);
        zdalSourcePlay(SourceOf(v));
        ZDAL_CHECK("Getting source state");
    });
}

int ZDAL_AudioIsPlaying(std::int32_t id, bool* playing) {
    if (!playing) return NullArgument();
    *playing = false;
    if (id >= kZdalFirstVoiceId) {
        AudioNoise* v = FindVoice(id);
        *playing = v && NoiseIsPlaying(*v);
        return kZdalOk;
    }
    ForSoundOrVoice(id, [&](AudioNoise& v) { *playing = *playing || NoiseIsPlaying(v); });
    return kZdalOk;
}

int ZDAL_AudioIsPaused(std::int32_t id, bool* paused) {
    if (!paused) return NullArgument();
    bool any = false;
    const int r = ForSoundOrVoice(id, [&](AudioNoise& v) { any = any || NoiseIsPaused(v); });
    if (r == kZdalOk) *paused = any;
    return r;
}

int ZDAL_AudioSetGain(std::int32_t id, float gain, int ms) {
    if (!(gain > 0)) gain = 0;
    if (id < kZdalFirstVoiceId) {
        AudioSound* s = ZDAL_FindSound(id);
        if (!s) return NoAsset();
        GainRamp_Set(&s->gain, gain, ms, Now());
        if (ms <= 0)
            ForSoundOrVoice(id, [](AudioNoise& v) {
                if (Live(v)) {
                    zdalSourcef(SourceOf(v), AL_GAIN, EffectiveGain(v));
                    ZDAL_CHECK("Setting source gain");
                }
            });
        return kZdalOk;
    }
    AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    GainRamp_Set(&v->gain, gain, ms, Now());
    if (ms <= 0 && Live(*v)) {
        zdalSourcef(SourceOf(*v), AL_GAIN, EffectiveGain(*v));
        ZDAL_CHECK("Setting source gain");
    }
    return kZdalOk;
}

namespace {
// A value of the sound (an id below the first voice id) or of the voice.
template <typename OfSound, typename OfVoice>
int ReadSoundOrVoice(std::int32_t id, float* out, OfSound&& ofSound, OfVoice&& ofVoice) {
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
} // namespace

int ZDAL_AudioGetGain(std::int32_t id, float* gain) {
    return ReadSoundOrVoice(
        id, gain, [](const AudioSound& s) { return s.gain.current; },
        [](const AudioNoise& v) { return v.gain.current; });
}

int ZDAL_AudioSetPitch(std::int32_t id, float pitch) {
    if (!(pitch >= FLT_MIN)) pitch = FLT_MIN;
    auto push = [](AudioNoise& v) {
        if (Live(v)) {
            zdalSourcef(SourceOf(v), AL_PITCH, EffectivePitch(v));
            ZDAL_CHECK("Setting source pitch");
        }
    };
    if (id < kZdalFirstVoiceId) {
        AudioSound* s = ZDAL_FindSound(id);
        if (!s) return NoAsset();
        s->pitch = pitch;
        ForSoundOrVoice(id, push);
        return kZdalOk;
    }
    AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    v->pitch = pitch;
    push(*v);
    return kZdalOk;
}

int ZDAL_AudioGetPitch(std::int32_t id, float* pitch) {
    return ReadSoundOrVoice(
        id, pitch, [](const AudioSound& s) { return s.pitch; }, [](const AudioNoise& v) { return v.pitch; });
}

int ZDAL_AudioSetPlaybackPosition(std::int32_t id, float seconds) {
    if (!(seconds > 0)) seconds = 0;
    if (id < kZdalFirstVoiceId) {
        AudioSound* s = ZDAL_FindSound(id);
        if (s && s->isQueue)
            return ZDAL_SetLastError(kZdalNoSuchHandle, "Audio queues do not support seek operations\n");
        if (!s) return NoAsset();
        if (!(seconds < s->duration))
            return ZDAL_SetLastError(kZdalOutOfRange, "Audio playback position cannot be greater than its duration\n");
        s->startPosition = seconds;
        return kZdalOk;
    }
    AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    if (!ZDAL_FindSound(v->soundId))
        return ZDAL_SetLastError(kZdalFailed, "Sound instance did not map to a valid audio asset\n");
    v->offset = seconds;
    if (v->decoded) {
        zdalSourceRewind(SourceOf(*v));
        ZDAL_CHECK("Invalidating source buffers");
        if (DecodingTaskManager* m = EngineCore_TaskManager())
            m->PostMessage(v->voiceId, VoiceMessage{kVoiceMessageSeek, seconds, false});
    } else {
        zdalSourcef(SourceOf(*v), AL_SEC_OFFSET, seconds);
        ZDAL_CHECK("Setting source offset");
    }
    return kZdalOk;
}

int ZDAL_AudioGetPlaybackPosition(std::int32_t id, float* seconds) {
    if (!seconds) return NullArgument();
    if (id < 0) return NoVoice();
    if (id < kZdalFirstVoiceId) {
        AudioSound* s = ZDAL_FindSound(id);
        if (!s) return NoAsset();
        *seconds = s->startPosition;
        return kZdalOk;
    }
    AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    AudioSound* s = ZDAL_FindSound(v->soundId);
    if (!s) return ZDAL_SetLastError(kZdalFailed, "Sound instance did not map to a valid audio asset\n");
    if (State(SourceOf(*v)) == static_cast<std::int32_t>(AL_PENDING_ZD)) {
        *seconds = v->offset != -1.0f ? v->offset : s->startPosition;
        return kZdalOk;
    }
    float f = 0;
    zdalGetSourcef(SourceOf(*v), AL_SEC_OFFSET, &f);
    ZDAL_CHECK("Getting source offset");
    *seconds = f;
    return kZdalOk;
}

int ZDAL_AudioGetSourceName(std::int32_t voiceId, std::uint32_t* source) {
    if (!source) return NullArgument();
    AudioNoise* v = FindVoice(voiceId);
    if (!v) return NoVoice();
    *source = SourceOf(*v);
    return kZdalOk;
}

// ---------------------------------------------------------------------------------------------
// Emitters, the listener and the falloff model

namespace {
// The live voices that play on the emitter.
template <typename Fn> void ForEmitterVoices(std::int32_t id, Fn&& fn) {
    for (auto& v : T().voices)
        if (v->emitter == id && Live(*v)) fn(v.get());
}

template <typename T, typename Get> int ReadEmitter(std::int32_t id, T* out, Get&& get) {
    if (!out) return NullArgument();
    const EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    *out = get(*e);
    return kZdalOk;
}
} // namespace

int ZDAL_EmitterCreate(std::int32_t* id) {
    if (!id) return NullArgument();
    auto& list = T().emitters;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i]->e.active) {
            AudioEmitter_Init(&list[i]->e, T().globalMask);
            GainRamp_Cancel(&list[i]->gain);
            GainRamp_Init(&list[i]->gain, 1.0f);
            list[i]->e.active = 1;
            *id = static_cast<std::int32_t>(i);
            return kZdalOk;
        }
    list.push_back(std::make_unique<EmitterRecord>());
    AudioEmitter_Init(&list.back()->e, T().globalMask);
    GainRamp_Init(&list.back()->gain, 1.0f);
    list.back()->e.active = 1;
    *id = static_cast<std::int32_t>(list.size() - 1);
    return kZdalOk;
}

int ZDAL_EmitterFree(std::int32_t id) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    for (auto& v : T().voices)
        if (v->emitter == id && Live(*v)) StopNoise(*v, true);
    if (AudioBusMixer* m = AudioBusMixer_Get()) m->MoveEmitterToMain(&e->e);
    e->e.active = 0;
    return kZdalOk;
}

int ZDAL_EmitterSetPosition(std::int32_t id, double x, double y, double z) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    e->e.position[0] = static_cast<float>(x);
    e->e.position[1] = static_cast<float>(y);
    e->e.position[2] = static_cast<float>(z);
    return kZdalOk;
}

int ZDAL_EmitterExists(std::int32_t id, bool* exists) {
    if (!exists) return NullArgument();
    *exists = FindEmitter(id) != nullptr;
    return kZdalOk;
}

int ZDAL_EmitterSetVelocity(std::int32_t id, double x, double y, double z) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    e->e.velocity[0] = static_cast<float>(x);
    e->e.velocity[1] = static_cast<float>(y);
    e->e.velocity[2] = static_cast<float>(z);
    return kZdalOk;
}

namespace {
int CopyVector(const float* v, float* x, float* y, float* z) {
    if (!x || !y || !z) return NullArgument();
    *x = v[0];
    *y = v[1];
    *z = v[2];
    return kZdalOk;
}
} // namespace

int ZDAL_EmitterGetPosition(std::int32_t id, float* x, float* y, float* z) {
    EmitterRecord* e = FindEmitter(id);
    return e ? CopyVector(e->e.position, x, y, z) : NoEmitter();
}

int ZDAL_EmitterGetVelocity(std::int32_t id, float* x, float* y, float* z) {
    EmitterRecord* e = FindEmitter(id);
    return e ? CopyVector(e->e.velocity, x, y, z) : NoEmitter();
}

int ZDAL_EmitterSetPitch(std::int32_t id, double pitch) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    e->e.pitch = static_cast<float>(pitch >= DBL_MIN ? pitch : DBL_MIN); // such a value reads back as 0
    ForEmitterVoices(id, [&](AudioNoise* v) {
        zdalSourcef(SourceOf(*v), AL_PITCH, EffectivePitch(*v));
        ZDAL_CHECK("Setting source pitch");
    });
    return kZdalOk;
}

int ZDAL_EmitterGetPitch(std::int32_t id, float* pitch) {
    return ReadEmitter(id, pitch, [](const EmitterRecord& e) { return e.e.pitch; });
}

int ZDAL_EmitterSetListenerMask(std::int32_t id, std::uint32_t mask) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    e->e.listenerMask = mask;
    ForEmitterVoices(id, [&](AudioNoise* v) {
        v->listenerMask = mask;
        zdalSourceSetListenerMask(SourceOf(*v), mask);
        ZDAL_CHECK("Setting source listener mask");
    });
    return kZdalOk;
}

int ZDAL_EmitterGetListenerMask(std::int32_t id, std::uint32_t* mask) {
    return ReadEmitter(id, mask, [](const EmitterRecord& e) { return e.e.listenerMask; });
}

int ZDAL_EmitterSetFalloff(std::int32_t id, double reference, double maximum, double factor) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    e->e.referenceDistance = static_cast<float>(reference);
    e->e.maxDistance = static_cast<float>(maximum);
    e->e.falloffFactor = static_cast<float>(factor);
    ForEmitterVoices(id, [&](AudioNoise* v) {
        zdalSourcef(SourceOf(*v), AL_REFERENCE_DISTANCE, e->e.referenceDistance);
        ZDAL_CHECK("Setting source reference distance");
        zdalSourcef(SourceOf(*v), AL_MAX_DISTANCE, e->e.maxDistance);
        ZDAL_CHECK("Setting source max distance");
        zdalSourcef(SourceOf(*v), AL_ROLLOFF_FACTOR, e->e.falloffFactor);
        ZDAL_CHECK("Setting source rolloff factor");
    });
    return kZdalOk;
}

int ZDAL_EmitterSetGain(std::int32_t id, double gain, int ms) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    GainRamp_Set(&e->gain, gain > 0 ? static_cast<float>(gain) : 0.0f, std::max(ms, 0), Now());
    ForEmitterVoices(id, [&](AudioNoise* v) {
        zdalSourcef(SourceOf(*v), AL_GAIN, EffectiveGain(*v));
        ZDAL_CHECK("Setting source gain");
    });
    return kZdalOk;
}

int ZDAL_EmitterGetGain(std::int32_t id, float* gain) {
    return ReadEmitter(id, gain, [](const EmitterRecord& e) { return e.gain.current; });
}

int ZDAL_EmitterSetBus(std::int32_t id, std::uint32_t bus) {
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return ZDAL_SetLastError(kZdalNotInitialised, "Audio mixer has not been initialised\n");
    AudioBus* b = m->FindBus(bus);
    if (!b) return ZDAL_SetLastError(kZdalNoSuchHandle, "Handle did not map to an existing audio bus\n");
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    m->MoveEmitter(&e->e, b);
    return kZdalOk;
}

int ZDAL_EmitterGetBus(std::int32_t id, std::uint32_t* bus) {
    if (!bus) return NullArgument();
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    if (!e->e.bus) return ZDAL_SetLastError(kZdalNoSuchHandle, "Handle did not map to an existing audio bus\n");
    *bus = e->e.bus->id;
    return kZdalOk;
}

int ZDAL_ListenerSetPosition(int index, double x, double y, double z) {
    if (!zdalGetCurrentContext())
        return ZDAL_SetLastError(kZdalNotInitialised, "Audio listener has not been initialised\n");
    if (index != 0) return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio listener\n");
    SetListenerVector(AL_POSITION, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    ZDAL_CHECK("Setting listener position");
    return kZdalOk;
}

int ZDAL_ListenerSetGain(int index, float gain) {
    if (!zdalGetCurrentContext())
        return ZDAL_SetLastError(kZdalNotInitialised, "Audio listener has not been initialised\n");
    if (index != 0) return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio listener\n");
    SetListenerGain(AL_GAIN, gain > 0 ? gain : 0.0f);
    ZDAL_CHECK("Setting listener gain");
    return kZdalOk;
}

int ZDAL_EngineSetFalloffModel(int model) {
    if (model < 0 || model > 8)
        return ZDAL_SetLastError(kZdalOutOfRange, "Value does not map to an audio falloff model\n");
    zdalDistanceModel(DistanceCode(model));
    ZDAL_CHECK("Setting distance model");
    T().falloffModel = model;
    return kZdalOk;
}

// ---------------------------------------------------------------------------------------------
// Sync groups

namespace {

enum { kSyncStopped = 0, kSyncPlaying = 1, kSyncPaused = 2, kSyncStopping = 3 };

struct SyncTrack {
    std::int32_t soundId = 0;
    AudioNoise* voice = nullptr;
    std::int32_t voiceId = -1;
};

struct SyncGroup {
    std::vector<SyncTrack> tracks;
    std::vector<std::uint32_t> sources;
    std::vector<std::uint8_t> stopResults;
    int state = kSyncStopped;
    bool loop = false;

    void Reset() {
        for (SyncTrack& t : tracks) {
            t.voice = nullptr;
            t.voiceId = -1;
        }
        std::fill(stopResults.begin(), stopResults.end(), 0);
        sources.clear();
        state = kSyncStopped;
    }
    bool Owns(const SyncTrack& t) const {
        return t.voice && t.voice->active && t.voice->voiceId == static_cast<std::uint32_t>(t.voiceId);
    }
    void MarkStopped() {
        for (const SyncTrack& t : tracks) {
            if (!Owns(t)) continue;
            PlaybackEndTracker_MarkStopped(SourceOf(*t.voice));
            if (t.voice->decoded)
                if (DecodingTaskManager* m = EngineCore_TaskManager())
                    m->PostMessage(t.voice->voiceId, VoiceMessage{kVoiceMessageClose, 0.0, false});
        }
    }
    void ForceStop() {
        if (state == kSyncStopped) {
            ZDAL_Log(kZdalLogError, "Error: Cannot force stop a sync group that is already stopped\n");
            return;
        }
        if (state != kSyncStopping) MarkStopped();
        zdalSourceHaltv(static_cast<int>(sources.size()), sources.data());
        ZDAL_CHECK("Stopping sources");
        for (SyncTrack& t : tracks)
            if (Owns(t)) ReleaseVoice(*t.voice);
        Reset();
    }
    void Stop() {
        if (state != kSyncPlaying && state != kSyncPaused) {
            ZDAL_Log(kZdalLogError, "Error: Cannot stop a sync group that isn't playing\n");
            return;
        }
        MarkStopped();
        stopResults.assign(tracks.size(), 0);
        zdalSourceStopv(static_cast<int>(sources.size()), sources.data(), stopResults.data());
        ZDAL_CHECK("Fading sources");
        bool all = true;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (stopResults[i] && Owns(tracks[i]))
                ReleaseVoice(*tracks[i].voice);
            else if (!stopResults[i])
                all = false;
            if (!stopResults[i] && Owns(tracks[i])) {
                tracks[i].voice->stopping = true;
                tracks[i].voice->priority = -FLT_MAX;
            }
        }
        if (all)
            Reset();
        else
            state = kSyncStopping;
    }
    void Play() {
        if (state == kSyncStopping) ForceStop();
        if (state != kSyncStopped) {
            ZDAL_Log(kZdalLogError, "Error: Cannot play a sync group that isn't stopped\n");
            return;
        }
        if (tracks.empty()) {
            ZDAL_Log(kZdalLogError, "Error: Cannot play a sync group that contains no tracks\n");
            return;
        }
        for (SyncTrack& t : tracks) {
            NoisePlayParams req;
            req.soundId = t.soundId;
            req.priority = FLT_MAX;
            req.loop = loop;
            AudioSound* sound = nullptr;
            EmitterRecord* e = nullptr;
            if (RequestIsInvalid(req, &sound, &e)) {
                ZDAL_Log(kZdalLogError, "Error: Failed to play sync group - playback configuration was invalid\n");
                sources.clear();
                return;
            }
            AudioNoise* v = SoundSourceToPlay(req.soundId, req.priority);
            if (!v) {
                ZDAL_Log(kZdalLogError, "Error: Failed to play sync group - could not acquire voice for channel\n");
                sources.clear();
                return;
            }
            sources.push_back(SourceOf(*v));
            ArmNoise(*v, req, *sound, e);
            // The first track names itself and so has no master; the others wait for it.
            zdalSourcei(SourceOf(*v), AL_SYNC_MASTER_ZD, sources.front());
            ZDAL_CHECK("Setting source sync master");
            if (!StartNoise(*v, *sound, false)) {
                ReleaseVoice(*v);
                sources.clear();
                return;
            }
            t.voice = v;
            t.voiceId = static_cast<std::int32_t>(v->voiceId);
            PlaybackEndTracker_Register(SourceOf(*v), t.voiceId, t.soundId);
        }
        zdalSourcePlayv(static_cast<int>(sources.size()), sources.data());
        ZDAL_CHECK("Playing sources");
        state = kSyncPlaying;
    }
    void Tick() {
        if (state == kSyncStopped) return;
        for (const SyncTrack& t : tracks)
            if (Owns(t)) return;
        Reset();
    }
};

void ResetSyncGroups() {
    for (auto& g : T().syncGroups)
        if (g) g->Reset();
}

void SyncGroup_TickAll() {
    for (auto& g : T().syncGroups)
        if (g) g->Tick();
}

SyncGroup* FindSyncGroup(std::int32_t id) {
    auto& list = T().syncGroups;
    if (id < 0 || id >= static_cast<std::int32_t>(list.size())) return nullptr;
    return list[id].get();
}

int NoSyncGroup() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio sync group\n");
}

template <typename Fn> int WithSyncGroup(std::int32_t id, Fn&& fn) {
    SyncGroup* g = FindSyncGroup(id);
    if (!g) return NoSyncGroup();
    fn(*g);
    return kZdalOk;
}

} // namespace

int ZDAL_SyncGroupCreate(bool looping, std::int32_t* id) {
    if (!id) return NullArgument();
    *id = -1;
    if (!ZDAL_IsInitialised()) return kZdalOk;
    auto& list = T().syncGroups;
    auto g = std::make_unique<SyncGroup>();
    g->loop = looping;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i]) {
            list[i] = std::move(g);
            *id = static_cast<std::int32_t>(i);
            return kZdalOk;
        }
    list.push_back(std::move(g));
    *id = static_cast<std::int32_t>(list.size()) - 1;
    return kZdalOk;
}

int ZDAL_SyncGroupFree(std::int32_t id) {
    SyncGroup* g = FindSyncGroup(id);
    if (!g) return NoSyncGroup();
    if (g->state != kSyncStopped) g->ForceStop();
    T().syncGroups[id].reset();
    return kZdalOk;
}

int ZDAL_SyncGroupAddSound(std::int32_t id, std::int32_t soundId, int* position) {
    if (!position) return NullArgument();
    SyncGroup* g = FindSyncGroup(id);
    AudioSound* sound = ZDAL_FindSound(soundId);
    if (!sound) {
        ZDAL_Log(kZdalLogError, "Index did not map to an existing audio asset\n");
        return g ? NoAsset() : NoSyncGroup();
    }
    if (!g) return NoSyncGroup();
    if (!AudioGroup_IsLoaded(sound->groupId))
        return ZDAL_SetLastError(kZdalNotAllowed, "Audio group for asset has not been loaded\n");
    if (g->state != kSyncStopped && g->state != kSyncStopping) {
        ZDAL_Log(kZdalLogError, "Error: Cannot add assets to a sync group that isn't stopped\n");
        *position = static_cast<int>(g->tracks.size()) - 1;
        return kZdalOk;
    }
    g->tracks.push_back(SyncTrack{soundId, nullptr, -1});
    g->stopResults.push_back(0);
    *position = static_cast<int>(g->tracks.size()) - 1;
    return kZdalOk;
}

int ZDAL_SyncGroupPlay(std::int32_t id) {
    return WithSyncGroup(id, [](SyncGroup& g) { g.Play(); });
}
int ZDAL_SyncGroupStop(std::int32_t id) {
    return WithSyncGroup(id, [](SyncGroup& g) { g.Stop(); });
}
namespace {
// Pause and resume: every source in one call, from one state to the other.
int SwitchSyncGroup(std::int32_t id, int from, int to, const char* refusal, void (*call)(int, const std::uint32_t*),
                    const char* step) {
    return WithSyncGroup(id, [&](SyncGroup& g) {
        if (g.state != from) {
            ZDAL_Log(kZdalLogError, "%s", refusal);
            return;
        }
        call(static_cast<int>(g.sources.size()), g.sources.data());
        ZDAL_CHECK(step);
        g.state = to;
    });
}
} // namespace

int ZDAL_SyncGroupPause(std::int32_t id) {
    return SwitchSyncGroup(id, kSyncPlaying, kSyncPaused, "Error: Cannot pause a sync group that isn't playing\n",
                           zdalSourcePausev, "Pausing sources");
}
int ZDAL_SyncGroupResume(std::int32_t id) {
    return SwitchSyncGroup(id, kSyncPaused, kSyncPlaying, "Error: Cannot resume a sync group that isn't paused\n",
                           zdalSourcePlayv, "Playing sources");
}

int ZDAL_SyncGroupIsPlaying(std::int32_t id, bool* playing) {
    if (!playing) return NullArgument();
    return WithSyncGroup(id, [&](SyncGroup& g) { *playing = g.state == kSyncPlaying || g.state == kSyncPaused; });
}

int ZDAL_SyncGroupIsPaused(std::int32_t id, bool* paused) {
    if (!paused) return NullArgument();
    return WithSyncGroup(id, [&](SyncGroup& g) { *paused = g.state == kSyncPaused; });
}

int ZDAL_SyncGroupGetPlaybackPosition(std::int32_t id, float* seconds) {
    if (!seconds) return NullArgument();
    return WithSyncGroup(id, [&](SyncGroup& g) {
        *seconds = 0.0f;
        if ((g.state == kSyncPlaying || g.state == kSyncPaused) && !g.sources.empty()) {
            zdalGetSourcef(g.sources.front(), AL_SEC_OFFSET, seconds);
            ZDAL_CHECK("Getting source offset");
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Loop points

namespace {

void PostToTask(const AudioNoise& v, VoiceMessage m) {
    if (DecodingTaskManager* manager = EngineCore_TaskManager()) manager->PostMessage(v.voiceId, m);
}

double DurationOf(const AudioNoise& v) {
    const AudioSound* s = ZDAL_FindSound(v.soundId);
    return s ? s->duration : 0.0;
}

void VoiceSetLoopStart(AudioNoise& v, double x) {
    if (!Live(v)) return;
    double a = std::max(x, 0.0);
    if (a != x) {
        ZDAL_Log(kZdalLogWarning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, x);
    } else {
        const double b = v.loopEnd > 0 ? v.loopEnd : DurationOf(v);
        a = std::min(b, a);
        if (a != x)
            ZDAL_Log(kZdalLogWarning,
                     "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", x,
                     a, b);
    }
    v.loopStart = a;
    if (v.decoded) {
        PostToTask(v, VoiceMessage{kVoiceMessageLoopStart, a, false});
    } else {
        zdalSourced(SourceOf(v), AL_LOOP_START_ZD, a);
        ZDAL_CHECK("Setting source loop start");
    }
}

void VoiceSetLoopEnd(AudioNoise& v, double x) {
    if (!Live(v)) return;
    const double lower = x <= 0 ? 0.0 : v.loopStart;
    double c = std::max(x, lower);
    if (c != x) {
        ZDAL_Log(kZdalLogWarning,
                 "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", x, c,
                 lower);
    } else {
        c = std::min(DurationOf(v), x);
        if (c != x)
            ZDAL_Log(kZdalLogWarning,
                     "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", x, c);
    }
    v.loopEnd = c;
    if (v.decoded) {
        PostToTask(v, VoiceMessage{kVoiceMessageLoopEnd, c, false});
    } else {
        zdalSourced(SourceOf(v), AL_LOOP_END_ZD, c);
        ZDAL_CHECK("Setting source loop end");
    }
}

// The asset's loop point, clipped as the runner's scripts expect, then handed to its voices.
int SetAssetLoopPoint(std::int32_t id, double value, bool start) {
    AudioSound* s = ZDAL_FindSound(id);
    if (!s) return NoAsset();
    if (s->isQueue) return ZDAL_SetLastError(kZdalNoSuchHandle, "Audio queues do not support looping operations\n");
    if (!(s->duration > 0)) return ZDAL_SetLastError(kZdalFailed, "Audio asset did not have a valid duration\n");
    if (start) {
        if (value < 0) {
            ZDAL_Log(kZdalLogWarning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0,
                     value);
            value = 0;
        } else {
            const double limit = s->loopEnd > 0 ? s->loopEnd : std::max(s->duration, 0.0);
            if (value > limit) {
                ZDAL_Log(kZdalLogWarning,
                         "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n",
                         value, limit, limit);
                value = limit;
            }
        }
        s->loopStart = value;
    } else {
        const double lower = value <= 0 ? 0.0 : s->loopStart, upper = s->duration > 0 ? s->duration : 0.0;
        if (value < lower) {
            ZDAL_Log(kZdalLogWarning,
                     "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", value,
                     lower, lower);
            value = lower;
        } else if (value > upper) {
            ZDAL_Log(kZdalLogWarning,
                     "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", value,
                     upper);
            value = upper;
        }
        s->loopEnd = value;
    }
    for (auto& v : T().voices)
        if (v->active && !v->stopping && v->soundId == id) {
            if (start)
                VoiceSetLoopStart(*v, value);
            else
                VoiceSetLoopEnd(*v, value);
        }
    return kZdalOk;
}

int SetLoopPoint(std::int32_t id, double value, bool start) {
    if (id < kZdalFirstVoiceId) return SetAssetLoopPoint(id, value, start);
    AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    const AudioSound* s = ZDAL_FindSound(v->soundId);
    if (!s) return ZDAL_SetLastError(kZdalFailed, "Sound instance did not map to a valid audio asset\n");
    if (s->isQueue) return ZDAL_SetLastError(kZdalNoSuchHandle, "Audio queues do not support looping operations\n");
    if (start)
        VoiceSetLoopStart(*v, value);
    else
        VoiceSetLoopEnd(*v, value);
    return kZdalOk;
}

int GetLoopPoint(std::int32_t id, double* out, bool start) {
    if (!out) return NullArgument();
    if (id < kZdalFirstVoiceId) {
        const AudioSound* s = ZDAL_FindSound(id);
        if (!s) return NoAsset();
        *out = start ? s->loopStart : s->loopEnd;
        return kZdalOk;
    }
    AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    *out = Live(*v) ? (start ? v->loopStart : v->loopEnd) : 0.0;
    return kZdalOk;
}

} // namespace

int ZDAL_LoopSetStart(std::int32_t id, double seconds) {
    return SetLoopPoint(id, seconds, true);
}
int ZDAL_LoopSetEnd(std::int32_t id, double seconds) {
    return SetLoopPoint(id, seconds, false);
}
int ZDAL_LoopGetStart(std::int32_t id, double* seconds) {
    return GetLoopPoint(id, seconds, true);
}
int ZDAL_LoopGetEnd(std::int32_t id, double* seconds) {
    return GetLoopPoint(id, seconds, false);
}

int ZDAL_LoopSetState(std::int32_t voiceId, bool looping) {
    AudioNoise* v = voiceId >= kZdalFirstVoiceId ? FindVoice(voiceId) : nullptr;
    if (!v) return NoVoice();
    const AudioSound* s = ZDAL_FindSound(v->soundId);
    if (!s) return ZDAL_SetLastError(kZdalFailed, "Sound instance did not map to a valid audio asset\n");
    if (s->isQueue) return ZDAL_SetLastError(kZdalNoSuchHandle, "Audio queues do not support looping operations\n");
    if (!Live(*v)) return kZdalOk;
    v->looping = looping;
    if (v->decoded) {
        PostToTask(*v, VoiceMessage{kVoiceMessageLooping, 0.0, looping});
    } else {
        zdalSourcei(SourceOf(*v), AL_LOOPING, looping ? 1 : 0);
        ZDAL_CHECK("Setting source loop state");
    }
    return kZdalOk;
}

int ZDAL_LoopGetState(std::int32_t voiceId, bool* looping) {
    if (!looping) return NullArgument();
    AudioNoise* v = voiceId >= kZdalFirstVoiceId ? FindVoice(voiceId) : nullptr;
    if (!v) return NoVoice();
    *looping = Live(*v) && v->looping;
    return kZdalOk;
}

int ZDAL_AudioPauseAll() {
    for (auto& g : T().syncGroups)
        if (g && g->state == kSyncPlaying) {
            zdalSourcePausev(static_cast<int>(g->sources.size()), g->sources.data());
            ZDAL_CHECK("Pausing sources");
            g->state = kSyncPaused;
        }
    for (auto& v : T().voices)
        if (v->active && !v->stopping) {
            zdalSourcePause(SourceOf(*v));
            ZDAL_CHECK("Pausing source");
        }
    return kZdalOk;
}

int ZDAL_AudioResumeAll() {
    for (auto& g : T().syncGroups)
        if (g && g->state == kSyncPaused) {
            zdalSourcePlayv(static_cast<int>(g->sources.size()), g->sources.data());
            ZDAL_CHECK("Playing sources");
            g->state = kSyncPlaying;
        }
    for (auto& v : T().voices)
        if (v->active && !v->stopping && NoiseIsPaused(*v)) {
            SetStartListenerMask(v->listenerMask);
            zdalSourcePlay(SourceOf(*v));
            ZDAL_CHECK("Playing source");
        }
    return kZdalOk;
}

// ---------------------------------------------------------------------------------------------
// Queries of sounds and voices, the listener's getters and the global listener mask

int ZDAL_AudioGetCount(int* count) {
    if (!count) return NullArgument();
    const Tables& t = T();
    int n = 0;
    for (const auto& a : t.assets) n += a && !a->placeholder;
    for (const auto* table : {&t.bufferSounds, &t.queues, &t.streams})
        for (const auto& s : *table) n += s != nullptr;
    *count = n;
    return kZdalOk;
}

int ZDAL_AudioGetList(std::int32_t* ids) {
    if (!ids) return NullArgument();
    const Tables& t = T();
    for (std::size_t i = 0; i < t.assets.size(); ++i)
        if (t.assets[i] && !t.assets[i]->placeholder) *ids++ = static_cast<std::int32_t>(i);
    const std::pair<const std::vector<std::unique_ptr<AudioSound>>*, std::int32_t> tables[] = {
        {&t.bufferSounds, kZdalBufferSoundBase}, {&t.queues, kZdalQueueBase}, {&t.streams, kZdalStreamBase}};
    for (const auto& [table, base] : tables)
        for (std::size_t i = 0; i < table->size(); ++i)
            if ((*table)[i]) *ids++ = base + static_cast<std::int32_t>(i);
    return kZdalOk;
}

int ZDAL_AudioGetFileName(std::int32_t id, const char** fileName) {
    if (!fileName) return NullArgument();
    const AudioSound* s = ZDAL_FindSound(id);
    if (!s) return NoAsset();
    *fileName = s->streamed && !s->fileName.empty() ? s->fileName.c_str() : nullptr;
    return kZdalOk;
}

namespace {
// The sound of a sound id, or of a voice id's voice.
int SoundOfId(std::int32_t id, const AudioSound** sound) {
    std::int32_t soundId = id;
    if (id >= kZdalFirstVoiceId) {
        const AudioNoise* v = FindVoice(id);
        if (!v) return NoVoice();
        soundId = v->soundId;
    }
    *sound = ZDAL_FindSound(soundId);
    if (!*sound)
        return id >= kZdalFirstVoiceId
                   ? ZDAL_SetLastError(kZdalFailed, "Sound instance did not map to a valid audio asset\n")
                   : NoAsset();
    return kZdalOk;
}
} // namespace

int ZDAL_AudioGetGroupId(std::int32_t id, std::int32_t* group) {
    if (!group) return NullArgument();
    const AudioSound* s = nullptr;
    if (const int code = SoundOfId(id, &s); code != kZdalOk) return code;
    *group = s->groupId;
    return kZdalOk;
}

int ZDAL_AudioFind(const char* name, std::int32_t* id) {
    if (!name || !id) return NullArgument();
    const auto it = T().nameMap.find(name);
    if (it == T().nameMap.end())
        return ZDAL_SetLastError(kZdalOutOfRange, "Name did not map to an existing audio asset\n");
    *id = it->second;
    return kZdalOk;
}

int ZDAL_AudioGetIdFromVoice(std::int32_t voiceId, std::int32_t* soundId) {
    if (!soundId) return NullArgument();
    const AudioNoise* v = voiceId >= kZdalFirstVoiceId ? FindVoice(voiceId) : nullptr;
    if (!v) return NoVoice();
    *soundId = v->soundId;
    return kZdalOk;
}

int ZDAL_AudioGetName(std::int32_t id, const char** name) {
    if (!name) return NullArgument();
    std::int32_t soundId = id;
    if (id >= kZdalFirstVoiceId) {
        const AudioNoise* v = FindVoice(id);
        if (!v) return NoVoice();
        soundId = v->soundId;
    }
    const auto& names = T().names;
    *name = soundId >= 0 && soundId < static_cast<std::int32_t>(names.size()) && !names[soundId].empty()
                ? names[soundId].c_str()
                : nullptr;
    return kZdalOk;
}

int ZDAL_AudioGetType(std::int32_t id, bool* streamed) {
    if (!streamed) return NullArgument();
    const AudioSound* s = ZDAL_FindSound(id);
    if (!s) return NoAsset();
    *streamed = s->streamed;
    return kZdalOk;
}

int ZDAL_AudioSetListenerMask(std::int32_t voiceId, std::uint32_t mask) {
    AudioNoise* v = voiceId >= kZdalFirstVoiceId ? FindVoice(voiceId) : nullptr;
    if (!v) return NoVoice();
    v->listenerMask = mask;
    zdalSourceSetListenerMask(SourceOf(*v), mask);
    ZDAL_CHECK("Setting source listener mask");
    return kZdalOk;
}

int ZDAL_AudioGetListenerMask(std::int32_t id, std::uint32_t* mask) {
    if (!mask) return NullArgument();
    if (id < kZdalFirstVoiceId) return kZdalOk;
    const AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    *mask = v->listenerMask;
    return kZdalOk;
}

namespace {
int ListenerRefusal(int index) {
    if (!zdalGetCurrentContext())
        return ZDAL_SetLastError(kZdalNotInitialised, "Audio listener has not been initialised\n");
    if (index != 0) return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio listener\n");
    return kZdalOk;
}
} // namespace

int ZDAL_ListenerGetCount(int* count) {
    if (!count) return NullArgument();
    *count = 1;
    return kZdalOk;
}

int ZDAL_ListenerGetInfo(int index, ZdalListenerInfo* info) {
    if (!info) return NullArgument();
    if (index != 0) return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio listener\n");
    *info = ZdalListenerInfo{"default", 1u << index, index};
    return kZdalOk;
}

int ZDAL_ListenerGetData(int index, float* twelve) {
    if (const int code = ListenerRefusal(index); code != kZdalOk) return code;
    if (!twelve) return NullArgument();
    const ALCcontext_struct* ctx = zdalGetCurrentContext();
    for (int i = 0; i < 3; ++i) {
        twelve[i] = ctx->listenerPosition[i];
        twelve[3 + i] = ctx->listenerVelocity[i];
        twelve[6 + i] = ctx->listenerAt[i];
        twelve[9 + i] = ctx->listenerUp[i];
    }
    return kZdalOk;
}

int ZDAL_ListenerSetVelocity(int index, double x, double y, double z) {
    if (const int code = ListenerRefusal(index); code != kZdalOk) return code;
    SetListenerVector(AL_VELOCITY, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    ZDAL_CHECK("Setting listener velocity");
    return kZdalOk;
}

int ZDAL_ListenerSetOrientation(int index, double atX, double atY, double atZ, double upX, double upY, double upZ) {
    if (const int code = ListenerRefusal(index); code != kZdalOk) return code;
    const float values[6] = {static_cast<float>(atX), static_cast<float>(atY), static_cast<float>(atZ),
                             static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    SetListenerValues(AL_ORIENTATION, values);
    ZDAL_CHECK("Setting listener orientation");
    return kZdalOk;
}

int ZDAL_ListenerGetGain(int index, float* gain) {
    if (const int code = ListenerRefusal(index); code != kZdalOk) return code;
    if (!gain) return NullArgument();
    *gain = zdalGetCurrentContext()->listenerGain;
    return kZdalOk;
}

int ZDAL_ListenerSetGlobalMask(std::uint32_t mask) {
    T().globalMask = mask;
    return kZdalOk;
}

int ZDAL_ListenerGetGlobalMask(std::uint32_t* mask) {
    if (!mask) return NullArgument();
    *mask = T().globalMask;
    return kZdalOk;
}

int ZDAL_EngineGetNumEmitters(int* last, int* size, int* active) {
    if (!last || !size || !active) return NullArgument();
    const auto& list = T().emitters;
    *last = -1;
    *active = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]) {
            *last = static_cast<int>(i);
            *active += list[i]->e.active != 0;
        }
    *size = static_cast<int>(list.size());
    return kZdalOk;
}

int ZDAL_BusGetEmitterIds(std::uint32_t bus, std::int32_t* ids) {
    if (!ids) return NullArgument();
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return ZDAL_SetLastError(kZdalNotInitialised, "Audio mixer has not been initialised\n");
    const AudioBus* b = m->FindBus(bus);
    if (!b) return ZDAL_SetLastError(kZdalNoSuchHandle, "Handle did not map to an existing audio bus\n");
    const auto& list = T().emitters;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->e.active && list[i]->e.bus == b) *ids++ = static_cast<std::int32_t>(i);
    return kZdalOk;
}
