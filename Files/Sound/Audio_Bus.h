// The script side of audio routing: buses and effects as garbage-collected structs. A bus struct
// stands for one engine bus (its bypass flag, its gain and eight effect slots); an effect struct
// holds the parameter values of one effect type and makes an engine effect for every bus slot it
// is put into, so that a later change of a member reaches each of them. The sequence player's
// audio and audio-effect tracks use the same objects through the functions below.
#pragma once

#include "Files/Code/ZDObjectBase.h"

#include <cstdint>
#include <vector>

// One row of a parameter table; a parameter's index is its row number.
struct AudioParamDesc {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool whole; // floored after clamping
};

enum AudioEffectType {
    kAudioEffectBitcrusher = 0,
    kAudioEffectDelay = 1,
    kAudioEffectGain = 2,
    kAudioEffectHPF2 = 3,
    kAudioEffectLPF2 = 4,
    kAudioEffectReverb1 = 5,
    kAudioEffectTremolo = 6,
    kAudioEffectPeakEQ = 7,
    kAudioEffectHiShelf = 8,
    kAudioEffectLoShelf = 9,
    kAudioEffectEQ = 10,
    kAudioEffectCompressor = 11,
    kAudioEffectTypeCount = 12,
};

// A parameter's clamp: above the maximum gives the maximum, then anything not above the minimum
// (NaN too) gives the minimum; whole-number rows are floored.
double AudioParam_Clamp(const AudioParamDesc& row, double value);
// The cut-off and centre frequencies stay below 0.45 of the output rate (and at 10 Hz or more).
double AudioParam_LimitFrequency(double value, int sampleRate);

class AudioEffectStruct : public ZDObjectBase {
public:
    AudioEffectStruct(int type);
    ~AudioEffectStruct() override;
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;

    // Makes an engine effect from the current values and lists it; its handle, or -1.
    virtual int CreateLayerEffect();
    // Clamps and stores the value, then sends it to every engine effect made from the struct.
    virtual void SetParam(int index, double value);
    const std::vector<AudioParamDesc>& GetParamTable() const;
    // Frees the engine effect when the struct made it.
    void RemoveLayerEffect(int handle);

    int type;
    std::vector<double> params;
    std::vector<int> layerEffects;
    std::int32_t run = -1; // the engine run of the layer effects

protected:
    void Store(int index, double value); // stores and sends, no clamp
};

class AudioBusStruct : public ZDObjectBase {
public:
    explicit AudioBusStruct(std::int32_t handle);
    ~AudioBusStruct() override;
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;

    std::int32_t handle;
    std::int32_t run; // the engine run that made the bus: handles count afresh in each
    std::vector<double> params;
    AudioEffectStruct* effects[8] = {};
};

// ---- buses ----
AudioBusStruct* AudioBusStruct_Create(); // a new engine bus with its struct, or null
// Made by Audio_Init: the struct of the engine's main bus (handle 0), pinned.
void AudioBusStruct_CreateMain();
AudioBusStruct* AudioBusStruct_GetMain(); // null before start-up or with audio off
std::int32_t AudioBusStruct_GetHandle(const AudioBusStruct* bus);
AudioBusStruct* AudioBusStruct_FromHandle(std::int32_t handle);
void AudioBusStruct_Unregister(std::int32_t handle);
// Slot 0..7; null for another slot.
AudioEffectStruct* AudioBusStruct_GetEffect(const AudioBusStruct* bus, int slot);
// Puts the effect (or nothing) into slot 0..7, freeing the engine effect of the one it replaces;
// another slot is ignored.
void AudioBusStruct_SetEffect(AudioBusStruct* bus, int slot, AudioEffectStruct* effect);
void AudioBusStruct_SetParam(AudioBusStruct* bus, int index, double value);
const std::vector<double>& AudioBusStruct_GetParams(const AudioBusStruct* bus);
// The bus's own table: 0 bypass, 1 gain.
const std::vector<AudioParamDesc>& AudioEffect_GetParamTable();
// The table of an effect type (empty for an unknown one).
const std::vector<AudioParamDesc>& AudioEffect_GetTypeParamTable(int type);

// ---- effects ----
// A new effect struct of the type, its members from the options struct where it has them; null
// for an unknown type.
AudioEffectStruct* AudioEffectStruct_Create(int type, ZDObjectBase* options);
const std::vector<double>& AudioEffectStruct_GetParams(const AudioEffectStruct* effect);

// ---- the guarded operations (refused with audio off or the engine not running) ----
AudioBusStruct* Audio_BusCreate();
void Audio_BusDestroy(AudioBusStruct* bus);
AudioEffectStruct* Audio_EffectStructCreate(int type, ZDObjectBase* options);
std::vector<std::int32_t> Audio_BusGetEmitterIds(const AudioBusStruct* bus);
void Audio_BusClearEmitters(const AudioBusStruct* bus);
double Audio_BusGetParameter(const AudioBusStruct* bus, int index); // 0 when refused
void Audio_BusSetParameter(const AudioBusStruct* bus, int index, double value);
void Audio_EmitterSetBus(int emitter, const AudioBusStruct* bus);
AudioBusStruct* Audio_EmitterGetBus(int emitter); // null when none
// Forgets the main bus and the handle map (tests, and a relaunch in-process).
void AudioBusStruct_ResetForTests();
