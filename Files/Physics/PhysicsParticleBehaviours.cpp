// The behaviours that particle and group flags give, each a change of the particles' velocities
// (or colours) in one step of dt. They follow the usual position-based particle-fluid model:
// particles closer than a diameter touch with a weight of 1 - distance / diameter; a particle's
// weight is the sum of its touches; the critical velocity, one diameter a step, scales the
// strengths that act as pushes. Two touching particles share a force as equal masses do, half of
// the change to each (so the strengths below act on half the difference between them).
#include "Files/Physics/PhysicsParticleGrid.h"
#include "Files/Physics/PhysicsParticles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr float kMinWeight = 1;        // the weight below which a particle feels no pressure
constexpr float kMaxPressure = 0.25f;  // of the critical pressure
constexpr float kMaxForce = 0.5f;      // of the critical velocity, the most tension gives a step
constexpr float kSurfaceWeight = 0.8f; // a solid group's particle lighter than this is at its surface
constexpr std::uint32_t kPairFlags = kParticleSpring | kParticleBarrier;

// Moves a touching pair apart along its normal by speed each (together for a negative speed).
template <typename Contact> void Apart(std::vector<b2Vec2>& velocities, const Contact& c, float speed) {
    velocities[static_cast<std::size_t>(c.a)] -= speed * c.normal;
    velocities[static_cast<std::size_t>(c.b)] += speed * c.normal;
}
} // namespace

bool PhysicsParticleSystem::Connectable(int i) const {
    const std::size_t k = static_cast<std::size_t>(i);
    return (flags[k] & (kParticleWall | kParticleSpring | kParticleElastic)) ||
           (groupOf[k] && (groupOf[k]->groupFlags & kGroupRigid));
}

void PhysicsParticleSystem::BondPairs(int first, int end, const std::function<bool(int, int)>& pick) {
    std::uint32_t any = 0;
    for (int i = first; i < end; ++i) any |= flags[static_cast<std::size_t>(i)];
    if (!(any & kPairFlags)) return;
    const float diameter = 2 * radius;
    if (!(diameter > 0) || !std::isfinite(diameter)) return;
    std::vector<std::pair<int, int>> known;
    for (const PhysicsParticlePair& p : pairs) known.emplace_back(std::min(p.a, p.b), std::max(p.a, p.b));
    std::sort(known.begin(), known.end());
    particle_grid::Cells cells;
    particle_grid::Build(positions, first, end, diameter, &cells);
    std::vector<PhysicsParticlePair> made;
    particle_grid::ForEachNear(cells, positions, diameter, [&](int a, int b) {
        const std::size_t ka = static_cast<std::size_t>(a), kb = static_cast<std::size_t>(b);
        const float distance = b2Distance(positions[ka], positions[kb]);
        if (!(distance < diameter) || !((flags[ka] | flags[kb]) & kPairFlags) || !Connectable(a) || !Connectable(b) ||
            !pick(a, b) || std::binary_search(known.begin(), known.end(), std::make_pair(a, b)))
            return;
        PhysicsParticlePair p;
        p.a = a;
        p.b = b;
        p.flags = flags[ka] | flags[kb];
        p.strength = std::min(groupOf[ka] ? groupOf[ka]->strength : 1, groupOf[kb] ? groupOf[kb]->strength : 1);
        p.distance = distance;
        made.push_back(p);
    });
    pairs.insert(pairs.end(), made.begin(), made.end());
}

void PhysicsParticleSystem::AddTriad(int a, int b, int c) {
    const std::size_t ka = static_cast<std::size_t>(a), kb = static_cast<std::size_t>(b),
                      kc = static_cast<std::size_t>(c);
    if (!((flags[ka] | flags[kb] | flags[kc]) & kParticleElastic) || !Connectable(a) || !Connectable(b) ||
        !Connectable(c))
        return;
    // Sides longer than two diameters make no triangle.
    const float most = 4 * radius * 4 * radius;
    if (!(b2DistanceSquared(positions[ka], positions[kb]) < most) ||
        !(b2DistanceSquared(positions[kb], positions[kc]) < most) ||
        !(b2DistanceSquared(positions[kc], positions[ka]) < most))
        return;
    auto strength = [this](std::size_t k) { return groupOf[k] ? groupOf[k]->strength : 1.0f; };
    PhysicsParticleTriad t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.flags = flags[ka] | flags[kb] | flags[kc];
    t.strength = std::min({strength(ka), strength(kb), strength(kc)});
    const b2Vec2 mid = (1.0f / 3) * (positions[ka] + positions[kb] + positions[kc]);
    t.pa = positions[ka] - mid;
    t.pb = positions[kb] - mid;
    t.pc = positions[kc] - mid;
    triads.push_back(t);
}

namespace {
// The Delaunay triangles of the points (Bowyer-Watson: each point replaces the triangles whose
// circumcircle holds it by a fan to their outline), as triples of indices into the points.
std::vector<std::array<int, 3>> Delaunay(const std::vector<b2Vec2>& in) {
    const int n = static_cast<int>(in.size());
    std::vector<std::array<double, 2>> p;
    double lx = 1e300, ly = 1e300, hx = -1e300, hy = -1e300;
    for (const b2Vec2& v : in) {
        p.push_back({v.x, v.y});
        lx = std::min(lx, double(v.x)), ly = std::min(ly, double(v.y));
        hx = std::max(hx, double(v.x)), hy = std::max(hy, double(v.y));
    }
    // A triangle far round every point, its corners n, n + 1, n + 2.
    const double cx = (lx + hx) / 2, cy = (ly + hy) / 2, r = std::max(hx - lx, hy - ly) * 16 + 1;
    p.push_back({cx - 2 * r, cy - r});
    p.push_back({cx + 2 * r, cy - r});
    p.push_back({cx, cy + 2 * r});
    struct Tri {
        int v[3];
        double x, y, r2; // circumcircle
    };
    auto make = [&p](int a, int b, int c) {
        Tri t{{a, b, c}, 0, 0, -1};
        const double ax = p[a][0], ay = p[a][1], bx = p[b][0] - ax, by = p[b][1] - ay, qx = p[c][0] - ax,
                     qy = p[c][1] - ay;
        const double d = 2 * (bx * qy - by * qx);
        if (std::fabs(d) < 1e-12) return t; // no circle: never holds a point, dropped at the end
        const double b2 = bx * bx + by * by, c2 = qx * qx + qy * qy;
        const double ux = (qy * b2 - by * c2) / d, uy = (bx * c2 - qx * b2) / d;
        t.x = ax + ux;
        t.y = ay + uy;
        t.r2 = ux * ux + uy * uy;
        return t;
    };
    std::vector<Tri> tris{make(n, n + 1, n + 2)};
    for (int i = 0; i < n; ++i) {
        std::vector<std::array<int, 2>> edges;
        std::vector<Tri> kept;
        for (const Tri& t : tris) {
            const double dx = p[i][0] - t.x, dy = p[i][1] - t.y;
            if (t.r2 >= 0 && dx * dx + dy * dy < t.r2 * (1 - 1e-9)) {
                for (int e = 0; e < 3; ++e) edges.push_back({t.v[e], t.v[(e + 1) % 3]});
            } else {
                kept.push_back(t);
            }
        }
        // The outline: the edges of one removed triangle only.
        for (std::size_t e = 0; e < edges.size(); ++e) {
            bool shared = false;
            for (std::size_t f = 0; f < edges.size() && !shared; ++f)
                shared = e != f && edges[e][0] == edges[f][1] && edges[e][1] == edges[f][0];
            if (!shared) kept.push_back(make(edges[e][0], edges[e][1], i));
        }
        tris.swap(kept);
    }
    std::vector<std::array<int, 3>> out;
    for (const Tri& t : tris)
        if (t.r2 >= 0 && t.v[0] < n && t.v[1] < n && t.v[2] < n) out.push_back({t.v[0], t.v[1], t.v[2]});
    return out;
}

// The most particles a seam's triangulation takes (the triangulation grows as their square).
constexpr std::size_t kMaxSeamPoints = 2048;
} // namespace

void PhysicsParticleSystem::BondSeamTriads(int first, int seam, int end) {
    std::uint32_t any = 0;
    for (int i = first; i < end; ++i) any |= flags[static_cast<std::size_t>(i)];
    const float diameter = 2 * radius;
    if (!(any & kParticleElastic) || !(diameter > 0) || !std::isfinite(diameter)) return;
    // The particles within two diameters (the longest side of a triangle) of the other run.
    particle_grid::Cells cells;
    particle_grid::Build(positions, first, end, 2 * diameter, &cells);
    std::vector<char> near(static_cast<std::size_t>(end - first), 0);
    const float most = 2 * diameter * 2 * diameter;
    particle_grid::ForEachNear(cells, positions, 2 * diameter, [&](int a, int b) {
        if ((a < seam) != (b < seam) &&
            b2DistanceSquared(positions[static_cast<std::size_t>(a)], positions[static_cast<std::size_t>(b)]) < most)
            near[static_cast<std::size_t>(a - first)] = near[static_cast<std::size_t>(b - first)] = 1;
    });
    std::vector<int> index;
    std::vector<b2Vec2> points;
    for (int i = first; i < end; ++i)
        if (near[static_cast<std::size_t>(i - first)]) {
            index.push_back(i);
            points.push_back(positions[static_cast<std::size_t>(i)]);
        }
    if (points.size() < 3 || points.size() > kMaxSeamPoints) return;
    for (const auto& t : Delaunay(points)) {
        const int a = index[static_cast<std::size_t>(t[0])], b = index[static_cast<std::size_t>(t[1])],
                  c = index[static_cast<std::size_t>(t[2])];
        const int across = (a < seam) + (b < seam) + (c < seam);
        if (across == 1 || across == 2) AddTriad(a, b, c);
    }
}

void PhysicsParticleSystem::FindContacts() {
    const int n = Count();
    const float diameter = 2 * radius;
    m_contacts.clear();
    m_weight.assign(static_cast<std::size_t>(n), 0.0f);
    particle_grid::Build(positions, 0, n, diameter, &m_here);
    particle_grid::ForEachNear(m_here, positions, diameter, [&](int a, int b) {
        const std::size_t ka = static_cast<std::size_t>(a), kb = static_cast<std::size_t>(b);
        b2Vec2 d = positions[kb] - positions[ka];
        const float dist = d.Length();
        if (!(dist < diameter)) return;
        if (dist < b2_epsilon)
            d.Set(0, -1);
        else
            d *= 1.0f / dist;
        const float w = 1 - dist / diameter;
        m_contacts.push_back({a, b, w, d, flags[ka] | flags[kb]});
        m_weight[ka] += w;
        m_weight[kb] += w;
    });
}

void PhysicsParticleSystem::BondReactive() {
    // A reactive particle bonds with those it touches now: pairs, and triangles of three particles
    // that all touch each other; then it is an ordinary particle again.
    const int n = Count();
    BondPairs(0, n, [this](int a, int b) {
        return ((flags[static_cast<std::size_t>(a)] | flags[static_cast<std::size_t>(b)]) & kParticleReactive) != 0;
    });
    std::vector<std::vector<int>> touching(static_cast<std::size_t>(n));
    for (const Contact& c : m_contacts)
        if ((c.flags & kParticleReactive) || (flags[static_cast<std::size_t>(c.a)] & kParticleElastic) ||
            (flags[static_cast<std::size_t>(c.b)] & kParticleElastic)) {
            touching[static_cast<std::size_t>(c.a)].push_back(c.b);
            touching[static_cast<std::size_t>(c.b)].push_back(c.a);
        }
    for (auto& t : touching) std::sort(t.begin(), t.end());
    for (const Contact& c : m_contacts) {
        const auto& ta = touching[static_cast<std::size_t>(c.a)];
        for (int k : ta) {
            if (k <= c.b) continue;
            const std::uint32_t f = c.flags | flags[static_cast<std::size_t>(k)];
            if ((f & kParticleReactive) && (f & kParticleElastic) &&
                std::binary_search(touching[static_cast<std::size_t>(c.b)].begin(),
                                   touching[static_cast<std::size_t>(c.b)].end(), k))
                AddTriad(c.a, c.b, k);
        }
    }
    for (std::uint32_t& f : flags) f &= ~kParticleReactive;
}

void PhysicsParticleSystem::ComputeDepth() {
    // The depth of a solid group's particle below the group's surface: 0 at the surface (a light
    // particle), then the fewest weighted steps through the group's touches, in diameters. It is
    // measured when a group becomes solid or its particles change (made, joined, removed), and
    // kept while the group only moves or bends, as measuring a large group takes many rounds.
    const int n = Count();
    std::vector<const PhysicsParticleGroup*> solid;
    for (const auto& g : m_groups)
        if (g->groupFlags & kGroupSolid) solid.push_back(g.get());
    if (m_depthGeneration == m_generation && solid == m_depthGroups && m_depth.size() == static_cast<std::size_t>(n))
        return;
    m_depthGeneration = m_generation;
    m_depthGroups = std::move(solid);
    auto solidPair = [this](const Contact& c) {
        const PhysicsParticleGroup* g = groupOf[static_cast<std::size_t>(c.a)];
        return g && g == groupOf[static_cast<std::size_t>(c.b)] && (g->groupFlags & kGroupSolid);
    };
    m_sum.assign(static_cast<std::size_t>(n), 0.0f);
    for (const Contact& c : m_contacts)
        if (solidPair(c)) {
            m_sum[static_cast<std::size_t>(c.a)] += c.weight;
            m_sum[static_cast<std::size_t>(c.b)] += c.weight;
        }
    m_depth.assign(static_cast<std::size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        const PhysicsParticleGroup* g = groupOf[static_cast<std::size_t>(i)];
        if (g && (g->groupFlags & kGroupSolid))
            m_depth[static_cast<std::size_t>(i)] =
                m_sum[static_cast<std::size_t>(i)] < kSurfaceWeight ? 0 : b2_maxFloat;
    }
    for (int t = 0; t < n; ++t) {
        bool changed = false;
        for (const Contact& c : m_contacts) {
            if (!solidPair(c)) continue;
            const float r = 1 - c.weight;
            float &da = m_depth[static_cast<std::size_t>(c.a)], &db = m_depth[static_cast<std::size_t>(c.b)];
            if (da > db + r) da = db + r, changed = true;
            if (db > da + r) db = da + r, changed = true;
        }
        if (!changed) break;
    }
    for (float& d : m_depth) d = d < b2_maxFloat ? d * 2 * radius : 0;
}

void PhysicsParticleSystem::SolveViscous() {
    // Touching particles take a part of the difference of their velocities.
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticleViscous)) continue;
        b2Vec2 &va = velocities[static_cast<std::size_t>(c.a)], &vb = velocities[static_cast<std::size_t>(c.b)];
        const b2Vec2 dv = (0.5f * strengths.viscous * c.weight) * (vb - va);
        va += dv;
        vb -= dv;
    }
}

void PhysicsParticleSystem::SolveRepulsive(float dt) {
    // Particles of different groups are pushed apart by their weight.
    const float strength = strengths.repulsive * 2 * radius / dt;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticleRepulsive) ||
            groupOf[static_cast<std::size_t>(c.a)] == groupOf[static_cast<std::size_t>(c.b)])
            continue;
        Apart(velocities, c, 0.5f * strength * c.weight);
    }
}

void PhysicsParticleSystem::SolvePowder(float dt) {
    // Grains closer than a group's lattice spacing are pushed apart by how much closer they are.
    const float strength = strengths.powder * 2 * radius / dt, least = 1 - kParticleStride;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticlePowder) || !(c.weight > least)) continue;
        Apart(velocities, c, 0.5f * strength * (c.weight - least));
    }
}

void PhysicsParticleSystem::SolveTensile(float dt) {
    // Surface tension: each particle's lopsidedness (the sum of (1 - w) w n over its touches) and
    // its crowd (the two weights) pull a touching pair together or push it apart.
    const int n = Count();
    m_sum2.assign(static_cast<std::size_t>(n), b2Vec2(0, 0));
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticleTensile)) continue;
        const b2Vec2 weighted = ((1 - c.weight) * c.weight) * c.normal;
        m_sum2[static_cast<std::size_t>(c.a)] -= weighted;
        m_sum2[static_cast<std::size_t>(c.b)] += weighted;
    }
    const float critical = 2 * radius / dt;
    const float pressure = strengths.tensionPressure * critical, normal = strengths.tensionNormal * critical;
    const float most = kMaxForce * critical;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticleTensile)) continue;
        const std::size_t a = static_cast<std::size_t>(c.a), b = static_cast<std::size_t>(c.b);
        const float h = m_weight[a] + m_weight[b];
        const b2Vec2 s = m_sum2[b] - m_sum2[a];
        const float fn = std::min(pressure * (h - 2) + normal * b2Dot(s, c.normal), most) * c.weight;
        Apart(velocities, c, fn);
    }
}

void PhysicsParticleSystem::SolveSolid(float dt) {
    // A particle that got into a solid group is pushed out by how deep it is.
    const float strength = strengths.ejection / dt;
    for (const Contact& c : m_contacts) {
        const std::size_t a = static_cast<std::size_t>(c.a), b = static_cast<std::size_t>(c.b);
        if (groupOf[a] == groupOf[b]) continue;
        const float h = m_depth[a] + m_depth[b];
        if (h <= 0) continue;
        Apart(velocities, c, 0.5f * strength * h * c.weight);
    }
}

void PhysicsParticleSystem::SolveColourMixing() {
    // Two touching mixers trade a part of each colour byte's difference (whole steps of 1/256).
    const int strength = static_cast<int>(256 * strengths.colourMixing);
    if (strength == 0) return;
    for (const Contact& c : m_contacts) {
        const std::size_t a = static_cast<std::size_t>(c.a), b = static_cast<std::size_t>(c.b);
        if (!(flags[a] & flags[b] & kParticleColourMixing)) continue;
        PhysicsParticleColour &ca = colours[a], &cb = colours[b];
        auto mix = [strength](std::uint8_t& x, std::uint8_t& y) {
            const int d = (strength * (int(y) - int(x))) >> 8;
            x = static_cast<std::uint8_t>(int(x) + d);
            y = static_cast<std::uint8_t>(int(y) - d);
        };
        mix(ca.r, cb.r);
        mix(ca.g, cb.g);
        mix(ca.b, cb.b);
        mix(ca.a, cb.a);
    }
}

void PhysicsParticleSystem::SolveStaticPressure(float dt) {
    // The pressure that holds a fluid at rest up, relaxed over a few rounds through the touches,
    // pushes each touching pair apart.
    const int n = Count();
    const float critical = density * (2 * radius / dt) * (2 * radius / dt);
    const float perWeight = strengths.staticPressure * critical, most = kMaxPressure * critical;
    m_pressure.assign(static_cast<std::size_t>(n), 0.0f);
    for (int t = 0; t < strengths.staticIterations; ++t) {
        m_sum.assign(static_cast<std::size_t>(n), 0.0f);
        for (const Contact& c : m_contacts) {
            if (!(c.flags & kParticleStaticPressure)) continue;
            m_sum[static_cast<std::size_t>(c.a)] += c.weight * m_pressure[static_cast<std::size_t>(c.b)];
            m_sum[static_cast<std::size_t>(c.b)] += c.weight * m_pressure[static_cast<std::size_t>(c.a)];
        }
        for (int i = 0; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (!(flags[k] & kParticleStaticPressure)) continue;
            const float w = m_weight[k];
            const float h = (m_sum[k] + perWeight * (w - kMinWeight)) / (w + strengths.staticRelaxation);
            m_pressure[k] = std::clamp(h, 0.0f, most);
        }
    }
    const float perPressure = dt / (density * 2 * radius);
    for (const Contact& c : m_contacts) {
        const std::size_t a = static_cast<std::size_t>(c.a), b = static_cast<std::size_t>(c.b);
        const float h = m_pressure[a] + m_pressure[b];
        if (h <= 0) continue;
        Apart(velocities, c, 0.5f * perPressure * c.weight * h);
    }
}

void PhysicsParticleSystem::SolveElastic(float dt) {
    // Each triangle, where its particles are about to be, is turned to fit its first shape best,
    // and its particles are pulled toward their places in that turned shape.
    const float strength = strengths.elastic / dt;
    for (const PhysicsParticleTriad& t : triads) {
        if (!(t.flags & kParticleElastic)) continue;
        const std::size_t a = static_cast<std::size_t>(t.a), b = static_cast<std::size_t>(t.b),
                          c = static_cast<std::size_t>(t.c);
        b2Vec2 pa = positions[a] + dt * velocities[a], pb = positions[b] + dt * velocities[b],
               pc = positions[c] + dt * velocities[c];
        const b2Vec2 mid = (1.0f / 3) * (pa + pb + pc);
        pa -= mid;
        pb -= mid;
        pc -= mid;
        b2Rot r;
        r.s = b2Cross(t.pa, pa) + b2Cross(t.pb, pb) + b2Cross(t.pc, pc);
        r.c = b2Dot(t.pa, pa) + b2Dot(t.pb, pb) + b2Dot(t.pc, pc);
        const float length = std::sqrt(r.s * r.s + r.c * r.c);
        if (!(length > 0) || !std::isfinite(length)) continue;
        r.s /= length;
        r.c /= length;
        const float k = strength * t.strength;
        velocities[a] += k * (b2Mul(r, t.pa) - pa);
        velocities[b] += k * (b2Mul(r, t.pb) - pb);
        velocities[c] += k * (b2Mul(r, t.pc) - pc);
    }
}

void PhysicsParticleSystem::SolveSpring(float dt) {
    // Each pair, where its particles are about to be, is pulled back toward its first distance.
    const float strength = strengths.spring / dt;
    for (const PhysicsParticlePair& p : pairs) {
        if (!(p.flags & kParticleSpring)) continue;
        const std::size_t a = static_cast<std::size_t>(p.a), b = static_cast<std::size_t>(p.b);
        const b2Vec2 d = (positions[b] + dt * velocities[b]) - (positions[a] + dt * velocities[a]);
        const float length = d.Length();
        if (!(length > 0) || !std::isfinite(length)) continue;
        const b2Vec2 dv = (strength * p.strength * (p.distance - length) / length) * d;
        velocities[a] -= dv;
        velocities[b] += dv;
    }
}

void PhysicsParticleSystem::LimitVelocity(float dt) {
    // No particle moves more than a diameter in a step.
    const float most = 2 * radius / dt, most2 = most * most;
    for (b2Vec2& v : velocities) {
        const float v2 = b2Dot(v, v);
        if (v2 > most2) v *= std::sqrt(most2 / v2);
    }
}

void PhysicsParticleSystem::SolveBarrier(float dt) {
    // A particle that would cross the segment of a barrier pair during the step is given the
    // segment's velocity where it would meet it, so that it stays on its side.
    const float diameter = 2 * radius;
    for (const PhysicsParticlePair& p : pairs) {
        if (!(p.flags & kParticleBarrier)) continue;
        const std::size_t a = static_cast<std::size_t>(p.a), b = static_cast<std::size_t>(p.b);
        const b2Vec2 pa = positions[a], pb = positions[b], va = velocities[a], vb = velocities[b];
        const b2Vec2 pba = pb - pa, vba = vb - va;
        // Each end and c move at most a diameter in the step.
        const b2Vec2 margin(2 * diameter, 2 * diameter);
        particle_grid::ForEachInBox(m_here, diameter, b2Min(pa, pb) - margin, b2Max(pa, pb) + margin, [&](int ci) {
            const std::size_t c = static_cast<std::size_t>(ci);
            if (c == a || c == b) return;
            const b2Vec2 pca = positions[c] - pa, vca = velocities[c] - va;
            // c meets the moving segment at time t and place s along it where
            // pca + t vca = s (pba + t vba): a quadratic in t.
            const float e2 = b2Cross(vba, vca), e1 = b2Cross(pba, vca) - b2Cross(pca, vba), e0 = b2Cross(pba, pca);
            auto along = [&](float t, float* s) {
                const b2Vec2 qba = pba + t * vba, qca = pca + t * vca;
                const float len2 = b2Dot(qba, qba);
                if (!(len2 > 0)) return false;
                *s = b2Dot(qba, qca) / len2;
                return *s >= 0 && *s <= 1;
            };
            float t = 0, s = 0;
            if (e2 == 0) {
                if (e1 == 0) return;
                t = -e0 / e1;
                if (!(t >= 0 && t < dt) || !along(t, &s)) return;
            } else {
                const float det = e1 * e1 - 4 * e0 * e2;
                if (det < 0) return;
                const float root = std::sqrt(det);
                float t1 = (-e1 - root) / (2 * e2), t2 = (-e1 + root) / (2 * e2);
                if (t1 > t2) std::swap(t1, t2);
                t = t1;
                if (!(t >= 0 && t < dt) || !along(t, &s)) {
                    t = t2;
                    if (!(t >= 0 && t < dt) || !along(t, &s)) return;
                }
            }
            velocities[c] = va + s * vba;
        });
    }
}

void PhysicsParticleSystem::SolveRigid(float dt) {
    // Each rigid group moves as one body of its particles (each of mass 1): the mean of their
    // velocities and the turn about their centre that they carry. Where its particles met a
    // body's shape, impulses at those points, in rounds, keep them from going in (a particle
    // already in comes out by a fifth of its depth a step, so that a landing group does not
    // bounce off its own correction); then every particle moves with the body.
    constexpr float kOutOfShape = 0.2f;
    constexpr int kRounds = 10;
    for (const auto& owned : m_groups) {
        PhysicsParticleGroup* g = owned.get();
        if (!(g->groupFlags & kGroupRigid) || g->last <= g->first) continue;
        const float count = static_cast<float>(g->last - g->first);
        b2Vec2 centre(0, 0), v(0, 0);
        for (int i = g->first; i < g->last; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            centre += positions[k];
            v += velocities[k];
        }
        centre *= 1.0f / count;
        v *= 1.0f / count;
        float inertia = 0, moment = 0;
        for (int i = g->first; i < g->last; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            const b2Vec2 r = positions[k] - centre;
            inertia += b2Dot(r, r);
            moment += b2Cross(r, velocities[k] - v);
        }
        float omega = inertia > 0 ? moment / inertia : 0;
        if (!centre.IsValid() || !v.IsValid() || !std::isfinite(omega)) continue;
        struct Touch {
            b2Vec2 r, n;
            float least, rn, mass, total;
        };
        std::vector<Touch> touches;
        for (int i = g->first; i < g->last; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (!m_touch[k].hit) continue;
            Touch t;
            t.r = positions[k] - centre;
            t.n = m_touch[k].normal;
            const float gap = b2Dot(positions[k] - m_touch[k].surface, t.n) - b2_linearSlop;
            t.least = gap >= 0 ? -gap / dt : -kOutOfShape * gap / dt; // the slowest the point may move along n
            t.rn = b2Cross(t.r, t.n);
            const float k2 = 1 / count + (inertia > 0 ? t.rn * t.rn / inertia : 0);
            t.mass = k2 > 0 ? 1 / k2 : 0;
            t.total = 0;
            touches.push_back(t);
        }
        for (int round = 0; round < kRounds && !touches.empty(); ++round)
            for (Touch& t : touches) {
                const float vn = b2Dot(v + b2Cross(omega, t.r), t.n);
                const float total = std::max(t.total + t.mass * (t.least - vn), 0.0f);
                const float impulse = total - t.total;
                t.total = total;
                v += (impulse / count) * t.n;
                if (inertia > 0) omega += impulse * t.rn / inertia;
            }
        if (!v.IsValid() || !std::isfinite(omega)) continue;
        const b2Rot turn(dt * omega);
        const b2Vec2 shift = centre + dt * v;
        for (int i = g->first; i < g->last; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (flags[k] & kParticleWall) continue; // a wall stays, even in a rigid group
            const b2Vec2 to = b2Mul(turn, positions[k] - centre) + shift;
            velocities[k] = (1.0f / dt) * (to - positions[k]);
            positions[k] = to;
        }
        g->position = b2Mul(turn, g->position - centre) + shift;
        g->angle += dt * omega;
    }
}
