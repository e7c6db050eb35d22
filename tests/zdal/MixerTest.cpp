// The mix and advance passes: resampling steps, sample conversion, channel routing, sample-exact
// starts, gain ramps, loops and the end of a static buffer.
#include "OfflineMixer.h"

#include "ZDAL/src/ZDAL_BufferQueue.h"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace {

struct StepCase {
    const char* name;
    std::uint32_t rate;
    std::uint32_t step;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class FetchStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FetchStepTest, PitchOneOnA48kDevice) {
    EXPECT_EQ(FetchStep(1.0f, 1.0f, GetParam().rate, 48000), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Rates, FetchStepTest,
                         ::testing::Values(StepCase{"r48000", 48000, 16384}, StepCase{"r44100", 44100, 15052},
                                           StepCase{"r22050", 22050, 7526}, StepCase{"r8000", 8000, 2730}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FetchStep, NaNOrHugePitchStaysBounded) {
    EXPECT_EQ(FetchStep(1.0f, std::numeric_limits<float>::quiet_NaN(), 48000, 48000), 0u);
    EXPECT_EQ(FetchStep(1.0f, 1e30f, 48000, 48000), 255u * 16384u);
}

using MixerTest = OfflineMixer;

TEST_F(MixerTest, SixteenBitDevicesClipAndTruncate) {
    Stop();
    Start(AL_FORMAT_STEREO16);
    const std::uint32_t s = DirectSource(FloatBuffer({1.0f, -1.0f, 0.5f, -0.5f, 2.0f, 0.25f, 0, 0, 0, 0}, 1));
    zdalSourcePlay(s);
    std::vector<std::int16_t> out(16 * 2, 7);
    MixSources(device.get(), out.data(), 16, true);
    const std::int16_t expected[] = {32767, -32768, 16384, -16384, 32767, 8192};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[2 * i], expected[i]) << "frame " << i;
        EXPECT_EQ(out[2 * i + 1], expected[i]) << "frame " << i;
    }
    // Past the buffer's end the device gets silence, not what it held before.
    EXPECT_EQ(out[2 * 12], 0);
}

TEST_F(MixerTest, StereoSourcesKeepTheirSidesAndFoldOnMono) {
    const std::uint32_t s = DirectSource(FloatBuffer(std::vector<float>(2 * 600, 0.0f), 2));
    // Left 0.25, right -0.5 in every frame.
    for (std::size_t i = 0; i < keep.back().size(); ++i) keep.back()[i] = i % 2 ? -0.5f : 0.25f;
    zdalSourcePlay(s);
    std::vector<float> out = Period(256);
    EXPECT_FLOAT_EQ(out[20], 0.25f);
    EXPECT_FLOAT_EQ(out[21], -0.5f);

    Stop();
    Start(AL_FORMAT_MONO_FLOAT32);
    std::vector<float> both(2 * 600);
    for (std::size_t i = 0; i < both.size(); ++i) both[i] = i % 2 ? -0.5f : 0.25f;
    const std::uint32_t m = DirectSource(FloatBuffer(both, 2));
    zdalSourcePlay(m);
    out = Period(256);
    EXPECT_FLOAT_EQ(out[10], 0.25f * 0.70710677f + -0.5f * 0.70710677f);
    EXPECT_FLOAT_EQ(StereoSpreadGain(2, 1, 0, kChFrontCenter), 0.70710677f);
    EXPECT_EQ(StereoSpreadGain(2, 2, 0, kChFrontRight), 0.0f);
    EXPECT_EQ(StereoSpreadGain(2, 2, 1, kChFrontRight), 1.0f);
}

TEST_F(MixerTest, AStartBetweenPeriodsBeginsOffFramesInAndRampsLater) {
    const std::uint32_t s = DirectSource(FloatBuffer(std::vector<float>(48000, 0.5f), 1));
    Period(); // a first period gives the mixer a time to measure starts from
    // Started 10 ms after that period was mixed: 480 frames into the next one.
    zdalSetTickTime(AudioClock_LastMix() + 10'000'000);
    zdalSourcePlay(s);
    std::vector<float> out = Period();
    for (int f : {0, 479}) EXPECT_EQ(out[2 * f], 0.0f) << "frame " << f;
    for (int f : {480, 511}) EXPECT_FLOAT_EQ(out[2 * f], 0.5f) << "frame " << f; // the first period is not ramped
    EXPECT_EQ(SampleOffset(s), 32.0f);

    // A gain change ramps linearly over the whole next period.
    zdalSourcef(s, AL_GAIN, 0.5f);
    out = Period();
    for (int f : {0, 128, 256, 511}) EXPECT_NEAR(out[2 * f], 0.5f * (1.0f - 0.5f * f / 512.0f), 1e-6f) << "frame " << f;
    out = Period();
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_EQ(SampleOffset(s), 32.0f + 1024.0f);
}

// A 44.1 kHz sound on a 48 kHz device, started 10 ms after a mix: the frames before its start
// (441, the delay at the sound's rate) stay silent, and from there its samples follow one another
// at the device's rate (a step of 44100 / 48000 of a sound frame per device frame, interpolated).
TEST_F(MixerTest, AStartOffsetIsCountedAtTheSoundsOwnRate) {
    const std::uint32_t s = DirectSource(FloatBuffer(Ramp(2000), 1, 44100));
    Period();
    zdalSetTickTime(AudioClock_LastMix() + 10'000'000);
    zdalSourcePlay(s);
    const std::vector<float> out = Period();
    for (int f : {0, 440}) EXPECT_EQ(out[2 * f], 0.0f) << "frame " << f;
    const std::vector<float> ramp = Ramp(2000);
    const double step = std::trunc(44100.0f / 48000.0f * 16384.0f) / 16384.0;
    for (int f : {441, 442, 460, 511}) {
        const double at = (f - 441) * step; // the sound's position at device frame f
        const int i = int(at);
        const double t = at - i;
        EXPECT_NEAR(out[2 * f], ramp[std::size_t(i)] * (1 - t) + ramp[std::size_t(i) + 1] * t, 1e-4) << "frame " << f;
    }
    EXPECT_EQ(out[2 * 441 + 1], out[2 * 441]); // heard on both sides
}

// The mix end time is the last mix time plus the period's whole seconds.
TEST_F(MixerTest, TheMixEndTimeCountsWholeSecondsOfThePeriod) {
    Period(512);
    EXPECT_EQ(AudioClock_MixEnd(), AudioClock_LastMix());
    Period(48000 + 512);
    EXPECT_EQ(AudioClock_MixEnd(), AudioClock_LastMix() + 1'000'000'000);
}

TEST_F(MixerTest, ALoopEndInsideAPeriodContinuesAtTheLoopStart) {
    const std::uint32_t s = DirectSource(FloatBuffer(Ramp(1000), 1));
    zdalSourcei(s, AL_LOOPING, 1);
    zdalSourced(s, AL_LOOP_END_ZD, 300 / 48000.0);
    zdalSourced(s, AL_LOOP_START_ZD, 100 / 48000.0);
    zdalSourcePlay(s);
    std::vector<float> out = Period();
    struct {
        int frame;
        int sample;
    } const expect[] = {{0, 0}, {299, 299}, {300, 100}, {499, 299}, {500, 100}, {511, 111}};
    for (auto e : expect) EXPECT_FLOAT_EQ(out[2 * e.frame], e.sample / 1024.0f) << "frame " << e.frame;
    // The advance lands where the fetch stopped.
    EXPECT_EQ(SampleOffset(s), 112.0f);
    out = Period();
    EXPECT_FLOAT_EQ(out[0], 112 / 1024.0f);
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_PLAYING));
}

TEST_F(MixerTest, HalfPitchInterpolatesBetweenFrames) {
    const std::uint32_t s = DirectSource(FloatBuffer(Ramp(1000), 1));
    zdalSourcef(s, AL_PITCH, 0.5f);
    zdalSourcePlay(s);
    std::vector<float> out = Period();
    EXPECT_FLOAT_EQ(out[2 * 0], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 1], 0.5f / 1024);
    EXPECT_FLOAT_EQ(out[2 * 101], 50.5f / 1024);
    EXPECT_EQ(SampleOffset(s), 256.0f);
}

TEST_F(MixerTest, SixteenBitStereoInterpolatesAtEveryPitch) {
    // Left rises 16 a frame, right falls: linear data, so interpolation at quarter steps is exact.
    constexpr int kFrames = 1500;
    std::vector<std::int16_t> pcm(2 * kFrames);
    for (int k = 0; k < kFrames; ++k) {
        pcm[2 * k] = static_cast<std::int16_t>(16 * k);
        pcm[2 * k + 1] = static_cast<std::int16_t>(-16 * k);
    }
    for (float pitch : {0.5f, 1.0f, 1.25f, 2.0f}) {
        std::uint32_t b = 0;
        zdalGenBuffers(1, &b);
        zdalBufferData(b, AL_FORMAT_STEREO16, pcm.data(), static_cast<std::int64_t>(pcm.size() * 2), 48000);
        const std::uint32_t s = DirectSource(b);
        zdalSourcef(s, AL_PITCH, pitch);
        zdalSourcePlay(s);
        // The second period of pitch 2 runs into the buffer's end.
        for (int period = 0; period < 2; ++period) {
            const std::vector<float> out = Period();
            for (int i = 0; i < 512; ++i) {
                const float at = pitch * static_cast<float>(period * 512 + i);
                if (at + pitch >= kFrames) break; // the frame whose step leaves the data is not mixed
                ASSERT_EQ(out[2 * i], 16 * at / 32768) << pitch << " frame " << period * 512 + i;
                ASSERT_EQ(out[2 * i + 1], -16 * at / 32768) << pitch << " frame " << period * 512 + i;
            }
        }
        zdalDeleteSources(1, &s);
        zdalDeleteBuffers(1, &b);
    }
}

TEST_F(MixerTest, AStaticSourceEndsOnceAndIsReportedOnce) {
    const std::uint32_t s = DirectSource(FloatBuffer(std::vector<float>(700, 0.5f), 1));
    PlaybackEndTracker_Register(s, 400001, 7);
    zdalSourcePlay(s);
    Period();
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_PLAYING));
    Period();
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_STOPPED));
    Period();
    PlaybackEndTracker_Collect();
    EndOfPlaybackRecord r{};
    ASSERT_TRUE(PlaybackEndTracker_Poll(&r));
    EXPECT_EQ(r.voiceId, 400001);
    EXPECT_EQ(r.soundId, 7);
    EXPECT_EQ(r.wasStopped, 0);
    EXPECT_FALSE(PlaybackEndTracker_Poll(&r));
}

TEST_F(MixerTest, ASoftStopFadesForOnePeriodThenStops) {
    const std::uint32_t s = DirectSource(FloatBuffer(std::vector<float>(48000, 0.5f), 1));
    PlaybackEndTracker_Register(s, 400002, 3);
    zdalSourcePlay(s);
    Period();
    std::uint8_t atOnce = 9;
    zdalSourceStop(s, &atOnce);
    EXPECT_EQ(atOnce, 0);
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_STOPPING_ZD));
    zdalSourcef(s, AL_GAIN, 1.0f); // ignored while stopping
    PlaybackEndTracker_MarkStopped(s);
    std::vector<float> out = Period();
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_NEAR(out[2 * 511], 0.5f / 512, 1e-6f);
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_STOPPED));
    PlaybackEndTracker_Collect();
    EndOfPlaybackRecord r{};
    ASSERT_TRUE(PlaybackEndTracker_Poll(&r));
    EXPECT_EQ(r.wasStopped, 1);
    EXPECT_FALSE(PlaybackEndTracker_Poll(&r)) << "the mixer's stop adds no second record";

    // A source whose gain is already 0 stops at once.
    const std::uint32_t q = DirectSource(FloatBuffer(std::vector<float>(48000, 0.5f), 1), 0.0f);
    zdalSourcePlay(q);
    Period();
    zdalSourceStop(q, &atOnce);
    EXPECT_EQ(atOnce, 1);
    EXPECT_EQ(State(q), static_cast<std::int32_t>(AL_STOPPED));
}

TEST_F(MixerTest, NaNGainsAndPitchesAreRefusedAndTheMixGoesOn) {
    const std::uint32_t s = DirectSource(FloatBuffer(std::vector<float>(48000, 0.5f), 1));
    zdalSourcePlay(s);
    Period();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::uint32_t p : {AL_GAIN, AL_PITCH, AL_SEC_OFFSET, AL_MIN_GAIN}) {
        zdalSourcef(s, p, nan);
        EXPECT_EQ(zdalGetError(), AL_INVALID_VALUE) << std::hex << p;
    }
    std::vector<float> out = Period();
    EXPECT_FLOAT_EQ(out[100], 0.5f);
    EXPECT_EQ(SampleOffset(s), 1024.0f);
}

std::atomic<int> g_allocations{0};

TEST_F(MixerTest, PeriodsAfterTheFirstAllocateNothing) {
    const ZDAL_AllocatorFunctions counting{
        [](std::size_t n) -> void* {
            ++g_allocations;
            return std::calloc(1, n ? n : 1);
        },
        [](std::size_t, std::size_t n) -> void* { return std::calloc(1, n ? n : 1); }, [](void* p) { std::free(p); }};
    ASSERT_EQ(ZDAL_SetAllocatorFunctions(&counting), kZdalOk);
    std::vector<std::uint32_t> sources;
    for (int i = 0; i < 64; ++i) {
        sources.push_back(DirectSource(FloatBuffer(Ramp(3000), i % 2 ? 2 : 1)));
        zdalSourcei(sources.back(), AL_LOOPING, i % 3 == 0);
        zdalSourcef(sources.back(), AL_PITCH, 0.75f + 0.01f * i);
        zdalSourcePlay(sources.back());
    }
    std::vector<float> out(2 * 512);
    MixSources(device.get(), out.data(), 512, true);
    AdvanceSources(device.get(), 512);
    const int before = g_allocations.load();
    for (int period = 0; period < 20; ++period) { // the shorter sources end on the way
        MixSources(device.get(), out.data(), 512, true);
        AdvanceSources(device.get(), 512);
    }
    EXPECT_EQ(g_allocations.load(), before);
    ZDAL_SetAllocatorFunctions(nullptr);
}

TEST_F(MixerTest, NoContextLeavesTheDeviceBufferAlone) {
    zdalSetCurrentContext(nullptr);
    std::vector<float> out(64, 3.0f);
    MixSources(device.get(), out.data(), 32, true);
    EXPECT_EQ(out[5], 3.0f);
    zdalSetCurrentContext(context);
}

// A loop shorter than one step of the fetch: the fetch wraps into the loop as the advance does,
// so what is heard stays inside the loop.
TEST_F(MixerTest, ALoopShorterThanAStepStaysInsideIt) {
    const std::uint32_t s = DirectSource(FloatBuffer(Ramp(1000), 1));
    zdalSourcei(s, AL_LOOPING, 1);
    zdalSourced(s, AL_LOOP_END_ZD, 101.5 / 48000);
    zdalSourced(s, AL_LOOP_START_ZD, 100.5 / 48000);
    zdalSourcef(s, AL_PITCH, 2.0f);
    zdalSourcePlay(s);
    const std::vector<float> out = Period();
    EXPECT_FLOAT_EQ(out[2 * 49], 98 / 1024.0f);
    for (int frame = 50; frame < 512; ++frame) ASSERT_FLOAT_EQ(out[2 * frame], 100 / 1024.0f) << "frame " << frame;
    EXPECT_EQ(SampleOffset(s), 100.0f);
}

// A stream that ran out of data waits; the next chunk it gets plays from its first frame.
TEST_F(MixerTest, AStarvedStreamPlaysItsNextChunkFromItsStart) {
    BufferQueuePool pool(1);
    BufferQueue* queue = pool.AcquireQueue();
    auto fill = [&](float value, int frames) {
        PcmChunk* c = queue->TakeFreeChunk();
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < frames; ++i) reinterpret_cast<float*>(c->data)[i] = value;
        c->SetChunkFormat(48000, 1, 4);
        c->Advance(frames * 4);
        queue->PutFilledChunk(c);
    };
    std::uint32_t s = 0;
    zdalGenSources(1, &s);
    zdalSourcei(s, AL_SOURCE_TYPE, AL_STREAMING);
    zdalSourcei(s, AL_DIRECT_ZD, 1);
    zdalSourcePointer(s, AL_FEEDER_ZD, queue);
    fill(0.25f, 1024);
    zdalSourcePlay(s);
    Period();
    EXPECT_FLOAT_EQ(Period()[2 * 510], 0.25f);
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_PENDING_ZD));
    fill(0.5f, 512);
    const std::vector<float> out = Period();
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * 510], 0.5f);
    zdalSourceHalt(s);
}

} // namespace
