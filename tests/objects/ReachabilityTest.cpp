// Which objects a collection keeps: a table of object graphs, run with immediate freeing, with
// incremental young collections and with freeing on the collector thread.
#include "GCTestSupport.h"

#include "Files/Code/Array.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/WeakRef.h"

namespace {

enum class NodeKind { Struct, Method, Weak, Array };
// The kind must fit the node it starts from, and nothing checks this: BoundSelf and Statics edges
// cast their source to CScriptRef, WeakTarget edges cast theirs to CWeakRef, and Element edges
// store into their source's array value. A new table row that breaks the pairing casts an object
// to a class it is not.
enum class EdgeKind { Member, BoundSelf, Statics, Prototype, WeakTarget, Element };
enum class RootKind { GlobalMember, Pinned, FrameRoot };
// The order matters: PrintTo and ReachabilityName both index an array of names by the enumerator's
// value, so a new mode needs an entry in each.
enum class Mode { ImmediateFull, IncrementalYoung, Threaded };
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Mode; failures then show the mode by name.
void PrintTo(Mode mode, std::ostream* os) {
    static const char* names[] = {"ImmediateFull", "IncrementalYoung", "Threaded"};
    *os << names[static_cast<int>(mode)];
}

// Both ends are indices into the nodes of the same GraphCase.
struct Edge {
    int from, to;
    EdgeKind kind;
};
struct Root {
    int node;
    RootKind kind;
};
// `alive` runs parallel to `nodes` and gives the expected fate of each one after the collection,
// so the two lists must have the same length.
struct GraphCase {
    const char* name;
    std::vector<NodeKind> nodes;
    std::vector<Edge> edges;
    std::vector<Root> roots;
    std::vector<bool> alive;
};

const NodeKind S = NodeKind::Struct, M = NodeKind::Method, W = NodeKind::Weak, A = NodeKind::Array;

// To read a row, take "bound self does not keep its method": node 0 is a method, node 1 a struct,
// and the edge runs from 0 to 1. Only node 1 is rooted, and the edge is not followed backwards, so
// the expectation is {false, true}.
const GraphCase kGraphCases[] = {
    {"unreferenced struct", {S}, {}, {}, {false}},
    {"global member", {S}, {}, {{0, RootKind::GlobalMember}}, {true}},
    {"member chain",
     {S, S, S},
     {{0, 1, EdgeKind::Member}, {1, 2, EdgeKind::Member}},
     {{0, RootKind::GlobalMember}},
     {true, true, true}},
    {"unreachable cycle", {S, S}, {{0, 1, EdgeKind::Member}, {1, 0, EdgeKind::Member}}, {}, {false, false}},
    {"reachable cycle",
     {S, S, S},
     {{0, 1, EdgeKind::Member}, {1, 2, EdgeKind::Member}, {2, 0, EdgeKind::Member}},
     {{1, RootKind::GlobalMember}},
     {true, true, true}},
    {"cycle hanging off a dropped struct",
     {S, S, S},
     {{0, 1, EdgeKind::Member}, {1, 2, EdgeKind::Member}, {2, 1, EdgeKind::Member}},
     {},
     {false, false, false}},
    {"method keeps its bound self", {M, S}, {{0, 1, EdgeKind::BoundSelf}}, {{0, RootKind::GlobalMember}}, {true, true}},
    {"bound self does not keep its method",
     {M, S},
     {{0, 1, EdgeKind::BoundSelf}},
     {{1, RootKind::GlobalMember}},
     {false, true}},
    {"method keeps its statics", {M, S}, {{0, 1, EdgeKind::Statics}}, {{0, RootKind::GlobalMember}}, {true, true}},
    {"prototype chain",
     {S, S, S},
     {{0, 1, EdgeKind::Prototype}, {1, 2, EdgeKind::Prototype}},
     {{0, RootKind::GlobalMember}},
     {true, true, true}},
    {"pinned object and its members", {S, S}, {{0, 1, EdgeKind::Member}}, {{0, RootKind::Pinned}}, {true, true}},
    {"frame root", {S, S}, {{0, 1, EdgeKind::Member}}, {{0, RootKind::FrameRoot}}, {true, true}},
    {"weak reference does not keep its target",
     {W, S},
     {{0, 1, EdgeKind::WeakTarget}},
     {{0, RootKind::GlobalMember}},
     {true, false}},
    {"target keeps its weak reference",
     {W, S},
     {{0, 1, EdgeKind::WeakTarget}},
     {{1, RootKind::GlobalMember}},
     {true, true}},
    {"struct reachable only through a method's self in a member",
     {S, M, S},
     {{0, 1, EdgeKind::Member}, {1, 2, EdgeKind::BoundSelf}, {2, 0, EdgeKind::Member}},
     {{0, RootKind::GlobalMember}},
     {true, true, true}},
    {"array in a member keeps its elements",
     {S, A, S},
     {{0, 1, EdgeKind::Member}, {1, 2, EdgeKind::Element}},
     {{0, RootKind::GlobalMember}},
     {true, true, true}},
    {"nested arrays",
     {S, A, A, S},
     {{0, 1, EdgeKind::Member}, {1, 2, EdgeKind::Element}, {2, 3, EdgeKind::Element}},
     {{0, RootKind::GlobalMember}},
     {true, true, true, true}},
    {"unreachable array and its elements",
     {A, S, A},
     {{0, 1, EdgeKind::Element}, {0, 2, EdgeKind::Element}},
     {},
     {false, false, false}},
    {"array and struct in a cycle", {A, S}, {{0, 1, EdgeKind::Element}, {1, 0, EdgeKind::Member}}, {}, {false, false}},
    {"pinned array", {A, S}, {{0, 1, EdgeKind::Element}}, {{0, RootKind::Pinned}}, {true, true}},
};

// The int is an index into kGraphCases.
class ReachabilityTest : public GCTest, public ::testing::WithParamInterface<std::tuple<int, Mode>> {};

TEST_P(ReachabilityTest, KeepsExactlyTheReachableObjects) {
    const GraphCase& c = kGraphCases[std::get<0>(GetParam())];
    const Mode mode = std::get<1>(GetParam());
    SCOPED_TRACE(c.name);
    if (mode == Mode::Threaded) GC_StartThread();

    std::vector<ZDObjectBase*> nodes;
    // Edges and roots may need either form of a node: the object pointer from `nodes` or the
    // RValue from here. Both vectors are filled in step and share their indices.
    std::vector<RValue> values; // the value that stands for each node
    for (NodeKind kind : c.nodes) {
        RValue v;
        if (kind == A) {
            v.kind = VALUE_ARRAY;
            v.flags = 0;
            v.pArray = Array_Create();
            // An array's node is its holder, the object that the collector tracks and that Alive
            // is asked about; the RValue refers to the array itself.
            nodes.push_back(v.pArray->holder);
        } else {
            if (kind == S)
                nodes.push_back(NewStruct());
            else if (kind == M)
                nodes.push_back(new CScriptRef(0, VALUE_UNSET));
            else
                nodes.push_back(WeakRef_Create(nullptr));
            v.InitObject(nodes.back());
        }
        values.push_back(v);
    }
    // Shared by every Element edge, whatever its array. In "nested arrays" the first edge stores
    // at index 0 of node 1 and the second at index 1 of node 2, whose index 0 is never stored.
    int elementIndex = 0;
    int edgeNumber = 0;
    for (const Edge& e : c.edges) {
        ZDObjectBase* from = nodes[e.from];
        ZDObjectBase* to = nodes[e.to];
        switch (e.kind) {
            case EdgeKind::Member:
                // The running number gives each member edge a slot name of its own, so two edges
                // leaving one struct cannot overwrite each other.
                from->SetSlotValue(Slot(("edge" + std::to_string(edgeNumber++)).c_str()), &values[e.to], 0);
                break;
            case EdgeKind::Element:
                Array_StoreElement(values[e.from], values[e.to], nullptr, elementIndex++);
                break;
            case EdgeKind::BoundSelf:
                ScriptRef_SetBoundSelf(static_cast<CScriptRef*>(from), to);
                break;
            case EdgeKind::Statics:
                ScriptRef_SetStatics(static_cast<CScriptRef*>(from), to);
                break;
            case EdgeKind::Prototype:
                from->SetPrototype(to);
                break;
            case EdgeKind::WeakTarget:
                // The link is made from both sides, since the table tests both directions: a
                // rooted reference must lose its target, while a rooted target must keep its
                // reference.
                static_cast<CWeakRef*>(from)->Detach(to);
                to->AddWeakRef(static_cast<CWeakRef*>(from));
                break;
        }
    }
    for (const Root& r : c.roots) {
        if (r.kind == RootKind::GlobalMember)
            m_global->SetSlotValue(Slot(("root" + std::to_string(r.node)).c_str()), &values[r.node], 0);
        else if (r.kind == RootKind::Pinned)
            GC_PinObject(nodes[r.node]);
        else
            GC_SetFrameRoot(GC_ROOT_CAMERA_MANAGER, nodes[r.node]);
    }
    GC_SetRoomRunning(true);

    // IncrementalYoung and Threaded share the other branch; they differ in the collector thread
    // started above and in the wait for it below.
    if (mode == Mode::ImmediateFull) {
        FullCollect();
    } else {
        // A young collection finds everything through the remembered set of the global object.
        g_GCSettings.targetFrameTime = 0;
        Collect(0);
    }
    // The comparison is exact, so an unreachable node that stays fails the test just as a
    // reachable one that is freed does. In Threaded mode this runs before GC_WaitAndMerge.
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(Alive(nodes[i]), c.alive[i]) << "node " << i;
    // A surviving weak reference whose target went reads as cleared, before the thread has run.
    for (const Edge& e : c.edges)
        if (e.kind == EdgeKind::WeakTarget && c.alive[e.from] && !c.alive[e.to]) {
            // The reference is dereferenced here, hence the condition that it is itself expected
            // to survive.
            EXPECT_EQ(static_cast<CWeakRef*>(nodes[e.from])->m_pTarget, nullptr);
        }
    if (mode == Mode::Threaded) GC_WaitAndMerge();
    // A second collection frees nothing more.
    FullCollect();
    // Only the expected survivors are checked again; the fate of the others was settled by the
    // first loop.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (c.alive[i]) {
            EXPECT_TRUE(Alive(nodes[i])) << "node " << i << " after a second collection";
        }
}

// Test names may hold only letters, digits and underscores, and the case names contain spaces, so
// the index stands in for them: index 3 ("unreachable cycle") in IncrementalYoung becomes
// "Case3_Incremental". Inserting a row renumbers the tests after it; SCOPED_TRACE still reports
// the readable name.
std::string ReachabilityName(const ::testing::TestParamInfo<std::tuple<int, Mode>>& info) {
    static const char* modes[] = {"Immediate", "Incremental", "Threaded"};
    return "Case" + std::to_string(std::get<0>(info.param)) + "_" + modes[static_cast<int>(std::get<1>(info.param))];
}

// Each row runs in all three modes, so 20 rows make 60 tests. The range comes from the table's
// size, and a new row is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Graphs, ReachabilityTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kGraphCases))),
                                            ::testing::Values(Mode::ImmediateFull, Mode::IncrementalYoung,
                                                              Mode::Threaded)),
                         ReachabilityName);

} // namespace
