// Bodies of instances: collision categories from the collision events, the body type a bind
// chooses, offsets, the instance variables' units and the refusals of what the library would
// abort on.
#include "PhysicsTestWorld.h"

#include <cmath>

namespace {

// Binds fixtures to instances placed in a room and compares what results with Box2D's own body and
// fixture state. Tests load objects, place instances with Put, describe fixtures with Box or the
// PhysicsFixture_ functions, and attach them with Bind, which answers the new fixture's id or -1.
// Scenes run at 0.1 m to the pixel, so a half extent of 0.5 is 5 px. Loops over cases load again
// for each case, so that no body or category carries over to the next.
class PhysicsBodyTest : public PhysicsTest {};

TEST_F(PhysicsBodyTest, ObjectsWithEventsForEachOtherTouchAndAThirdPassesThrough) {
    // 0 Floor and 1 Crate have events for each other; 2 Ghost has none.
    Load({PhysicsObj("Floor", {CollidesWith(1)}), PhysicsObj("Crate", {CollidesWith(0)}), PhysicsObj("Ghost")});
    CInstance* floor = Put(0, 100, 100);
    CInstance* crate = Put(1, 80, 0);
    CInstance* ghost = Put(2, 120, 0);
    // Categories are numbered as binds ask for them, so binding the floor first gives it category
    // 0 and bit 1, and the crate category 1 and bit 2.
    ASSERT_EQ(Bind(Box(5, 0.5f, 0), floor), 0);
    Bind(Box(0.5f, 0.5f, 1), crate);
    Bind(Box(0.5f, 0.5f, 1), ghost);
    std::uint32_t bits[3], mask[3];
    for (int k = 0; k < 3; ++k) {
        CInstance* i = k == 0 ? floor : k == 1 ? crate : ghost;
        PhysicsWorld_CategoryBits(World(), i->m_pPhysicsObject->category, &bits[k], &mask[k]);
    }
    EXPECT_EQ(bits[0], 1u);
    EXPECT_EQ(bits[1], 2u);
    EXPECT_EQ(mask[0], 2u);
    EXPECT_EQ(mask[1], 1u);
    // An object with no collision pairs gets no category. Its bits and mask are both 0, so Box2D's
    // filter matches it with nothing.
    EXPECT_EQ(ghost->m_pPhysicsObject->category, -1);
    EXPECT_EQ(bits[2] | mask[2], 0u);
    Frames(180);
    // The crate rests on the floor's top (95 px) with its half height of 5 px; the ghost falls on.
    EXPECT_NEAR(crate->y, 90, 0.5);
    // The ghost starts at y = 0 above the same floor, so a y past 200 means that it went through
    // the floor at 100.
    EXPECT_GT(ghost->y, 200);
}

TEST_F(PhysicsBodyTest, AChildSharesItsParentsCategoryOnlyWithTheSamePairs) {
    // 1 Child has Parent's one pair (with Wall); 2 Fussy adds a pair with itself.
    Load({PhysicsObj("Parent", {CollidesWith(3)}), PhysicsObj("Child", {CollidesWith(3)}, 0),
          PhysicsObj("Fussy", {CollidesWith(3), CollidesWith(2)}, 0), PhysicsObj("Wall")});
    // Child is asked for before Parent and takes category 0. Parent has the same single pair and
    // gets that number back, so sharing does not depend on which of the two comes first.
    EXPECT_EQ(PhysicsWorld_AssignCollisionCategory(World(), 1), 0);
    EXPECT_EQ(PhysicsWorld_AssignCollisionCategory(World(), 0), 0);
    EXPECT_EQ(PhysicsWorld_AssignCollisionCategory(World(), 2), 1);
    // Wall has no events of its own but is named by the others. It still needs a category, because
    // Box2D lets two fixtures touch only if the mask of each holds the other's bit.
    EXPECT_EQ(PhysicsWorld_AssignCollisionCategory(World(), 3), 2);
    std::uint32_t bits = 0, mask = 0;
    PhysicsWorld_CategoryBits(World(), 2, &bits, &mask);
    EXPECT_EQ(bits, 4u);
    EXPECT_EQ(mask, 3u); // the wall touches both categories that name it
    PhysicsWorld_CategoryBits(World(), 1, &bits, &mask);
    EXPECT_EQ(mask, 2u | 4u); // Fussy touches itself and the wall
}

// Density and the kinematic flag count only on the first bind. A density above 0 wins over the
// flag, as the last case shows, and the flag decides only between static and kinematic at density
// 0.
TEST_F(PhysicsBodyTest, TheFirstFixtureChoosesTheBodyType) {
    struct Case {
        const char* what;
        float firstDensity;
        bool kinematic;
        float secondDensity;
        b2BodyType type;
    };
    const Case cases[] = {
        {"density 0 then 1", 0, false, 1, b2_staticBody},
        {"density 1 then 0", 1, false, 0, b2_dynamicBody},
        {"kinematic with density 0", 0, true, 0, b2_kinematicBody},
        {"kinematic with density 2", 2, true, 0, b2_dynamicBody},
    };
    for (const Case& c : cases) {
        Load({PhysicsObj("Thing")});
        CInstance* i = Put(0, 0, 0);
        const int first = Box(1, 1, c.firstDensity);
        if (c.kinematic) PhysicsFixture_SetKinematic(PhysicsFixture_Find(first));
        EXPECT_EQ(Bind(first, i), 0) << c.what;
        // An answer of 1 shows that the second fixture joined the same body. Its density must not
        // change the type chosen by the first, whichever way the two differ.
        EXPECT_EQ(Bind(Box(1, 1, c.secondDensity), i), 1) << c.what;
        EXPECT_EQ(Body(i)->GetType(), c.type) << c.what;
    }
}

// Box2D ignores a velocity set on a static body, so the type has to change for the body to move.
// Only a linear velocity other than 0 does this.
TEST_F(PhysicsBodyTest, AVelocityTurnsAStaticBodyKinematicOnlyWhenItMoves) {
    struct Case {
        PhysicsBodyValue which;
        double value;
        b2BodyType type;
    };
    // Zero leaves the wall static, while 30 or a speed of 1 makes it kinematic. An angular
    // velocity of 90 is accepted but does not change the type.
    const Case cases[] = {{PhysicsBodyValue::LinearVelocityX, 0, b2_staticBody},
                          {PhysicsBodyValue::LinearVelocityX, 30, b2_kinematicBody},
                          {PhysicsBodyValue::SpeedY, 1, b2_kinematicBody},
                          {PhysicsBodyValue::AngularVelocity, 90, b2_staticBody}};
    for (const Case& c : cases) {
        Load({PhysicsObj("Wall")});
        CInstance* i = Put(0, 0, 0);
        Bind(Box(1, 1, 0), i);
        EXPECT_TRUE(PhysicsObject_Set(i, c.which, c.value));
        EXPECT_EQ(Body(i)->GetType(), c.type) << static_cast<int>(c.which) << " " << c.value;
    }
}

// The offset is turned by the instance's angle before it goes into the shape. 10 px is 1 m, and at
// 90 degrees (1, 0) becomes (0, -1), which is up because y grows downwards.
TEST_F(PhysicsBodyTest, AnOffsetFixtureTurnsWithTheInstanceAndScales) {
    Load({PhysicsObj("Turret")});
    CInstance* i = Put(0, 50, 50, 90);
    const int id = PhysicsFixture_Create();
    PhysicsFixture_SetCircleShape(PhysicsFixture_Find(id), 0.5f);
    ASSERT_EQ(Bind(id, i, 10, 0), 0);
    const auto* circle = static_cast<const b2CircleShape*>(Body(i)->GetFixtureList()->GetShape());
    EXPECT_NEAR(circle->m_p.x, 0, 1e-6);
    EXPECT_NEAR(circle->m_p.y, -1, 1e-6);
    // The offset moves the shape within the body, not the body: 50 px is still 5 m on both axes.
    EXPECT_FLOAT_EQ(Body(i)->GetPosition().x, 5);
    EXPECT_FLOAT_EQ(Body(i)->GetPosition().y, 5);
    // The definition itself is not moved: a second bind at angle 0 gets the plain offset.
    CInstance* j = Put(0, 0, 0);
    Bind(id, j, 10, 0);
    EXPECT_NEAR(static_cast<const b2CircleShape*>(Body(j)->GetFixtureList()->GetShape())->m_p.x, 1, 1e-6);
}

TEST_F(PhysicsBodyTest, VariablesReadInRoomUnits) {
    Load({PhysicsObj("Puck")});
    World()->SetGravity(0, 0);
    CInstance* i = Put(0, 30, 0);
    Bind(Box(1, 1, 1), i);
    Body(i)->SetLinearVelocity(b2Vec2(6, 0));
    EXPECT_FLOAT_EQ(Get(i, PhysicsBodyValue::PositionX), 30);
    // Velocities are divided by the scale: 6 m/s at 0.1 m to the pixel reads as 60. SpeedX is a
    // sixtieth of that, 1.
    EXPECT_FLOAT_EQ(Get(i, PhysicsBodyValue::LinearVelocityX), 60);
    EXPECT_FLOAT_EQ(Get(i, PhysicsBodyValue::SpeedX), 1);
    EXPECT_TRUE(PhysicsObject_Set(i, PhysicsBodyValue::PositionX, 50));
    EXPECT_FLOAT_EQ(Body(i)->GetPosition().x, 5);
    EXPECT_TRUE(PhysicsObject_Set(i, PhysicsBodyValue::Rotation, 180));
    // Rotation is in degrees and keeps its sign on the way to radians, so 180 gives plus pi.
    EXPECT_NEAR(Body(i)->GetAngle(), kPhysicsPi, 1e-6);
    // Reads that need no world go on without one; those in pixels do not.
    world.SetRoomInPlay(false);
    double v = 0;
    EXPECT_TRUE(PhysicsObject_Get(i, PhysicsBodyValue::Mass, &v));
    // Mass is not scaled by the room: a box of 2 by 2 m at density 1 reads as 4. That is why it
    // can be read while no room is in play.
    EXPECT_FLOAT_EQ(v, 4);
    EXPECT_FALSE(PhysicsObject_Get(i, PhysicsBodyValue::PositionX, &v));
    world.SetRoomInPlay(true);
}

// The read fails without this message and the write reports it, so the count of 1 belongs to the
// write alone.
TEST_F(PhysicsBodyTest, AnInstanceWithoutABodyReadsNothingAndRefusesWrites) {
    Load({PhysicsObj("Plain")});
    CInstance* i = Put(0, 0, 0);
    double v = 0;
    EXPECT_FALSE(PhysicsObject_Get(i, PhysicsBodyValue::Rotation, &v));
    EXPECT_FALSE(PhysicsObject_Set(i, PhysicsBodyValue::Rotation, 1));
    EXPECT_EQ(console.Count("Can not set the physics property for object \"Plain\", as physics have not been enabled "
                            "for this object."),
              1);
}

// What the library would abort on is refused, clamped or dropped before it gets there.
TEST_F(PhysicsBodyTest, NonFiniteAndNegativeValuesNeverReachTheLibrary) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // The result is what Bind answers. A position or angle that is not finite refuses the body
    // with -1, while a bad density or damping is corrected and the bind goes on with fixture 0.
    struct Case {
        const char* what;
        float x, y, angle, density, damping;
        int result;
    };
    // A body the library would refuse is not made, with nothing said (physics_debug reports the
    // library's check).
    const Case cases[] = {
        {"NaN x", nan, 0, 0, 1, 0, -1},           {"infinite y", 0, inf, 0, 1, 0, -1},
        {"NaN angle", 0, 0, nan, 1, 0, -1},       {"NaN density", 0, 0, 0, nan, 0, 0},
        {"infinite density", 0, 0, 0, inf, 0, 0}, {"negative damping", 0, 0, 0, 1, -5, 0},
        {"NaN damping", 0, 0, 0, 1, nan, 0},
    };
    for (const Case& c : cases) {
        Load({PhysicsObj("Thing")});
        CInstance* i = Put(0, c.x, c.y, c.angle);
        const int id = Box(1, 1, c.density);
        PhysicsFixture_SetLinearDamping(PhysicsFixture_Find(id), c.damping);
        PhysicsFixture_SetAngularDamping(PhysicsFixture_Find(id), c.damping);
        // Cleared just before the bind, so that the check for silence covers the bind alone.
        console.text.clear();
        EXPECT_EQ(Bind(id, i), c.result) << c.what;
        EXPECT_EQ(console.text, "") << c.what;
        // Refused binds leave no body to look at. For the others, the damping check also catches
        // NaN, since a comparison with NaN is false.
        if (Body(i)) {
            EXPECT_GE(Body(i)->GetLinearDamping(), 0) << c.what;
            EXPECT_TRUE(std::isfinite(Body(i)->GetMass())) << c.what;
            // Non-finite assignments are dropped.
            for (auto v : {PhysicsBodyValue::PositionX, PhysicsBodyValue::Rotation, PhysicsBodyValue::LinearVelocityY,
                           PhysicsBodyValue::LinearDamping})
                PhysicsObject_Set(i, v, nan);
            EXPECT_TRUE(Body(i)->GetPosition().IsValid()) << c.what;
            // A negative damping is clamped to 0 rather than dropped.
            PhysicsObject_Set(i, PhysicsBodyValue::LinearDamping, -3);
            EXPECT_EQ(Body(i)->GetLinearDamping(), 0) << c.what;
        }
        // Stepping the world passes the remaining values through the library, whose own checks
        // would abort on a bad one. It also runs after a refused bind, which must leave a world
        // that can still step.
        Frames(2);
    }
}

// The target 0 is the object index of Thing and so selects both instances, but the one flagged as
// destroyed is passed over and keeps a null physics object.
TEST_F(PhysicsBodyTest, BindSkipsDestroyedInstancesAndAnswersTheLastFixtureId) {
    Load({PhysicsObj("Thing")});
    CInstance* a = Put(0, 0, 0);
    CInstance* gone = Put(0, 0, 0);
    gone->m_instanceFlags |= kInstanceDestroyed;
    const int id = Box(1, 1, 1);
    EXPECT_EQ(PhysicsFixture_Bind(a, id, 0, 0, 0, false), 0);
    EXPECT_EQ(PhysicsFixture_Bind(a, id, 0, 0, 0, false), 1);
    EXPECT_EQ(gone->m_pPhysicsObject, nullptr);
    EXPECT_EQ(PhysicsFixture_Bind(a, id, 5, 0, 0, false), -1); // no object 5: nothing selected, silent
    EXPECT_EQ(PhysicsFixture_Bind(a, id + 1000, 0, 0, 0, false), -1);
    EXPECT_EQ(console.Count("The physics fixture does not exist"), 1);
    // A new definition has no shape until one is set, so the bind fails and names the object it
    // was meant for.
    EXPECT_EQ(PhysicsFixture_Bind(a, PhysicsFixture_Create(), 0, 0, 0, false), -1);
    EXPECT_EQ(console.Count("No fixture shape data present for Thing"), 1);
    world.SetRoomInPlay(false);
    EXPECT_EQ(PhysicsFixture_Bind(a, id, 0, 0, 0, false), -1);
    EXPECT_EQ(console.Count("Cannot bind a fixture if no physics world exists for the current room"), 1);
    world.SetRoomInPlay(true);
}

} // namespace
