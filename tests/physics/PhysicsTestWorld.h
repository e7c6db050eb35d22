// A room in play with a physics world, objects read from builder-written definitions and helpers
// to make bodies and step frames. Errors reported by the physics are kept on a console.
#pragma once

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint.h"
#include "support/BuiltinByName.h"
#include "support/ObjectWorld.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoles.To(g_OutputConsole, &console);
        consoles.To(g_DebugConsole, &console);
        g_ErrorSuppress = false;
    }
    void TearDown() override {
        world.End();
        PhysicsFixture_DeleteAll();
        consoles.Restore();
    }
    // Objects (with their collision pairs) and a world of that scale and update speed, gravity (0, 10).
    CPhysicsWorld* Load(const std::vector<qfbuild::ObjectDesc>& objects, float scale = 0.1f, int speed = 60) {
        world.Load(objects);
        ObjectLists_Build();
        delete world.Room().physicsWorld;
        world.Room().physicsWorld = new CPhysicsWorld(scale, speed);
        return world.Room().physicsWorld;
    }
    CPhysicsWorld* World() { return world.Room().physicsWorld; }
    CInstance* Put(int objectIndex, float x, float y, float angle = 0) {
        CInstance* i = world.Add(nextId++, objectIndex);
        i->x = x;
        i->y = y;
        i->image_angle = angle;
        return i;
    }
    // A box definition of that half size in metres and density.
    static int Box(float halfWidth, float halfHeight, float density) {
        const int id = PhysicsFixture_Create();
        PhysicsFixture_SetBoxShape(PhysicsFixture_Find(id), halfWidth, halfHeight);
        PhysicsFixture_SetDensity(PhysicsFixture_Find(id), density);
        return id;
    }
    static int Polygon(const std::vector<b2Vec2>& points, float density = 1) {
        const int id = PhysicsFixture_Create();
        CPhysicsFixture* f = PhysicsFixture_Find(id);
        PhysicsFixture_SetPolygonShape(f);
        for (b2Vec2 p : points) PhysicsFixture_AddPoint(f, p.x, p.y);
        PhysicsFixture_SetDensity(f, density);
        return id;
    }
    int Bind(int fixture, CInstance* i, float ox = 0, float oy = 0) {
        return PhysicsWorld_CreateBody(PhysicsFixture_Find(fixture), i, ox, oy, false);
    }
    void Frames(int n, int fps = 60) {
        for (int k = 0; k < n; ++k) PhysicsWorld_Step(World(), fps, false);
    }
    static b2Body* Body(const CInstance* i) { return i->m_pPhysicsObject ? i->m_pPhysicsObject->body : nullptr; }
    double Get(const CInstance* i, PhysicsBodyValue v) {
        double out = -12345;
        EXPECT_TRUE(PhysicsObject_Get(i, v, &out));
        return out;
    }

    test_world::ObjectWorld world;
    test_support::TestConsole console;
    test_support::ConsoleRedirect consoles;
    int nextId = 100001;
};

// A registered built-in called by name as a script would, with self (and other, else self).
inline RValue CallPhysics(const char* name, std::vector<RValue>& args, CInstance* self = nullptr,
                          CInstance* other = nullptr) {
    return test_support::CallBuiltinByName(name, args, self, other ? other : self);
}
inline RValue CallPhysics(const char* name, const std::vector<double>& numbers, CInstance* self = nullptr,
                          CInstance* other = nullptr) {
    std::vector<RValue> args(numbers.size());
    for (std::size_t k = 0; k < numbers.size(); ++k) args[k].InitNumber(numbers[k]);
    return CallPhysics(name, args, self, other);
}

inline qfbuild::ObjectDesc PhysicsObj(const std::string& name, std::vector<qfbuild::ObjectEventDesc> events = {},
                                      int parent = -1) {
    return test_world::Obj(name, parent, std::move(events));
}
// A collision event for the object of that index.
inline qfbuild::ObjectEventDesc CollidesWith(int objectIndex) {
    return {4, objectIndex, -1, false};
}
