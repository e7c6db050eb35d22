// Fixture definitions: a shape with its points, the material and the settings a bind copies into
// the body, kept by id in a global table. The library shapes are built at each bind, where the
// geometry is checked first: the library aborts on degenerate shapes, so whatever it would refuse
// never reaches it.
#include "Files/Physics/PhysicsFixture_Class.h"

#include "Files/Code/Error.h"

#include <cmath>
#include <unordered_map>

namespace {

std::unordered_map<int, CPhysicsFixture*>& Table() {
    static std::unordered_map<int, CPhysicsFixture*> table;
    return table;
}
int g_nextFixtureId = 1;

void DropShape(CPhysicsFixture* f) {
    f->shape = -1;
    f->points.clear();
    f->points.shrink_to_fit();
    f->pointCapacity = 0;
}

bool Finite(b2Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The library welds points closer than half its linear slop.
constexpr float kWeld = 0.5f * b2_linearSlop;

float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return b2Cross(a - o, b - o);
}

} // namespace

std::vector<b2Vec2> Physics_ConvexHull(const std::vector<b2Vec2>& in) {
    std::vector<b2Vec2> ps;
    for (b2Vec2 v : in) {
        bool unique = true;
        for (b2Vec2 p : ps)
            if (b2DistanceSquared(v, p) < kWeld * kWeld) unique = false;
        if (unique) ps.push_back(v);
    }
    if (ps.size() < 3) return {};
    // Gift wrapping from the rightmost (then lowest) point, dropping collinear points.
    std::size_t start = 0;
    for (std::size_t i = 1; i < ps.size(); ++i)
        if (ps[i].x > ps[start].x || (ps[i].x == ps[start].x && ps[i].y < ps[start].y)) start = i;
    std::vector<b2Vec2> hull;
    std::size_t cur = start;
    do {
        hull.push_back(ps[cur]);
        std::size_t next = (cur + 1) % ps.size();
        for (std::size_t j = 0; j < ps.size(); ++j) {
            if (j == cur) continue;
            const float c = Cross(ps[cur], ps[next], ps[j]);
            if (c < 0 || (c == 0 && b2DistanceSquared(ps[cur], ps[j]) > b2DistanceSquared(ps[cur], ps[next]))) next = j;
        }
        cur = next;
    } while (cur != start && hull.size() <= ps.size());
    // Drop points that sit on the line of their neighbours.
    std::vector<b2Vec2> strict;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const b2Vec2 a = hull[(i + hull.size() - 1) % hull.size()], b = hull[i], c = hull[(i + 1) % hull.size()];
        if (std::fabs(Cross(a, b, c)) > 1e-7f) strict.push_back(b);
    }
    return strict.size() >= 3 ? strict : std::vector<b2Vec2>{};
}

namespace {

float Area(const b2Vec2* v, int n) {
    float a = 0;
    for (int i = 1; i + 1 < n; ++i) a += 0.5f * Cross(v[0], v[i], v[i + 1]);
    return a;
}

} // namespace

int PhysicsFixture_Create() {
    auto* f = new CPhysicsFixture;
    f->id = g_nextFixtureId++;
    Table()[f->id] = f;
    return f->id;
}

CPhysicsFixture* PhysicsFixture_Find(int id) {
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : it->second;
}

bool PhysicsFixture_Delete(int id) {
    auto it = Table().find(id);
    if (it == Table().end()) return false;
    delete it->second;
    Table().erase(it);
    return true;
}

void PhysicsFixture_DeleteAll() {
    for (auto& [id, f] : Table()) delete f;
    Table().clear();
}

void PhysicsFixture_SetCircleShape(CPhysicsFixture* f, float radius) {
    DropShape(f);
    f->shape = kPhysicsCircle;
    f->radius = radius;
}

void PhysicsFixture_SetBoxShape(CPhysicsFixture* f, float halfWidth, float halfHeight) {
    DropShape(f);
    f->shape = kPhysicsBox;
    f->halfWidth = halfWidth;
    f->halfHeight = halfHeight;
}

void PhysicsFixture_SetEdgeShape(CPhysicsFixture* f, float x1, float y1, float x2, float y2) {
    DropShape(f);
    f->shape = kPhysicsEdge;
    f->points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
    f->pointCapacity = 2;
}

void PhysicsFixture_SetPolygonShape(CPhysicsFixture* f) {
    DropShape(f);
    f->shape = kPhysicsPolygon;
    f->points.reserve(kPhysicsMaxPolygonPoints);
    f->pointCapacity = kPhysicsMaxPolygonPoints;
}

void PhysicsFixture_SetChainShape(CPhysicsFixture* f, bool closed) {
    DropShape(f);
    f->shape = kPhysicsChain;
    f->chainClosed = closed;
    f->points.reserve(kPhysicsMaxPolygonPoints);
    f->pointCapacity = kPhysicsMaxPolygonPoints;
}

bool PhysicsFixture_AddPoint(CPhysicsFixture* f, float x, float y) {
    if (f->shape < 0) {
        Error_Report("physics_fixture_add_point called without shape having been set");
        return false;
    }
    if (f->shape == kPhysicsPolygon) {
        if (static_cast<int>(f->points.size()) >= kPhysicsMaxPolygonPoints) return false;
        f->points.emplace_back(x, y);
        const int n = static_cast<int>(f->points.size());
        if (n < 3) return true;
        const auto& p = f->points;
        for (int i = 0; i < n; ++i) {
            const int i1 = (i + 1) % n;
            const float ex = p[i1].x - p[i].x, ey = p[i1].y - p[i].y;
            for (int j = 0; j < n; ++j) {
                if (j == i || j == i1) continue;
                if ((p[j].y - p[i].y) * ex - (p[j].x - p[i].x) * ey <= -9.9999997e-6f) {
                    Error_Report("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", f->id);
                    return false;
                }
            }
        }
        return true;
    }
    if (f->shape == kPhysicsChain) {
        const int n = static_cast<int>(f->points.size());
        if (n >= f->pointCapacity) {
            f->pointCapacity = (3 * n) / 2;
            f->points.reserve(f->pointCapacity);
        }
        f->points.emplace_back(x, y);
        return true;
    }
    return false;
}

void PhysicsFixture_SetDensity(CPhysicsFixture* f, float v) {
    f->density = v;
}
void PhysicsFixture_SetFriction(CPhysicsFixture* f, float v) {
    f->friction = v < 0 ? 0 : v;
}
void PhysicsFixture_SetRestitution(CPhysicsFixture* f, float v) {
    f->restitution = v;
}
void PhysicsFixture_SetCollisionGroup(CPhysicsFixture* f, std::int32_t group) {
    f->group = static_cast<std::int16_t>(group);
}
void PhysicsFixture_SetSensor(CPhysicsFixture* f, bool sensor) {
    f->sensor = sensor;
}
void PhysicsFixture_SetLinearDamping(CPhysicsFixture* f, float v) {
    f->linearDamping = v;
}
void PhysicsFixture_SetAngularDamping(CPhysicsFixture* f, float v) {
    f->angularDamping = v;
}
void PhysicsFixture_SetAwake(CPhysicsFixture* f, bool awake) {
    f->awake = awake;
}
void PhysicsFixture_SetKinematic(CPhysicsFixture* f) {
    f->kinematic = true;
}

PhysicsFixtureInfo PhysicsFixture_Info(const CPhysicsFixture* f) {
    PhysicsFixtureInfo info;
    info.id = f->id;
    info.shape = f->shape == kPhysicsBox ? kPhysicsPolygon : f->shape;
    info.pointCount = static_cast<int>(f->points.size());
    info.pointCapacity = f->pointCapacity;
    info.group = f->group;
    info.density = f->density;
    info.friction = f->friction;
    info.restitution = f->restitution;
    return info;
}

PhysicsShapes PhysicsFixture_BuildShapes(const CPhysicsFixture* f, b2Vec2 shift, const char* objectName) {
    PhysicsShapes out;
    out.defined = f->shape >= 0;
    if (!Finite(shift)) return out;
    switch (f->shape) {
        case kPhysicsCircle: {
            // A negative radius is kept as given; the library gets its size, as an inside-out
            // circle would corrupt its tree.
            if (!std::isfinite(f->radius)) break;
            auto* c = new b2CircleShape;
            c->m_radius = std::fabs(f->radius);
            c->m_p = shift;
            out.shapes.emplace_back(c);
            break;
        }
        case kPhysicsBox: {
            if (!std::isfinite(f->halfWidth) || !std::isfinite(f->halfHeight)) break;
            // A box too thin for the library becomes the thinnest it takes.
            const float hw = std::fmax(std::fabs(f->halfWidth), b2_linearSlop);
            const float hh = std::fmax(std::fabs(f->halfHeight), b2_linearSlop);
            auto* p = new b2PolygonShape;
            p->SetAsBox(hw, hh, shift, 0);
            out.shapes.emplace_back(p);
            break;
        }
        case kPhysicsEdge: {
            if (f->points.size() != 2 || !Finite(f->points[0]) || !Finite(f->points[1])) break;
            auto* e = new b2EdgeShape;
            e->SetTwoSided(f->points[0] + shift, f->points[1] + shift);
            out.shapes.emplace_back(e);
            break;
        }
        case kPhysicsPolygon: {
            bool finite = true;
            std::vector<b2Vec2> moved;
            for (b2Vec2 v : f->points) {
                finite = finite && Finite(v);
                moved.push_back(v + shift);
            }
            const std::vector<b2Vec2> hull =
                f->points.size() > 2 && finite ? Physics_ConvexHull(moved) : std::vector<b2Vec2>{};
            // More points than the library's polygons hold: a fan of convex pieces from the first.
            const int n = static_cast<int>(hull.size());
            for (int start = 1; start + 1 < n; start += b2_maxPolygonVertices - 2) {
                b2Vec2 piece[b2_maxPolygonVertices];
                int count = 0;
                piece[count++] = hull[0];
                for (int k = start; k < n && count < b2_maxPolygonVertices; ++k) piece[count++] = hull[k];
                if (count < 3 || Area(piece, count) <= 1e-6f) continue;
                auto* p = new b2PolygonShape;
                p->Set(piece, count);
                p->m_radius = b2_polygonRadius;
                out.shapes.emplace_back(p);
                if (start + count - 1 >= n) break;
            }
            // Three points or more that make no polygon are the library's degenerate case: its
            // check, not the message for too few points.
            if (f->points.size() <= 2)
                Error_Report("Too few vertices in polygon shape fixture for %s",
                             objectName ? objectName : "<undefined>");
            else if (out.shapes.empty())
                Physics_ReportLibraryCheck(false, L"false");
            break;
        }
        case kPhysicsChain: {
            std::vector<b2Vec2> kept;
            bool finite = true;
            for (b2Vec2 v : f->points) {
                finite = finite && Finite(v);
                v += shift;
                if (kept.empty() || b2DistanceSquared(kept.back(), v) > 4 * b2_linearSlop * b2_linearSlop)
                    kept.push_back(v);
            }
            if (f->chainClosed)
                while (kept.size() > 1 &&
                       b2DistanceSquared(kept.back(), kept.front()) <= 4 * b2_linearSlop * b2_linearSlop)
                    kept.pop_back();
            const std::size_t least = f->chainClosed ? 3 : 2;
            if (!finite || kept.size() < least) {
                Physics_ReportLibraryCheck(false, f->chainClosed ? L"count >= 3" : L"count >= 2");
                break;
            }
            auto* c = new b2ChainShape;
            const int count = static_cast<int>(kept.size());
            if (f->chainClosed)
                c->CreateLoop(kept.data(), count);
            else
                c->CreateChain(kept.data(), count, kept.front(), kept.back());
            out.shapes.emplace_back(c);
            break;
        }
        default:
            break;
    }
    return out;
}
