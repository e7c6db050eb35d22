// Speed and direction kept consistent, oriented boxes under rotation and scale, and the
// separating-axis tests on them.
#include "TestSprites.h"

#include "Files/Motion/Motion_Geometry.h"
#include "Files/Object/Instance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Instances and their collision masks are made on the main thread, as the runner makes them.
using MotionTest = test_support::MainThreadTest;
using OrientedBoxTest = test_support::MainThreadTest;

// Directions are degrees counted anticlockwise, and y grows downwards, so a vertical speed of -2
// means up and gives 90. The speed is the length of the two parts: 3 and -3 give about 4.24.
TEST_F(MotionTest, AxisSpeedsGiveDirectionAndSpeed) {
    struct Case {
        float h, v, startDirection;
        float direction, speed;
    };
    const Case cases[] = {
        {3, 0, 45, 0, 3},           {0, -2, 0, 90, 2},           {-4, 0, 0, 180, 4},  {0, 5, 0, 270, 5},
        {3, -3, 0, 45, 4.2426405f}, {-1, 1, 0, 225, 1.4142135f}, {0, 0, 123, 123, 0}, // no motion keeps the direction
        {1e-5f, 0, 0, 0, 0},                                                          // snapped to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
        CInstance i(0, 0, 100001, -1);
        // Set before the update so that stale values can show: (3, 0) starts at 45 and must end at
        // 0, while (0, 0) starts at 123 and must keep it.
        i.direction = c.startDirection;
        i.hspeed = c.h;
        i.vspeed = c.v;
        i.UpdateSpeedAndDirection();
        EXPECT_NEAR(i.direction, c.direction, 1e-4);
        EXPECT_NEAR(i.speed, c.speed, 1e-5);
        EXPECT_TRUE(i.m_instanceFlags & kInstanceBBoxDirty);
    }
}

// The way back from the test above: the horizontal part is the cosine times the speed, the
// vertical part the negated sine. At 45 degrees a speed of 2 splits into 1.414 and -1.414.
TEST_F(MotionTest, DirectionAndSpeedGiveAxisSpeedsSnapped) {
    struct Case {
        float direction, speed, h, v;
    };
    const Case cases[] = {
        {0, 2, 2, 0}, {90, 2, 0, -2}, {180, 3, -3, 0}, {270, 1, 0, 1}, {45, 2, 1.4142135f, -1.4142135f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        CInstance i(0, 0, 100001, -1);
        i.direction = c.direction;
        i.speed = c.speed;
        // Plain assignments to direction and speed leave hspeed and vspeed as they were, and this
        // call derives them.
        i.UpdateHVSpeed();
        // Snapping makes the axis cases exact.
        EXPECT_FLOAT_EQ(i.hspeed, c.h);
        // This comparison tolerates only a few units in the last place. A cosine of 90 degrees
        // worked out in float is not quite 0, and such a leftover would fail against the exact 0
        // in the table.
        EXPECT_FLOAT_EQ(i.vspeed, c.v);
    }
}

// Directions are brought into the range from 0 up to 360, from below as well as from above: -90
// gains one turn and becomes 270, 725 loses two and becomes 5.
TEST_F(MotionTest, SetDirectionWraps) {
    CInstance i(0, 0, 100001, -1);
    i.speed = 1;
    i.SetDirection(-90);
    EXPECT_FLOAT_EQ(i.direction, 270);
    i.SetDirection(725);
    EXPECT_FLOAT_EQ(i.direction, 5);
}

// P0 to P3 are the sprite's top-left, top-right, bottom-right and bottom-left corners, and they
// keep those roles when the box is turned or mirrored. Mirroring therefore leaves P0 at x = 10 and
// puts P1 at 10 - 16 = -6, left of it. In the scaled case 32 x 2 gives a width of 64, so P1 is at
// 74, and 8 x 0.5 gives a height of 4.
TEST_F(OrientedBoxTest, CornersUnderRotationAndScale) {
    struct Case {
        const char* name;
        int sprite;
        float xscale, yscale, angle;
        float corners[8]; // P0..P3
    };
    const Case cases[] = {
        {"plain", kSprite16, 1, 1, 0, {10, 20, 26, 20, 26, 36, 10, 36}},
        {"centred", kSprite16Centre, 1, 1, 0, {2, 12, 18, 12, 18, 28, 2, 28}},
        {"scaled", kSprite32x8, 2, 0.5f, 0, {10, 20, 74, 20, 74, 24, 10, 24}},
        {"mirrored", kSprite16, -1, 1, 0, {10, 20, -6, 20, -6, 36, 10, 36}},
        // Turned 90 degrees anticlockwise on screen: the right edge points up.
        {"turned 90", kSprite32x8, 1, 1, 90, {10, 20, 10, -12, 18, -12, 18, 20}},
        {"centred turned 180", kSprite16Centre, 1, 1, 180, {18, 28, 2, 28, 2, 12, 18, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The instance's position is where the sprite's origin lands. For the centred sprite that
        // is 8 in from each edge, hence the corners from 2 to 18 across.
        CInstance i(10, 20, 100001, -1);
        i.sprite_index = c.sprite;
        i.image_xscale = c.xscale;
        i.image_yscale = c.yscale;
        i.image_angle = c.angle;
        OrientedBox box;
        i.GetOrientedBox(box);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(box.x[k], c.corners[2 * k], 1e-4) << "P" << k;
            EXPECT_NEAR(box.y[k], c.corners[2 * k + 1], 1e-4) << "P" << k;
        }
    }
}

TEST_F(OrientedBoxTest, MaskWinsOverSpriteAndNoShapeIsAPointThatCollidesWithNothing) {
    CInstance i(10, 20, 100001, -1);
    i.sprite_index = kSprite16;
    i.mask_index = kSprite32x8;
    OrientedBox box;
    i.GetOrientedBox(box);
    // 10 + 32 = 42 is the mask's right edge; the 16 wide sprite would have given 26.
    EXPECT_FLOAT_EQ(box.x[1], 42);
    // Both sources of a shape have to go, because a mask that is still set would win over the
    // missing sprite.
    i.mask_index = -1;
    i.sprite_index = kSpriteMissing;
    i.GetOrientedBox(box);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(box.x[k], 10);
        EXPECT_FLOAT_EQ(box.y[k], 20);
    }
    // Asks at the very point where the four corners lie, and then with a rectangle all round it.
    // Neither may count as a hit, so having no shape is a case of its own and not just a very
    // small box.
    EXPECT_FALSE(i.CollidePoint(10, 20, true));
    EXPECT_FALSE(i.CollideRectangle(0, 0, 100, 100, true));
}

// Builds a box by way of a temporary instance with its top-left corner at (l, t). The scale is
// size / 16 because the sprite is 16 wide, and a turn goes about that corner, not about the
// centre. The box is returned by value, so it outlives the instance.
OrientedBox Square(float l, float t, float size, float angle = 0) {
    CInstance i(l, t, 100001, -1);
    i.sprite_index = kSprite16;
    i.image_xscale = i.image_yscale = size / 16;
    i.image_angle = angle;
    OrientedBox b;
    i.GetOrientedBox(b);
    return b;
}

TEST_F(OrientedBoxTest, SeparatingAxisTests) {
    const OrientedBox a = Square(0, 0, 16);
    struct Case {
        const char* name;
        bool expected;
        bool got;
    };
    // The ellipse rows each work on a box of their own, so no row depends on what an earlier
    // ellipse query did.
    OrientedBox e1 = Square(0, 0, 16), e2 = Square(0, 0, 16), e3 = Square(0, 0, 16);
    // A square turned 45 degrees about its top-left corner at (20, 8): its left-most corner
    // reaches x = 20, with nothing of it left of x = 20.
    const OrientedBox diamond = Square(20, 8, 8, 45);
    // Edges that just meet count as overlap: the box at x = 16 and the circle of radius 4 at x =
    // 20 both touch a's right edge. The line past the corner has to be told apart by its own
    // slope, since its bounds overlap the square: along it x + y is 40, while the corner (16, 16)
    // reaches only 32. The wide ellipse at 27 begins at 17 and misses, and at 25 it begins at 15
    // and hits.
    const Case cases[] = {
        {"point inside", true, a.ContainsPoint(8, 8)},
        {"point on edge", true, a.ContainsPoint(16, 8)},
        {"point outside", false, a.ContainsPoint(16.5f, 8)},
        {"boxes overlap", true, a.OverlapsBox(Square(10, 10, 16))},
        {"boxes touch", true, a.OverlapsBox(Square(16, 0, 16))},
        {"boxes apart", false, a.OverlapsBox(Square(17, 0, 16))},
        {"turned box apart", false, a.OverlapsBox(diamond)},
        {"turned box reaching in", true, a.OverlapsBox(Square(14, 8, 8, 45))},
        {"line across", true, a.OverlapsLine(-5, 8, 30, 8)},
        {"line inside", true, a.OverlapsLine(2, 2, 4, 4)},
        {"line past the corner", false, a.OverlapsLine(10, 30, 30, 10)},
        {"line above", false, a.OverlapsLine(-5, -1, 30, -1)},
        {"circle touching", true, e1.OverlapsEllipse(20, 8, 4, 4)},
        {"circle apart", false, e2.OverlapsEllipse(21, 8, 4, 4)},
        {"wide ellipse short of the box", false, Square(0, 0, 16).OverlapsEllipse(27, 8, 10, 2)},
        {"wide ellipse reaching in", true, e3.OverlapsEllipse(25, 8, 10, 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST_F(OrientedBoxTest, BoundingBoxOfTurnedInstance) {
    CInstance i(0, 0, 100001, -1);
    i.sprite_index = kSprite16Centre;
    i.image_angle = 45;
    i.ComputeBoundingBox();
    // Half the diagonal of a 16 x 16 square, about 11.31. Turned by 45 degrees about its centre,
    // the square has its corners on the axes, so the upright box around it grows from 8 to this on
    // each side.
    const float half = 8 * std::sqrt(2.0f);
    EXPECT_NEAR(i.bbox_left, -half, 1e-4);
    EXPECT_NEAR(i.bbox_right, half, 1e-4);
    EXPECT_NEAR(i.bbox_top, -half, 1e-4);
    EXPECT_NEAR(i.bbox_bottom, half, 1e-4);
    // Computing the box also clears the mark that asked for it.
    EXPECT_FALSE(i.m_instanceFlags & kInstanceBBoxDirty);
}

} // namespace
