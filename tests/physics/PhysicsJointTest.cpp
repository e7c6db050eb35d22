// Joints through the built-ins: creation in pixels and degrees, the value kinds read and
// written, the refusals of what the library would abort on, and joints outliving nothing.
#include "PhysicsTestWorld.h"

#include "Files/Code/Function.h"

#include <cmath>

namespace {

// Drives joints entirely through the script built-ins, between two boxes whose centres start 100
// px, or 10 m, apart. SetUp registers the built-ins, loads the objects and binds both bodies, in
// that order, because a joint can only be made between instances that already have bodies. A
// creating built-in returns a joint id, or -1 when it refuses, and that id is then used to read
// and write values by kind number, to build gears or to delete the joint. Tests that step the
// world do so to show that the library accepts what was set up.
class PhysicsJointTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Function_ResetRegistry();
        Function_Physics_Register();
        Load({PhysicsObj("Wheel"), PhysicsObj("Axle"), PhysicsObj("Empty")}, 0.1f);
        // Without gravity the bodies move only through their joints and the velocities a test
        // gives them.
        World()->SetGravity(0, 0);
        a = Put(0, 100, 100);
        b = Put(1, 200, 100);
        Bind(Box(0.5f, 0.5f, 1), a);
        Bind(Box(0.5f, 0.5f, 1), b);
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        Function_ResetRegistry();
    }
    double Call(const char* name, std::vector<double> numbers) {
        RValue r = CallPhysics(name, numbers, a, b);
        // An undefined result becomes NaN, which compares equal to nothing, so a built-in that
        // returns no value cannot pass for a 0.
        return r.Kind() == VALUE_UNDEFINED ? NAN : r.ToReal();
    }
    double A() const { return a->id; }
    double B() const { return b->id; }
    double Value(double joint, int kind) { return Call("physics_joint_get_value", {joint, double(kind)}); }
    double Revolute(double lower, double upper) {
        // The anchor lies halfway between the bodies, and the 1 after the two angles switches the
        // limits on.
        return Call("physics_joint_revolute_create", {A(), B(), 150, 100, lower, upper, 1, 0, 0, 0, 0});
    }
    CInstance* a = nullptr;
    CInstance* b = nullptr;
};

TEST_F(PhysicsJointTest, ADistanceJointReadsAndWritesItsLength) {
    const double d = Call("physics_joint_distance_create", {A(), B(), 100, 100, 200, 100, 0});
    ASSERT_GE(d, 1);
    EXPECT_NEAR(Value(d, 15), 100, 1e-3);
    // Kinds 0 and 2 give the x of the two anchors, again in pixels.
    EXPECT_NEAR(Value(d, 0), 100, 1e-3);
    EXPECT_NEAR(Value(d, 2), 200, 1e-3);
    Call("physics_joint_set_value", {d, 15, 100});
    // The length is written in metres but read in pixels: 100 / 0.1 = 1000.
    EXPECT_NEAR(Value(d, 15), 1000, 1e-2);
    EXPECT_EQ(Value(d, 8), 0); // a kind of another joint kind
    EXPECT_EQ(Value(d, 25), 0);
}

TEST_F(PhysicsJointTest, RevoluteLimitsReadBackInDegreesAndReversedOnesAreSwapped) {
    struct Case {
        double lower, upper, readLower, readUpper;
    };
    // The second pair is given the wrong way round and must come back in order, from -60 to 30.
    for (const Case c : {Case{-45, 45, -45, 45}, Case{30, -60, -60, 30}}) {
        const double r = Revolute(c.lower, c.upper);
        ASSERT_GE(r, 1);
        EXPECT_NEAR(Value(r, 19), c.readLower, 1e-4);
        EXPECT_NEAR(Value(r, 20), c.readUpper, 1e-4);
        EXPECT_EQ(Value(r, 21), 1);
        Call("physics_joint_set_value", {r, 19, 90}); // above the upper limit: swapped again
        EXPECT_NEAR(Value(r, 20), 90, 1e-4);
        // With 90 swapped to the top, the old upper limit becomes the lower one, so the range no
        // longer holds the bodies' starting angle of 0 and the solver has to turn them.
        Frames(2);
    }
    // Reversed limits of 10 and -10 do not make a prismatic joint fail either: an id is still
    // returned.
    const double p = Call("physics_joint_prismatic_create", {A(), B(), 150, 100, 1, 0, 10, -10, 1, 5, 0, 0, 0});
    ASSERT_GE(p, 1);
    EXPECT_EQ(Value(p, 8), 0);
}

TEST_F(PhysicsJointTest, WhatTheLibraryWouldAbortOnIsRefused) {
    // These two joints exist only as material for the gear cases, whose tables hold their ids.
    const double distance = Call("physics_joint_distance_create", {A(), B(), 100, 100, 200, 100, 0});
    const double revolute = Revolute(0, 0);
    struct Case {
        const char* what;
        const char* name;
        std::vector<double> args;
        const char* message; // nullptr: none
    };
    // A refusal with a null message must be silent. In the last case 2 is an object index, that of
    // the object SetUp loads without placing an instance, so the lookup finds nobody; 99999 is an
    // id no joint has been given here.
    const Case cases[] = {
        {"a body with itself",
         "physics_joint_weld_create",
         {A(), A(), 0, 0, 0, 0, 0, 0},
         "physics_joint_weld_create: An instance does not have an associated physics representation"},
        {"pulley ratio 0", "physics_joint_pulley_create", {A(), B(), 0, 0, 10, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"NaN anchor", "physics_joint_revolute_create", {A(), B(), NAN, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"zero prismatic axis", "physics_joint_prismatic_create", {A(), B(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"gear over a distance joint", "physics_joint_gear_create", {A(), B(), distance, revolute, 1}, nullptr},
        {"gear of NaN ratio", "physics_joint_gear_create", {A(), B(), revolute, revolute, NAN}, nullptr},
        {"gear over a missing joint",
         "physics_joint_gear_create",
         {A(), B(), 99999, revolute, 1},
         "A joint does not exist"},
        {"object without instances",
         "physics_joint_friction_create",
         {2, B(), 0, 0, 1, 1, 0},
         "Unable to find instance: 2"},
    };
    for (const Case& c : cases) {
        console.text.clear();
        EXPECT_EQ(Call(c.name, c.args), -1) << c.what;
        if (c.message) {
            EXPECT_EQ(console.Count(c.message), 1) << c.what << ": " << console.text;
        } else {
            EXPECT_EQ(console.text, "") << c.what << ": " << console.text;
        }
    }
    // A friction joint clamps negative limits.
    const double f = Call("physics_joint_friction_create", {A(), B(), 150, 100, -5, -1, 0});
    // Kind 24 was given as -1 at creation and reads 0, so creation clamps; the next two lines show
    // that the setter clamps kind 23 as well.
    EXPECT_EQ(Value(f, 24), 0);
    Call("physics_joint_set_value", {f, 23, -3});
    EXPECT_EQ(Value(f, 23), 0);
    Frames(2);
}

TEST_F(PhysicsJointTest, AnInstanceWithoutABodyIsNamedWithTheBuiltIn) {
    // Placed but never bound, so it has no body to join.
    CInstance* plain = Put(2, 0, 0);
    EXPECT_EQ(Call("physics_joint_friction_create", {double(plain->id), B(), 0, 0, 1, 1, 0}), -1);
    EXPECT_EQ(console.Count("physics_joint_friction_create: An instance does not have an associated physics "
                            "representation"),
              1);
}

TEST_F(PhysicsJointTest, ARopeHoldsItsBodiesWithinItsLength) {
    const double rope = Call("physics_joint_rope_create", {A(), B(), 100, 100, 200, 100, 150, 0});
    ASSERT_GE(rope, 1);
    EXPECT_NEAR(Value(rope, 22), 150, 1e-3);
    // The distance joint's kinds do not apply to a rope: they read 0 and a set is ignored.
    for (int kind : {15, 17, 18}) {
        Call("physics_joint_set_value", {rope, double(kind), 3});
        EXPECT_EQ(Value(rope, kind), 0) << kind;
    }
    // The rope's own length is unchanged, so none of the ignored writes of 3 ended up in it.
    EXPECT_NEAR(Value(rope, 22), 150, 1e-3);
    Body(b)->SetLinearVelocity(b2Vec2(20, 0));
    Frames(60);
    // The bodies start with 50 px of slack. The upper bound allows half a pixel of solver error,
    // and the lower one proves that the rope was really pulled out, since a gap that never grew
    // would pass the first check too.
    EXPECT_LT(b->x - a->x, 150.5);
    EXPECT_GT(b->x - a->x, 140);
}

TEST_F(PhysicsJointTest, JointsGoWithTheirBodiesAndGearsWithTheirJoints) {
    const double r1 = Revolute(0, 0);
    CInstance* c = Put(1, 300, 100);
    Bind(Box(0.5f, 0.5f, 1), c);
    const double r2 = Call("physics_joint_revolute_create", {B(), double(c->id), 250, 100, 0, 0, 0, 0, 0, 0, 0});
    // The gear couples the outer bodies through the two revolute joints, which share the middle
    // body.
    const double gear = Call("physics_joint_gear_create", {A(), double(c->id), r1, r2, 2});
    ASSERT_GE(gear, 1);
    Frames(2);
    // Deleting a geared joint takes the gear with it.
    Call("physics_joint_delete", {r1});
    // A Box2D gear keeps pointers to both of its joints, so it must go before either of them; the
    // frames that follow would otherwise step a gear over freed memory.
    EXPECT_EQ(PhysicsJoint_Find(int(gear)), nullptr);
    Frames(2);
    // A body's destruction takes its joints; their ids then report.
    PhysicsObject_Destroy(c->m_pPhysicsObject);
    console.text.clear();
    // Reading a joint that is gone gives a neutral 0 along with the message.
    EXPECT_EQ(Value(r2, 15), 0);
    EXPECT_EQ(console.Count("A joint does not exist"), 1);
    Frames(2);
    // A world's destruction forgets the joints of its bodies.
    const double d = Call("physics_joint_distance_create", {A(), B(), 100, 100, 200, 100, 0});
    delete World();
    // Cleared by hand so that later code, the tear-down included, does not reach the deleted world
    // through the room.
    world.Room().physicsWorld = nullptr;
    EXPECT_EQ(PhysicsJoint_Find(int(d)), nullptr);
}

} // namespace

namespace {

TEST_F(PhysicsJointTest, WithDebugOnTheRefusedValuesAreReportedWithTheirChecks) {
    struct Case {
        const char* what;
        std::function<void()> act;
        // Text of the library check that the value would have failed, expected once with debug on
        // and not at all with it off.
        const char* check;
    };
    const Case cases[] = {
        {"reversed limits", [this] { Revolute(45, -45); }, "def->lowerAngle <= def->upperAngle"},
        {"pulley ratio 0",
         [this] {
             Call("physics_joint_pulley_create", {A(), B(), 0, 0, 10, 0, 0, 0, 0, 0, 0, 0});
         },
         "ratio > b2_epsilon"},
        {"a body with itself",
         [this] {
             Call("physics_joint_weld_create", {A(), A(), 0, 0, 0, 0, 0, 0});
         },
         "def->bodyA != def->bodyB"},
        {"negative damping",
         [this] {
             const int id = Box(1, 1, 1);
             // The damping is stored in the definition and reaches the body's own definition at
             // the bind, which is where the check is reported.
             PhysicsFixture_SetLinearDamping(PhysicsFixture_Find(id), -1);
             Bind(id, Put(0, 0, 0));
         },
         "bd->linearDamping >= 0.0f"},
        {"NaN position", [this] { Bind(Box(1, 1, 1), Put(0, NAN, 0)); }, "bd->position.IsValid()"},
    };
    // Off comes first, so the same actions are seen to be silent before reporting is switched on.
    for (const bool on : {false, true}) {
        Call("physics_debug", {on ? 1.0 : 0.0});
        for (const Case& c : cases) {
            console.text.clear();
            c.act();
            EXPECT_EQ(console.Count(c.check), on ? 1 : 0) << c.what << " " << on << ": " << console.text;
        }
    }
    // A gear over a joint that is neither revolute nor prismatic is refused before the library
    // sees it: nothing to report, even with debug on.
    console.text.clear();
    const double distance = Call("physics_joint_distance_create", {A(), B(), 100, 100, 200, 100, 0});
    // The revolute joint made among the arguments adds no text of its own, because equal limits of
    // 0 and 0 satisfy the check on their order.
    EXPECT_EQ(Call("physics_joint_gear_create", {A(), B(), distance, Revolute(0, 0), 1}), -1);
    EXPECT_EQ(console.text, "");
    Call("physics_debug", {0});
}

} // namespace
