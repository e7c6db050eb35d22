// The with-statement over every target kind: what is visited, in which order, with which other.
#include "Files/Code/InstanceFlags.h"
#include "support/CallsTestSupport.h"

#include "Files/Code/Array.h"
#include "Files/Variable/Variable.h"

namespace {
struct Visit {
    int count;                     // WithLoop_Begin's result
    std::vector<CInstance*> selfs; // self in each pass
    bool otherAlwaysCallerSelf = true;
};
} // namespace

class WithLoopTest : public CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        // Object 2 has parent 1; object 3 stands alone; object 0 is a real object.
        using test_world::Obj;
        g_CallsWorld.Load({Obj("object0"), Obj("object1"), Obj("object2", 1), Obj("object3")});
        m_a = g_CallsWorld.Add(100001, 1);
        m_b = g_CallsWorld.Add(100002, 2);
        m_c = g_CallsWorld.Add(100003, 0);
        m_dead = g_CallsWorld.Add(100004, 1, kInstanceCreated | kInstanceDestroyed);
        m_inactive = g_CallsWorld.Add(100005, 1, kInstanceCreated | kInstanceDeactivated);
        m_unborn = g_CallsWorld.Add(100006, 1, 0); // not fully created
        m_pending = g_CallsWorld.Add(100007, 2, kInstanceCreated | kInstanceDeferredDestroy);
        m_self = AsInstance(NewStruct());
        m_other = AsInstance(NewStruct());
        GC_PinObject(reinterpret_cast<ZDObjectBase*>(m_self));
        GC_PinObject(reinterpret_cast<ZDObjectBase*>(m_other));
    }
    Visit Run(const RValue& target) {
        Visit v;
        CInstance* self = m_self;
        CInstance* other = m_other;
        WithLoop state;
        v.count = WithLoop_Begin(&state, &self, &other, target);
        if (v.count > 0) {
            do {
                v.selfs.push_back(self);
                // -2 swaps: other is the caller's self in every pass of every target kind.
                if (other != m_self) v.otherAlwaysCallerSelf = false;
            } while (WithLoop_Next(&state, &self, &other));
        }
        WithLoop_End(&state, &self, &other);
        EXPECT_EQ(self, m_self);
        EXPECT_EQ(other, m_other);
        EXPECT_EQ(state.list, nullptr);
        return v;
    }
    static RValue Num(double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    }
    CInstance *m_a, *m_b, *m_c, *m_dead, *m_inactive, *m_unborn, *m_pending;
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
};

TEST_F(WithLoopTest, TargetTable) {
    RValue undefinedValue, i32, i64, boolean, ref, text, structValue, array;
    undefinedValue.InitUndefined();
    i32.InitInt32(-2);
    i64.InitInt64(100002);
    boolean.InitBool(true); // 1: object 1
    ref.InitRef(REFTYPE_INSTANCE, 100003);
    text.InitUndefined();
    text.SetString("-1");
    ZDObjectBase* s = NewStruct();
    structValue.InitObject(s);
    array.kind = VALUE_ARRAY;
    array.flags = 0;
    array.pArray = nullptr;
    struct Case {
        const char* label;
        RValue target;
        int count;
        std::vector<CInstance*> visits;
    };
    std::vector<Case> cases = {
        {"-1 self", Num(-1), 1, {m_self}},
        {"-6 self", Num(-6), 1, {m_self}},
        {"-1 as a string", text, 1, {m_self}},
        {"-2 other (int32)", i32, 1, {m_other}},
        {"-3 all, last gathered first", Num(-3), 3, {m_c, m_b, m_a}},
        {"-4 noone", Num(-4), -1, {}},
        {"-5 global", Num(-5), -1, {}},
        {"-7", Num(-7), -1, {}},
        {"-9 counts as noone", Num(-9), -1, {}},
        {"-8", Num(-8), 0, {}},
        {"-10", Num(-10), 0, {}},
        {"object 1 with its child object 2", Num(1), 2, {m_b, m_a}},
        {"object 1 as a bool", boolean, 2, {m_b, m_a}},
        {"object 2", Num(2), 1, {m_b}},
        {"object 0 is a real object", Num(0), 1, {m_c}},
        {"object without instances", Num(3), 0, {}},
        {"object that does not exist", Num(99), 0, {}},
        {"live instance id (int64)", i64, 1, {m_b}},
        {"instance ref", ref, 1, {m_c}},
        {"destroyed instance id", Num(100004), 0, {}},
        {"deactivated instance id", Num(100005), 0, {}},
        {"instance not fully created", Num(100006), 0, {}},
        {"instance pending destroy", Num(100007), 0, {}},
        {"unknown instance id", Num(123456), 0, {}},
        {"undefined", undefinedValue, -1, {}},
        {"struct value: one pass", structValue, 1, {AsInstance(s)}},
    };
    for (const Case& c : cases) {
        Visit v = Run(c.target);
        EXPECT_EQ(v.count, c.count) << c.label;
        EXPECT_EQ(v.selfs, c.visits) << c.label;
        EXPECT_TRUE(v.otherAlwaysCallerSelf) << c.label;
        EXPECT_TRUE(Errors().empty()) << c.label;
    }
    Visit v = Run(array);
    EXPECT_EQ(v.count, -1);
    EXPECT_TRUE(v.selfs.empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{"invalid with reference"});
    text.Release();
}

TEST_F(WithLoopTest, AllWithoutARoomRunsNothing) {
    g_CallsWorld.SetRoomInPlay(false);
    Visit v = Run(Num(-3));
    EXPECT_EQ(v.count, -1);
    EXPECT_TRUE(v.selfs.empty());
}

TEST_F(WithLoopTest, ObjectGatheringListsEachInstanceOnceAtItsLastAddition) {
    // b changed object during this step (into object 1) and is still on its old object's list; c
    // changed into an unrelated object and the destroyed instance into object 2; a carried-over
    // instance of a descendant object joins too.
    CInstance* carried = g_CallsWorld.Add(100010, 2);
    g_CallsWorld.Carry(carried);
    g_CallsWorld.ChangeObject(m_b, 1);
    g_CallsWorld.ChangeObject(m_c, 3);
    g_CallsWorld.ChangeObject(m_dead, 2);
    Visit v = Run(Num(1));
    // Gathering order: a, b, carried (object list), then b again (changed: moved to the end), then
    // carried again (carried: moved to the end).
    EXPECT_EQ(v.count, 3);
    EXPECT_EQ(v.selfs, (std::vector<CInstance*>{carried, m_b, m_a}));
}

// The gathering index keeps the room of the longest list; the short lists after it take their
// own entries out of it, and must each list every instance once, at its last addition.
TEST_F(WithLoopTest, ShortGatheringsAfterALongOneListEachInstanceOnce) {
    std::vector<CInstance*> many;
    for (int i = 0; i < 300; ++i) many.push_back(g_CallsWorld.Add(100200 + i, 3));
    g_CallsWorld.ChangeObject(m_b, 1); // listed on its old object's list and again as changed
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Run(Num(3)).selfs, std::vector<CInstance*>(many.rbegin(), many.rend())) << round;
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(Run(Num(1)).selfs, (std::vector<CInstance*>{m_b, m_a})) << round;
        EXPECT_EQ(Run(Num(2)).selfs, (std::vector<CInstance*>{m_b})) << round;
        // c first in one list, after a and b in the next: a stale entry for c would drop a.
        EXPECT_EQ(Run(Num(0)).selfs, (std::vector<CInstance*>{m_c})) << round;
        EXPECT_EQ(Run(Num(-3)).count, 303) << round;
    }
}

TEST_F(WithLoopTest, ListsOnEitherSideOfTheStatesOwnRoomVisitEveryInstanceAndNestWithoutSharing) {
    // A list of a few instances is kept in the state, a longer one in a block of its own: both
    // walk the same way, and a with-statement run inside another keeps its own list.
    std::vector<CInstance*> added;
    for (int count : {WithLoop::kInlineEntries - 1, WithLoop::kInlineEntries, 3 * WithLoop::kInlineEntries}) {
        while (static_cast<int>(added.size()) < count)
            added.push_back(g_CallsWorld.Add(100100 + static_cast<int>(added.size()), 3));
        CInstance* self = m_self;
        CInstance* other = m_other;
        WithLoop outer;
        ASSERT_EQ(WithLoop_Begin(&outer, &self, &other, Num(3)), count);
        std::vector<CInstance*> visits;
        do {
            visits.push_back(self);
            EXPECT_EQ(Run(Num(1)).selfs, (std::vector<CInstance*>{m_b, m_a})) << count;
        } while (WithLoop_Next(&outer, &self, &other));
        WithLoop_End(&outer, &self, &other);
        EXPECT_EQ(visits, std::vector<CInstance*>(added.rbegin(), added.rend())) << count;
    }
}

TEST_F(WithLoopTest, BreakThenEndRestoresAndFreeListOnUnwind) {
    CInstance* self = m_self;
    CInstance* other = m_other;
    WithLoop state;
    ASSERT_EQ(WithLoop_Begin(&state, &self, &other, Num(-3)), 3);
    EXPECT_EQ(self, m_c);
    // break after the first pass
    WithLoop_End(&state, &self, &other);
    EXPECT_EQ(self, m_self);
    EXPECT_EQ(other, m_other);
    ASSERT_EQ(WithLoop_Begin(&state, &self, &other, Num(-3)), 3);
    WithLoop::FreeList(&state);
    EXPECT_EQ(state.list, nullptr);
    EXPECT_FALSE(WithLoop_Next(&state, &self, &other));
}

// ---- Instance-target reads of compiled code (other.x, obj.x, id.x)

TEST_F(WithLoopTest, InstanceIdReadsAndTheirMessages) {
    ZDObjectBase* a = reinterpret_cast<ZDObjectBase*>(m_a);
    a->SetSlotReal(100003, 42, 0);
    RValue list;
    list.InitUndefined();
    RValue two;
    two.InitNumber(2);
    Array_WriteElement(list, two, a, 1); // a two-element array
    a->SetSlotValue(100004, &list, 0);
    list.Release();
    struct Case {
        const char* label;
        int target, slot, index;
        bool ok;
        std::string error;
    };
    std::vector<Case> cases = {
        {"instance id", 100001, 100003, ARRAY_INDEX_NONE, true, ""},
        {"object index", 1, 100003, ARRAY_INDEX_NONE, true, ""},
        {"index past the array", 100001, 100004, 5, false,
         "Variable Index [5] out of range [2] - 100001.100004(100004,5)"},
        {"destroyed id", 100004, 100003, ARRAY_INDEX_NONE, false,
         "Unable to find any instance for object index '100004' name '<undefined>'"},
        {"object without instances", 3, 100003, ARRAY_INDEX_NONE, false,
         "Unable to find any instance for object index '3' name 'object3'"},
        {"unset member", 100002, 100003, ARRAY_INDEX_NONE, false, "Variable Get 100002 (100003, -2147483648)"},
    };
    for (const Case& c : cases) {
        RValue out;
        out.InitUndefined();
        // A stale index error from an earlier access must not leak into this read's message.
        g_ArrayIndexError.set = true;
        EXPECT_EQ(Variable_GetOnInstanceId(c.target, c.slot, c.index, &out), c.ok) << c.label;
        std::vector<std::string> errors = Errors();
        if (c.ok) {
            EXPECT_TRUE(errors.empty()) << c.label;
            EXPECT_EQ(out.val, 42) << c.label;
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.label;
        }
        out.Release();
    }
}
