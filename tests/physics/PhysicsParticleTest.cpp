// Physics particles as scripts use them: single particles and groups, the group table's ids,
// region deletes at the next step, readings into buffers, the layer's settings, the messages
// without a world, and particles that fall onto a body and come to rest on it.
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
    const PhysicsParticleSystem& Layer() { return World()->state->particles; }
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

} // namespace
