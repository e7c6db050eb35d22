// The engine's own small source-and-buffer layer under the mixer: contexts, sources and their
// states, source settings and getters, buffers and their queues, and what the mixer thread asks.
//
// Sections:
//   Source states       start, pause, stop, halt and queueing, under the context's lock
//   Contexts            the current context, the tick time and errors, format sizes
//   Sources             generation, deletion, play/pause/stop/halt/rewind and their setters
//   Source getters      values read under the context's lock
//   Buffers             generation, deletion, lookup, names and owned data
//   The mixer's side    processed buffers, suspend and resume, feeders and new data
//   The listener        what the engine sets, handed to the context at each tick
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include "ZDAL/src/ZDAL_BufferQueue.h"
#include "ZDAL/src/ZDAL_Mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Calls by source or buffer name work on this context and return at once while it is null. Setting
// it neither creates nor destroys a context, so whoever destroys the current one must also clear
// it here.
ALCcontext_struct* g_current = nullptr;
// Copy of the last raised error code that zdalGetError can read and clear without a context or its
// lock.
std::atomic<std::uint32_t> g_errorMirror{0};
// Time in nanoseconds stamped on sources as they start. It is atomic because setting and reading
// it take no lock.
std::atomic<std::int64_t> g_tickTime{0};

// The playing set and the stopped list are reserved so that the mixer thread's changes to them
// allocate nothing in ordinary use.
constexpr std::size_t kReservedSources = 1024;

bool InRange(float v, float lo, float hi) {
    return v >= lo && v <= hi;
} // NaN fails

// The flag and the list change together here and in ALsource_LeavePlaying. The flag keeps a source
// from being listed twice and spares a search when it is already in.
void JoinPlaying(ALCcontext_struct* ctx, ALsource* s) {
    if (s->inPlayingSet) return;
    s->inPlayingSet = true;
    ctx->playing.push_back(s);
}

// Changes the master's list alone; the source's own syncMaster stays as it was, so a caller that
// ends the link has to clear that too.
void RemoveSlave(ALsource* master, ALsource* s) {
    auto& v = master->syncSlaves;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

// Start: initial or stopped sources wait (pending) for their data; paused ones play on.
void StartSource(ALCcontext_struct* ctx, ALsource* s) {
    switch (s->state) {
        case AL_INITIAL:
        case AL_STOPPED:
            // Playing does not begin here. BufferNewData later finds a current buffer and calls
            // ALsource_Resume, which turns the pending state into the real one and puts the source
            // in the playing set.
            s->state = AL_PENDING_ZD;
            s->pendingState = AL_PLAYING;
            break;
        case AL_PAUSED:
            s->state = AL_PLAYING;
            JoinPlaying(ctx, s);
            break;
        case AL_PENDING_ZD:
            // Already waiting for data: only the state to take afterwards changes, for instance
            // back from paused to playing. The early return keeps the mask and start time of the
            // first start.
            s->pendingState = AL_PLAYING;
            return;
        default:
            return;
    }
    // Reached by fresh starts and by sources leaving pause, so both take the context's start mask
    // and a new start time. A source that is already playing or fading out returned above and
    // keeps its values.
    s->listenerMask = ctx->startListenerMask;
    s->startTime = g_tickTime.load(std::memory_order_relaxed);
    s->firstBlock = 1;
    s->startDelay = 0;
}

// A playing source becomes paused at once. One that still waits for data stays pending and merely
// notes that it should be paused when the data arrives, so a pause before the first buffer is not
// lost.
void PauseSource(ALCcontext_struct* ctx, ALsource* s) {
    ALsource_LeavePlaying(ctx, s);
    if (s->state == AL_PLAYING)
        s->state = AL_PAUSED;
    else if (s->state == AL_PENDING_ZD)
        s->pendingState = AL_PAUSED;
}

// Soft stop: an audible source fades out in the stopping state, while a silent, paused or pending
// one is reset at once. The flag tells which: 0 for still fading, 1 for already stopped. In the
// initial, stopped and stopping states the flag is not written.
void StopSource(ALCcontext_struct* ctx, ALsource* s, std::uint8_t* flag) {
    if (s->state == AL_PLAYING && s->appliedGain != 0.0f) {
        s->state = AL_STOPPING_ZD;
        // The fade works through the target gain. zdalSourcef ignores gain changes in the stopping
        // state, since a new target would undo the fade.
        s->targetGain = 0.0f;
        if (flag) *flag = 0;
    } else if (s->state == AL_PLAYING || s->state == AL_PAUSED || s->state == AL_PENDING_ZD) {
        ResetStoppedSource(ctx, s);
        if (flag) *flag = 1;
    }
}

// Hard stop without a fade, which also cuts short a soft stop in progress. Sources in the initial
// or stopped state are not reset again.
void HaltSource(ALCcontext_struct* ctx, ALsource* s) {
    ALsource_LeavePlaying(ctx, s);
    if (s->state == AL_PLAYING || s->state == AL_PAUSED || s->state == AL_PENDING_ZD || s->state == AL_STOPPING_ZD)
        ResetStoppedSource(ctx, s);
}

// Appends a buffer to the source's queue; name 0 and unknown names are skipped silently. The links
// live in the buffer itself, so a buffer may stand in one queue at a time, and only once.
void QueueOne(ALCcontext_struct* ctx, ALsource* s, std::uint32_t bufferName) {
    if (bufferName == 0) return;
    auto it = ctx->buffers.find(bufferName);
    if (it == ctx->buffers.end()) return;
    ALbuffer* b = it->second;
    b->queueNext = nullptr;
    b->queuePrev = s->queueTail;
    if (s->queueTail)
        s->queueTail->queueNext = b;
    else
        s->queueHead = b;
    s->queueTail = b;
    // The use count has one share for the queue and one for the current slot. The first buffer
    // queued on an empty source therefore ends with 2: one from here and one from becoming current
    // below.
    ++b->useCount;
    ++s->buffersQueued;
    if (!s->current) {
        s->current = s->queueHead;
        ++s->current->useCount;
    }
}

// Moves the current slot's share of the use count from the old buffer to the new one. Setting the
// same buffer again leaves its count unchanged, and null just empties the slot.
void SetCurrent(ALsource* s, ALbuffer* b) {
    if (s->current) --s->current->useCount;
    s->current = b;
    if (b) ++b->useCount;
}

// Playing position in seconds, 0 for sources that are idle or fading out. A pending source still
// reports its position. The check for a zero frequency guards the divisions below.
double SecondsPosition(const ALsource* s) {
    const ALbuffer* b = s->current;
    if (!b || s->state == AL_INITIAL || s->state == AL_STOPPED || s->state == AL_STOPPING_ZD || b->frequency == 0)
        return 0.0;
    // Streamed buffers hold only a piece of the sound, so their markers map buffer frames to
    // stream frames. With a marker at frame 0 for stream position 44100, pos 22050 at 44100 Hz
    // gives (44100 + 22050 - 0) / 44100 = 1.5 seconds.
    if (s->type != AL_STATIC && b->markers && !b->markers->empty()) {
        const StreamMarker* found = nullptr;
        // Keeps the last marker at or before the position, which is the nearest one only if the
        // list is in rising order of frameOffset.
        for (const StreamMarker& m : *b->markers)
            if (m.frameOffset <= static_cast<std::int64_t>(s->pos)) found = &m;
        if (found) return static_cast<double>(found->streamPosition + s->pos - found->frameOffset) / b->frequency;
    }
    // Without a usable marker the position counts from the start of the current buffer.
    return static_cast<double>(s->pos) / b->frequency;
}

} // namespace

ALCcontext_struct::ALCcontext_struct() {
    sources.reserve(kReservedSources);
    playing.reserve(kReservedSources);
    stopped.reserve(kReservedSources);
}

// Deleted sources are parked in freeSources rather than freed, so both lists have to be emptied
// here. Sample data is freed only for buffers marked as owning it; other data belongs to whoever
// supplied it.
ALCcontext_struct::~ALCcontext_struct() {
    for (ALsource* s : sources) delete s;
    for (ALsource* s : freeSources) delete s;
    for (auto& [name, b] : buffers) {
        if (b->ownsData) Zdal_Free(const_cast<void*>(b->data));
        delete b;
    }
}

ALCcontext_struct* zdalGetCurrentContext() {
    return g_current;
}
void zdalSetCurrentContext(ALCcontext_struct* context) {
    g_current = context;
}
void zdalSetTickTime(std::int64_t ns) {
    g_tickTime.store(ns, std::memory_order_relaxed);
}
std::int64_t zdalTickTime() {
    return g_tickTime.load(std::memory_order_relaxed);
}

// A later error replaces one that has not been read yet. The context may be null, in which case
// the code goes to the mirror alone.
void zdalRaiseError(ALCcontext_struct* ctx, std::uint32_t code) {
    if (ctx) ctx->error = code;
    g_errorMirror.store(code, std::memory_order_relaxed);
}

// Returns 0 for a format it does not know. zdalBufferSetData relies on that: the frame size
// becomes 0 and the data is refused. A format added here needs its sample size in zdalFormatBytes
// as well.
int zdalFormatChannels(std::uint32_t f) {
    switch (f) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE_EXT:
            return 1;
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 2;
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_QUAD32:
        case AL_FORMAT_QUAD8_LOKI:
        case AL_FORMAT_QUAD16_LOKI:
            return 4;
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_51CHN32:
            // Five full channels and the low-frequency one; the 6.1 and 7.1 layouts below count
            // theirs the same way.
            return 6;
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_61CHN32:
            return 7;
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_71CHN32:
            return 8;
        default:
            return 0;
    }
}

// Bytes of one sample of one channel, not of a whole frame: 16-bit stereo gives 2 here and 2
// channels above, so 4 bytes a frame. Unknown formats give 0.
int zdalFormatBytes(std::uint32_t f) {
    switch (f) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_QUAD8_LOKI:
            return 1;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_QUAD16_LOKI:
            return 2;
        case AL_FORMAT_QUAD32:
        case AL_FORMAT_51CHN32:
        case AL_FORMAT_61CHN32:
        case AL_FORMAT_71CHN32:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_STEREO_FLOAT32:
            return 4;
        case AL_FORMAT_MONO_DOUBLE_EXT:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 8;
        default:
            return 0;
    }
}

// Searches the live sources alone, so the name of a deleted source is unknown until zdalGenSources
// hands it out again. The caller holds the context's lock, since the list may change under another
// thread.
ALsource* ALsource_Find(ALCcontext_struct* ctx, std::uint32_t name) {
    for (ALsource* s : ctx->sources)
        if (s->name == name) return s;
    return nullptr;
}

void ALsource_LeavePlaying(ALCcontext_struct* ctx, ALsource* s) {
    // The early return is needed for the erase below: the search result is erased unchecked, which
    // is valid only while the flag is set exactly for the sources in the list.
    if (!s->inPlayingSet) return;
    s->inPlayingSet = false;
    auto& v = ctx->playing;
    v.erase(std::find(v.begin(), v.end(), s));
}

// Deleted sources are reused before new ones are made, the most recently deleted first. Since a
// reused source keeps its fields, the caller must set every value it depends on and not count on
// defaults.
void zdalGenSources(int count, std::uint32_t* names) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx || !names) return;
    ZdalLock lock(ctx->lock);
    for (int i = 0; i < count; ++i) {
        ALsource* s;
        if (!ctx->freeSources.empty()) {
            s = ctx->freeSources.back(); // keeps its old name and fields
            ctx->freeSources.pop_back();
        } else {
            s = new ALsource();
            s->name = ctx->nextSourceName++;
            // Room for a usual number of slaves, so that linking up to eight of them does not
            // allocate.
            s->syncSlaves.reserve(8);
        }
        ctx->sources.push_back(s);
        names[i] = s->name;
    }
}

// Unknown names are skipped. The objects go to freeSources instead of being destroyed, ready for
// the next zdalGenSources.
void zdalDeleteSources(int count, const std::uint32_t* names) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx || !names) return;
    ZdalLock lock(ctx->lock);
    int moved = 0;
    for (int i = 0; i < count && moved < count; ++i) {
        auto it =
            std::find_if(ctx->sources.begin(), ctx->sources.end(), [&](ALsource* s) { return s->name == names[i]; });
        if (it == ctx->sources.end()) continue;
        ALsource* s = *it;
        // A deleted source must not stay in the mixer's sets nor keep buffers counted.
        HaltSource(ctx, s);
        ctx->sources.erase(it);
        ctx->freeSources.push_back(s);
        ++moved;
    }
}

void zdalSourcePlay(std::uint32_t name) {
    zdalSourcePlayv(1, &name);
}
void zdalSourcePlayv(int count, const std::uint32_t* names) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    {
        // All names are started under one hold of the lock, so other code that takes the lock sees
        // the whole group started or none of it. The block ends before the device is woken, which
        // keeps that call outside the lock.
        ZdalLock lock(ctx->lock);
        for (int i = 0; i < count; ++i)
            if (ALsource* s = ALsource_Find(ctx, names[i])) StartSource(ctx, s);
    }
    // A paused output mixes again from its next period, the one the start is placed in.
    Device_Wake(ctx->device);
}

void zdalSourcePause(std::uint32_t name) {
    zdalSourcePausev(1, &name);
}
void zdalSourcePausev(int count, const std::uint32_t* names) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    for (int i = 0; i < count; ++i)
        if (ALsource* s = ALsource_Find(ctx, names[i])) PauseSource(ctx, s);
}

void zdalSourceStop(std::uint32_t name, std::uint8_t* flag) {
    zdalSourceStopv(1, &name, flag);
}
// The flags run parallel to the names. An entry stays untouched when its name is unknown or its
// source was not active, so the caller should fill the array beforehand.
void zdalSourceStopv(int count, const std::uint32_t* names, std::uint8_t* flags) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    for (int i = 0; i < count; ++i)
        if (ALsource* s = ALsource_Find(ctx, names[i])) StopSource(ctx, s, flags ? flags + i : nullptr);
}

void zdalSourceHalt(std::uint32_t name) {
    zdalSourceHaltv(1, &name);
}
void zdalSourceHaltv(int count, const std::uint32_t* names) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    for (int i = 0; i < count; ++i)
        if (ALsource* s = ALsource_Find(ctx, names[i])) HaltSource(ctx, s);
}

namespace {
// Throws away everything buffered and makes the source wait for data from the start. Unlike play
// and pause, which pass over unknown names, this raises an error for one.
void RewindSource(ALCcontext_struct* ctx, std::uint32_t name) {
    ZdalLock lock(ctx->lock);
    ALsource* s = ALsource_Find(ctx, name);
    if (!s) {
        zdalRaiseError(ctx, AL_INVALID_NAME);
        return;
    }
    // Chunks that are filled but not yet queued go back first; otherwise BufferNewData would queue
    // this old data after the rewind.
    if (s->feeder) s->feeder->RecycleFilledChunks();
    // Counting every queued buffer as processed makes the next call empty the queue, hand the
    // chunks back to the feeder and clear the current slot if it came from the queue. A buffer set
    // through AL_BUFFER alone stays current and plays again from frame 0.
    s->buffersProcessed = s->buffersQueued;
    ALsource_UnqueueProcessed(ctx, s);
    s->pos = 0;
    s->fraction = 0;
    // The former state is kept as the pending one, so a playing source plays on and a paused one
    // stays paused once data is there. A source already pending keeps the state it was waiting to
    // take.
    if (s->state != AL_PENDING_ZD) {
        ALsource_LeavePlaying(ctx, s);
        s->pendingState = s->state;
        s->state = AL_PENDING_ZD;
    }
}
} // namespace

void zdalSourceRewind(std::uint32_t name) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    RewindSource(ctx, name);
    // The rewound source waits for its data again, which the mixing gives it.
    Device_Wake(ctx->device);
}

// Buffers are appended in array order, and the first one becomes current if the source had none.
// This does not start the source or take it out of the pending state.
void zdalSourceQueueBuffers(std::uint32_t name, int count, const std::uint32_t* buffers) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    ALsource* s = ALsource_Find(ctx, name);
    if (!s) return;
    for (int i = 0; i < count; ++i) QueueOne(ctx, s, buffers[i]);
}

void zdalSourcef(std::uint32_t name, std::uint32_t param, float v) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    ALsource* s = ALsource_Find(ctx, name);
    if (!s) return;
    // Raises the error for a refused value and passes the verdict on, so that a bad value leaves
    // the old setting in place.
    auto check = [&](bool ok) {
        if (!ok) zdalRaiseError(ctx, AL_INVALID_VALUE);
        return ok;
    };
    // The largest finite float, so that infinity is refused along with NaN and negative values.
    constexpr float kInf = 3.4028235e38f;
    switch (param) {
        case AL_CONE_INNER_ANGLE:
            if (check(InRange(v, 0, 360))) s->coneInnerAngle = v;
            break;
        case AL_CONE_OUTER_ANGLE:
            if (check(InRange(v, 0, 360))) s->coneOuterAngle = v;
            break;
        case AL_PITCH:
            if (check(InRange(v, 0, kInf))) s->pitch = v;
            break;
        case AL_GAIN:
            // Sets the target only; the gain in use is the separate appliedGain, which
            // zdalGetSourcef reports. While a soft stop fades out, a valid new gain is dropped
            // without an error.
            if (check(InRange(v, 0, kInf)) && s->state != AL_STOPPING_ZD) s->targetGain = v;
            break;
        case AL_MIN_GAIN:
            if (check(InRange(v, 0, 1))) s->minGain = v;
            break;
        case AL_MAX_GAIN:
            if (check(InRange(v, 0, 1))) s->maxGain = v;
            break;
        case AL_REFERENCE_DISTANCE:
            if (check(InRange(v, 0, kInf))) s->referenceDistance = v;
            break;
        case AL_ROLLOFF_FACTOR:
            if (check(InRange(v, 0, kInf))) s->rolloffFactor = v;
            break;
        case AL_CONE_OUTER_GAIN:
            if (check(InRange(v, 0, 1))) s->coneOuterGain = v;
            break;
        case AL_MAX_DISTANCE:
            if (check(InRange(v, 0, kInf))) s->maxDistance = v;
            break;
        case AL_DOPPLER_FACTOR:
            if (check(InRange(v, 0, 1))) s->dopplerFactor = v;
            break;
        case AL_SEC_OFFSET:
            // Seeks within the current buffer, and does nothing when there is none. At 48000 Hz,
            // 1.5 seconds is frame 72000; a buffer of 60000 frames limits that to 60000. The
            // minimum is taken before the cast so that a huge time cannot overflow the 32-bit
            // position.
            if (check(InRange(v, 0, kInf)) && s->current) {
                const double f = std::trunc(static_cast<double>(s->current->frequency) * v);
                s->pos = static_cast<std::uint32_t>(std::min<double>(s->current->length, f));
            }
            break;
        case AL_SAMPLE_OFFSET:
            if (check(InRange(v, 0, kInf)) && s->current)
                s->pos = static_cast<std::uint32_t>(std::min<double>(s->current->length, std::trunc(v)));
            break;
        case AL_BYTE_OFFSET:
            check(InRange(v, 0, kInf));
            break;
        default:
            zdalRaiseError(ctx, AL_INVALID_ENUM);
            break;
    }
}

void zdalSourcei(std::uint32_t name, std::uint32_t param, std::uint32_t v) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    ALsource* s = ALsource_Find(ctx, name);
    if (!s) return;
    switch (param) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
        case AL_BUFFER_NOTIFY_ZD:
            if (v > 1) {
                zdalRaiseError(ctx, AL_INVALID_VALUE);
                break;
            }
            (param == AL_SOURCE_RELATIVE ? s->relative
             : param == AL_LOOPING       ? s->looping
                                         : s->notify) = static_cast<std::uint8_t>(v);
            break;
        case AL_BUFFER: {
            // The current buffer may be exchanged only on an idle source. A playing, paused,
            // pending or stopping one refuses it with an error.
            if (s->state != AL_INITIAL && s->state != AL_STOPPED) {
                zdalRaiseError(ctx, AL_INVALID_VALUE);
                break;
            }
            // Name 0 and an unknown name both end as no buffer, which empties the current slot
            // without raising an error.
            auto it = v == 0 ? ctx->buffers.end() : ctx->buffers.find(v);
            SetCurrent(s, it == ctx->buffers.end() ? nullptr : it->second);
            s->pos = 0;
            if (!s->current) s->buffersProcessed = 0;
            break;
        }
        case AL_SOURCE_TYPE:
            if (v != AL_STATIC && v != AL_STREAMING && v != AL_UNDETERMINED)
                zdalRaiseError(ctx, AL_INVALID_VALUE);
            else
                s->type = v;
            break;
        case AL_SYNC_MASTER_ZD: {
            ALsource* m = ALsource_Find(ctx, v);
            if (!m) {
                zdalRaiseError(ctx, AL_INVALID_VALUE);
                break;
            }
            // The old link goes first, so a source stands in at most one master's list. Both
            // directions must agree, because BufferNewData goes from a slave to its master and
            // from there through all the slaves.
            if (s->syncMaster) RemoveSlave(s->syncMaster, s);
            s->syncMaster = nullptr;
            // Naming the source as its own master is the way to end its synchronisation: the old
            // link is gone by now and no new one is made.
            if (m != s) {
                s->syncMaster = m;
                if (std::find(m->syncSlaves.begin(), m->syncSlaves.end(), s) == m->syncSlaves.end())
                    m->syncSlaves.push_back(s);
            }
            break;
        }
        case AL_DISTANCE_MODEL:
            s->distanceModel = static_cast<std::int32_t>(v);
            break;
        case AL_DIRECT_ZD:
            s->direct = v != 0;
            break;
        default:
            zdalRaiseError(ctx, AL_INVALID_ENUM);
            break;
    }
}

void zdalSource3f(std::uint32_t name, std::uint32_t param, float x, float y, float z) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    ALsource* s = ALsource_Find(ctx, name);
    if (!s) return;
    // The three vector settings differ only in where they are stored; any other parameter leaves
    // no target and raises the error below.
    float* target = param == AL_POSITION    ? s->position
                    : param == AL_DIRECTION ? s->direction
                    : param == AL_VELOCITY  ? s->velocity
                                            : nullptr;
    if (!target) {
        zdalRaiseError(ctx, AL_INVALID_ENUM);
        return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

// Sets a loop point of the current buffer, given in seconds. The points are stored in the buffer,
// not the source, so they hold for each source playing it, and zdalBufferSetData resets them: set
// them after the data.
void zdalSourced(std::uint32_t name, std::uint32_t param, double seconds) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    ALsource* s = ALsource_Find(ctx, name);
    if (!s) return;
    if (param != AL_LOOP_START_ZD && param != AL_LOOP_END_ZD) {
        zdalRaiseError(ctx, AL_INVALID_ENUM);
        return;
    }
    ALbuffer* b = s->current;
    if (!b) return;
    // A negative or NaN time counts as 0; a huge one as the end.
    double f = std::trunc(b->frequency * seconds);
    if (!(f > 0)) f = 0;
    // Limited before the cast, since converting a double beyond the 32-bit range is undefined.
    const std::uint32_t frames = static_cast<std::uint32_t>(std::min<double>(f, 4294967295.0));
    if (param == AL_LOOP_START_ZD) {
        const std::uint32_t end = b->loopEnd ? b->loopEnd : b->length;
        // The start is held at least one frame before the end: with the end at 1000, a request for
        // 5000 becomes 999. Because it is checked against the present end, moving a loop to a
        // later range needs the end set first.
        b->loopStart = std::min(end < 2 ? 0u : end - 1, frames);
    } else if (frames == 0) {
        // An end of 0 means the end of the buffer.
        b->loopEnd = b->length;
    } else {
        // The end is held at least one frame after the start and within the buffer. With length
        // 1000 and start 400, a request for 300 becomes 401 and one for 5000 becomes 1000.
        b->loopEnd = std::min(b->length, std::max(std::min(b->length, b->loopStart + 1), frames));
    }
}

// The pointer passes through void without a check, so it must be exactly an AudioBus pointer or a
// BufferQueue pointer to match the parameter. Replacing a feeder this way does not notify the old
// one; ALsource_DetachFeeder does that.
void zdalSourcePointer(std::uint32_t name, std::uint32_t param, void* pointer) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    ALsource* s = ALsource_Find(ctx, name);
    if (!s) {
        zdalRaiseError(ctx, AL_INVALID_NAME);
        return;
    }
    if (param == AL_BUS_ZD)
        s->bus = static_cast<AudioBus*>(pointer);
    else if (param == AL_FEEDER_ZD)
        s->feeder = static_cast<BufferQueue*>(pointer);
    else
        zdalRaiseError(ctx, AL_INVALID_ENUM);
}

// A start from the initial, stopped or paused state overwrites this mask with the context's start
// mask, so a mask of the source's own has to be set after the play call.
void zdalSourceSetListenerMask(std::uint32_t name, std::uint32_t mask) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    if (ALsource* s = ALsource_Find(ctx, name)) s->listenerMask = mask;
}

namespace {
// The source a getter reads, under the context's lock; null (the error raised) for an unknown
// name or a missing destination.
ALsource* SourceToRead(ALCcontext_struct* ctx, std::uint32_t name, const void* value) {
    ALsource* s = ALsource_Find(ctx, name);
    if (!s) {
        zdalRaiseError(ctx, AL_INVALID_NAME);
        return nullptr;
    }
    if (!value) {
        zdalRaiseError(ctx, AL_INVALID_VALUE);
        return nullptr;
    }
    return s;
}
} // namespace

// An unknown parameter raises an error and leaves the destination as it was, so the caller should
// give it a value beforehand.
void zdalGetSourcef(std::uint32_t name, std::uint32_t param, float* value) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    ALsource* s = SourceToRead(ctx, name, value);
    if (!s) return;
    switch (param) {
        case AL_CONE_INNER_ANGLE:
            *value = s->coneInnerAngle;
            break;
        case AL_CONE_OUTER_ANGLE:
            *value = s->coneOuterAngle;
            break;
        case AL_PITCH:
            *value = s->pitch;
            break;
        // Answers the gain in use, not the target set through zdalSourcef, so a gain set a moment
        // ago may not show yet.
        case AL_GAIN:
            *value = s->appliedGain;
            break;
        case AL_MIN_GAIN:
            *value = s->minGain;
            break;
        case AL_MAX_GAIN:
            *value = s->maxGain;
            break;
        case AL_REFERENCE_DISTANCE:
            *value = s->referenceDistance;
            break;
        case AL_ROLLOFF_FACTOR:
            *value = s->rolloffFactor;
            break;
        case AL_CONE_OUTER_GAIN:
            *value = s->coneOuterGain;
            break;
        case AL_MAX_DISTANCE:
            *value = s->maxDistance;
            break;
        case AL_DOPPLER_FACTOR:
            *value = s->dopplerFactor;
            break;
        case AL_SEC_OFFSET:
            *value = static_cast<float>(SecondsPosition(s));
            break;
        // Frames within the current buffer, not within the whole stream as the seconds offset can
        // be. It is 0 for a pending source, for which the seconds offset still answers a position.
        case AL_SAMPLE_OFFSET:
            *value = (s->state == AL_PLAYING || s->state == AL_PAUSED) ? static_cast<float>(s->pos) : 0.0f;
            break;
        case AL_BYTE_OFFSET:
            *value = 0.0f;
            break;
        default:
            zdalRaiseError(ctx, AL_INVALID_ENUM);
            break;
    }
}

void zdalGetSourcei(std::uint32_t name, std::uint32_t param, std::int32_t* value) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    ALsource* s = SourceToRead(ctx, name, value);
    if (!s) return;
    switch (param) {
        case AL_SOURCE_RELATIVE:
            *value = s->relative;
            break;
        case AL_CONE_INNER_ANGLE:
            *value = static_cast<std::int32_t>(s->coneInnerAngle);
            break;
        case AL_CONE_OUTER_ANGLE:
            *value = static_cast<std::int32_t>(s->coneOuterAngle);
            break;
        case AL_LOOPING:
            *value = s->looping;
            break;
        // Tells only whether there is a current buffer, 1 or 0; it does not give the buffer's
        // name.
        case AL_BUFFER:
            *value = s->current ? 1 : 0;
            break;
        case AL_SOURCE_STATE:
            *value = static_cast<std::int32_t>(s->state);
            break;
        case AL_BUFFERS_QUEUED:
            *value = s->buffersQueued;
            break;
        case AL_BUFFERS_PROCESSED:
            *value = s->buffersProcessed;
            break;
        // Has a meaning only while the source state is pending; ALsource_Resume sets it back to 0.
        case AL_PENDING_STATE_ZD:
            *value = static_cast<std::int32_t>(s->pendingState);
            break;
        case AL_REFERENCE_DISTANCE:
            *value = static_cast<std::int32_t>(s->referenceDistance);
            break;
        case AL_ROLLOFF_FACTOR:
            *value = static_cast<std::int32_t>(s->rolloffFactor);
            break;
        // Limited to the largest float below 2 to the power of 31, because a maximum distance can
        // be as large as a float allows and would not fit the integer.
        case AL_MAX_DISTANCE:
            *value = static_cast<std::int32_t>(std::min(s->maxDistance, 2147483520.0f));
            break;
        case AL_SEC_OFFSET:
            *value = static_cast<std::int32_t>(SecondsPosition(s));
            break;
        case AL_SAMPLE_OFFSET:
            *value = (s->state == AL_PLAYING || s->state == AL_PAUSED) ? static_cast<std::int32_t>(s->pos) : 0;
            break;
        case AL_BYTE_OFFSET:
            *value = 0;
            break;
        case AL_SOURCE_TYPE:
            *value = static_cast<std::int32_t>(s->type);
            break;
        case AL_SYNC_MASTER_ZD:
            *value = s->syncMaster ? static_cast<std::int32_t>(s->syncMaster->name) : -1;
            break;
        case AL_BUFFER_NOTIFY_ZD:
            *value = s->notify;
            break;
        case AL_DOPPLER_FACTOR:
            *value = static_cast<std::int32_t>(s->dopplerFactor);
            break;
        case AL_DISTANCE_MODEL:
            *value = s->distanceModel;
            break;
        default:
            zdalRaiseError(ctx, AL_INVALID_ENUM);
            break;
    }
}

// Accepts 0 for no attenuation, or a value in the range between the two named models, which
// therefore have to stay numbered without gaps. A refused value leaves the present model in force.
void zdalDistanceModel(std::int32_t model) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    if (model == 0 || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_FADE_ZD))
        ctx->distanceModel = model;
    else
        zdalRaiseError(ctx, AL_INVALID_VALUE);
}

std::uint32_t zdalGetError() {
    // Reads and clears in one atomic step, so an error raised by another thread meanwhile is
    // either returned now or kept for the next call. The context's own error field is not cleared.
    return g_errorMirror.exchange(0, std::memory_order_relaxed);
}

const char* zdalGetErrorName(int code) {
    switch (code) {
        case 0:
            return "No error";
        case 0xA001:
            return "Invalid name";
        case 0xA002:
            return "Invalid enum";
        case 0xA003:
            return "Invalid value";
        case 0xA004:
            return "Invalid operation";
        case 0xA005:
            return "Out of memory";
        default:
            return "Unknown error";
    }
}

// Buffer names count upwards and are not taken over from deleted buffers, unlike source names. A
// new buffer has no data until zdalBufferData or a feeder's chunk fills it.
void zdalGenBuffers(int count, std::uint32_t* names) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx || !names) return;
    ZdalLock lock(ctx->lock);
    for (int i = 0; i < count; ++i) {
        auto* b = new ALbuffer();
        b->name = ctx->nextBufferName++;
        ctx->buffers.emplace(b->name, b);
        names[i] = b->name;
    }
}

// Takes the buffer off every source's queue and out of every current slot, so that no source is
// left pointing at a deleted buffer.
static void DetachBuffer(ALCcontext_struct* ctx, ALbuffer* b) {
    for (ALsource* s : ctx->sources) {
        bool touched = false;
        for (ALbuffer* q = s->queueHead; q;) {
            // Read before the unlinking below, which clears the buffer's own links.
            ALbuffer* next = q->queueNext;
            if (q == b) {
                (q->queuePrev ? q->queuePrev->queueNext : s->queueHead) = q->queueNext;
                (q->queueNext ? q->queueNext->queuePrev : s->queueTail) = q->queuePrev;
                q->queueNext = q->queuePrev = nullptr;
                --s->buffersQueued;
                // Keeps the processed count from exceeding what is left in the queue.
                s->buffersProcessed = std::min(s->buffersProcessed, s->buffersQueued);
                touched = true;
            }
            q = next;
        }
        if (s->current == b) {
            // A source that had the buffer in its queue goes on with the queue's first remaining
            // buffer; one that had it only as current is left with none. Either way it begins at
            // frame 0.
            s->current = touched ? s->queueHead : nullptr;
            s->pos = 0;
            s->fraction = 0;
            // A playing source left without data is suspended, not stopped: it waits as pending
            // and plays on when BufferNewData finds a buffer again.
            if (!s->current && s->state == AL_PLAYING) ALsource_Suspend(ctx, s);
        }
    }
    b->useCount = 0;
}

void zdalDeleteBuffers(int count, const std::uint32_t* names) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx || !names) return;
    ZdalLock lock(ctx->lock);
    for (int i = 0; i < count; ++i) {
        auto it = ctx->buffers.find(names[i]);
        if (it == ctx->buffers.end()) continue;
        ALbuffer* b = it->second;
        // The count covers queue places and current slots, so at 0 the walk over all sources can
        // be skipped.
        if (b->useCount > 0) DetachBuffer(ctx, b);
        // Must happen before the record is deleted, as it holds the pointer. Data that is not
        // owned stays with its supplier.
        if (b->ownsData) Zdal_Free(const_cast<void*>(b->data));
        ctx->buffers.erase(it);
        delete b;
    }
}

bool zdalIsBuffer(std::uint32_t name) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx || name == 0) return false;
    ZdalLock lock(ctx->lock);
    return ctx->buffers.count(name) != 0;
}

// True while a source has the buffer queued or current, even if that source is paused or has
// finished with it but not yet unqueued it.
bool zdalBufferInUse(std::uint32_t name) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return false;
    ZdalLock lock(ctx->lock);
    auto it = ctx->buffers.find(name);
    return it != ctx->buffers.end() && it->second->useCount > 0;
}

// The lock covers just the lookup. The returned pointer is valid until the buffer is deleted or
// its context destroyed, so the caller must rule that out while using it.
ALbuffer* zdalFindBuffer(std::uint32_t name) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return nullptr;
    ZdalLock lock(ctx->lock);
    auto it = ctx->buffers.find(name);
    return it == ctx->buffers.end() ? nullptr : it->second;
}

// Stores the pointer without copying the samples, so they must stay in place for as long as the
// buffer may play. It takes no lock itself; both callers in this layer work on a context's
// buffers. Refused data leaves the buffer unchanged.
std::uint32_t zdalBufferSetData(ALbuffer* b, const void* data, std::int64_t size, std::uint32_t frequency,
                                std::uint32_t format) {
    const std::int64_t frame = static_cast<std::int64_t>(zdalFormatChannels(format)) * zdalFormatBytes(format);
    // An unknown format gives a frame size of 0 and is caught by the first test, before the
    // remainder would divide by it. Data must be whole frames: for 16-bit stereo, 176400 bytes are
    // 44100 frames, while 176402 bytes are refused.
    if (frame <= 0 || size % frame != 0 || size > 0xFFFFFFFFll) return AL_INVALID_VALUE;
    b->data = data;
    b->size = static_cast<std::uint32_t>(size);
    b->format = format;
    b->frequency = frequency;
    b->length = static_cast<std::uint32_t>(size / frame);
    // New data loops as a whole until zdalSourced sets other points.
    b->loopStart = 0;
    b->loopEnd = b->length;
    return 0;
}

void zdalBufferData(std::uint32_t name, std::uint32_t format, const void* data, std::int64_t size,
                    std::uint32_t frequency) {
    ALCcontext_struct* ctx = g_current;
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    auto it = name == 0 ? ctx->buffers.end() : ctx->buffers.find(name);
    if (it == ctx->buffers.end() || size <= 0) {
        zdalRaiseError(ctx, AL_INVALID_VALUE);
        return;
    }
    // Data given directly may be mono or stereo only, although the format tables know more
    // layouts. Chunks from a feeder go to zdalBufferSetData without passing this check.
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE_EXT:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            break;
        default:
            zdalRaiseError(ctx, AL_INVALID_ENUM);
            return;
    }
    if (std::uint32_t e = zdalBufferSetData(it->second, data, size, frequency, format)) zdalRaiseError(ctx, e);
}

void zdalBufferName(std::uint32_t name, const char* assetName) {
    if (ALbuffer* b = zdalFindBuffer(name)) b->assetName = assetName ? assetName : "";
}

// From here on zdalDeleteBuffers and the context's destructor free the samples with Zdal_Free, so
// they must come from the matching allocator and must not be freed elsewhere.
void zdalBufferOwnData(std::uint32_t name) {
    if (ALbuffer* b = zdalFindBuffer(name)) b->ownsData = 1;
}

// Removes as many buffers from the head as are counted processed: with 3 queued and 2 processed, 1
// stays queued and 0 processed. The count must thus refer to the oldest buffers of the queue.
void ALsource_UnqueueProcessed(ALCcontext_struct* ctx, ALsource* s) {
    while (s->buffersProcessed > 0 && s->queueHead) {
        ALbuffer* b = s->queueHead;
        s->queueHead = b->queueNext;
        if (s->queueHead)
            s->queueHead->queuePrev = nullptr;
        else
            s->queueTail = nullptr;
        b->queueNext = b->queuePrev = nullptr;
        --b->useCount;
        // Drops the second share of the use count if the buffer was also current, so a buffer used
        // by this source alone ends at 0.
        if (s->current == b) SetCurrent(s, nullptr);
        --s->buffersQueued;
        --s->buffersProcessed;
        // The feeder may refill the chunk once it has it back, so this comes after the buffer has
        // left the queue and the current slot.
        if (s->feeder) s->feeder->ReturnChunkByBuffer(b->name);
        if (s->notify) ctx->notifications[s->name].push_back(b->name);
    }
    // Without queued buffers a leftover count would wrongly remove the next ones to be queued.
    if (!s->queueHead) s->buffersProcessed = 0;
}

// Takes a playing or paused source into the pending state and remembers which it was. Other states
// are left alone, so suspending twice does not overwrite the remembered state.
void ALsource_Suspend(ALCcontext_struct* ctx, ALsource* s) {
    if (s->state == AL_PLAYING) ALsource_LeavePlaying(ctx, s);
    if (s->state == AL_PLAYING || s->state == AL_PAUSED) {
        s->pendingState = s->state;
        s->state = AL_PENDING_ZD;
    }
}

// Undoes ALsource_Suspend and also completes a start made by StartSource. Only a source that is to
// play enters the playing set; one paused while waiting simply becomes paused.
void ALsource_Resume(ALCcontext_struct* ctx, ALsource* s) {
    if (s->state != AL_PENDING_ZD) return;
    s->state = s->pendingState;
    s->pendingState = 0;
    if (s->state == AL_PLAYING) JoinPlaying(ctx, s);
}

void ALsource_Unlink(ALsource* master, ALsource* s) {
    RemoveSlave(master, s);
}

// The flag tells the queue that its source is gone. It has to be set first, since the source's
// pointer is the way to reach the queue; the queue itself is not deleted here.
void ALsource_DetachFeeder(ALsource* s) {
    if (!s->feeder) return;
    s->feeder->SetQueueFlags(kQueueSourceReleased);
    s->feeder = nullptr;
}

// Turns the feeder's filled chunks into queued buffers, then decides whether the source, or its
// whole sync group, can run or must wait. This is where a started or rewound source leaves the
// pending state.
void BufferNewData(ALCcontext_struct* ctx, ALsource* s) {
    if (s->feeder) {
        while (PcmChunk* chunk = s->feeder->TakeFilledChunk()) {
            auto it = ctx->buffers.find(static_cast<std::uint32_t>(chunk->bufferName));
            // Stays in force when the chunk names a buffer that no longer exists; otherwise the
            // result of setting the data replaces it.
            std::uint32_t e = AL_INVALID_VALUE;
            if (it != ctx->buffers.end()) {
                e = zdalBufferSetData(it->second, chunk->data, chunk->written, chunk->rate,
                                      static_cast<std::uint32_t>(chunk->format));
                if (e == 0) it->second->markers = &chunk->markers;
            }
            if (e != 0) {
                zdalRaiseError(ctx, e);
                ZDAL_CHECK("Buffering data");
                // A refused chunk goes straight back to the feeder, as no buffer will bring it
                // back through ALsource_UnqueueProcessed. The loop then goes on with the next
                // chunk.
                s->feeder->ReturnChunk(chunk);
                continue;
            }
            // The queued buffer points at the chunk's samples and markers, so the chunk stays out
            // of the feeder's hands until the buffer is unqueued. The first buffer queued on an
            // empty source also becomes current, which the checks below look for.
            QueueOne(ctx, s, it->second->name);
            ZDAL_CHECK("Queueing buffer");
        }
    }
    // A sync group runs together or not at all: if one of two slaves has no current buffer, the
    // master and both slaves are suspended, and all three resume when its data arrives. Members
    // already running are not changed by a resume.
    auto gate = [&](ALsource* m) {
        bool ready = m->current != nullptr;
        for (ALsource* slave : m->syncSlaves) ready = ready && slave->current != nullptr;
        if (ready) {
            ALsource_Resume(ctx, m);
            for (ALsource* slave : m->syncSlaves) ALsource_Resume(ctx, slave);
        } else {
            ALsource_Suspend(ctx, m);
            for (ALsource* slave : m->syncSlaves) ALsource_Suspend(ctx, slave);
        }
    };
    if (s->syncMaster) {
        gate(s->syncMaster);
    } else if (!s->syncSlaves.empty()) {
        gate(s);
    } else if (s->state == AL_PENDING_ZD) {
        // A source outside any group plays as soon as it has a buffer. Without one it goes on
        // waiting, unless its feeder reports that the stream or the decoder has ended; then it is
        // reset, as it would otherwise stay pending for good.
        if (s->current)
            ALsource_Resume(ctx, s);
        else if (s->feeder && (s->feeder->QueueFlags() & (kQueueStreamEnded | kQueueDecoderFinished)))
            ResetStoppedSource(ctx, s);
    }
}

// ---------------------------------------------------------------------------------------------
// The listener

namespace {
std::unique_ptr<AudioListener> g_listener;
} // namespace

// Null before AudioListener_Create and after AudioListener_Delete. The listener remains owned
// here, so callers must not delete it or keep the pointer beyond the deletion.
AudioListener* AudioListener_Get() {
    return g_listener.get();
}
void AudioListener_Create() {
    // A second call keeps the existing listener and its values.
    if (!g_listener) g_listener = std::make_unique<AudioListener>();
}
void AudioListener_Delete() {
    g_listener.reset();
}

// Only stores the values, as the velocity and orientation setters do; they reach the context with
// the next Update.
void AudioListener::SetPosition(float x, float y, float z) {
    position_[0] = x, position_[1] = y, position_[2] = z;
}
void AudioListener::SetVelocity(float x, float y, float z) {
    velocity_[0] = x, velocity_[1] = y, velocity_[2] = z;
}
// Takes six floats, the forward vector first and then the up vector, in the order that
// AL_ORIENTATION expects.
void AudioListener::SetOrientation(const float atThenUp[6]) {
    std::memcpy(orientation_, atThenUp, sizeof orientation_);
}
// The gain is passed on at once, unlike the other settings, and Update does not send it again.
void AudioListener::SetGain(float gain) {
    gain_ = gain;
    SetListenerGain(AL_GAIN, gain);
    ZDAL_CHECK("Setting listener gain");
}
// Fills twelve floats: position in 0 to 2, velocity in 3 to 5, and orientation in 6 to 11, forward
// before up. The gain is not among them.
void AudioListener::GetData(float twelve[12]) const {
    std::memcpy(twelve, position_, sizeof position_);
    std::memcpy(twelve + 3, velocity_, sizeof velocity_);
    std::memcpy(twelve + 6, orientation_, sizeof orientation_);
}
void AudioListener::Update() {
    // Without a context nothing is sent, but the stored values remain and go out with the first
    // Update that finds one.
    if (!zdalGetCurrentContext()) return;
    SetListenerVector(AL_POSITION, position_[0], position_[1], position_[2]);
    ZDAL_CHECK("Setting listener position");
    SetListenerVector(AL_VELOCITY, velocity_[0], velocity_[1], velocity_[2]);
    ZDAL_CHECK("Setting listener velocity");
    SetListenerValues(AL_ORIENTATION, orientation_);
    ZDAL_CHECK("Setting listener orientation");
}
