// Queries of sounds and voices, the listener's getters and the global listener mask, and the
// emitter and bus listings of the debug records.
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
// Queries of sounds and voices, the listener's getters and the global listener mask

int ZDAL_AudioGetCount(int* count) {
    if (!count) return NullArgument();
    const Tables& t = T();
    // Counts the same slots that ZDAL_AudioGetList writes out: assets that exist and are no
    // placeholders, and each filled slot of the three other tables. The two loops must keep the
    // same conditions, because a caller sizes the list's buffer by this count.
    int n = 0;
    for (const auto& a : t.assets) n += a && !a->placeholder;
    for (const auto* table : {&t.bufferSounds, &t.queues, &t.streams})
        for (const auto& s : *table) n += s != nullptr;
    *count = n;
    return kZdalOk;
}

// Writes without a bound and reports no length, so the caller passes room for as many ids as
// ZDAL_AudioGetCount gives. Assets are listed by their plain index, the sounds of the other tables
// by base plus index, which is the form ZDAL_FindSound takes apart again.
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

// Success with a null name means the sound exists but is not streamed or has no file. The pointer
// leads into the sound's own string, so it holds no longer than the sound does.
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
    // Ids from kZdalFirstVoiceId up are voices and go through FindVoice, which passes over a voice
    // that is fading out, so such an id yields NoVoice.
    std::int32_t soundId = id;
    if (id >= kZdalFirstVoiceId) {
        const AudioNoise* v = FindVoice(id);
        if (!v) return NoVoice();
        soundId = v->soundId;
    }
    *sound = ZDAL_FindSound(soundId);
    // A live voice whose sound has gone gets an error of its own, so the caller can tell it from a
    // wrong sound id.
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
    // A sound id is refused without a search of the voices, since it lies below the first voice
    // id.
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
    // The name table is indexed by the sound id itself. An id outside it, or one with an empty
    // name, gives a null name and still kZdalOk, so success here does not prove that the sound
    // exists.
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
    // The mask is kept in the voice as well as set on the source, because ConfigureSource and
    // ZDAL_AudioResumeAll read it from the voice when they set the start mask.
    v->listenerMask = mask;
    zdalSourceSetListenerMask(SourceOf(*v), mask);
    ZDAL_CHECK("Setting source listener mask");
    return kZdalOk;
}

int ZDAL_AudioGetListenerMask(std::int32_t id, std::uint32_t* mask) {
    if (!mask) return NullArgument();
    // For an id below the voice range the call succeeds and leaves *mask untouched, so the caller
    // should give it a value beforehand.
    if (id < kZdalFirstVoiceId) return kZdalOk;
    const AudioNoise* v = FindVoice(id);
    if (!v) return NoVoice();
    *mask = v->listenerMask;
    return kZdalOk;
}

namespace {
// Shared check of the listener calls. The missing listener is reported before a wrong index, and
// index 0 is the one index accepted, in line with the count of 1 from ZDAL_ListenerGetCount.
int ListenerRefusal(int index) {
    if (!AudioListener_Get())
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
    // The answer is fixed, so this works before the listener has been set up; hence the index is
    // checked here and not through ListenerRefusal. Index 0 gives the mask 1u << 0, which is 1.
    if (index != 0) return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio listener\n");
    *info = ZdalListenerInfo{"default", 1u << index, index};
    return kZdalOk;
}

int ZDAL_ListenerGetData(int index, float* twelve) {
    if (!twelve) return NullArgument();
    if (const int code = ListenerRefusal(index); code != kZdalOk) return code;
    AudioListener_Get()->GetData(twelve);
    return kZdalOk;
}

int ZDAL_ListenerSetVelocity(int index, double x, double y, double z) {
    if (const int code = ListenerRefusal(index); code != kZdalOk) return code;
    AudioListener_Get()->SetVelocity(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return kZdalOk;
}

int ZDAL_ListenerSetOrientation(int index, double atX, double atY, double atZ, double upX, double upY, double upZ) {
    if (const int code = ListenerRefusal(index); code != kZdalOk) return code;
    // The order is the "at" vector and then the "up" vector, each narrowed from double to float.
    const float values[6] = {static_cast<float>(atX), static_cast<float>(atY), static_cast<float>(atZ),
                             static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    AudioListener_Get()->SetOrientation(values);
    return kZdalOk;
}

int ZDAL_ListenerGetGain(int index, float* gain) {
    if (!gain) return NullArgument();
    if (const int code = ListenerRefusal(index); code != kZdalOk) return code;
    *gain = AudioListener_Get()->GetGain();
    return kZdalOk;
}

int ZDAL_ListenerSetGlobalMask(std::uint32_t mask) {
    // Stored in the tables and not sent to any source here. Voices_Stop puts fresh tables in
    // place, so the mask goes back to its default then.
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
    // With four slots holding an active emitter, nothing, an inactive emitter and nothing, the
    // results are last 2, size 4 and active 1. The value of last stays -1 when no slot is filled.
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

// Reports no count and checks no bound. The active count from ZDAL_EngineGetNumEmitters is an
// upper limit for the room that ids needs, since inactive emitters are skipped here too.
int ZDAL_BusGetEmitterIds(std::uint32_t bus, std::int32_t* ids) {
    if (!ids) return NullArgument();
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return ZDAL_SetLastError(kZdalNotInitialised, "Audio mixer has not been initialised\n");
    // The handle is turned into the bus object once, and emitters are then matched by pointer, not
    // by handle.
    const AudioBus* b = m->FindBus(bus);
    if (!b) return ZDAL_SetLastError(kZdalNoSuchHandle, "Handle did not map to an existing audio bus\n");
    const auto& list = T().emitters;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->e.active && list[i]->e.bus == b) *ids++ = static_cast<std::int32_t>(i);
    return kZdalOk;
}
