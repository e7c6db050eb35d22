// Sounds, voices, gain ramps, emitters and the listener of the engine's call surface: the records
// the ZDAL_ calls of ZDAL/ZDAL.h work on.
#pragma once

#include "ZDAL/src/ZDAL_Bus.h"

#include <cstdint>
#include <string>
#include <vector>

struct GainRamp {
    float current = 1.0f, start = 1.0f, target = 1.0f, span = 0.0f;
    std::int64_t startTime = 0, endTime = 0;
    float rate = 0.0f;
};

void GainRamp_Init(GainRamp* ramp, float value);
// Milliseconds <= 0 set at once; a moving ramp starts its new fade from its current value.
void GainRamp_Set(GainRamp* ramp, float target, int milliseconds, std::int64_t nowNs);
// Whether the ramp still moves at `nowNs`.
bool GainRamp_Update(GainRamp* ramp, std::int64_t nowNs);
bool GainRamp_IsRunning(const GainRamp* ramp);
void GainRamp_Cancel(GainRamp* ramp);
// Updates every running ramp and drops the finished ones.
void GainRamp_UpdateAll(std::int64_t nowNs);

struct AudioSound {
    std::string name;
    GainRamp gain;
    float pitch = 1.0f;
    double loopStart = 0.0, loopEnd = 0.0;
    const std::uint8_t* fileImage = nullptr; // a 32-bit length, then that many bytes
    std::int32_t scriptBuffer = -1;
    std::int32_t groupIndex = 0;
    std::int32_t bufferName = 0;
    bool streamed = false, compressed = false, decompressOnLoad = false, placeholder = false;
    const std::uint8_t* decodeData = nullptr;
    std::int32_t decodeLength = 0;
    std::string fileName;
    double duration = -1.0;
    std::int32_t sampleRate = 0, channels = 0;
    float startPosition = 0.0f;
    std::int32_t groupId = 0;
    bool isQueue = false;
    // Queues: the blocks' sample type (1 unsigned 8-bit, 2 signed 16-bit) and layout (0 mono,
    // 1 stereo, 2 positioned, played as mono), whether played blocks become events, and the
    // voice the blocks are queued on (its index in the voice table and its id).
    std::int32_t sampleType = 2, layout = 0;
    bool events = false;
    int queueVoice = -1;
    std::uint32_t queueVoiceId = 0;
};

// The description the sound chunk's reader gives for each asset.
struct AudioSoundDescription {
    const char* name = nullptr;
    const char* fileName = nullptr; // streamed sounds only
    std::int32_t kind = 101;
    float gain = 1.0f;
    std::int32_t groupId = 0;
    std::int32_t groupIndex = 0;
    float duration = -1.0f;
};

// A play request. Mode 0 plain, 1 at a position, 2 on an emitter.
struct NoisePlayParams {
    int mode = 0;
    float position[3] = {};
    float falloffReference = 0.0f, falloffMax = 0.0f, falloffFactor = 0.0f;
    std::int32_t soundId = -1;
    std::int32_t emitter = -1;
    float priority = 0.0f;
    bool loop = false;
    float gain = 1.0f;
    float offset = -1.0f;
    float pitch = 1.0f;
    std::uint32_t listenerMask = 1;
};

// Made by ZDAL_Init and ZDAL_Quit: the sources of the voice table, every table emptied.
void Voices_Start(int voiceCount);
void Voices_Stop();
// ZDAL_Tick's voice work (released voices, failed decodings, ramps, gains, emitter positions).
void Voices_Tick();
void Voices_FailedDecoding(std::uint32_t voiceId);
// Rebuilds the sources and the voice table for a new voice count (every voice stopped).
void Voices_Rebuild(int voiceCount);
AudioSound* ZDAL_FindSound(std::int32_t id);
// The effective pitch of a voice of the sound on the emitter, limited as the source layer wants it.
float Voices_LimitPitch(float pitch, bool decoded);

// What the audio groups ask of the asset and voice tables, by group id.
std::vector<std::int32_t> Voices_GroupAssets(std::int32_t groupId); // in id order
void Voices_PrepareSound(std::int32_t soundId);
void Voices_PrepareGroup(std::int32_t groupId);
void Voices_FreeGroupBuffers(std::int32_t groupId);
void Voices_StopGroup(std::int32_t groupId); // the soft stop of every active voice of the group
