// A builder-made data file with two rooms and a few objects (a persistent one, a parent with
// alarms and user events, its child, a widget on a named layer) read by the runner's own
// passes, started and stepped by the runner's frame code; every handler records what ran.
//
// Sections:
//   The world        object indices and rows, the fixture that builds, loads and steps the game
//   Room runs        game start, frames, creation during passes, destroy and reap, deactivation,
//                    room changes, persistent rooms, Outside Room and Outside View
//   Async events     request records, progress and final events, posted maps, requests at room end
#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Exception.h"
#include "Files/Function/Function_Event.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Path/Path_Class.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Networking/Network_Services.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace room_run_tests {

namespace {

using namespace qfbuild;

std::vector<std::string> g_log;
std::function<void(CInstance* self)> g_body[64];
constexpr int kRows = 64;

std::string Entry(int type, int subtype, int id) {
    return std::to_string(type) + "," + std::to_string(subtype) + "," + std::to_string(id);
}

template <int N> void Row(CInstance* self, CInstance*) {
    // Rows 60 and up are codes, not events: they log their own name.
    if (N == 60)
        g_log.push_back("roomcode");
    else if (N == 61)
        g_log.push_back("code " + std::to_string(self->id));
    else if (N == 62)
        g_log.push_back("precode " + std::to_string(self->id));
    else
        g_log.push_back(Entry(Event_CurrentType, Event_CurrentSubtype, self->id));
    if (g_body[N]) g_body[N](self);
}
template <int... I> CompiledFunctionRow* RowTable(std::integer_sequence<int, I...>) {
    static CompiledFunctionRow rows[] = {{"qfl_Object_row", reinterpret_cast<void (*)()>(&Row<I>), nullptr}...};
    return rows;
}
CompiledCodeInfo* Code() {
    static CompiledCodeInfo info{};
    info.functionTable = RowTable(std::make_integer_sequence<int, kRows>{});
    info.codeEntryCount = kRows;
    return &info;
}

// ---------------------------------------------------------------------------------------------
// The world

// Object indices and rows. Each handler has its own row so that a body can be attached to it.
enum : int { P = 0, A = 1, B = 2, W = 3 };
enum Rows : int {
    rPCreate = 0,
    rPGameStart,
    rPRoomStart,
    rPRoomEnd,
    rPStep,
    rACreate,
    rAPreCreate,
    rABeginStep,
    rAStep,
    rAEndStep,
    rAAlarm0,
    rAAlarm1,
    rAUser0,
    rARoomEnd,
    rACleanUp,
    rAHttp,
    rWCreate,
    rWStep,
    rBUser0,
    rWOutside,
    rWBoundary,
    rPAlarm11,
    rWOutsideView0,
    rPGameEnd,
    rWEndOfPath,
    rWOutsideView1,
    rRoomCode = 60,
    rInstCode = 61,
    rPreCode = 62,
};

constexpr int kP = 100001, kA = 100002, kB = 100003, kW = 100004, kA1 = 100005, kW2 = 100006, kW3 = 100007;

class RoomRunTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        test_support::RoomRun_Prepare();
        g_log.clear();
        for (auto& b : g_body) b = nullptr;
    }
    void TearDown() override {
        test_support::RoomRun_Reset();
        DataFileTest::TearDown();
    }

    static std::vector<ObjectDesc> Objects() {
        auto obj = [](const std::string& name, int parent, std::vector<ObjectEventDesc> events) {
            ObjectDesc o;
            o.name = name;
            o.parent = parent;
            o.events = std::move(events);
            return o;
        };
        ObjectDesc p = obj("ob_p", -1,
                           {{0, 0, rPCreate},
                            {7, 2, rPGameStart},
                            {7, 3, rPGameEnd},
                            {7, 4, rPRoomStart},
                            {7, 5, rPRoomEnd},
                            {3, 0, rPStep}});
        p.persistent = true;
        return {p,
                obj("ob_a", -1,
                    {{0, 0, rACreate},
                     {14, 0, rAPreCreate},
                     {3, 1, rABeginStep},
                     {3, 0, rAStep},
                     {3, 2, rAEndStep},
                     {2, 0, rAAlarm0},
                     {2, 1, rAAlarm1},
                     {7, 10, rAUser0},
                     {7, 5, rARoomEnd},
                     {12, 0, rACleanUp},
                     {7, 62, rAHttp}}),
                obj("ob_b", A, {{7, 10, rBUser0}}),
                obj("ob_w", -1,
                    {{0, 0, rWCreate},
                     {3, 0, rWStep},
                     {7, 0, rWOutside},
                     {7, 1, rWBoundary},
                     {7, 8, rWEndOfPath},
                     {7, 40, rWOutsideView0},
                     {7, 41, rWOutsideView1}})};
    }

    static std::vector<RoomDesc> Rooms(bool moreWidgets, bool persistentR1) {
        RoomDesc r0;
        r0.name = "R0";
        r0.creationCode = rRoomCode;
        auto inst = [](int object, int id, int x = 10, int y = 10) {
            RoomInstanceDesc i;
            i.object = object;
            i.id = id;
            i.x = x;
            i.y = y;
            return i;
        };
        r0.instances = {inst(P, kP), inst(A, kA), inst(B, kB), inst(W, kW)};
        r0.instances[1].creationCode = rInstCode;
        r0.instances[2].preCreateCode = rPreCode;
        // The stored creation order differs from the record order.
        r0.creationOrder = {kP, kB, kA, kW};
        LayerDesc inst0;
        inst0.name = "Instances";
        inst0.id = 1;
        inst0.depth = 0;
        inst0.instances = {kP, kA, kB};
        LayerDesc la10;
        la10.name = "la_10";
        la10.id = 2;
        la10.depth = -100;
        la10.instances = {kW};
        if (moreWidgets) {
            r0.instances.push_back(inst(W, kW2));
            r0.instances.push_back(inst(W, kW3));
            r0.creationOrder.push_back(kW2);
            r0.creationOrder.push_back(kW3);
            la10.instances = {kW, kW2, kW3};
        }
        r0.layers = {inst0, la10};
        RoomDesc r1;
        r1.name = "R1";
        r1.persistent = persistentR1;
        r1.instances = {inst(A, kA1)};
        LayerDesc inst1 = inst0;
        inst1.instances = {kA1};
        r1.layers = {inst1};
        return {r0, r1};
    }

    void LoadGame(bool moreWidgets = false, bool persistentR1 = false) {
        Code_SetCompiledCode(Code());
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "rooms";
        h.roomOrder = {0, 1};
        h.lastInstanceId = 100010;
        WriteHeader(w, h);
        WriteObjects(w, Objects(), 17);
        WriteRooms(w, Rooms(moreWidgets, persistentR1));
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
        ASSERT_EQ(Room_Count(), 2);
        ASSERT_EQ(Object_Count(), 5);
    }

    static std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(g_log);
        return out;
    }
    static std::vector<int> ActiveIds() {
        std::vector<int> ids;
        for (CInstance* i = Run_Room ? Run_Room->active.first : nullptr; i; i = i->m_pNext) ids.push_back(i->id);
        return ids;
    }
    static std::vector<int> LayerIds(const char* name) {
        std::vector<int> ids;
        CLayer* l = Layer_FindByName(Run_Room, name);
        for (CLayerElement* e = l ? l->first : nullptr; e; e = e->next)
            if (e->kind == kLayerElementInstance) ids.push_back(static_cast<CLayerInstanceElement*>(e)->instanceId);
        return ids;
    }
    // One frame as the runner's loop does it: the frame step, then the pending room.
    static void Frame() {
        Run_FrameStep();
        Run_HandlePendingRoom();
    }
};

using Log = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Room runs

TEST_F(RoomRunTest, GameStartFramesAndRoomSwitchRunInTheirOrder) {
    LoadGame();
    g_body[rACreate] = [](CInstance* self) { self->SetAlarm(0, 2); };
    g_body[rAAlarm0] = [](CInstance* self) { Instance_PerformUserEvent(self, self, 0); };
    ASSERT_TRUE(Run_StartGame(false));
    // The stored creation order (first room, first build): PreCreate (A and its child B have one),
    // the pre-create code, Create, the creation code; then Game Start, the room's code, Room Start.
    EXPECT_EQ(Take(), (Log{"0,0,100001", "14,0,100003", "precode 100003", "0,0,100003", "14,0,100002", "0,0,100002",
                           "code 100002", "0,0,100004", "7,2,100001", "roomcode", "7,4,100001"}));
    // Placed instances sit on their layers: the definition holds its ids newest first, and the
    // copy into the room in play turns that round again.
    EXPECT_EQ(LayerIds("Instances"), (std::vector<int>{kP, kA, kB}));
    EXPECT_EQ(LayerIds("la_10"), (std::vector<int>{kW}));
    EXPECT_EQ(Run_Room->active.count, 4);

    // Frame 1: begin step, alarms count down (2 -> 1), step, end step. The child B runs its
    // parent's handlers except the user event it has itself.
    Frame();
    EXPECT_EQ(Take(), (Log{"3,1,100002", "3,1,100003", "3,0,100001", "3,0,100002", "3,0,100003", "3,0,100004",
                           "3,2,100002", "3,2,100003"}));
    // Frame 2: the alarms reach 0 and fire between begin step and step; each runs user event 0.
    Frame();
    EXPECT_EQ(Take(), (Log{"3,1,100002", "3,1,100003", "2,0,100002", "7,10,100002", "2,0,100003", "7,10,100003",
                           "3,0,100001", "3,0,100002", "3,0,100003", "3,0,100004", "3,2,100002", "3,2,100003"}));
    EXPECT_EQ(g_RunRoomIndex, 0);

    // Frame 3: P's Step asks for room 1. While the change is pending the other Steps are refused,
    // the update stops after that stage (no end step, no draw), then the switch: Room End
    // (persistent P first), Clean Up of the room's own instances; R1 builds its instance in record
    // order; P is carried, with no Create, and gets Room Start.
    g_body[rPStep] = [](CInstance*) { g_PendingRoom = 1; };
    Frame();
    EXPECT_EQ(Take(), (Log{"3,1,100002", "3,1,100003", "3,0,100001", "7,5,100001", "7,5,100002", "7,5,100003",
                           "12,0,100002", "12,0,100003", "14,0,100005", "0,0,100005", "7,4,100001"}));
    EXPECT_EQ(g_RunRoomIndex, 1);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{kP, kA1}));
    EXPECT_EQ(Instance_FindById(kA), nullptr);
    ASSERT_NE(Instance_FindById(kP), nullptr);
    // The carried instance is back on the layer of the same name.
    EXPECT_EQ(LayerIds("Instances"), (std::vector<int>{kP, kA1}));
    g_body[rPStep] = nullptr;
    Frame();
    EXPECT_EQ(Take(), (Log{"3,1,100005", "3,0,100001", "3,0,100005", "3,2,100005"}));
}

// Creates an instance as the creation built-ins do: PreCreate, then Create.
CInstance* Create(int object) {
    CInstance* i = Run_Room->CreateInstanceDepth(0, 0, 0, object);
    Event_Perform(i, i, EVENT_PRECREATE, 0);
    i->m_instanceFlags |= kInstanceCreated;
    Event_Perform(i, i, EVENT_CREATE, 0);
    return i;
}

TEST_F(RoomRunTest, InstancesCreatedDuringAPassWaitForTheNextPass) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    // A new A sets alarm 1 to 1 in its Create.
    int created = 0;
    g_body[rACreate] = [](CInstance* self) { self->SetAlarm(1, 1); };
    // Made in begin step: no begin step of its own; the same frame's alarm pass fires alarm 1;
    // Step and End Step reach it.
    g_body[rWStep] = nullptr;
    g_body[rABeginStep] = [&created](CInstance* self) {
        if (self->id == kA && !created) created = Create(A)->id;
    };
    Frame();
    const std::string c = std::to_string(created);
    // Passes walk the objects in order and each object's own instances in creation order.
    EXPECT_EQ(Take(), (Log{"3,1,100002", "14,0," + c, "0,0," + c, "3,1,100003", "2,1," + c, "3,0,100001", "3,0,100002",
                           "3,0," + c, "3,0,100003", "3,0,100004", "3,2,100002", "3,2," + c, "3,2,100003"}));
    // Made in Step: no Step that frame, but End Step; its alarm fires in the next frame.
    g_body[rABeginStep] = nullptr;
    int second = 0;
    g_body[rWStep] = [&second](CInstance*) {
        if (!second) second = Create(A)->id;
    };
    Frame();
    const std::string d = std::to_string(second);
    Log frame = Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "3,0," + d), 0);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "3,2," + d), 1);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "2,1," + d), 0);
    g_body[rWStep] = nullptr;
    Frame();
    frame = Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "2,1," + d), 1);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "3,1," + d), 1);
}

TEST_F(RoomRunTest, DestroyedInStepGetsNoMoreEventsAndIsReapedBeforeDrawing) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    CInstance* a = Instance_FindById(kA);
    bool stillListed = false;
    g_body[rAStep] = [](CInstance* self) {
        if (self->id != kA) return;
        self->m_instanceFlags |= kInstanceDestroyed;
        ++g_InstanceDestroyedCount;
    };
    // Still in the room's list when the end step runs (it is skipped there).
    g_body[rAEndStep] = [&stillListed, a](CInstance*) { stillListed = Run_Room->active.Contains(a); };
    Frame();
    Log frame = Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "3,2,100002"), 0);
    EXPECT_TRUE(stillListed);
    EXPECT_EQ(Instance_FindById(kA), nullptr);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{kP, kB, kW}));
    EXPECT_EQ(LayerIds("Instances"), (std::vector<int>{kP, kB}));
}

// The motion pass skips what the event passes skip: an instance destroyed in its Step, still in
// the room's list until the draw's reap, does not move by its speed.
TEST_F(RoomRunTest, AnInstanceDestroyedInItsStepNoLongerMoves) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    CInstance* a = Instance_FindById(kA);
    const float x0 = a->x;
    float seen = -1;
    g_body[rAStep] = [](CInstance* self) {
        if (self->id != kA) return;
        self->SetHSpeed(5);
        self->m_instanceFlags |= kInstanceDestroyed;
        ++g_InstanceDestroyedCount;
    };
    // The child's End Step runs after the motion, while a is still listed.
    g_body[rAEndStep] = [&seen, a](CInstance* self) {
        if (self->id == kB) seen = a->x;
    };
    Frame();
    EXPECT_FLOAT_EQ(seen, x0);
}

TEST_F(RoomRunTest, DeactivatedWidgetsGoBehindTheActiveOnesOnTheirLayer) {
    LoadGame(true);
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    EXPECT_EQ(LayerIds("la_10"), (std::vector<int>{kW, kW2, kW3}));
    // Deactivated and activated again in the same step: nothing moves.
    g_body[rPStep] = [](CInstance*) {
        Instance_FindById(kW2)->Deactivate();
        Instance_FindById(kW2)->ActivateNow();
    };
    Frame();
    EXPECT_EQ(LayerIds("la_10"), (std::vector<int>{kW, kW2, kW3}));
    // Deactivated: to the end of the layer and out of the passes.
    g_body[rPStep] = [](CInstance*) { Instance_FindById(kW)->Deactivate(); };
    Frame();
    EXPECT_EQ(LayerIds("la_10"), (std::vector<int>{kW2, kW3, kW}));
    EXPECT_TRUE(Run_Room->deactivated.Contains(Instance_FindById(kW)));
    Take();
    g_body[rPStep] = nullptr;
    Frame();
    Log frame = Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "3,0,100004"), 0);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "3,0,100006"), 1);
    // Activated again: to the front of the layer and the end of the active list.
    g_body[rPStep] = [](CInstance*) { Instance_FindById(kW)->ActivateNow(); };
    Frame();
    EXPECT_EQ(LayerIds("la_10"), (std::vector<int>{kW, kW2, kW3}));
    EXPECT_EQ(Run_Room->active.last->id, kW);
}

TEST_F(RoomRunTest, RoomGotoInTheFirstCreateSkipsGameStartAndFiltersLaterCreates) {
    LoadGame();
    // P is persistent: its Create passes the filter; the ordinary instances after it do not.
    g_body[rPCreate] = [](CInstance*) { g_PendingRoom = 1; };
    ASSERT_TRUE(Run_StartGame(false));
    Log log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "7,2,100001"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "0,0,100002"), 0);
    // Their Create was refused, yet they are fully created: the room end gives each its Clean Up.
    EXPECT_EQ(std::count(log.begin(), log.end(), "12,0,100002"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "12,0,100003"), 1);
    EXPECT_EQ(g_RunRoomIndex, 1);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{kP, kA1}));
}

TEST_F(RoomRunTest, FramesMoveInstancesAndKeepTheirPreviousPositions) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    CInstance* w = Instance_FindById(kW);
    w->SetSpeed(4);
    w->friction = 1;
    w->gravity = 0.5f; // down
    Frame();
    // Friction first (4 -> 3), then gravity adds 0.5 downwards, then the move.
    EXPECT_NEAR(w->x, 13, 1e-4);
    EXPECT_NEAR(w->y, 10.5f, 1e-4);
    Frame();
    EXPECT_NEAR(w->xprevious, 13, 1e-4);
    EXPECT_NEAR(w->yprevious, 10.5f, 1e-4);
    EXPECT_GT(w->x, 13);
    EXPECT_GT(w->y, 10.5f);
}

TEST_F(RoomRunTest, MotionGivenInStepMovesTheInstanceInTheSameFrame) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    CPath* line = Path_Get(Path_Add());
    line->SetClosed(false);
    line->AddPoint(0, 0, 100);
    line->AddPoint(10, 0, 100);
    CInstance* w = Instance_FindById(kW);
    struct Case {
        const char* what;
        void (*step)(CInstance*);
        float x, y;
    } const cases[] = {
        {"a speed", [](CInstance* i) { i->SetHSpeed(2); }, 12, 10},
        {"gravity from rest", [](CInstance* i) { i->gravity = 1; }, 10, 11},
        {"friction that stops a slow speed",
         [](CInstance* i) {
             i->SetHSpeed(0.5f);
             i->friction = 1;
         },
         10, 10},
        {"a path, half of it in one step", [](CInstance* i) { i->StartPath(0, 5, 1, 0, false, 0); }, 5, 0},
    };
    for (const Case& c : cases) {
        w->SetSpeed(0);
        w->friction = w->gravity = 0;
        if (w->m_pPathTimeline) w->m_pPathTimeline->pathIndex = -1;
        w->SetPosition(10, 10);
        static void (*s_step)(CInstance*);
        s_step = c.step;
        g_body[rWStep] = [](CInstance* self) { s_step(self); };
        Frame();
        EXPECT_NEAR(w->x, c.x, 1e-4) << c.what;
        EXPECT_NEAR(w->y, c.y, 1e-4) << c.what;
        EXPECT_FLOAT_EQ(w->xprevious, 10) << c.what;
    }
}

TEST_F(RoomRunTest, AListChangedInTheMotionWalkIsWalkedOnAsItStandsThen) {
    LoadGame(true);
    ASSERT_TRUE(Run_StartGame(false));
    CPath* line = Path_Get(Path_Add());
    line->SetClosed(false);
    line->AddPoint(0, 0, 100);
    line->AddPoint(10, 0, 100);
    CInstance* w = Instance_FindById(kW);
    CInstance* w2 = Instance_FindById(kW2);
    CInstance* w3 = Instance_FindById(kW3);
    ASSERT_EQ(ActiveIds(), (std::vector<int>{kP, kA, kB, kW, kW2, kW3}));
    w->StartPath(0, 10, 1, 0, false, 0);
    w2->SetHSpeed(1);
    // W reaches the path's end in the motion walk: its End of Path makes a moving instance,
    // deactivates W2 and gives W3 a speed, all before the walk reaches them.
    static CInstance* s_made;
    s_made = nullptr;
    g_body[rWEndOfPath] = [](CInstance* self) {
        if (self->id != kW) return;
        s_made = Create(A);
        s_made->SetHSpeed(1);
        Instance_FindById(kW2)->Deactivate();
        Instance_FindById(kW3)->SetHSpeed(3);
    };
    Frame();
    ASSERT_NE(s_made, nullptr);
    EXPECT_EQ(w->x, 10);
    EXPECT_EQ(w2->x, 10);    // deactivated before its turn
    EXPECT_EQ(w3->x, 13);    // moved by the speed it was given
    EXPECT_EQ(s_made->x, 0); // made during the walk: it waits for the next one
    Frame();
    EXPECT_EQ(s_made->x, 1);
    EXPECT_EQ(w2->x, 10);
}

TEST_F(RoomRunTest, EachStepHandlerRunsInItsOwnDispatchState) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    static std::vector<std::string> s_seen;
    s_seen.clear();
    auto note = [](CInstance* self) {
        s_seen.push_back(std::to_string(self->id) + " type " + std::to_string(Event_CurrentType) + " object " +
                         std::to_string(Event_CurrentObject) + " depth " + std::to_string(Event_Depth));
    };
    // P's Step (the first object listed) turns B into a W without events and leaves the
    // current object changed.
    g_body[rPStep] = [note](CInstance* self) {
        note(self);
        Command_InstanceChange(Instance_FindById(kB), W, false);
        Event_CurrentObject = 77;
    };
    g_body[rAStep] = note;
    g_body[rWStep] = note;
    Event_CurrentObject = -1;
    Frame();
    // B still sits in its old object's list in this pass and gets its new object's Step.
    EXPECT_EQ(s_seen, (std::vector<std::string>{"100001 type 3 object 0 depth 1", "100002 type 3 object 1 depth 1",
                                                "100003 type 3 object 3 depth 1", "100004 type 3 object 3 depth 1"}));
    EXPECT_EQ(Event_Depth, 0);
    EXPECT_EQ(Event_CurrentObject, -1);
}

TEST_F(RoomRunTest, CarriedInstancesGoEachToTheHeadOfTheNewRoom) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    ASSERT_EQ(ActiveIds(), (std::vector<int>{kP, kA, kB, kW}));
    Instance_FindById(kA)->m_instanceFlags |= kInstancePersistent;
    Instance_FindById(kB)->m_instanceFlags |= kInstancePersistent;
    Take();
    g_PendingRoom = 1;
    Run_HandlePendingRoom();
    ASSERT_EQ(g_RunRoomIndex, 1);
    // Carried in list order P, A, B; each goes to the head, so they arrive reversed, ahead of the
    // room's own instance, and Room Start follows that order.
    EXPECT_EQ(ActiveIds(), (std::vector<int>{kB, kA, kP, kA1}));
}

TEST_F(RoomRunTest, RestartedGameBuildsItsFirstRoomInTheStoredOrderAgain) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    auto creates = [](const Log& log) {
        Log out;
        for (const std::string& e : log)
            if (e.rfind("0,0,", 0) == 0) out.push_back(e);
        return out;
    };
    const Log first = creates(Take());
    EXPECT_EQ(first, (Log{"0,0,100001", "0,0,100003", "0,0,100002", "0,0,100004"}));
    g_PendingRoom = kRoomRestart;
    Run_HandlePendingRoom();
    ASSERT_EQ(g_RunRoomIndex, 0);
    EXPECT_EQ(creates(Take()), first);
}

TEST_F(RoomRunTest, DeactivatedPersistentInstanceIsCarriedStillDeactivated) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    g_body[rPStep] = [](CInstance*) {
        Instance_FindById(kP)->Deactivate();
        g_PendingRoom = 1;
    };
    Frame();
    ASSERT_EQ(g_RunRoomIndex, 1);
    CInstance* p = Instance_FindById(kP);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Run_Room->deactivated.Contains(p));
    EXPECT_EQ(ActiveIds(), (std::vector<int>{kA1}));
    // No Room Start for it while deactivated; activated again it steps.
    Log log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "7,4,100001"), 0);
    g_body[rPStep] = nullptr;
    Instance_FindById(kP)->ActivateNow();
    Run_ProcessPending();
    Frame();
    log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "3,0,100001"), 1);
}

TEST_F(RoomRunTest, OutsideRoomOnceOnLeavingBoundaryEveryPassWhileOutside) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    CInstance* w = Instance_FindById(kW);
    auto outsideEvents = [](const Log& log) {
        std::string out;
        for (const std::string& e : log)
            if (e == "7,0,100004")
                out += "O";
            else if (e == "7,1,100004")
                out += "B";
        return out;
    };
    std::string seen;
    for (float x : {700.0f, 700.0f, 100.0f, -5.0f, -5.0f}) {
        w->x = x;
        Frame();
        seen += outsideEvents(Take()) + "|";
    }
    EXPECT_EQ(seen, "OB|B||OB|B|");
}

TEST_F(RoomRunTest, PersistentRoomIsKeptAndTheFirstRoomAgainUsesRecordOrder) {
    LoadGame(false, true);
    ASSERT_TRUE(Run_StartGame(false));
    auto go = [](int room) {
        g_PendingRoom = room;
        Run_HandlePendingRoom();
        return Take();
    };
    Take();
    Log log = go(1);
    CInstance* a1 = Instance_FindById(kA1);
    ASSERT_NE(a1, nullptr);
    a1->SetAlarm(5, 77);
    log = go(0);
    // R1 was kept: its instance is out of the id map while another room plays.
    EXPECT_EQ(Instance_FindById(kA1), nullptr);
    // R0 again: built anew, its records in record order (P's record is skipped: P came along).
    Log creates;
    for (const std::string& e : log)
        if (e.rfind("0,0,", 0) == 0) creates.push_back(e);
    EXPECT_EQ(creates, (Log{"0,0,100002", "0,0,100003", "0,0,100004"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "7,2,100001"), 0);
    // R1 again: the same instance with its state, no creation events, Room Start for P.
    log = go(1);
    EXPECT_EQ(Instance_FindById(kA1), a1);
    EXPECT_EQ(a1->GetAlarm(5), 77);
    EXPECT_EQ(std::count(log.begin(), log.end(), "0,0,100005"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "7,4,100001"), 1);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{kP, kA1}));
}

TEST_F(RoomRunTest, OutsideViewFollowsTheTurnedViewNotOnlyItsBox) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    Run_Room->viewsEnabled = true;
    CView& view = *Run_Room->views[0];
    view.visible = true;
    view.viewX = 0, view.viewY = 0, view.viewW = 200, view.viewH = 200;
    CInstance* w = Instance_FindById(kW);
    auto run = [&](std::initializer_list<std::pair<float, float>> places) {
        std::string seen;
        for (auto [x, y] : places) {
            w->x = x, w->y = y;
            Frame();
            const Log log = Take();
            seen += std::to_string(std::count(log.begin(), log.end(), "7,40,100004"));
        }
        return seen;
    };
    // Without a camera the view has the box (0, 0, 0, 0): everything but its corner is outside.
    view.cameraId = -1;
    EXPECT_EQ(run({{0.0f, 0.0f}, {100.0f, 100.0f}}), "01");
    // The view's camera, turned by 45 degrees after it was made (its matrices are stale until the
    // pass brings them up to date). Centre: inside. A corner of the unturned rectangle: inside the
    // box, outside the turned view. Far away: outside both. Every pass while outside.
    CCamera* camera = g_CameraManager.CreateFromView(view);
    camera->angle = 45;
    camera->viewDirty = true;
    view.cameraId = camera->id;
    EXPECT_EQ(run({{100.0f, 100.0f}, {5.0f, 5.0f}, {5.0f, 5.0f}, {300.0f, 300.0f}}), "0111");
    g_CameraManager.DestroyCamera(camera->id);
}

// The views are one part of the outside pass with one pass stamp: an instance made by an Outside
// View 0 handler is outside view 1 too but waits for the next pass.
TEST_F(RoomRunTest, AnInstanceMadeInAnOutsideViewEventWaitsForTheNextOutsidePass) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    Run_Room->viewsEnabled = true;
    for (int v : {0, 1}) {
        CView& view = *Run_Room->views[v];
        view.visible = true;
        view.cameraId = -1; // the box (0, 0, 0, 0): (100, 100) is outside
    }
    CInstance* w = Instance_FindById(kW);
    w->x = w->y = 100;
    int made = -1;
    g_body[rWOutsideView0] = [&](CInstance* self) {
        if (made < 0 && self == w) made = Command_CreateInstance(W, 100, 100, 0, nullptr, nullptr)->id;
    };
    Frame();
    Log log = Take();
    ASSERT_GT(made, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), Entry(7, 41, kW)), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), Entry(7, 41, made)), 0);
    Frame();
    log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), Entry(7, 40, made)), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), Entry(7, 41, made)), 1);
}

TEST_F(RoomRunTest, RoomGotoInRoomStartCostsOneFrameWithoutDrawing) {
    LoadGame();
    g_RunServices.layerDrawAll = [] { g_log.push_back("draw"); };
    // A goto in the first room's Room Start switches at once, before any frame.
    g_body[rPRoomStart] = [](CInstance*) {
        if (g_RunRoomIndex == 0) g_PendingRoom = 1;
    };
    ASSERT_TRUE(Run_StartGame(false));
    EXPECT_EQ(g_RunRoomIndex, 1);
    // One made by a later switch leaves a dead frame: the begin-step stage runs (its events are
    // refused to the room's ordinary instances while the change is pending), then the update
    // stops; nothing is drawn; the switch follows.
    g_body[rPRoomStart] = [](CInstance*) {
        if (g_RunRoomIndex == 1) g_PendingRoom = 0;
    };
    g_PendingRoom = 0;
    Run_HandlePendingRoom();
    ASSERT_EQ(g_RunRoomIndex, 0);
    g_PendingRoom = 1;
    Run_HandlePendingRoom();
    ASSERT_EQ(g_PendingRoom, 0);
    Take();
    Frame();
    Log log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "3,1,100005"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "3,0,100001"), 0);
    EXPECT_EQ(g_RunRoomIndex, 0);
    g_body[rPRoomStart] = nullptr;
    Frame();
    log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw"), 1);
}

TEST_F(RoomRunTest, CreationWhileTheEndingRoomIsClearedIsRefused) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    // A Clean Up handler creates a persistent instance: it would pass the pending filter, get its
    // Create and then be deleted with the room. It is refused instead.
    CInstance* made = reinterpret_cast<CInstance*>(1);
    g_body[rACleanUp] = [&made](CInstance* self) {
        if (self->id == kA) made = Command_CreateInstance(P, 0, 0, 0, nullptr, nullptr);
    };
    g_body[rPStep] = [](CInstance*) { g_PendingRoom = 1; };
    Frame();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(g_RunRoomIndex, 1);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{kP, kA1}));
}

// ---------------------------------------------------------------------------------------------
// Async events

// A request record whose completion makes the finished map.
struct TestRequest final : HTTP_REQ_CONTEXT {
    static int Complete(HTTP_REQ_CONTEXT* r, void*, int* id) {
        *id = CreateDsMap(2, "id", double(r->id), (const char*)nullptr, "status", 0.0, (const char*)nullptr);
        return 62;
    }
    explicit TestRequest(int requestId) {
        id = requestId;
        complete = &Complete;
        state = kHttpStateInTransfer;
    }
};

TEST_F(RoomRunTest, AsyncProgressThenFinalEventsWithTheirMaps) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    std::vector<std::string> seen;
    g_body[rAHttp] = [&seen](CInstance* self) {
        if (self->id != kA) return;
        DsMapValue id, status;
        const bool hasId = DsMap_FindValue(g_AsyncLoadId, "id", &id);
        DsMap_FindValue(g_AsyncLoadId, "status", &status);
        seen.push_back(std::to_string(int(hasId ? id.number : -9)) + ":" + std::to_string(int(status.number)));
    };
    auto* r = new TestRequest(7);
    Http_AddRequest(r);
    for (int f = 0; f < 3; ++f) {
        Frame();
        EXPECT_EQ(g_AsyncLoadId, -1);
        EXPECT_EQ(DsMap_Count(), 0);
    }
    r->state = kHttpStateFinished;
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"7:1", "7:1", "7:1", "7:0"}));
    EXPECT_EQ(Http_FirstRequest(), nullptr);
    EXPECT_EQ(DsMap_Count(), 0);
    // The child B inherits the handler: both heard each event.
    Log log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "7,62,100003"), 4);

    // Newest first; after a finished record the walk starts again, so a transfer ahead of it
    // reports twice in that frame.
    seen.clear();
    auto* finished = new TestRequest(1);
    finished->state = kHttpStateFinished;
    Http_AddRequest(finished);
    Http_AddRequest(new TestRequest(2));
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"2:1", "1:0", "2:1"}));
}

TEST_F(RoomRunTest, PostedMapReachesTheHandlersAndOnlyItIsDestroyed) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    int replacement = -1;
    g_body[rAHttp] = [&replacement](CInstance* self) {
        if (self->id != kA) return;
        DsMapValue url;
        EXPECT_TRUE(DsMap_FindValue(g_AsyncLoadId, "url", &url));
        EXPECT_EQ(url.text, "http://x");
        // The handler destroys the map and makes a new one, which takes the same index.
        DestroyDsMap(g_AsyncLoadId, true);
        replacement = CreateDsMap(0);
    };
    const int map = CreateDsMap(1, "url", 0.0, "http://x");
    AsyncEvent_Post(map, 62);
    Frame();
    EXPECT_EQ(replacement, map);
    EXPECT_TRUE(DsMap_Exists(replacement));
    EXPECT_EQ(g_AsyncLoadId, -1);
    DestroyDsMap(replacement, true);
}

// An exception that leaves an asynchronous handler is reported as unhandled by the dispatch
// itself, which ends the program there, as an exception out of any event does: it does not run
// on through the delivery pass and the frame.
TEST_F(RoomRunTest, AnExceptionOutOfAnAsyncHandlerIsReportedAsUnhandled) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    g_body[rAHttp] = [](CInstance* self) {
        if (self->id != kA) return;
        RValue thrown;
        thrown.InitNumber(5);
        throw ZDQFLException(thrown);
    };
    AsyncEvent_Post(CreateDsMap(1, "url", 0.0, "http://x"), 62);
    EXPECT_EXIT(Event_AsyncPass(), ::testing::ExitedWithCode(1), "");
    // Here the posted event is still waiting: delivered quietly, its map goes with it.
    g_body[rAHttp] = nullptr;
    Event_AsyncPass();
    EXPECT_EQ(Http_FirstRequest(), nullptr);
}

} // namespace

TEST_F(RoomRunTest, RequestsMadeWhileARoomEndsKeepTheStrongestGameRequest) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    // At a switch: a room_goto from Room End is dropped; a game_end from a Clean Up of the
    // cleared room survives the next room's start, whose ordinary Creates it then filters.
    g_body[rARoomEnd] = [](CInstance*) { g_PendingRoom = 0; };
    g_body[rACleanUp] = [](CInstance*) { g_PendingRoom = kRoomEndGame; };
    g_PendingRoom = 1;
    Run_HandlePendingRoom();
    EXPECT_EQ(g_RunRoomIndex, 1);
    EXPECT_EQ(g_PendingRoom, kRoomEndGame);
    EXPECT_NE(AllText().find("Room change to 0 requested while a room ends: ignored"), std::string::npos);
    CInstance* a1 = Instance_FindById(kA1);
    ASSERT_NE(a1, nullptr);
    EXPECT_TRUE(a1->m_instanceFlags & kInstanceCreated); // fully created though its Create was refused
    // At game end: a room_goto from Room End neither silences Game End nor replaces the end.
    g_body[rACleanUp] = nullptr;
    g_body[rPRoomEnd] = [](CInstance*) { g_PendingRoom = 0; };
    g_PendingRoom = kRoomEndGame;
    Take();
    Run_RoomEnd(true);
    const Log log = Take();
    EXPECT_NE(std::find(log.begin(), log.end(), Entry(7, 3, kP)), log.end());
    EXPECT_EQ(g_PendingRoom, kRoomEndGame);
}

TEST_F(RoomRunTest, EventPerformAsyncHandsTheMapOverForTheNextFrame) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    Take();
    auto asyncLoad = [] {
        RValue v;
        Variable_GetAsyncLoad(nullptr, 0, &v);
        EXPECT_EQ(v.kind, VALUE_REF);
        EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32), 0x2000002u);
        return static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
    };
    std::vector<int> seen;
    g_body[rAHttp] = [&](CInstance* self) {
        if (self->id == kA) seen.push_back(asyncLoad());
    };
    auto perform = [](int subtype, int map) {
        RValue args[2], result;
        args[0].InitNumber(subtype);
        args[1].InitNumber(map);
        F_EventPerformAsync(result, nullptr, nullptr, 2, args);
    };
    const int map = CreateDsMap(1, "id", 7.0, (const char*)nullptr);
    perform(62, map);
    EXPECT_TRUE(seen.empty()); // delivered on the next frame, not at the call
    Frame();
    EXPECT_EQ(seen, (std::vector<int>{map}));
    EXPECT_FALSE(DsMap_Exists(map));
    EXPECT_EQ(asyncLoad(), -1);
    // A subtype below 60 raises nothing; the map is destroyed all the same.
    seen.clear();
    const int quiet = CreateDsMap(0);
    perform(12, quiet);
    Frame();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(DsMap_Exists(quiet));
}

} // namespace room_run_tests
