// Playing voices: play requests, play queues and their buffers, stopping, pausing and resuming
// one voice or sound, and the per-voice gain, pitch and playback position.
#include "ZDAL/src/ZDAL_Voices.h"
#include "ZDAL/src/ZDAL_VoicesShared.h"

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

using namespace zdal_voices;

// ---------------------------------------------------------------------------------------------
// Voices

namespace zdal_voices {

// Whether the request must not be played (logged, but silently for a missing sound); finds its
// sound and emitter.
bool RequestIsInvalid(const NoisePlayParams& req, AudioSound** sound, EmitterRecord** emitter) {
    *sound = ZDAL_FindSound(req.soundId);
    *emitter = nullptr;
    // When nothing has been started yet, the request is refused as silently as for a missing
    // sound.
    if (!*sound || !T().started) return true;
    if (!AudioGroup_IsLoaded((*sound)->groupId)) {
        ZDAL_Log(kZdalLogError, "Error: Audio group for %s (%d) is not loaded\n", (*sound)->name.c_str(),
                 (*sound)->groupId);
        return true;
    }
    // In any other mode req.emitter is ignored and *emitter stays null, which ArmNoise stores as
    // emitter -1.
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

// Gives a reserved voice a new id and the settings of the request, but does not start it:
// ZDAL_AudioPlay goes on to StartNoise, while ZDAL_QueueBuffer only queues a block. The caller
// must already own the voice, since the values of its former playback are overwritten.
void ArmNoise(AudioNoise& v, const NoisePlayParams& req, AudioSound& sound, EmitterRecord* e) {
    v.stopping = false;
    v.voiceId = T().nextVoiceId++;
    v.soundId = req.soundId;
    v.priority = req.priority;
    v.offset = req.offset;
    v.pitch = req.pitch;
    v.listenerMask = req.listenerMask;
    v.emitter = e ? req.emitter : -1;
    // A queue is not looped even when the request asks for it.
    v.looping = req.loop && !sound.isQueue;
    GainRamp_Cancel(&v.gain);
    GainRamp_Init(&v.gain, req.gain);
    v.loopStart = sound.loopStart;
    v.loopEnd = sound.loopEnd;
    // ZDAL_AudioSetPlaybackPosition chooses by this flag: a decoded voice seeks through a message
    // to the decoding tasks, the others through the source's own offset.
    v.decoded = sound.streamed || sound.compressed;
    if (e) AudioEmitter_AddVoice(&e->e, SourceOf(v));
    ConfigureSource(v, req, sound);
}

// The queue's voice: the one its blocks are queued on, from the first block until another
// playback takes it (a new playback gives it a new id). It is active only while it plays.
AudioNoise* QueueVoice(const AudioSound& q) {
    auto& voices = T().voices;
    if (q.queueVoice < 0 || q.queueVoice >= static_cast<int>(voices.size())) return nullptr;
    AudioNoise* v = voices[q.queueVoice].get();
    // The index alone is not enough, because voices are reused: if the queue stored id N and
    // another sound has since armed the same voice as N+1, the ids differ and the queue no longer
    // has a voice.
    return !v->stopping && v->voiceId == q.queueVoiceId ? v : nullptr;
}

// Frees the buffer sounds of the blocks the queue's source has played and, with events on, reports them.
void CollectQueueBuffers(AudioNoise* v, std::int32_t queueId, bool freed) {
    if (!v) return;
    // The queue must still be in its table here, or its blocks are freed without events;
    // ZDAL_QueueFree therefore calls this before it empties the slot.
    const AudioSound* q = ZDAL_FindSound(queueId);
    std::deque<std::uint32_t> played;
    if (ALCcontext_struct* ctx = zdalGetCurrentContext()) {
        ZdalLock lock(ctx->lock);
        auto it = ctx->notifications.find(SourceOf(*v));
        if (it != ctx->notifications.end()) {
            // The names are moved out and the entry erased under the context's lock, so each
            // played block is handled once, and the freeing below runs after the lock is released.
            played.swap(it->second);
            ctx->notifications.erase(it);
        }
    }
    Tables& t = T();
    for (std::uint32_t name : played) {
        // Reset for each name: when no buffer sound carries the name, the event still goes out,
        // with -1.
        std::int32_t scriptBuffer = -1;
        for (std::size_t i = 0; i < t.bufferSounds.size(); ++i)
            if (t.bufferSounds[i] && t.bufferSounds[i]->bufferName == static_cast<std::int32_t>(name)) {
                // A buffer sound's id is its slot plus the base, so slot 2 is kZdalBufferSoundBase
                // + 2.
                ZDAL_BufferSoundFree(kZdalBufferSoundBase + static_cast<std::int32_t>(i), &scriptBuffer);
                break;
            }
        if (q && q->isQueue && q->events) t.queueEvents.push_back(ZdalQueueEvent{queueId, scriptBuffer, freed});
    }
}

} // namespace zdal_voices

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
    // The lowest empty slot is taken first, so the id of a freed queue comes back: with slots 0
    // and 2 in use, the next queue gets kZdalQueueBase + 1.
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
// Null for an id below the base, past the table or of a freed queue, whose slot holds a null
// pointer.
AudioSound* FindQueue(std::int32_t id) {
    auto& q = T().queues;
    const std::int32_t index = id - kZdalQueueBase;
    return index >= 0 && index < static_cast<std::int32_t>(q.size()) ? q[index].get() : nullptr;
}
int NoQueue() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio queue\n");
}
} // namespace

// Wraps the data in a buffer sound of the queue's format and appends that sound's buffer to the
// source of the queue's voice. Nothing is started here: blocks wait on the source until
// ZDAL_AudioPlay is called with the queue's id.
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
    // The first block, or the first after the voice was lost, reserves a voice at priority 10;
    // later blocks join it and keep its id.
    if (!v) {
        NoisePlayParams req;
        req.soundId = queueId;
        req.priority = 10;
        v = T().started ? SoundSourceToPlay(queueId, req.priority) : nullptr;
        if (!v) {
            std::int32_t ignored = 0;
            // The block is not on any source yet, so CollectQueueBuffers would not come across it;
            // it has to be freed here.
            ZDAL_BufferSoundFree(block, &ignored);
            return ZDAL_SetLastError(kZdalFailed, "Failed to reserve a voice for an audio queue\n");
        }
        ArmNoise(*v, req, *q, nullptr);
        // Index and id are stored together, as QueueVoice accepts the voice only while both match.
        q->queueVoice = v->sourceIndex;
        q->queueVoiceId = v->voiceId;
    }
    const std::uint32_t name = static_cast<std::uint32_t>(ZDAL_FindSound(block)->bufferName);
    zdalSourceQueueBuffers(SourceOf(*v), 1, &name);
    ZDAL_CHECK("Queueing source buffer");
    // In OpenAL a looping source does not count its queued buffers as processed, so with looping
    // on the blocks would not be given back.
    zdalSourcei(SourceOf(*v), AL_LOOPING, 0);
    ZDAL_CHECK("Setting source loop state");
    *voiceId = static_cast<std::int32_t>(v->voiceId);
    return kZdalOk;
}

int ZDAL_QueueFree(std::int32_t queueId) {
    AudioSound* q = FindQueue(queueId);
    if (!q) return NoQueue();
    if (AudioNoise* v = QueueVoice(*q)) {
        // In OpenAL, stopping a source that was never played does nothing and leaves its queued
        // buffers pending. Playing it first lets the halt release the blocks that were still
        // waiting.
        zdalSourcePlay(SourceOf(*v));
        ZDAL_CHECK("Playing source");
        zdalSourceHalt(SourceOf(*v));
        ZDAL_CHECK("Stopping source");
        // The true marks the events of these last blocks as caused by freeing the queue.
        CollectQueueBuffers(v, queueId, true);
        StopNoise(*v, true);
    }
    // The slot is emptied, not erased, because ids are slot positions: erasing slot 0 would turn
    // the queue with id base + 1 into base + 0.
    T().queues[queueId - kZdalQueueBase].reset();
    return kZdalOk;
}

// The count comes from the first voice that carries the sound's id and is not stopping; without
// such a voice, as before the first block, it is 0 and the call still succeeds.
int ZDAL_QueueGetNumBuffers(std::int32_t soundId, int* count) {
    if (!count) return NullArgument();
    if (!ZDAL_FindSound(soundId)) return NoQueue();
    *count = 0;
    for (auto& v : T().voices)
        if (!v->stopping && v->soundId == soundId) {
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
    // No size is passed, so the array must have room for the count ZDAL_QueueGetNumEvents gives,
    // with no events added between the two calls. The list is then emptied, so each event is
    // delivered once.
    std::copy(list.begin(), list.end(), events);
    list.clear();
    return kZdalOk;
}

// Only null arguments return an error code. A refused request, a lack of voices or a failed start
// returns kZdalOk with *voiceId at -1, so callers have to look at the id to know whether the sound
// plays.
int ZDAL_AudioPlay(const NoisePlayParams* req, std::int32_t* voiceId) {
    if (!req || !voiceId) return NullArgument();
    *voiceId = -1;
    AudioSound* sound = nullptr;
    EmitterRecord* e = nullptr;
    if (RequestIsInvalid(*req, &sound, &e)) return kZdalOk;
    // A queue plays on the voice its blocks wait on, one playback at a time.
    AudioNoise* held = sound->isQueue ? QueueVoice(*sound) : nullptr;
    if (held && NoiseIsPlaying(*held)) {
        ZDAL_Log(kZdalLogError, "Error: Can only play one instance of each audio queue\n");
        return kZdalOk;
    }
    // A queue that already has a voice must play on it, since its blocks are queued on that
    // voice's source; a different voice would have none of them.
    AudioNoise* v = held ? held : SoundSourceToPlay(req->soundId, req->priority);
    if (!v) return kZdalOk;
    ArmNoise(*v, *req, *sound, e);
    if (held) sound->queueVoiceId = v->voiceId; // the same voice, under the playback's new id
    if (!StartNoise(*v, *sound)) {
        // The voice was reserved and armed but will not play, so it is given back, and nothing is
        // registered with the tracker.
        ReleaseVoice(*v);
        return kZdalOk;
    }
    // A queue's end raises no playback-ended event: its blocks report themselves as queue events.
    if (!sound->isQueue)
        PlaybackEndTracker_Register(SourceOf(*v), static_cast<std::int32_t>(v->voiceId), v->soundId);
    *voiceId = static_cast<std::int32_t>(v->voiceId);
    return kZdalOk;
}

int ZDAL_AudioStop(std::int32_t id) {
    // Ids from kZdalFirstVoiceId up name a single voice and lower ones a sound, here and in the
    // calls below. Stopping a voice that is already gone counts as success.
    if (id >= kZdalFirstVoiceId) {
        if (AudioNoise* v = FindVoice(id)) StopNoise(*v, false);
        return kZdalOk;
    }
    // Every voice of the sound: a queue's voice also while it waits to be played.
    for (auto& v : T().voices)
        if (v->soundId == id) StopNoise(*v, false);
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
    // The result is dropped on purpose of the contract: an unknown id reads as not playing, with
    // kZdalOk.
    ForSoundOrVoice(id, [&](AudioNoise& v) { *playing = *playing || NoiseIsPlaying(v); });
    return kZdalOk;
}

int ZDAL_AudioIsPaused(std::int32_t id, bool* paused) {
    if (!paused) return NullArgument();
    bool any = false;
    const int r = ForSoundOrVoice(id, [&](AudioNoise& v) { any = any || NoiseIsPaused(v); });
    // Unlike ZDAL_AudioIsPlaying, a failed lookup is returned to the caller, and *paused keeps its
    // former value.
    if (r == kZdalOk) *paused = any;
    return r;
}

int ZDAL_AudioSetGain(std::int32_t id, float gain, int ms) {
    // The negated test also catches NaN, which gain < 0 would let through.
    if (!(gain > 0)) gain = 0;
    if (id < kZdalFirstVoiceId) {
        AudioSound* s = ZDAL_FindSound(id);
        if (!s) return NoAsset();
        GainRamp_Set(&s->gain, gain, ms, Now());
        // With a positive time the ramp has only begun, so the sources are left alone here; with 0
        // or less the new gain is sent to them at once.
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

// Gives the ramp's current value, which during a fade can differ from the gain last asked for.
int ZDAL_AudioGetGain(std::int32_t id, float* gain) {
    return ReadSoundOrVoice(
        id, gain, [](const AudioSound& s) { return s.gain.current; },
        [](const AudioNoise& v) { return v.gain.current; });
}

int ZDAL_AudioSetPitch(std::int32_t id, float pitch) {
    // OpenAL needs a pitch above 0, so zero, negative values and NaN become FLT_MIN, the smallest
    // normal positive float.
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
        // Stored before push runs, because push gets just the voice and works out the effective
        // pitch anew.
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
    // NaN fails the comparison too and becomes 0.
    if (!(seconds > 0)) seconds = 0;
    if (id < kZdalFirstVoiceId) {
        AudioSound* s = ZDAL_FindSound(id);
        if (s && s->isQueue)
            return ZDAL_SetLastError(kZdalNoSuchHandle, "Audio queues do not support seek operations\n");
        if (!s) return NoAsset();
        // The end itself is refused: with a duration of 4 seconds, 3.9 is accepted and 4.0 is not.
        if (!(seconds < s->duration))
            return ZDAL_SetLastError(kZdalOutOfRange, "Audio playback position cannot be greater than its duration\n");
        // For a sound this sets where it starts; voices already playing it are not moved.
        s->startPosition = seconds;
        return kZdalOk;
    }
    AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    if (!ZDAL_FindSound(v->soundId))
        return ZDAL_SetLastError(kZdalFailed, "Sound instance did not map to a valid audio asset\n");
    // Kept on the voice as well, since ZDAL_AudioGetPlaybackPosition answers from it while the
    // source is pending.
    v->offset = seconds;
    if (v->decoded) {
        // Rewinding comes before the message, so the source leaves its old position before the
        // decoding side is told of the new one. The message is addressed by voice id, not by
        // source.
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
    AudioNoise* v = nullptr;
    if (id < kZdalFirstVoiceId) {
        AudioSound* s = ZDAL_FindSound(id);
        if (!s) return NoAsset();
        if (!s->isQueue) {
            *seconds = s->startPosition;
            return kZdalOk;
        }
        v = QueueVoice(*s); // a queue is where its voice is
    } else {
        v = FindVoice(id);
    }
    if (!v) return NoVoice();
    AudioSound* s = ZDAL_FindSound(v->soundId);
    if (!s) return ZDAL_SetLastError(kZdalFailed, "Sound instance did not map to a valid audio asset\n");
    // A pending source is answered from the request instead of its AL offset. An offset of -1
    // means none was given: 2.5 reports 2.5, while -1 reports the sound's start position.
    if (State(SourceOf(*v)) == static_cast<std::int32_t>(AL_PENDING_ZD)) {
        *seconds = v->offset != -1.0f ? v->offset : s->startPosition;
        return kZdalOk;
    }
    // Starts at 0, so a query that writes nothing reports the beginning.
    float f = 0;
    zdalGetSourcef(SourceOf(*v), AL_SEC_OFFSET, &f);
    ZDAL_CHECK("Getting source offset");
    *seconds = f;
    return kZdalOk;
}

// The name stays with the voice's slot, not with the playback: once the voice is armed again under
// a new id, the same source carries another sound.
int ZDAL_AudioGetSourceName(std::int32_t voiceId, std::uint32_t* source) {
    if (!source) return NullArgument();
    AudioNoise* v = FindVoice(voiceId);
    if (!v) return NoVoice();
    *source = SourceOf(*v);
    return kZdalOk;
}
