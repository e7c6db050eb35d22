// The physics area's own view of the library: the records that hold Box2D types. Only the
// physics area includes this header; the rest of the runner sees Physics_Services.h.
#pragma once

#include "Files/Physics/Physics_Services.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The collision filter the runner keeps for a fixture: 32 categories, where the library's own
// filter has 16 bits. Held in the fixture's user data and compared by the world's contact filter.
// Angles turn between the library's radians and the room's degrees with this single-precision pi.
constexpr float kPhysicsPi = 3.1415927f;

struct PhysicsFilter {
    std::uint32_t bits = 1, mask = 0xFFFFFFFFu;
    std::int16_t group = 0;
};

struct PhysicsCategory {
    std::int32_t owner = -1; // object index, -1 when free
    std::uint32_t bits = 0, mask = 0;
};
constexpr int kPhysicsCategoryCount = 32;

// One fixture as scripts know it: the library fixtures it is made of (a polygon of more than
// the library's eight vertices is split into convex pieces) and its filter.
struct PhysicsFixtureRecord {
    std::vector<b2Fixture*> pieces;
    PhysicsFilter filter;
};

struct CPhysicsObject {
    CPhysicsWorld* world = nullptr;
    CInstance* instance = nullptr;
    b2Body* body = nullptr;
    float offsetX = 0, offsetY = 0;     // pixels
    float previousX = 0, previousY = 0; // metres
    std::int32_t category = -1;
    std::int32_t nextFixtureId = 0;
    std::unordered_map<std::int32_t, PhysicsFixtureRecord*> fixtures;
};

class PhysicsContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

struct PhysicsWorldState {
    b2World world{b2Vec2(0, 10)};
    PhysicsContactFilter filter;
    PhysicsCategory categories[kPhysicsCategoryCount];
    std::vector<CPhysicsObject*> objects; // the physics objects of bodies in this world
    bool reportedSubStepCap = false;
};

// The fixture filter kept in a library fixture's user data.
inline PhysicsFilter* Physics_FilterOf(b2Fixture* f) {
    return reinterpret_cast<PhysicsFilter*>(f->GetUserData().pointer);
}
inline CInstance* Physics_InstanceOf(b2Body* b) {
    return reinterpret_cast<CInstance*>(b->GetUserData().pointer);
}

// The instance's physics object (null without one).
CPhysicsObject* Physics_ObjectOf(const CInstance* instance);
// Frees a physics object; with destroyBody its body leaves the library world first.
void PhysicsObject_Free(CPhysicsObject* object, bool destroyBody);
// The current room's world, null without a room or world.
CPhysicsWorld* Physics_CurrentWorld();
