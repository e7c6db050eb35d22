// The order in which the frame's draw passes (Draw Begin, Draw, Draw End) reach the instances of
// a room of two ordinary layers, with instances of objects without draw events between them: the
// deepest layer first, each layer's instances in its element order, only those whose object has
// the event (its own, or its parent's), across idle frames and after each kind of change that
// moves, adds, removes or alters an instance, made between two frames or by the first Draw Begin
// event of a frame while the pass runs.
//
// The order expected is the plain walk of the layers' element lists as they are when the pass
// reaches them (Reference below): an instance made, destroyed, deactivated or changed by an event
// of the pass counts for the rest of that pass, a depth change from the next pass on.
#include "layers/LayerGL.h"

#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Event.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/AppSurface.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Variable/Variable.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"
#include "builder/Project.h"
#include "builder/Rooms.h"
#include "uilayer/UILayer.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace draw_pass_order_tests {

using namespace layer_gl;
using namespace qfbuild;

namespace {

using Log = std::vector<std::string>;
Log g_log;
// Run by the first event of the pass of subtype g_duringPass in the next frame, once.
std::function<void()> g_during;
int g_duringPass = 72;
// The reference walk of each pass taken at its first event (before anything it runs), by
// subtype, and that of the changed pass just after g_during ran.
std::map<int, Log> g_atStart;
Log g_afterChange;

enum Rows : int {
    rLog,   // ob_log's Draw Begin, Draw and Draw End: the event and the instance's id
    rChild, // ob_child's own Draw Begin: its parent's through event_inherited
    rBegin, // ob_begin's Draw Begin: the event and the id
    kRows
};
enum Objects : int { oLog = 0, oPlain, oChild, oHeir, oBegin };

Log Reference(int subtype);

void Note(CInstance* self) {
    if (!g_atStart.count(Event_CurrentSubtype)) g_atStart[Event_CurrentSubtype] = Reference(Event_CurrentSubtype);
    g_log.push_back(std::to_string(Event_CurrentSubtype) + ":" + std::to_string(self->id));
    if (Event_CurrentSubtype == g_duringPass && g_during) {
        std::function<void()> change = std::move(g_during);
        g_during = nullptr;
        change();
        g_afterChange = Reference(g_duringPass);
    }
}
template <int N> void EventRow(CInstance* self, CInstance* other) {
    if (N == rChild)
        Instance_PerformInherited(self, other);
    else
        Note(self);
}
template <int... I> CompiledFunctionRow* RowTable(std::integer_sequence<int, I...>) {
    static CompiledFunctionRow rows[] = {{"qfl_row", reinterpret_cast<void (*)()>(&EventRow<I>), nullptr}...};
    return rows;
}
CompiledCodeInfo* Code() {
    static CompiledCodeInfo info{};
    info.functionTable = RowTable(std::make_integer_sequence<int, kRows>{});
    info.codeEntryCount = kRows;
    return &info;
}

// The draw event passes' rule, walked over the lists as they are now: layers from the deepest,
// elements in order; on an ordinary layer the walk ends at the first element that is not an
// instance or whose instance is deactivated; an active visible instance whose object has the
// event takes it.
Log Reference(int subtype) {
    Log out;
    for (CLayer* layer = Run_Room->layers.last; layer; layer = layer->prev) {
        if (!layer->visible || !(layer->kind & kLayerMaskViews)) continue;
        const bool ordinary = layer->kind == kLayerKindOrdinary;
        for (CLayerElement* e = layer->first; e; e = e->next) {
            if (e->kind != kLayerElementInstance) {
                if (ordinary) break;
                continue;
            }
            CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
            if (!i) continue;
            if (i->m_instanceFlags & kInstanceDeactivated) {
                if (ordinary) break;
                continue;
            }
            if ((i->m_instanceFlags & (kInstanceNotLive | kInstanceVisible)) == kInstanceVisible && i->m_pObject &&
                Object_HasEvent(i->m_pObject, 8, subtype))
                out.push_back(std::to_string(subtype) + ":" + std::to_string(i->id));
        }
    }
    return out;
}

// The instances of a layer in its element order.
std::vector<CInstance*> OnLayer(const char* name) {
    std::vector<CInstance*> out;
    CLayer* layer = Layer_FindByName(Run_Room, name);
    for (CLayerElement* e = layer ? layer->first : nullptr; e; e = e->next)
        if (e->kind == kLayerElementInstance && static_cast<CLayerInstanceElement*>(e)->instance)
            out.push_back(static_cast<CLayerInstanceElement*>(e)->instance);
    return out;
}
// The first instance of an object on the back layer that the first Draw Begin event of the frame
// has not yet passed (that event is the back layer's first instance with the event).
CInstance* AfterFirst(int object) {
    bool passed = false;
    for (CInstance* i : OnLayer("back")) {
        if (passed && i->m_objectIndex == object) return i;
        if (i->m_pObject && Object_HasEvent(i->m_pObject, 8, 72)) passed = true;
    }
    ADD_FAILURE() << "no instance of object " << object << " after the first Draw Begin";
    return nullptr;
}
// The first instance of an object on the back layer, else on the front one.
CInstance* Any(int object) {
    for (const char* layer : {"back", "front"})
        for (CInstance* i : OnLayer(layer))
            if (i->m_objectIndex == object) return i;
    ADD_FAILURE() << "no instance of object " << object;
    return nullptr;
}
RValue Number(double value) {
    RValue v;
    v.InitNumber(value);
    return v;
}
void CallOn(void (*f)(RValue&, CInstance*, CInstance*, int, RValue*), CInstance* self, std::vector<RValue> args) {
    RValue result;
    result.InitUndefined();
    f(result, self, self, static_cast<int>(args.size()), args.data());
}
int BuiltinSlot(const char* name) {
    const int slot = BuiltinVariable_Find(name);
    EXPECT_GE(slot, 0) << name;
    return slot;
}
void SetDepth(CInstance* i, double depth) {
    if (!i) return;
    RValue v = Number(depth);
    ASSERT_TRUE(Variable_SetOnObject(i, BuiltinSlot("depth"), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(i->depth, depth);
}
void Deactivate(int object) {
    CallOn(F_InstanceDeactivateObject, nullptr, {Number(object)});
}
void Activate(int object) {
    CallOn(F_InstanceActivateObject, nullptr, {Number(object)});
}
void Change(CInstance* i, int object) {
    if (!i) return;
    Command_InstanceChange(i, object, false);
}
void Destroy(CInstance* i) {
    if (!i) return;
    CallOn(F_InstanceDestroy, i, {});
}
void Make(int object, const char* layer) {
    ASSERT_NE(Command_CreateInstanceLayer(object, 5, 5, Layer_FindByName(Run_Room, layer)->id, nullptr, nullptr),
              nullptr);
}

class DrawPassOrderTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        Object_FreeAll();
        g_log.clear();
        g_during = nullptr;
        g_afterChange.clear();
        g_RunServices = RunServices_Defaults();
        g_PendingRoom = kRoomNone;
        g_RoomBuiltSinceStart = false;
        g_Running = true;
        BeginTestFrame();
        // The built-in variables, so that the writes of `depth` and `visible` below take the
        // runner's own setters.
        Variable_BuiltIn_Init();
        Start();
    }
    void TearDown() override {
        g_during = nullptr;
        BuiltinVariable_FreeAll();
        EndTestFrame(HasFailure());
        AppSurface_ResetState();
        UILayer_DestroyAll();
        test_support::RoomRun_Reset();
        DataFileTest::TearDown();
    }

    // ob_log has all three draw events, ob_plain none; ob_child has ob_log as parent and a Draw
    // Begin of its own that performs its parent's; ob_heir inherits all three; ob_begin has only
    // Draw Begin. "back" (depth 100) holds six instances, "front" (depth -100) three.
    void Start() {
        Code_SetCompiledCode(Code());
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "passes";
        h.width = kW;
        h.height = kH;
        h.roomOrder = {0};
        h.lastInstanceId = 100020;
        WriteHeader(w, h);
        auto obj = [](const char* name, int parent, std::vector<ObjectEventDesc> events) {
            ObjectDesc o;
            o.name = name;
            o.parent = parent;
            o.events = std::move(events);
            return o;
        };
        WriteObjects(w,
                     {obj("ob_log", -1, {{8, 72, rLog}, {8, 0, rLog}, {8, 73, rLog}}), obj("ob_plain", -1, {}),
                      obj("ob_child", oLog, {{8, 72, rChild}}), obj("ob_heir", oLog, {}),
                      obj("ob_begin", -1, {{8, 72, rBegin}})},
                     17);
        RoomDesc r;
        r.name = "rm_passes";
        r.width = kW;
        r.height = kH;
        auto layer = [&r](const char* name, int id, int depth, std::vector<int> objects) {
            LayerDesc l;
            l.name = name;
            l.id = id;
            l.depth = depth;
            l.type = LayerRecord::kTypeInstances;
            for (int object : objects) {
                RoomInstanceDesc i;
                i.object = object;
                i.id = 100001 + static_cast<int>(r.instances.size());
                r.instances.push_back(i);
                l.instances.push_back(i.id);
            }
            return l;
        };
        LayerDesc back = layer("back", 1, 100, {oLog, oPlain, oChild, oPlain, oHeir, oBegin});
        LayerDesc front = layer("front", 2, -100, {oPlain, oLog, oBegin});
        r.layers = {back, front};
        WriteRooms(w, {r});
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
        ASSERT_TRUE(Script_Prepare()) << AllText();
        ASSERT_TRUE(Run_StartGame(false)) << AllText();
        ASSERT_NE(Run_Room, nullptr);
    }
    static void Frame() {
        BeginTestFrame();
        Run_FrameStep();
        Run_HandlePendingRoom();
    }
    // What one frame logged, beside the reference walks of its three passes.
    void ExpectFrameInOrder(const char* what) {
        const bool during = static_cast<bool>(g_during);
        g_log.clear();
        g_atStart.clear();
        Frame();
        Log expected;
        for (int subtype : {72, 0, 73}) {
            const Log& start = g_atStart[subtype];
            if (!during || subtype != g_duringPass) {
                expected.insert(expected.end(), start.begin(), start.end());
                continue;
            }
            // The pass's first event came before the change; the pass went on over the lists the
            // change left, after the instance that made it.
            ASSERT_FALSE(start.empty()) << what;
            expected.push_back(start.front());
            bool past = false;
            for (const std::string& entry : g_afterChange) {
                if (past) expected.push_back(entry);
                if (entry == start.front()) past = true;
            }
            EXPECT_TRUE(past) << what;
        }
        EXPECT_EQ(g_log, expected) << what;
    }
};

} // namespace

TEST_F(DrawPassOrderTest, IdleFramesReachTheInstancesWithTheEventInLayerAndElementOrder) {
    ExpectFrameInOrder("first frame");
    // Six instances take Draw Begin (the plain ones none), four Draw and Draw End.
    EXPECT_EQ(g_log.size(), 14u);
    ExpectFrameInOrder("second frame");
    // An idle frame reads the passes' kept walks again: none is taken anew.
    const std::int64_t taken = g_LayerWalksTaken;
    ExpectFrameInOrder("third frame");
    EXPECT_EQ(g_LayerWalksTaken, taken);
}

TEST_F(DrawPassOrderTest, EveryChangeBetweenFramesOrDuringTheFirstDrawBeginCountsWhereThePlainWalkWouldSeeIt) {
    struct Case {
        const char* what;
        std::function<void()> change;
        // 0: between two frames; 1: by the first event of the pass of subtype `pass`, changing
        // what the rest of that pass meets; 2: by it, for the passes after it.
        int during;
        int pass = 72;
    };
    const Case cases[] = {
        {"a plain instance changed into an heir while Draw runs", [] { Change(AfterFirst(oPlain), oHeir); }, 1, 0},
        {"a plain instance changed into one with the events while Draw Begin runs",
         [] { Change(AfterFirst(oPlain), oLog); }, 1},
        {"the plain instances deactivated while Draw Begin runs", [] { Deactivate(oPlain); }, 1},
        {"the heirs deactivated while Draw End runs", [] { Deactivate(oHeir); }, 1, 73},
        {"the heirs brought back while Draw runs", [] { Activate(oHeir); }, 1, 0},
        {"a back instance moved to the front layer", [] { SetDepth(Any(oHeir), -100); }, 0},
        {"a front instance moved to the back layer while Draw Begin runs", [] { SetDepth(OnLayer("front")[1], 100); },
         2},
        {"an instance made on the front layer while Draw Begin runs", [] { Make(oLog, "front"); }, 1},
        {"an instance made on the back layer while Draw Begin runs", [] { Make(oBegin, "back"); }, 1},
        {"an instance made on the back layer between frames", [] { Make(oChild, "back"); }, 0},
        {"a later instance destroyed while Draw Begin runs", [] { Destroy(AfterFirst(oChild)); }, 1},
        {"an instance destroyed between frames", [] { Destroy(Any(oBegin)); }, 0},
        {"the plain instances brought back between frames", [] { Activate(oPlain); }, 0},
        {"the heirs deactivated between frames", [] { Deactivate(oHeir); }, 0},
        {"the heirs brought back while Draw Begin runs", [] { Activate(oHeir); }, 1},
        {"an instance with the events changed into a plain one between frames", [] { Change(Any(oChild), oPlain); }, 0},
        {"a plain instance changed into an heir between frames", [] { Change(Any(oPlain), oHeir); }, 0},
        {"an instance's visible flag cleared between frames",
         [] {
             RValue no;
             no.InitBool(false);
             if (CInstance* i = Any(oLog)) {
                 EXPECT_TRUE(Variable_SetOnObject(i, BuiltinSlot("visible"), ARRAY_INDEX_NONE, &no));
                 EXPECT_FALSE(i->m_instanceFlags & kInstanceVisible);
             }
         },
         0},
    };
    for (const Case& c : cases) {
        ExpectFrameInOrder(c.what);
        g_duringPass = c.pass;
        if (c.during)
            g_during = c.change;
        else
            c.change();
        ExpectFrameInOrder(c.what);
        if (c.during == 1) {
            EXPECT_NE(g_afterChange, g_atStart[c.pass]) << c.what;
        }
        // The frame after the change: the passes' walks over the changed lists.
        ExpectFrameInOrder(c.what);
    }
}

} // namespace draw_pass_order_tests
