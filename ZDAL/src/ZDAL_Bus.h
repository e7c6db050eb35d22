// The interleaved work buffer, buses with their eight effect slots and gain stage, the bus mixer
// with the effect registry, and emitters with their bus routing.
#pragma once

#include "ZDAL/src/ZDAL_Effects.h"
#include "ZDAL/src/ZDAL_Host.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class AudioBuffer {
public:
    AudioBuffer() = default;
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    // Each size is raised to at least 1; grows only when a capacity is exceeded; always clears.
    virtual void Resize(int channels, int frames);
    float GetSample(int channel, int frame) const;
    void SetSample(int channel, int frame, float value);
    float* Data() { return samples_; }
    const float* Data() const { return samples_; }
    int Channels() const { return channels_; }
    int Frames() const { return frames_; }
    int CapacityChannels() const { return capChannels_; }
    int CapacityFrames() const { return capFrames_; }

private:
    float* samples_ = nullptr;
    int capChannels_ = 0;
    int capFrames_ = 0;
    int channels_ = 0;
    int frames_ = 0;
};

struct AudioEmitter;

struct AudioBus {
    std::uint32_t id;
    std::uint32_t bypass = 0;
    GainEffect gainStage;
    std::shared_ptr<AudioEffect> slots[8];
    AudioBuffer buffer;
    std::vector<AudioEmitter*> emitters;
    AudioBus();
};

struct AudioEmitter {
    float position[3] = {};
    float velocity[3] = {};
    std::uint8_t active = 0;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    std::uint32_t listenerMask = 1;
    // The source names of the voices playing on it (0: an empty slot).
    std::vector<std::uint32_t> voices;
    AudioBus* bus = nullptr;
};

class AudioBusMixer {
public:
    AudioBusMixer();
    ~AudioBusMixer();
    AudioBusMixer(const AudioBusMixer&) = delete;
    AudioBusMixer& operator=(const AudioBusMixer&) = delete;

    ZdalMutex& Mutex() { return mutex_; }
    AudioBus* MainBus() { return main_.get(); }
    std::uint32_t CreateBus();
    void FreeBus(AudioBus* bus);
    AudioBus* FindBus(std::uint32_t id);
    const std::vector<AudioBus*>& Buses() const { return buses_; }
    std::shared_ptr<AudioEffect> GetSlot(AudioBus* bus, int slot);
    void SetSlot(AudioBus* bus, int slot, std::shared_ptr<AudioEffect> effect);
    void SetBusGain(AudioBus* bus, double gain);
    double BusGain(AudioBus* bus);
    int CreateEffect(int kind, const std::vector<double>& values);
    void FreeEffect(int id);
    std::shared_ptr<AudioEffect> FindEffect(int id);
    int EffectId(const AudioEffect* effect); // -1 for none
    void SetFormat(const AudioFormat& format);
    const AudioFormat& Format() const { return format_; }
    void ResizeBuffers(int sourceChannels, int outputChannels, int frames);
    void MixBuses(float* out, int channels, int frames);
    void MoveEmitter(AudioEmitter* emitter, AudioBus* bus);
    void MoveEmitterToMain(AudioEmitter* emitter) { MoveEmitter(emitter, main_.get()); }
    AudioBuffer& Scratch() { return scratch_; }
    AudioBuffer& Side() { return side_; }

private:
    ZdalMutex mutex_;
    std::unique_ptr<AudioBus> main_;
    std::vector<AudioBus*> buses_;
    AudioBuffer scratch_;
    AudioBuffer side_;
    std::unordered_map<int, std::shared_ptr<AudioEffect>> registry_;
    AudioFormat format_;
};

// The one bus mixer of the engine (null before it is made and after it is destroyed).
AudioBusMixer* AudioBusMixer_Get();
AudioBusMixer* AudioBusMixer_Create();
void AudioBusMixer_Destroy();

void AudioEmitter_Init(AudioEmitter* emitter, std::uint32_t listenerMask);
int AudioEmitter_AddVoice(AudioEmitter* emitter, std::uint32_t sourceName);
void AudioEmitter_RemoveVoice(AudioEmitter* emitter, std::uint32_t sourceName);
// Stores the bus and re-points every voice's source at it.
void AudioEmitter_SetBus(AudioEmitter* emitter, AudioBus* bus);
