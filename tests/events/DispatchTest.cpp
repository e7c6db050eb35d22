// The dispatcher: handler lookup through inherited maps, the current-event globals, the nesting
// limit, the pending-room filter, the Clean Up filter and the event built-ins.
#include "support/EventsTestSupport.h"

#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Function/Function_Event.h"

using namespace events_test;

namespace {

class DispatchTest : public EventsTest {
protected:
    // 0 A: Create r0, Step r1, user event 0 r2, Alarm 0 r3, Clean Up r4, Draw r5, Room Start r6
    // 1 B child of A: Step r7 (calls the inherited handler when asked), Alarm 1 without code
    // 2 C child of B: nothing of its own
    void SetUp() override {
        EventsTest::SetUp();
        std::vector<qfbuild::ObjectDesc> g;
        g.push_back(Obj("A", -1, {{0, 0, 0}, {3, 0, 1}, {7, 10, 2}, {2, 0, 3}, {12, 0, 4}, {8, 0, 5}, {7, 4, 6}}));
        g.push_back(Obj("B", 0, {{3, 0, 7}, {2, 1, -1}}));
        g.push_back(Obj("C", 1));
        LoadObjects(g);
    }
};

TEST_F(DispatchTest, HeirRunsTheAncestorsHandlerUnderTheAncestorsIndex) {
    CInstance* c = Make(2);
    EXPECT_TRUE(Event_Perform(c, c, EVENT_CREATE, 0));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].row, 0);
    EXPECT_EQ(g_seen[0].object, 0);
    EXPECT_EQ(g_seen[0].type, 0);
    EXPECT_EQ(g_seen[0].depth, 1);
    // Own handler of the nearer ancestor wins.
    EXPECT_TRUE(Event_Perform(c, c, EVENT_STEP, 0));
    EXPECT_EQ(g_seen[1].row, 7);
    EXPECT_EQ(g_seen[1].object, 1);
    // Globals and depth come back.
    EXPECT_EQ(Event_Depth, 0);
    EXPECT_EQ(Event_CurrentObject, -1);
}

TEST_F(DispatchTest, ErrorHeadlineNamesTheObjectWhoseHandlerRuns) {
    CInstance* c = Make(2);
    g_rowBody[7] = [](int, CInstance*, CInstance*) { Error_Display("boom", false, true); };
    ASSERT_TRUE(Event_Perform(c, c, EVENT_STEP, 0));
    // B's own Step handler runs for its heir C: the headline names B.
    EXPECT_NE(std::string(Error_LastText().GetStringOrEmpty()).find("for object B:\nboom"), std::string::npos)
        << Error_LastText().GetStringOrEmpty();
    Error_Display("outside", false, true);
    EXPECT_NE(std::string(Error_LastText().GetStringOrEmpty()).find("for object <undefined>:"), std::string::npos);
}

TEST_F(DispatchTest, NoHandlerOrNoCodeRunsNothingAndReturnsTrue) {
    CInstance* b = Make(1);
    EXPECT_TRUE(Event_Perform(b, b, EVENT_KEYPRESS, 65));
    EXPECT_TRUE(Event_Perform(b, b, EVENT_ALARM, 1)); // handler without code
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(Event_Depth, 0);
}

TEST_F(DispatchTest, ThirtyTwoNestedDispatchesRunTheThirtyThirdDoesNot) {
    CInstance* a = Make(0);
    int reached = 0;
    bool lastResult = false;
    g_rowBody[2] = [&](int, CInstance* self, CInstance* other) {
        ++reached;
        lastResult = Instance_PerformUserEvent(self, other, 0);
    };
    EXPECT_TRUE(Instance_PerformUserEvent(a, a, 0));
    EXPECT_EQ(reached, 32);
    EXPECT_TRUE(lastResult);
    EXPECT_NE(console_.text.find("PerformEvent recursion depth failure - check for infinite loops, check objects for "
                                 "parenting"),
              std::string::npos);
    EXPECT_EQ(g_seen.back().depth, 32);
    EXPECT_EQ(Event_Depth, 0);
}

TEST_F(DispatchTest, DepthAndGlobalsComeBackWhenAHandlerThrows) {
    CInstance* a = Make(0);
    g_rowBody[1] = [](int, CInstance*, CInstance*) {
        RValue v;
        v.InitNumber(7);
        throw ZDQFLException(v);
    };
    Event_CurrentObject = 42;
    for (int k = 0; k < 40; ++k) {
        try {
            PerformEvent(a, a, 0, EVENT_STEP, 0, false);
            ADD_FAILURE() << "no exception";
        } catch (const ZDQFLException&) {
        }
    }
    EXPECT_EQ(Event_Depth, 0);
    EXPECT_EQ(Event_CurrentObject, 42);
    // Still dispatching after more throws than the nesting limit.
    EXPECT_TRUE(Event_Perform(a, a, EVENT_CREATE, 0));
    EXPECT_EQ(g_seen.back().row, 0);
}

TEST_F(DispatchTest, NonInstanceAndNoRoom) {
    ZDObjectBase* plain = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    EXPECT_FALSE(PerformEvent(plain, plain, 0, EVENT_CREATE, 0, false));
    EXPECT_NE(console_.text.find("Attempt to dispatch event on non-instance object"), std::string::npos);
    CInstance* a = Make(0);
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    EXPECT_FALSE(Event_Perform(a, a, EVENT_CREATE, 0));
    Run_Room = room;
    EXPECT_TRUE(g_seen.empty());
}

struct FilterCase {
    bool persistent;
    bool exempt;
    bool force;
    int type, subtype;
    bool delivered;
};

TEST_F(DispatchTest, PendingRoomFilter) {
    const FilterCase cases[] = {
        {false, false, false, 3, 0, false}, {false, false, true, 3, 0, true},  {false, true, false, 3, 0, true},
        {false, false, false, 2, 0, false}, {true, false, false, 2, 0, true},  {true, false, false, 0, 0, true},
        {true, false, false, 7, 10, true},  {true, false, false, 3, 0, false}, {true, false, false, 8, 0, false},
        {false, false, false, 0, 0, false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "persistent " << c.persistent << " exempt " << c.exempt << " force "
                                        << c.force << " event " << c.type << "," << c.subtype);
        CInstance* a = Make(0);
        if (c.persistent) a->m_instanceFlags |= kInstancePersistent;
        if (c.exempt) a->m_instanceFlags |= kInstanceExempt;
        g_seen.clear();
        g_PendingRoom = 3;
        const bool result = PerformEvent(a, a, 0, c.type, c.subtype, c.force);
        g_PendingRoom = kRoomNone;
        EXPECT_EQ(result, c.delivered);
        EXPECT_EQ(g_seen.size(), c.delivered ? 1u : 0u);
    }
}

TEST_F(DispatchTest, CleanUpNeedsCreateAndNoPendingError) {
    CInstance* a = Make(0);
    EXPECT_FALSE(Event_Perform(a, a, EVENT_CLEANUP, 0));
    a->m_instanceFlags |= kInstanceCreated;
    g_ErrorRaised = true;
    EXPECT_FALSE(Event_Perform(a, a, EVENT_CLEANUP, 0));
    g_ErrorRaised = false;
    g_PendingRoom = 2; // the pending-room rule does not apply to Clean Up
    EXPECT_TRUE(Event_Perform(a, a, EVENT_CLEANUP, 0));
    g_PendingRoom = kRoomNone;
    EXPECT_EQ(Rows(), (std::vector<int>{4}));
}

TEST_F(DispatchTest, EventInheritedWalksUpFromTheRunningHandler) {
    CInstance* c = Make(2);
    RValue result;
    // B's Step calls event_inherited: A's Step runs with A as the current object, then B's resumes.
    g_rowBody[7] = [&](int, CInstance* self, CInstance* other) {
        F_EventInherited(result, self, other, 0, nullptr);
        g_seen.push_back({100, self->id, Event_CurrentType, Event_CurrentSubtype, Event_CurrentObject, Event_Depth});
    };
    // A's Step calls it too: A has no parent, so nothing more runs.
    g_rowBody[1] = [&](int, CInstance* self, CInstance* other) { F_EventInherited(result, self, other, 0, nullptr); };
    Event_Perform(c, c, EVENT_STEP, 0);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].row, 7);
    EXPECT_EQ(g_seen[1].row, 1);
    EXPECT_EQ(g_seen[1].object, 0);
    EXPECT_EQ(g_seen[1].depth, 2);
    EXPECT_EQ(g_seen[2].row, 100);
    EXPECT_EQ(g_seen[2].object, 1);
    // Outside any handler there is no current object.
    Event_CurrentObject = -1;
    console_.text.clear();
    F_EventInherited(result, c, c, 0, nullptr);
    EXPECT_NE(console_.text.find("Attempt to dispatch event on non-instance object"), std::string::npos);
}

TEST_F(DispatchTest, EventPerformUserAndPerformObject) {
    CInstance* b = Make(1);
    RValue args[3];
    RValue result;
    args[0].InitNumber(3);
    args[1].InitNumber(0);
    F_EventPerform(result, b, b, 2, args); // B's own Step
    EXPECT_EQ(result.kind, VALUE_BOOL);
    EXPECT_TRUE(result.val != 0);
    args[0].InitNumber(0);
    F_EventUser(result, b, b, 1, args); // inherited user event 0
    args[0].InitNumber(0);
    args[1].InitNumber(3);
    args[2].InitNumber(0);
    F_EventPerformObject(result, b, b, 3, args); // A's Step on a B
    EXPECT_EQ(Rows(), (std::vector<int>{7, 2, 1}));
    EXPECT_EQ(g_seen[2].object, 0);
    g_PendingRoom = 1;
    args[0].InitNumber(3);
    args[1].InitNumber(0);
    F_EventPerform(result, b, b, 2, args);
    EXPECT_TRUE(result.val == 0);
    g_PendingRoom = kRoomNone;
}

TEST_F(DispatchTest, PerformAllReachesInstancesCreatedDuringTheWalkAndSkipsGoneOnes) {
    CInstance* a1 = Make(0);
    CInstance* a2 = Make(0);
    CInstance* a3 = Make(0);
    a2->m_instanceFlags |= kInstanceDeactivated;
    a3->m_instanceFlags |= kInstanceDestroyed;
    int made = 0;
    g_rowBody[6] = [&](int, CInstance*, CInstance*) {
        if (made++ == 0) Make(1);
    };
    Event_PerformAll(EVENT_OTHER, kOtherRoomStart);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].self, a1->id);
    EXPECT_EQ(g_seen[1].self, a3->id + 1);
    g_seen.clear();
    g_PendingRoom = 0;
    Event_PerformAll(EVENT_OTHER, kOtherRoomStart);
    EXPECT_TRUE(g_seen.empty());
}

} // namespace

namespace {

TEST_F(DispatchTest, PerformObjectIgnoresThePendingFilterAndCountsTheDepth) {
    CInstance* a = Make(0);
    g_PendingRoom = 4;
    Event_PerformObject(a, a, 0, EVENT_STEP, 0); // an ordinary instance, a Step event
    Event_PerformObject(a, a, 7, EVENT_STEP, 0); // no such object: nothing
    g_PendingRoom = kRoomNone;
    ASSERT_EQ(Rows(), (std::vector<int>{1}));
    EXPECT_EQ(g_seen[0].depth, 1);
    EXPECT_EQ(Event_Depth, 0);
}

TEST_F(DispatchTest, TimelineMomentWithoutTimelineRunsNothing) {
    CInstance* a = Make(0);
    Event_CurrentType = 3;
    Event_PerformTimelineMoment(a, a, 0, 0);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(Event_CurrentType, 3);
    EXPECT_EQ(Event_Depth, 0);
}

} // namespace
