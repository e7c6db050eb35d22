// The order of the events around an instance's change and destruction, and the refusals.
#include "support/EventsTestSupport.h"

#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Instance.h"

#include <functional>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace instance_commands_tests {

using namespace events_test;

namespace {

// Positions in the list passed to LoadObjects, so A has to be listed first.
enum : int { A = 0, B = 1 };
// One row number for each event of each object. The numbers run through both objects without a
// gap, so a single row tells which event of which object ran.
enum : int { aPre = 0, aCreate, aDestroy, aCleanUp, bPre, bCreate, bDestroy, bCleanUp };

// Gives A and B the same four events, each tied to its own row. Whatever runs is recorded in
// g_seen, and the tests compare Rows() with the order they expect. Neither object has a parent, so
// no inherited event can mix into the record.
class InstanceCommandsTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        LoadObjects({Obj("A", -1, {{14, 0, aPre}, {0, 0, aCreate}, {1, 0, aDestroy}, {12, 0, aCleanUp}}),
                     Obj("B", -1, {{14, 0, bPre}, {0, 0, bCreate}, {1, 0, bDestroy}, {12, 0, bCleanUp}})});
    }
};

// With events on, the old object says goodbye first, with destroy and clean up, and only then does
// the new one get its pre-create and create. Changing into the same object or into a missing one
// runs nothing and leaves the object index at A.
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
        // Imitates a change asked for while the instance is already being destroyed. The old
        // object's two events must not run a second time, so only B's rows are expected.
        if (c.destroying) i->m_instanceFlags |= kInstanceDestroying;
        // Creating the instance has just run A's own events, and these must not count towards the
        // change.
        g_seen.clear();
        Command_InstanceChange(i, c.into, c.events);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(i->m_objectIndex, c.objectAfter);
    }
}

TEST_F(InstanceCommandsTest, DestroyFromItsOwnDestroyEventRunsOnce) {
    CInstance* i = Command_CreateInstance(A, 0, 0, 0, nullptr, nullptr);
    // The destroy event calls destroy on its own instance. If the nested call were not turned
    // away, it would run the event again and never come to an end.
    g_rowBody[aDestroy] = [](int, CInstance* self, CInstance*) { Command_DestroyInstance(self); };
    g_seen.clear();
    const int before = g_InstanceDestroyedCount;
    Command_DestroyInstance(i);
    EXPECT_EQ(Rows(), (std::vector<int>{aDestroy, aCleanUp}));
    EXPECT_TRUE(i->m_instanceFlags & kInstanceDestroyed);
    // One destruction adds one to the count, however often it was asked for.
    EXPECT_EQ(g_InstanceDestroyedCount, before + 1);
    // Still in the room's list until the reaper takes it.
    EXPECT_EQ(Room_ActiveList(Run_Room)->last, i);
}

TEST_F(InstanceCommandsTest, ReceiversThatAreNoInstanceAreRefused) {
    // A plain struct object, passed below through a cast as if it were an instance. The commands
    // have to look at the object's kind before they use any field that only an instance has.
    ZDObjectBase* plain = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    console_.text.clear();
    Command_DestroyInstance(reinterpret_cast<CInstance*>(plain));
    EXPECT_NE(console_.text.find("not an instance"), std::string::npos);
    // Cleared between the two commands, since the text looked for is the same and the first
    // message would satisfy the second check.
    console_.text.clear();
    Command_InstanceChange(reinterpret_cast<CInstance*>(plain), B, true);
    EXPECT_NE(console_.text.find("not an instance"), std::string::npos);
    EXPECT_TRUE(g_seen.empty());
}

// The flag and the pointer have to agree: with a source both are set, without one the flag is
// clear and the pointer null. The created mark is there in both cases.
TEST_F(InstanceCommandsTest, SourceObjectIsKeptWithItsFlags) {
    ZDObjectBase* source = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    struct Case {
        const char* name;
        ZDObjectBase* source;
        std::uint32_t flags;
    };
    const Case cases[] = {{"with a source", source, kInstanceFromSource}, {"without", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* i = Command_CreateInstance(A, 0, 0, 0, c.source, nullptr);
        ASSERT_NE(i, nullptr);
        // Masked down to the one flag, so the other bits that creation sets do not matter.
        EXPECT_EQ(i->m_instanceFlags & kInstanceFromSource, c.flags);
        EXPECT_EQ(i->m_pSourceObject, c.source);
        EXPECT_TRUE(i->m_instanceFlags & kInstanceCreated);
    }
}

// Active and deactivated instances have a reaper flag each, and destroying an instance raises only
// the one for its own side. A pass of the reaper then lowers both flags and brings the count of
// destroyed instances back to 0.
TEST_F(InstanceCommandsTest, DestroyRaisesTheReaperFlagOfItsList) {
    struct Case {
        const char* name;
        bool deactivated;
    };
    for (const Case& c : {Case{"active", false}, Case{"deactivated", true}}) {
        SCOPED_TRACE(c.name);
        CInstance* i = Command_CreateInstance(A, 0, 0, 0, nullptr, nullptr);
        if (c.deactivated) i->m_instanceFlags |= kInstanceDeactivated;
        // Both are lowered first, so what is read after the destroy comes from this one call.
        g_InstanceReapActive = g_InstanceReapDeactivated = false;
        Command_DestroyInstance(i);
        EXPECT_EQ(g_InstanceReapDeactivated, c.deactivated);
        EXPECT_EQ(g_InstanceReapActive, !c.deactivated);
        // i is not used again after this, because the pass takes destroyed instances away.
        roomStandIn_.ReapDestroyed(false);
        EXPECT_FALSE(g_InstanceReapActive || g_InstanceReapDeactivated);
        EXPECT_EQ(g_InstanceDestroyedCount, 0);
    }
}

// Creates an instance from a struct of variables that holds a number and two methods. The
// difference between the methods lies in what they are bound to: own to the struct itself, foreign
// to some other struct. Only the first may be rebound to the new instance.
TEST_F(InstanceCommandsTest, VariableStructIsWrittenAndItsMethodsRebound) {
    ZDObjectBase* vars = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ZDObjectBase* elsewhere = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    auto* own = new CScriptRef(0, VALUE_UNSET);
    ScriptRef_SetBoundSelf(own, vars);
    auto* foreign = new CScriptRef(0, VALUE_UNSET);
    ScriptRef_SetBoundSelf(foreign, elsewhere);
    RValue v;
    v.InitNumber(3);
    vars->SetMemberValue("hp", &v, 0);
    // The same v carries the three members one after another, so each has to be stored before v is
    // filled again. hp still reading 3 further down confirms that it was not overwritten.
    v.InitObject(own);
    vars->SetMemberValue("own", &v, 0);
    v.InitObject(foreign);
    vars->SetMemberValue("foreign", &v, 0);

    CInstance* i = Command_CreateInstance(A, 0, 0, 0, nullptr, vars);
    ASSERT_NE(i, nullptr);
    RValue* hp = i->FindMember("hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->val, 3);
    // The struct's own method: the instance has a copy of it, and both are bound to the instance.
    RValue* mine = i->FindMember("own");
    ASSERT_TRUE(mine && mine->Kind() == VALUE_OBJECT);
    // Looks at the identity of the object first: a shared method would pass the binding check
    // below just as well, because the original ends up bound to the instance too.
    EXPECT_NE(mine->pObject, own);
    EXPECT_EQ(static_cast<CScriptRef*>(mine->pObject)->m_boundSelf.pObject, i);
    EXPECT_EQ(own->m_boundSelf.pObject, i);
    // A method bound elsewhere is shared as it is.
    RValue* shared = i->FindMember("foreign");
    ASSERT_TRUE(shared && shared->Kind() == VALUE_OBJECT);
    EXPECT_EQ(shared->pObject, foreign);
    EXPECT_EQ(foreign->m_boundSelf.pObject, elsewhere);
}

// Each refused creation returns null and runs no event, but not each one reports. Creating by
// depth without a room stays silent, whereas the two layer variants name the layer they were asked
// for, by number or by quoted name.
TEST_F(InstanceCommandsTest, CreationRefusalsAreReported) {
    struct Case {
        const char* name;
        bool room;
        // Held as a function and called only inside the loop, because Run_Room has to be set for
        // the case before the creation is tried.
        std::function<CInstance*()> create;
        const char* text; // null: nothing reported
    };
    const Case cases[] = {
        {"missing object", true, [] { return Command_CreateInstance(99, 0, 0, 0, nullptr, nullptr); },
         "Creating instance for non-existing object: 99"},
        {"depth without a room", false, [] { return Command_CreateInstance(A, 0, 0, 0, nullptr, nullptr); }, nullptr},
        {"layer id without a room", false, [] { return Command_CreateInstanceLayer(A, 0, 0, 5, nullptr, nullptr); },
         "instance_create_layer :: specified layer (5) does not exist"},
        {"layer name without a room", false,
         [] { return Command_CreateInstanceLayerName(A, 0, 0, "la_10", nullptr, nullptr); },
         "instance_create_layer :: specified layer \"la_10\" does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run_Room = c.room ? &roomStandIn_ : nullptr;
        console_.text.clear();
        EXPECT_EQ(c.create(), nullptr);
        // Silence is checked too: where no text is given, the console must have stayed empty.
        if (c.text) {
            EXPECT_NE(console_.text.find(c.text), std::string::npos) << console_.text;
        } else {
            EXPECT_TRUE(console_.text.empty()) << console_.text;
        }
    }
    // Run_Room is global and the last cases leave it null, so the fixture's room is put back
    // before the test ends.
    Run_Room = &roomStandIn_;
    EXPECT_TRUE(g_seen.empty());
}

} // namespace

} // namespace instance_commands_tests
