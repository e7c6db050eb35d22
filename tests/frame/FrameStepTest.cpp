// The order of a frame's passes and what a pending room change, the freeze option, a disabled
// draw and a physics world do to it, watched through a recording services table.
#include "Files/Debug/Debug_Link.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Option/Options.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Run/Run_SharedBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_trace;
// Null means that the room has no physics world and the collision pass runs. Any other address
// will do, because the recording physicsWorldStep ignores its pointer.
void* g_world = nullptr;
int g_gotoInStep = -1; // a room index that the Step event "requests"
int g_fakeRoomStorage;
// Only the address counts: the storage is a single int, so a service that reads a room through
// this pointer must be replaced in Recording().
CRoom* FakeRoom() {
    return reinterpret_cast<CRoom*>(&g_fakeRoomStorage);
}

void T(const char* s) {
    g_trace.emplace_back(s);
}

// Starts from the defaults, so an entry not set here keeps its default behaviour and leaves no
// name in the trace.
RunServices Recording() {
    RunServices s = RunServices_Defaults();
    // The fake room is not a room: it has no instances.
    s.roomFirstActive = [](CRoom*) -> CInstance* { return nullptr; };
    s.roomFirstDeactivated = [](CRoom*) -> CInstance* { return nullptr; };
    s.renderStateApplyAll = [] { T("ApplyAll"); };
    s.gamePerformQueuedLoad = [] { T("QueuedLoad"); };
    s.ioStep = [] { T("IO_Step"); };
    s.runtimePauseEventStep = [] { T("PauseEventStep"); };
    s.textureLoadUpdate = [] { T("TextureLoad"); };
    s.roomReapDestroyed = [](CRoom*, bool) { T("Reap"); };
    s.layerDrawAll = [] { T("Layer_DrawAll"); };
    s.videoStep = [] { T("Video_Step"); };
    // The value -1 gets a name of its own, so the order test pins the argument as well as the
    // call.
    s.gcStep = [](int g) { T(g == -1 ? "GC_Step(-1)" : "GC_Step"); };
    s.roomBeginStep = [](CRoom*) { T("BeginStepRoom"); };
    s.sequencesFireRoomEvents = [](CRoom*, int k) { T(k == 1 ? "SeqBegin" : k == 0 ? "SeqStep" : "SeqEnd"); };
    s.eventStepPass = [](int k) {
        T(k == 1 ? "BeginStep" : k == 0 ? "Step" : "EndStep");
        // The request is made after "Step" is traced and while the update is still running, so the
        // test can see which passes the frame gives up.
        if (k == 0 && g_gotoInStep >= 0) g_PendingRoom = g_gotoInStep;
    };
    s.networkProcessSockets = [] { T("Network"); };
    s.eventTimelinePass = [] { T("Timeline"); };
    s.timeSourceUpdateAll = [] { T("TimeSources"); };
    s.eventAlarmPass = [] { T("Alarm"); };
    s.ioKeyboardEvents = [] { T("Keyboard"); };
    s.ioJoystickEvents = [] { T("Joystick"); };
    s.ioMouseEvents = [] { T("Mouse"); };
    s.effectsStepLayers = [](CRoom*) { T("Effects"); };
    s.sequencesUpdate = [](CRoom*) { T("SeqUpdate"); };
    s.sequencesDeliverBroadcasts = [] { T("Broadcasts"); };
    s.roomPhysicsWorld = [](CRoom*) { return g_world; };
    s.physicsWorldStep = [](void*, int, bool) { T("PhysicsStep"); };
    s.eventOutsidePass = [] { T("Outside"); };
    s.eventAsyncPass = [] { T("Async"); };
    s.eventCollisionPass = [] { T("Collision"); };
    s.particleSystemUpdateAll = [] { T("Particles"); };
    s.audioSubTick = [] { T("Pending"); }; // the last step of every Run_ProcessPending
    s.roomIsPersistent = [](CRoom*) { return false; };
    return s;
}

struct FrameStepFixture : ::testing::Test {
    void SetUp() override {
        g_trace.clear();
        g_world = nullptr;
        g_gotoInStep = -1;
        g_RunServices = Recording();
        g_PendingRoom = kRoomNone;
        Run_Room = FakeRoom();
        // The stand-in room has no size or views to read: the window maps onto no room.
        g_WindowViewServices.roomSize = [](int*, int*) { return false; };
        g_WindowViewServices.roomViewVisible = [](int) { return false; };
        g_RunDrawEventEnabled = true;
        g_Options.freezeWhenInactive = false;
        // The block is dereferenced without a check, so g_RunnerBlock must already point at one
        // when this fixture runs.
        g_RunnerBlock->hasFocus = 1;
    }
    void TearDown() override {
        g_RunServices = RunServices_Defaults();
        g_WindowViewServices = WindowViewServices_Defaults();
        // Cleared so that no later test in the program finds the address of the fake room here.
        Run_Room = nullptr;
        g_PendingRoom = kRoomNone;
    }
};

// "Pending" marks the work done after a pass. It appears twice in a row after "Network" because
// the timeline's turn still does that work although its pass is not called. Effects, SeqUpdate and
// SeqStep run on to Step with none in between.
const std::vector<std::string> kUpdateOrder = {
    "BeginStepRoom", "SeqBegin", "BeginStep", "Pending",   "Network",  "Pending", "Pending", // timeline skipped
    "TimeSources",   "Pending",  "Alarm",     "Pending",   "Keyboard", "Pending", "Joystick",   "Pending", "Mouse",
    "Pending",       "Effects",  "SeqUpdate", "SeqStep",   "Step",     "Pending", "Broadcasts", "Pending", "Outside",
    "Pending",       "Async",    "Pending",   "Collision", "Pending",  "SeqEnd",  "EndStep",    "Pending", "Particles"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FrameStepFixture, PassesRunInTheirOrderWithTheAfterPassWorkAfterEach) {
    Run_FrameStep();
    const auto expected =
        Join(Join({"ApplyAll", "QueuedLoad", "IO_Step", "PauseEventStep"}, kUpdateOrder),
             {"TextureLoad", "Reap", "Layer_DrawAll", "Pending", "Video_Step", "Pending", "GC_Step(-1)"});
    EXPECT_EQ(g_trace, expected);
}

TEST_F(FrameStepFixture, RoomGotoInStepEndsTheUpdateAndSkipsTheDraw) {
    g_gotoInStep = 3;
    // The counter is a global that runs on from test to test, so only the difference means
    // anything.
    const int drawsBefore = g_RunDrawCounter;
    Run_FrameStep();
    // Guards the index size() - 2 below, which would wrap around on a shorter trace.
    ASSERT_GE(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[g_trace.size() - 2], "Step");
    EXPECT_EQ(g_trace.back(), "Pending");
    for (const char* absent : {"EndStep", "Particles", "Layer_DrawAll", "Video_Step", "GC_Step(-1)", "Broadcasts"})
        EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), absent), 0) << absent;
    EXPECT_EQ(g_RunDrawCounter, drawsBefore);
    // The step leaves the request standing; carrying it out is the job of Run_HandlePendingRoom.
    EXPECT_EQ(g_PendingRoom, 3);
}

TEST_F(FrameStepFixture, FreezeWhileInactiveReadsInputButRunsNoEvent) {
    g_Options.freezeWhenInactive = true;
    g_RunnerBlock->hasFocus = 0;
    Run_FrameStep();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"ApplyAll", "QueuedLoad", "IO_Step", "PauseEventStep"}));
}

TEST_F(FrameStepFixture, DisabledDrawStillProcessesPendingAndTheVideoStep) {
    g_RunDrawEventEnabled = false;
    Run_FrameStep();
    // A full frame ends in seven names; without Layer_DrawAll and the "Pending" that follows it,
    // these five remain.
    const std::vector<std::string> tail(g_trace.end() - 5, g_trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"TextureLoad", "Reap", "Video_Step", "Pending", "GC_Step(-1)"}));
}

TEST_F(FrameStepFixture, PhysicsWorldStepsInsteadOfMotionAndCollisions) {
    int world;
    g_world = &world;
    Run_Update();
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "PhysicsStep"), 1);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "Collision"), 0);
}

TEST_F(FrameStepFixture, FrameStepOverrideReplacesTheWholeStep) {
    // Static because the override is a captureless lambda, which cannot reach an ordinary local;
    // the other value travels through the void pointer. A sum of 7 shows one call with the right
    // pointer, where two calls would give 14.
    static int calls = 0;
    int data = 7;
    Run_SetRollbackValue3([](void* d) { calls += *static_cast<int*>(d); }, &data);
    Run_FrameStep();
    // The override holds the address of a local, so it has to be removed before this test returns.
    Run_SetRollbackValue3(nullptr, nullptr);
    EXPECT_EQ(calls, 7);
    EXPECT_TRUE(g_trace.empty());
}

struct AnimCase {
    double index, speed;
    int frames;
    double expectIndex;
    bool expectEnd;
};

TEST(ImageAnimation, WrapsOnceAndReportsAnimationEnd) {
    const AnimCase cases[] = {
        {3.0, 1.0, 4, 0.0, true},  // last frame of four, speed 1: back to 0 with Animation End
        {0.0, 5.0, 4, 1.0, true},  // speed 5 from frame 0: 1, not a multiple wrap
        {1.0, 1.0, 4, 2.0, false}, // inside the sprite
        {0.0, -1.0, 4, 3.0, true}, // backwards below 0
    };
    for (const AnimCase& c : cases) {
        // The values are matched to fields by position, so reordering the fields of
        // RunImageAnimation would change what these numbers mean.
        RunImageAnimation a{c.index, c.speed, 0.0, c.frames, 1.0, false, 60};
        EXPECT_EQ(Instance_AdvanceImage(a, true), c.expectEnd) << c.index << " " << c.speed;
        EXPECT_DOUBLE_EQ(a.imageIndex, c.expectIndex);
    }
    RunImageAnimation perSecond{0.0, 1.0, 0.0, 10, 30.0, true, 60}; // 30 frames a second at game speed 60
    Instance_AdvanceImage(perSecond, true);
    // Speed 1.0 times 30 / 60 moves the index by half a frame in one step.
    EXPECT_DOUBLE_EQ(perSecond.imageIndex, 0.5);
}

// --- The debugger's pick -----------------------------------------------------------------

struct PickInstance {
    int id;
    std::uint32_t flags;
    // The box is half open: x0 and y0 are inside, x1 and y1 are outside.
    int x0, y0, x1, y1; // what its collision test contains
    PickInstance* next;
};
PickInstance* g_pickFirst = nullptr;

TEST_F(FrameStepFixture, DebuggerPicksTheFirstLiveInstanceUnderTheMouseWhenPickingStarts) {
    PickInstance c{3, 0, 0, 0, 50, 50, nullptr};
    // The list runs a, b, c but is built from its end, since each entry needs the address of the
    // next. At (10, 20) a is missed and b is skipped for its flag, so c with id 3 is the answer.
    PickInstance b{2, 0x1, 0, 0, 50, 50, &c}; // destroyed: passed over
    PickInstance a{1, 0, 60, 60, 90, 90, &b}; // elsewhere
    g_pickFirst = &a;
    g_RunServices.roomFirstActive = [](CRoom*) { return reinterpret_cast<CInstance*>(g_pickFirst); };
    g_RunServices.instanceNextInRoom = [](CInstance* i) {
        return reinterpret_cast<CInstance*>(reinterpret_cast<PickInstance*>(i)->next);
    };
    g_RunServices.instanceFlags = [](CInstance* i) { return reinterpret_cast<PickInstance*>(i)->flags; };
    g_RunServices.instanceId = [](CInstance* i) { return reinterpret_cast<PickInstance*>(i)->id; };
    g_RunServices.instanceCollidePoint = [](CInstance* i, int x, int y) {
        const PickInstance* p = reinterpret_cast<PickInstance*>(i);
        return x >= p->x0 && x < p->x1 && y >= p->y0 && y < p->y1;
    };
    g_WindowMouseX = 10; // no room size known: the window position is the room position
    g_WindowMouseY = 20;
    // A picked id that stays as it was shows that no pick was made.
    DebugLinkState& d = g_DebugLink;
    // -2 is neither an id in the list nor the -1 that a pick over nothing writes.
    d.selectedInstance = -2;
    d.pickMode = false;
    Debug_PickInstanceAtMouse();
    EXPECT_EQ(d.selectedInstance, -2);
    d.pickMode = true;
    Debug_PickInstanceAtMouse();
    EXPECT_EQ(d.selectedInstance, 3);
    d.selectedInstance = -2;
    Debug_PickInstanceAtMouse(); // the mode stays on: nothing more
    EXPECT_EQ(d.selectedInstance, -2);
    // A pick happens only when the mode goes from off to on between two calls, so a call with the
    // mode off is needed before the next one can pick.
    d.pickMode = false;
    Debug_PickInstanceAtMouse();
    // x = 200 lies right of every box, the widest of which ends at 90.
    g_WindowMouseX = 200;
    d.pickMode = true;
    Debug_PickInstanceAtMouse();
    EXPECT_EQ(d.selectedInstance, -1);
    // Leaves the picker having last seen the mode off, so a later test starts from the same state.
    d.pickMode = false;
    Debug_PickInstanceAtMouse();
}

} // namespace
