// Instances as objects: the source object they keep alive, and the prototype they share.
#include "GCTestSupport.h"

#include "Files/Code/ObjectServices.h"
#include "Files/Code/ValueText.h"
#include "Files/Object/Instance.h"

namespace {

class InstanceSourceTest : public GCTest {};

TEST_F(InstanceSourceTest, ReachableInstanceKeepsItsSource) {
    struct Case {
        const char* name;
        bool linked;     // the source is stored in the instance
        bool sourceLive; // after a full collection
    };
    const Case cases[] = {{"with the source stored", true, true}, {"without", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* instance = new CInstance(0, 0, kInstanceIdBase + 900, -1);
        ZDObjectBase* source = NewStruct();
        if (c.linked) {
            instance->m_pSourceObject = source;
            GC_WriteBarrier(instance, source);
        }
        m_global->SetSlotObject(Slot("made"), instance, 0);
        FullCollect();
        EXPECT_TRUE(Alive(instance));
        EXPECT_EQ(Alive(source), c.sourceLive);
        RValue none;
        none.InitUndefined();
        m_global->SetSlotValue(Slot("made"), &none, 0);
        FullCollect();
    }
}

} // namespace

namespace {

// Every instance has one shared prototype, "[[Instance]]", above the root struct prototype: a
// member an instance does not hold is looked for there, and the text of an instance comes from
// the root's toString, as a struct's does. The prototype lives through full collections.
TEST_F(InstanceSourceTest, InstancesShareOnePrototypeAboveTheRootStructPrototype) {
    auto* a = new CInstance(0, 0, kInstanceIdBase + 901, -1);
    m_global->SetSlotObject(Slot("a"), a, 0);
    FullCollect();
    auto* b = new CInstance(0, 0, kInstanceIdBase + 902, -1);
    m_global->SetSlotObject(Slot("b"), b, 0);
    ZDObjectBase* shared = a->m_pPrototype;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(b->m_pPrototype, shared);
    EXPECT_STREQ(shared->m_pClassName, "[[Instance]]");
    EXPECT_EQ(shared->m_pPrototype, ObjectServices_RootPrototype());
    EXPECT_TRUE(Alive(shared));

    a->SetMemberReal("size", 3, 0);
    RValue v;
    v.InitObject(a);
    TextBuffer text = {};
    text.AppendValue(v);
    EXPECT_STREQ(text.data, "{ size : 3 }");
    text.Free();
}

} // namespace

namespace {

// An unreachable instance is torn down on the main thread, also while the collector thread frees
// other objects: its members are released at once, not handed to the thread.
TEST_F(InstanceSourceTest, AnUnreachableInstanceIsFreedOnTheMainThread) {
    GC_StartThread();
    RValue observer;
    observer.InitUnset();
    observer.SetString("held by the instance");
    auto* instance = new CInstance(0, 0, kInstanceIdBase + 903, -1);
    instance->SetSlotValue(Slot("text"), &observer, 0);
    ASSERT_EQ(observer.pString->count, 2);
    Collect(0);
    EXPECT_FALSE(Alive(instance));
    EXPECT_EQ(observer.pString->count, 1) << "released at once, not by the collector thread";
    GC_WaitAndMerge();
    observer.Release();
}

} // namespace
