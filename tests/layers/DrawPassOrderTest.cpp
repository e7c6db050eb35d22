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
#include <string>
#include <vector>

using namespace layer_gl;
using namespace qfbuild;

namespace {

using Log = std::vector<std::string>;
Log g_log;
// Run by the first Draw Begin event of the next frame, once.
std::function<void()> g_during;
// The reference walks of the Draw Begin pass taken at its first event (before anything it runs)
// and just after g_during ran; g_passStarts is set until the first.
Log g_atStart, g_afterChange;
bool g_passStarts = false;

enum Rows : int {
    rLog,   // ob_log's Draw Begin, Draw and Draw End: the event and the instance's id
    rChild, // ob_child's own Draw Begin: its parent's through event_inherited
    rBegin, // ob_begin's Draw Begin: the event and the id
    kRows
};
enum Objects : int { oLog = 0, oPlain, oChild, oHeir, oBegin };

Log Reference(int subtype);

void Note(CInstance* self) {
    if (Event_CurrentSubtype == 72 && g_passStarts) {
        g_passStarts = false;
        g_atStart = Reference(72);
    }
    g_log.push_back(std::to_string(Event_CurrentSubtype) + ":" + std::to_string(self->id));
    if (Event_CurrentSubtype == 72 && g_during) {
        std::function<void()> change = std::move(g_during);
        g_during = nullptr;
        change();
        g_afterChange = Reference(72);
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
// has not yet passed (that event is the back layer's first instance with the event), else its
// first on the front layer.
CInstance* AfterFirst(int object) {
    bool passed = false;
    for (CInstance* i : OnLayer("back")) {
        if (passed && i->m_objectIndex == object) return i;
        if (i->m_pObject && Object_HasEvent(i->m_pObject, 8, 72)) passed = true;
    }
    for (CInstance* i : OnLayer("front"))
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
void SetDepth(CInstance* i, double depth) {
    if (!i) return;
    RValue v = Number(depth);
    ASSERT_TRUE(Variable_SetOnObject(i, BuiltinVariable_Find("depth"), ARRAY_INDEX_NONE, &v));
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
        Start();
    }
    void TearDown() override {
        g_during = nullptr;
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
        g_passStarts = true;
        Frame();
        const Log& before = g_atStart;
        Log expected;
        if (during) {
            // The first Draw Begin came before the change; the pass went on over the lists the
            // change left, after the instance that made it.
            ASSERT_FALSE(before.empty());
            expected.push_back(before.front());
            bool past = false;
            for (const std::string& entry : g_afterChange) {
                if (past) expected.push_back(entry);
                if (entry == before.front()) past = true;
            }
            EXPECT_TRUE(past) << what;
        } else {
            expected = before;
        }
        for (int subtype : {0, 73})
            for (const std::string& entry : Reference(subtype)) expected.push_back(entry);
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
        bool duringThePass;
    };
    const Case cases[] = {
        {"a back instance moved to the front layer", [] { SetDepth(AfterFirst(oHeir), -100); }, false},
        {"a front instance moved to the back layer while Draw Begin runs", [] { SetDepth(OnLayer("front")[1], 100); },
         true},
        {"an instance made on the front layer while Draw Begin runs", [] { Make(oLog, "front"); }, true},
        {"an instance made on the back layer while Draw Begin runs", [] { Make(oBegin, "back"); }, true},
        {"an instance made on the back layer between frames", [] { Make(oChild, "back"); }, false},
        {"a later instance destroyed while Draw Begin runs", [] { Destroy(AfterFirst(oChild)); }, true},
        {"an instance destroyed between frames", [] { Destroy(AfterFirst(oBegin)); }, false},
        {"the plain instances deactivated while Draw Begin runs", [] { Deactivate(oPlain); }, true},
        {"the plain instances brought back between frames", [] { Activate(oPlain); }, false},
        {"the heirs deactivated between frames", [] { Deactivate(oHeir); }, false},
        {"the heirs brought back while Draw Begin runs", [] { Activate(oHeir); }, true},
        {"a plain instance changed into one with the events while Draw Begin runs",
         [] { Change(AfterFirst(oPlain), oLog); }, true},
        {"an instance with the events changed into a plain one between frames",
         [] { Change(AfterFirst(oChild), oPlain); }, false},
        {"a plain instance changed into an heir between frames", [] { Change(AfterFirst(oPlain), oHeir); }, false},
        {"an instance's visible flag cleared between frames",
         [] {
             RValue no;
             no.InitBool(false);
             if (CInstance* i = AfterFirst(oLog)) {
                 EXPECT_TRUE(Variable_SetOnObject(i, BuiltinVariable_Find("visible"), ARRAY_INDEX_NONE, &no));
             }
         },
         false},
    };
    for (const Case& c : cases) {
        ExpectFrameInOrder(c.what);
        if (c.duringThePass)
            g_during = c.change;
        else
            c.change();
        ExpectFrameInOrder(c.what);
        // The frame after the change: the passes' walks over the changed lists.
        ExpectFrameInOrder(c.what);
    }
}
