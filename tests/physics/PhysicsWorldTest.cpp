// The world's step: sub-steps of the update speed, falling bodies after whole frames, the pause,
// the write-back of position, angle and offset into the instance, and bodies of destroyed
// instances leaving before the simulation.
#include "PhysicsTestWorld.h"

#include "Files/Path/Path_Class.h"

#include <cmath>

namespace {

// The cases pin the split of a frame: speed / fps steps are due, whole ones last 1 / speed
// seconds, and a fraction left over becomes one shorter step, so a frame's steps add up to 1 /
// fps.
TEST(PhysicsSubSteps, EachFrameTakesWholeStepsOfTheUpdateSpeedAndOneForTheRest) {
    struct Case {
        int speed, fps;
        std::vector<float> steps;
    };
    // At 90 and 60 a frame is due 1.5 steps: one of 1/90 s and one of 0.5/90 s, together 1/60 s.
    // At 45 only 0.75 of a step is due, so the short one stands alone. A speed or frame rate of
    // zero or less gives no steps.
    const Case cases[] = {
        {120, 60, {1 / 120.0f, 1 / 120.0f}},
        {45, 60, {0.75f / 45}},
        {90, 60, {1 / 90.0f, 0.5f / 90}},
        {30, 60, {0.5f / 30}},
        {60, 60, {1 / 60.0f}},
        {0, 60, {}},
        {-5, 60, {}},
        {60, 0, {}},
    };
    for (const Case& c : cases) {
        float out[8] = {};
        const int n = PhysicsWorld_SubSteps(c.speed, c.fps, out, 8);
        // The count must match before the loop, which indexes the expected steps by it.
        ASSERT_EQ(n, static_cast<int>(c.steps.size())) << c.speed << " at " << c.fps;
        for (int k = 0; k < n; ++k) EXPECT_FLOAT_EQ(out[k], c.steps[k]) << c.speed << " at " << c.fps << " step " << k;
    }
}

TEST(PhysicsSubSteps, AHugeUpdateSpeedCountsItsStepsWithoutWritingPastTheBuffer) {
    float out[4] = {};
    // 1000000000 / 60 is 16666666.67, so 16666666 whole steps and one for the rest. The result is
    // the number needed, not the number written, so a caller must limit it to its buffer before
    // reading.
    EXPECT_EQ(PhysicsWorld_SubSteps(1000000000, 60, out, 4), 16666667);
    EXPECT_FLOAT_EQ(out[3], 1e-9f);
}

class PhysicsWorldTest : public PhysicsTest {};

// A body falling from rest under gravity g for n library steps of h lies at g h^2 n (n + 1) / 2
// (the library integrates velocity, then position).
TEST_F(PhysicsWorldTest, AFallingBodyIsWhereItsStepsPutItAfterWholeFrames) {
    struct Case {
        int speed, fps, frames, steps;
    };
    // Each speed is a multiple of its frame rate, so no shortened step occurs and the formula's
    // single h holds: 30 frames at 120 and 60 make 60 steps.
    const Case cases[] = {{60, 60, 60, 60}, {120, 60, 30, 60}, {30, 30, 15, 15}};
    for (const Case& c : cases) {
        Load({PhysicsObj("Ball")}, 0.1f, c.speed);
        CInstance* ball = Put(0, 100, 0);
        ASSERT_EQ(Bind(Box(0.5f, 0.5f, 1), ball), 0);
        Frames(c.frames, c.fps);
        const double h = 1.0 / c.speed;
        // For the first case 10 / 3600 * 60 * 61 / 2 is about 5.083 m, which the scale of 0.1 m
        // per pixel turns into 50.83 px.
        const double metres = 10 * h * h * c.steps * (c.steps + 1) / 2;
        EXPECT_NEAR(ball->y, metres / 0.1, 2e-3) << c.speed << " at " << c.fps;
        EXPECT_FLOAT_EQ(ball->x, 100) << c.speed;
        EXPECT_NEAR(Get(ball, PhysicsBodyValue::LinearVelocityY), 10 * h * c.steps / 0.1, 1e-3) << c.speed;
    }
}

TEST_F(PhysicsWorldTest, APausedWorldAndAFrameRateOfZeroMoveNothing) {
    for (const bool paused : {true, false}) {
        Load({PhysicsObj("Ball")});
        CInstance* ball = Put(0, 0, 0);
        Bind(Box(0.5f, 0.5f, 1), ball);
        World()->paused = paused;
        // A frame rate of 0 yields no sub-steps, so the unpaused world must stand still here too;
        // the frames after it tell the two apart.
        Frames(10, 0);
        EXPECT_EQ(ball->y, 0);
        Frames(10);
        EXPECT_EQ(ball->y > 0, !paused) << paused;
    }
}

TEST_F(PhysicsWorldTest, WriteBackTurnsTheOffsetWithTheBodyAndTheAngleTheOtherWay) {
    Load({PhysicsObj("Arm")});
    // Without gravity the step leaves the body in place, so a change in the instance comes from
    // the write-back alone.
    World()->SetGravity(0, 0);
    CInstance* arm = Put(0, 50, 50);
    // Offset mode: the body sits 10 px left of the instance, which follows it turned.
    ASSERT_EQ(PhysicsWorld_CreateBody(PhysicsFixture_Find(Box(0.2f, 0.2f, 1)), arm, 10, 0, true), 0);
    // 50 px less the offset of 10 is 40 px, or 4 m.
    EXPECT_FLOAT_EQ(Body(arm)->GetPosition().x, 4.0f);
    PhysicsObject_Set(arm, PhysicsBodyValue::Rotation, 90);
    Frames(1);
    // The body stays at (40, 50). Turned by 90 degrees with y pointing down, the offset (10, 0)
    // becomes (0, 10), which puts the instance at (40, 60).
    EXPECT_NEAR(arm->x, 40, 1e-4);
    EXPECT_NEAR(arm->y, 60, 1e-4);
    EXPECT_NEAR(arm->image_angle, -90, 1e-4);
}

TEST_F(PhysicsWorldTest, GravityWakesSleepingBodiesUnlessItIsZero) {
    for (const float gy : {0.0f, 5.0f}) {
        Load({PhysicsObj("Box")});
        CInstance* box = Put(0, 0, 0);
        Bind(Box(0.5f, 0.5f, 1), box);
        // Put to sleep before gravity is set, so that only SetGravity can have woken it.
        Body(box)->SetAwake(false);
        World()->SetGravity(0, gy);
        EXPECT_EQ(Body(box)->IsAwake(), gy != 0);
    }
}

TEST_F(PhysicsWorldTest, TheCopyOfATemplateKeepsItsSettingsButNotItsPause) {
    CPhysicsWorld source(0.05f, 90);
    source.iterations = 4;
    source.paused = true;
    source.SetGravity(3, 9);
    CPhysicsWorld copy(source);
    EXPECT_FLOAT_EQ(copy.scale, 0.05f);
    EXPECT_EQ(copy.speed, 90);
    EXPECT_EQ(copy.iterations, 4);
    EXPECT_FALSE(copy.paused);
    EXPECT_EQ(copy.state->world.GetGravity(), b2Vec2(3, 9));
    EXPECT_EQ(copy.state->world.GetBodyCount(), 0);
}

TEST_F(PhysicsWorldTest, ABodyOfADestroyedInstanceGoesBeforeTheSimulation) {
    Load({PhysicsObj("Box")});
    CInstance* a = Put(0, 0, 0);
    CInstance* b = Put(0, 100, 0);
    Bind(Box(0.5f, 0.5f, 1), a);
    Bind(Box(0.5f, 0.5f, 1), b);
    // Only the flag is set and the body is left bound, so the step itself has to find and drop it.
    a->m_instanceFlags |= kInstanceDestroyed;
    Frames(1);
    EXPECT_EQ(a->m_pPhysicsObject, nullptr);
    EXPECT_EQ(World()->state->world.GetBodyCount(), 1);
    EXPECT_EQ(a->y, 0);
    EXPECT_GT(b->y, 0);
}

TEST_F(PhysicsWorldTest, AWorldDeletedBeforeItsInstancesLeavesThemWithoutBodies) {
    Load({PhysicsObj("Box")});
    CInstance* a = Put(0, 0, 0);
    Bind(Box(0.5f, 0.5f, 1), a);
    delete World();
    // The room does not learn of the deletion, and its pointer would go on naming the freed world.
    world.Room().physicsWorld = nullptr;
    EXPECT_EQ(a->m_pPhysicsObject, nullptr);
    double v = 0;
    EXPECT_FALSE(PhysicsObject_Get(a, PhysicsBodyValue::Mass, &v));
}

TEST_F(PhysicsWorldTest, AnUpdateSpeedBeyondTheCapIsReportedOnceAndStepsTheCap) {
    Load({PhysicsObj("Ball")}, 0.1f, 1000000000);
    CInstance* ball = Put(0, 0, 0);
    Bind(Box(0.5f, 0.5f, 1), ball);
    Frames(2);
    // Two frames ran, yet the message may appear only once.
    EXPECT_EQ(console.Count("needs 16666667 steps a frame; stepping 240"), 1);
    // Steps of 1e-9 s move the ball by a tiny fraction of a pixel; the start at 0 lets a float
    // still show it.
    EXPECT_GT(ball->y, 0);
}

} // namespace

namespace {

TEST_F(PhysicsWorldTest, PathsCarryBodiesThatAreNotDynamicEvenWhilePaused) {
    Load({PhysicsObj("Rider")});
    World()->SetGravity(0, 0);
    const int path = Path_Add();
    Path_Get(path)->SetClosed(false);
    Path_Get(path)->AddPoint(0, 0, 100);
    Path_Get(path)->AddPoint(1000, 0, 100);
    CInstance* still = Put(0, 0, 0);
    CInstance* falling = Put(0, 0, 0);
    // Density 0 makes this body one that is not dynamic, while density 1 makes the next one
    // dynamic.
    Bind(Box(1, 1, 0), still);
    Bind(Box(1, 1, 1), falling);
    World()->SetGravity(0, 10);
    for (CInstance* i : {still, falling}) i->StartPath(path, 5, 1, 0, false, 0);
    for (const bool paused : {false, true}) {
        World()->paused = paused;
        const float before = still->x;
        // Called directly because Frames passes false as the last argument.
        PhysicsWorld_Step(World(), 60, true);
        EXPECT_FLOAT_EQ(still->x, before + 5) << paused;
        EXPECT_FLOAT_EQ(Body(still)->GetPosition().x, still->x * 0.1f) << paused;
    }
    // The dynamic body was not moved by the path: the write-back put its instance back.
    EXPECT_FLOAT_EQ(Body(falling)->GetPosition().x, 0);
    // The path position advances 5 px in both frames, though the first was undone, hence 10 and
    // not 5.
    EXPECT_FLOAT_EQ(falling->x, 10); // the paused frame placed it on the path and wrote nothing back
    // The fixture's TearDown has no call that frees paths, so the test does it.
    Path_FreeAll();
}

} // namespace

namespace {

TEST_F(PhysicsWorldTest, AnInstanceLeavingTheRoomTakesItsBodyWithIt) {
    Load({PhysicsObj("Box")});
    CInstance* a = Put(0, 0, 0);
    Bind(Box(0.5f, 0.5f, 1), a);
    ASSERT_EQ(World()->state->world.GetBodyCount(), 1);
    world.Room().RemoveInstance(a, true, false, true);
    EXPECT_EQ(World()->state->world.GetBodyCount(), 0);
    EXPECT_EQ(a->m_pPhysicsObject, nullptr);
    // A further step must cope with the body gone.
    Frames(1);
}

} // namespace
