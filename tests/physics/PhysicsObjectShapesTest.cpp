// Instances of objects with physics get the body their object describes when they are made.
#include "PhysicsTestWorld.h"
#include "support/SpriteTestSupport.h"

#include <cmath>

namespace {

// Checks the bodies that instances get from the physics settings of their object: shape, points,
// density and friction. Adding an instance already makes its body when the object has physics and
// there is a sprite and a world. A test that needs another scale or position therefore changes the
// instance, destroys that first body and calls Physics_CreateInstanceShapes again. The later tests
// take a body through being freed, made again and replaced when the object changes, and count the
// world's bodies to show that none is left behind.
class PhysicsObjectShapesTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        test_support::SetTestSprites({test_support::TestSprite{32, 32}});
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        test_support::SetTestSprites({});
    }
    // Points are in sprite pixels. For shape 0 the first point is the centre and the second holds
    // the radius in its x; the other shapes list their corners.
    static qfbuild::ObjectDesc Shaped(int shape, std::vector<std::pair<float, float>> points, int sprite = 0) {
        qfbuild::ObjectDesc o = PhysicsObj("Shaped");
        o.sprite = sprite;
        o.usesPhysics = true;
        o.shape = shape;
        o.points = std::move(points);
        o.density = 0.5f;
        o.friction = 0.7f;
        return o;
    }
};

TEST_F(PhysicsObjectShapesTest, TheObjectsShapeScaledByTheInstanceMakesItsBody) {
    const std::vector<std::pair<float, float>> square = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    struct Case {
        const char* what;
        qfbuild::ObjectDesc object;
        float xscale, yscale;
        int pieces;
        float mass;          // of the body, density 0.5
        const char* message; // nullptr: none
    };
    // A radius of 8 px at scale 2 is 16 px, or 1.6 m, which at density 0.5 weighs about 4.02. The
    // 20 px square is 2 m wide and has an area of 4.
    const float circleMass = 0.5f * kPhysicsPi * 1.6f * 1.6f;
    // Mirroring by a scale of -1 reverses the order of the corners, yet the polygon must still
    // give one piece of the same positive mass.
    const Case cases[] = {
        {"circle", Shaped(0, {{16, 16}, {8, 0}}), 2, 2, 1, circleMass, nullptr},
        {"circle of uneven scale", Shaped(0, {{16, 16}, {8, 0}}), 2, 1.5f, 0, 0,
         "Image scale for physics object using circle collision should not vary across axes: Shaped"},
        {"circle of one point", Shaped(0, {{16, 16}}), 1, 1, 0, 0, "Corrupt shape data for Shaped"},
        {"box", Shaped(1, square), 1, 1, 1, 0.5f * 4, nullptr},
        {"mirrored polygon", Shaped(2, square), -1, 1, 1, 0.5f * 4, nullptr},
        {"no points", Shaped(2, {}), 1, 1, 0, 0, "Physics data with no vertices found, ignoring"},
    };
    for (const Case& c : cases) {
        Load({c.object});
        CInstance* i = world.Add(nextId++, 0);
        ASSERT_NE(i, nullptr);
        // Cleared after the instance is added, because its first body may already have reported
        // the same faulty shape and the message would be counted twice.
        console.text.clear();
        // The scale takes effect for the next instance made.
        i->image_xscale = c.xscale;
        i->image_yscale = c.yscale;
        // Objects with unusable shapes may have left the instance without a body, hence the test
        // for null.
        if (i->m_pPhysicsObject) PhysicsObject_Destroy(i->m_pPhysicsObject);
        Physics_CreateInstanceShapes(i, &world.Room());
        if (c.message) {
            EXPECT_EQ(console.Count(c.message), 1) << c.what << ": " << console.text;
        } else {
            EXPECT_EQ(console.text, "") << c.what;
        }
        int pieces = 0;
        // A refused shape can leave no body at all, which counts as no pieces.
        for (b2Fixture* f = Body(i) ? Body(i)->GetFixtureList() : nullptr; f; f = f->GetNext()) ++pieces;
        EXPECT_EQ(pieces, c.pieces) << c.what;
        if (c.pieces) {
            EXPECT_NEAR(Body(i)->GetMass(), c.mass, 1e-4) << c.what;
            EXPECT_FLOAT_EQ(Body(i)->GetFixtureList()->GetFriction(), 0.7f) << c.what;
        }
    }
}

TEST_F(PhysicsObjectShapesTest, ACircleIsCentredOnItsFirstPointAndFollowsTheInstance) {
    Load({Shaped(0, {{16, 16}, {8, 0}})});
    World()->SetGravity(0, 0);
    CInstance* i = world.Add(nextId++, 0);
    i->x = 100;
    i->y = 100;
    // The first body was made before the instance was moved to (100, 100), so it is replaced by
    // one made at the new place.
    PhysicsObject_Destroy(i->m_pPhysicsObject);
    Physics_CreateInstanceShapes(i, &world.Room());
    // Offset mode: the body sits at the circle's centre, 16 px right of and below the instance.
    EXPECT_FLOAT_EQ(Body(i)->GetPosition().x, 11.6f);
    EXPECT_FLOAT_EQ(Body(i)->GetPosition().y, 11.6f);
    Frames(3);
    // The offset is taken off again when the position is copied back: the body stays at 116 px and
    // the instance at 100. Without that step the instance would jump by 16 px.
    EXPECT_NEAR(i->x, 100, 1e-4);
    EXPECT_NEAR(i->y, 100, 1e-4);
}

TEST_F(PhysicsObjectShapesTest, WithoutASpriteOrAWorldNoBodyIsMade) {
    for (const bool hasWorld : {true, false}) {
        // Each round lacks one thing only: the first has a world but no sprite, the second a
        // sprite but no world.
        Load({Shaped(1, {{0, 0}, {10, 0}, {10, 10}}, hasWorld ? -1 : 0)});
        if (!hasWorld) {
            delete World();
            world.Room().physicsWorld = nullptr;
        }
        CInstance* i = world.Add(nextId++, 0);
        EXPECT_EQ(i->m_pPhysicsObject, nullptr) << hasWorld;
    }
}

} // namespace

namespace {

TEST_F(PhysicsObjectShapesTest, TheRoomSwitchFreesABodyAndMakesItAgainFromTheObject) {
    Load({Shaped(2, {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}})});
    CInstance* i = world.Add(nextId++, 0);
    PhysicsFixture_Bind(i, Box(1, 1, 1), i->id, 0, 0, false); // a script's extra fixture
    // The extra fixture joined the body the object had already made, so there is still a single
    // body.
    ASSERT_EQ(World()->state->world.GetBodyCount(), 1);
    Physics_FreeInstanceBody(i);
    EXPECT_EQ(i->m_pPhysicsObject, nullptr);
    EXPECT_EQ(World()->state->world.GetBodyCount(), 0);
    Physics_RecreateInstanceBody(i, &world.Room());
    ASSERT_NE(Body(i), nullptr);
    // Only the object's own fixture comes back; the one added by the script is lost with the old
    // body.
    EXPECT_EQ(Body(i)->GetFixtureList()->GetNext(), nullptr);
    EXPECT_EQ(World()->state->world.GetBodyCount(), 1);
}

} // namespace

namespace {

// An instance that changes object leaves its old body behind and takes the body of its new object
// when that one has physics.
TEST_F(PhysicsObjectShapesTest, AChangedObjectTakesTheBodyOfItsNewObject) {
    const std::vector<std::pair<float, float>> square = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    Load({Shaped(1, square), PhysicsObj("Plain")});
    CInstance* i = world.Add(nextId++, 0);
    ASSERT_NE(Body(i), nullptr);
    i->ChangeObject(1);
    EXPECT_EQ(i->m_pPhysicsObject, nullptr);
    EXPECT_EQ(World()->state->world.GetBodyCount(), 0);
    // Changing back makes a fresh body from the object, with the full mass of 2 and no second body
    // beside it.
    i->ChangeObject(0);
    ASSERT_NE(Body(i), nullptr);
    EXPECT_EQ(World()->state->world.GetBodyCount(), 1);
    EXPECT_NEAR(Body(i)->GetMass(), 0.5f * 4, 1e-4);
}

} // namespace
