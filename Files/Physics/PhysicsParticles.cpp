// The particle layer's model and its step (see PhysicsParticles.h).
#include "Files/Physics/PhysicsParticles.h"

#include "Files/Physics/PhysicsParticleGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// The part of an overlap that a step takes back, and the most neighbours one particle weighs.
constexpr float kPressure = 0.25f;
// Counts the lattice points of a shape's bounding box, not the particles kept: 1024 by 1024 points
// still pass, 1025 by 1024 do not.
constexpr std::size_t kMaxGroupLattice = 1u << 20;
} // namespace

// A circle is centred on the transform's origin. A polygon must be convex and wound
// counter-clockwise, as a point has to lie on the left of its edges or on them; with fewer than
// three points it holds nothing.
bool PhysicsParticleShape::Contains(const b2Transform& xf, b2Vec2 p) const {
    const b2Vec2 local = b2MulT(xf, p);
    if (circle) return b2Dot(local, local) <= radius * radius;
    if (points.size() < 3) return false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const b2Vec2 a = points[i], b = points[(i + 1) % points.size()];
        // For the edge (0, 0) to (2, 0), the point (1, 1) gives 2 and stays in, while (1, -1)
        // gives -2 and is out.
        if (b2Cross(b - a, local - a) < 0) return false;
    }
    return true;
}

// Read out only when this returns true: the circle case and the polygon case both write it before
// they find that it is not finite.
bool PhysicsParticleShape::Bounds(const b2Transform& xf, b2AABB* out) const {
    if (circle) {
        // Contains squares the radius, so a negative one describes the same circle there; the
        // absolute value keeps this box in agreement and its bounds in order.
        const float r = std::fabs(radius);
        out->lowerBound = xf.p - b2Vec2(r, r);
        out->upperBound = xf.p + b2Vec2(r, r);
        return std::isfinite(r);
    }
    if (points.size() < 3) return false;
    // Seeded from a real point, so that the box does not take in the origin when the shape lies
    // away from it.
    out->lowerBound = out->upperBound = b2Mul(xf, points[0]);
    for (b2Vec2 local : points) {
        const b2Vec2 p = b2Mul(xf, local);
        out->lowerBound = b2Min(out->lowerBound, p);
        out->upperBound = b2Max(out->upperBound, p);
    }
    return out->lowerBound.IsValid() && out->upperBound.IsValid();
}

// Appends to the six parallel arrays together, which must keep equal lengths since one index
// serves them all. Returns the new index, good until the next Reorder, or -1 when the system is
// full; a maxCount of zero or less means no limit.
int PhysicsParticleSystem::Create(std::uint32_t f, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour,
                                  std::intptr_t user) {
    if (maxCount > 0 && Count() >= maxCount) return -1;
    flags.push_back(f);
    positions.push_back(position);
    velocities.push_back(velocity);
    colours.push_back(colour);
    users.push_back(user);
    groupOf.push_back(nullptr);
    return Count() - 1;
}

// The group is owned by m_groups and the returned pointer stays good until DestroyGroup or Clear.
// It is returned even when no particle could be made, with an empty range.
PhysicsParticleGroup* PhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def,
                                                         const PhysicsParticleShape& shape) {
    auto owned = std::make_unique<PhysicsParticleGroup>();
    PhysicsParticleGroup* g = owned.get();
    m_groups.push_back(std::move(owned));
    g->groupFlags = def.groupFlags;
    g->strength = def.strength;
    g->autoDestroy = def.autoDestroy;
    g->user = def.user;
    g->position = def.position;
    g->angle = def.angle;
    // Create appends at the end, so the new particles form one unbroken range from here; last is
    // set once they exist.
    g->first = g->last = Count();
    ++m_generation;
    // Refilled below with one entry per particle made, so entry k belongs to particle first + k.
    m_lattice.clear();
    // The lattice is the shape's own, so that one shape gives the same particles wherever it is.
    const b2Transform xf(def.position, b2Rot(def.angle));
    b2AABB box;
    const float stride = kParticleStride * 2 * radius;
    // The box is taken with an identity transform, hence in the shape's own frame, where the
    // lattice is laid out.
    if (stride > 0 && std::isfinite(stride) && shape.Bounds(b2Transform(b2Vec2(0, 0), b2Rot(0)), &box)) {
        // The first multiple of the stride inside the box, and below the number of them. With a
        // stride of 0.5 and a box from -0.6 to 1.1, x0 is -1 and nx is 2 + 1 + 1 = 4: columns at
        // -0.5, 0, 0.5 and 1.
        const float x0 = std::ceil(box.lowerBound.x / stride), y0 = std::ceil(box.lowerBound.y / stride);
        const float nx = std::floor(box.upperBound.x / stride) - x0 + 1,
                    ny = std::floor(box.upperBound.y / stride) - y0 + 1;
        // A shape of millions of lattice points would stall the frame: it gets none.
        if (nx > 0 && ny > 0 && nx * ny <= static_cast<float>(kMaxGroupLattice)) {
            // Ends both loops once Create refuses a particle; the group keeps those made so far.
            bool full = false;
            for (float j = 0; j < ny && !full; ++j)
                for (float i = 0; i < nx && !full; ++i) {
                    const b2Vec2 local((x0 + i) * stride, (y0 + j) * stride);
                    const b2Vec2 p = b2Mul(xf, local);
                    if (!shape.Contains(xf, p)) continue;
                    const b2Vec2 r = p - def.position;
                    // The velocity of a point on a turning body: with an angular velocity of 2 and
                    // r = (1, 0), the spin adds (0, 2).
                    const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, r);
                    full = Create(def.flags, p, v, def.colour, def.user) < 0;
                    if (full) continue;
                    // Create leaves the particle without a group, so its owner is set here, while
                    // it is still the last one.
                    groupOf.back() = g;
                    m_lattice.emplace_back(static_cast<int>(i), static_cast<int>(j));
                }
        }
    }
    g->last = Count();
    // Springs and barriers between touching particles; elastic triangles over the lattice's
    // squares, two to a full square, one where a corner is missing.
    BondPairs(g->first, g->last, [](int, int) { return true; });
    if (def.flags & kParticleElastic) {
        std::vector<std::pair<std::pair<int, int>, int>> at;
        // Pairs a lattice place with its particle's index. Sorting by place lets find use a binary
        // search.
        for (int k = 0; k < g->last - g->first; ++k)
            at.push_back({m_lattice[static_cast<std::size_t>(k)], g->first + k});
        std::sort(at.begin(), at.end());
        // INT_MIN sorts before any particle index, so the search lands on the entry of place (i,
        // j) itself if there is one; -1 means that no particle was made there.
        auto find = [&at](int i, int j) {
            auto it = std::lower_bound(at.begin(), at.end(), std::make_pair(std::make_pair(i, j), INT_MIN));
            return it != at.end() && it->first == std::make_pair(i, j) ? it->second : -1;
        };
        // Each square by its corner (i, j): from a particle there, or, when that corner is
        // missing, from the particle at (i + 1, j).
        for (const auto& e : at) {
            const int i = e.first.first, j = e.first.second;
            const int a = e.second, b = find(i + 1, j), c = find(i + 1, j + 1), d = find(i, j + 1);
            // a, b, c and d go counter-clockwise round the square from its lower left corner. The
            // two triangles of a full square share the diagonal from a to c.
            if (b >= 0 && c >= 0 && d >= 0) {
                AddTriad(a, b, c);
                AddTriad(a, c, d);
            } else if (b >= 0 && c >= 0) {
                AddTriad(a, b, c);
            } else if (b >= 0 && d >= 0) {
                AddTriad(a, b, d);
            } else if (c >= 0 && d >= 0) {
                AddTriad(a, c, d);
            }
            // Here the particle is the lower right corner of the square to its left. That square
            // is taken only when its lower left corner is missing, as otherwise it is handled from
            // that corner and would get its triangle twice.
            const int c2 = find(i, j + 1), d2 = find(i - 1, j + 1);
            if (find(i - 1, j) < 0 && c2 >= 0 && d2 >= 0) AddTriad(a, c2, d2);
        }
    }
    return g;
}

// Only marks the particles. They stay in the arrays, and indices stay good, until RemoveZombies
// runs at the start of the next Step.
void PhysicsParticleSystem::DestroyInShape(const PhysicsParticleShape& shape, const b2Transform& xf) {
    for (int i = 0; i < Count(); ++i)
        if (shape.Contains(xf, positions[i])) flags[i] |= kParticleZombie;
}

// The group outlives this call; RemoveZombies decides, once the particles are gone, whether the
// emptied group goes too.
void PhysicsParticleSystem::DestroyGroupParticles(PhysicsParticleGroup* g) {
    for (int i = g->first; i < g->last; ++i) flags[i] |= kParticleZombie;
}

// order[k] is the old index of the particle that moves to place k, and a particle left out is
// removed. With three particles and order {2, 0}, old 2 becomes 0, old 0 becomes 1 and old 1 goes.
// An index may appear only once. The groups' ranges are not touched, so a caller that keeps groups
// must call RecountGroups afterwards.
void PhysicsParticleSystem::Reorder(const std::vector<int>& order) {
    ++m_generation;
    // Taken before apply shrinks flags, since the map below needs a slot for each old index.
    const std::size_t before = flags.size();
    auto apply = [&order](auto& v) {
        // Read from a copy, because writing in place would overwrite elements that a later k still
        // needs.
        auto copy = v;
        for (std::size_t k = 0; k < order.size(); ++k) v[k] = copy[order[k]];
        v.resize(order.size());
    };
    apply(flags);
    apply(positions);
    apply(velocities);
    apply(colours);
    apply(users);
    apply(groupOf);
    // Pairs and triads follow their particles; those of a removed particle go.
    std::vector<int> to(before, -1);
    // The inverse of order: old index to new, with -1 left for the removed. For {2, 0} it is {1,
    // -1, 0}.
    for (std::size_t k = 0; k < order.size(); ++k) to[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
    auto moved = [&to](int* i) { return (*i = to[static_cast<std::size_t>(*i)]) >= 0; };
    // Every index is moved before the verdict, so the counts are added rather than short-circuited.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&](PhysicsParticlePair& p) { return int(moved(&p.a)) + int(moved(&p.b)) < 2; }),
                pairs.end());
    triads.erase(std::remove_if(triads.begin(), triads.end(),
                                [&](PhysicsParticleTriad& t) {
                                    return int(moved(&t.a)) + int(moved(&t.b)) + int(moved(&t.c)) < 3;
                                }),
                 triads.end());
}

// Rebuilds the ranges from groupOf. A range runs from the group's lowest index to its highest, so
// it is exact only while the group's particles are consecutive, which the callers of Reorder have
// to preserve.
void PhysicsParticleSystem::RecountGroups() {
    // Sentinels that the first particle found replaces through min and max; a last still negative
    // at the end marks a group without particles, which gets the range 0 to 0.
    for (auto& g : m_groups) g->first = INT_MAX, g->last = -1;
    for (int i = 0; i < Count(); ++i)
        if (PhysicsParticleGroup* g = groupOf[i]) {
            g->first = std::min(g->first, i);
            g->last = std::max(g->last, i + 1);
        }
    for (auto& g : m_groups)
        if (g->last < 0) g->first = g->last = 0;
}

// The particles survive without a group, and their pairs and triads stay. g is freed here and must
// not be used afterwards.
void PhysicsParticleSystem::DestroyGroup(PhysicsParticleGroup* g) {
    ++m_generation;
    for (PhysicsParticleGroup*& of : groupOf)
        if (of == g) of = nullptr;
    // Called while g still exists, so that the listener can read it, but after the particles have
    // let go of it.
    if (onGroupGone) onGroupGone(g);
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), [g](const auto& p) { return p.get() == g; }),
                   m_groups.end());
}

// Merges b into a and destroys b. With a holding particles 0 and 1, b holding 3 and 4, and 2
// apart, the order becomes 0, 1, 3, 4, 2, so that a's range stays unbroken.
void PhysicsParticleSystem::JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b) {
    if (a == b) return;
    // b's particles move to just after a's, everything else keeps its order.
    std::vector<int> order, moved;
    for (int i = 0; i < Count(); ++i)
        if (groupOf[i] == b) moved.push_back(i);
    for (int i = 0; i < Count(); ++i) {
        if (groupOf[i] == b) continue;
        order.push_back(i);
        if (i == a->last - 1) order.insert(order.end(), moved.begin(), moved.end());
    }
    if (a->first == a->last) order.insert(order.end(), moved.begin(), moved.end());
    Reorder(order);
    // Done before the recount, so that a's range comes out spanning both sets and b's comes out
    // empty.
    for (PhysicsParticleGroup*& of : groupOf)
        if (of == b) of = a;
    RecountGroups();
    a->groupFlags |= b->groupFlags;
    // Frees b, so its flags had to be read first. No particle refers to b by now, so none loses
    // its group.
    DestroyGroup(b);
    // Springs and barriers across the seam, between a particle of each.
    const int seam = a->last - static_cast<int>(moved.size());
    BondPairs(a->first, a->last, [seam](int i, int j) { return (i < seam) != (j < seam); });
    BondSeamTriads(a->first, seam, a->last);
}

void PhysicsParticleSystem::RemoveZombies() {
    bool any = false;
    for (std::uint32_t f : flags) any |= (f & kParticleZombie) != 0;
    std::vector<PhysicsParticleGroup*> gone;
    for (auto& g : m_groups)
        if (g->groupFlags & kGroupWillBeDestroyed) gone.push_back(g.get());
    // With nothing to remove, no index changes and m_generation stays as it was.
    if (!any && gone.empty()) return;
    if (any) {
        std::vector<int> order;
        for (int i = 0; i < Count(); ++i)
            if (!(flags[i] & kParticleZombie)) order.push_back(i);
        Reorder(order);
        RecountGroups();
        // An emptied group goes with its last particle unless it may stay empty.
        for (auto& g : m_groups)
            if (g->autoDestroy && g->first == g->last && !(g->groupFlags & kGroupCanBeEmpty) &&
                std::find(gone.begin(), gone.end(), g.get()) == gone.end())
                gone.push_back(g.get());
    }
    // Destroyed after the loops over m_groups, since DestroyGroup erases from that vector and
    // would upset an iteration over it.
    for (PhysicsParticleGroup* g : gone) DestroyGroup(g);
}

// Dropping the callback first means no listener hears of the groups that go; it has to be set
// again if the system is used further.
void PhysicsParticleSystem::Clear() {
    onGroupGone = nullptr;
    Reorder({});
    pairs.clear();
    triads.clear();
    m_groups.clear();
}

// A particle stands for a square of material one lattice stride wide, so a filled shape weighs
// about its area times the density. A stride of 0.5 and a density of 2 give 0.5.
float PhysicsParticleSystem::ParticleMass() const {
    const float stride = kParticleStride * 2 * radius;
    return density * stride * stride;
}
float PhysicsParticleSystem::GroupMass(const PhysicsParticleGroup* g) const {
    return ParticleMass() * static_cast<float>(g->last - g->first);
}
// Particles weigh the same, so the plain mean is the centre of mass. An empty group gives (0, 0)
// instead of dividing by zero.
b2Vec2 PhysicsParticleSystem::GroupCentre(const PhysicsParticleGroup* g) const {
    b2Vec2 sum(0, 0);
    for (int i = g->first; i < g->last; ++i) sum += positions[i];
    return g->last > g->first ? (1.0f / static_cast<float>(g->last - g->first)) * sum : sum;
}
b2Vec2 PhysicsParticleSystem::GroupVelocity(const PhysicsParticleGroup* g) const {
    b2Vec2 sum(0, 0);
    for (int i = g->first; i < g->last; ++i) sum += velocities[i];
    return g->last > g->first ? (1.0f / static_cast<float>(g->last - g->first)) * sum : sum;
}
// Particles count as points, so a group of one has no inertia.
float PhysicsParticleSystem::GroupInertia(const PhysicsParticleGroup* g) const {
    const b2Vec2 c = GroupCentre(g);
    float sum = 0;
    for (int i = g->first; i < g->last; ++i) sum += b2DistanceSquared(positions[i], c);
    return ParticleMass() * sum;
}
// Angular momentum about the centre divided by inertia. Two particles of mass 1 at (1, 0) and (-1,
// 0) with velocities (0, 3) and (0, -3) give 6 / 2 = 3. Without inertia there is no spin to speak
// of, and 0 is returned.
float PhysicsParticleSystem::GroupAngularVelocity(const PhysicsParticleGroup* g) const {
    const float inertia = GroupInertia(g);
    if (inertia <= 0) return 0;
    const b2Vec2 c = GroupCentre(g), v = GroupVelocity(g);
    float sum = 0;
    for (int i = g->first; i < g->last; ++i) sum += b2Cross(positions[i] - c, velocities[i] - v);
    return ParticleMass() * sum / inertia;
}

namespace {
// The shapes a particle meets: it stops where its move crossed a shape's edge, or, when it is
// inside a shape already, leaves through the nearest edge; it loses the velocity into the shape,
// which a dynamic body takes as an impulse.
class ShapeStop : public b2QueryCallback {
public:
    // at and velocity belong to the caller and are changed in place, so a later fixture in the
    // same query sees the move already shortened and the velocity already reduced by an earlier
    // one.
    ShapeStop(b2Vec2 from, b2Vec2* at, b2Vec2* velocity, float mass)
        : m_from(from), m_at(at), m_velocity(velocity), m_mass(mass) {}
    // The last shape met: where its surface was met and its outward normal there.
    bool hit = false;
    b2Vec2 lastSurface{0, 0}, lastNormal{0, 0};
    // Returns true in every case, because false would end the query and leave the other fixtures
    // unmet.
    bool ReportFixture(b2Fixture* fixture) override {
        if (fixture->IsSensor()) return true;
        // The crossing is tried first, as a fast particle can pass right through a thin shape and
        // end outside it. A ray that starts inside a circle or polygon reports no hit, which
        // leaves that case to Nearest.
        b2Vec2 surface(0, 0), normal(0, 0);
        if (!Crossing(fixture, &surface, &normal) &&
            !(fixture->TestPoint(*m_at) && Nearest(fixture, &surface, &normal)))
            return true;
        *m_at = surface + b2_linearSlop * normal;
        hit = true;
        lastSurface = surface;
        lastNormal = normal;
        // Negative when moving against the outward normal. Velocity (1, -3) on a floor with normal
        // (0, 1) gives -3 and becomes (1, 0): the sliding part is kept. A particle already leaving
        // is not slowed.
        const float into = b2Dot(*m_velocity, normal);
        if (into < 0) {
            *m_velocity -= into * normal;
            // The body receives the momentum that the particle lost, at the point of contact, and
            // is woken by it.
            b2Body* body = fixture->GetBody();
            if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse((m_mass * into) * normal, surface, true);
        }
        return true;
    }

private:
    bool Crossing(b2Fixture* fixture, b2Vec2* surface, b2Vec2* normal) const {
        if (b2DistanceSquared(m_from, *m_at) <= 0) return false;
        b2RayCastInput in;
        in.p1 = m_from;
        in.p2 = *m_at;
        in.maxFraction = 1;
        bool hit = false;
        // A chain has one child per segment. Shrinking maxFraction to the last hit lets a further
        // child report only a nearer one, so the normal left at the end belongs to the first
        // surface on the way.
        for (int child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            b2RayCastOutput out;
            if (!fixture->RayCast(&out, in, child)) continue;
            hit = true;
            in.maxFraction = out.fraction;
            *normal = out.normal;
        }
        if (hit) *surface = m_from + in.maxFraction * (*m_at - m_from);
        return hit;
    }
    bool Nearest(b2Fixture* fixture, b2Vec2* surface, b2Vec2* normal) const {
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        const b2Vec2 local = b2MulT(xf, *m_at);
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* c = static_cast<const b2CircleShape*>(shape);
            b2Vec2 d = local - c->m_p;
            // At the very centre no direction is nearest, so a fixed one is used.
            if (d.Normalize() < b2_epsilon) d.Set(0, -1);
            *surface = b2Mul(xf, c->m_p + c->m_radius * d);
            *normal = b2Mul(xf.q, d);
            return true;
        }
        // Edges and chains have no inside to leave.
        if (shape->GetType() != b2Shape::e_polygon) return false;
        const auto* poly = static_cast<const b2PolygonShape*>(shape);
        int best = -1;
        float separation = -b2_maxFloat;
        for (int i = 0; i < poly->m_count; ++i) {
            // The signed distance to the edge's line, negative inside, so the greatest is the
            // nearest edge. In a box from -1 to 1, the point (0.8, 0.1) gives -0.2 for the right
            // side and less for the others, and leaves at (1, 0.1).
            const float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
            if (s > separation) separation = s, best = i;
        }
        if (best < 0) return false;
        *surface = b2Mul(xf, local - separation * poly->m_normals[best]);
        *normal = b2Mul(xf.q, poly->m_normals[best]);
        return true;
    }

    b2Vec2 m_from;
    b2Vec2* m_at;
    b2Vec2* m_velocity;
    float m_mass;
};
} // namespace

void PhysicsParticleSystem::Step(b2World& world, float dt) {
    RemoveZombies();
    const int n = Count();
    // Written this way round to turn away a NaN as well; dt is a divisor further down.
    if (n == 0 || !(dt > 0)) return;
    const float diameter = 2 * radius;
    if (!(diameter > 0) || !std::isfinite(diameter)) return;
    // The union of the flags in use, so that a behaviour that no particle or group has costs
    // nothing below.
    std::uint32_t all = 0, allGroups = 0;
    for (std::uint32_t f : flags) all |= f;
    for (const auto& g : m_groups) allGroups |= g->groupFlags;

    // The behaviours that act through the particles touching at the step's start.
    constexpr std::uint32_t kByContact = kParticleViscous | kParticlePowder | kParticleTensile | kParticleColourMixing |
                                         kParticleStaticPressure | kParticleReactive | kParticleRepulsive;
    // Barriers and solid groups need the contacts too, though they are not among the flags of
    // kByContact.
    if ((all & (kByContact | kParticleBarrier)) || (allGroups & kGroupSolid)) FindContacts();
    if (all & kParticleReactive) BondReactive();
    if (allGroups & kGroupSolid) ComputeDepth();
    if (all & kParticleViscous) SolveViscous();
    if (all & kParticleRepulsive) SolveRepulsive(dt);
    if (all & kParticlePowder) SolvePowder(dt);
    if (all & kParticleTensile) SolveTensile(dt);
    if (allGroups & kGroupSolid) SolveSolid(dt);
    if (all & kParticleColourMixing) SolveColourMixing();

    const b2Vec2 gravity = gravityScale * world.GetGravity();
    for (int i = 0; i < n; ++i) velocities[i] += dt * gravity;
    if (all & kParticleStaticPressure) SolveStaticPressure(dt);
    // Walls lose whatever moved them, before their neighbours press on them and before a barrier
    // of walls stops what crosses it.
    auto holdWalls = [&] {
        if (all & kParticleWall)
            for (int i = 0; i < n; ++i)
                if (flags[i] & kParticleWall) velocities[i].SetZero();
    };
    holdWalls();

    // Where each particle would go, then pushed apart where neighbours overlap and their approach
    // damped; the velocity becomes what the particle would really move. Particles of one rigid
    // group do not press on each other, and a wall leaves the whole push to the other particle.
    m_next.resize(static_cast<std::size_t>(n));
    // Overlap is judged where the particles are heading, so that they are pushed apart before they
    // get there.
    for (int i = 0; i < n; ++i) m_next[i] = positions[i] + dt * velocities[i];
    particle_grid::Build(m_next, 0, n, diameter, &m_cells);
    // Pushes and damping are summed apart from the velocities, so that each pair reads the same
    // velocities whatever the order in which the pairs come.
    m_push.assign(static_cast<std::size_t>(n), b2Vec2(0, 0));
    m_slow.assign(static_cast<std::size_t>(n), b2Vec2(0, 0));
    const float damp = std::clamp(damping, 0.0f, 1.0f);
    particle_grid::ForEachNear(m_cells, m_next, diameter, [&](int i, int j) {
        b2Vec2 d = m_next[j] - m_next[i];
        const float dist = d.Length();
        // Touching cells can hold particles almost three diameters apart along an axis, so the
        // real distance has to be checked.
        if (dist >= diameter) return;
        const PhysicsParticleGroup* gi = groupOf[i];
        if (gi && gi == groupOf[j] && (gi->groupFlags & kGroupRigid)) return;
        const bool wallI = flags[i] & kParticleWall, wallJ = flags[j] & kParticleWall;
        if (wallI && wallJ) return;
        // Particles at the same spot have no direction between them; a fixed one still parts them.
        if (dist < b2_epsilon)
            d.Set(0, -1);
        else
            d *= 1.0f / dist;
        const float shareI = wallI ? 0.0f : wallJ ? 1.0f : 0.5f, shareJ = 1 - shareI;
        // A distance to move, not a velocity. With a diameter of 1 and a distance of 0.6 it is
        // 0.25 * 0.4 = 0.1, of which two free particles take 0.05 each.
        const b2Vec2 push = (kPressure * (diameter - dist)) * d;
        m_push[i] -= shareI * push;
        m_push[j] += shareJ * push;
        // Negative while the two close in. At -2 with a damp of 0.5, free particles change by 0.5
        // each and the approach falls to -1; a damp of 1 would cancel it for a lone pair.
        const float approach = b2Dot(velocities[j] - velocities[i], d);
        if (approach < 0) {
            m_slow[i] += (shareI * damp * approach) * d;
            m_slow[j] -= (shareJ * damp * approach) * d;
        }
    });
    // The push is a distance, so it is divided by dt to be covered in this step; m_slow is a
    // velocity already.
    for (int i = 0; i < n; ++i) velocities[i] += (1.0f / dt) * m_push[i] + m_slow[i];

    if (all & kParticleElastic) SolveElastic(dt);
    if (all & kParticleSpring) SolveSpring(dt);
    LimitVelocity(dt);
    // Repeated because the pressure, elastic and spring stages may have given walls a velocity
    // again.
    holdWalls();
    if (all & kParticleBarrier) SolveBarrier(dt);

    // The bodies' shapes stop each particle's move; rigid groups then move as one body, and walls
    // stay where they are.
    const float mass = ParticleMass();
    // Cleared at each step, so that no touch of an earlier one lingers.
    if (allGroups & kGroupRigid) m_touch.assign(static_cast<std::size_t>(n), RigidTouch());
    for (int i = 0; i < n; ++i) {
        if (flags[i] & kParticleWall) {
            velocities[i].SetZero();
            continue;
        }
        // A rigid group's particle keeps its place and velocity; the shape it meets is the
        // group's to answer as one body.
        if (groupOf[i] && (groupOf[i]->groupFlags & kGroupRigid)) {
            // The query works on copies, so the particle itself is left alone, but a dynamic body
            // met on the way still takes its impulse.
            b2Vec2 to = positions[i] + dt * velocities[i], velocity = velocities[i];
            if (!to.IsValid() || !velocity.IsValid()) continue;
            ShapeStop stop(positions[i], &to, &velocity, mass);
            b2AABB box;
            box.lowerBound = b2Min(positions[i], to);
            box.upperBound = b2Max(positions[i], to);
            world.QueryAABB(&stop, box);
            if (stop.hit) m_touch[static_cast<std::size_t>(i)] = {true, stop.lastSurface, stop.lastNormal};
            continue;
        }
        const b2Vec2 from = positions[i];
        b2Vec2 to = from + dt * velocities[i];
        b2Vec2 velocity = velocities[i];
        // A move that is not finite is dropped: the particle stays where it was, at rest, and the
        // bad value reaches neither the query nor the positions.
        if (!to.IsValid() || !velocity.IsValid()) {
            velocities[i].SetZero();
            continue;
        }
        ShapeStop stop(from, &to, &velocity, mass);
        // Covers the whole path, not just its end, so that a thin shape in between is reported.
        // The query compares boxes only, which is why ReportFixture tests the shape itself.
        b2AABB box;
        box.lowerBound = b2Min(from, to);
        box.upperBound = b2Max(from, to);
        world.QueryAABB(&stop, box);
        positions[i] = to;
        velocities[i] = velocity;
    }
    // Comes after the loop because a group answers as one body and needs the touches of its
    // particles gathered first.
    if (allGroups & kGroupRigid) SolveRigid(dt);
}
