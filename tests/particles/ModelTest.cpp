// Types, systems, emitters and the step, driven directly with a fixed seed and no room in play
// (systems then carry no layer element).
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Support/Support_Random.h"
#include "support/BuiltinFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Tests on this fixture start from empty tables and the same seed, so indices count from 0 and the
// random shares come out alike on each run.
struct ParticleModel : BuiltinFixture {
    void SetUp() override {
        BuiltinFixture::SetUp();
        Particles_ResetTables();
        // ParticleSystem_SetDepth appends to this global list, so it is cleared on both sides of a
        // test to keep a queued id from reaching the next one.
        g_RunParticleDepthList.clear();
        Random_SetSeed(1234);
    }
    void TearDown() override {
        // Systems are destroyed first and the count is read before Particles_FreeAll, so it shows
        // whether destroying the systems gave back each particle they held.
        ParticleSystem_DestroyAll();
        EXPECT_EQ(g_Particles.particleCount, 0) << "the living-particle count drifted";
        Particles_FreeAll();
        g_RunParticleDepthList.clear();
        BuiltinFixture::TearDown();
    }
    // A system with one existing emitter over the region, and a type that lives long and stays put.
    static CParticleSystem* System(int* emitter = nullptr) {
        // The first -1 means no layer and the last lets the table choose the id; true makes the
        // system persistent.
        CParticleSystem* s = ParticleSystem_Find(ParticleSystem_CreateOnLayer(-1, true, -1));
        const int e = ParticleEmitter_Create(s);
        if (emitter) *emitter = e;
        return s;
    }
    // Equal bounds fix the life exactly. The default of 1000 outlasts the steps run by these
    // tests, so particles of such a type do not die in the middle of a check.
    static int Type(int life = 1000) {
        const int t = ParticleType_Create();
        ParticleType_SetLife(t, life, life);
        return t;
    }
};

TEST_F(ParticleModel, TypeSlotsAreReusedLowestFirstAndGrowByOne) {
    // The declarators are initialised from left to right, so a, b and c take the slots in that
    // order.
    const int a = ParticleType_Create(), b = ParticleType_Create(), c = ParticleType_Create();
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{0, 1, 2}));
    // Slots 0 and 2 are now free: the next two types fill them, the lower first, and the third is
    // appended as 3, which makes the table four long.
    ParticleType_Destroy(2);
    ParticleType_Destroy(0);
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 2);
    EXPECT_EQ(ParticleType_Create(), 3);
    EXPECT_EQ(ParticleType_TableSize(), 4);
}

TEST_F(ParticleModel, ClearKeepsBlendAndLastColourWordsAndSettersIgnoreBadIndices) {
    const int t = Type(5);
    const std::int32_t rgb[6] = {1, 2, 3, 4, 5, 6};
    ParticleType_SetColours(t, 3, rgb, 6);
    ParticleType_SetBlend(t, true);
    ParticleType_SetSprite(t, 7, false, true, true);
    ParticleType_SetShape(t, 3);
    // Setting a shape puts the sprite away, so the 7 set just before must be gone.
    EXPECT_EQ(ParticleType_Get(t)->sprite, -1);
    ParticleType_SetAlpha2(t, 1, 0);
    // Two alphas are stored as three points along the life, with the middle one halfway: (1 + 0) /
    // 2 = 0.5.
    EXPECT_FLOAT_EQ(ParticleType_Get(t)->alpha2, 0.5f);
    ParticleType_Clear(t);
    const CParticleType& c = *ParticleType_Get(t);
    EXPECT_TRUE(c.additive);
    // Clear turns the first colour white but leaves words 3 to 5 as set above, 4, 5 and 6. Code
    // that reuses a cleared type can still meet them.
    EXPECT_EQ((std::vector<int>{c.color[0], c.color[3], c.color[4], c.color[5]}),
              (std::vector<int>{0xFFFFFF, 4, 5, 6}));
    EXPECT_EQ(c.life_min, 100);
    // The bad indices are one below the table, one far past it and the first one past its end; t
    // is 0 here, so t + 1 is 1.
    for (int bad : {-1, 99, t + 1}) {
        ParticleType_SetLife(bad, 1, 1);
        ParticleType_SetAlpha3(bad, 0, 0, 0);
        EXPECT_FALSE(ParticleType_Exists(bad));
    }
    ParticleType_Destroy(t);
    ParticleType_SetLife(t, 1, 1); // a destroyed index is silent too
    EXPECT_FALSE(ParticleType_Exists(t));
}

// Ids the table chooses are small and reused; chosen ids from 0x800000 up live in a sorted part
// whose room grows and shrinks with its contents.
TEST_F(ParticleModel, SystemIdsAndTheSortedPartsRoom) {
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 0);
    ParticleSystem_Destroy(0);
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 0);
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 1);
    // Chosen ids above the direct range, made out of order, are found by search.
    for (int k = 31; k >= 0; --k)
        EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, false, 0x800000 + 7 * k), 0x800000 + 7 * k);
    EXPECT_EQ(g_Particles.sortedCapacity, 32u);
    // The ids were added from the highest down, so finding each one shows that the insertions kept
    // the order the search depends on.
    for (int k = 0; k < 32; ++k) EXPECT_EQ(ParticleSystem_Find(0x800000 + 7 * k)->id, 0x800000 + 7 * k);
    // This id falls in the gap between 0x800000 and 0x800007, so the search has to end without a
    // match instead of returning a neighbour.
    EXPECT_EQ(ParticleSystem_Find(0x800001), nullptr);
    // Two systems with small ids and 32 with chosen ids make 34.
    EXPECT_EQ(ParticleSystem_SlotCount(), 34);
    for (int k = 0; k < 23; ++k) ParticleSystem_Destroy(0x800000 + 7 * k);
    EXPECT_EQ(g_Particles.sortedCapacity, 32u); // 9 left
    // The 24th removal leaves 8, a quarter of 32, and that is where the room halves; at 9 it had
    // not.
    ParticleSystem_Destroy(0x800000 + 7 * 23);
    EXPECT_EQ(g_Particles.sortedCapacity, 16u); // 8 left of 32
    for (int k = 24; k < 32; ++k) ParticleSystem_Destroy(0x800000 + 7 * k);
    EXPECT_GE(g_Particles.sortedCapacity, 2u); // the last removal does not shrink it
}

// The depth is stored at once, while the id waits in the list for the move between layers. A
// second change must not queue the id again.
TEST_F(ParticleModel, DepthChangesAreQueuedOnceAndTheLastDepthWins) {
    const int id = ParticleSystem_CreateOnLayer(-1, true, -1);
    ParticleSystem_SetDepth(id, 100);
    ParticleSystem_SetDepth(id, -20);
    EXPECT_EQ(g_RunParticleDepthList, std::vector<int>{id});
    EXPECT_EQ(ParticleSystem_Find(id)->depth, -20);
}

// The shares of a case add up to 1, so they list all the counts it may produce.
struct CountCase {
    const char* name;
    float number;
    bool relative;
    float w, h;
    int trials;
    // Expected share of trials by particle count.
    std::vector<std::pair<int, double>> shares;
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};
struct EmissionCounts : ParticleModel, ::testing::WithParamInterface<CountCase> {};

TEST_P(EmissionCounts, FractionsAndChancesGiveTheirShares) {
    const CountCase& c = GetParam();
    int e = 0;
    CParticleSystem* s = System(&e);
    CParticleEmitter* em = s->emitters[std::size_t(e)];
    // With relative set, the number is a density over the region's area instead of a plain count.
    em->relative = c.relative;
    const int t = Type();
    std::map<int, int> seen;
    for (int i = 0; i < c.trials; ++i) {
        // Clearing first makes em->count the result of this one emission and not a running total.
        Particles_Clear(s);
        Emitter_Emit(s, em, 0, 0, c.w, c.h, 0, 0, t, c.number);
        ++seen[em->count];
    }
    int covered = 0;
    for (const auto& [count, share] : c.shares) {
        // For 10000 trials and a share of 0.25 the standard deviation is about 0.0043, so 0.02
        // leaves more than four of them on either side.
        EXPECT_NEAR(double(seen[count]) / c.trials, share, 0.02) << count << " particles";
        covered += seen[count];
    }
    // The shares alone could pass with a few stray counts within the tolerance; the sum leaves no
    // room for one.
    EXPECT_EQ(covered, c.trials) << "a count outside the expected ones";
}

INSTANTIATE_TEST_SUITE_P(
    Particles, EmissionCounts,
    ::testing::Values(CountCase{"fraction_2_25", 2.25f, false, 0, 0, 10000, {{2, 0.75}, {3, 0.25}}},
                      CountCase{"chance_minus_4", -4, false, 0, 0, 10000, {{0, 0.75}, {1, 0.25}}},
                      CountCase{"minus_1_always", -1, false, 0, 0, 200, {{1, 1.0}}},
                      CountCase{"density_100x100x10", 10, true, 100, 100, 200, {{3, 1.0}}},
                      CountCase{"minus_half_none", -0.5f, false, 0, 0, 200, {{0, 1.0}}},
                      CountCase{"nan_none", NAN, false, 0, 0, 200, {{0, 1.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The count must be cut while it is still a float: 2147483648 is one more than a 32-bit int can
// hold, and converting it or infinity to int is undefined in C++.
TEST_F(ParticleModel, HugeCountsAreCutAtTheCap) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int t = Type();
    Emitter_Emit(s, s->emitters[std::size_t(e)], 0, 0, 1, 1, 0, 0, t, 2147483648.0f);
    EXPECT_EQ(s->emitters[std::size_t(e)]->count, 1000000);
    // The first million is cleared away so that the next count shows the second emission alone.
    Particles_Clear(s);
    Emitter_Emit(s, s->emitters[std::size_t(e)], 0, 0, 1, 1, 0, 0, t, INFINITY);
    EXPECT_EQ(Particles_Count(s), 1000000);
    Particles_Clear(s);
    // Here the count is already an int, at the largest value it can have, and the same cap
    // applies.
    Particles_Create(s->id, 0, 0, t, 2147483647, nullptr);
    EXPECT_EQ(Particles_Count(s), 1000000);
}

// Shapes 0 to 3 are rectangle, ellipse, diamond and line; distributions 0 to 2 are uniform,
// gaussian and inverse gaussian.
struct RegionCase {
    const char* name;
    int shape, distribution;
    friend void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }
};
struct EmitterRegions : ParticleModel, ::testing::WithParamInterface<RegionCase> {};

TEST_P(EmitterRegions, PointsStayInsideTheShape) {
    const RegionCase& c = GetParam();
    int e = 0;
    CParticleSystem* s = System(&e);
    Emitter_Emit(s, s->emitters[std::size_t(e)], 0, 0, 100, 50, c.shape, c.distribution, Type(), 2000);
    const CParticleEmitter& em = *s->emitters[std::size_t(e)];
    ASSERT_EQ(em.count, 2000);
    int uniformX = 0;
    for (int i = 0; i < em.count; ++i) {
        // Scaling to 0..1 lets one test per shape serve the uneven region: x 75 and y 25 become u
        // 0.75 and v 0.5.
        const float u = em.particles[std::size_t(i)].x / 100, v = em.particles[std::size_t(i)].y / 50;
        ASSERT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << u << ", " << v;
        if (c.shape == 1) {
            // In scaled coordinates the ellipse is a circle of radius 0.5, so the squared distance
            // is at most 0.25; the extra 0.0001 covers float rounding.
            ASSERT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.2501f);
        } else if (c.shape == 2) {
            // The diamond's edge is where the two distances from the centre add up to 0.5.
            ASSERT_LE(std::fabs(u - 0.5f) + std::fabs(v - 0.5f), 0.5001f);
        } else if (c.shape == 3) {
            // The line runs from corner (0, 0) to corner (100, 50), which makes u and v equal
            // along it.
            ASSERT_NEAR(u, v, 1e-5);
        }
        // This counts the points in the middle fifth, u from 0.4 to 0.6, whatever the
        // distribution; a uniform x would put about 400 of the 2000 there.
        if (std::fabs(u - 0.5f) < 0.1f) ++uniformX;
    }
    // Inverse gaussian on a rectangle: half the points keep a uniform x, the others cluster at the
    // ends, so the middle fifth holds about 0.5 x 0.2 plus a few.
    if (c.distribution == 2 && c.shape == 0) {
        EXPECT_NEAR(uniformX / 2000.0, 0.11, 0.03);
    }
    // Gaussian clusters in the middle: well above the uniform fifth.
    if (c.distribution == 1) {
        EXPECT_GT(uniformX / 2000.0, 0.35);
    }
}

INSTANTIATE_TEST_SUITE_P(Particles, EmitterRegions,
                         ::testing::Values(RegionCase{"rectangle", 0, 0}, RegionCase{"ellipse", 1, 0},
                                           RegionCase{"diamond", 2, 0}, RegionCase{"line", 3, 0},
                                           RegionCase{"inverse_gaussian", 0, 2}, RegionCase{"gaussian", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last argument is the unit, 1 for steps and 0 for seconds.
TEST_F(ParticleModel, DelaysInStepsAndSeconds) {
    int e = 0;
    CParticleSystem* s = System(&e);
    CParticleEmitter* em = s->emitters[std::size_t(e)];
    std::set<double> steps;
    for (int i = 0; i < 2000; ++i) {
        ParticleEmitter_SetDelay(em, 0, 10, 1);
        steps.insert(em->delay);
    }
    // Delays in steps are whole numbers with the upper end left out, so 0 to 10 gives 0 to 9 and
    // never 10. With 2000 draws, missing one of the ten values is practically impossible.
    EXPECT_EQ(steps, (std::set<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ParticleEmitter_SetDelay(em, 2, 2, 0);
    EXPECT_EQ(em->delay, 2);
    ParticleEmitter_SetDelay(em, 0, 0.5, 1); // a range below one step draws nothing extra
    EXPECT_EQ(em->delay, 0);
}

// Mode 0 is a stream and mode 1 a burst; delay and interval are in steps.
struct ScheduleCase {
    const char* name;
    int mode;
    double delay, interval;
    std::vector<int> emittingSteps; // of the first ten
    friend void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }
};
struct Schedules : ParticleModel, ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedules, EmitAtTheirSteps) {
    const ScheduleCase& c = GetParam();
    int e = 0;
    CParticleSystem* s = System(&e);
    CParticleEmitter* em = s->emitters[std::size_t(e)];
    // The stream call comes first and the mode is written after it, so the mode of the case is the
    // one in force, even for the burst.
    ParticleEmitter_SetStream(s->id, e, Type(), 1);
    em->mode = c.mode;
    // Equal bounds take chance out of the schedule, so the emitting steps can be listed exactly.
    ParticleEmitter_SetDelay(em, c.delay, c.delay, 1);
    ParticleEmitter_SetInterval(em, c.interval, c.interval, 1);
    std::vector<int> emitted;
    for (int step = 1; step <= 10; ++step) {
        const int before = Particles_Count(s);
        ParticleSystem_UpdateOne(s->id);
        // A higher count means an emission, which holds because the type's life of 1000 lets no
        // particle die within the ten steps.
        if (Particles_Count(s) > before) emitted.push_back(step);
    }
    EXPECT_EQ(emitted, c.emittingSteps);
}

// A stream waits a full interval before its first emission, at 3 and not at 1. A delay of 5 first
// emits at 5, and an interval of 0 then emits on each step. The burst fires once and stays quiet.
INSTANTIATE_TEST_SUITE_P(Particles, Schedules,
                         ::testing::Values(ScheduleCase{"stream_interval_3", 0, 0, 3, {3, 6, 9}},
                                           ScheduleCase{"delay_5_interval_0", 0, 5, 0, {5, 6, 7, 8, 9, 10}},
                                           ScheduleCase{"burst_after_delay_2", 1, 2, 0, {2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A life of 0 acts like a life of 1: the particle exists after the spawn and is gone after one
// step.
TEST_F(ParticleModel, LivesOfOneAndZero) {
    int e = 0;
    CParticleSystem* s = System(&e);
    for (int life : {1, 0}) {
        const int t = Type(life);
        Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, t, 1, nullptr);
        EXPECT_EQ(Particles_Count(s), 1) << life;
        ParticleSystem_UpdateOne(s->id);
        EXPECT_EQ(Particles_Count(s), 0) << life;
    }
}

// Angles run counter-clockwise while y grows downwards, so 270 points down the screen. Gravity is
// added before the move: the steps cover 0.5, 1.0 and 1.5, which puts y at 0.5, 1.5 and 3.0.
TEST_F(ParticleModel, GravityFromRestFallsDownTheScreen) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int t = Type();
    ParticleType_SetGravity(t, 0.5f, 270);
    Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, t, 1, nullptr);
    // The reference into the vector stays good because nothing is spawned while it is in use.
    const CParticle& p = s->emitters[std::size_t(e)]->particles[0];
    float y = 0;
    for (float speed : {0.5f, 1.0f, 1.5f}) {
        ParticleSystem_UpdateOne(s->id);
        EXPECT_NEAR(Particle_Speed(p), speed, 1e-5);
        EXPECT_NEAR(Particle_Direction(p), 270, 1e-3);
        EXPECT_NEAR(p.y - y, speed, 1e-4);
        y = p.y;
    }
}

TEST_F(ParticleModel, ColourAndAlphaOverTheLife) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int t = Type(4);
    const std::int32_t three[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    ParticleType_SetColours(t, 2, three, 3);
    // The three alphas split the life in two halves: at age 1 of 4 the value is midway between 1
    // and 0.5, which is 0.75.
    ParticleType_SetAlpha3(t, 1, 0.5f, 0);
    // The third argument is the growth per step, so the size after n steps is 1 + 0.25n.
    ParticleType_SetSize(t, 1, 1, 0.25f, 0);
    Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, t, 1, nullptr);
    const CParticle& p = s->emitters[std::size_t(e)]->particles[0];
    struct Step {
        std::uint32_t colour;
        float alpha, size;
    };
    // Ages 1, 2, 3 of 4: halfway to green, green, halfway to blue.
    const Step want[] = {{0x008080, 0.75f, 1.25f}, {0x00FF00, 0.5f, 1.5f}, {0x808000, 0.25f, 1.75f}};
    for (const Step& w : want) {
        ParticleSystem_UpdateOne(s->id);
        EXPECT_EQ(p.colour, w.colour);
        EXPECT_FLOAT_EQ(p.alpha, w.alpha);
        EXPECT_FLOAT_EQ(p.xsize, w.size);
    }
}

// Each channel of a colour between two is rounded on its own, to nearest with ties to even: the
// channels differ in every byte, and at half the life all three meet a tie (32.5 goes down,
// 125.5 and 127.5 up), so a channel taken from the wrong place, a lost byte or another rounding
// shows.
TEST_F(ParticleModel, TwoColoursMixEachChannelOnItsOwnOverTheLife) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int t = Type(8);
    // At age 1 of 8 the top byte is 5 + 245/8 = 35.6, so 36 or 0x24; the middle is 240 - 229/8 =
    // 211.4, so 0xD3; the low is 19 + 27/8 = 22.4, so 0x16.
    const std::int32_t two[2] = {0x05F013, 0xFA0B2E};
    ParticleType_SetColours(t, 1, two, 2);
    Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, t, 1, nullptr);
    const CParticle& p = s->emitters[std::size_t(e)]->particles[0];
    // Ages 1 to 7 of 8 (blue, green, red from the top byte down).
    const std::uint32_t want[] = {0x24D316, 0x42B71A, 0x619A1D, 0x807E20, 0x9E6124, 0xBD4427, 0xDB282B};
    for (std::uint32_t w : want) {
        ParticleSystem_UpdateOne(s->id);
        EXPECT_EQ(p.colour, w) << std::hex << p.colour << " at age " << std::dec << p.age;
    }
}

// Particles of a type that only falls and of one that speeds up share an emitter, one after the
// other: each moves as it does alone.
TEST_F(ParticleModel, InterleavedTypesEachMoveByTheirOwnRules) {
    const int falls = Type(), speeds = Type();
    ParticleType_SetGravity(falls, 0.25f, 270);
    ParticleType_SetSpeed(falls, 1, 1, 0, 0);
    ParticleType_SetSpeed(speeds, 1, 1, 0.5f, 0);
    ParticleType_SetGravity(speeds, 0.125f, 0);
    // Each run gets a fresh system with one emitter, so the only difference between the runs is
    // which types share the list.
    auto run = [&](std::initializer_list<int> types) {
        int e = 0;
        CParticleSystem* s = System(&e);
        for (int type : types) Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, type, 1, nullptr);
        for (int step = 0; step < 4; ++step) ParticleSystem_UpdateOne(s->id);
        std::vector<float> at;
        for (int i = 0; i < Particles_Count(s); ++i) {
            const CParticle& p = s->emitters[std::size_t(e)]->particles[std::size_t(i)];
            // Three numbers go in per particle, so particle k starts at index 3k and four
            // particles give 12.
            at.insert(at.end(), {p.x, p.y, Particle_Speed(p)});
        }
        return at;
    };
    const std::vector<float> a = run({falls}), b = run({speeds}), both = run({falls, speeds, falls, speeds});
    ASSERT_EQ(both.size(), 12u);
    // Even places hold the falling type and odd ones the accelerating type. The match is exact
    // because the arithmetic should be the same with or without neighbours.
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(both[std::size_t(3 * k + j)], (k % 2 ? b : a)[std::size_t(j)]) << k << j;
    // If both types moved alike, mixing up their rules would go unseen above.
    EXPECT_NE(a, b);
}

TEST_F(ParticleModel, SelfSpawningTypeReportsOncePerLivingParticleAndSpawnsNothing) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int t = Type();
    // The type names itself as what it spawns on each step, which would multiply without end if it
    // were carried out.
    ParticleType_SetStep(t, 1, t);
    Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, t, 3, nullptr);
    for (int step = 0; step < 2; ++step) {
        ParticleSystem_UpdateOne(s->id);
        const std::vector<std::string> errors = Errors();
        // Three reports are expected in the second round as well, not six, so Errors() must return
        // only those made since it was last called.
        ASSERT_EQ(errors.size(), 3u);
        EXPECT_NE(errors[0].find("Error: a particle cannot spawn another of the same type"), std::string::npos);
        EXPECT_EQ(Particles_Count(s), 3);
    }
}

// In a loaded game the self-spawn report raises a script exception that leaves the step: it comes
// once the walk is done, so the emitter is whole (the dead particle gone, each other one once).
TEST_F(ParticleModel, ASelfSpawnReportThatLeavesTheStepFindsTheEmitterWhole) {
    // The dying particle is born first, so removing it shifts both others; an exception thrown in
    // the middle of that could leave a gap or a double.
    int e = 0;
    CParticleSystem* s = System(&e);
    CParticleEmitter* emitter = s->emitters[std::size_t(e)];
    const int dying = Type(1), plain = Type(), self = Type();
    ParticleType_SetStep(self, 1, self);
    for (int t : {dying, plain, self}) Particles_Spawn(s, emitter, 0, 0, t, 1, nullptr);
    Error_SetGameLoaded(true);
    bool thrown = false;
    try {
        ParticleSystem_UpdateOne(s->id);
    } catch (const ZDQFLException&) {
        thrown = true;
    }
    // The flag is put back before any check, because an ASSERT returns at once and would otherwise
    // leave it set for later tests.
    Error_SetGameLoaded(false);
    EXPECT_TRUE(thrown);
    ASSERT_EQ(emitter->count, 2);
    // The survivors keep their order of birth after the removal.
    EXPECT_EQ(emitter->particles[0].type, plain);
    EXPECT_EQ(emitter->particles[1].type, self);
    // The global count has to follow the removal too, or the check in TearDown would fail.
    EXPECT_EQ(g_Particles.particleCount, 2);
}

// Each living particle adds two, so the count triples per step: 1, 3, 9, 27, 81. Newborns wait
// until the next step to spawn; if they took part at once, the step would feed itself without end.
TEST_F(ParticleModel, TypesThatSpawnEachOtherStayBoundedPerStep) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int a = Type(), b = Type();
    ParticleType_SetStep(a, 2, b);
    ParticleType_SetStep(b, 2, a);
    Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, a, 1, nullptr);
    std::vector<int> counts;
    for (int step = 0; step < 4; ++step) {
        ParticleSystem_UpdateOne(s->id);
        counts.push_back(Particles_Count(s));
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 9, 27, 81}));
}

// kParticleTotalCap is shared by all systems. Without it the second step would ask for a million
// children from each of about a million particles.
TEST_F(ParticleModel, SpawningStopsAtTheTotalCapAndADestroyedSystemGivesItsShareBack) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int a = Type(), b = Type();
    ParticleType_SetStep(a, 1000000, b);
    ParticleType_SetStep(b, 1000000, a);
    Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, a, 1, nullptr);
    for (int step = 0; step < 3; ++step) ParticleSystem_UpdateOne(s->id);
    EXPECT_EQ(Particles_Count(s), kParticleTotalCap);
    const int other = System()->id;
    // The other system is empty, yet it gets nothing, because the first one holds the whole
    // allowance.
    Particles_Create(other, 0, 0, a, 10, nullptr);
    EXPECT_EQ(Particles_Count(ParticleSystem_Find(other)), 0);
    ParticleSystem_Destroy(s->id);
    // The same call now succeeds, which shows that destroying a system lowers the shared count.
    Particles_Create(other, 0, 0, a, 10, nullptr);
    EXPECT_EQ(Particles_Count(ParticleSystem_Find(other)), 10);
}

// An emission of a type that names none makes nothing but takes its draws all the same: a point
// of the region for each particle counted.
TEST_F(ParticleModel, AnEmissionOfAMissingTypeStillTakesItsDraws) {
    int e = 0;
    CParticleSystem* s = System(&e);
    CParticleEmitter* emitter = s->emitters[std::size_t(e)];
    emitter->xmax = emitter->ymax = 10;
    // Creating a type and destroying it yields an index that is known to name nothing.
    const int missing = Type();
    ParticleType_Destroy(missing);
    Random_SetSeed(7);
    ParticleEmitter_Burst(s, emitter, missing, 5);
    const double after = Random_Real(1);
    Random_SetSeed(7);
    // Five particles take two draws each, one for x and one for y, so ten draws bring the
    // generator to the same place. If the burst skipped them, all later random results would
    // depend on whether the type exists.
    for (int i = 0; i < 10; ++i) Random_Real(1);
    EXPECT_EQ(after, Random_Real(1));
    EXPECT_EQ(Particles_Count(s), 0);
}

TEST_F(ParticleModel, DestroyedTypesAgeButStopMovingAndARotatedSystemTurnsMotion) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int t = Type(3);
    ParticleType_SetSpeed(t, 1, 1, 0, 0);
    Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, t, 1, nullptr);
    // The angle belongs to the system and does not touch the particle's own coordinates: p.x still
    // moves by 1, and the turn appears only through the matrix.
    s->angle = 90;
    ParticleSystem_UpdateOne(s->id);
    const CParticle& p = s->emitters[std::size_t(e)]->particles[0];
    EXPECT_NEAR(p.x, 1, 1e-5);
    // Drawn through the system's matrix, a step along +x is a step up the screen.
    const float* m = s->matrix;
    EXPECT_NEAR(p.x * m[0] + p.y * m[4] + m[12], 0, 1e-5);
    EXPECT_NEAR(p.x * m[1] + p.y * m[5] + m[13], -1, 1e-5);
    // Without its type the particle has no motion rules but keeps its own life of 3, so it stays
    // at x 1, reaches age 2 and is removed by the third step.
    ParticleType_Destroy(t);
    ParticleSystem_UpdateOne(s->id);
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_EQ(p.age, 2);
    ParticleSystem_UpdateOne(s->id);
    EXPECT_EQ(Particles_Count(s), 0);
}

// A disabled emitter does not age its particles, so a life of 2 survives five steps.
TEST_F(ParticleModel, DisabledEmitterFreezesAndDrainingSlotsAreFreedWhenEmpty) {
    int e = 0;
    CParticleSystem* s = System(&e);
    const int t = Type(2);
    Particles_Spawn(s, s->emitters[std::size_t(e)], 0, 0, t, 2, nullptr);
    s->emitters[std::size_t(e)]->enabled = false;
    for (int i = 0; i < 5; ++i) ParticleSystem_UpdateOne(s->id);
    EXPECT_EQ(Particles_Count(s), 2);
    // The emitter is enabled again before it is destroyed, so that its particles can age and the
    // slot can drain.
    s->emitters[std::size_t(e)]->enabled = true;
    ParticleEmitter_Destroy(s, e);
    // The index stops answering at once, although two particles are still living in the slot.
    EXPECT_EQ(ParticleEmitter_Get(s, e), nullptr);
    EXPECT_EQ(ParticleEmitter_Create(s), 1); // the draining slot is not free yet
    ParticleSystem_UpdateOne(s->id);
    ParticleSystem_UpdateOne(s->id);
    EXPECT_EQ(Particles_Count(s), 0);
    // Two steps used up the life of 2 and emptied the slot, so the lowest index can be given out
    // again.
    EXPECT_EQ(ParticleEmitter_Create(s), 0);
}

TEST_F(ParticleModel, DestroyedSystemsAndTypesUsedAgainDoNothing) {
    int e = 0;
    CParticleSystem* s = System(&e);
    // The id is copied because s dangles once the system is destroyed.
    const int id = s->id, t = Type();
    ParticleSystem_Destroy(id);
    // From here on each call gets an id that no longer names a system and must return without
    // effect; the second destroy must not free anything twice.
    ParticleSystem_Destroy(id);
    ParticleSystem_UpdateOne(id);
    ParticleSystem_Clear(id);
    ParticleSystem_SetDepth(id, 3);
    Particles_Create(id, 0, 0, t, 5, nullptr);
    Particles_Burst(id, 0, 0, 0);
    ParticleEmitter_SetStream(id, 0, t, 1);
    EXPECT_FALSE(ParticleSystem_Exists(id));
    // ParticleSystem_SetDepth on the dead id must queue nothing, or the later move between layers
    // would meet an id without a system.
    EXPECT_TRUE(g_RunParticleDepthList.empty());
    const int other = ParticleSystem_CreateOnLayer(-1, true, -1);
    ParticleType_Destroy(t);
    // Now the system is alive and the type is gone, which must likewise create nothing.
    Particles_Create(other, 0, 0, t, 5, nullptr);
    EXPECT_EQ(Particles_Count(ParticleSystem_Find(other)), 0);
}

} // namespace
