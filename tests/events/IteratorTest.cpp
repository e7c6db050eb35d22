// The instance iterator over every kind of target, with changed, activated and deactivated
// instances, and the live walk that the built-ins use.
#include "support/EventsTestSupport.h"

#include "Files/Function/Function_Instance.h"
#include "Files/Variable/Variable.h"

using namespace events_test;

namespace {

class IteratorTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        LoadObjects({Obj("A"), Obj("B", 0), Obj("C")});
    }
    std::vector<int> Walk(int target, CInstance* self = nullptr, bool deactivated = false) {
        std::vector<int> ids;
        InstanceIterator it;
        InstanceIterator_Init(&it, target, self, self, deactivated);
        for (ZDObjectBase* o = InstanceIterator_Current(&it); o; o = InstanceIterator_Current(&it)) {
            ids.push_back(static_cast<CInstance*>(o)->id);
            InstanceIterator_Next(&it);
        }
        return ids;
    }
    std::vector<int> Live(int target) {
        std::vector<int> ids;
        InstanceIterator it;
        InstanceIterator_Init(&it, target, nullptr, nullptr, false);
        while (CInstance* i = Iterator_NextLive(&it)) ids.push_back(i->id);
        return ids;
    }
};

TEST_F(IteratorTest, TargetsAndFrameLists) {
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    CInstance* c = Make(2);
    const int ia = a->id, ib = b->id, ic = c->id;
    EXPECT_EQ(Walk(0), (std::vector<int>{ia, ib}));
    EXPECT_EQ(Walk(1), (std::vector<int>{ib}));
    EXPECT_EQ(Walk(-3), (std::vector<int>{ia, ib, ic}));
    EXPECT_EQ(Walk(-1, c), (std::vector<int>{ic}));
    EXPECT_EQ(Walk(ib), (std::vector<int>{ib}));
    EXPECT_TRUE(Walk(-4).empty());
    EXPECT_TRUE(Walk(7).empty());
    EXPECT_TRUE(Walk(199999).empty());
    // The iterator itself yields destroyed instances; the live walk does not.
    a->m_instanceFlags |= kInstanceDestroyed;
    EXPECT_EQ(Walk(0), (std::vector<int>{ia, ib}));
    EXPECT_EQ(Live(0), (std::vector<int>{ib}));
    a->m_instanceFlags &= ~kInstanceDestroyed;
    // Changed to A this frame: found under A (and not under its old object C) before the pass.
    Command_InstanceChange(c, 0, false);
    EXPECT_EQ(Walk(0), (std::vector<int>{ia, ib, ic}));
    EXPECT_TRUE(Walk(2).empty());
    Run_ProcessPending();
    EXPECT_EQ(Walk(0), (std::vector<int>{ia, ib, ic}));
    // Changed from an heir to its parent: still in the parent's family list, met once.
    Command_InstanceChange(b, 0, false);
    EXPECT_EQ(Walk(0), (std::vector<int>{ia, ic, ib}));
    EXPECT_EQ(Command_InstanceNumber(0), 3);
    EXPECT_TRUE(Walk(1).empty());
    Run_ProcessPending();
    EXPECT_EQ(Walk(0), (std::vector<int>{ia, ic, ib}));
    EXPECT_EQ(Object_Find(0)->ownInstances.count, 3);
}

TEST_F(IteratorTest, GlobalTargetIsTheGlobalVariablesObject) {
    ZDObjectBase* saved = g_GlobalObject;
    ZDObjectBase* global = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    g_GlobalObject = global;
    InstanceIterator it;
    InstanceIterator_Init(&it, -5, nullptr, nullptr, false);
    EXPECT_EQ(InstanceIterator_Current(&it), global);
    InstanceIterator_Next(&it);
    EXPECT_EQ(InstanceIterator_Current(&it), nullptr);
    g_GlobalObject = saved;
}

TEST_F(IteratorTest, ActivatedInstancesStillInTheDeactivatedListAreVisited) {
    CInstance* a = Make(0);
    CInstance* d = Make(0);
    // As the pending pass leaves a deactivated instance: in the deactivated list, out of its
    // object's lists.
    d->Deactivate();
    Room_ActiveList(Run_Room)->Remove(d);
    Room_DeactivatedList(Run_Room)->Append(d);
    Object_RemoveInstance(d->m_pObject, d);
    d->m_instanceFlags |= kInstanceInDeactivatedList;
    Instance_ActivatedClear();
    Run_ClearInstanceLists();
    EXPECT_EQ(Walk(0), (std::vector<int>{a->id}));
    EXPECT_EQ(Walk(0, nullptr, true), (std::vector<int>{a->id, d->id}));
    // Activated in this frame: visited through the activated list, and live at once.
    d->ActivateNow();
    EXPECT_EQ(Live(0), (std::vector<int>{a->id, d->id}));
    EXPECT_EQ(Command_InstanceNumber(0), 2);
}

} // namespace
