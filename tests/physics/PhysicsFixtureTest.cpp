// Fixture definitions: ids, the point rules of polygons and chains, the stored values, and the
// shapes a bind makes of them, however degenerate the script's geometry.
#include "PhysicsTestWorld.h"

#include <cmath>

namespace {

// Checks fixture definitions in two stages: what the setters and PhysicsFixture_AddPoint store,
// and what Bind then turns into library fixtures. A definition is made under an id, looked up by
// it, given a shape and then points, and only after that bound to an instance. Adding a point can
// store it and still return false, and binding can succeed without making a library fixture, so
// the tests look at the stored counts, the console text and the body's fixture list rather than at
// return values alone.
class PhysicsFixtureTest : public PhysicsTest {};

TEST_F(PhysicsFixtureTest, IdsCountUpAndAreNeverReused) {
    const int a = PhysicsFixture_Create();
    const int b = PhysicsFixture_Create();
    EXPECT_EQ(b, a + 1);
    EXPECT_TRUE(PhysicsFixture_Delete(b));
    EXPECT_FALSE(PhysicsFixture_Delete(b));
    EXPECT_EQ(PhysicsFixture_Find(b), nullptr);
    // The highest id has just been deleted, yet the next one is b + 1, so a stale id held by a
    // script cannot come to mean a new fixture.
    EXPECT_EQ(PhysicsFixture_Create(), b + 1);
}

TEST_F(PhysicsFixtureTest, PointsAreAcceptedByShapeKindOrder) {
    enum Kind { None, Polygon, ClosedChain, Edge, Circle };
    struct Case {
        const char* what;
        Kind kind;
        std::vector<b2Vec2> points;
        // The answer for the last point only. False does not mean that the point was dropped: the
        // concave case stores its fourth point and returns false, while the 33rd point of a full
        // polygon is refused and not stored.
        bool lastAccepted;
        int stored, capacity;
        const char* message; // nullptr: none
    };
    // With y growing downwards this order is clockwise on screen, and the cross product of its
    // first two edges, (1, 0) and (0, 1), is +1. The anticlockwise case starts with (0, 1) and (1,
    // 0), which give -1.
    std::vector<b2Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<b2Vec2> circle32, chain40;
    // Runs to 33 points, one more than a polygon holds; the last one falls on the first again at a
    // full turn.
    for (int k = 0; k < 33; ++k) {
        const float a = 2 * kPhysicsPi * k / 32;
        circle32.emplace_back(std::cos(a), std::sin(a));
    }
    // The zigzag turns both ways, which a polygon would report as concave but a chain accepts. Its
    // 40 points also take the capacity past 32, to 48.
    for (int k = 0; k < 40; ++k) chain40.emplace_back(k, k % 2);
    const Case cases[] = {
        {"no shape", None, {{0, 0}}, false, 0, 0, "physics_fixture_add_point called without shape having been set"},
        {"clockwise on screen", Polygon, square, true, 4, 32, nullptr},
        {"anticlockwise on screen",
         Polygon,
         {{0, 0}, {0, 1}, {1, 1}},
         false,
         3,
         32,
         "ERROR: The polygon shape for fixture"},
        {"concave", Polygon, {{0, 0}, {2, 0}, {2, 2}, {1, 0.5f}}, false, 4, 32, "is concave or ordered anti-clockwise"},
        {"a 33rd point", Polygon, circle32, false, 32, 32, nullptr},
        {"a chain of 40", ClosedChain, chain40, true, 40, 48, nullptr},
        {"an edge", Edge, {{5, 5}}, false, 2, 2, nullptr},
        {"a circle", Circle, {{5, 5}}, false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the count of exactly one message covers this definition
        // alone.
        console.text.clear();
        CPhysicsFixture* f = PhysicsFixture_Find(PhysicsFixture_Create());
        if (c.kind == Polygon) PhysicsFixture_SetPolygonShape(f);
        if (c.kind == ClosedChain) PhysicsFixture_SetChainShape(f, true);
        if (c.kind == Edge) PhysicsFixture_SetEdgeShape(f, 0, 0, 1, 1);
        if (c.kind == Circle) PhysicsFixture_SetCircleShape(f, 1);
        bool last = false;
        for (b2Vec2 p : c.points) last = PhysicsFixture_AddPoint(f, p.x, p.y);
        EXPECT_EQ(last, c.lastAccepted) << c.what;
        const PhysicsFixtureInfo info = PhysicsFixture_Info(f);
        EXPECT_EQ(info.pointCount, c.stored) << c.what;
        EXPECT_EQ(info.pointCapacity, c.capacity) << c.what;
        if (c.message)
            EXPECT_EQ(console.Count(c.message), 1) << c.what << ": " << console.text;
        else
            EXPECT_EQ(console.text, "") << c.what;
    }
}

TEST_F(PhysicsFixtureTest, StoredValuesTakeTheirTypesAndFloors) {
    CPhysicsFixture* f = PhysicsFixture_Find(PhysicsFixture_Create());
    // The group is kept in 16 signed bits: 40000 - 65536 = -25536.
    PhysicsFixture_SetCollisionGroup(f, 40000);
    PhysicsFixture_SetFriction(f, -3);
    // Unlike friction, which is raised to 0, a negative radius is stored as given; what becomes of
    // it is settled when the fixture is bound.
    PhysicsFixture_SetCircleShape(f, -2);
    const PhysicsFixtureInfo info = PhysicsFixture_Info(f);
    EXPECT_EQ(info.group, -25536);
    EXPECT_EQ(info.friction, 0);
    EXPECT_EQ(info.shape, kPhysicsCircle);
    EXPECT_EQ(f->radius, -2);
    // A polygon after an edge starts from no points.
    PhysicsFixture_SetEdgeShape(f, 0, 0, 1, 1);
    PhysicsFixture_SetPolygonShape(f);
    EXPECT_EQ(PhysicsFixture_Info(f).pointCount, 0);
}

TEST_F(PhysicsFixtureTest, AConvexPolygonOfTwentyPointsWeighsItsAreaTimesItsDensity) {
    Load({PhysicsObj("Wheel")});
    std::vector<b2Vec2> points;
    for (int k = 0; k < 20; ++k) {
        const float a = 2 * kPhysicsPi * k / 20;
        points.emplace_back(2 * std::cos(a), 2 * std::sin(a));
    }
    CInstance* wheel = Put(0, 0, 0);
    ASSERT_EQ(Bind(Polygon(points, 3), wheel), 0);
    // The area of a regular polygon is n / 2 * r * r * sin(2 pi / n), here 40 * sin(18 degrees),
    // about 12.36, which at density 3 weighs about 37.1. Twenty points are more than the 8
    // vertices Box2D allows a polygon by default, so the outline has to be cut up, and pieces that
    // overlapped or left gaps would change the mass.
    const double area = 0.5 * 20 * 4 * std::sin(2 * 3.14159265358979 / 20);
    EXPECT_NEAR(Get(wheel, PhysicsBodyValue::Mass) / (area * 3), 1, 1e-5);
    EXPECT_EQ(Body(wheel)->GetType(), b2_dynamicBody);
}

// Nothing a script can give reaches a check of the library: every bind below ends with a
// message or a neutral result and the process alive.
TEST_F(PhysicsFixtureTest, DegenerateOrNonFiniteShapesMakeNoLibraryFixture) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* what;
        std::function<void(CPhysicsFixture*)> shape;
        int pieces;          // library fixtures made
        const char* message; // nullptr: none
    };
    // Returns the setup step as a closure. The points are captured by value because the parameter
    // is gone by the time the case loop calls it.
    auto polygon = [](std::vector<b2Vec2> ps) {
        return [ps](CPhysicsFixture* f) {
            PhysicsFixture_SetPolygonShape(f);
            for (b2Vec2 p : ps) PhysicsFixture_AddPoint(f, p.x, p.y);
        };
    };
    auto chain = [](bool closed, std::vector<b2Vec2> ps) {
        return [closed, ps](CPhysicsFixture* f) {
            PhysicsFixture_SetChainShape(f, closed);
            for (b2Vec2 p : ps) PhysicsFixture_AddPoint(f, p.x, p.y);
        };
    };
    std::vector<b2Vec2> ring, tinyRing;
    for (int k = 0; k < 32; ++k) {
        const float a = 2 * kPhysicsPi * k / 32;
        ring.emplace_back(std::cos(a), std::sin(a));
        // The same ring shrunk to a radius of 0.1 mm. Its points lie so close together that they
        // weld, and no polygon remains.
        tinyRing.emplace_back(1e-4f * std::cos(a), 1e-4f * std::sin(a));
    }
    std::vector<b2Vec2> thousand;
    // A straight row, of which the first 32 points are kept; being collinear they enclose no area,
    // so nothing is made.
    for (int k = 0; k < 1000; ++k) thousand.emplace_back(k * 0.01f, 0);
    std::vector<b2Vec2> zigzag;
    for (int k = 0; k < 40; ++k) zigzag.emplace_back(k, k % 2);
    const char* tooFew = "Too few vertices in polygon shape fixture for Body";
    // Only polygons with fewer than three points are reported; other outlines without a usable
    // area fail silently. The ring of 32 makes 5 pieces because it splits into 30 triangles and a
    // piece of 8 vertices covers 6 of them. A negative radius or a half width of 0 still makes a
    // fixture, whereas NaN or infinity does not.
    const Case cases[] = {
        {"polygon of 0 points", polygon({}), 0, tooFew},
        {"polygon of 2 points", polygon({{0, 0}, {1, 0}}), 0, tooFew},
        {"collinear polygon", polygon({{0, 0}, {1, 0}, {2, 0}}), 0, nullptr},
        {"polygon welding to one point", polygon({{0, 0}, {1e-4f, 0}, {1e-4f, 1e-4f}}), 0, nullptr},
        {"sliver polygon", polygon({{0, 0}, {1, 0}, {1, 1e-6f}}), 0, nullptr},
        {"polygon of 32 points", polygon(ring), 5, nullptr},
        {"polygon of 32 welded points", polygon(tinyRing), 0, nullptr},
        {"polygon of 1000 points (32 kept)", polygon(thousand), 0, nullptr},
        {"polygon with a NaN point", polygon({{0, 0}, {1, 0}, {nan, 1}}), 0, nullptr},
        {"chain of 1 point", chain(false, {{0, 0}}), 0, nullptr},
        {"chain of points 1 mm apart", chain(false, {{0, 0}, {0.001f, 0}, {0.002f, 0}}), 0, nullptr},
        {"closed chain of 2 points", chain(true, {{0, 0}, {1, 0}}), 0, nullptr},
        {"chain with an infinite point", chain(false, {{0, 0}, {inf, 0}}), 0, nullptr},
        {"chain of 40 points", chain(false, zigzag), 1, nullptr},
        {"circle of negative radius", [](CPhysicsFixture* f) { PhysicsFixture_SetCircleShape(f, -1); }, 1, nullptr},
        {"circle of NaN radius", [nan](CPhysicsFixture* f) { PhysicsFixture_SetCircleShape(f, nan); }, 0, nullptr},
        {"box of half width 0", [](CPhysicsFixture* f) { PhysicsFixture_SetBoxShape(f, 0, 1); }, 1, nullptr},
        {"box of infinite size", [inf](CPhysicsFixture* f) { PhysicsFixture_SetBoxShape(f, inf, 1); }, 0, nullptr},
        {"edge of NaN", [nan](CPhysicsFixture* f) { PhysicsFixture_SetEdgeShape(f, 0, 0, nan, 1); }, 0, nullptr},
    };
    for (const Case& c : cases) {
        Load({PhysicsObj("Body")});
        console.text.clear();
        const int id = PhysicsFixture_Create();
        CPhysicsFixture* f = PhysicsFixture_Find(id);
        c.shape(f);
        PhysicsFixture_SetDensity(f, 1);
        CInstance* body = Put(0, 10, 10);
        // Cleared a second time to drop what adding the points printed, so that only messages from
        // the bind are counted.
        console.text.clear();
        // Bind returns 0 whether or not a library fixture was made, and the body exists either
        // way, so the pieces have to be counted on the body itself.
        EXPECT_EQ(Bind(id, body), 0) << c.what;
        ASSERT_NE(Body(body), nullptr) << c.what;
        int pieces = 0;
        for (b2Fixture* x = Body(body)->GetFixtureList(); x; x = x->GetNext()) ++pieces;
        EXPECT_EQ(pieces, c.pieces) << c.what;
        if (c.message)
            EXPECT_EQ(console.Count(c.message), 1) << c.what << ": " << console.text;
        else
            EXPECT_EQ(console.text, "") << c.what << ": " << console.text;
        // Steps the world with whatever was made, since a bad shape or a body without fixtures
        // might only cause trouble in the solver.
        Frames(2);
    }
}

} // namespace
