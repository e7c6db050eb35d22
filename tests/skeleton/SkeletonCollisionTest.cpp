// Instances whose mask collides by skeleton bounds: the box from the bounding polygons as the
// animation moves them, the mask's own skeleton held at frame 0, and the point, line, rectangle
// and instance tests against polygons, other skeletons and precise masks.
#include <cstring>
#include <vector>

#include "Files/Object/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "support/BuiltinFixture.h"
#include "support/SkeletonSprites.h"

namespace {

class SkeletonCollision : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        FrameTimer_SetFPS(&g_MainFrameTimer, 30); // swing's second is 30 frames
        Skeleton_SetYDown(true);
        Sprite_Init();
        arm_ = test_support::NewArmSkeletonSprite();
        ASSERT_GE(arm_, 0);
        Sprite_Data(arm_)->collisionKind = kCollisionSkeleton;
        Sprite_Data(arm_)->frameCount = 0x7FFFFFFF; // as the sprite readers leave a skeleton sprite
        // A 10 x 10 precise sprite whose mask holds only its left five columns.
        half_ = Sprite_New("half");
        CSprite* h = Sprite_Data(half_);
        h->frameCount = 1, h->width = h->height = 10;
        h->bboxLeft = 0, h->bboxTop = 0, h->bboxRight = 9, h->bboxBottom = 9;
        h->collisionKind = kCollisionPrecise;
        std::vector<std::uint8_t> runs;
        for (int row = 0; row < 10; ++row) runs.insert(runs.end(), {0x84, 0x0A}); // 5 set, 11 clear
        const std::uint8_t* streams[1] = {runs.data()};
        const std::int32_t lengths[1] = {std::int32_t(runs.size())};
        h->BuildMasksFromRuns(streams, lengths, 1);
        m_world.Load({test_world::Obj("o")});
    }
    void TearDown() override {
        m_world.End();
        Sprite_FreeAll();
        FrameTimer_SetFPS(&g_MainFrameTimer, 0);
        Skeleton_SetYDown(false);
        BuiltinFixture::TearDown();
    }
    CInstance* Make(float x, float y, int sprite, int mask = -1) {
        CInstance* i = m_world.Add(100001 + next_++, 0);
        i->SetSpriteIndex(sprite);
        i->SetMaskIndex(mask);
        i->SetPosition(x, y);
        i->EnsureBBox();
        return i;
    }
    static std::vector<float> Box(const CInstance* i) {
        return {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom};
    }

    int arm_ = -1, half_ = -1, next_ = 0;
};

TEST_F(SkeletonCollision, TheBoxFollowsTheBoundingPolygonAsTheAnimationTurnsIt) {
    // The box attachment spans 0..8 by -2..2 on the lower bone, 15 along the root at rest.
    CInstance* a = Make(100, 100, arm_);
    EXPECT_TRUE(a->UsesSkeletonCollision());
    EXPECT_EQ(a->GetCollisionSkeleton(), a->GetSkeletonAnimation());
    EXPECT_EQ(Box(a), (std::vector<float>{115, 98, 123, 102}));
    EXPECT_TRUE(a->m_instanceFlags & kInstancePreciseMask);
    // Half a second into the swing the arm has turned 45 degrees up: a clean box moves with the
    // new pose at the next test, and its corner lies outside the turned polygon.
    a->image_index = 15;
    a->EnsureBBox();
    const CSkeletonInstance* s = a->GetSkeletonAnimation();
    EXPECT_TRUE(a->CollidePoint(a->bbox_left + 0.5f, a->bbox_top + 0.5f, false));
    EXPECT_LT(a->bbox_top, 92);
    EXPECT_FALSE(a->CollidePoint(a->bbox_left + 0.5f, a->bbox_top + 0.5f, true)) << "outside the turned polygon";
    const std::vector<float>& poly = s->rotatedBounds.polygons[0];
    const float cx = (poly[0] + poly[4]) / 2 + 100, cy = (poly[1] + poly[5]) / 2 + 100;
    EXPECT_TRUE(a->CollidePoint(cx, cy, true)) << "the polygon's middle";
    // A doubled scale doubles the polygon about the instance.
    a->image_index = 0;
    a->SetImageXScale(2);
    a->EnsureBBox();
    EXPECT_EQ(Box(a), (std::vector<float>{130, 98, 146, 102}));
}

TEST_F(SkeletonCollision, AMaskSkeletonHoldsFrameZeroAndGoesWithTheMask) {
    CInstance* b = Make(100, 100, -1, arm_);
    b->image_index = 15;
    b->EnsureBBox();
    ASSERT_NE(b->GetMaskSkeleton(), nullptr);
    EXPECT_EQ(b->GetSkeletonAnimation(), nullptr);
    EXPECT_EQ(b->GetSkeletonFrame(true), 0);
    EXPECT_EQ(Box(b), (std::vector<float>{115, 98, 123, 102})) << "the rest pose, whatever the image index";
    b->SetMaskIndex(half_);
    EXPECT_EQ(b->GetMaskSkeleton(), nullptr);
    EXPECT_FALSE(b->UsesSkeletonCollision());
    b->EnsureBBox();
    EXPECT_EQ(Box(b), (std::vector<float>{100, 100, 110, 110}));
}

TEST_F(SkeletonCollision, ShapesAndInstancesMeetThePolygons) {
    CInstance* a = Make(100, 100, arm_);
    struct Row {
        const char* what;
        bool hit;
        bool (*test)(CInstance*);
    };
    const Row rows[] = {
        {"point inside", true, [](CInstance* i) { return i->CollidePoint(119, 100, true); }},
        {"point beside", false, [](CInstance* i) { return i->CollidePoint(119, 103, true); }},
        {"line across", true, [](CInstance* i) { return i->CollideLine(110, 100, 130, 100, true); }},
        {"line above", false, [](CInstance* i) { return i->CollideLine(110, 97, 130, 97, true); }},
        {"rectangle over an edge", true, [](CInstance* i) { return i->CollideRectangle(120, 90, 130, 110, true); }},
        {"ellipse over the end", true, [](CInstance* i) { return i->CollideEllipse(121, 96, 131, 104, true); }},
    };
    for (const Row& r : rows) EXPECT_EQ(r.test(a), r.hit) << r.what;
    // Another skeleton: overlapping polygons, then apart.
    CInstance* d = Make(106, 100, arm_);
    EXPECT_TRUE(a->CollideInstance(d, true));
    d->SetPosition(120, 100);
    EXPECT_FALSE(a->CollideInstance(d, true));
    // A precise mask: only its set columns count, from either side of the test.
    CInstance* e = Make(110, 95, half_);
    EXPECT_FALSE(a->CollideInstance(e, true)) << "the box overlaps only the clear columns";
    EXPECT_FALSE(e->CollideInstance(a, true));
    e->SetPosition(113, 95);
    EXPECT_TRUE(a->CollideInstance(e, true)) << "set columns 113..117 reach the polygon at 115";
    EXPECT_TRUE(e->CollideInstance(a, true));
    Sprite_Data(half_)->collisionKind = kCollisionBox;
    e->SetPosition(110, 95);
    EXPECT_TRUE(a->CollideInstance(e, true)) << "a box mask needs only the boxes";
}

TEST_F(SkeletonCollision, TheImageIndexKeepsItsPlaceWhenTheFrameCountChanges) {
    CInstance* a = Make(100, 100, arm_);
    a->image_index = 15;
    a->EnsureBBox(); // posed at frame 15
    EXPECT_EQ(a->GetImageIndex(), 15) << "30 frames: the count is taken";
    EXPECT_EQ(a->GetImageNumber(), 30);
    FrameTimer_SetFPS(&g_MainFrameTimer, 60); // the same second is 60 frames now
    EXPECT_EQ(a->GetImageIndex(), 30) << "half way through the swing still";
    EXPECT_EQ(a->GetSkeletonAnimation()->frame, 30) << "the skeleton's frame scales with it";
    a->SetSpriteIndex(half_);
    a->SetSpriteIndex(arm_);
    a->image_index = 3;
    EXPECT_EQ(a->GetImageIndex(), 3) << "a new sprite never rescales";
}

} // namespace
