// The order of the events around an instance's change and destruction, and the refusals.
#include "events/EventsTestSupport.h"

#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Instance.h"

using namespace events_test;

namespace {

enum : int { A = 0, B = 1 };
enum : int { aPre = 0, aCreate, aDestroy, aCleanUp, bPre, bCreate, bDestroy, bCleanUp };

class InstanceCommandsTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        LoadObjects({Obj("A", -1, {{14, 0, aPre}, {0, 0, aCreate}, {1, 0, aDestroy}, {12, 0, aCleanUp}}),
                     Obj("B", -1, {{14, 0, bPre}, {0, 0, bCreate}, {1, 0, bDestroy}, {12, 0, bCleanUp}})});
    }
};

TEST_F(InstanceCommandsTest, ChangeRunsItsEventsInOrder) {
    struct Case {
        const char* name;
        int into;
        bool events;
        bool destroying; // flag 0x80 set before
        std::vector<int> rows;
        int objectAfter;
    };
    const Case cases[] = {
        {"with events", B, true, false, {aDestroy, aCleanUp, bPre, bCreate}, B},
        {"without events", B, false, false, {}, B},
        {"while a destroy is under way", B, true, true, {bPre, bCreate}, B},
        {"into its own object", A, true, false, {}, A},
        {"into a missing object", 9, true, false, {}, A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* i = Command_CreateInstance(A, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(i, nullptr);
        if (c.destroying) i->m_instanceFlags |= kInstanceDestroying;
        g_seen.clear();
        Command_InstanceChange(i, c.into, c.events);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(i->m_objectIndex, c.objectAfter);
    }
}

TEST_F(InstanceCommandsTest, DestroyFromItsOwnDestroyEventRunsOnce) {
    CInstance* i = Command_CreateInstance(A, 0, 0, 0, nullptr, nullptr);
    g_rowBody[aDestroy] = [](int, CInstance* self, CInstance*) { Command_DestroyInstance(self); };
    g_seen.clear();
    const int before = g_InstanceDestroyedCount;
    Command_DestroyInstance(i);
    EXPECT_EQ(Rows(), (std::vector<int>{aDestroy, aCleanUp}));
    EXPECT_TRUE(i->m_instanceFlags & kInstanceDestroyed);
    EXPECT_EQ(g_InstanceDestroyedCount, before + 1);
    // Still in the room's list until the reaper takes it.
    EXPECT_EQ(Room_ActiveList(Run_Room)->last, i);
}

TEST_F(InstanceCommandsTest, ReceiversThatAreNoInstanceAreRefused) {
    ZDObjectBase* plain = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    console_.text.clear();
    Command_DestroyInstance(reinterpret_cast<CInstance*>(plain));
    EXPECT_NE(console_.text.find("not an instance"), std::string::npos);
    console_.text.clear();
    Command_InstanceChange(reinterpret_cast<CInstance*>(plain), B, true);
    EXPECT_NE(console_.text.find("not an instance"), std::string::npos);
    EXPECT_TRUE(g_seen.empty());
}

} // namespace
