// The voices of the audio engine: the tables of sounds, voices and emitters with the helpers the
// voice files share, gain ramps, the engine's voice work (start, stop, rebuild, the tick), sync
// groups, and pausing and resuming everything. Sounds, playing, emitters, loop points and the
// queries are in ZDAL_Sounds.cpp, ZDAL_VoicePlay.cpp, ZDAL_Emitters.cpp, ZDAL_LoopPoints.cpp and
// ZDAL_VoiceQueries.cpp.
//
// Sections:
//   Gain ramps          a voice's gain moving to a target over time
//   Tables              the sound, voice and emitter tables and the engine's voice work
//   Sync groups         sounds played one after another as one voice
//   Pausing             every voice and sync group at once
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
// Gain ramps

namespace {
// The pointers are borrowed: ramps live inside voices, sounds and emitters. Whoever destroys one
// of those must take its ramp out first, or the next GainRamp_UpdateAll writes through a dangling
// pointer.
std::vector<GainRamp*> g_running; // newest first
} // namespace

// Sets the values alone and does not take the ramp out of g_running; GainRamp_Cancel does that.
void GainRamp_Init(GainRamp* r, float value) {
    *r = GainRamp{value, value, value, 0.0f, 0, 0, 0.0f};
}

// Has no effect on a ramp that is not running, so callers need not ask first. The current gain
// stays where the ramp had brought it.
void GainRamp_Cancel(GainRamp* r) {
    g_running.erase(std::remove(g_running.begin(), g_running.end(), r), g_running.end());
}

bool GainRamp_IsRunning(const GainRamp* r) {
    return std::find(g_running.begin(), g_running.end(), r) != g_running.end();
}

void GainRamp_Set(GainRamp* r, float target, int ms, std::int64_t now) {
    // Taking the ramp out first keeps it in the list once at most, however often a new target is
    // set.
    GainRamp_Cancel(r);
    if (ms > 0) {
        // Starts from the gain reached so far, so a new target in the middle of a ramp causes no
        // jump. For 1.0 to 0.0 in 500 ms, span is -1, endTime is now + 500000000 ns and rate is 1
        // / 5e8; after 250 ms the fraction is 0.5 and so is the gain.
        r->start = r->current;
        r->span = target - r->start;
        r->startTime = now;
        r->endTime = now + static_cast<std::int64_t>(ms) * 1000000;
        r->rate = 1.0f / (static_cast<float>(ms) * 1e6f);
        g_running.insert(g_running.begin(), r);
    } else {
        // A time of zero or less takes effect at once and leaves the ramp out of the running list.
        r->current = target;
        r->endTime = now;
    }
    r->target = target;
}

bool GainRamp_Update(GainRamp* r, std::int64_t now) {
    // At the end the target is copied, not computed, so rounding in the fraction can't leave the
    // gain slightly off. The result false tells GainRamp_UpdateAll to drop the ramp.
    if (now >= r->endTime) {
        r->current = r->target;
        return false;
    }
    const float x = std::clamp(static_cast<float>(now - r->startTime) * r->rate, 0.0f, 1.0f);
    r->current = r->start + x * r->span;
    return true;
}

void GainRamp_UpdateAll(std::int64_t now) {
    // The ramps that go on are gathered in a second list in their old order, so nothing is erased
    // from g_running while it is being walked.
    std::vector<GainRamp*> still;
    for (GainRamp* r : g_running)
        if (GainRamp_Update(r, now)) still.push_back(r);
    g_running.swap(still);
}

// ---------------------------------------------------------------------------------------------
// Tables

namespace zdal_voices {

Tables& T() {
    // Built at the first call, so it is ready even when another file's static initialiser is the
    // first to ask for it.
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

// A voice holds an index into the source table, not the source name, and 0 stands for "no source".
// Live relies on that 0.
std::uint32_t SourceOf(const AudioNoise& v) {
    const auto& s = T().sources;
    return v.sourceIndex >= 0 && v.sourceIndex < static_cast<int>(s.size()) ? s[v.sourceIndex] : 0;
}

// A slot whose emitter is inactive counts as missing, so callers get null for it just as for an
// index out of range.
EmitterRecord* FindEmitter(int id) {
    auto& e = T().emitters;
    if (id < 0 || id >= static_cast<int>(e.size()) || !e[id] || !e[id]->e.active) return nullptr;
    return e[id].get();
}

// A voice that is fading out is passed over although it is still active, so a caller can't change
// a sound it has already stopped. Slots are not tested for null because SoundSourceToPlay adds
// none that are.
AudioNoise* FindVoice(std::int32_t id) {
    for (auto& v : T().voices)
        if (v->active && !v->stopping && v->voiceId == static_cast<std::uint32_t>(id)) return v.get();
    return nullptr;
}

bool Live(const AudioNoise& v) {
    return v.active && !v.stopping && SourceOf(v) != 0;
}

// Product of the gains of voice, sound, emitter and group. With 0.5, 0.5, 0.8 and 1.0 the result
// is 0.2. A sound or emitter that no longer exists simply drops out of the product, and with the
// sound goes its group's factor.
float EffectiveGain(const AudioNoise& v) {
    float g = v.gain.current;
    if (AudioSound* s = ZDAL_FindSound(v.soundId)) g *= s->gain.current;
    if (EmitterRecord* e = FindEmitter(v.emitter)) g *= e->gain.current;
    if (AudioSound* s = ZDAL_FindSound(v.soundId)) g *= AudioGroup_GainOf(s->groupId);
    return g;
}

// The limit is applied to the product, not to each factor, so a high voice pitch can be balanced
// by a low one on the sound or the emitter.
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

// Paused and pending sources count as playing too, so true means that the voice is still in use,
// not that it can be heard.
bool NoiseIsPlaying(const AudioNoise& v) {
    if (!v.active) return false;
    const std::int32_t s = State(SourceOf(v));
    return s == static_cast<std::int32_t>(AL_PLAYING) || s == static_cast<std::int32_t>(AL_PAUSED) ||
           s == static_cast<std::int32_t>(AL_PENDING_ZD);
}

// AL_PENDING_ZD alone does not say which state is due, so the pending state is asked for as well:
// a source about to be paused counts as paused.
bool NoiseIsPaused(const AudioNoise& v) {
    if (!v.active) return false;
    const std::int32_t s = State(SourceOf(v));
    return s == static_cast<std::int32_t>(AL_PAUSED) ||
           (s == static_cast<std::int32_t>(AL_PENDING_ZD) &&
            PendingState(SourceOf(v)) == static_cast<std::int32_t>(AL_PAUSED));
}

// Changes the bookkeeping and leaves the source alone, so the source has to be stopped already.
// The soundId stays in the voice on purpose: SoundSourceToPlay reads it from idle voices to find
// those that still hold a queue's blocks.
void ReleaseVoice(AudioNoise& v) {
    v.active = false;
    v.stopping = false;
    // Must come before emitter is set to -1, as the emitter is found by that number. If the source
    // stayed in the emitter's list, Voices_Tick would go on moving it with the emitter after
    // another sound has taken it.
    if (EmitterRecord* e = FindEmitter(v.emitter)) AudioEmitter_RemoveVoice(&e->e, SourceOf(v));
    v.emitter = -1;
}

void StopNoise(AudioNoise& v, bool immediate) {
    // A queue's voice holds the queue's blocks before it plays, so it is stopped then too.
    const bool queue = IsQueueId(v.soundId);
    // A second soft stop of a fading voice does nothing, but an immediate stop gets through and
    // cuts the fade short.
    if ((!v.active && !queue) || (!immediate && v.stopping)) return;
    const std::uint32_t source = SourceOf(v);
    // The end is marked and the decoding task told to close at the first stop alone, so a fade
    // that is later cut short does not report either twice.
    if (!v.stopping) {
        if (!queue) PlaybackEndTracker_MarkStopped(source);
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
    // A source that does not play (a queue's, waiting to be played, or one already stopped) is as
    // good as stopped: the source layer leaves the flag as it was for it.
    std::uint8_t atOnce = 1;
    zdalSourceStop(source, &atOnce);
    ZDAL_CHECK("Fading source");
    if (atOnce) {
        ReleaseVoice(v);
    } else {
        // The voice stays active while it fades, and Voices_Tick releases it once its source reads
        // AL_STOPPED.
        v.stopping = true;
        // The lowest possible priority makes a fading voice the first choice when
        // SoundSourceToPlay has to take one away.
        v.priority = -FLT_MAX;
    }
}

int DistanceCode(int model) {
    if (model == 0) return AL_NONE;
    // Models 1 to 8 map onto consecutive codes counted from AL_INVERSE_DISTANCE, so model 1 is
    // that code itself and model 3 is that code plus 2.
    if (model >= 1 && model <= 8) return AL_INVERSE_DISTANCE + model - 1;
    ZDAL_Log(kZdalLogError, "Audio falloff is an unknown model\n");
    return -1;
}

// Reads offset, loop points, emitter and listener mask from the voice, so these must be filled in
// before the call. The source is prepared here but not started; StartNoise does that.
void ConfigureSource(AudioNoise& v, const NoisePlayParams& req, AudioSound& d) {
    const std::uint32_t s = SourceOf(v);
    const std::uint32_t notify = d.isQueue ? 1 : 0; // a queue's played blocks are collected at ticks
    // Decoded sounds get no buffer and no looping on the source, because StartNoise attaches a
    // feeder and posts the loop state and loop points to the decoding task instead.
    if (d.streamed || d.compressed) {
        zdalSourcei(s, AL_SOURCE_TYPE, AL_STREAMING);
        ZDAL_CHECK("Setting source type");
        zdalSourcei(s, AL_LOOPING, 0);
        ZDAL_CHECK("Setting source loop state");
        zdalSourcei(s, AL_BUFFER, 0);
        ZDAL_CHECK("Setting source buffer");
    } else if (d.isQueue) {
        // The blocks already queued on the source stay there.
        zdalSourcei(s, AL_SOURCE_TYPE, AL_STREAMING);
        ZDAL_CHECK("Setting source type");
    } else {
        zdalSourcei(s, AL_SOURCE_TYPE, AL_STATIC);
        ZDAL_CHECK("Setting source type");
        zdalSourcei(s, AL_BUFFER, static_cast<std::uint32_t>(std::max(d.bufferName, 0)));
        ZDAL_CHECK("Setting source buffer");
        // An offset of exactly -1 means that none was given, and the sound's own start position
        // applies. Other negative values become 0: with a start position of 2.5, an offset of -1
        // starts at 2.5 and one of -0.5 starts at 0.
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
    // A voice without a live emitter plays into the main bus, or gets a null bus when there is no
    // mixer.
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
        // An unpositioned sound lies at the listener's own place, with position zero relative to
        // it, so its distance settings are left as they were.
        if (!positioned) return;
        zdalSourcef(s, AL_REFERENCE_DISTANCE, ref);
        ZDAL_CHECK("Setting source reference distance");
        zdalSourcef(s, AL_ROLLOFF_FACTOR, rolloff);
        ZDAL_CHECK("Setting source rolloff factor");
        zdalSourcei(s, AL_DISTANCE_MODEL, static_cast<std::uint32_t>(DistanceCode(T().falloffModel)));
        ZDAL_CHECK("Setting source distance model");
    };
    // Mode 0 plays at the listener, mode 1 at the fixed place given in the request and without
    // velocity, mode 2 at the emitter. The emitter's position and velocity are copied here for the
    // start, and Voices_Tick renews them afterwards.
    const float zero[3] = {0, 0, 0};
    if (req.mode == 0)
        place(100000.0f, 1, zero, zero, 0, 0, false);
    else if (req.mode == 1)
        place(req.falloffMax, 0, req.position, zero, req.falloffReference, req.falloffFactor, true);
    else if (req.mode == 2 && e)
        place(e->e.maxDistance, 0, e->e.position, e->e.velocity, e->e.referenceDistance, e->e.falloffFactor, true);
}

// Looks for a voice in three steps: an idle one, then a new one while the limits allow it, then
// the least important one in use. Null means that the sound does not exist or that no voice may be
// taken from another sound. The voice returned is not active yet; StartNoise makes it so.
AudioNoise* SoundSourceToPlay(std::int32_t soundId, float priority) {
    AudioSound* sound = ZDAL_FindSound(soundId);
    if (!sound) return nullptr;
    Tables& t = T();
    for (auto& v : t.voices) {
        if (v->active || v->stopping) continue;
        // A queue's voice is kept for the blocks still queued on it.
        if (IsQueueId(v->soundId)) {
            std::int32_t queued = 0;
            zdalGetSourcei(SourceOf(*v), AL_BUFFERS_QUEUED, &queued);
            ZDAL_CHECK("Getting buffers queued");
            if (queued > 0) continue;
        }
        return v.get();
    }
    // Voices are created on demand, up to the configured count and the number of sources.
    if (static_cast<int>(t.voices.size()) < t.voiceCount &&
        static_cast<int>(t.voices.size()) < static_cast<int>(t.sources.size())) {
        t.voices.push_back(std::make_unique<AudioNoise>());
        // Voice n uses source n for as long as the voice exists: the fourth voice made gets
        // sourceIndex 3.
        t.voices.back()->sourceIndex = static_cast<int>(t.voices.size()) - 1;
        return t.voices.back().get();
    }
    const bool decodedSound = sound->streamed || sound->compressed;
    AudioNoise* victim = nullptr;
    for (auto& v : t.voices) {
        // The comparison is strict, so a sound can't displace one of equal priority. Sync tracks
        // ask with FLT_MAX and therefore can't push each other out.
        if (!(v->priority < priority)) continue;
        // A voice that plays a decoded sound is given up to another decoded sound alone.
        if (v->decoded && !decodedSound) continue;
        // On a tie the earlier voice stays the choice. With priorities 5, 2 and 2 and a request of
        // 4, the second voice is taken.
        if (!victim || v->priority < victim->priority) victim = v.get();
    }
    // The old sound is halted without a fade, since the caller sets up the same source straight
    // away.
    if (victim) StopNoise(*victim, true);
    return victim;
}

// Feeds the voice's source (a decoding task, or its buffer named after the sound) and, unless a
// sync group starts its sources together, plays it.
bool StartNoise(AudioNoise& v, AudioSound& d, bool play) {
    const std::uint32_t s = SourceOf(v);
    if (d.isQueue) {
        std::int32_t queued = 0, processed = 0;
        zdalGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
        ZDAL_CHECK("Getting buffers queued");
        zdalGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
        // Blocks already played still count as queued until they are collected, so they are
        // subtracted. Three queued and three processed leave 0 and the start is refused; three
        // queued and one processed leave 2 and it goes ahead.
        if (queued - processed <= 0) {
            ZDAL_Log(kZdalLogError, "Error: Audio queue has no queued buffers\n");
            return false;
        }
        SetStartListenerMask(v.listenerMask);
    } else if (d.streamed || d.compressed) {
        BufferQueue* queue = EngineCore_AcquireQueue();
        DecodingTaskManager* m = EngineCore_TaskManager();
        // Like the other failing returns here, this comes before the voice is marked active, so a
        // failed start leaves the voice free for the next request.
        if (!queue || !m) return false;
        queue->DetachChunkBuffers(d.name.c_str());
        std::unique_ptr<CompressedAudioStream> stream;
        // A sound that is not streamed gets here because it is compressed, and it is decoded from
        // memory. Streamed sounds are read from their file, as Vorbis when compressed and as WAV
        // otherwise.
        if (!d.streamed)
            stream = VorbisMemoryStream(d.decodeData, static_cast<std::size_t>(std::max(d.decodeLength, 0)));
        else if (d.compressed)
            stream = VorbisFileStream(d.fileName);
        else
            stream = WavFileStream(d.fileName);
        auto task = std::make_unique<DecodingTask>(std::move(stream), queue, v.voiceId);
        // These messages are posted before AddTask gives the task away, so loop state, loop points
        // and start position are waiting for it from the beginning.
        task->Post(VoiceMessage{kVoiceMessageLooping, 0.0, v.looping});
        task->Post(VoiceMessage{kVoiceMessageLoopStart, v.loopStart, false});
        task->Post(VoiceMessage{kVoiceMessageLoopEnd, v.loopEnd, false});
        // Follows the rule ConfigureSource has for static buffers: -1 selects the sound's start
        // position. An offset of 0 needs no message, since the stream is at its beginning anyway.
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
    // For a sync group the source is left prepared but silent, and SyncGroup::Play starts all of
    // them with one call.
    if (play) {
        zdalSourcePlay(s);
        ZDAL_CHECK("Playing source");
    }
    v.decoded = d.streamed || d.compressed;
    v.active = true;
    return true;
}

} // namespace zdal_voices

float Voices_LimitPitch(float p, bool decoded) {
    const float upper = decoded ? 4.0f : 256.0f;
    float limited = p;
    // Written as "not greater" so that NaN, for which every comparison is false, also ends at the
    // lower limit of 1/256. A pitch of 6 becomes 4 for a decoded sound and logs both messages,
    // while any other sound keeps it.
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
    // The id carries its table in the hundred thousands and the slot in the rest: 200007 is table
    // 2, index 7, so the eighth queue. Ids below 100000 are assets. A free slot gives null, as
    // does an index past the end.
    const int table = id / 100000, index = id % 100000;
    auto pick = [&](std::vector<std::unique_ptr<AudioSound>>& v) {
        return index < static_cast<int>(v.size()) ? v[index].get() : nullptr;
    };
    if (table == 1) return pick(T().bufferSounds);
    if (table == 3) return pick(T().streams);
    if (table == 2) return pick(T().queues);
    return pick(T().assets);
}

namespace zdal_voices {
// Declared ahead because Voices_Rebuild and Voices_Tick need them before SyncGroup is defined.
void SyncGroup_TickAll();
void ResetSyncGroups();
} // namespace zdal_voices

void Voices_Start(int count) {
    Tables& t = T();
    // Sources are made here in one go, but the voices table stays empty until SoundSourceToPlay
    // needs a voice.
    t.voiceCount = std::clamp(count, 0, kZdalMaxVoices);
    t.sources.assign(static_cast<std::size_t>(t.voiceCount), 0);
    if (t.voiceCount > 0) zdalGenSources(t.voiceCount, t.sources.data());
    ZDAL_CHECK("Generating sources");
    t.started = true;
}

void Voices_Stop() {
    Tables& t = T();
    // Voices are stopped while their sources still exist, as StopNoise works on the source and on
    // the emitter's list.
    for (auto& v : t.voices) StopNoise(*v, true);
    if (!t.sources.empty()) zdalDeleteSources(static_cast<int>(t.sources.size()), t.sources.data());
    for (auto& v : t.voices) GainRamp_Cancel(&v->gain);
    for (auto& a : t.assets)
        if (a) GainRamp_Cancel(&a->gain);
    for (auto& e : t.emitters) GainRamp_Cancel(&e->gain);
    // Also drops the ramps of buffer sounds, queues and streams, which are not cancelled one by
    // one above. The list has to be empty before the tables that own the ramps are replaced.
    g_running.clear();
    // Resets everything held in the tables, including settings such as the global mask and the
    // falloff model, and destroys the sync groups.
    t = Tables();
}

// Replaces voices and sources while sounds, emitters and sync groups stay. Everything that refers
// to a voice by pointer or index has to let go before the voices are cleared: running gain ramps,
// sync tracks and queues.
void Voices_Rebuild(int count) {
    Tables& t = T();
    count = std::clamp(count, 0, kZdalMaxVoices);
    for (auto& v : t.voices) StopNoise(*v, true);
    if (!t.sources.empty()) zdalDeleteSources(static_cast<int>(t.sources.size()), t.sources.data());
    ZDAL_CHECK("Deleting sources");
    for (auto& v : t.voices) GainRamp_Cancel(&v->gain);
    ResetSyncGroups(); // their tracks point at the voices about to go
    // queueVoice is an index into the voices table, and after the rebuild the same index would
    // belong to a different voice.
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
    // Found by voice id, not by pointer, so a late failure report does nothing once that voice has
    // ended or begun to stop. Unlike StopNoise this posts no close message to the decoding task.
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
            // The slot may have gone to another sound in the meantime. Comparing the voice id
            // ensures that a queue collects blocks from its own voice.
            if (v->voiceId == t.queues[i]->queueVoiceId)
                CollectQueueBuffers(v, kZdalQueueBase + static_cast<std::int32_t>(i), false);
        }
    // Catches voices that reached their end as well as those whose fade has finished; for both,
    // the stopped source is the sign.
    for (auto& v : t.voices)
        if (v->active && State(SourceOf(*v)) == static_cast<std::int32_t>(AL_STOPPED)) ReleaseVoice(*v);
    // The ramps move first, so that the gains sent to the sources below are those of this tick.
    // The gain is sent each time, because a change to the sound, emitter or group does not reach
    // the source by itself here.
    GainRamp_UpdateAll(Now());
    for (auto& v : t.voices)
        if (v->active && !v->stopping) {
            zdalSourcef(SourceOf(*v), AL_GAIN, EffectiveGain(*v));
            ZDAL_CHECK("Setting source gain");
        }
    for (auto& e : t.emitters) {
        if (!e->e.active) continue;
        // Entries of 0 in the emitter's list are free places and not sources.
        for (std::uint32_t s : e->e.voices)
            if (s != 0) {
                zdalSource3f(s, AL_POSITION, e->e.position[0], e->e.position[1], e->e.position[2]);
                ZDAL_CHECK("Setting source position");
                zdalSource3f(s, AL_VELOCITY, e->e.velocity[0], e->e.velocity[1], e->e.velocity[2]);
                ZDAL_CHECK("Setting source velocity");
            }
    }
    // Runs after finished voices have been released, so a group whose last track just ended is
    // reset in the same tick.
    SyncGroup_TickAll();
}

// ---------------------------------------------------------------------------------------------
// Sync groups

namespace zdal_voices {

// kSyncStopping means that at least one track was still fading when the stop was asked for; a
// group whose tracks all stop at once goes straight to kSyncStopped.
enum { kSyncStopped = 0, kSyncPlaying = 1, kSyncPaused = 2, kSyncStopping = 3 };

struct SyncTrack {
    std::int32_t soundId = 0;
    AudioNoise* voice = nullptr;
    // Kept beside the pointer because voices are reused: the pointer may stay valid while the
    // voice already plays something else.
    std::int32_t voiceId = -1;
};

struct SyncGroup {
    std::vector<SyncTrack> tracks;
    // Filled by Play in the order of tracks, so the first entry belongs to the first track and is
    // the sync master.
    std::vector<std::uint32_t> sources;
    // One entry per track, because zdalSourceStopv writes a result for each source.
    std::vector<std::uint8_t> stopResults;
    int state = kSyncStopped;
    bool loop = false;

    // Forgets the voices but keeps the tracks and the loop setting, so the group can be played
    // again. It stops no source, which callers must have seen to.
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
        // The voice must be active and still carry the id noted at the start. A voice that was
        // taken for another sound fails the test, and the group then leaves it alone.
        return t.voice && t.voice->active && t.voice->voiceId == static_cast<std::uint32_t>(t.voiceId);
    }
    // A decoded track's task closes its stream when the stopped source lets go of its queue.
    void MarkStopped() {
        for (const SyncTrack& t : tracks)
            if (Owns(t)) PlaybackEndTracker_MarkStopped(SourceOf(*t.voice));
    }
    void ForceStop() {
        if (state == kSyncStopped) {
            ZDAL_Log(kZdalLogError, "Error: Cannot force stop a sync group that is already stopped\n");
            return;
        }
        // In the stopping state Stop has already marked the tracks, and marking them again would
        // repeat the report.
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
        // A track still fading keeps its voice until the tick sees its source stopped.
        bool all = true;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            // A result other than 0 means that the source stopped at once. With results 1 and 0
            // the first voice is released now and the second fades on; the group stays in
            // kSyncStopping until Voices_Tick has released that voice as well.
            if (stopResults[i] && Owns(tracks[i]))
                ReleaseVoice(*tracks[i].voice);
            else if (!stopResults[i])
                all = false;
        }
        if (all)
            Reset();
        else
            state = kSyncStopping;
    }
    void Play() {
        // A group that is still fading is cut off, so it can be restarted without waiting for the
        // fade.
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
            // The highest priority lets a track take any voice of lower priority, subject to the
            // rule on decoded voices, and keeps later sounds from taking it back.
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
            // Must come before the sync master is set, since the first track reads its own source
            // back through sources.front().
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
        // Every source is started by the same call, once all tracks are armed and fed, so no track
        // gets ahead while another is still being prepared.
        zdalSourcePlayv(static_cast<int>(sources.size()), sources.data());
        ZDAL_CHECK("Playing sources");
        state = kSyncPlaying;
    }
    void Tick() {
        if (state == kSyncStopped) return;
        // A single track that still has its voice keeps the group going. Paused and fading voices
        // are active too, so neither state ends the group early.
        for (const SyncTrack& t : tracks)
            if (Owns(t)) return;
        Reset();
    }
};

// Clears the groups without halting anything; Voices_Rebuild calls it after stopping the voices.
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
    // The action returns nothing, so a refusal inside it, such as stopping a group that does not
    // play, is logged while the caller still gets kZdalOk. An error code means that the id was
    // wrong.
    fn(*g);
    return kZdalOk;
}

} // namespace zdal_voices

int ZDAL_SyncGroupCreate(bool looping, std::int32_t* id) {
    if (!id) return NullArgument();
    *id = -1;
    // Before initialisation the call succeeds with the id -1, so callers have to look at the id
    // and not just at the result.
    if (!ZDAL_IsInitialised()) return kZdalOk;
    auto& list = T().syncGroups;
    auto g = std::make_unique<SyncGroup>();
    g->loop = looping;
    // The lowest free slot is used again, so a freed id can come back: with slots 0 and 2 taken,
    // the new group gets id 1.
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
    // The tracks' voices must be stopped while the group still knows them. The state is tested
    // first because ForceStop logs an error for a group already stopped.
    if (g->state != kSyncStopped) g->ForceStop();
    // Empties the slot but leaves it in the list, so the ids of the other groups stay valid.
    T().syncGroups[id].reset();
    return kZdalOk;
}

int ZDAL_SyncGroupAddSound(std::int32_t id, std::int32_t soundId, int* position) {
    if (!position) return NullArgument();
    AudioSound* sound = ZDAL_FindSound(soundId);
    if (!sound) return NoAsset();
    SyncGroup* g = FindSyncGroup(id);
    if (!g) return NoSyncGroup();
    if (!AudioGroup_IsLoaded(sound->groupId))
        return ZDAL_SetLastError(kZdalNotAllowed, "Audio group for asset has not been loaded\n");
    // Adding is allowed during a fade as well: the new track has no voice yet, so Owns is false
    // for it and the stop carries on undisturbed.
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
        // A group in another state is left as it is, and the refusal goes to the log alone.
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
    // A paused group counts as playing, and one that is fading out does not.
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
        // The position is that of the first track's source. It is 0 for a group that is stopped or
        // fading out.
        if ((g.state == kSyncPlaying || g.state == kSyncPaused) && !g.sources.empty()) {
            zdalGetSourcef(g.sources.front(), AL_SEC_OFFSET, seconds);
            ZDAL_CHECK("Getting source offset");
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Pausing

int ZDAL_AudioPauseAll() {
    // Groups are paused as a whole first, which keeps their sources together and notes the state
    // that ZDAL_AudioResumeAll looks for. Their voices are in the voices table too, so the loop
    // below reaches them again.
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
    // No record is kept of what ZDAL_AudioPauseAll paused, so a group or voice that was paused on
    // its own before starts again here as well.
    for (auto& g : T().syncGroups)
        if (g && g->state == kSyncPaused) {
            zdalSourcePlayv(static_cast<int>(g->sources.size()), g->sources.data());
            ZDAL_CHECK("Playing sources");
            g->state = kSyncPlaying;
        }
    // The test for paused matters: in OpenAL, playing a source that already plays restarts it from
    // the beginning. That would hit voices started since the pause.
    for (auto& v : T().voices)
        if (v->active && !v->stopping && NoiseIsPaused(*v)) {
            SetStartListenerMask(v->listenerMask);
            zdalSourcePlay(SourceOf(*v));
            ZDAL_CHECK("Playing source");
        }
    return kZdalOk;
}
