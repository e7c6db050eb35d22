// The R-tree against a brute-force search, its split and removal rules, and which instances the
// queues bring into the three trees.
#include "CollisionWorld.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <random>
#include <set>

using namespace collision_test;

namespace {

using IntTree = RTree<int>;

std::set<int> SearchAll(IntTree& t, float x1, float y1, float x2, float y2) {
    std::set<int> out;
    const float lo[2] = {x1, y1}, hi[2] = {x2, y2};
    t.Search(lo, hi, [&](int d) {
        out.insert(d);
        return true;
    });
    return out;
}

TEST(RTreeTest, SearchesAgreeWithBruteForceThroughInsertsAndRemovals) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 1000), size(0, 40);
    IntTree tree;
    std::vector<RTreeRect> rects;
    for (int i = 0; i < 3000; ++i) {
        const float x = pos(rng), y = pos(rng);
        rects.push_back({{x, y}, {x + size(rng), y + size(rng)}});
        tree.Insert(rects.back().min, rects.back().max, i);
    }
    std::vector<bool> live(rects.size(), true);
    for (int i = 0; i < 3000; i += 3) {
        EXPECT_FALSE(tree.RemoveEntry(rects[i], i));
        live[i] = false;
    }
    EXPECT_TRUE(tree.RemoveEntry(rects[0], 0)); // already gone
    for (int q = 0; q < 200; ++q) {
        const float x = pos(rng), y = pos(rng), w = size(rng) * 3;
        std::set<int> expected;
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (live[i] &&
                !(x > rects[i].max[0] || rects[i].min[0] > x + w || y > rects[i].max[1] || rects[i].min[1] > y + w))
                expected.insert(static_cast<int>(i));
        ASSERT_EQ(SearchAll(tree, x, y, x + w, y + w), expected);
    }
}

TEST(RTreeTest, TouchingEdgesMeetAndAFalseAnswerStops) {
    IntTree tree;
    const float lo[2] = {10, 10}, hi[2] = {20, 20};
    tree.Insert(lo, hi, 1);
    tree.Insert(lo, hi, 2);
    EXPECT_EQ(SearchAll(tree, 20, 20, 30, 30), (std::set<int>{1, 2}));
    EXPECT_TRUE(SearchAll(tree, 20.5f, 0, 30, 30).empty());
    int visits = 0;
    tree.Search(lo, hi, [&](int) { return ++visits < 1; });
    EXPECT_EQ(visits, 1);
}

TEST(RTreeTest, SevenEqualRectanglesSplitFiveAndTwo) {
    IntTree tree;
    const float lo[2] = {0, 0}, hi[2] = {5, 5};
    for (int i = 0; i < 7; ++i) tree.Insert(lo, hi, i);
    IntTree::Node* root = tree.Root();
    ASSERT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    std::vector<int> counts = {root->branch[0].child->count, root->branch[1].child->count};
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{2, 5}));
    // Removing down to one leaf entry collapses the root again.
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(tree.RemoveEntry({{0, 0}, {5, 5}}, i));
    EXPECT_EQ(tree.Root()->level, 0);
    EXPECT_EQ(SearchAll(tree, 0, 0, 9, 9), (std::set<int>{6}));
}

class SpatialIndexTest : public CollisionWorld {
protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        qfbuild::ObjectDesc wall = Obj("Wall");
        wall.solid = true;
        qfbuild::ObjectDesc hitter = Obj("Hitter", -1, {{4, 0, 0}}); // collides with Wall
        LoadObjects({wall, Obj("Plain"), hitter});
        ObjectLists_Build();
    }
};

TEST_F(SpatialIndexTest, ParticipantsEnterTheirSpaceTree) {
    CInstance* wall = Put(0, 0, 0);
    CInstance* plain = Put(1, 0, 0);
    CInstance* hitter = Put(2, 100, 0);
    RTree_FlushDirty();
    const auto tree0 = InTree(0);
    EXPECT_NE(std::find(tree0.begin(), tree0.end(), wall), tree0.end());
    EXPECT_NE(std::find(tree0.begin(), tree0.end(), hitter), tree0.end());
    EXPECT_EQ(std::find(tree0.begin(), tree0.end(), plain), tree0.end());
    EXPECT_TRUE(wall->m_instanceFlags & kInstanceInRTree);
    // A moved instance is found under its new box after a flush.
    hitter->SetPosition(500, 500);
    RTree_FlushDirty();
    EXPECT_EQ(RTree_DirtyQueueCount(), 0);
    const float lo[2] = {510, 510}, hi[2] = {511, 511};
    int found = 0;
    RTree_Get(0)->Search(lo, hi, [&](CInstance* i) { return i == hitter ? (++found, true) : true; });
    EXPECT_EQ(found, 1);
    // A box changed behind the index's back is still removed (the second attempt).
    hitter->bbox_left = hitter->bbox_right = -7000;
    RTree_RemoveInstance(hitter);
    EXPECT_EQ(InTree(0).size(), 1u);
    // Another space has its own tree.
    wall->m_instanceFlags |= kInstanceSpace2;
    RTree_RebuildAll(false);
    EXPECT_EQ(InTree(2).size(), 1u);
    EXPECT_EQ(InTree(0).size(), 1u); // the hitter came back with the rebuild
}

// An instance whose collision space changed after its entry went in (a move to a UI layer) is
// still taken out of the tree that holds it, so that no tree keeps a pointer to it once it goes.
TEST_F(SpatialIndexTest, RemovalFindsTheEntryInTheTreeOfTheSpaceItHadBefore) {
    CInstance* wall = Put(0, 0, 0);
    RTree_FlushDirty();
    ASSERT_EQ(InTree(0), (std::vector<CInstance*>{wall}));
    wall->m_instanceFlags |= kInstanceExempt; // space 1 now
    RTree_RemoveInstance(wall);
    EXPECT_TRUE(InTree(0).empty());
    EXPECT_TRUE(InTree(1).empty());
    EXPECT_FALSE(wall->m_instanceFlags & kInstanceInRTree);
}

TEST_F(SpatialIndexTest, RebuildWithResetForgetsQueryTargetsButKeepsCollisionEvents) {
    Put(1, 0, 0);
    CObject* plain = Object_Find(1);
    Object_SetHasCollisionEvents(plain);
    EXPECT_TRUE(plain->flags & kObjectCollisionTarget);
    RTree_RebuildAll(true);
    EXPECT_FALSE(plain->flags & kObjectCollisionTarget);
    EXPECT_TRUE(Object_Find(2)->flags & kObjectCollisionEvents);
    // Deactivated instances keep no entry after a rebuild.
    CInstance* wall = Put(0, 0, 0);
    wall->m_instanceFlags |= kInstanceDeactivated;
    Room_ActiveList(Run_Room)->Remove(wall);
    Room_DeactivatedList(Run_Room)->Append(wall);
    RTree_RebuildAll(true);
    EXPECT_FALSE(wall->m_instanceFlags & kInstanceInRTree);
}

TEST_F(SpatialIndexTest, ARebuildOfTreesThatHoldNothingAsksForNoMemoryAndAUsedTreeComesBackEmpty) {
    RTree_RebuildAll(false);
    const std::int64_t before = MemoryManager_ThreadRequests();
    RTree_RebuildAll(false);
    RTree_RebuildAll(true);
    EXPECT_EQ(MemoryManager_ThreadRequests(), before);
    // Enough walls to split the root: the rebuild starts again from an empty tree, which then holds
    // each wall once.
    for (int k = 0; k < 20; ++k) Put(0, 40.0 * k, 0);
    RTree_FlushDirty();
    EXPECT_GT(RTree_Get(0)->Root()->level, 0);
    RTree_RebuildAll(false);
    RTree_FlushDirty();
    EXPECT_EQ(InTree(0).size(), 20u);
}

} // namespace
