// Random mutation of an object graph over 10,000 frames with the collector thread on: after every
// frame's collector step, everything reachable from the global object must still be registered
// and readable (the sanitizer build also catches any read of a freed object).
#include "GCTestSupport.h"

#include <random>
#include <unordered_set>

#include "Files/Code/Array.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/WeakRef.h"

namespace {

class CollectorStress : public GCTest {
protected:
    // Everything reachable from the global object, in discovery order.
    std::vector<ZDObjectBase*> Reachable() {
        std::vector<ZDObjectBase*> order{m_global};
        std::unordered_set<ZDObjectBase*> seen{m_global};
        auto visit = [&](ZDObjectBase* o) {
            if (o && seen.insert(o).second) order.push_back(o);
        };
        auto visitValue = [&](const RValue& v) {
            if (v.Kind() == VALUE_OBJECT) {
                visit(v.pObject);
            } else if (v.Kind() == VALUE_ARRAY && v.pArray) {
                visit(v.pArray->holder);
            } else if (v.Kind() == VALUE_STRING && v.pString && v.pString->count < 1) {
                ADD_FAILURE() << "a reachable string was released";
            }
        };
        for (std::size_t i = 0; i < order.size(); ++i) {
            ZDObjectBase* o = order[i];
            if (o->m_tableSlot < 0 || g_GCObjectTable.slots[o->m_tableSlot] != o) {
                ADD_FAILURE() << "a reachable object left the table";
                return order;
            }
            visit(o->m_pPrototype);
            if (o->m_pMembers) o->m_pMembers->ForEach([&](std::int32_t, RValue* v) { visitValue(*v); });
            if (o->m_objectKind == OBJECT_KIND_ARRAY) {
                ArrayPayload* p = static_cast<GCArrayThing*>(o)->m_pPayload;
                for (int k = 0; k < p->length; ++k) visitValue(p->items[k]);
            } else if (o->m_objectKind == OBJECT_KIND_METHOD) {
                visitValue(static_cast<CScriptRef*>(o)->m_boundSelf);
            } else if (o->m_objectKind == OBJECT_KIND_WEAKREF) {
                ZDObjectBase* target = static_cast<CWeakRef*>(o)->m_pTarget;
                if (target && target->m_tableSlot < 0) ADD_FAILURE() << "a weak reference points at a freed object";
            }
        }
        return order;
    }
};

// Ends of collections cut as the clock says, or into the smallest slices with every step ending
// after one of them, so that the mutation runs between every two slices of the sweep, the dispose
// pass and the freeing.
class CollectorStressSliced : public CollectorStress, public testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        g_GCEndSlicing = GCEndSlicing{};
        CollectorStress::TearDown();
    }
};

TEST_P(CollectorStressSliced, RandomGraphMutationNeverFreesReachableObjects) {
    if (GetParam()) g_GCEndSlicing = GCEndSlicing{64, 4, 64, true, 32};
    // Cut as the clock says, the steps also do their share of the work for what was made, and
    // collections keep their pace, as in a running program.
    if (!GetParam()) {
        g_GCEndSlicing.workPerObjectMade = GCEndSlicing{}.workPerObjectMade;
        g_GCEndSlicing.paceCollections = true;
    }
    GC_StartThread();
    g_GCSettings.targetFrameTime = 30; // incremental marking across frames
    std::mt19937 random(12345);
    std::vector<int> slots;
    for (int i = 0; i < 12; ++i) slots.push_back(Slot(("m" + std::to_string(i)).c_str()));
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    int pausedEnds = 0, pausedFrees = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        std::vector<ZDObjectBase*> live = Reachable();
        if (HasFailure()) break;
        std::vector<ZDObjectBase*> holders; // structs and arrays that take stores
        for (ZDObjectBase* o : live)
            if (o->m_objectKind == OBJECT_KIND_STRUCT || o->m_objectKind == OBJECT_KIND_ARRAY) holders.push_back(o);
        const bool shrink = live.size() > 300;
        for (int op = 0; op < 12; ++op) {
            ZDObjectBase* into = holders[pick(holders.size())];
            RValue value;
            unsigned what = random() % 10;
            if (shrink && what < 5) what = 9;
            if (what < 3) {
                value.InitObject(NewStruct());
            } else if (what == 3) {
                value.kind = VALUE_ARRAY;
                value.flags = 0;
                value.pArray = Array_Create();
            } else if (what == 4) {
                CScriptRef* method = new CScriptRef(0, VALUE_UNSET);
                ScriptRef_SetBoundSelf(method, live[pick(live.size())]);
                value.InitObject(method);
            } else if (what == 5) {
                value.InitObject(WeakRef_Create(live[pick(live.size())]));
            } else if (what == 6) {
                value.InitUnset();
                value.SetString("stress");
            } else if (what == 7) {
                value.InitObject(live[pick(live.size())]); // an edge to an existing object (cycles too)
            } else if (what == 8) {
                // What a weak reference reads now, stored again: a target that the collector
                // has found unreachable becomes reachable again (or reads undefined once condemned).
                value.InitUndefined();
                for (ZDObjectBase* o : live)
                    if (o->m_objectKind == OBJECT_KIND_WEAKREF && pick(4) == 0) {
                        c_weak_ref_callback(reinterpret_cast<CInstance*>(o), nullptr, value, 0, nullptr);
                        break;
                    }
            } else {
                value.InitUndefined(); // drop an edge
            }
            if (into->m_objectKind == OBJECT_KIND_ARRAY) {
                RValue array;
                array.kind = VALUE_ARRAY;
                array.flags = 0;
                array.pArray = static_cast<GCArrayThing*>(into)->m_pPayload;
                Array_StoreElement(array, value, nullptr, static_cast<int>(pick(6)));
            } else if (into != m_global || what != 9) {
                into->SetSlotValue(slots[pick(slots.size())], &value, 0);
            }
            value.Release();
        }
        GC_Step(-1);
        if (GC_EndInProgress()) ++pausedEnds;
        if (GC_FreeingInProgress()) ++pausedFrees;
    }
    if (GetParam()) {
        // The mutation ran while sweeps and freeing were paused, many times over.
        EXPECT_GT(pausedEnds, 1000);
        EXPECT_GT(pausedFrees, 100);
    }
    Reachable();
    GC_WaitAndMerge();
    // How many collections complete in the 10,000 frames depends on how many slices a step's
    // budget holds, which the sanitizers, unoptimised test code and a loaded machine all cut down;
    // a few completed requests suffice to show that the thread freed objects.
    EXPECT_GT(g_GCSettings.requestCounter.load(), 3u) << "the thread should have freed objects";
}

INSTANTIATE_TEST_SUITE_P(EndOfCollection, CollectorStressSliced, testing::Bool(),
                         [](const auto& info) { return info.param ? "OneSlicePerStep" : "ByTheClock"; });

} // namespace
