// Physics particles as scripts use them: single particles and groups, the group table's ids,
// region deletes at the next step, readings into buffers, the layer's settings, the messages
// without a world, particles that fall onto a body and come to rest on it, and what each particle
// and group flag does in a step, against values worked out by hand from its rule.
#include "PhysicsTestWorld.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Function.h"
#include "Files/Physics/PhysicsWorld_Particles.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Support/DS_Tables.h"

#include <cmath>
#include <string>

namespace {

RValue N(double v) {
    RValue r;
    r.InitNumber(v);
    return r;
}

class PhysicsParticleTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Function_ResetRegistry();
        Function_Physics_Register();
        Load({PhysicsObj("Ground")}, 0.1f);
    }
    void TearDown() override {
        for (int b : buffers) Buffer_Free(b);
        Ds_ResetTables();
        PhysicsTest::TearDown();
        Function_ResetRegistry();
    }
    double Number(const char* name, std::vector<double> numbers) {
        RValue r = CallPhysics(name, numbers);
        const double out = r.Kind() == VALUE_UNDEFINED ? NAN : r.ToReal();
        r.Release();
        return out;
    }
    int Particle(double x, double y, double flags = 0, double colour = 0xFFFFFF, double alpha = 1,
                 double category = 0) {
        return static_cast<int>(Number("physics_particle_create", {flags, x, y, 0, 0, colour, alpha, category}));
    }
    int CircleGroup(double x, double y, double radius, double category = 0) {
        Number("physics_particle_group_begin", {0, 0, x, y, 0, 0, 0, 0, 0xFFFFFF, 1, 1, category});
        Number("physics_particle_group_circle", {radius});
        return static_cast<int>(Number("physics_particle_group_end", {}));
    }
    // The buffer's values as the fields ask (u32 and s32 as integers, f32 as reals).
    struct Read {
        std::vector<double> values;
        int positionAfter = 0;
    };
    int NewBuffer() {
        buffers.push_back(Buffer_Create(1024, buffer_grow, 1));
        return buffers.back();
    }
    std::vector<double> Values(int buffer, const std::vector<int>& types) {
        IBuffer* b = Buffer_Get(buffer);
        std::vector<double> out;
        int at = b->Position();
        for (int type : types) {
            RValue v;
            b->Peek(at, type, &v);
            out.push_back(v.ToReal());
            at += type == BUFFER_F32 || type == BUFFER_U32 || type == BUFFER_S32 ? 4 : 0;
        }
        return out;
    }
    PhysicsParticleSystem& Layer() { return World()->state->particles; }
    // A particle made as a group of its own (a box of 1 px around its place holds one lattice
    // point), or a single particle; places in metres, speeds in metres a second.
    int One(double flags, b2Vec2 at, b2Vec2 v, bool grouped, double colour = 0xFFFFFF, double groupFlags = 0) {
        if (!grouped)
            return Number("physics_particle_create", {flags, at.x * 10, at.y * 10, v.x * 10, v.y * 10, colour, 1, 0});
        Number("physics_particle_group_begin",
               {flags, groupFlags, at.x * 10, at.y * 10, 0, v.x * 10, v.y * 10, 0, colour, 1, 1, 0});
        Number("physics_particle_group_box", {0.5, 0.5});
        return static_cast<int>(Number("physics_particle_group_end", {}));
    }
    // Radius 1 m (a diameter of 2 m), no gravity, no damping: one step of 1/60 s moves a particle
    // only by the rules a case names and by the pressure of touching particles (a quarter of the
    // overlap of their next places, half to each).
    void Still() {
        Number("physics_world_gravity", {0, 0});
        Number("physics_particle_set_damping", {0});
    }
    std::vector<int> buffers;
};

TEST_F(PhysicsParticleTest, ParticlesAndTheirDataInABuffer) {
    // Alpha 1 is 255; alpha 1.5 keeps the low byte of 382.
    EXPECT_EQ(Particle(10, 20, 0, 0x0000FF, 1), 0);
    EXPECT_EQ(Particle(30, 40, 0, 0x00FF00, 1.5, -3), 1);
    EXPECT_EQ(Number("physics_particle_count", {}), 2);
    const int b = NewBuffer();
    Buffer_Get(b)->Seek(0, 8);
    // Positions and colours: two reals then one word per particle; the position stays.
    Number("physics_particle_get_data", {double(b), 2 + 8});
    EXPECT_EQ(Buffer_Get(b)->Position(), 8);
    const std::vector<double> got = Values(b, {BUFFER_F32, BUFFER_F32, BUFFER_U32, BUFFER_F32, BUFFER_F32, BUFFER_U32});
    const std::vector<double> want = {10, 20, double(0xFFu << 24 | 0xFF << 16), 30, 40, double(126u << 24 | 0xFF << 8)};
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << k;
    // One particle's flags and category.
    Number("physics_particle_set_flags", {1, 4});
    Number("physics_particle_get_data_particle", {1, double(b), 1 + 16});
    const std::vector<double> one = Values(b, {BUFFER_U32, BUFFER_S32});
    EXPECT_EQ(one, (std::vector<double>{4, -3}));
    // Out of range: nothing written, the buffer left alone.
    Buffer_Get(b)->Poke(8, BUFFER_U32, N(77));
    Number("physics_particle_get_data_particle", {2, double(b), 1});
    EXPECT_EQ(Values(b, {BUFFER_U32})[0], 77);
}

TEST_F(PhysicsParticleTest, GroupIdsReuseEmptySlotsAndGroupsKeepTheirDefinition) {
    // The table grows 0 -> 1 -> 3 slots: ids 0, 1, 2.
    const int a = CircleGroup(100, 100, 50), b = CircleGroup(300, 100, 50), c = CircleGroup(500, 100, 50);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{0, 1, 2}));
    // The same definition and shape twice: the same number of particles.
    const double count = Number("physics_particle_group_count", {0});
    EXPECT_GT(count, 10);
    EXPECT_EQ(Number("physics_particle_group_end", {}), 3);
    EXPECT_EQ(Number("physics_particle_group_count", {3}), count);
    EXPECT_EQ(Number("physics_particle_count", {}), 4 * count);
    // Deleting group 1 empties its slot at once; its particles go at the next step.
    Number("physics_particle_group_delete", {1});
    EXPECT_EQ(Number("physics_particle_group_count", {1}), 0);
    EXPECT_EQ(Number("physics_particle_group_get_mass", {1}), 0);
    EXPECT_EQ(Number("physics_particle_count", {}), 4 * count);
    Number("physics_world_gravity", {0, 0});
    Frames(1);
    EXPECT_EQ(Number("physics_particle_count", {}), 3 * count);
    EXPECT_EQ(CircleGroup(700, 100, 50), 1);
    // Joining moves the second group's particles into the first and empties its slot.
    Number("physics_particle_group_join", {0, 2});
    EXPECT_EQ(Number("physics_particle_group_count", {0}), 2 * count);
    EXPECT_EQ(Number("physics_particle_group_count", {2}), 0);
    int first = 0, end = 0;
    ASSERT_TRUE(PhysicsWorld_ParticleGroupRange(World(), 0, &first, &end));
    for (int i = first; i < end; ++i) EXPECT_EQ(Layer().groupOf[static_cast<std::size_t>(i)], Layer().groupOf[first]);
    // Readings: the centre of the joined group lies between its parts, mass counts both.
    EXPECT_NEAR(Number("physics_particle_group_get_centre_x", {0}), 300, 2);
    EXPECT_NEAR(Number("physics_particle_group_get_mass", {0}), 2 * Number("physics_particle_group_get_mass", {3}),
                1e-3);
    // The fourth group was made from the definition the third left.
    EXPECT_NEAR(Number("physics_particle_group_get_x", {3}), 500, 1e-3);
}

TEST_F(PhysicsParticleTest, GroupShapes) {
    Number("physics_world_gravity", {0, 0});
    // The radius is 1 m by default, 10 px at this scale; the lattice is 15 px.
    EXPECT_NEAR(Number("physics_particle_get_radius", {}), 10, 1e-4);
    Number("physics_particle_set_radius", {2});
    // A box of half width 0 is 1 px on each side of its centre: one column of particles.
    Number("physics_particle_group_begin", {0, 0, 300, 300, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
    Number("physics_particle_group_box", {0, 30});
    const int box = static_cast<int>(Number("physics_particle_group_end", {}));
    int first = 0, end = 0;
    ASSERT_TRUE(PhysicsWorld_ParticleGroupRange(World(), box, &first, &end));
    EXPECT_GT(end - first, 5);
    for (int i = first; i < end; ++i) EXPECT_NEAR(Layer().positions[i].x / 0.1f, 300, 1.0001) << i;
    // A polygon of 40 points keeps the first 32: the last eight, far out, add nothing.
    auto polygon = [this](int points) {
        Number("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
        Number("physics_particle_group_polygon", {});
        for (int k = 0; k < points; ++k) {
            const double t = 2 * M_PI * k / 32, r = k < 32 ? 40 : 400;
            Number("physics_particle_group_add_point", {600 + r * std::cos(t), 600 + r * std::sin(t)});
        }
        return Number("physics_particle_group_count", {Number("physics_particle_group_end", {})});
    };
    const double of32 = polygon(32);
    EXPECT_GT(of32, 20);
    EXPECT_EQ(polygon(40), of32);
    // Fewer than three points cover nothing.
    EXPECT_EQ(polygon(2), 0);
}

TEST_F(PhysicsParticleTest, RegionDeletesAndFlagsActAtTheNextStep) {
    Number("physics_world_gravity", {0, 0});
    for (int k = 0; k < 10; ++k) Particle(10 + 20 * k, 50, 0, 0xFFFFFF, 1, k % 2 ? 7 : 0);
    Number("physics_particle_delete_region_circle", {10, 50, 15});  // the first
    Number("physics_particle_delete_region_box", {100, 50, 20, 5}); // x 90 and 110
    Number("physics_particle_delete", {9});                         // x 190
    const int list = DsList_Insert(new CDS_List());
    for (double v : {140.0, 40.0, 160.0, 40.0, 150.0, 60.0}) DsList_Get(list)->Add(N(v));
    Number("physics_particle_delete_region_poly", {double(list)}); // x 150
    EXPECT_EQ(Number("physics_particle_count", {}), 10);
    Frames(1);
    std::vector<int> left;
    for (const b2Vec2& p : Layer().positions) left.push_back(static_cast<int>(std::lround(p.x / 0.1f)));
    EXPECT_EQ(left, (std::vector<int>{30, 50, 70, 130, 170}));
    // Category 7 (the odd places: 30, 70) gets flags; category 0 is every particle.
    Number("physics_particle_set_category_flags", {7, 64});
    EXPECT_EQ(Layer().flags, (std::vector<std::uint32_t>{64, 0, 64, 0, 0}));
    Number("physics_particle_set_category_flags", {0, 0});
    EXPECT_EQ(Layer().flags, (std::vector<std::uint32_t>(5, 0)));
    // An index outside the particles is the library's check, reported only while asked for.
    console.text.clear();
    Number("physics_particle_delete", {5});
    Number("physics_debug", {1});
    Number("physics_particle_delete", {-1});
    Number("physics_debug", {0});
    EXPECT_EQ(console.Count("index<m_count && index>=0"), 1) << console.text;
    // A list that does not exist.
    Number("physics_particle_delete_region_poly", {double(list + 1000)});
    EXPECT_EQ(console.Count("Data structure with index does not exist."), 1);
    // A group emptied by deletes is destroyed with it, and its slot empties.
    const int g = CircleGroup(400, 400, 20);
    Number("physics_particle_delete_region_circle", {400, 400, 100});
    Frames(1);
    EXPECT_EQ(World()->state->groupSlots[static_cast<std::size_t>(g)], nullptr);
    EXPECT_EQ(CircleGroup(400, 400, 20), g);
}

TEST_F(PhysicsParticleTest, WithoutAWorldEachFunctionSaysWhichAndAnswersMinusOne) {
    delete World();
    world.Room().physicsWorld = nullptr;
    const struct {
        const char* name;
        std::vector<double> args;
        const char* shownAs;
        bool number;
    } cases[] = {
        {"physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}, "physics_particle_create", true},
        {"physics_particle_draw", {0, 0, 0, 0}, "physics_particles_draw", false},
        {"physics_particle_draw_ext", {0, 0, 0, 0, 1, 1, 0, 0, 1}, "physics_particles_draw", false},
        {"physics_particle_get_radius", {}, "physics_particle_radius", true},
        {"physics_particle_get_max_count", {}, "physics_particle_max_count", true},
        {"physics_particle_get_data", {0, 1}, "physics_particle_data", true},
        {"physics_particle_group_get_mass", {0}, "physics_particle_group_get_mass", true},
        {"physics_particle_group_end", {}, "physics_particle_group_end", true},
        {"physics_particle_set_damping", {1}, "physics_particle_set_damping", false},
    };
    for (const auto& c : cases) {
        console.text.clear();
        const double got = Number(c.name, c.args);
        EXPECT_EQ(
            console.Count(std::string(c.shownAs) + "() The current room does not have a physics world representation"),
            1)
            << c.name << ": " << console.text;
        if (c.number) {
            EXPECT_EQ(got, -1) << c.name;
        }
    }
}

TEST_F(PhysicsParticleTest, AReadingIntoSomethingThatIsNotABufferIsRefused) {
    Particle(0, 0);
    console.text.clear();
    std::vector<RValue> args(2);
    args[0].InitUndefined();
    args[0].SetString("no buffer");
    args[1].InitNumber(1);
    CallPhysics("physics_particle_get_data", args).Release();
    for (RValue& a : args) a.Release();
    EXPECT_EQ(console.Count("Illegal Buffer Index"), 1) << console.text;
}

TEST_F(PhysicsParticleTest, SettingsRefuseWhatTheLayerCannotUse) {
    const struct {
        const char* set;
        const char* get;
        double value, expected;
    } cases[] = {
        {"physics_particle_set_max_count", "physics_particle_get_max_count", 5, 5},
        {"physics_particle_set_max_count", "physics_particle_get_max_count", -2, 0},
        {"physics_particle_set_density", "physics_particle_get_density", 2.5, 2.5},
        {"physics_particle_set_damping", "physics_particle_get_damping", 0.5, 0.5},
        {"physics_particle_set_gravity_scale", "physics_particle_get_gravity_scale", -1, -1},
        {"physics_particle_set_radius", "physics_particle_get_radius", 5, 5},
        {"physics_particle_set_radius", "physics_particle_get_radius", 0, 5},
        {"physics_particle_set_radius", "physics_particle_get_radius", NAN, 5},
    };
    for (const auto& c : cases) {
        Number(c.set, {c.value});
        EXPECT_NEAR(Number(c.get, {}), c.expected, 1e-5) << c.set << " " << c.value;
    }
    // The maximum count refuses new particles past it.
    Number("physics_particle_set_max_count", {2});
    EXPECT_EQ(Particle(0, 0), 0);
    EXPECT_EQ(Particle(0, 0), 1);
    EXPECT_EQ(Particle(0, 0), -1);
}

// Particles poured into a static bucket stop on its floor and settle there without passing
// through; a dynamic box under the pour is pushed by them.
TEST_F(PhysicsParticleTest, ParticlesFallAndRestOnABody) {
    Bind(Box(30, 1, 0), Put(0, 320, 400)); // the floor, 600 x 20 px, top at y 390
    Bind(Box(1, 20, 0), Put(0, 10, 200));  // the walls, inner faces at x 20 and 620
    Bind(Box(1, 20, 0), Put(0, 630, 200));
    CInstance* crate = Put(0, 320, 300);
    Bind(Box(1, 1, 1), crate);
    Body(crate)->SetGravityScale(0); // held in the air by nothing but the particles
    Number("physics_particle_set_radius", {3});
    Number("physics_particle_group_begin", {0, 0, 320, 200, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
    Number("physics_particle_group_box", {40, 40});
    const double g = Number("physics_particle_group_end", {});
    const double count = Number("physics_particle_group_count", {g});
    ASSERT_GT(count, 50);
    Frames(600);
    EXPECT_EQ(Number("physics_particle_count", {}), count);
    double lowest = -1e9, fastest = 0;
    for (std::size_t k = 0; k < Layer().positions.size(); ++k) {
        lowest = std::max<double>(lowest, Layer().positions[k].y / 0.1f);
        fastest = std::max<double>(fastest, Layer().velocities[k].Length() / 0.1f);
    }
    // No particle sinks into the floor, all came down, and the heap has settled.
    EXPECT_LE(lowest, 390.5);
    EXPECT_GT(Number("physics_particle_group_get_centre_y", {g}), 300);
    EXPECT_LT(fastest, 30);
    EXPECT_GT(Body(crate)->GetPosition().y / 0.1f, 300.5);
}

// A thousand particles dropped on a wide box rest above its top after 300 steps, none lost.
TEST_F(PhysicsParticleTest, AThousandParticlesDroppedOnABoxRestAboveIt) {
    Bind(Box(80, 1, 0), Put(0, 800, 400)); // 1,600 x 20 px, top at y 390
    Number("physics_particle_set_radius", {2});
    for (int k = 0; k < 1000; ++k) Particle(400 + (k % 50) * 16, 100 + (k / 50) * 8);
    Frames(300);
    ASSERT_EQ(Number("physics_particle_count", {}), 1000);
    int above = 0;
    for (const b2Vec2& p : Layer().positions) above += p.y / 0.1f <= 390.5f && p.y / 0.1f > 300;
    EXPECT_EQ(above, 1000);
}

TEST_F(PhysicsParticleTest, TouchingPairsOfEachFlagChangeTheirVelocitiesByTheirRule) {
    // a at (50, 50) m, b to its right; after one step a's velocity. n is the direction a to b,
    // w = 1 - distance / 2, the critical velocity 2 m / (1/60 s) = 120 m/s, and a pair's force is
    // shared, half to each.
    const struct {
        const char* name;
        double flags;
        float distance;
        b2Vec2 va, vb;
        bool groups; // each particle a group of its own
        b2Vec2 expected;
    } cases[] = {
        // Viscous: a takes 0.25 x w / 2 of b's velocity less its own: 0.25 x 0.05 / 2 x 120 =
        // 0.75. The next places are 2.7 m apart, so no pressure.
        {"viscous", 32, 1.9f, {0, -60}, {0, 60}, false, {0, -59.25f}},
        {"plain, sliding", 0, 1.9f, {0, -60}, {0, 60}, false, {0, -60}},
        // Powder: closer than 0.75 diameter (w 0.5 > 0.25), pushed apart by 0.5 x 120 x
        // (0.5 - 0.25) / 2 = 7.5 m/s; then the next places are 1.25 m apart and pressure adds
        // 0.25 x 0.75 / 2 m in the step, 5.625 m/s.
        {"powder", 64, 1.0f, {0, 0}, {0, 0}, false, {-7.5f - 5.625f, 0}},
        // Without powder only pressure: 0.25 x 1 / 2 m in the step, 7.5 m/s.
        {"plain, close", 0, 1.0f, {0, 0}, {0, 0}, false, {-7.5f, 0}},
        // Tension at 1.5 m: w = 0.25, each particle's weight 0.25, its lopsidedness (1 - w) w n =
        // 0.1875 n (a's toward -n), so (0.2 x 120 x (0.5 - 2) + 0.2 x 120 x 0.375) x w = -6.75:
        // a moves 6.75 m/s toward b. The next places are 1.275 m apart: pressure takes a back by
        // 0.25 x 0.725 / 2 m, 5.4375 m/s.
        {"tensile", 128, 1.5f, {0, 0}, {0, 0}, false, {6.75f - 5.4375f, 0}},
        {"plain, touching", 0, 1.5f, {0, 0}, {0, 0}, false, {-3.75f, 0}},
        // Repulsion between groups: 1 x 120 x w / 2 = 15 m/s apart; the next places are then 2 m
        // apart, no pressure.
        {"repulsive, two groups", 8192, 1.5f, {0, 0}, {0, 0}, true, {-15, 0}},
        // Two particles of no group are of one group: pressure only.
        {"repulsive, no groups", 8192, 1.5f, {0, 0}, {0, 0}, false, {-3.75f, 0}},
    };
    Still();
    for (const auto& c : cases) {
        Number("physics_particle_delete_region_box", {0, 0, 100000, 100000});
        Frames(1);
        ASSERT_EQ(Layer().Count(), 0);
        One(c.flags, {50, 50}, c.va, c.groups);
        One(c.flags, {50 + c.distance, 50}, c.vb, c.groups);
        ASSERT_EQ(Layer().Count(), 2) << c.name;
        Frames(1);
        EXPECT_NEAR(Layer().velocities[0].x, c.expected.x, 2e-3) << c.name;
        EXPECT_NEAR(Layer().velocities[0].y, c.expected.y, 2e-3) << c.name;
        // Whatever a gained, b lost.
        EXPECT_NEAR(Layer().velocities[1].x, c.vb.x - (c.expected.x - c.va.x), 2e-3) << c.name;
    }
}

TEST_F(PhysicsParticleTest, TouchingMixersTradeHalfTheirColourEachStep) {
    Still();
    const struct {
        double flagsA, flagsB;
        std::uint32_t a, b; // packed as the data reading gives them: alpha, red, green, blue
    } cases[] = {
        // a takes (128 x (b - a)) >> 8 of each byte, rounded down: red (128 x -255) >> 8 = -128
        // (255, 0 become 127, 128), blue (128 x 255) >> 8 = 127 (0, 255 become 127, 128).
        {256, 256, 0xFF7F007F, 0xFF800080},
        // Both must mix.
        {256, 0, 0xFFFF0000, 0xFF0000FF},
    };
    for (const auto& c : cases) {
        Number("physics_particle_delete_region_box", {0, 0, 100000, 100000});
        Frames(1);
        One(c.flagsA, {50, 50}, {0, 0}, false, 0x0000FF);    // red
        One(c.flagsB, {51.5f, 50}, {0, 0}, false, 0xFF0000); // blue
        Frames(1);
        const int buffer = NewBuffer();
        Number("physics_particle_get_data", {double(buffer), 8});
        const std::vector<double> got = Values(buffer, {BUFFER_U32, BUFFER_U32});
        EXPECT_EQ(std::uint32_t(got[0]), c.a) << std::hex << std::uint32_t(got[0]) << " " << c.flagsB;
        EXPECT_EQ(std::uint32_t(got[1]), c.b) << std::hex << std::uint32_t(got[1]) << " " << c.flagsB;
    }
}

TEST_F(PhysicsParticleTest, StaticPressurePushesACrowdApart) {
    Still();
    // Three in a row 0.5 m apart: touches (0, 1) and (1, 2) of w 0.75, (0, 2) of w 0.5; weights
    // 1.25, 1.5, 1.25. One round of relaxation (from no pressure): p = 0.2 x 14,400 x (weight - 1)
    // / (weight + 0.2), the critical pressure being 1 x 120^2.
    Layer().strengths.staticIterations = 1;
    const double p0 = 2880 * 0.25 / 1.45, p1 = 2880 * 0.5 / 1.7;
    // Each touch pushes by dt / (density x diameter) x w x (p + p') / 2.
    const double v0 = -(1.0 / 120) * (0.75 * (p0 + p1) + 0.5 * (2 * p0)) / 2;
    // Then pressure: the next places x0 = v0 dt, 0.5, 1 - x0; a quarter of each overlap, half to
    // each: 0 is pushed back by both of the others.
    const double x0 = v0 / 60, push = 0.25 * ((2 - (0.5 - x0)) + (2 - (1 - 2 * x0))) / 2;
    for (double flags : {2048.0, 0.0}) {
        Number("physics_particle_delete_region_box", {0, 0, 100000, 100000});
        Frames(1);
        for (float x : {50.0f, 50.5f, 51.0f}) One(flags, {x, 50}, {0, 0}, false);
        Frames(1);
        const double plain = -0.25 * ((2 - 0.5) + (2 - 1)) / 2 * 60;
        EXPECT_NEAR(Layer().velocities[0].x, flags ? v0 - push * 60 : plain, 1e-2) << flags;
        EXPECT_NEAR(Layer().velocities[1].x, 0, 1e-3) << flags;
    }
}

TEST_F(PhysicsParticleTest, ASolidGroupPushesOutWhatGotIntoIt) {
    Still();
    // A 3 x 3 block (1.5 m apart): its middle particle touches four of w 0.25, weight 1 (inside),
    // the others are lighter than 0.8 (its surface): the middle lies 1 - 0.25 = 0.75 diameters,
    // 1.5 m, deep. A particle 0.5 m below the middle is pushed out by 0.5 x 60 x 1.5 x w / 2
    // with w = 0.75 of that touch, 16.875 m/s, before pressure, which then pushes it less as its
    // next place is farther out; the same block not solid pushes it by pressure only.
    double out[2] = {0, 0};
    for (int solid = 0; solid < 2; ++solid) {
        Number("physics_particle_delete_region_box", {0, 0, 100000, 100000});
        Frames(1);
        Number("physics_particle_group_begin", {0, double(solid), 500, 500, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
        Number("physics_particle_group_box", {16, 16});
        Number("physics_particle_group_end", {});
        ASSERT_EQ(Layer().Count(), 9);
        Layer().flags.assign(9, kParticleWall); // held, so only the intruder moves
        One(0, {50, 50.5f}, {0, 0}, false);
        Frames(1);
        out[solid] = Layer().velocities[9].y;
    }
    EXPECT_GT(out[0], 0);
    EXPECT_GT(out[1] - out[0], 2);
    EXPECT_LT(out[1] - out[0], 16.875);
}

TEST_F(PhysicsParticleTest, ASpringPairIsPulledBackTowardItsFirstDistance) {
    Still();
    // Two lattice points 1.5 m apart touch when the group is made: one pair at 1.5 m.
    Number("physics_particle_group_begin", {8, 0, 500, 500, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
    Number("physics_particle_group_polygon", {});
    for (b2Vec2 p : {b2Vec2(-1, -1), b2Vec2(16, -1), b2Vec2(16, 1), b2Vec2(-1, 1)})
        Number("physics_particle_group_add_point", {p.x, p.y});
    Number("physics_particle_group_end", {});
    ASSERT_EQ(Layer().Count(), 2);
    ASSERT_EQ(Layer().pairs.size(), 1u);
    EXPECT_NEAR(Layer().pairs[0].distance, 1.5f, 1e-5);
    // Pulled to 3 m (beyond touching): 0.25 x 60 x (1.5 - 3) / 3 x 3 m = -22.5 m/s, a toward b.
    Layer().positions[1] = Layer().positions[0] + b2Vec2(3, 0);
    Frames(1);
    EXPECT_NEAR(Layer().velocities[0].x, 22.5f, 1e-3);
    EXPECT_NEAR(Layer().velocities[1].x, -22.5f, 1e-3);
    // Without the flag the pair does nothing.
    Layer().velocities[0].SetZero();
    Layer().velocities[1].SetZero();
    Layer().positions[1] = Layer().positions[0] + b2Vec2(3, 0);
    Number("physics_particle_set_flags", {0, 0});
    Number("physics_particle_set_flags", {1, 0});
    Frames(1);
    EXPECT_NEAR(Layer().velocities[0].x, 0, 1e-6);
}

TEST_F(PhysicsParticleTest, AnElasticTriangleIsPulledBackToItsFirstShape) {
    Still();
    // Three corners of a lattice square: one triangle, its centre a third of the way along each side.
    Number("physics_particle_group_begin", {16, 0, 500, 500, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
    Number("physics_particle_group_polygon", {});
    for (b2Vec2 p : {b2Vec2(-1, -1), b2Vec2(17, -1), b2Vec2(-1, 17)})
        Number("physics_particle_group_add_point", {p.x, p.y});
    Number("physics_particle_group_end", {});
    ASSERT_EQ(Layer().Count(), 3);
    ASSERT_EQ(Layer().triads.size(), 1u);
    // Stretched to twice its size about its centre (no particles touch then): the best turn is
    // none, and each particle goes back by 0.25 x 60 x its first offset from the centre.
    const b2Vec2 centre = (1.0f / 3) * (Layer().positions[0] + Layer().positions[1] + Layer().positions[2]);
    std::vector<b2Vec2> offsets;
    for (b2Vec2& p : Layer().positions) {
        offsets.push_back(p - centre);
        p = centre + 2 * (p - centre);
    }
    Frames(1);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(Layer().velocities[k].x, -15 * offsets[k].x, 1e-3) << k;
        EXPECT_NEAR(Layer().velocities[k].y, -15 * offsets[k].y, 1e-3) << k;
    }
    // Turned a quarter round, the triangle fits its first shape turned: no pull, so it moves as
    // pressure alone moves it, turned likewise.
    std::vector<b2Vec2> alone;
    for (std::size_t k = 0; k < 3; ++k) {
        Layer().positions[k] = centre + offsets[k];
        Layer().velocities[k].SetZero();
    }
    Frames(1);
    for (std::size_t k = 0; k < 3; ++k) {
        alone.push_back(Layer().velocities[k]);
        Layer().positions[k] = centre + b2Vec2(-offsets[k].y, offsets[k].x);
        Layer().velocities[k].SetZero();
    }
    Frames(1);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(Layer().velocities[k].x, -alone[k].y, 1e-3) << k;
        EXPECT_NEAR(Layer().velocities[k].y, alone[k].x, 1e-3) << k;
    }
    // A 3 x 3 block has two triangles in each of its four squares; two blocks side by side a
    // lattice spacing apart, joined, gain the two of each of the two squares between them.
    auto block = [this](double x) {
        Number("physics_particle_group_begin", {16, 0, x, 500, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
        Number("physics_particle_group_box", {16, 16});
        return Number("physics_particle_group_end", {});
    };
    const double left = block(800), right = block(845);
    EXPECT_EQ(Layer().triads.size(), 1u + 8u + 8u);
    Number("physics_particle_group_join", {left, right});
    EXPECT_EQ(Layer().triads.size(), 1u + 8u + 8u + 4u);
    for (const PhysicsParticleTriad& t : Layer().triads)
        for (int i : {t.a, t.b, t.c})
            for (int j : {t.a, t.b, t.c}) EXPECT_LT(b2Distance(Layer().positions[i], Layer().positions[j]), 2.2f);
}

TEST_F(PhysicsParticleTest, ARigidGroupMovesAsOneBody) {
    Still();
    // A 5 x 5 block moving right at 6 m/s and turning at 30 degrees a second.
    Number("physics_particle_group_begin", {0, 2, 500, 500, 0, 60, 0, 30, 0xFFFFFF, 1, 1, 0});
    Number("physics_particle_group_box", {31, 31});
    const double g = Number("physics_particle_group_end", {});
    ASSERT_EQ(Layer().Count(), 25);
    std::vector<float> distances;
    auto measure = [this] {
        std::vector<float> d;
        for (int i = 0; i < 25; ++i)
            for (int j = i + 1; j < 25; ++j) d.push_back(b2Distance(Layer().positions[i], Layer().positions[j]));
        return d;
    };
    const std::vector<float> before = measure();
    const double x0 = Number("physics_particle_group_get_centre_x", {g});
    Frames(30);
    // The particles press on each other no more: every distance is kept.
    const std::vector<float> after = measure();
    for (std::size_t k = 0; k < before.size(); ++k) ASSERT_NEAR(after[k], before[k], 1e-3) << k;
    // Each step turns it by the turn its particles' moves carry: the first by w dt, then by the
    // chord of the last turn, sin(w dt) / dt.
    double w = 30 * M_PI / 180, turned = 0;
    for (int k = 0; k < 30; ++k) {
        turned += w / 60;
        w = std::sin(w / 60) * 60;
    }
    EXPECT_NEAR(Number("physics_particle_group_get_angle", {g}), turned * 180 / M_PI, 1e-3);
    EXPECT_NEAR(Number("physics_particle_group_get_centre_x", {g}) - x0, 30 * 60.0 / 60, 1e-2);
    EXPECT_NEAR(Number("physics_particle_group_get_x", {g}) - 500, 30, 1e-2);
    // A plain block spreads under its own pressure.
    Number("physics_particle_set_group_flags", {g, 0});
    Frames(5);
    const std::vector<float> spread = measure();
    EXPECT_GT(spread[0], after[0] + 0.01f);
}

// A rigid block dropped turned onto a floor lands on its corner, tips flat and rests on the
// floor without sinking into it or bouncing off it, keeping its shape.
TEST_F(PhysicsParticleTest, ARigidGroupLandsAndRestsOnABody) {
    Bind(Box(30, 1, 0), Put(0, 320, 400)); // top at y 390
    Number("physics_particle_set_radius", {3});
    Number("physics_particle_group_begin", {0, 2, 320, 300, 20, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
    Number("physics_particle_group_box", {30, 20});
    const double g = Number("physics_particle_group_end", {});
    const int n = Layer().Count();
    ASSERT_GT(n, 20);
    const float across = b2Distance(Layer().positions[0], Layer().positions[static_cast<std::size_t>(n - 1)]);
    Frames(120);
    double fastest = 0, lowest = 0;
    for (int f = 120; f < 600; ++f) {
        Frames(1);
        fastest = std::max(fastest, std::fabs(Number("physics_particle_group_get_vel_y", {g})));
        for (const b2Vec2& p : Layer().positions) lowest = std::max<double>(lowest, p.y / 0.1f);
    }
    EXPECT_LT(fastest, 5);
    EXPECT_LE(lowest, 391);
    EXPECT_NEAR(std::remainder(Number("physics_particle_group_get_angle", {g}), 180.0), 0, 0.5);
    EXPECT_NEAR(b2Distance(Layer().positions[0], Layer().positions[static_cast<std::size_t>(n - 1)]), across, 1e-3);
}

TEST_F(PhysicsParticleTest, WallsStayAndBarriersStopWhatWouldCrossThem) {
    Still();
    // Two wall particles 1.5 m apart with a barrier between them (a pair made with the group),
    // and a particle below the gap rising at 110 m/s: it would pass between them this step.
    for (double flags : {4.0 + 1024.0, 4.0}) {
        Number("physics_particle_delete_region_box", {0, 0, 100000, 100000});
        Frames(1);
        Number("physics_particle_group_begin", {flags, 0, 500, 500, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
        Number("physics_particle_group_polygon", {});
        for (b2Vec2 p : {b2Vec2(-1, -1), b2Vec2(16, -1), b2Vec2(16, 1), b2Vec2(-1, 1)})
            Number("physics_particle_group_add_point", {p.x, p.y});
        Number("physics_particle_group_end", {});
        ASSERT_EQ(Layer().Count(), 2);
        One(0, {50.75f, 51.5f}, {0, -110}, false);
        Frames(1);
        // The walls have not moved.
        EXPECT_NEAR(Layer().positions[0].y, 50, 1e-4);
        EXPECT_NEAR(Layer().velocities[0].Length(), 0, 1e-6);
        if (flags > 4) {
            // Given the barrier's velocity where it would meet it: still, below the gap.
            EXPECT_NEAR(Layer().positions[2].y, 51.5f, 1e-4);
            EXPECT_NEAR(Layer().velocities[2].y, 0, 1e-4);
        } else {
            EXPECT_LT(Layer().positions[2].y, 50);
        }
    }
}

TEST_F(PhysicsParticleTest, AReactiveParticleBondsWithWhatItTouchesOnce) {
    Still();
    One(8, {40, 50}, {0, 0}, false); // touches nothing
    One(8 + 4096, {50, 50}, {0, 0}, false);
    One(8, {51.5f, 50}, {0, 0}, false);
    Frames(1);
    ASSERT_EQ(Layer().pairs.size(), 1u);
    EXPECT_EQ(std::min(Layer().pairs[0].a, Layer().pairs[0].b), 1);
    EXPECT_EQ(std::max(Layer().pairs[0].a, Layer().pairs[0].b), 2);
    EXPECT_NEAR(Layer().pairs[0].distance, 1.5f, 1e-4);
    // The reaction happens once: the flag is gone, and asked again it makes no second pair.
    EXPECT_EQ(Layer().flags[1], 8u);
    Number("physics_particle_set_flags", {1, 8 + 4096});
    Frames(1);
    EXPECT_EQ(Layer().pairs.size(), 1u);
    // The pair follows its particles when one before them goes, and goes with one of them.
    Number("physics_particle_delete", {0});
    Frames(1);
    ASSERT_EQ(Layer().pairs.size(), 1u);
    EXPECT_EQ(Layer().pairs[0].a + Layer().pairs[0].b, 1);
    Number("physics_particle_delete", {1});
    Frames(1);
    EXPECT_TRUE(Layer().pairs.empty());
}

TEST_F(PhysicsParticleTest, GroupsMarkedToGoOrAllowedEmpty) {
    Still();
    // A group marked to go goes at the next step and leaves its particles ungrouped.
    const int marked = One(0, {50, 50}, {0, 0}, true);
    Number("physics_particle_set_group_flags", {double(marked), 8});
    // A group that may be empty keeps its slot when its particles go.
    const int keeps = One(0, {80, 50}, {0, 0}, true, 0xFFFFFF, 4);
    Number("physics_particle_delete_region_circle", {800, 500, 5});
    Frames(1);
    EXPECT_EQ(World()->state->groupSlots[static_cast<std::size_t>(marked)], nullptr);
    EXPECT_EQ(Layer().Count(), 1);
    EXPECT_EQ(Layer().groupOf[0], nullptr);
    EXPECT_NE(World()->state->groupSlots[static_cast<std::size_t>(keeps)], nullptr);
    EXPECT_EQ(Number("physics_particle_group_count", {double(keeps)}), 0);
    EXPECT_EQ(Number("physics_particle_get_group_flags", {double(keeps)}), 4);
}

} // namespace
