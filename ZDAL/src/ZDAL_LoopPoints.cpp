// Loop points of sounds and voices: loop start and end within a sound, and a voice's looping.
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
// Loop points

namespace {

// Without a task manager the message is dropped. The voice's own fields are set before this is
// called, so the getters report the new value either way.
void PostToTask(const AudioNoise& v, VoiceMessage m) {
    if (DecodingTaskManager* manager = EngineCore_TaskManager()) manager->PostMessage(v.voiceId, m);
}

// A sound that can no longer be found counts as 0 seconds long, so a limit taken from it clips
// loop points to 0.
double DurationOf(const AudioNoise& v) {
    const AudioSound* s = ZDAL_FindSound(v.soundId);
    return s ? s->duration : 0.0;
}

// Raises a negative start to 0, otherwise lowers it to the loop end. With a loop end of 4, a start
// of 6 becomes 4; with no loop end and a 10-second sound, 12 becomes 10.
void VoiceSetLoopStart(AudioNoise& v, double x) {
    if (!Live(v)) return;
    double a = std::max(x, 0.0);
    if (a != x) {
        ZDAL_Log(kZdalLogWarning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, x);
    } else {
        // A loop end of 0 means none is set, and the sound's duration is the limit instead.
        const double b = v.loopEnd > 0 ? v.loopEnd : DurationOf(v);
        a = std::min(b, a);
        if (a != x)
            ZDAL_Log(kZdalLogWarning,
                     "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", x,
                     a, b);
    }
    v.loopStart = a;
    // A decoded voice gets its loop points through the decoding task. The others have them set
    // directly on the source.
    if (v.decoded) {
        PostToTask(v, VoiceMessage{kVoiceMessageLoopStart, a, false});
    } else {
        zdalSourced(SourceOf(v), AL_LOOP_START_ZD, a);
        ZDAL_CHECK("Setting source loop start");
    }
}

void VoiceSetLoopEnd(AudioNoise& v, double x) {
    if (!Live(v)) return;
    // Zero or less takes the end away, so it is compared with 0 and not with the loop start. With
    // a start of 2, an end of 0 stays 0, while an end of 1 is raised to 2.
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
    // Clips the value against the asset's own loop points, stores it, then passes the clipped
    // value on. Queues and sounds without a positive duration are refused before anything changes.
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
            // The same limit as for a voice: the loop end if one is set, else the whole duration.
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
        // As for a voice, an end of 0 or less is let through as 0 and does not get raised to the
        // loop start.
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
    // Each voice clips the value again, because its loop end may have been set apart from the
    // asset's. Voices that are stopping keep their old points.
    for (auto& v : T().voices)
        if (v->active && !v->stopping && v->soundId == id) {
            if (start)
                VoiceSetLoopStart(*v, value);
            else
                VoiceSetLoopEnd(*v, value);
        }
    return kZdalOk;
}

// Ids below kZdalFirstVoiceId name assets, the rest voices. Setting a point on an asset also
// changes its active voices; setting it on a voice leaves the asset and its other voices alone.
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
    // A voice that is found but not Live reads as 0.0 and gives no error.
    return ReadSoundOrVoice(
        id, out, [&](const AudioSound& s) { return start ? s.loopStart : s.loopEnd; },
        [&](const AudioNoise& v) { return Live(v) ? (start ? v.loopStart : v.loopEnd) : 0.0; });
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
    // Looping on or off belongs to a voice alone, so an asset's id is answered like an unknown
    // voice.
    AudioNoise* v = voiceId >= kZdalFirstVoiceId ? FindVoice(voiceId) : nullptr;
    if (!v) return NoVoice();
    const AudioSound* s = ZDAL_FindSound(v->soundId);
    if (!s) return ZDAL_SetLastError(kZdalFailed, "Sound instance did not map to a valid audio asset\n");
    if (s->isQueue) return ZDAL_SetLastError(kZdalNoSuchHandle, "Audio queues do not support looping operations\n");
    // Too late to matter for a voice that is not Live: the call succeeds and changes nothing.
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
    // Checked before the voice is looked up. When the voice is not found, the caller's variable is
    // left as it was.
    if (!looping) return NullArgument();
    AudioNoise* v = voiceId >= kZdalFirstVoiceId ? FindVoice(voiceId) : nullptr;
    if (!v) return NoVoice();
    *looping = Live(*v) && v->looping;
    return kZdalOk;
}
