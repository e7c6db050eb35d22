// One frame's motion of an instance: previous position, friction, gravity, the move by the
// per-axis speeds and the image animation with its Animation End.
#include "support/EventsTestSupport.h"

#include "Files/Motion/Motion_Step.h"

using namespace events_test;

namespace {

class MotionStepTest : public EventsTest {
protected:
    // 0 A: Animation End r0.
    void SetUp() override {
        EventsTest::SetUp();
        LoadObjects({Obj("A", -1, {{7, 7, 0}})});
    }
    // The motion share of one frame step: friction and gravity, then the move.
    static void Step(CInstance* i) {
        Instance_StorePrevious(i);
        Instance_ApplyFriction(i);
        Instance_MoveBySpeed(i);
    }
};

TEST_F(MotionStepTest, FrictionAndGravityThenTheMove) {
    struct Case {
        const char* what;
        float speed, direction, friction, gravity, gravityDirection;
        float x, y, speedAfter;
    } const cases[] = {
        {"plain speed to the right", 3, 0, 0, 0, 270, 13, 10, 3},
        {"friction slows first", 3, 0, 1, 0, 270, 12, 10, 2},
        {"friction stops at 0, never past it", 0.5f, 0, 1, 0, 270, 10, 10, 0},
        {"backwards speed slowed towards 0", -2, 0, 0.5f, 0, 270, 8.5f, 10, -1.5f},
        {"gravity down from rest", 0, 0, 0, 2, 270, 10, 12, 2},
        {"gravity against upward speed", 3, 90, 0, 1, 270, 10, 8, 2},
    };
    for (const Case& c : cases) {
        CInstance* i = Make(0, 10, 10);
        i->direction = c.direction;
        i->SetSpeed(c.speed);
        i->friction = c.friction;
        i->gravity = c.gravity;
        i->gravity_direction = c.gravityDirection;
        Step(i);
        EXPECT_NEAR(i->x, c.x, 1e-4) << c.what;
        EXPECT_NEAR(i->y, c.y, 1e-4) << c.what;
        EXPECT_NEAR(i->speed, c.speedAfter, 1e-4) << c.what;
        EXPECT_FLOAT_EQ(i->xprevious, 10) << c.what;
        EXPECT_FLOAT_EQ(i->yprevious, 10) << c.what;
    }
}

TEST_F(MotionStepTest, WithoutASpriteTheImageIndexRunsOnWithoutAnimationEnd) {
    CInstance* i = Make(0);
    i->image_speed = 0.5f;
    for (int k = 0; k < 5; ++k) Instance_StepAnimation(i);
    EXPECT_FLOAT_EQ(i->image_index, 2.5f);
    EXPECT_TRUE(g_seen.empty());
}

} // namespace
