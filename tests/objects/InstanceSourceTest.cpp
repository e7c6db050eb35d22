// An instance made for a source object keeps that object alive while the instance lives.
#include "GCTestSupport.h"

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
