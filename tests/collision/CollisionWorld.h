// A room in play with builder-made objects and made-up sprites for the collision tests.
#pragma once

#include "support/EventsTestSupport.h"
#include "support/FakeSprites.h"

#include "Files/Object/RTree.h"
#include "Files/Option/Options.h"

namespace collision_test {

using events_test::LoadObjects;
using events_test::Obj;

// Sprite indices that SetUp registers, all of them positive: tests pass -1 for no sprite, and the
// nine-slice test uses index 0 for a sprite of its own.
enum : int { kBox32 = 1, kBox10x20 = 2, kDisc32 = 3, kTurned32 = 4, kNoFrames = 5, kBox16Centre = 6, kAnimDisc = 7 };

class CollisionWorld : public events_test::EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        fake_sprites::Install();
        fake_sprites::Add(kBox32, 32, 32);
        fake_sprites::Add(kBox10x20, 10, 20);
        fake_sprites::Add(kDisc32, 32, 32, 0, 0, 1);
        fake_sprites::Add(kTurned32, 32, 32, 0, 0, 2);
        // A size but zero frames, so an instance can carry a sprite and still have nothing to
        // collide with.
        fake_sprites::Add(kNoFrames, 32, 32, 0, 0, 0, 0);
        fake_sprites::Add(kBox16Centre, 16, 16, 8, 8);
        fake_sprites::Add(kAnimDisc, 32, 32, 0, 0, 1, 4);
        g_Options.collisionCompatibility = false;
        RTree_ResetAll();
        Collision_AllTracked = false;
    }
    // Tree entries are instance pointers, so the trees are emptied before the base teardown runs
    // and deleted only after it.
    void TearDown() override {
        g_Options.collisionCompatibility = false;
        RTree_ResetAll();
        EventsTest::TearDown();
        RTree_DeleteAll();
        fake_sprites::Remove();
    }
    // An instance with a sprite, its box computed.
    CInstance* Put(int object, float x, float y, int sprite = kBox32) {
        CInstance* i = Make(object, x, y);
        i->SetSpriteIndex(sprite);
        i->xprevious = x;
        i->yprevious = y;
        i->ComputeBoundingBox(true);
        return i;
    }
    // Every entry of a tree, by a search of everything.
    static std::vector<CInstance*> InTree(int space) {
        std::vector<CInstance*> out;
        const float lo[2] = {-1e9f, -1e9f}, hi[2] = {1e9f, 1e9f};
        // Returning true keeps the search going; false would end it at the first entry. Queued
        // instances are not flushed here, so callers run RTree_FlushDirty or a rebuild first.
        RTree_Get(space)->Search(lo, hi, [&](CInstance* i) {
            out.push_back(i);
            return true;
        });
        return out;
    }
};

} // namespace collision_test
