// The bus effects at working settings: short signals through the bitcrusher, compressor, delay
// and reverb, each output sample checked against values worked out by hand (or step by step on
// paper for the longer runs) from the effect's arithmetic. Small sample rates keep the delay line
// and the reverb's buffers short enough to follow frame by frame.
#include "ZDAL/src/ZDAL_Effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EffectRun {
    const char* name;
    int kind;
    AudioFormat format;
    std::vector<double> params;
    std::vector<float> input; // interleaved frames
    std::vector<float> want;
};

void ExpectRun(const EffectRun& r, float tolerance) {
    auto e = AudioEffect_Create(r.kind, r.params, r.format);
    ASSERT_NE(e, nullptr) << r.name;
    std::vector<float> x = r.input;
    e->Process(x.data(), r.format.channels, static_cast<int>(x.size()) / r.format.channels);
    ASSERT_EQ(x.size(), r.want.size()) << r.name;
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], r.want[i], tolerance) << r.name << ", sample " << i;
}

// ---- bitcrusher ----
// Resolution 3 gives q = 4: positive samples round to thirds, negative ones to quarters, halves
// away from zero. Gains of 1 and 2 stay exact through the smoother.

TEST(BitcrusherOutputTest, HoldsQuantisesAndMixes) {
    const AudioFormat mono{48000, 1}, stereo{48000, 2};
    const EffectRun runs[] = {
        // factor 2: frames 0 and 2 take new samples, frames 1 and 3 repeat them.
        {"factor 2, 3 bits, wet",
         kEffectBitcrusher,
         stereo,
         {0, 1, 2, 3, 1},
         {0.5f, -0.3f, 0.9f, 0.1f, 0.2f, -1.0f, -0.7f, 0.7f},
         {2.0f / 3, -0.25f, 2.0f / 3, -0.25f, 1.0f / 3, -1.0f, 1.0f / 3, -1.0f}},
        // With input gain 2: -0.375 x 4 = -1.5 rounds to -2, -2.5 to -3 and -0.5 to -1 (halves away
        // from zero, not to even); 0.8 x 2 is limited to 1 before it is quantised.
        {"halves away from zero, input gain limited",
         kEffectBitcrusher,
         mono,
         {0, 2, 1, 3, 1},
         {-0.1875f, 0.8f, 0.25f, -0.3125f, -0.0625f},
         {-0.5f, 1.0f, 2.0f / 3, -0.75f, -0.25f}},
        {"half mix",
         kEffectBitcrusher,
         mono,
         {0, 1, 1, 3, 0.5},
         {0.5f, -0.3f},
         {0.5f * 0.5f + 0.5f * 2.0f / 3, -0.3f * 0.5f - 0.25f * 0.5f}},
        // factor 3 holds frame 0's sample through frames 1 and 2.
        {"factor 3, 2 bits",
         kEffectBitcrusher,
         mono,
         {0, 1, 3, 2, 1},
         {0.4f, -0.9f, 0.9f, -0.4f},
         {0.0f, 0.0f, 0.0f, -0.5f}},
    };
    for (const EffectRun& r : runs) ExpectRun(r, 1e-6f);
}

TEST(BitcrusherOutputTest, BypassedItStillSamplesAndCountsItsHold) {
    auto e = AudioEffect_Create(kEffectBitcrusher, {1, 1, 2, 3, 1}, AudioFormat{48000, 1});
    std::vector<float> x = {0.5f};
    e->Process(x.data(), 1, 1);
    EXPECT_EQ(x[0], 0.5f);
    // Frame 1 is a held frame: it shows frame 0's sample, taken while bypassed.
    e->SetParam(0, 0);
    x = {-0.9f, 0.2f};
    e->Process(x.data(), 1, 2);
    EXPECT_NEAR(x[0], 2.0f / 3, 1e-6f);
    EXPECT_NEAR(x[1], 1.0f / 3, 1e-6f);
}

TEST(BitcrusherOutputTest, AMixChangeRampsOver720Frames) {
    auto e = AudioEffect_Create(kEffectBitcrusher, {0, 1, 1, 3, 1}, AudioFormat{48000, 1});
    e->SetParam(4, 0);
    std::vector<float> x(721, 0.5f); // crushed to 2/3
    e->Process(x.data(), 1, 721);
    const float wet = 2.0f / 3;
    EXPECT_NEAR(x[0], wet - (wet - 0.5f) / 720, 1e-6f);
    EXPECT_NEAR(x[359], wet - (wet - 0.5f) * 360 / 720, 1e-5f);
    EXPECT_NEAR(x[720], 0.5f, 1e-6f);
}

// ---- compressor ----
// At 1,000 Hz an attack of 1 ms gives the coefficient e^-1 and a release of 10 ms e^-0.1. With a
// threshold of 0.1 (-20 dB), a full-scale peak is 20 dB over: the envelope rises to
// 20 (1 - e^-1) = 12.6424 dB, and ratio 2 takes half of it away: 10^(-6.3212 / 20) = 0.482992.

TEST(CompressorOutputTest, TheEnvelopeAttacksReleasesAndReduces) {
    const AudioFormat mono{1000, 1}, stereo{1000, 2};
    const EffectRun runs[] = {
        // Envelopes 12.6424, 17.2933 (attack), then 15.6476, 14.1586 (release, below the threshold).
        {"attack then release",
         kEffectCompressor,
         mono,
         {0, 1, 0.1, 2, 0.001, 0.01, 1},
         {1.0f, 1.0f, 0.05f, 0.05f},
         {0.482991755f, 0.369545251f, 0.0203132555f, 0.0221312642f}},
        // The louder channel sets one reduction for both; 0.25 is 7.96 dB over, below the
        // envelope, so it releases (12.1967 dB); silence keeps silent.
        {"stereo peak",
         kEffectCompressor,
         stereo,
         {0, 1, 0.1, 2, 0.001, 0.01, 1},
         {0.5f, -1.0f, 0.25f, 0.125f, 0.0f, 0.0f},
         {0.241495878f, -0.482991755f, 0.123886034f, 0.0619430169f, 0.0f, 0.0f}},
        // Input gain 0.5 first (13.98 dB over, envelope 8.8367), ratio 4, then output gain 2.
        {"input and output gains",
         kEffectCompressor,
         mono,
         {0, 0.5, 0.1, 4, 0.001, 0.01, 2},
         {1.0f, 1.0f, 0.05f},
         {0.466256618f, 0.35214293f, 0.019445736f}},
    };
    for (const EffectRun& r : runs) ExpectRun(r, 2e-7f);
}

TEST(CompressorOutputTest, TheEnvelopeFollowsWhileBypassed) {
    auto e = AudioEffect_Create(kEffectCompressor, {1, 1, 0.1, 2, 0.001, 0.01, 1}, AudioFormat{1000, 1});
    std::vector<float> x = {1.0f, 1.0f};
    e->Process(x.data(), 1, 2);
    EXPECT_EQ(x, (std::vector<float>{1.0f, 1.0f}));
    e->SetParam(0, 0);
    x = {0.05f};
    e->Process(x.data(), 1, 1);
    EXPECT_NEAR(x[0], 0.0203132555f, 2e-7f);
}

TEST(CompressorOutputTest, ANewAttackTimeTakesEffectOnTheNextPeriod) {
    auto e = AudioEffect_Create(kEffectCompressor, {0, 1, 0.1, 2, 0.05, 0.01, 1}, AudioFormat{1000, 1});
    e->SetParam(4, 0.001);
    std::vector<float> x = {1.0f};
    e->Process(x.data(), 1, 1);
    EXPECT_NEAR(x[0], 0.482991755f, 2e-7f);
}

// ---- delay ----
// At 10 Hz the line holds N = 51 frames. A time of 0.25 s is 2.5 frames: each read blends the
// samples 2 and 3 frames behind the write position, so an impulse comes out 3.5 frames later,
// split in halves over frames 3 and 4, and feedback 0.5 sends each echo back a quarter down.

TEST(DelayOutputTest, FractionalTimesFeedbackAndMix) {
    const AudioFormat mono{10, 1}, stereo{10, 2};
    const EffectRun runs[] = {
        {"wet echoes",
         kEffectDelay,
         mono,
         {0, 0.25, 0.5, 1},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0.5f, 0.5f, 0, 0.125f, 0.25f, 0.125f, 0.03125f}},
        {"half mix, each channel its own line",
         kEffectDelay,
         stereo,
         {0, 0.25, 0.5, 0.5},
         {1, 0, 0, -1, 0, 0, 0, 0, 0, 0},
         {0.5f, 0, 0, -0.5f, 0, 0, 0.25f, 0, 0.25f, -0.25f}},
        // At 4 Hz 0.25 s is one whole frame: every echo two frames on, feedback 1 keeps it whole.
        {"whole frames, full feedback",
         kEffectDelay,
         AudioFormat{4, 1},
         {0, 0.25, 1, 1},
         {1, 0, 0, 0, 0, 0, 0},
         {0, 0, 1, 0, 1, 0, 1}},
    };
    for (const EffectRun& r : runs) ExpectRun(r, 0.0f);
}

TEST(DelayOutputTest, TheLongestTimeReadsTheOldestFrameOfTheLine) {
    // 5 s at 10 Hz reads 50 frames back: the impulse of frame 0 is heard at frame 51.
    auto e = AudioEffect_Create(kEffectDelay, {0, 5, 0, 1}, AudioFormat{10, 1});
    std::vector<float> x(60, 0.0f);
    x[0] = 1;
    e->Process(x.data(), 1, 60);
    for (int f = 0; f < 60; ++f) EXPECT_EQ(x[f], f == 51 ? 1.0f : 0.0f) << "frame " << f;
}

TEST(DelayOutputTest, TheLineIsWrittenWhileBypassed) {
    auto e = AudioEffect_Create(kEffectDelay, {1, 0.25, 0.5, 1}, AudioFormat{10, 1});
    std::vector<float> x = {1, 0, 0};
    e->Process(x.data(), 1, 3);
    EXPECT_EQ(x, (std::vector<float>{1, 0, 0}));
    e->SetParam(0, 0);
    x = {0, 0, 0, 0};
    e->Process(x.data(), 1, 4);
    EXPECT_EQ(x, (std::vector<float>{0.5f, 0.5f, 0, 0.125f}));
}

// ---- reverb ----
// Size 0.5 gives comb feedback 0.84, damp 0.5 gives damp1 0.2 (damp2 0.8); the input enters the
// combs at 0.015 of its level.

TEST(ReverbOutputTest, CombsAndAllPassesOfOneSample) {
    // At 30 Hz every buffer is one sample long. Frame 1: each comb gives back frame 0's 0.015,
    // the eight sum to 0.12, and the four empty all-passes each turn the sign (b - s = -s) while
    // storing what they were given. Frame 2: the combs give 0.01008 each (0.012 x 0.84; their
    // store is 0.015 x 0.8), 0.08064 in all, and the all-passes mix it with frame 1's contents:
    // 0.12 - 0.08064 = 0.03936, -0.12 - 0.03936 = -0.15936, 0.27936, then -0.39936.
    const EffectRun run{"one-sample buffers", kEffectReverb1, AudioFormat{30, 1},
                        {0, 0.5, 0.5, 1},     {1, 0, 0, 0},   {0, 0.12f, -0.39936f, 0.227758065f}};
    ExpectRun(run, 1e-6f);
}

TEST(ReverbOutputTest, TheMixBlendsDryAndWet) {
    // At 100 Hz the combs are 3 or 4 samples long and the all-passes 1.
    const EffectRun runs[] = {
        {"wet",
         kEffectReverb1,
         AudioFormat{100, 1},
         {0, 0.5, 0.5, 1},
         {1, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0.09f, -0.33f, 0.24f, 0.27048f, -0.289823979f}},
        {"half",
         kEffectReverb1,
         AudioFormat{100, 1},
         {0, 0.5, 0.5, 0.5},
         {1, 0, 0, 0, 0, 0},
         {0.5f, 0, 0, 0.045f, -0.165f, 0.12f}},
    };
    for (const EffectRun& r : runs) ExpectRun(r, 1e-6f);
}

TEST(ReverbOutputTest, OddChannelsUseTheLongerTunings) {
    // At 1,000 Hz the first combs are 25 samples on even channels and 26 on odd ones, so the left
    // channel answers an impulse one frame before the right.
    auto e = AudioEffect_Create(kEffectReverb1, {0, 0.5, 0.5, 1}, AudioFormat{1000, 2});
    std::vector<float> x(2 * 46, 0.0f);
    x[0] = x[1] = 1;
    e->Process(x.data(), 2, 46);
    for (int f = 0; f < 25; ++f) {
        ASSERT_EQ(x[2 * f], 0.0f) << "frame " << f;
        ASSERT_EQ(x[2 * f + 1], 0.0f) << "frame " << f;
    }
    struct Frame {
        int f;
        float left, right;
    } const frames[] = {
        {25, 0.015f, 0},
        {26, 0, 0.015f},
        {30, -0.015f, 0},
        {35, -0.0225f, -0.03f},
        {39, -0.0525f, -0.0525f},
        {42, -0.04125f, -0.0675f},
        {45, -0.00937499851f, -0.00374999829f},
    };
    for (const Frame& w : frames) {
        EXPECT_NEAR(x[2 * w.f], w.left, 1e-6f) << "frame " << w.f;
        EXPECT_NEAR(x[2 * w.f + 1], w.right, 1e-6f) << "frame " << w.f;
    }
}

TEST(ReverbOutputTest, BypassedTheTailStillBuilds) {
    auto e = AudioEffect_Create(kEffectReverb1, {1, 0.5, 0.5, 1}, AudioFormat{100, 1});
    std::vector<float> x = {1, 0, 0};
    e->Process(x.data(), 1, 3);
    EXPECT_EQ(x, (std::vector<float>{1, 0, 0}));
    e->SetParam(0, 0);
    x = {0, 0, 0};
    e->Process(x.data(), 1, 3);
    EXPECT_NEAR(x[0], 0.09f, 1e-6f);
    EXPECT_NEAR(x[1], -0.33f, 1e-6f);
    EXPECT_NEAR(x[2], 0.24f, 1e-6f);
}

TEST(ReverbOutputTest, AChannelDroppedAndAddedAgainStartsEmpty) {
    const AudioFormat stereo{100, 2}, mono{100, 1};
    auto used = AudioEffect_Create(kEffectReverb1, {0, 0.5, 0.5, 1}, stereo);
    std::vector<float> x(2 * 8, 0.5f);
    used->Process(x.data(), 2, 8);
    used->SetFormat(mono);
    used->SetFormat(stereo);
    auto fresh = AudioEffect_Create(kEffectReverb1, {0, 0.5, 0.5, 1}, stereo);
    std::vector<float> a(2 * 8, 0.0f), b(2 * 8, 0.0f);
    a[1] = b[1] = 1;
    used->Process(a.data(), 2, 8);
    fresh->Process(b.data(), 2, 8);
    for (int f = 0; f < 8; ++f) EXPECT_EQ(a[2 * f + 1], b[2 * f + 1]) << "right channel, frame " << f;
}

} // namespace
