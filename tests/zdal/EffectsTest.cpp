// The bus effects' arithmetic: filter coefficients and limits, smoothing, and the cases where an
// effect must leave the signal exactly as it was.
#include "ZDAL/src/ZDAL_Bus.h"
#include "ZDAL/src/ZDAL_Effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// AudioFormat holds the sample rate, then the channel count. Most expected numbers below are
// worked out for 48 kHz; 44.1 kHz serves as the reverb's base rate.
const AudioFormat k48{48000, 2};
const AudioFormat k44{44100, 2};

// A generator with a fixed seed, so two calls give the same samples and Noise(64) equals the first
// 64 frames of Noise(512). Unsigned arithmetic wraps by definition, and the 16 bits taken from the
// middle of x map to -1 up to 65535 / 32768 - 1 = 0.99997, never quite 1.
std::vector<float> Noise(int frames, int channels = 2) {
    std::vector<float> v(static_cast<std::size_t>(frames) * channels);
    std::uint32_t x = 12345;
    for (float& f : v) {
        x = x * 1103515245u + 12345u;
        f = static_cast<float>((x >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    }
    return v;
}

// Gives null when the effect is not a biquad, which the callers use unchecked. The pointer owns
// nothing, so the shared pointer passed in must outlive it.
BiquadEffect* AsBiquad(const std::shared_ptr<AudioEffect>& e) {
    return dynamic_cast<BiquadEffect*>(e.get());
}

TEST(BiquadTest, SecondOrderCoefficientsAt48k) {
    auto lpf = AudioEffect_Create(kEffectLPF2, {0, 1000, 0.70710678}, k48);
    const Biquad l = AsBiquad(lpf)->Coefficients();
    // The coefficients are already divided by a0, with a1 and a2 on the denominator's side. The
    // low-pass shows it at 0 Hz: 4 x b0 = 0.0156645 equals 1 + a1 + a2 = 1 - 1.8153411 +
    // 0.8310056, a gain of 1.
    EXPECT_NEAR(l.b0, 0.00391612687, 1e-10);
    EXPECT_NEAR(l.b1, 0.00783225374, 1e-10);
    EXPECT_NEAR(l.a1, -1.81534108, 1e-8);
    EXPECT_NEAR(l.a2, 0.831005585, 1e-8);
    auto hpf = AudioEffect_Create(kEffectHPF2, {0, 1000, 0.70710678}, k48);
    const Biquad h = AsBiquad(hpf)->Coefficients();
    // A high-pass has b1 = -2 x b0, where the low-pass has +2 x b0.
    EXPECT_NEAR(h.b0, 0.911586666, 1e-8);
    EXPECT_NEAR(h.b1, -1.82317333, 1e-8);
}

// The limit is 0.45 x the sample rate, whatever the rate (21600 Hz is that limit at 48 kHz), and
// the range's minimum below.
TEST(BiquadTest, CutoffIsLimitedByTheSampleRate) {
    struct {
        std::uint32_t rate;
        double asked, stored;
    } const cases[] = {
        {48000, 30000, 21600}, {44100, 30000, 19845}, {96000, 30000, 30000}, {96000, 50000, 43200}, {48000, 5, 10}};
    for (const auto& c : cases) {
        // The limit must hold on both ways in: here the frequency arrives with the creation
        // parameters, below through SetParam on an effect that began at a valid 500 Hz.
        auto made = AudioEffect_Create(kEffectLPF2, {0, c.asked, 1}, AudioFormat{c.rate, 2});
        EXPECT_DOUBLE_EQ(AsBiquad(made)->Frequency(), c.stored) << c.rate << " " << c.asked;
        auto set = AudioEffect_Create(kEffectHiShelf, {0, 500, 1, 1}, AudioFormat{c.rate, 2});
        set->SetParam(1, c.asked);
        EXPECT_DOUBLE_EQ(AsBiquad(set)->Frequency(), c.stored) << c.rate << " " << c.asked;
    }
}

TEST(BiquadTest, UnitGainShelvesAndPeakPassTheSignal) {
    for (int kind : {kEffectHiShelf, kEffectLoShelf, kEffectPeakEQ}) {
        // With a gain of 1 the numerator and denominator of the filter are the same, so it passes
        // its input. Rounding inside the recursion can still shift the last bits, hence a
        // comparison within a few float steps, not an exact one.
        auto e = AudioEffect_Create(kind, {0, 1000, 1, 1.0}, k48);
        std::vector<float> in = Noise(256), out = in;
        e->Process(out.data(), 2, 256);
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], in[i]) << "kind " << kind << " sample " << i;
    }
}

TEST(EQTest, BypassedEqGivesItsInputExactlyWhileItsBandsRunOn) {
    auto eq = std::make_shared<EQEffect>();
    // A gain of 4 makes the band change the signal audibly; with a neutral band the comparisons
    // below would prove nothing.
    auto band = AudioEffect_Create(kEffectLoShelf, {0, 200, 1, 4.0}, k48);
    eq->SetSubEffect(1, band);
    eq->SetParam(0, 1);
    std::vector<float> in = Noise(512), out = in;
    eq->Process(out.data(), 2, 512);
    EXPECT_EQ(out, in);
    // The band kept its state: switching bypass off continues from the same filter history as
    // a band that processed the signal all along.
    auto twin = AudioEffect_Create(kEffectLoShelf, {0, 200, 1, 4.0}, k48);
    // The twin gets the same blocks in the same order, 512 frames and then 64. Only then are both
    // filter histories equal to the last bit, as the exact comparison at the end demands.
    std::vector<float> reference = in;
    twin->Process(reference.data(), 2, 512);
    eq->SetParam(0, 0);
    std::vector<float> next = Noise(64), a = next, b = next;
    eq->Process(a.data(), 2, 64);
    twin->Process(b.data(), 2, 64);
    EXPECT_EQ(a, b);
}

TEST(SmoothingTest, OnePoleAndRamp) {
    EXPECT_NEAR(OnePole().a, 0.97416, 1e-5);
    LinearRamp r(0.0f);
    r.Set(1.0f);
    int frames = 0;
    // The ramp must land on its target exactly, or this loop would run to the 10,000 limit. A step
    // of 1/720 has no exact float form, so the rounded sum may need one step more than 720.
    while (r.current != 1.0f && frames < 10000) {
        r.Step();
        ++frames;
    }
    EXPECT_GE(frames, 720);
    EXPECT_LE(frames, 721);
}

TEST(DelayTest, LineLengthAndAZeroTimeDelayOfOneFrame) {
    auto e = AudioEffect_Create(kEffectDelay, {0, 0.0, 0.0, 1.0}, k48);
    // Five seconds at 48 kHz are 240000 frames, and one more keeps the oldest of them readable.
    EXPECT_EQ(dynamic_cast<DelayEffect*>(e.get())->LineFrames(), 240001);
    std::vector<float> x = {0.5f, -0.5f, 0.25f, -0.25f, 0, 0};
    // The line is read before the new frame is written, so even a time of zero comes out one frame
    // late: the first output frame is silent and the third carries the second input frame.
    e->Process(x.data(), 2, 3);
    EXPECT_EQ(x, (std::vector<float>{0, 0, 0.5f, -0.5f, 0.25f, -0.25f}));
}

// A new output format sizes the line again and starts it silent: nothing of the old echo is heard.
TEST(DelayTest, ANewFormatStartsTheLineSilent) {
    auto e = AudioEffect_Create(kEffectDelay, {0, 0.0, 0.0, 1.0}, k48);
    std::vector<float> x = {0.5f, -0.5f};
    e->Process(x.data(), 2, 1);
    // The format is the same as before, yet setting it must still clear the line. Otherwise the
    // next frame would give back 0.5 and -0.5.
    e->SetFormat(k48);
    x = {0, 0};
    e->Process(x.data(), 2, 1);
    EXPECT_EQ(x, (std::vector<float>{0, 0}));
}

TEST(NeutralEffectsTest, BitcrusherCompressorAndGainLeaveTheSignal) {
    struct Case {
        const char* name;
        int kind;
        std::vector<double> params;
    } const cases[] = {
        {"bitcrusher factor 1, 16 bits, mix 0", kEffectBitcrusher, {0, 1, 1, 16, 0}},
        {"compressor ratio 1", kEffectCompressor, {0, 1, 0.125, 1, 0.05, 0.25, 1}},
        {"gain 1", kEffectGain, {0, 1}},
        {"bypassed reverb", kEffectReverb1, {1, 0.7, 0.1, 1}},
    };
    // Except for the bypassed reverb, these effects are switched on and run their arithmetic with
    // settings that cancel out, so the comparison allows for rounding.
    for (const Case& c : cases) {
        auto e = AudioEffect_Create(c.kind, c.params, k48);
        std::vector<float> in = Noise(300), out = in;
        e->Process(out.data(), 2, 300);
        for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6f) << c.name << " sample " << i;
    }
}

TEST(ReverbTest, CombAndAllPassLengthsFollowTheRate) {
    auto e = AudioEffect_Create(kEffectReverb1, {}, k48);
    auto* r = dynamic_cast<Reverb1Effect*>(e.get());
    // Lengths scale from 44.1 kHz and round to the nearest sample: 1116 x 48000 / 44100 = 1214.7
    // gives 1215 for the first comb. Channel 1 adds 23 samples at the base rate, as the last check
    // shows.
    const int combs[] = {1215, 1293, 1390, 1476, 1548, 1623, 1695, 1760};
    const int allpasses[] = {605, 480, 371, 245};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r->CombSize(0, i), combs[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r->AllPassSize(0, i), allpasses[i]) << i;
    auto e44 = AudioEffect_Create(kEffectReverb1, {}, k44);
    EXPECT_EQ(dynamic_cast<Reverb1Effect*>(e44.get())->CombSize(1, 0), 1116 + 23);
}

TEST(TremoloTest, OffsetHalfPutsTheRightChannelHalfACycleAway) {
    // Ramp-up shape at 1 Hz on a 100 Hz device: one cycle is 100 frames.
    auto e = AudioEffect_Create(kEffectTremolo, {0, 1, 1, 0.5, 1}, AudioFormat{100, 2});
    // An input of ones makes each output sample the tremolo's gain itself. The right channel at
    // frame 70 must then equal the left at (70 + 50) % 100 = 20.
    std::vector<float> x(2 * 100, 1.0f);
    e->Process(x.data(), 2, 100);
    for (int f : {10, 30, 70}) EXPECT_NEAR(x[2 * f + 1], x[2 * ((f + 50) % 100)], 1e-6f) << f;
}

TEST(ParameterTest, WholeNumbersTruncateAndValuesClamp) {
    EXPECT_EQ(AudioEffect_ClampParam(kEffectBitcrusher, 2, 20.9), 20);
    EXPECT_EQ(AudioEffect_ClampParam(kEffectBitcrusher, 3, 40), 16);
    EXPECT_EQ(AudioEffect_ClampParam(kEffectBitcrusher, 4, -1), 0);
    // Comparisons with NaN are false, so limits alone would let it through; the gain falls back to
    // 0.5.
    EXPECT_EQ(AudioEffect_ClampParam(kEffectGain, 1, std::nan("")), 0.5);
    // Any non-zero bypass value becomes 1, and a null effect is accepted.
    EXPECT_EQ(AudioEffect_SetBypass(nullptr, 7), 1);
    EXPECT_EQ(AudioEffect_Create(12, {}, k48), nullptr);
}

TEST(AudioBufferTest, ResizeClearsAndGrowsOnlyWhenItMust) {
    AudioBuffer b;
    // A size of zero is raised to one channel and one frame, so the buffer always has a sample to
    // read.
    b.Resize(0, 0);
    EXPECT_EQ(b.Channels(), 1);
    EXPECT_EQ(b.Frames(), 1);
    EXPECT_EQ(b.GetSample(0, 0), 0.0f);
    b.Resize(2, 1600);
    b.SetSample(1, 5, 3.0f);
    // Growing fits the storage to the new request and does not keep the larger of each dimension:
    // 2 x 1600 followed by 1 x 3200 leaves room for one channel, so the next request for two must
    // grow again.
    b.Resize(1, 3200);
    EXPECT_EQ(b.CapacityFrames(), 3200);
    EXPECT_EQ(b.CapacityChannels(), 1);
    b.Resize(2, 1600);
    EXPECT_EQ(b.CapacityChannels(), 2);
    EXPECT_EQ(b.GetSample(1, 5), 0.0f);
    // Reading a channel the buffer does not have gives silence.
    EXPECT_EQ(b.GetSample(5, 5), 0.0f);
}

} // namespace
