// The with-statement over every target kind: what is visited, in which order, with which other.
#include "CallsTestSupport.h"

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
        m_world.parent[2] = 1;
        m_world.objectLists[3];
        m_a = m_world.Add(100001, 1);
        m_b = m_world.Add(100002, 2);
        m_c = m_world.Add(100003, 0);
        m_dead = m_world.Add(100004, 1, 0x4 | 0x1);         // destroyed
        m_inactive = m_world.Add(100005, 1, 0x4 | 0x2);     // deactivated
        m_unborn = m_world.Add(100006, 1, 0x0);             // not fully created
        m_pending = m_world.Add(100007, 2, 0x4 | 0x100000); // deferred destroy
        m_world.Install();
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
    Run_Room = nullptr;
    Visit v = Run(Num(-3));
    EXPECT_EQ(v.count, -1);
    EXPECT_TRUE(v.selfs.empty());
}

TEST_F(WithLoopTest, ObjectGatheringListsEachInstanceOnceAtItsLastAddition) {
    // b changed object during this step and is also on the list; a carried-over instance of a
    // descendant object joins too.
    CInstance* carried = m_world.Add(100010, 2, 0x4, false);
    m_world.objectLists[1].erase(std::find(m_world.objectLists[1].begin(), m_world.objectLists[1].end(), carried));
    m_world.changed = {m_b, m_c, m_dead};
    g_RunCarried = {carried};
    Visit v = Run(Num(1));
    // Gathering order: a, b (object list), then b again (changed: moved to the end), carried.
    EXPECT_EQ(v.count, 3);
    EXPECT_EQ(v.selfs, (std::vector<CInstance*>{carried, m_b, m_a}));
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
