// An engine without a device thread: a context, the bus mixer and a device record that the test
// mixes by hand, period by period.
#pragma once

#include "ZDAL/src/ZDAL_Bus.h"
#include "ZDAL/src/ZDAL_Device.h"
#include "ZDAL/src/ZDAL_Mixer.h"
#include "ZDAL/src/ZDAL_Tracker.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

class OfflineMixer : public ::testing::Test {
protected:
    void SetUp() override { Start(AL_FORMAT_STEREO_FLOAT32); }
    void TearDown() override { Stop(); }

    void Start(std::uint32_t format, std::uint32_t rate = 48000) {
        AudioClock_Reset();
        PlaybackEndTracker_Reset();
        AudioBusMixer_Create();
        device = std::make_unique<ALCdevice_struct>();
        device->format = format;
        device->sampleRate = rate;
        SetupPanning(device.get());
        AudioBusMixer_Get()->SetFormat(AudioFormat{rate, static_cast<int>(device->outputChannels)});
        context = CreateMixingContext(device.get());
        zdalSetCurrentContext(context);
        zdalSetTickTime(0);
        zdalGetError();
    }
    void Stop() {
        DestroyMixingContext(context);
        context = nullptr;
        AudioBusMixer_Destroy();
        device.reset();
    }

    // A buffer of float samples (interleaved when stereo) at the rate.
    std::uint32_t FloatBuffer(const std::vector<float>& samples, int channels, std::uint32_t rate = 48000) {
        keep.push_back(samples);
        std::uint32_t name = 0;
        zdalGenBuffers(1, &name);
        zdalBufferData(name, channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, keep.back().data(),
                       static_cast<std::int64_t>(keep.back().size() * sizeof(float)), rate);
        return name;
    }
    // A source on the buffer, heard at the same gain on every output slot.
    std::uint32_t DirectSource(std::uint32_t buffer, float gain = 1.0f) {
        std::uint32_t s = 0;
        zdalGenSources(1, &s);
        zdalSourcei(s, AL_BUFFER, buffer);
        zdalSourcei(s, AL_DIRECT_ZD, 1);
        zdalSourcef(s, AL_GAIN, gain);
        return s;
    }
    // One period: mix and advance; the device's frames as floats.
    std::vector<float> Period(int frames = 512) {
        std::vector<float> out(static_cast<std::size_t>(frames) * device->outputChannels, -99.0f);
        MixSources(device.get(), out.data(), frames, true);
        AdvanceSources(device.get(), frames);
        return out;
    }
    std::int32_t State(std::uint32_t s) {
        std::int32_t v = 0;
        zdalGetSourcei(s, AL_SOURCE_STATE, &v);
        return v;
    }
    float SampleOffset(std::uint32_t s) {
        float v = 0;
        zdalGetSourcef(s, AL_SAMPLE_OFFSET, &v);
        return v;
    }

    std::unique_ptr<ALCdevice_struct> device;
    ALCcontext_struct* context = nullptr;
    std::vector<std::vector<float>> keep;
};

inline std::vector<float> Ramp(int n, float scale = 1.0f / 1024) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = i * scale;
    return v;
}
