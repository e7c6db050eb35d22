// The collision event pass: which pairs get events, in which order, and what solid instances do.
#include "CollisionWorld.h"

#include "Files/Object/Collision_Pass.h"
#include "Files/Object/Instance_Sprites.h"

using namespace collision_test;
using events_test::g_rowBody;
using events_test::g_seen;

namespace {

enum : int { kA = 0, kB = 1, kWall = 2, kLoner = 3 };
enum : int { kRowAWithB = 0, kRowBWithA = 1, kRowAWithWall = 2, kRowWallWithA = 3 };

class CollisionPassTest : public CollisionWorld {
protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        qfbuild::ObjectDesc a = Obj("A", -1, {{4, kB, kRowAWithB}, {4, kWall, kRowAWithWall}});
        qfbuild::ObjectDesc b = Obj("B", -1, {{4, kA, kRowBWithA}});
        qfbuild::ObjectDesc wall = Obj("Wall", -1, {{4, kA, kRowWallWithA}});
        wall.solid = true;
        LoadObjects({a, b, wall, Obj("Loner", -1, {{4, kB, kRowAWithB}})});
        ObjectLists_Build();
    }
    // (row, self id) of every event the pass raised.
    std::vector<std::pair<int, int>> Pass() {
        g_seen.clear();
        Event_CollisionPass();
        std::vector<std::pair<int, int>> out;
        for (const auto& s : g_seen) out.emplace_back(s.row, s.self);
        return out;
    }
    using Events = std::vector<std::pair<int, int>>;
};

TEST_F(CollisionPassTest, OverlappingPairsGetBothEventsOnceAndRestingPairsKeepColliding) {
    CInstance* a = Put(kA, 0, 0);
    CInstance* b = Put(kB, 10, 0);
    CInstance* far = Put(kB, 500, 0);
    const Events first = Pass();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(std::count(first.begin(), first.end(), std::make_pair(int(kRowAWithB), a->id)), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), std::make_pair(int(kRowBWithA), b->id)), 1);
    EXPECT_EQ(g_CollisionConfirmed, 1);
    // Nothing moved: the second member was queued again, so the pair still collides.
    EXPECT_EQ(Pass().size(), 2u);
    // Moved apart: nothing more.
    b->SetPosition(200, 0);
    EXPECT_TRUE(Pass().empty());
    EXPECT_TRUE(Pass().empty());
    (void)far;
}

TEST_F(CollisionPassTest, AnEventOnOneSideIsEnoughAndTheOtherSideGetsNothing) {
    CInstance* loner = Put(kLoner, 0, 0);
    CInstance* b = Put(kB, 10, 0);
    const Events e = Pass();
    // The loner's event (row 0) runs with other = b; B has no handler for the loner's object.
    EXPECT_EQ(e, (Events{{kRowAWithB, loner->id}}));
    (void)b;
}

TEST_F(CollisionPassTest, SolidPairsGoBackToTheirPreviousPositionsBeforeTheEvents) {
    CInstance* a = Put(kA, 0, 0);
    CInstance* wall = Put(kWall, 40, 0);
    float seenX = -1;
    g_rowBody[kRowAWithWall] = [&](int, CInstance* self, CInstance*) { seenX = self->x; };
    a->xprevious = 0;
    a->SetPosition(20, 0); // moved into the wall during the step
    const Events e = Pass();
    EXPECT_EQ(e.size(), 2u);
    EXPECT_EQ(seenX, 0);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(wall->x, 40);
}

TEST_F(CollisionPassTest, CompatibilityModeMovesSolidPairsOnceMoreAfterTheEvents) {
    g_Options.collisionCompatibility = true;
    CInstance* a = Put(kA, 0, 0);
    Put(kWall, 40, 0);
    a->SetHSpeed(4);
    a->SetPosition(20, 0);
    Pass();
    // Back to 0, then on by hspeed to 4: free of the wall, so it stays there.
    EXPECT_EQ(a->x, 4);
    a->SetPosition(30, 0);
    a->xprevious = 26;
    Pass();
    // Back to 26, on to 30: in the wall again, so back once more.
    EXPECT_EQ(a->x, 26);
}

TEST_F(CollisionPassTest, ADestroyInTheFirstEventStillLetsTheSecondRunButLaterPairsFail) {
    CInstance* a = Put(kA, 0, 0);
    CInstance* b1 = Put(kB, 10, 0);
    CInstance* b2 = Put(kB, 12, 0);
    g_rowBody[kRowAWithB] = [&](int, CInstance* self, CInstance*) { self->m_instanceFlags |= kInstanceDestroyed; };
    const Events e = Pass();
    // One pair's two events; the pair with the other B fails its check.
    EXPECT_EQ(e.size(), 2u);
    EXPECT_EQ(std::count_if(e.begin(), e.end(), [](auto& p) { return p.first == kRowBWithA; }), 1);
    (void)a, (void)b1, (void)b2;
}

TEST_F(CollisionPassTest, DifferentSpacesNeverPairAndDeactivatedInstancesAreSkipped) {
    CInstance* a = Put(kA, 0, 0);
    CInstance* b = Put(kB, 10, 0);
    b->m_instanceFlags |= kInstanceSpace2;
    RTree_RebuildAll(false);
    EXPECT_TRUE(Pass().empty());
    b->m_instanceFlags &= ~kInstanceSpace2;
    RTree_RebuildAll(false);
    a->m_instanceFlags |= kInstanceDeactivated;
    EXPECT_TRUE(Pass().empty());
}

TEST_F(CollisionPassTest, AnimatedPreciseMasksStayQueued) {
    CInstance* a = Put(kA, 0, 0, kAnimDisc);
    Pass();
    EXPECT_EQ(RTree_CheckQueueHead(), a);
    CInstance* still = Put(kB, 300, 0, kDisc32);
    Pass();
    const auto queued = RTree_CheckQueueSnapshot();
    EXPECT_EQ(std::count(queued.begin(), queued.end(), still), 0);
}

} // namespace
