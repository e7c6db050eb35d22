// Emitters of the audio engine, the listener's setters and the falloff model.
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
// Emitters, the listener and the falloff model

namespace {
// The live voices that play on the emitter.
template <typename Fn> void ForEmitterVoices(std::int32_t id, Fn&& fn) {
    // Matching the id alone is not enough: Create hands freed ids out again, and a voice that is
    // no longer live may still carry one. The callback must not add or remove voices, since that
    // would upset the loop.
    for (auto& v : T().voices)
        if (v->emitter == id && Live(*v)) fn(v.get());
}

// Shared body of the single-value getters. T is the output type here and hides the T() state
// accessor used elsewhere.
template <typename T, typename Get> int ReadEmitter(std::int32_t id, T* out, Get&& get) {
    // The pointer is tested before the id, so a null pointer with an unknown id reports the null
    // argument. On either failure nothing is written.
    if (!out) return NullArgument();
    const EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    *out = get(*e);
    return kZdalOk;
}
} // namespace

int ZDAL_EmitterCreate(std::int32_t* id) {
    if (!id) return NullArgument();
    // An id is an index into this list, so freed records stay in place and are reused, lowest
    // first. With 0, 1 and 2 in use and 1 freed, the next call returns 1 and the one after it 3.
    auto& list = T().emitters;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i]->e.active) {
            AudioEmitter_Init(&list[i]->e, T().globalMask);
            // A reused record may still have a gain ramp from its previous use, so that is
            // cancelled before the gain starts again at 1. The new record further down has no
            // earlier ramp to cancel.
            GainRamp_Cancel(&list[i]->gain);
            GainRamp_Init(&list[i]->gain, 1.0f);
            list[i]->e.active = 1;
            *id = static_cast<std::int32_t>(i);
            return kZdalOk;
        }
    // The list holds pointers, so growing it does not move the records, and addresses such as the
    // one given to the bus mixer stay valid.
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
    // The voices stop before the slot is released; otherwise they would carry an id that Create
    // could give to a new emitter.
    for (auto& v : T().voices)
        if (v->emitter == id && Live(*v)) StopNoise(*v, true);
    // Without a mixer there is no bus to leave, and freeing still succeeds.
    if (AudioBusMixer* m = AudioBusMixer_Get()) m->MoveEmitterToMain(&e->e);
    // Comes last, because from here on Create may take the slot again.
    e->e.active = 0;
    return kZdalOk;
}

int ZDAL_EmitterSetPosition(std::int32_t id, double x, double y, double z) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    // Only the record is written; unlike the pitch, mask, falloff and gain setters, this one sends
    // nothing to the sources itself. The doubles are narrowed to float.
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
    // All three pointers are required, and they are tested before the first write, so a failed
    // call leaves no partly filled vector.
    if (!x || !y || !z) return NullArgument();
    *x = v[0];
    *y = v[1];
    *z = v[2];
    return kZdalOk;
}
} // namespace

int ZDAL_EmitterGetPosition(std::int32_t id, float* x, float* y, float* z) {
    EmitterRecord* e = FindEmitter(id);
    // The id is checked before the pointers, the reverse of ReadEmitter: an unknown id with null
    // pointers reports the missing emitter.
    return e ? CopyVector(e->e.position, x, y, z) : NoEmitter();
}

int ZDAL_EmitterGetVelocity(std::int32_t id, float* x, float* y, float* z) {
    EmitterRecord* e = FindEmitter(id);
    return e ? CopyVector(e->e.velocity, x, y, z) : NoEmitter();
}

int ZDAL_EmitterSetPitch(std::int32_t id, double pitch) {
    EmitterRecord* e = FindEmitter(id);
    if (!e) return NoEmitter();
    // DBL_MIN, about 2.2e-308, is far below the smallest float, so the cast yields 0. Zero,
    // negative and NaN pitches all end up there, NaN because its comparison is false.
    e->e.pitch = static_cast<float>(pitch >= DBL_MIN ? pitch : DBL_MIN); // such a value reads back as 0
    ForEmitterVoices(id, [&](AudioNoise* v) {
        // Each source gets the effective pitch of its own voice, not the bare emitter pitch, and
        // it is computed after the record holds the new value.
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
        // The voice's own copy is overwritten along with the source's mask, so the two agree and a
        // different mask the voice had before is lost.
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
    // The live sources get all three values, also those that did not change. Each call has its own
    // check, so an error message names the property it belongs to.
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
    // Negative or NaN gains become 0 and negative times become 0: a gain of -0.5 over -20 ms is a
    // ramp to 0 in 0 ms.
    GainRamp_Set(&e->gain, gain > 0 ? static_cast<float>(gain) : 0.0f, std::max(ms, 0), Now());
    ForEmitterVoices(id, [&](AudioNoise* v) {
        // Sends the effective gain as it stands right after the ramp is set, computed separately
        // for each voice.
        zdalSourcef(SourceOf(*v), AL_GAIN, EffectiveGain(*v));
        ZDAL_CHECK("Setting source gain");
    });
    return kZdalOk;
}

int ZDAL_EmitterGetGain(std::int32_t id, float* gain) {
    // Reads the ramp's current value, which can differ from the gain last asked for.
    return ReadEmitter(id, gain, [](const EmitterRecord& e) { return e.gain.current; });
}

int ZDAL_EmitterSetBus(std::int32_t id, std::uint32_t bus) {
    // Mixer, bus and emitter are all looked up before anything moves, so a failed call leaves the
    // emitter on its bus. If both ids are unknown, the bus is the one reported.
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
    // An emitter without a bus is reported as an error and the output stays unwritten, so callers
    // must look at the result before using the id.
    if (!e->e.bus) return ZDAL_SetLastError(kZdalNoSuchHandle, "Handle did not map to an existing audio bus\n");
    *bus = e->e.bus->id;
    return kZdalOk;
}

int ZDAL_ListenerSetPosition(int index, double x, double y, double z) {
    if (!AudioListener_Get())
        return ZDAL_SetLastError(kZdalNotInitialised, "Audio listener has not been initialised\n");
    // There is a single listener, so 0 is the one valid index. Its existence is tested first, so a
    // bad index before initialisation reports the missing listener.
    if (index != 0) return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio listener\n");
    AudioListener_Get()->SetPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return kZdalOk;
}

int ZDAL_ListenerSetGain(int index, float gain) {
    if (!AudioListener_Get())
        return ZDAL_SetLastError(kZdalNotInitialised, "Audio listener has not been initialised\n");
    if (index != 0) return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio listener\n");
    // Negative and NaN gains become 0; there is no upper limit here.
    AudioListener_Get()->SetGain(gain > 0 ? gain : 0.0f);
    return kZdalOk;
}

int ZDAL_EngineSetFalloffModel(int model) {
    // Accepts 0 to 8. A rejected value changes neither the device's model nor the stored one.
    if (model < 0 || model > 8)
        return ZDAL_SetLastError(kZdalOutOfRange, "Value does not map to an audio falloff model\n");
    zdalDistanceModel(DistanceCode(model));
    ZDAL_CHECK("Setting distance model");
    // Keeps the caller's number from 0 to 8, not the code that DistanceCode made from it for the
    // library.
    T().falloffModel = model;
    return kZdalOk;
}
