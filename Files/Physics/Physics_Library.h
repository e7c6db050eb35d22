// The physics area's own view of the library: the records that hold Box2D types. Only the
// physics area includes this header; the rest of the runner sees Physics_Services.h.
#pragma once

#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/Physics_Services.h"

#include <box2d/box2d.h>

#include <cstddef>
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
    CPhysicsObject* owner = nullptr;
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

// All contacts of one fixture pair within a frame: one manifold for each library step and
// chain child that reported it, with its world form (metres) taken when it arrived.
constexpr int kPhysicsMaxManifolds = 8;
struct PhysicsContactRecord {
    int manifoldCount = 0;
    PhysicsFixtureRecord* fixtureA = nullptr; // null once the fixture is gone
    PhysicsFixtureRecord* fixtureB = nullptr;
    b2Manifold manifolds[kPhysicsMaxManifolds];
    struct {
        b2Vec2 normal, points[b2_maxManifoldPoints];
    } world[kPhysicsMaxManifolds];
};

// The contacts of the running frame; the records array keeps its room between frames.
struct PhysicsContactStack {
    std::vector<PhysicsContactRecord> records;
    int count = 0;
    // The record last made for each fixture pair (the lower address first), so that a push finds
    // its pair's record without a walk over every contact of the frame: an open-addressed table
    // kept between frames, whose slots count only while they carry the stamp of the running batch
    // (a new batch starts whenever the stack is empty). A slot is trusted only while its record is
    // pending and still names that pair.
    struct PairSlot {
        const void* a = nullptr;
        const void* b = nullptr;
        int record = -1;
        std::uint32_t stamp = 0;
    };
    std::vector<PairSlot> slots;
    std::size_t slotsUsed = 0;
    std::uint32_t stamp = 1;
    // The record index slot of the pair (lo < hi), made (holding -1) when the batch has none.
    int* SlotFor(const void* lo, const void* hi);
    PhysicsContactStack() { records.reserve(10); }
    void Push(b2Contact* contact);
    // The most recent record, null when empty; valid until the next push.
    PhysicsContactRecord* Pop();
    // Pending records stop naming a fixture that is going.
    void ForgetFixture(const PhysicsFixtureRecord* fixture);
};

// Copies the library's contacts into the stack while it steps: contacts of solid fixtures when
// solved, those with a sensor (which are never solved) when they begin.
class PhysicsContactListener : public b2ContactListener {
public:
    explicit PhysicsContactListener(PhysicsContactStack* stack) : m_stack(stack) {}
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    PhysicsContactStack* m_stack;
};

// Draws what the library's debug drawing hands it, in room pixels (PhysicsDebugDraw.cpp).
class PhysicsDebugRender : public b2Draw {
public:
    explicit PhysicsDebugRender(const CPhysicsWorld* world) : m_world(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

private:
    float K() const;
    const CPhysicsWorld* m_world;
};

struct PhysicsWorldState {
    explicit PhysicsWorldState(const CPhysicsWorld* owner) : renderer(owner) {}
    b2World world{b2Vec2(0, 10)};
    PhysicsContactFilter filter;
    PhysicsCategory categories[kPhysicsCategoryCount];
    std::vector<CPhysicsObject*> objects; // the physics objects of bodies in this world
    PhysicsContactStack contacts;
    PhysicsContactListener listener{&contacts};
    PhysicsContactRecord* currentContact = nullptr; // while the events of a record run
    PhysicsDebugRender renderer;
    bool reportedSubStepCap = false;
    // The particle layer, the group table that scripts' group ids index (empty slots null) and the
    // definition that the next group is made from, which keeps its values between groups.
    PhysicsParticleSystem particles;
    std::vector<PhysicsParticleGroup*> groupSlots;
    PhysicsParticleGroupDef pendingGroup;
    PhysicsParticleShape pendingShape;
    std::vector<b2Vec2> pendingPoints;
    bool pendingHasShape = false, pendingPolygon = false;
};
// The particle built-ins, registered between the joints' and the ray cast.
void Function_PhysicsParticles_Register();
// Empties the group slots of the groups the particle layer destroys on its own.
void Physics_InstallParticleLayer(PhysicsWorldState* state);

// The script fixture a library fixture belongs to (its user data) and its filter.
inline PhysicsFixtureRecord* Physics_WrapperOf(b2Fixture* f) {
    return reinterpret_cast<PhysicsFixtureRecord*>(f->GetUserData().pointer);
}
inline PhysicsFilter* Physics_FilterOf(b2Fixture* f) {
    PhysicsFixtureRecord* r = Physics_WrapperOf(f);
    return r ? &r->filter : nullptr;
}
inline CInstance* Physics_InstanceOf(b2Body* b) {
    return reinterpret_cast<CInstance*>(b->GetUserData().pointer);
}

// The instance's physics object (null without one).
CPhysicsObject* Physics_ObjectOf(const CInstance* instance);
// Frees a physics object; with destroyBody its body leaves the library world first.
void PhysicsObject_Free(CPhysicsObject* object, bool destroyBody);
// Raises the collision events of the frame's contact records, the most recent first.
void PhysicsWorld_DispatchContacts(CPhysicsWorld* world);
// PhysicsWorld_CreateBody in a given world (a room being built is not yet the room in play).
int PhysicsWorld_CreateBodyIn(CPhysicsWorld* world, CPhysicsFixture* f, CInstance* instance, float xOffset,
                              float yOffset, bool offsetMode);
// The whole world through the library's debug drawing, with the script's flags for this call only.
void PhysicsWorld_DrawDebug(CPhysicsWorld* world, std::uint32_t scriptFlags);
// One body's circles, polygons and joints in the current drawing colour.
void PhysicsObject_DrawDebug(const CPhysicsObject* object);
// The current room's world, null without a room or world.
CPhysicsWorld* Physics_CurrentWorld();
// The strictly convex hull of the points, anticlockwise in the library's sense (clockwise on the
// room's screen), after welding near-duplicates as the library does: empty when fewer than three
// points are left.
std::vector<b2Vec2> Physics_ConvexHull(const std::vector<b2Vec2>& points);
