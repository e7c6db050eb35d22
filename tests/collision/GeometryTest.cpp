// Bounding boxes from masks, scales and angles, and the collision tests of one instance against
// another, a point, a rectangle, an ellipse and a segment, in both box conventions.
#include "CollisionWorld.h"

#include "Files/Debug/Profiler.h"
#include "Files/Motion/Motion_Geometry.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "support/SpriteTestSupport.h"

#include <cmath>
#include <limits>
#include <set>

using namespace collision_test;

namespace {

// Loads a single object, "A", so object index 0 is the one that every instance in these tests is
// made from. The collision setting is back to false at the start of each test; tests that loop
// over both modes set it again on every pass.
class GeometryTest : public CollisionWorld {
protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        LoadObjects({Obj("A")});
    }
};

TEST_F(GeometryTest, BoxesFollowOriginScaleAngleAndMode) {
    struct Case {
        const char* name;
        int sprite;
        float x, y, xs, ys, angle;
        bool compat;
        float l, t, r, b;
    };
    // Edges are position plus scale times the offset from the origin, then put in order: at x =
    // 100 with scale -1 the 32-pixel box runs from 68 to 100. Compatibility mode rounds each edge
    // and takes one off right and bottom: at x = 0.5 the 10-wide box has edges 0.5 and 10.5, which
    // round to 0 and 10 and give 0..9.
    const Case cases[] = {
        {"plain, right edge exclusive", kBox32, 0, 0, 1, 1, 0, false, 0, 0, 32, 32},
        {"compatibility: last covered pixel", kBox32, 0, 0, 1, 1, 0, true, 0, 0, 31, 31},
        {"centred origin", kBox16Centre, 10, 10, 1, 1, 0, false, 2, 2, 18, 18},
        {"negative scale flips into order", kBox32, 100, 0, -1, 1, 0, false, 68, 0, 100, 32},
        {"scaled", kBox10x20, 0, 0, 2, 0.5f, 0, false, 0, 0, 20, 10},
        {"compatibility rounds halves to even", kBox10x20, 0.5f, 1.5f, 1, 1, 0, true, 0, 2, 9, 21},
        {"turned 90: to the right of x and above y", kBox10x20, 50, 50, 1, 1, 90, false, 50, 40, 70, 50},
        {"turned 180 about a centred origin", kBox16Centre, 0, 0, 1, 1, 180, false, -8, -8, 8, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_Options.collisionCompatibility = k.compat;
        // The mode is set before this because Put already computes a box. Each pass makes a new
        // instance, so no scale or angle carries over from the case before.
        CInstance* i = Put(0, k.x, k.y, k.sprite);
        i->SetImageXScale(k.xs);
        i->SetImageYScale(k.ys);
        i->SetImageAngle(k.angle);
        i->ComputeBoundingBox(true);
        EXPECT_NEAR(i->bbox_left, k.l, 1e-3);
        EXPECT_NEAR(i->bbox_top, k.t, 1e-3);
        EXPECT_NEAR(i->bbox_right, k.r, 1e-3);
        EXPECT_NEAR(i->bbox_bottom, k.b, 1e-3);
        EXPECT_FALSE(i->m_instanceFlags & kInstanceBBoxDirty);
    }
}

// A nine-slice sprite's box comes from its transformed box: the borders keep their pixel size
// while the centre stretches, turned or not.
TEST_F(GeometryTest, NineSliceMasksGiveTheBoxOfTheirSlices) {
    // The nine-slice test needs a sprite from the real sprite table, so the made-up ones go first.
    // TearDown calls Remove a second time.
    fake_sprites::Remove();
    test_support::SetTestSprites({test_support::TestSprite{48, 48, 4, 4, 43, 43}});
    CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    sprite->SetNineSlice(new CNineSliceData());
    // Borders of 16 on a 48-pixel sprite leave a centre of 16. At scale 2 the width is 96, so the
    // centre grows to 64 and the right border starts at 80. The mask's exclusive right edge, 44,
    // lies 12 pixels into that border and lands on 92, or 192 with the instance at x = 100.
    sprite->nineSlice->left = sprite->nineSlice->top = sprite->nineSlice->right = sprite->nineSlice->bottom = 16;
    sprite->nineSlice->enabled = true;
    struct Case {
        const char* name;
        float angle;
        bool compat;
        float l, t, r, b;
    };
    // Scale 2 x 1: plain scaling would give 8..88 across; the slices give 4..92 (4 + 64 + 24). In
    // compatibility mode the transformed box names its last pixels already, and turned it gains
    // the pixel back before the edges are rounded and lose it again.
    const Case cases[] = {
        {"unrotated", 0, false, 104, 54, 192, 94},
        {"unrotated, compatibility mode: the transformed box as it is", 0, true, 104, 54, 191, 93},
        {"turned 90", 90, false, 104, -42, 144, 46},
        {"turned 90, compatibility mode", 90, true, 104, -42, 143, 45},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_Options.collisionCompatibility = k.compat;
        CInstance* i = Make(0, 100, 50);
        i->SetSpriteIndex(0);
        i->SetImageXScale(2);
        i->SetImageAngle(k.angle);
        i->ComputeBoundingBox(true);
        EXPECT_NEAR(i->bbox_left, k.l, 1e-3);
        EXPECT_NEAR(i->bbox_top, k.t, 1e-3);
        EXPECT_NEAR(i->bbox_right, k.r, 1e-3);
        EXPECT_NEAR(i->bbox_bottom, k.b, 1e-3);
    }
    Sprite_Init();
}

// A profiled frame times every box computation and every instance-against-instance test under
// their own sections.
TEST_F(GeometryTest, BoxesAndInstanceTestsAreTimedWhenProfiling) {
    CInstance* a = Put(0, 0, 0);
    CInstance* b = Put(0, 10, 0);
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    // The boxes made by Put were computed before the frame began, so the frame needs a box
    // computation of its own for its section to appear.
    a->SetPosition(5, 0);
    a->ComputeBoundingBox(true);
    EXPECT_TRUE(a->CollideInstance(b, true));
    Profiler_EndFrame();
    std::set<int> sections;
    // packedId keeps the node kind in its top four bits and the section number in the lower 28, so
    // the kind is checked before the number is collected.
    for (std::size_t n = 1; n < g_Profiler.nodes.size(); ++n)
        if ((g_Profiler.nodes[n].packedId >> 28) == std::uint32_t(kProfileSection))
            sections.insert(int(g_Profiler.nodes[n].packedId & 0x0FFFFFFF));
    EXPECT_EQ(sections.count(1), 1u) << Profiler_SectionName(1);
    EXPECT_EQ(sections.count(2), 1u) << Profiler_SectionName(2);
    EXPECT_TRUE(g_Profiler.markers.empty());
    Profiler_Shutdown();
}

// Sprite -1 with no mask set collapses the box to the position itself, and even that exact point
// does not hit.
TEST_F(GeometryTest, WithoutMaskTheBoxIsThePointAndNothingCollides) {
    CInstance* i = Put(0, 5, 6, -1);
    EXPECT_EQ(i->bbox_left, 5);
    EXPECT_EQ(i->bbox_bottom, 6);
    EXPECT_FALSE(i->CollidePoint(5, 6, true));
    CInstance* frameless = Put(0, 0, 0, kNoFrames);
    // Placed exactly over the frameless instance, so the miss can only come from the missing
    // frames and not from the distance.
    CInstance* other = Put(0, 0, 0);
    EXPECT_FALSE(frameless->CollideInstance(other, true));
    EXPECT_FALSE(other->CollidePoint(40, 40, false));
    EXPECT_TRUE(other->CollidePoint(1, 1, false));
    // The mask wins over the sprite.
    i->SetMaskIndex(kBox32);
    i->ComputeBoundingBox(true);
    // 5 + 32: the mask alone gives the box its size, as the sprite is still -1.
    EXPECT_EQ(i->bbox_right, 37);
}

TEST_F(GeometryTest, InstancesMustOverlapAcrossAPixelBoundary) {
    struct Case {
        const char* name;
        bool compat;
        float secondX;
        bool collide;
    };
    // In normal mode the boxes 0..32 and 31..63 share a whole pixel, while a second box at 31.9
    // shares only a tenth of one and does not count. In compatibility mode the edges name covered
    // pixels: 0..31 and 31..62 share pixel 31 and collide, 0..31 and 32..63 share none.
    const Case cases[] = {
        {"normal: touching", false, 32, false},       {"normal: 0.1 inside stays in one pixel", false, 31.9f, false},
        {"normal: a whole pixel", false, 31, true},   {"compatibility: touching", true, 32, false},
        {"compatibility: one pixel", true, 31, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_Options.collisionCompatibility = k.compat;
        CInstance* a = Put(0, 0, 0);
        CInstance* b = Put(0, k.secondX, 0);
        EXPECT_EQ(a->CollideInstance(b, true), k.collide);
        EXPECT_EQ(b->CollideInstance(a, true), k.collide);
        // An instance covers itself completely, yet it must never count as its own collision.
        EXPECT_FALSE(a->CollideInstance(a, true));
    }
}

TEST_F(GeometryTest, ShapeTestsAtTheirEdges) {
    struct Case {
        const char* name;
        bool compat;
        char shape; // p point, r rectangle, e ellipse, l line
        // Points use only x1 and y1; the table leaves the other two at zero.
        float x1, y1, x2, y2;
        bool hit;
    };
    // Normal boxes include their left edge and exclude the right, so x = 0 hits and x = 32 misses.
    // The ellipse from (30, 30) to (50, 50) has its centre at (40, 40) and radius 10; the box
    // corner (32, 32) is about 11.3 away, so only its bounding rectangle overlaps.
    const Case cases[] = {
        {"point on the right edge, normal", false, 'p', 32, 5, 0, 0, false},
        {"point on the last covered pixel, compatibility", true, 'p', 31, 5, 0, 0, true},
        {"point past it, compatibility", true, 'p', 32, 5, 0, 0, false},
        {"point on the left edge", false, 'p', 0, 0, 0, 0, true},
        {"rectangle touching the right edge", false, 'r', 32, 0, 40, 8, false},
        {"rectangle reaching a pixel in", false, 'r', 31, 0, 40, 8, true},
        {"rectangle given backwards", false, 'r', 40, 8, 31, 0, true},
        {"ellipse around a corner misses it", false, 'e', 30, 30, 50, 50, false},
        {"ellipse over an edge", false, 'e', 20, 10, 40, 20, true},
        {"thin ellipse is tested as its rectangle (inside one pixel)", false, 'e', 10, -5, 10.4f, 40, false},
        {"line crossing", false, 'l', -10, 16, 50, 16, true},
        {"line passing above", false, 'l', -10, -1, 50, -1, false},
        {"line ending before", false, 'l', -20, 10, -1, 10, false},
        {"diagonal line clipped into the box", false, 'l', -10, -10, 5, 5, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_Options.collisionCompatibility = k.compat;
        CInstance* i = Put(0, 0, 0);
        bool hit = false;
        switch (k.shape) {
            case 'p':
                hit = i->CollidePoint(k.x1, k.y1, true);
                break;
            case 'r':
                hit = i->CollideRectangle(k.x1, k.y1, k.x2, k.y2, true);
                break;
            case 'e':
                hit = i->CollideEllipse(k.x1, k.y1, k.x2, k.y2, true);
                break;
            // Takes 'l', and would also run any other letter as a line.
            default:
                hit = i->CollideLine(k.x1, k.y1, k.x2, k.y2, true);
                break;
        }
        EXPECT_EQ(hit, k.hit);
    }
}

TEST_F(GeometryTest, PreciseMasksDecideOnlyWhenAskedAndTurnedBoxesAlways) {
    CInstance* disc = Put(0, 0, 0, kDisc32);
    EXPECT_TRUE(disc->m_instanceFlags & kInstancePreciseMask);
    // The box corner is outside the disc: only the precise test says so.
    EXPECT_TRUE(disc->CollidePoint(1, 1, false));
    // A disc of radius 16 about (16, 16) does not reach (1, 1), which is about 21.2 from the
    // centre.
    EXPECT_FALSE(disc->CollidePoint(1, 1, true));
    EXPECT_TRUE(disc->CollidePoint(16, 16, true));
    EXPECT_FALSE(disc->CollideRectangle(0, 0, 3, 3, true));
    EXPECT_TRUE(disc->CollideRectangle(0, 0, 3, 3, false));
    EXPECT_FALSE(disc->CollideLine(-5, 2, 2, -5, true));
    // Two discs whose boxes overlap at a corner only.
    CInstance* other = Put(0, 30, 30, kDisc32);
    // The count of precise calls shows that the coming miss was decided by the masks and not by an
    // early rejection of the boxes. The boxes share 30..32 on both axes, but the disc centres are
    // about 42.4 apart, more than the 32 of two radii.
    const int before = fake_sprites::g_preciseCalls;
    EXPECT_FALSE(disc->CollideInstance(other, true));
    EXPECT_GT(fake_sprites::g_preciseCalls, before);
    // The centres are now 20 apart. No box is computed by hand here, so the hit also relies on
    // CollideInstance working from the new position.
    other->SetPosition(20, 0);
    EXPECT_TRUE(disc->CollideInstance(other, true));
    // A rotated-rectangle mask at angle 0 still goes through the oriented stage and agrees.
    CInstance* turned = Put(0, 100, 100, kTurned32);
    EXPECT_TRUE(turned->CollidePoint(110, 110, true));
    turned->SetImageAngle(45);
    turned->ComputeBoundingBox(true);
    // Turned about its top-left origin the square reaches up; the box's corner is outside it.
    EXPECT_NEAR(turned->bbox_left, 100, 1e-3);
    // The top edge of the square, 32 long and turned by 45 degrees, rises 32 * sin 45 = 16 *
    // sqrt(2), about 22.6. The left limit stays at 100 because the origin is the leftmost corner.
    EXPECT_NEAR(turned->bbox_top, 100 - 16 * std::sqrt(2.0f), 1e-2);
    // The precise argument is false and the point still misses: the oriented test of a turned box
    // does not depend on it.
    EXPECT_FALSE(turned->CollidePoint(turned->bbox_left + 1, turned->bbox_top + 1, false));
}

TEST_F(GeometryTest, NonFiniteBoxesAndAnglesAreReported) {
    CInstance* i = Put(0, 0, 0);
    i->SetImageXScale(std::numeric_limits<float>::infinity());
    i->ComputeBoundingBox(true);
    // Only the horizontal scale is infinite, so top and bottom stay 0 and 32. The match stops
    // after "left ", which leaves open how a non-finite number is printed.
    EXPECT_NE(console_.text.find("Attempting to set Instance id " + std::to_string(i->id) +
                                 " with Object Index 0 (A) with invalid bound top 0.000000 bottom 32.000000 left "),
              std::string::npos)
        << console_.text;
    // The angle is reported by the setter itself, with no box computation needed.
    i->SetImageAngle(std::nanf(""));
    EXPECT_NE(console_.text.find("Attempting to set image angle to NaN"), std::string::npos);
}

TEST_F(GeometryTest, SettersKeepMotionConsistentAndBoxesQueued) {
    CInstance* i = Put(0, 0, 0);
    i->SetSpeed(2);
    i->SetDirection(-90);
    // Directions are kept within a full turn, so -90 becomes 270. Y grows downwards, so that
    // direction gives a positive vspeed; hspeed is compared with exactly 0, which leaves no room
    // for a rounding remainder from the cosine.
    EXPECT_EQ(i->direction, 270);
    EXPECT_EQ(i->hspeed, 0);
    EXPECT_EQ(i->vspeed, 2);
    // Friction stops the instance, it does not turn it around.
    i->friction = 1;
    // Less than the friction of 1, so a plain subtraction would give -0.5, a move backwards.
    i->SetSpeed(0.5f);
    i->ApplyFriction();
    EXPECT_EQ(i->speed, 0);
    // The same position leaves the box as it was.
    i->ComputeBoundingBox(true);
    // The flag was cleared by the computation just before, so it can only be set again by this
    // call.
    i->SetPosition(i->x, i->y);
    EXPECT_FALSE(i->m_instanceFlags & kInstanceBBoxDirty);
    i->SetPosition(1, 0);
    EXPECT_TRUE(i->m_instanceFlags & kInstanceBBoxDirty);
    // A sprite with fewer frames than the image index starts over; one with more keeps it.
    i->image_index = 2;
    // kAnimDisc has four frames, so index 2 is still valid. kBox32 has one, so the same index is
    // out of range there and goes back to 0.
    i->SetSpriteIndex(kAnimDisc);
    EXPECT_EQ(i->image_index, 2);
    i->SetSpriteIndex(kBox32);
    EXPECT_EQ(i->image_index, 0);
    EXPECT_EQ(i->GetImageNumber(), 1);
    // Friction left the speed at 0, so the added motion is the whole motion, and the direction
    // moves from 270 to 0 with it.
    i->MotionAdd(0, 3);
    EXPECT_EQ(i->hspeed, 3);
    EXPECT_EQ(i->direction, 0);
}

} // namespace
