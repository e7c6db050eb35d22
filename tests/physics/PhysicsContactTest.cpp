// Contacts of a frame become one pair of collision events per fixture pair, in which the contact
// variables read the points and normals of every library step of the frame.
#include "PhysicsTestWorld.h"
#include "support/EventsTestSupport.h"

#include "Files/Object/Object_Services.h"
#include "Files/Variable/Variable.h"

#include <set>

namespace {

using events_test::g_rowBody;
using events_test::g_seen;

// What an event saw of its contact.
struct Read {
    int self;
    double points = -1, x2 = 0, normalY = 0;
    float recordX2 = 0; // point 2 as the record holds it, in pixels
};

class PhysicsContactTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Runner_MarkMainThread();
        Code_SetCompiledCode(events_test::TestCode());
        g_seen.clear();
        for (auto& b : g_rowBody) b = nullptr;
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        for (auto& b : g_rowBody) b = nullptr;
        Code_SetCompiledCode(nullptr);
    }
    // 0 Ground (row 0) and 1 Crate (row 1) with events for each other, at that update speed;
    // crates rest on the ground's top at 95 px.
    void Scene(int speed, int crates) {
        Load({PhysicsObj("Ground", {{4, 1, 0, false}}), PhysicsObj("Crate", {{4, 0, 1, false}})}, 0.1f, speed);
        ground = Put(0, 100, 100);
        ASSERT_EQ(Bind(Box(5, 0.5f, 0), ground), 0);
        for (int k = 0; k < crates; ++k) Bind(Box(0.5f, 0.5f, 1), Put(1, 60 + 30 * k, 90));
    }
    void Record(std::vector<Read>& reads) {
        for (int row : {0, 1})
            g_rowBody[row] = [&, this](int, CInstance* self, CInstance*) {
                Read r{self->id};
                Physics_ReadContactVariable(self, 0, 0, &r.points);
                Physics_ReadContactVariable(self, 1, 2, &r.x2);
                Physics_ReadContactVariable(self, 4, 0, &r.normalY);
                const PhysicsContactRecord* c = World()->state->currentContact;
                if (c && c->manifoldCount > 1) r.recordX2 = c->world[1].points[0].x / World()->scale;
                reads.push_back(r);
            };
    }
    CInstance* ground = nullptr;
};

TEST_F(PhysicsContactTest, OnePairOfEventsAFrameHoldsThePointsOfEveryStep) {
    struct Case {
        int speed;
        double points;
    };
    for (const Case c : {Case{60, 2}, Case{120, 4}}) {
        Scene(c.speed, 1);
        std::vector<Read> reads;
        Record(reads);
        Frames(1);
        ASSERT_EQ(reads.size(), 2u) << c.speed;
        for (const Read& r : reads) {
            EXPECT_EQ(r.points, c.points) << c.speed;
            // Normals point from the reader to the other side: the ground reads up, the crate down.
            EXPECT_NEAR(r.normalY, r.self == ground->id ? -1 : 1, 1e-5) << c.speed;
            if (c.points == 4) {
                EXPECT_FLOAT_EQ(static_cast<float>(r.x2), r.recordX2);
            }
        }
        EXPECT_EQ(reads[0].self, ground->id);
        // Outside the events nothing is read.
        double outside = -1;
        EXPECT_TRUE(Physics_ReadContactVariable(ground, 0, 0, &outside));
        EXPECT_EQ(outside, 0);
        EXPECT_FALSE(Physics_ReadContactVariable(ground, 1, 0, &outside));
    }
}

// Many pairs in a frame, over several frames: every pair still gathers the manifolds of both steps
// into its own record, and raises one pair of events.
TEST_F(PhysicsContactTest, ManyPairsEachKeepOneRecordAFrame) {
    constexpr int kCrates = 100;
    Load({PhysicsObj("Ground", {{4, 1, 0, false}}), PhysicsObj("Crate", {{4, 0, 1, false}})}, 0.1f, 120);
    ground = Put(0, 2000, 100);
    ASSERT_EQ(Bind(Box(200, 0.5f, 0), ground), 0);
    for (int k = 0; k < kCrates; ++k) ASSERT_EQ(Bind(Box(0.5f, 0.5f, 1), Put(1, 60 + 30 * k, 90)), 0);
    std::vector<Read> reads;
    Record(reads);
    for (int frame = 0; frame < 3; ++frame) {
        reads.clear();
        Frames(1);
        ASSERT_EQ(reads.size(), 2u * kCrates) << frame;
        int groundReads = 0;
        std::set<int> crates;
        for (const Read& r : reads) {
            // At least the two points of each step's manifold.
            EXPECT_GE(r.points, 4) << frame;
            if (r.self == ground->id)
                ++groundReads;
            else
                EXPECT_TRUE(crates.insert(r.self).second) << frame;
        }
        EXPECT_EQ(groundReads, kCrates) << frame;
    }
}

TEST_F(PhysicsContactTest, RecordsOfAnInstanceGoneEarlierInTheFrameRaiseNothing) {
    enum { Keep, Destroy, FreeBody, RemoveFixture };
    struct Case {
        int what;
        std::size_t events;
    };
    for (const Case c : {Case{Keep, 4}, Case{Destroy, 2}, Case{FreeBody, 2}, Case{RemoveFixture, 2}}) {
        Scene(60, 2);
        g_rowBody[1] = [&c](int, CInstance*, CInstance* other) {
            if (c.what == Destroy) other->m_instanceFlags |= kInstanceDestroyed;
            if (c.what == FreeBody && other->m_pPhysicsObject) PhysicsObject_Destroy(other->m_pPhysicsObject);
            if (c.what == RemoveFixture) PhysicsObject_RemoveFixture(other, 0);
        };
        g_seen.clear();
        Frames(1);
        EXPECT_EQ(g_seen.size(), c.events) << c.what;
    }
}

TEST_F(PhysicsContactTest, ANegativeIndexIsReportedWithItsVariable) {
    Scene(60, 0);
    double v = 0;
    EXPECT_FALSE(Physics_ReadContactVariable(ground, 1, -2147483647 - 1, &v));
    EXPECT_FALSE(Physics_ReadContactVariable(ground, 4, -1, &v));
    EXPECT_EQ(console.Count("Invalid index passed to phy_collision_x -2147483648"), 1);
    EXPECT_EQ(console.Count("Invalid index passed to phy_col_normal_y -1"), 1);
}

TEST_F(PhysicsContactTest, ASensorRaisesItsEventsOnlyWhenTheContactBegins) {
    Load({PhysicsObj("Zone", {{4, 1, 0, false}}), PhysicsObj("Crate", {{4, 0, 1, false}})});
    World()->SetGravity(0, 0);
    CInstance* zone = Put(0, 100, 100);
    const int sensor = Box(5, 5, 0);
    PhysicsFixture_SetSensor(PhysicsFixture_Find(sensor), true);
    Bind(sensor, zone);
    Bind(Box(0.5f, 0.5f, 1), Put(1, 100, 100));
    std::vector<std::size_t> perFrame;
    for (int k = 0; k < 3; ++k) {
        g_seen.clear();
        Frames(1);
        perFrame.push_back(g_seen.size());
    }
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{2, 0, 0}));
}

// The contact variables through the variable table: undefined without a physics body, nothing
// written where the contact has no such point, a refused read for a negative element.
TEST_F(PhysicsContactTest, TheContactVariablesReadUnsetWithoutAPointAndUndefinedWithoutABody) {
    Variable_BuiltIn_Init();
    Scene(60, 0);
    bool ok = false;
    auto read = [&ok](CInstance* i, const char* name, int index) {
        RValue out;
        out.InitUnset();
        ok = BuiltinVariable_Get(i, BuiltinVariable_Find(name), index, &out);
        return out.Kind();
    };
    EXPECT_EQ(read(ground, "phy_collision_points", ARRAY_INDEX_NONE), VALUE_REAL);
    EXPECT_EQ(read(ground, "phy_collision_x", 0), VALUE_UNSET); // no contact outside an event
    EXPECT_TRUE(ok);
    EXPECT_EQ(read(ground, "phy_col_normal_y", -1), VALUE_UNSET);
    EXPECT_FALSE(ok);
    EXPECT_EQ(console.Count("Invalid index passed to phy_col_normal_y -1"), 1);
    CPhysicsObject* body = ground->m_pPhysicsObject;
    ground->m_pPhysicsObject = nullptr;
    EXPECT_EQ(read(ground, "phy_collision_points", ARRAY_INDEX_NONE), VALUE_UNDEFINED);
    ground->m_pPhysicsObject = body;
    BuiltinVariable_FreeAll();
}

} // namespace
