// The particle layer of a physics world: fluid-like particles that fall, press on each other, stop
// at the bodies' shapes and push them back. Only that is simulated (gravity times its scale,
// damping, pressure, the shapes); other particle and group flags are kept for scripts to read. Debian's Box2D has no particles, so this small layer of
// our own keeps them beside the library world, with the library's units (metres, seconds) and its
// conventions: particles are addressed by index, a group's particles sit at consecutive indices,
// and particles marked with the zombie flag are removed at the next step.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

constexpr std::uint32_t kParticleZombie = 2; // removed at the next step

struct PhysicsParticleColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The area a group fills or a region delete covers: a circle, or a convex polygon (a box is one).
struct PhysicsParticleShape {
    bool circle = false;
    float radius = 0;
    std::vector<b2Vec2> points; // convex, anticlockwise; fewer than three: covers nothing
    bool Contains(const b2Transform& xf, b2Vec2 p) const;
    bool Bounds(const b2Transform& xf, b2AABB* out) const; // false when it covers nothing
};

struct PhysicsParticleGroup {
    int first = 0, last = 0; // particles first .. last - 1
    std::uint32_t groupFlags = 0;
    float strength = 1;
    bool autoDestroy = true;
    std::intptr_t user = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
};

struct PhysicsParticleGroupDef {
    std::uint32_t flags = 0, groupFlags = 0;
    b2Vec2 position{0, 0}, linearVelocity{0, 0};
    float angle = 0, angularVelocity = 0;
    PhysicsParticleColour colour;
    float strength = 1;
    bool autoDestroy = true;
    std::intptr_t user = 0;
};

class PhysicsParticleSystem {
public:
    PhysicsParticleSystem() = default;
    PhysicsParticleSystem(const PhysicsParticleSystem&) = delete;
    PhysicsParticleSystem& operator=(const PhysicsParticleSystem&) = delete;

    int Count() const { return static_cast<int>(flags.size()); }
    // The new particle's index, -1 when the maximum count is reached (0: no maximum).
    int Create(std::uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour, std::intptr_t user);
    // A group of the particles of a lattice (0.75 of a diameter apart) inside the shape placed at
    // the definition's position and angle, moving with its linear and angular velocity.
    PhysicsParticleGroup* CreateGroup(const PhysicsParticleGroupDef& def, const PhysicsParticleShape& shape);
    void DestroyInShape(const PhysicsParticleShape& shape, const b2Transform& xf);
    void DestroyGroupParticles(PhysicsParticleGroup* group);
    // b's particles join a, b is gone.
    void JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
    // Removes the marked particles, then moves the rest by dt: gravity, pressure between particles
    // closer than a diameter, damping of their approach, and the bodies' shapes.
    void Step(b2World& world, float dt);
    // Every particle and group goes (the world's end); onGroupGone is not called.
    void Clear();

    float ParticleMass() const;
    float GroupMass(const PhysicsParticleGroup* g) const;
    float GroupInertia(const PhysicsParticleGroup* g) const;
    b2Vec2 GroupCentre(const PhysicsParticleGroup* g) const;
    b2Vec2 GroupVelocity(const PhysicsParticleGroup* g) const;
    float GroupAngularVelocity(const PhysicsParticleGroup* g) const;

    std::vector<std::uint32_t> flags;
    std::vector<b2Vec2> positions, velocities;
    std::vector<PhysicsParticleColour> colours;
    std::vector<std::intptr_t> users;
    std::vector<PhysicsParticleGroup*> groupOf;

    int maxCount = 0;
    float radius = 1, density = 1, damping = 1, gravityScale = 1;
    // A group destroyed by the layer itself (emptied with automatic destruction, or joined).
    std::function<void(PhysicsParticleGroup*)> onGroupGone;

private:
    void RemoveZombies();
    void Reorder(const std::vector<int>& order);
    void RecountGroups();
    void DestroyGroup(PhysicsParticleGroup* g);
    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groups;
    // Working arrays of a step, kept between steps.
    std::vector<std::pair<std::int64_t, int>> m_cells;
    std::vector<b2Vec2> m_next, m_push, m_slow;
};
