// A builder-made data file with two rooms and a few objects (a persistent one, a parent with
// alarms and user events, its child, a widget on a named layer) read by the runner's own
// passes, started and stepped by the runner's frame code; every handler records what ran.
#include "datafile/DataFileFixture.h"

#include "Files/Code/CodeTable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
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

#include <functional>
#include <string>
#include <vector>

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
    rRoomCode = 60,
    rInstCode = 61,
    rPreCode = 62,
};

constexpr int kP = 100001, kA = 100002, kB = 100003, kW = 100004, kA1 = 100005;

class RoomRunTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        g_log.clear();
        for (auto& b : g_body) b = nullptr;
        g_RunServices = RunServices_Defaults();
        g_PendingRoom = kRoomNone;
        g_RoomBuiltSinceStart = false;
        g_Running = true;
    }
    void TearDown() override {
        if (Run_Room) Run_RoomEnd(false);
        Room_FreeAll();
        Run_FreeCarriedLists();
        Run_ClearInstanceLists();
        Instance_ActivatedClear();
        Http_FreeAllRequests();
        Object_FreeAll();
        ObjectLists_Free();
        Instance_ClearIdMap();
        g_PendingRoom = kRoomNone;
        g_RunRoomIndex = -1;
        g_Running = false;
        g_RoomBuiltSinceStart = false;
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
        ObjectDesc p =
            obj("ob_p", -1,
                {{0, 0, rPCreate}, {7, 2, rPGameStart}, {7, 4, rPRoomStart}, {7, 5, rPRoomEnd}, {3, 0, rPStep}});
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
                obj("ob_b", A, {{7, 10, rBUser0}}), obj("ob_w", -1, {{0, 0, rWCreate}, {3, 0, rWStep}})};
    }

    static std::vector<RoomDesc> Rooms() {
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
        r0.layers = {inst0, la10};
        RoomDesc r1;
        r1.name = "R1";
        r1.instances = {inst(A, kA1)};
        LayerDesc inst1 = inst0;
        inst1.instances = {kA1};
        r1.layers = {inst1};
        return {r0, r1};
    }

    void LoadGame() {
        Code_SetCompiledCode(Code());
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "rooms";
        h.roomOrder = {0, 1};
        h.lastInstanceId = 100010;
        WriteHeader(w, h);
        WriteObjects(w, Objects(), 17);
        WriteRooms(w, Rooms());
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

} // namespace
