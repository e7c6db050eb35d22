// The audio engine's mixer: N voices of 48 kHz stereo 16-bit sound, each with its own pitch and
// gain, looping, mixed into 512-frame periods of a 48 kHz stereo float device and advanced, beside
// OpenAL Soft's loopback device rendering the same voices into the same periods in the same run.
#include "ZDAL/src/ZDAL_Bus.h"
#include "ZDAL/src/ZDAL_Device.h"
#include "ZDAL/src/ZDAL_Mixer.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#ifdef QF_BENCH_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#endif

namespace {

// Two benchmarks time one output period per iteration, the second only when QF_BENCH_OPENAL is
// defined. Both fill their voices from the same sounds, pitches and gains, so rows with equal
// voice counts can be compared. Each builds its context and plays a few untimed periods first,
// then tears the context down after the timed loop.
constexpr int kPeriod = 512;
constexpr int kFrames = 48000; // one second per sound

// Eight different stereo sounds, so that the voices do not all read the same cache lines.
const std::vector<std::vector<std::int16_t>>& Sounds() {
    // Built once, on the first call, which both benchmarks make during setup, so the sine work
    // stays out of the timed loops.
    static const std::vector<std::vector<std::int16_t>> sounds = [] {
        std::vector<std::vector<std::int16_t>> v(8, std::vector<std::int16_t>(2 * kFrames));
        for (int s = 0; s < 8; ++s)
            for (int i = 0; i < kFrames; ++i) {
                // Left and right step at different rates, so the channels differ too: sound 0
                // advances 0.01 radians a frame on the left (about 76 Hz) and 0.013 on the right
                // (about 99 Hz).
                v[s][2 * i] = static_cast<std::int16_t>(8000 * std::sin(i * (0.01 + 0.003 * s)));
                v[s][2 * i + 1] = static_cast<std::int16_t>(8000 * std::sin(i * (0.013 + 0.002 * s)));
            }
        return v;
    }();
    return sounds;
}

// Runs from 0.9 to 1.1 in 17 steps; voice 8 gets about 1.0. As 17, 11 and the 8 sounds share no
// factor, no two of up to 1496 voices have the same sound, pitch and gain.
float PitchOf(int voice) {
    return 0.9f + 0.2f * static_cast<float>(voice % 17) / 16.0f;
}
// Runs from 0.2 to 0.8 in 11 steps; voice 5 gets 0.5.
float GainOf(int voice) {
    return 0.2f + 0.6f * static_cast<float>(voice % 11) / 10.0f;
}

void BM_ZdalMix(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    // The library may call this function several times for one row, so each call starts from fresh
    // state.
    AudioClock_Reset();
    AudioBusMixer_Create();
    ALCdevice_struct device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    SetupPanning(&device);
    ALCcontext_struct* ctx = CreateMixingContext(&device);
    zdalSetCurrentContext(ctx);
    std::vector<std::uint32_t> buffers(8), sources(voices);
    zdalGenBuffers(8, buffers.data());
    // The size is in bytes: two channels of two bytes make 4 per frame, 192000 for a sound.
    for (int s = 0; s < 8; ++s) zdalBufferData(buffers[s], AL_FORMAT_STEREO16, Sounds()[s].data(), 4 * kFrames, 48000);
    zdalGenSources(voices, sources.data());
    for (int v = 0; v < voices; ++v) {
        zdalSourcei(sources[v], AL_BUFFER, buffers[v % 8]);
        // Without looping a voice at pitch 1.1 would run out after about 85 periods, and later
        // iterations would mix fewer voices.
        zdalSourcei(sources[v], AL_LOOPING, 1);
        zdalSourcef(sources[v], AL_PITCH, PitchOf(v));
        zdalSourcef(sources[v], AL_GAIN, GainOf(v));
        zdalSourcei(sources[v], AL_SOURCE_RELATIVE, 1);
        zdalSourcePlay(sources[v]);
    }
    std::vector<float> out(2 * kPeriod);
    for (int warm = 0; warm < 4; ++warm) {
        MixSources(&device, out.data(), kPeriod, true);
        AdvanceSources(&device, kPeriod);
    }
    for (auto _ : state) {
        // Mixing and advancing are timed together because the loopback's single render call does
        // both.
        MixSources(&device, out.data(), kPeriod, true);
        AdvanceSources(&device, kPeriod);
        benchmark::DoNotOptimize(out.data());
    }
    DestroyMixingContext(ctx);
    AudioBusMixer_Destroy();
}

#ifdef QF_BENCH_OPENAL
void BM_OpenALSoftLoopback(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    // The loopback calls are an extension, so they are looked up at run time and the row is
    // skipped if either is absent.
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !render) {
        state.SkipWithError("OpenAL Soft's loopback extension is missing");
        return;
    }
    ALCdevice* dev = openLoopback(nullptr);
    // Key and value pairs ended by 0. The stereo source count requests one for each voice.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,
                            48000,
                            ALC_MONO_SOURCES,
                            0,
                            ALC_STEREO_SOURCES,
                            voices,
                            0};
    // A device that failed to open also leaves the context null, so one check covers both
    // failures.
    ALCcontext* ctx = dev ? alcCreateContext(dev, attrs) : nullptr;
    if (!ctx) {
        if (dev) alcCloseDevice(dev);
        state.SkipWithError("no OpenAL Soft loopback context");
        return;
    }
    alcMakeContextCurrent(ctx);
    std::vector<ALuint> buffers(8), sources(voices);
    alGenBuffers(8, buffers.data());
    for (int s = 0; s < 8; ++s) alBufferData(buffers[s], AL_FORMAT_STEREO16, Sounds()[s].data(), 4 * kFrames, 48000);
    alGenSources(voices, sources.data());
    for (int v = 0; v < voices; ++v) {
        alSourcei(sources[v], AL_BUFFER, static_cast<ALint>(buffers[v % 8]));
        alSourcei(sources[v], AL_LOOPING, AL_TRUE);
        alSourcef(sources[v], AL_PITCH, PitchOf(v));
        alSourcef(sources[v], AL_GAIN, GainOf(v));
        alSourcei(sources[v], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcePlay(sources[v]);
    }
    std::vector<float> out(2 * kPeriod);
    for (int warm = 0; warm < 4; ++warm) render(dev, out.data(), kPeriod);
    for (auto _ : state) {
        render(dev, out.data(), kPeriod);
        benchmark::DoNotOptimize(out.data());
    }
    // Counted after timing: a figure below the voice count means the row rendered fewer voices
    // than it names.
    ALint playing = 0;
    for (ALuint s : sources) {
        ALint st = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &st);
        playing += st == AL_PLAYING;
    }
    state.counters["playing"] = playing;
    // Sources go first, since a buffer still attached to a source cannot be deleted; the context
    // is released before it is destroyed, and the device closes last.
    alDeleteSources(voices, sources.data());
    alDeleteBuffers(8, buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx);
    alcCloseDevice(dev);
}
#endif

void Voices(benchmark::internal::Benchmark* b) {
    for (int n : {64, 128, 256}) b->Arg(n);
    // A 512-frame period lasts about 10667 microseconds at 48 kHz, the time a row must stay under
    // to keep up with playback.
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_ZdalMix)->Apply(Voices);
#ifdef QF_BENCH_OPENAL
BENCHMARK(BM_OpenALSoftLoopback)->Apply(Voices);
#endif

BENCHMARK_MAIN();
