// A builder-made game whose first room has a physics world, started and stepped by the runner's
// frame code: a crate bound by its creation code falls onto the ground, the pair's collision
// events run while they touch and the crate settles, and it comes to rest on the ground's top.
#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"
#include "support/EventsTestSupport.h"

#include "Files/Code/CodeTable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Run/Event_Passes.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qfbuild;

using events_test::g_rowBody;
using events_test::g_seen;
enum Rows : int { rGroundHitsCrate = 0, rCrateHitsGround, rGroundCode, rCrateCode };

// How often a row ran.
std::size_t Ran(int row) {
    std::size_t n = 0;
    for (const events_test::Seen& s : g_seen) n += s.row == row;
    return n;
}

constexpr int kGround = 100001, kCrate = 100002;

class PhysicsRoomRunTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        test_support::RoomRun_Prepare();
        g_seen.clear();
        for (auto& b : g_rowBody) b = nullptr;
    }
    void TearDown() override {
        test_support::RoomRun_Reset();
        PhysicsFixture_DeleteAll();
        for (auto& b : g_rowBody) b = nullptr;
        DataFileTest::TearDown();
    }
    void LoadGame() {
        Code_SetCompiledCode(events_test::TestCode());
        ObjectDesc ground, crate;
        ground.name = "ob_ground";
        ground.events = {{4, 1, rGroundHitsCrate}};
        crate.name = "ob_crate";
        crate.events = {{4, 0, rCrateHitsGround}};
        // Physics objects: the collision pairs are built for them. Without sprites their
        // instances get no body of their own; the creation codes bind one.
        ground.usesPhysics = crate.usesPhysics = true;
        RoomDesc r0;
        r0.name = "R0";
        r0.usesPhysics = true;
        r0.gravityY = 10.8f; // kept as whole metres per second squared: 10
        r0.pixelsToMetres = 0.1f;
        RoomInstanceDesc g, c;
        g.object = 0, g.id = kGround, g.x = 320, g.y = 400, g.creationCode = rGroundCode;
        c.object = 1, c.id = kCrate, c.x = 320, c.y = 300, c.creationCode = rCrateCode;
        r0.instances = {g, c};
        LayerDesc layer;
        layer.name = "Instances";
        layer.id = 1;
        layer.instances = {kGround, kCrate};
        r0.layers = {layer};
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "physics";
        h.roomOrder = {0};
        h.lastInstanceId = 100010;
        WriteHeader(w, h);
        WriteObjects(w, {ground, crate}, 17);
        WriteRooms(w, {r0});
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
    }
    static void Frame() {
        Run_FrameStep();
        Run_HandlePendingRoom();
    }
};

TEST_F(PhysicsRoomRunTest, ACrateFallsCollidesAndRestsOnTheGround) {
    LoadGame();
    // The ground is 200 x 10 px, static; the crate 20 x 20 px of density 1.
    const int groundShape = PhysicsFixture_Create(), crateShape = PhysicsFixture_Create();
    PhysicsFixture_SetBoxShape(PhysicsFixture_Find(groundShape), 10, 0.5f);
    PhysicsFixture_SetBoxShape(PhysicsFixture_Find(crateShape), 1, 1);
    PhysicsFixture_SetDensity(PhysicsFixture_Find(crateShape), 1);
    g_rowBody[rGroundCode] = [&](int, CInstance* self, CInstance*) {
        PhysicsFixture_Bind(self, groundShape, self->id, 0, 0, false);
    };
    g_rowBody[rCrateCode] = [&](int, CInstance* self, CInstance*) {
        PhysicsFixture_Bind(self, crateShape, self->id, 0, 0, false);
    };
    ASSERT_TRUE(Run_StartGame(false));
    ASSERT_NE(Run_Room->physicsWorld, nullptr);
    EXPECT_EQ(Run_Room->physicsWorld->gravityY, 10);
    CInstance* crate = Instance_FindById(kCrate);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->m_pPhysicsObject, nullptr);

    // Free fall: 85 px to the ground's top takes 8.5 m at 10 m/s^2, about 1.3 s; no events before.
    int firstContact = -1;
    for (int frame = 1; frame <= 240; ++frame) {
        Frame();
        if (firstContact < 0 && Ran(rCrateHitsGround) > 0) firstContact = frame;
    }
    EXPECT_GT(firstContact, 60);
    EXPECT_LT(firstContact, 90);
    // Both sides run their events, once each per frame of contact, until the resting crate
    // sleeps (a sleeping pair is not solved, so it reports nothing).
    EXPECT_EQ(Ran(rGroundHitsCrate), Ran(rCrateHitsGround));
    EXPECT_GT(Ran(rGroundHitsCrate), 10u);
    EXPECT_LT(Ran(rGroundHitsCrate), static_cast<std::size_t>(240 - firstContact));
    double sleeping = 0;
    EXPECT_TRUE(PhysicsObject_Get(crate, PhysicsBodyValue::Sleeping, &sleeping));
    EXPECT_EQ(sleeping, 1);
    // At rest: the crate's bottom (10 px below its centre) on the ground's top at 395 px.
    EXPECT_NEAR(crate->y, 385, 0.5);
    EXPECT_NEAR(crate->x, 320, 0.5);
    EXPECT_NEAR(crate->image_angle, 0, 0.5);
}

} // namespace
