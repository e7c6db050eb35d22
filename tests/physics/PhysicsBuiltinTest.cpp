// The physics built-ins as scripts call them: the world's settings and their refusals, fixture
// definitions in pixels, binds with offsets and the calling instance's body.
#include "PhysicsTestWorld.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Function.h"

#include <cmath>

namespace {

// Calls the physics built-ins by name with numbers, as a script would, and checks their answers,
// the console messages and the Box2D bodies behind them. Each test starts with a registry that was
// emptied and then given the physics functions. Bodies are made either through the built-ins or
// directly with Box and Bind, whose sizes are in metres, while the built-ins take pixels. The
// raycast tests at the end extend the same fixture with arguments that plain numbers cannot
// express.
class PhysicsBuiltinTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Function_ResetRegistry();
        Function_Physics_Register();
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        // Empties the registry after the base teardown, so that the physics functions do not stay
        // registered for later tests.
        Function_ResetRegistry();
    }
    RValue Call(const char* name, std::vector<double> numbers, CInstance* self = nullptr) {
        return CallPhysics(name, numbers, self);
    }
    // Undefined becomes NaN, which equals no number, so a built-in that answers nothing fails a
    // comparison instead of passing as 0.
    double Number(const char* name, std::vector<double> numbers, CInstance* self = nullptr) {
        RValue r = Call(name, std::move(numbers), self);
        return r.Kind() == VALUE_UNDEFINED ? NAN : r.ToReal();
    }
};

TEST_F(PhysicsBuiltinTest, WorldSettersReportAMissingRoomOrWorld) {
    struct Case {
        const char* name;
        std::vector<double> args;
        bool room;
        const char* message;
    };
    // The same gravity call gives two messages: with no room it reports the room, and with a room
    // but no world it reports the world. physics_pause_enable reports the world even when the room
    // is what is missing, and puts its own name in front.
    const Case cases[] = {
        {"physics_world_gravity", {0, 5}, false, "No room is available to create a physics world for"},
        {"physics_world_gravity", {0, 5}, true, "The current room does not have a physics world representation"},
        {"physics_world_update_speed", {30}, true, "The current room does not have a physics world representation"},
        {"physics_world_update_iterations", {3}, false, "No room is available to create a physics world for"},
        {"physics_world_create", {0.1}, false, "No room is available to create a physics world for"},
        {"physics_pause_enable",
         {1},
         false,
         "physics_pause_enable() The current room does not have a physics world representation"},
        {"physics_fixture_set_circle_shape", {99999, 10}, true, "The physics fixture does not exist"},
    };
    for (const Case& c : cases) {
        Load({PhysicsObj("Thing")});
        delete World();
        // The room holds a plain pointer, which must be cleared after the delete, or the setters
        // would find a freed world instead of none.
        world.Room().physicsWorld = nullptr;
        world.SetRoomInPlay(c.room);
        console.text.clear();
        Call(c.name, c.args);
        EXPECT_EQ(console.Count(c.message), 1) << c.name << ": " << console.text;
        world.SetRoomInPlay(true);
    }
}

TEST_F(PhysicsBuiltinTest, CreatingAWorldTwiceChangesOnlyScaleAndSpeed) {
    Load({PhysicsObj("Ball")});
    delete World();
    world.Room().physicsWorld = nullptr;
    Call("physics_world_create", {0.1});
    ASSERT_NE(World(), nullptr);
    Call("physics_world_gravity", {0, 20});
    Call("physics_world_update_iterations", {4});
    CPhysicsWorld* first = World();
    CInstance* ball = Put(0, 100, 100);
    Bind(Box(0.5f, 0.5f, 1), ball);
    // The second call keeps the world object, so its bodies, gravity and iterations survive. Only
    // the scale, from 0.1 to 0.05, is checked as changed.
    Call("physics_world_create", {0.05});
    EXPECT_EQ(World(), first);
    EXPECT_FLOAT_EQ(World()->scale, 0.05f);
    EXPECT_EQ(World()->iterations, 4);
    EXPECT_EQ(World()->gravityY, 20);
    Call("physics_pause_enable", {1});
    Frames(1);
    // While paused the instance keeps its old 100 px, although the new scale would already place
    // its body elsewhere.
    EXPECT_FLOAT_EQ(ball->y, 100);
    Call("physics_pause_enable", {0});
    // The body stays at 10 m, which is 200 px at the new scale.
    Frames(1);
    // Gravity pulls the ball a little in the one frame that runs, hence a tolerance instead of an
    // exact 200.
    EXPECT_NEAR(ball->y, 200, 0.2);
}

TEST_F(PhysicsBuiltinTest, FixturesAreDescribedInPixelsAndBoundWithOffsets) {
    Load({PhysicsObj("Turret")}, 0.1f);
    const double id = Number("physics_fixture_create", {});
    Call("physics_fixture_set_circle_shape", {id, 5});
    Call("physics_fixture_set_density", {id, 2});
    CInstance* self = Put(0, 50, 50, 90);
    // The target here is an instance id, not an object index, so only this instance is bound.
    EXPECT_EQ(Number("physics_fixture_bind_ext", {id, static_cast<double>(self->id), 10, 0}, self), 0);
    const auto* circle = static_cast<const b2CircleShape*>(Body(self)->GetFixtureList()->GetShape());
    EXPECT_FLOAT_EQ(circle->m_radius, 0.5f);
    EXPECT_NEAR(circle->m_p.y, -1, 1e-6);
    EXPECT_NEAR(Number("physics_get_density", {0}, self), 2, 1e-6);
    // Fixture 7 does not exist on the body, and the answer is 0 rather than the -1 that an
    // instance without a body gets.
    EXPECT_EQ(Number("physics_get_density", {7}, self), 0);
    EXPECT_EQ(Number("physics_set_density", {0, 4}, self), 0);
    // Box2D does not update a body's mass when a fixture's density changes, so the setter has to
    // have it recomputed. Density 4 times the circle's area, pi times 0.5 squared, gives about
    // 3.14.
    EXPECT_NEAR(Body(self)->GetMass(), 4 * kPhysicsPi * 0.25, 1e-5);
    EXPECT_EQ(Number("physics_remove_fixture", {static_cast<double>(self->id), 0}, self), 1);
    // The fixture is already gone, so the second removal answers 0. The body itself stays, with an
    // empty fixture list.
    EXPECT_EQ(Number("physics_remove_fixture", {static_cast<double>(self->id), 0}, self), 0);
    EXPECT_EQ(Body(self)->GetFixtureList(), nullptr);
    // Without a body the instance is refused.
    CInstance* plain = Put(0, 0, 0);
    EXPECT_EQ(Number("physics_get_friction", {0}, plain), -1);
    EXPECT_EQ(console.Count("The instance does not have an associated physics representation"), 1);
}

TEST_F(PhysicsBuiltinTest, ARefusedPointGetsTheScriptsMessageAfterItsOwn) {
    Load({PhysicsObj("Thing")}, 0.1f);
    const double id = Number("physics_fixture_create", {});
    Call("physics_fixture_set_polygon_shape", {id});
    // With y growing downwards, these points go down and then right, which is anti-clockwise on
    // screen. The turn shows only at the third point, so just one of the three calls reports
    // anything.
    for (const auto& p : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}})
        Call("physics_fixture_add_point", {id, p.first, p.second});
    EXPECT_EQ(console.Count("is concave or ordered anti-clockwise"), 1);
    EXPECT_EQ(console.Count("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 "
                            "points"),
              1);
    EXPECT_LT(console.text.find("anti-clockwise"), console.text.find("must be a polygon"));
}

TEST_F(PhysicsBuiltinTest, ForcesAndImpulsesMoveOnlyWhatTheyShould) {
    Load({PhysicsObj("Puck")}, 0.1f);
    World()->SetGravity(0, 0);
    CInstance* self = Put(0, 0, 0);
    Bind(Box(0.5f, 0.5f, 1), self); // mass 1
    // At mass 1 an impulse of 3 adds a velocity of 3. It acts at the body's centre and so adds no
    // spin, which lets the angular check below start from 0.
    Call("physics_apply_impulse", {0, 0, 3, 0}, self);
    EXPECT_FLOAT_EQ(Body(self)->GetLinearVelocity().x, 3);
    // A NaN component drops the whole impulse and leaves the velocity at 3.
    Call("physics_apply_local_impulse", {0, 0, NAN, 0}, self);
    EXPECT_FLOAT_EQ(Body(self)->GetLinearVelocity().x, 3);
    Call("physics_apply_angular_impulse", {1}, self);
    EXPECT_NEAR(Body(self)->GetAngularVelocity(), 1 / Body(self)->GetInertia(), 1e-5);
    Call("physics_mass_properties", {NAN, 0, 0, 1}, self);
    EXPECT_FLOAT_EQ(Body(self)->GetMass(), 1);
    // Negative values must still leave a finite mass, and the frames below then step the body with
    // whatever was stored.
    Call("physics_mass_properties", {-2, 0, 0, -1}, self);
    EXPECT_TRUE(std::isfinite(Body(self)->GetMass()));
    Frames(2);
}

} // namespace

namespace {

// A physics world exists in both rounds, so the message has to depend on the room's flag and not
// on the world's presence.
TEST_F(PhysicsBuiltinTest, GameSaveRefusesOnlyRoomsWhoseDefinitionUsesPhysics) {
    for (const bool flag : {false, true}) {
        Load({PhysicsObj("Thing")});
        world.Room().usesPhysics = flag; // the world itself was made as physics_world_create makes one
        console.text.clear();
        const int buffer = Buffer_Create(256, buffer_grow, 1);
        world.Room().SaveState(Buffer_Get(buffer));
        Buffer_Free(buffer);
        EXPECT_EQ(console.Count("ERROR: game_save unavailable for rooms using physics"), flag ? 1 : 0) << flag;
        world.Room().usesPhysics = false;
    }
}

} // namespace

namespace {

TEST_F(PhysicsBuiltinTest, OverlapIsTestedWithSelfMovedAndTurnedAgainstTheTarget) {
    Load({PhysicsObj("Bar"), PhysicsObj("Post")}, 0.1f);
    CInstance* bar = Put(0, 0, 0);
    CInstance* post = Put(1, 100, 0);
    Bind(Box(2, 0.1f, 0), bar); // 40 x 2 px, lying
    Bind(Box(0.1f, 0.1f, 0), post);
    struct Case {
        double x, y, angle;
        double overlaps;
    };
    // The bar reaches 20 px to either side and the post covers 99 to 101. At x = 90 the bar spans
    // 70 to 110 and overlaps. At y = 15 it lies from 14 to 16, below the post, but turned by 90 it
    // spans -5 to 35 and reaches it. A NaN position counts as no overlap.
    const Case cases[] = {{0, 0, 0, 0}, {90, 0, 0, 1}, {100, 15, 0, 0}, {100, 15, 90, 1}, {NAN, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Number("physics_test_overlap", {c.x, c.y, c.angle, 1}, bar), c.overlaps)
            << c.x << ", " << c.y << " at " << c.angle;
    // Target -1 is self: a body overlaps itself where it stands.
    EXPECT_EQ(Number("physics_test_overlap", {0, 0, 0, -1}, bar), 1);
}

} // namespace

namespace {

// Three 20 px boxes overlapping along y = 0 at x = 100, 110 and 120, and a ray along it.
class PhysicsRaycastTest : public PhysicsBuiltinTest {
protected:
    struct Hit {
        double instance, fraction, hitX, normalX;
    };
    // An answer that is not an array, or an empty one, gives no hits. The loop ends at the first
    // index without an element.
    std::vector<Hit> Cast(std::vector<RValue> args) {
        RValue r = CallValues("physics_raycast", args);
        std::vector<Hit> hits;
        for (int k = 0; r.Kind() == VALUE_ARRAY; ++k) {
            RValue* e = r.ArrayElementOrNull(k);
            if (!e) break;
            auto member = [e](const char* name) { return e->pObject->FindMember(name)->AsReal(); };
            hits.push_back({member("instance"), member("fraction"), member("hitpointX"), member("normalX")});
        }
        // Released only after the loop, because the elements read there belong to the array. The
        // hits keep plain numbers and outlive it.
        r.Release();
        return hits;
    }
    // Takes ready-made values, so that a test can pass undefined, which the number list of Call
    // cannot hold.
    RValue CallValues(const char* name, std::vector<RValue>& args) { return CallPhysics(name, args); }
    static RValue N(double v) {
        RValue r;
        r.InitNumber(v);
        return r;
    }
    static RValue Undefined() {
        RValue r;
        r.InitUndefined();
        return r;
    }
};

TEST_F(PhysicsRaycastTest, TheNearestHitOrEveryHitInTheOrderMet) {
    Load({PhysicsObj("Box")}, 0.1f);
    std::vector<int> ids;
    // Made out of order along the ray, so that the order of the hits can be told from their
    // distance: ids[1], at 100, is the nearest.
    for (const float x : {120.0f, 100.0f, 110.0f}) {
        CInstance* i = Put(0, x, 0);
        Bind(Box(1, 1, 0), i);
        ids.push_back(i->id);
    }
    struct Case {
        const char* what;
        std::vector<RValue> args;
        std::vector<int> hitIds;
    };
    // Asking for all hits gives them in the order the boxes were made, not by distance, and an
    // undefined sixth argument counts as not given. On a 200 px ray, a maximum of 0.46 ends at 92
    // px, past the nearest box's side at 90 but short of the next at 100, while 0.44 ends at 88 px
    // and meets nothing.
    Case cases[] = {
        {"nearest", {N(0), N(0), N(200), N(0), N(0)}, {ids[1]}},
        {"sixth undefined", {N(0), N(0), N(200), N(0), N(0), Undefined()}, {ids[1]}},
        {"all", {N(0), N(0), N(200), N(0), N(0), N(1)}, {ids[0], ids[1], ids[2]}},
        {"max fraction 0.46", {N(0), N(0), N(200), N(0), N(0), N(1), N(0.46)}, {ids[1]}},
        {"max fraction 0.44", {N(0), N(0), N(200), N(0), N(0), N(1), N(0.44)}, {}},
        {"missing", {N(0), N(50), N(200), N(50), N(0)}, {}},
    };
    for (Case& c : cases) {
        const std::vector<Hit> hits = Cast(c.args);
        std::vector<int> got;
        for (const Hit& h : hits) got.push_back(static_cast<int>(h.instance));
        EXPECT_EQ(got, c.hitIds) << c.what;
        if (std::string(c.what) == "nearest") {
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_NEAR(hits[0].hitX, 90, 0.2);
            // The box at 100 begins at 90 px, and 90 of 200 is 0.45. The normal of -1 faces back
            // towards the start of the ray.
            EXPECT_NEAR(hits[0].fraction, 0.45, 1e-3);
            EXPECT_NEAR(hits[0].normalX, -1, 1e-5);
        }
    }
    std::vector<RValue> few = {N(0), N(0), N(1), N(1)};
    CallValues("physics_raycast", few);
    EXPECT_EQ(console.Count("physics_raycast() :: must have at least 5 parameters"), 1);
}

} // namespace
