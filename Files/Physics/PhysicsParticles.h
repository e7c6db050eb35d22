// The particle layer of a physics world: fluid-like particles that fall, press on each other, stop
// at the bodies' shapes and push them back, and whose flags give them their kinds of matter
// (walls, springs, elastic sheets, viscous and powdery fluids, surface tension, colour mixing,
// barriers, static pressure, repulsion) and whose groups can be solid or rigid. Debian's Box2D has
// no particles, so this small layer of our own keeps them beside the library world, with the
// library's units (metres, seconds) and its conventions: particles are addressed by index, a
// group's particles sit at consecutive indices, and particles marked with the zombie flag are
// removed at the next step.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Particle flags (0 is plain water).
constexpr std::uint32_t kParticleZombie = 1u << 1;          // removed at the next step
constexpr std::uint32_t kParticleWall = 1u << 2;            // never moves
constexpr std::uint32_t kParticleSpring = 1u << 3;          // held to its partners' first distance
constexpr std::uint32_t kParticleElastic = 1u << 4;         // held to its triangles' first shape
constexpr std::uint32_t kParticleViscous = 1u << 5;         // takes its neighbours' velocity
constexpr std::uint32_t kParticlePowder = 1u << 6;          // pushed off neighbours that come too close
constexpr std::uint32_t kParticleTensile = 1u << 7;         // surface tension
constexpr std::uint32_t kParticleColourMixing = 1u << 8;    // trades colour with mixing neighbours
constexpr std::uint32_t kParticleBarrier = 1u << 10;        // its pairs are segments others cannot cross
constexpr std::uint32_t kParticleStaticPressure = 1u << 11; // pressure of a fluid at rest
constexpr std::uint32_t kParticleReactive = 1u << 12;       // bonds with what it touches at the next step
constexpr std::uint32_t kParticleRepulsive = 1u << 13;      // pushed off particles of other groups

// Group flags.
constexpr std::uint32_t kGroupSolid = 1u << 0;           // other particles are pushed out of it
constexpr std::uint32_t kGroupRigid = 1u << 1;           // moves as one body
constexpr std::uint32_t kGroupCanBeEmpty = 1u << 2;      // kept when its last particle goes
constexpr std::uint32_t kGroupWillBeDestroyed = 1u << 3; // goes at the next step, its particles stay

// A group's lattice spacing, in diameters.
constexpr float kParticleStride = 0.75f;

// The strengths of the behaviours, as parts of what one step can change.
struct PhysicsParticleStrengths {
    float elastic = 0.25f, spring = 0.25f, viscous = 0.25f;
    float tensionPressure = 0.2f, tensionNormal = 0.2f, repulsive = 1, powder = 0.5f, ejection = 0.5f;
    float staticPressure = 0.2f, staticRelaxation = 0.2f, colourMixing = 0.5f;
    int staticIterations = 8;
};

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

// Two particles held at a distance (springs) or joined into a segment (barriers).
struct PhysicsParticlePair {
    int a = 0, b = 0;
    std::uint32_t flags = 0;
    float strength = 1, distance = 0;
};

// Three particles held to their first shape, kept as offsets from their centre.
struct PhysicsParticleTriad {
    int a = 0, b = 0, c = 0;
    std::uint32_t flags = 0;
    float strength = 1;
    b2Vec2 pa{0, 0}, pb{0, 0}, pc{0, 0};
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
    // Removes the marked particles (and the groups marked to go), then moves the rest by dt: the
    // flags' behaviours, gravity, pressure between particles closer than a diameter, damping of
    // their approach, the bodies' shapes, then rigid groups as one body and walls held still.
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
    std::vector<PhysicsParticlePair> pairs;
    std::vector<PhysicsParticleTriad> triads;

    int maxCount = 0;
    float radius = 1, density = 1, damping = 1, gravityScale = 1;
    PhysicsParticleStrengths strengths;
    // A group destroyed by the layer itself (emptied with automatic destruction, or joined).
    std::function<void(PhysicsParticleGroup*)> onGroupGone;

private:
    struct Contact {
        int a, b;
        float weight;  // 1 - distance / diameter
        b2Vec2 normal; // from a to b
        std::uint32_t flags;
    };
    // Behaviours, in the order of a step (PhysicsParticleBehaviours.cpp).
    void FindContacts();
    void BondReactive();
    void ComputeDepth();
    void SolveViscous();
    void SolveRepulsive(float dt);
    void SolvePowder(float dt);
    void SolveTensile(float dt);
    void SolveSolid(float dt);
    void SolveColourMixing();
    void SolveStaticPressure(float dt);
    void SolveElastic(float dt);
    void SolveSpring(float dt);
    void LimitVelocity(float dt);
    void SolveBarrier(float dt);
    void SolveRigid(float dt);
    bool Connectable(int i) const;
    // Pairs between touching particles of first .. end - 1 that pick accepts and whose flags ask
    // for one, each pair once.
    void BondPairs(int first, int end, const std::function<bool(int, int)>& pick);
    void AddTriad(int a, int b, int c);
    // Triangles across the seam of two joined runs, first .. seam - 1 and seam .. end - 1: a
    // Delaunay triangulation of the particles near the other run, its triangles with a corner in each.
    void BondSeamTriads(int first, int seam, int end);

    void RemoveZombies();
    void Reorder(const std::vector<int>& order);
    void RecountGroups();
    void DestroyGroup(PhysicsParticleGroup* g);
    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groups;
    // Working arrays of a step, kept between steps.
    std::vector<std::pair<std::int64_t, int>> m_cells;
    std::vector<b2Vec2> m_next, m_push, m_slow;
    std::vector<Contact> m_contacts;
    // Where each particle of a rigid group met a body's shape this step.
    struct RigidTouch {
        bool hit = false;
        b2Vec2 surface{0, 0}, normal{0, 0};
    };
    std::vector<RigidTouch> m_touch;
    std::vector<float> m_weight, m_depth, m_pressure, m_sum;
    // What the depths were measured for: the groups' generation (counting the changes of which
    // particles groups hold and where) and the solid groups then.
    std::uint64_t m_generation = 0, m_depthGeneration = ~std::uint64_t(0);
    std::vector<const PhysicsParticleGroup*> m_depthGroups;
    std::vector<b2Vec2> m_sum2;
    std::vector<std::pair<std::int64_t, int>> m_here; // the grid of the step's first positions
    // Lattice places of the particles of the group being made, for its triangles.
    std::vector<std::pair<int, int>> m_lattice;
};
