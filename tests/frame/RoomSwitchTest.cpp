// The pending room values after a frame, and the room switch they lead to, on fake rooms.
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Run/Run_Shutdown.h"
#include "Win32/QuillfenM.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Whole room switches run here on plain structs cast to the engine's room and instance pointers,
// with a services table that understands them and writes each build, clear, event and creation
// code to a log. A test fills the list of placed ids, starts the game, sets the pending room,
// calls Run_HandlePendingRoom and checks the log's order. No fake may reach a default service that
// reads a real room or instance, so the table replaces the room and instance entries. The fakes
// stay alive until TearDown, even after their room is logged as cleared.
struct FakeInstance {
    std::uint32_t flags = 0;
    FakeInstance* next = nullptr;
    int id = 0;
};
struct FakeRoomRec {
    int index = 0;
    bool persistent = false;
    // The order in which instances are created, kept apart from the order of the linked list
    // below.
    std::vector<int> creation;
    FakeInstance* first = nullptr;
};

std::vector<std::string> g_log;
// Finds instances but does not own them; building another instance with the same id replaces the
// entry.
std::map<int, FakeInstance*> g_ids;
// Owns the rooms: the fake roomClearAndDelete only logs, so they are deleted in TearDown.
std::vector<FakeRoomRec*> g_made;
std::map<int, std::vector<int>> g_placed; // room index -> placed instance ids
int g_gotoDuringCreate = -1;              // room requested by the Create event of instance id
std::vector<FakeInstance*> g_allInstances;

// This cast and the two below hold only because the pointers handed to the services were made from
// these structs; a real room or instance must never get here.
FakeRoomRec* R(CRoom* r) {
    return reinterpret_cast<FakeRoomRec*>(r);
}
FakeInstance* I(CInstance* i) {
    return reinterpret_cast<FakeInstance*>(i);
}
CInstance* C(FakeInstance* i) {
    return reinterpret_cast<CInstance*>(i);
}
void L(const std::string& s) {
    g_log.push_back(s);
}

RunServices RoomFakes() {
    RunServices s = RunServices_Defaults();
    // The fake rooms are not rooms: every room entry of the table gets a fake.
    s.roomReapDestroyed = [](CRoom*, bool) {};
    s.spatialRebuildAll = [](bool) {};
    s.instanceRefreshBBox = [](CInstance*) {};
    s.roomRelinkDeactivated = [](CRoom*) {};
    s.roomRemoveDeactivated = [](CRoom*, CInstance*) {};
    s.roomDeleteInstance = [](CRoom*, CInstance*) {};
    s.roomSetStarted = [](CRoom*) {};
    s.roomFreeCreationList = [](CRoom*) {};
    s.roomRelinkCarried = [](CRoom*, CInstance*, void*) {};
    s.cameraRoomEnd = [](CRoom*) {};
    s.cameraRoomStart = [] {};
    s.roomPerformCleanUpPersistent = [](CRoom*) {};
    s.physicsFreeInstanceBody = [](CInstance*) {};
    s.physicsRecreateInstanceBody = [](CInstance*, CRoom*) {};
    s.instanceCarriedLayerName = [](CInstance*) -> const char* { return nullptr; };
    s.layerDetachUILayers = [](CRoom*) {};
    s.effectsRoomHook = [](CRoom*, const char*) {};
    s.layerReleaseElementLinks = [](CRoom*) {};
    s.layerProcessPending = [](CRoom*) {};
    s.uiLayersLayoutAll = [] {};
    s.appSurfaceFitRoom = [] {};
    s.layerCreateSequenceInstances = [](CRoom*) {};
    // Rooms 0 to 3 exist, so the switches to 2 and 3 in the tests are within range.
    s.roomCount = [] { return 4; };
    s.roomGetFirst = [] { return 0; };
    s.roomCreateFromAsset = [](int index) {
        auto* r = new FakeRoomRec;
        r->index = index;
        // Only room 1 is persistent, and the test that revisits a room depends on that index.
        r->persistent = index == 1;
        // Indexing the map adds an empty list for a room with no entry, so such a room is built
        // without instances.
        for (int id : g_placed[index]) {
            auto* i = new FakeInstance;
            i->id = id;
            // Each instance goes to the front, so ids 1 and 2 are linked as 2, 1 while the
            // creation list keeps 1, 2.
            i->next = r->first;
            r->first = i;
            g_ids[id] = i;
            g_allInstances.push_back(i);
            r->creation.push_back(id);
        }
        g_made.push_back(r);
        L("build " + std::to_string(index));
        return reinterpret_cast<CRoom*>(r);
    };
    s.roomIsPersistent = [](CRoom* r) { return R(r)->persistent; };
    // The fake instances are not instances: the object lists and the id table stay out of it.
    s.objectAddInstance = [](CInstance*) {};
    s.objectRemoveInstance = [](CInstance*) {};
    s.instanceAddToIdMap = [](CInstance*) {};
    s.instanceRemoveFromIdMap = [](CInstance*) {};
    s.instanceDepth = [](CInstance*) { return 0; };
    s.roomFirstDeactivated = [](CRoom*) -> CInstance* { return nullptr; };
    s.roomClearAndDelete = [](CRoom* r) { L("clear " + std::to_string(R(r)->index)); };
    s.roomFirstActive = [](CRoom* r) { return C(R(r)->first); };
    s.instanceNextInRoom = [](CInstance* i) { return C(I(i)->next); };
    s.instanceFlags = [](CInstance* i) { return I(i)->flags; };
    s.instanceSetFlags = [](CInstance* i, std::uint32_t set, std::uint32_t clear) {
        // Bits are set first and cleared second, so a bit named in both ends up clear: flags 1
        // with set 6 and clear 4 gives 3.
        I(i)->flags = (I(i)->flags | set) & ~clear;
    };
    s.roomCreationCount = [](CRoom* r) { return static_cast<int>(R(r)->creation.size()); };
    s.roomCreationId = [](CRoom* r, int k) { return R(r)->creation[k]; };
    // The count comes first because indexing the map with an unknown id would insert a null entry.
    s.instanceFind = [](int id) -> CInstance* { return g_ids.count(id) ? C(g_ids[id]) : nullptr; };
    s.eventPerform = [](CInstance* self, CInstance*, int type, int) {
        L((type == 14 ? "precreate " : "create ") + std::to_string(I(self)->id));
        // Only the Create event, type 0, makes the request, and the knob is reset at once, so the
        // Create events that follow do not ask again.
        if (type == 0 && g_gotoDuringCreate >= 0) {
            g_PendingRoom = g_gotoDuringCreate;
            g_gotoDuringCreate = -1;
        }
        return true;
    };
    s.instanceRunPreCreateCode = [](CInstance* i) { L("precode " + std::to_string(I(i)->id)); };
    s.instanceRunCreationCode = [](CInstance* i) { L("code " + std::to_string(I(i)->id)); };
    s.eventPerformAll = [](int type, int number) {
        static const std::map<int, std::string> names = {
            {2, "GameStart"}, {3, "GameEnd"}, {4, "RoomStart"}, {5, "RoomEnd"}};
        // Events outside the four named ones are dropped silently, so the expected logs need not
        // list them.
        if (type == 7 && names.count(number)) L(names.at(number));
    };
    s.roomRunCreationCode = [](CRoom* r) { L("roomcode " + std::to_string(R(r)->index)); };
    return s;
}

// The rooms here are fakes the test deletes itself: the array only forgets them.
void ForgetRooms() {
    // The slots are emptied before ClearAll, so that it finds no fake room to act on.
    for (CRoom*& r : g_RunRooms) r = nullptr;
    g_RunRooms.ClearAll();
}

// Some tests call SetUp and TearDown by hand for each case, on top of the calls the framework
// makes, so both must stand being repeated. That is why TearDown empties the owning lists after
// deleting: its second run then finds nothing to delete.
struct RoomFixture : ::testing::Test {
    test_support::MainThreadMark mainThread; // the frame and the room switch run on the main thread
    void SetUp() override {
        g_log.clear();
        g_ids.clear();
        g_placed.clear();
        g_gotoDuringCreate = -1;
        g_RunServices = RoomFakes();
        g_PendingRoom = kRoomNone;
        ForgetRooms();
        Run_Room = nullptr;
        g_RunRoomIndex = -1;
        g_Running = true;
    }
    void TearDown() override {
        g_RunServices = RunServices_Defaults();
        // The array lets go of the rooms before they are deleted below, so it never holds a
        // dangling pointer.
        ForgetRooms();
        Run_Room = nullptr;
        g_PendingRoom = kRoomNone;
        g_Running = false;
        for (FakeRoomRec* r : g_made) delete r;
        g_made.clear();
        for (FakeInstance* i : g_allInstances) delete i;
        g_allInstances.clear();
    }
    // Compares whole entries, so "create 7" is not satisfied by "precreate 7".
    bool Has(const std::string& s) { return std::find(g_log.begin(), g_log.end(), s) != g_log.end(); }
};

TEST_F(RoomFixture, FirstRoomRunsCreationThenGameStartThenRoomStart) {
    g_placed[0] = {100001};
    ASSERT_TRUE(Run_StartGame(false));
    // Both creation codes and the Create event of an instance come before Game Start, and the
    // room's own code runs between Game Start and Room Start.
    EXPECT_EQ(g_log, (std::vector<std::string>{"build 0", "precreate 100001", "precode 100001", "create 100001",
                                               "code 100001", "GameStart", "roomcode 0", "RoomStart"}));
    EXPECT_EQ(g_RunRoomIndex, 0);
    EXPECT_TRUE(g_ids[100001]->flags & kInstanceCreated);
}

TEST_F(RoomFixture, PendingValuesAfterAFrame) {
    struct Case {
        int pending;
        bool ends;
        bool running;
        int roomAfter;
    };
    // A negative value that is none of the named ones, such as -300, is dropped and the game goes
    // on. The two that end the game leave the room index at 0, because no switch takes place.
    const Case cases[] = {
        {kRoomNone, false, true, 0}, {kRoomEndGame, true, false, 0},
        {kRoomQuit, true, false, 0}, {-300, false, true, 0},
        {2, false, true, 2},         {kRoomRestart, false, true, 0},
    };
    for (const Case& c : cases) {
        // Each case needs a game freshly started in room 0, as the one before may have stopped it
        // or changed the room.
        SetUp();
        ASSERT_TRUE(Run_StartGame(false));
        // Drops the entries of the game's start, so the logs below hold the switch alone.
        g_log.clear();
        g_PendingRoom = c.pending;
        EXPECT_EQ(Run_HandlePendingRoom(), c.ends) << c.pending;
        EXPECT_EQ(g_Running, c.running) << c.pending;
        EXPECT_EQ(g_RunRoomIndex, c.roomAfter) << c.pending;
        if (c.pending == 2) {
            // The old room is gone before the new one is built. Neither has instances, so no
            // create entries appear.
            EXPECT_EQ(g_log, (std::vector<std::string>{"RoomEnd", "clear 0", "build 2", "roomcode 2", "RoomStart"}));
        }
        if (c.pending == kRoomRestart) {
            // Room End and Game End, all rooms deleted, the first room again with Game Start.
            EXPECT_EQ(g_log, (std::vector<std::string>{"RoomEnd", "GameEnd", "clear 0", "build 0", "GameStart",
                                                       "roomcode 0", "RoomStart"}));
        }
        if (c.pending == -300 || c.pending == kRoomNone) {
            EXPECT_TRUE(g_log.empty());
            EXPECT_EQ(g_PendingRoom, kRoomNone);
        }
        TearDown();
    }
}

TEST_F(RoomFixture, PersistentRoomIsKeptAndRevisitedWithoutCreateEvents) {
    g_placed[1] = {7};
    // A room already pending when the game starts is used in place of the first room, so the game
    // opens in room 1.
    g_PendingRoom = 1;
    ASSERT_TRUE(Run_StartGame(false));
    EXPECT_TRUE(Has("create 7"));
    g_PendingRoom = 2;
    Run_HandlePendingRoom();
    EXPECT_FALSE(Has("clear 1"));
    // The kept room stays in the array under its index, which is where the second visit finds it.
    ASSERT_NE(g_RunRooms.Get(1), nullptr);
    // Without this the entries of the first visit would still be there and the checks for absent
    // ones would fail.
    g_log.clear();
    g_PendingRoom = 1;
    Run_HandlePendingRoom();
    EXPECT_FALSE(Has("build 1"));
    EXPECT_FALSE(Has("create 7"));
    EXPECT_TRUE(Has("RoomStart"));
}

TEST_F(RoomFixture, RoomGotoInTheFirstCreateSwitchesRightAfterTheFirstRoomStarted) {
    g_placed[0] = {1, 2};
    // Instance 1 comes first in the creation list, so its Create event makes the request, after
    // its pre-create code has run and before its creation code.
    g_gotoDuringCreate = 3;
    ASSERT_TRUE(Run_StartGame(false));
    EXPECT_EQ(g_RunRoomIndex, 3);
    // The first room finished starting before the switch.
    const auto roomStart = std::find(g_log.begin(), g_log.end(), "RoomStart");
    // Room 3 logs a Room Start too, but only after it is built. Had the first room not started,
    // the search above would find that later entry and the comparison would fail.
    const auto build3 = std::find(g_log.begin(), g_log.end(), "build 3");
    EXPECT_LT(roomStart - g_log.begin(), build3 - g_log.begin());
    // The change was requested in the Create event of the first placed instance: the remaining
    // codes of ordinary instances do not run, their events still do.
    EXPECT_TRUE(Has("precode 1"));
    EXPECT_FALSE(Has("code 1"));
    EXPECT_FALSE(Has("precode 2"));
    EXPECT_FALSE(Has("code 2"));
    EXPECT_TRUE(Has("create 2"));
}

TEST_F(RoomFixture, GameEndedBeforeTheFirstRoom) {
    g_PendingRoom = kRoomEndGame;
    testing::internal::CaptureStdout();
    // Ending before a room is loaded still counts as a successful start: the result is true, and
    // g_Running tells that the game is over.
    ASSERT_TRUE(Run_StartGame(false));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Game ended before loading first room\n"), std::string::npos);
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(Run_Room, nullptr);
}

TEST_F(RoomFixture, GameWithoutRoomsQuitsInsteadOfStartingOne) {
    // -1 stands for no first room; the start then leaves a quit request for Run_HandlePendingRoom
    // to carry out.
    g_RunServices.roomGetFirst = [] { return -1; };
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Run_StartGame(false));
    // Ends the capture; the text itself is not checked.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(g_PendingRoom, kRoomQuit);
    EXPECT_TRUE(Run_HandlePendingRoom());
    EXPECT_FALSE(g_Running);
}

TEST_F(RoomFixture, FailedExtensionInitialisationStartsNoRoom) {
    g_RunServices.extensionsInitialise = [] { return false; };
    // Here the start itself reports failure, unlike a game that ends early or has no rooms, where
    // the result is true.
    EXPECT_FALSE(Run_StartGame(false));
    EXPECT_TRUE(g_log.empty());
}

TEST_F(RoomFixture, QuitDuringCreationCodeSkipsTheCodesOfOrdinaryInstancesOnly) {
    g_placed[0] = {1, 2, 3};
    // Instances are built in reverse order by the fake; the creation list keeps the placed order.
    g_RunServices.instanceRunCreationCode = [](CInstance* i) {
        L("code " + std::to_string(I(i)->id));
        // The quit is requested in the middle of the creation list, so the instances after this
        // one show what is still run for them.
        if (I(i)->id == 3) g_PendingRoom = kRoomQuit;
    };
    // This version leaves the room's linked list empty and logs no build; the instances are
    // reached by id through the creation list.
    g_RunServices.roomCreateFromAsset = [](int index) {
        auto* r = new FakeRoomRec;
        r->index = index;
        for (int id : g_placed[index]) {
            auto* i = new FakeInstance;
            i->id = id;
            i->flags = id == 1 ? kInstancePersistent : 0;
            g_ids[id] = i;
            g_allInstances.push_back(i);
            r->creation.push_back(id);
        }
        // Instance 3 comes first and requests the quit, followed by the ordinary 2 and the
        // persistent 1, so both kinds are created while the quit is pending.
        r->creation = {3, 2, 1};
        g_made.push_back(r);
        return reinterpret_cast<CRoom*>(r);
    };
    ASSERT_TRUE(Run_StartGame(false));
    EXPECT_TRUE(Has("code 3"));
    EXPECT_TRUE(Has("create 2"));   // events still run
    EXPECT_FALSE(Has("precode 2")); // an ordinary instance's codes do not
    EXPECT_FALSE(Has("code 2"));
    EXPECT_TRUE(Has("precode 1")); // a persistent instance's codes do
    EXPECT_TRUE(Has("code 1"));
    EXPECT_EQ(g_PendingRoom, kRoomQuit);
    EXPECT_TRUE(Run_HandlePendingRoom());
    EXPECT_FALSE(g_Running);
}

// One case of a carried instance's arrival: whether the new room has a layer of the right name,
// and the log lines expected for it.
struct CarriedLayer {
    bool roomHasLayer;
    std::vector<std::string> expected;
};

TEST_F(RoomFixture, PersistentInstanceArrivesOnTheLayerOfItsName) {
    const CarriedLayer cases[] = {
        {true, {"relink 5 on found Instances"}},
        {false, {"create layer Instances at depth 40", "relink 5 on new Instances"}},
    };
    // Static because the captureless lambdas below have to reach them. Their addresses also serve
    // as two distinct layer pointers, one for a layer that was found and one for a layer that was
    // created.
    static bool s_roomHasLayer;
    static std::string s_layerName;
    for (const CarriedLayer& c : cases) {
        SetUp();
        s_roomHasLayer = c.roomHasLayer;
        g_placed[0] = {5};
        ASSERT_TRUE(Run_StartGame(false));
        // Marked after the room has started, so the instance is created as an ordinary one and
        // carried over when room 0 is left.
        g_ids[5]->flags |= kInstancePersistent;
        g_RunServices.instanceCarriedLayerName = [](CInstance*) -> const char* { return "Instances"; };
        // This depth is the one expected for the layer that has to be created.
        g_RunServices.instanceDepth = [](CInstance*) { return 40; };
        g_RunServices.layerFindByName = [](CRoom* r, const char* name) -> void* {
            s_layerName = name;
            // Only a search in room 2, the target, can succeed; looking in the room being left
            // would return null and show up as a created layer.
            return s_roomHasLayer && R(r)->index == 2 ? static_cast<void*>(&s_roomHasLayer) : nullptr;
        };
        g_RunServices.layerCreate = [](CRoom*, int depth, const char* name) -> void* {
            L(std::string("create layer ") + name + " at depth " + std::to_string(depth));
            return &s_layerName;
        };
        g_RunServices.roomRelinkCarried = [](CRoom* r, CInstance* i, void* layer) {
            // A failed ASSERT returns from this lambda only, so the relink line would then be
            // missing from the log as well.
            ASSERT_EQ(R(r)->index, 2);
            L("relink " + std::to_string(I(i)->id) + (layer == &s_roomHasLayer ? " on found " : " on new ") +
              s_layerName);
        };
        g_log.clear();
        g_PendingRoom = 2;
        Run_HandlePendingRoom();
        // Keeps only the entries that start with one of the two prefixes, so the rest of the
        // switch is not pinned here.
        std::vector<std::string> relinks;
        for (const std::string& line : g_log)
            if (line.rfind("relink", 0) == 0 || line.rfind("create layer", 0) == 0) relinks.push_back(line);
        EXPECT_EQ(relinks, c.expected);
        EXPECT_TRUE(g_RunCarried.empty()); // the carry-over lists are emptied once placed
        TearDown();
    }
}

} // namespace
