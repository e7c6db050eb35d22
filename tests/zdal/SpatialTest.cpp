// Distance attenuation, the direction index, the spread near the listener, and the doppler shift.
#include "OfflineMixer.h"

namespace {

// One row of the attenuation table; the last field is the gain worked out by hand. With ref 1 and
// rolloff 1 the inverse model gives ref / (ref + rolloff * (dist - ref)): distance 4 gives 1 / (1
// + 3) = 0.25, distance 100 is first clamped to 10 and gives 0.1, and 0.5 without a clamp gives a
// gain above 1.
struct DistanceCase {
    const char* name;
    std::int32_t model;
    double dist, ref, max, rolloff;
    double expected;
    // GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
    // dump the struct's bytes.
    friend void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }
};

class DistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceTest, Attenuation) {
    const DistanceCase& c = GetParam();
    EXPECT_NEAR(DistanceAttenuation(c.model, c.dist, c.ref, c.max, c.rolloff), c.expected, 1e-9);
}

// The fade model has to reach exactly 0 at the maximum distance, where the clamped inverse model
// still gives 0.1. The exponent row is (4 / 1) ^ -2 = 1 / 16.
INSTANTIATE_TEST_SUITE_P(
    Models, DistanceTest,
    ::testing::Values(DistanceCase{"ClampedInverseAt4", AL_INVERSE_DISTANCE_CLAMPED, 4, 1, 10, 1, 0.25},
                      DistanceCase{"ClampedInverseAt100", AL_INVERSE_DISTANCE_CLAMPED, 100, 1, 10, 1, 0.1},
                      DistanceCase{"InverseInsideReference", AL_INVERSE_DISTANCE, 0.5, 1, 10, 1, 2.0},
                      DistanceCase{"LinearHalfway", AL_LINEAR_DISTANCE_CLAMPED, 5.5, 1, 10, 1, 0.5},
                      DistanceCase{"ExponentAt4", AL_EXPONENT_DISTANCE, 4, 1, 10, 2, 1.0 / 16},
                      DistanceCase{"InverseFadeAtMax", AL_INVERSE_DISTANCE_FADE_ZD, 10, 1, 10, 1, 0.0},
                      DistanceCase{"NoModel", AL_NONE, 50, 1, 10, 1, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// x points right and -z ahead. Indices run clockwise from 0 straight ahead, 128 to a quarter turn,
// so 45 degrees to the right is 64.
struct PanCase {
    const char* name;
    float x, z;
    int index;
    friend void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }
};

class PanIndexTest : public ::testing::TestWithParam<PanCase> {};

TEST_P(PanIndexTest, Direction) {
    EXPECT_EQ(PanDirectionIndex(GetParam().x, GetParam().z), GetParam().index);
}

// AheadRight is not of unit length, so the row also shows that only the angle counts.
INSTANTIATE_TEST_SUITE_P(Directions, PanIndexTest,
                         ::testing::Values(PanCase{"Right", 1, 0, 128}, PanCase{"Ahead", 0, -1, 0},
                                           PanCase{"Left", -1, 0, 384}, PanCase{"Behind", 0, 1, 256},
                                           PanCase{"AheadRight", 1, -1, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

using SpatialTest = OfflineMixer;

TEST_F(SpatialTest, StereoPanningAndTheEvenSpreadAtTheListener) {
    ALsource s;
    // A relative source takes its position from the listener, so the listener's own place plays no
    // part in the expected gains.
    s.relative = 1;
    SourceGains g;
    s.position[0] = 1; // right, at the reference distance
    ComputeSourceGains(&s, context, device.get(), 1.0f, true, &g);
    EXPECT_NEAR(g.gain[0], 0.0f, 1e-6f);
    EXPECT_NEAR(g.gain[1], 1.0f, 1e-6f);
    s.position[0] = 0; // at the listener: W 0, every output G / sqrt(N)
    ComputeSourceGains(&s, context, device.get(), 1.0f, true, &g);
    EXPECT_FLOAT_EQ(g.gain[0], 1.0f / std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(g.gain[1], 1.0f / std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(g.pitchFactor, 1.0f);
    // A minimum gain holds a distant source up.
    s.position[2] = -1000;
    // The inverse gain at distance 1000 is far below 0.5, so the floor decides. The source is
    // straight ahead, halfway between left and right, so each side gets 0.5 * cos(45 degrees),
    // about 0.354.
    s.minGain = 0.5f;
    s.maxDistance = 1e6f;
    ComputeSourceGains(&s, context, device.get(), 1.0f, true, &g);
    EXPECT_NEAR(g.gain[0] + g.gain[1], 0.5f * 2 * std::cos(3.14159265f / 4), 1e-4f);
}

TEST_F(SpatialTest, DopplerShiftOfAnApproachingSource) {
    ALsource s;
    s.relative = 1;
    s.position[2] = -10; // ahead
    SourceGains g;
    // The expected factor is c / (c - v) with c = 343.3: 1 at rest, about 1.11 at a tenth of c and
    // 2 at half of it.
    for (float v : {0.0f, 34.33f, 171.65f}) {
        s.velocity[2] = v; // towards the listener
        ComputeSourceGains(&s, context, device.get(), 1.0f, true, &g);
        EXPECT_NEAR(g.pitchFactor, 343.3f / (343.3f - v), 1e-4f) << v;
    }
    s.velocity[2] = 1000.0f; // faster than sound: clamped, still finite
    ComputeSourceGains(&s, context, device.get(), 1.0f, true, &g);
    EXPECT_TRUE(std::isfinite(g.pitchFactor));
    // 343.3 is what the formula gives when the closing speed is held 1 below the speed of sound:
    // 343.3 / 1.
    EXPECT_NEAR(g.pitchFactor, 343.3f, 0.5f);
}

// A script's NaN or infinity that reaches a source's or the listener's position leaves the source
// silent (the mixer thread once converted a NaN direction to a table row).
TEST_F(SpatialTest, PositionsThatAreNotFiniteAreSilent) {
    const float nan = std::nanf(""), inf = INFINITY;
    for (const auto& [x, z] :
         {std::pair{nan, nan}, std::pair{inf, 0.0f}, std::pair{0.0f, -inf}, std::pair{nan, 1.0f}}) {
        // The row indexes the panning table directly, so it must stay in range whatever the input;
        // which row comes out does not matter here.
        const int row = PanDirectionIndex(x, z);
        EXPECT_TRUE(row >= 0 && row < kPanRows) << x << ", " << z << ": " << row;
    }
    SourceGains g;
    for (float bad : {nan, inf, -inf}) {
        ALsource s;
        s.relative = 1;
        s.position[0] = bad;
        ComputeSourceGains(&s, context, device.get(), 1.0f, true, &g);
        EXPECT_EQ(g.gain[0], 0.0f) << bad;
        EXPECT_EQ(g.gain[1], 0.0f) << bad;
        EXPECT_EQ(g.pitchFactor, 1.0f) << bad;
    }
    ALsource s; // the listener's own position not finite: the same
    s.relative = 0;
    // The listener belongs to the context and not to this source, so its position is put back once
    // the gains are checked.
    const float saved = context->listenerPosition[1];
    context->listenerPosition[1] = nan;
    ComputeSourceGains(&s, context, device.get(), 1.0f, true, &g);
    EXPECT_EQ(g.gain[0] + g.gain[1], 0.0f);
    context->listenerPosition[1] = saved;
}

TEST_F(SpatialTest, MonoAndSurroundPanningTables) {
    // The fixture's device is already running, and its tables depend on the output format, so it
    // is stopped before each start in a new one.
    Stop();
    Start(AL_FORMAT_MONO16);
    for (int k : {0, 128, 300}) EXPECT_EQ(device->panning[k][kChFrontCenter], 1.0f);
    EXPECT_EQ(device->outputChannels, 1u);
    Stop();
    Start(AL_FORMAT_61CHN16);
    EXPECT_EQ(device->outputChannels, 7u);
    EXPECT_EQ(device->channelOrder[3], static_cast<std::uint32_t>(kChLowFrequency));
    float lfe = 0;
    // Gains are not negative, so a sum of 0 over the whole circle means that no direction feeds
    // the low-frequency channel.
    for (int k = 0; k < kPanRows; ++k) lfe += device->panning[k][kChLowFrequency];
    EXPECT_EQ(lfe, 0.0f);
    EXPECT_NEAR(device->panning[0][kChFrontCenter], 1.0f, 1e-6f);
}

} // namespace
