// The mixer an output device's thread runs once a period: sources resampled, ramped and panned
// into their buses, the buses mixed into the device's frames, then the sources advanced.
#pragma once

#include "ZDAL/src/ZDAL_Bus.h"
#include "ZDAL/src/ZDAL_Device.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <cstdint>

void MixSources(ALCdevice_struct* device, void* out, int frames, bool spatial);
void AdvanceSources(ALCdevice_struct* device, int frames);
void CatchUpAfterReset(ALCdevice_struct* device, int frames);
void ResetStoppedSource(ALCcontext_struct* ctx, ALsource* s);

// The gains of a source for one block (spatialisation): one per output slot and the pitch factor.
void ComputeSourceGains(const ALsource* s, const ALCcontext_struct* ctx, const ALCdevice_struct* device, float gain,
                        bool spatial, SourceGains* out);
// The direction index (0 ahead, 128 right, 256 behind, 384 left) and the spread weight of a
// listener-space position, with the source's reference distance.
int PanDirectionIndex(float x, float z);
// The gain a source channel sends to an output slot before the slot gain.
float StereoSpreadGain(int sourceChannels, int deviceChannels, int sourceChannel, int channelId);
// The attenuation of a distance model (before gain and cone).
double DistanceAttenuation(std::int32_t model, double dist, double ref, double max, double rolloff);

// Resampling step of a source in 14-bit fixed point.
std::uint32_t FetchStep(float pitchFactor, float pitch, std::uint32_t bufferRate, std::uint32_t deviceRate);

// The last complete mix, for the debug meters.
class OutputSnapshot {
public:
    void Publish(const AudioBuffer& buffer);
    const AudioBuffer* Acquire();
    void Release();

private:
    AudioBuffer buffers_[2];
    ZdalMutex mutex_;
    int held_ = -1;
    int write_ = 0;
};
OutputSnapshot& Mixer_Snapshot();
void Mixer_SetDebugMode(bool on);
bool Mixer_DebugMode();

// The nanosecond audio clock and the mix times the mixer records.
std::int64_t AudioClock_NowNs();
void AudioClock_SetMixEnd(std::int64_t frames, std::int64_t sampleRate);
std::int64_t AudioClock_LastMix();
std::int64_t AudioClock_MixEnd();
std::int64_t AudioClock_WaitFrames(std::int64_t frames, std::int64_t sampleRate);
// Forgets the mix times and any device change seen (a new engine, or a test that wants no
// previous period).
void AudioClock_Reset();

// The default-device change state.
int DeviceChange_Raise();
bool DeviceChange_Take();
bool DeviceChange_NoneSeen();
