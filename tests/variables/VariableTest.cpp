// Reads and writes of variables on objects, the global object and targets, and their messages.
#include "VariableTestSupport.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ScriptRef.h"
#include "multiplayer/Rollback_Services.h"

#include <cmath>
#include <cstring>

// Backs the built-in x, keyed by instance address. Reading an instance that was never written adds
// an entry of 0. SetUp clears the map, since a later test may get the same address for a new
// instance.
std::map<const void*, double> g_FakeX;
void Managed_SetMode(bool on) {
    Rollback_Active = on;
}
// The reason text ends up at the tail of the refusal message that ManagedObjectsRefuseWrites
// compares, so changing it here changes that expected string.
void Managed_SetWritesRefused(bool on) {
    Rollback_ManagedObjectLock = on ? 1 : 0;
    Rollback_ManagedObjectLockReason = "No error";
}

namespace {
bool FakeX_Get(CInstance* self, int, RValue* out) {
    out->InitNumber(g_FakeX[self]);
    return true;
}
bool FakeX_Set(CInstance* self, int, RValue* value) {
    g_FakeX[self] = value->ToReal();
    return true;
}
// Gives the id built-in its value. The argument_relative entry and the fillers of the table limit
// test reuse it because they need some getter, not a particular value.
bool FakeId_Get(CInstance* self, int, RValue* out) {
    out->InitNumber(Instance_GetId(self));
    return true;
}
// Its address matters more than its result: the method test compares it with the function pointer
// held by the value it read.
void FakeBuiltin_Abs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(std::fabs(args[0].ToReal()));
}
} // namespace

// The order matters. The consoles are redirected first so that messages from the later steps are
// caught, the built-ins are added before the slot tables are used, and hp is named before the
// tests ask for slots, because the failure table spells out its id.
void VariableTest::SetUp() {
    consoles.To(g_OutputConsole, &console);
    consoles.To(g_DebugConsole, &quiet);
    g_ErrorSuppress = false;
    g_ErrorRaised = false;
    BuiltinVariable_InitMap();
    // The index of the next built-in equals the current count, so the count is read before the
    // add, not after it.
    xIndex = g_BuiltinVariableCount;
    BuiltinVariable_Add("x", FakeX_Get, FakeX_Set);
    idIndex = g_BuiltinVariableCount;
    BuiltinVariable_Add("id", FakeId_Get, nullptr);
    BuiltinVariable_MarkInstanceCount();
    // Added after the instance count is marked, so it lies outside the marked range; its index is
    // idIndex + 1, which a later test relies on.
    BuiltinVariable_Add("argument_relative", FakeId_Get, nullptr);
    Variable_Global_Init();
    Variable_InitTables(4, 4);
    Slot("hp"); // 100000, the first slot, named in the failure table
    Runner_CreateGlobalObject(16);
    world.Load(Objects(false));
    world.SetRoomInPlay(false);
    Managed_SetMode(false);
    Managed_SetWritesRefused(false);
    g_FakeX.clear();
    // A test may leave this flag set, as the stale index test does by hand; without the reset it
    // would carry over into the next test.
    g_ArrayIndexError.set = false;
}

// Undoes SetUp with the consoles last, so whatever the earlier steps print still goes to the
// test's consoles. The global object is forgotten and the world ended before the collector shuts
// down.
void VariableTest::TearDown() {
    Variable_ForgetGlobalObject();
    world.End();
    GC_Shutdown();
    Variable_FreeTables();
    Function_ResetRegistry();
    consoles.Restore();
}

TEST_F(VariableTest, SlotsAndNames) {
    const int a = Slot("speed_bonus");
    EXPECT_EQ(Variable_FindSlotOrMinusOne("speed_bonus"), a);
    EXPECT_GE(a, VARIABLE_SLOT_BASE);
    EXPECT_EQ(Slot("speed_bonus"), a);
    EXPECT_EQ(Slot("x"), xIndex); // a built-in name gives its index
    EXPECT_STREQ(Variable_GetSlotName(nullptr, a), "speed_bonus");
    // BASE + 999 is a slot id that this test has not handed out and 499 a built-in index that is
    // not taken. The two ranges have different placeholder texts, so the id alone decides which
    // one is given.
    EXPECT_STREQ(Variable_GetSlotName(nullptr, VARIABLE_SLOT_BASE + 999), "<unknown variable>");
    EXPECT_STREQ(Variable_GetSlotName(nullptr, 499), "<unknown built-in variable>");
    EXPECT_EQ(Variable_FindSlotOrMinusOne("never_named"), -1);
    // The kind narrows the search: 3 finds the built-in x but not speed_bonus, and 4 finds the
    // slot. A name of the wrong kind gives -1, just as an unknown name does.
    EXPECT_EQ(Variable_FindSlotOfKind("x", 3), xIndex);
    EXPECT_EQ(Variable_FindSlotOfKind("speed_bonus", 3), -1);
    EXPECT_EQ(Variable_FindSlotOfKind("speed_bonus", 4), a);
}

TEST_F(VariableTest, RegisterGlobalBeyondTheDeclaredCountGrows) {
    // The tables were made for 4 slots: registering 40 must not overrun them.
    std::vector<int> ids;
    // Serves as the base for the ids below: g0 must get first + 1, g39 first + 40, with no gap
    // where the tables grow.
    const int first = Slot("g_first");
    for (int i = 0; i < 40; ++i) ids.push_back(Variable_RegisterGlobal(("g" + std::to_string(i)).c_str()));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(ids[i], first + 1 + i);
        EXPECT_STREQ(Variable_GetSlotName(nullptr, ids[i]), ("g" + std::to_string(i)).c_str());
    }
    // Registering a known name again must return the id it already has, even after the growth, and
    // a built-in name returns its built-in index instead of a new slot.
    EXPECT_EQ(Variable_RegisterGlobal("g7"), ids[7]);
    EXPECT_EQ(Variable_RegisterGlobal("argument_relative"), idIndex + 1);
}

TEST_F(VariableTest, TheFiveHundredAndFirstBuiltinIsRefused) {
    // Fills the table to its limit. The count is part of the name, so no two fillers share one,
    // and the loop ends because an accepted add raises the count.
    while (g_BuiltinVariableCount < BUILTIN_VARIABLE_MAX)
        BuiltinVariable_Add(("bv" + std::to_string(g_BuiltinVariableCount)).c_str(), FakeId_Get, nullptr);
    // Without a window the message box text goes to standard error.
    ::testing::internal::CaptureStderr();
    BuiltinVariable_Add("one_too_many", FakeId_Get, nullptr);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // A refused add must leave no trace: the count stays at the limit and the name cannot be
    // found.
    EXPECT_EQ(g_BuiltinVariableCount, BUILTIN_VARIABLE_MAX);
    EXPECT_EQ(BuiltinVariable_Find("one_too_many"), -1);
    EXPECT_NE(shown.find("INTERNAL ERROR: Adding too many variables"), std::string::npos);
}

// Uses two structs, hp on s and mp on its prototype, to separate what a read finds through the
// chain from what the struct holds itself.
TEST_F(VariableTest, StructMembersByIdAndThroughPrototypes) {
    ZDObjectBase* proto = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ZDObjectBase* s = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    s->SetPrototype(proto);
    const int hp = Slot("hp"), mp = Slot("mp");
    RValue v = Num(7);
    ASSERT_TRUE(proto->SetVariable(mp, ARRAY_INDEX_NONE, &v));
    v = Num(12);
    ASSERT_TRUE(s->SetVariable(hp, ARRAY_INDEX_NONE, &v));
    RValue out;
    out.InitUnset();
    EXPECT_TRUE(Variable_GetOnObject(s, hp, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 12);
    EXPECT_TRUE(Variable_GetOnObject(s, mp, ARRAY_INDEX_NONE, &out, false, 0)); // inherited
    EXPECT_EQ(out.val, 7);
    // The inherited read must not leave a member behind on s; FindSlot gives null for a member
    // that only the prototype has.
    EXPECT_EQ(s->FindSlot(mp), nullptr);
    EXPECT_FALSE(Variable_GetOnObject(s, Slot("nothing"), ARRAY_INDEX_NONE, &out, false, 0));
    // The failed read resets out, which still held 7 from the read before.
    EXPECT_EQ(out.kind, VALUE_UNSET);
    // An own member is read as it stands, also unset: the prototype's member is not looked for.
    s->FindOrAddSlot(mp);
    // Puts a number in out first, so that the unset kind checked below must come from the read and
    // not from what was there.
    out = Num(0);
    EXPECT_TRUE(Variable_GetOnObject(s, mp, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.kind, VALUE_UNSET);
    // Create as array: an own empty array member.
    EXPECT_FALSE(Variable_GetOnObject(s, Slot("list"), 0, &out, true, 0)); // index 0 of an empty array
    // The read fails because the new array has no index 0, but the member it made stays. A caller
    // that asks for an array therefore changes the object even when it gets false.
    EXPECT_EQ(s->FindSlot(Slot("list"))->Kind(), VALUE_ARRAY);
    // An element write makes the member an array.
    v = Num(5);
    // Until here hp held the number 12, so this write has to change the kind of an existing
    // member, not just add one.
    EXPECT_TRUE(s->SetVariable(hp, 2, &v));
    EXPECT_EQ(s->FindSlot(hp)->Kind(), VALUE_ARRAY);
    out.Release();
    out.InitUnset();
    EXPECT_TRUE(Variable_GetOnObject(s, hp, 2, &out, false, 0));
    EXPECT_EQ(out.val, 5);
    out.Release();
}

// The same id, xIndex, takes two routes: on an instance it goes to the getter and setter of the
// built-in table, on a struct it is an ordinary member.
TEST_F(VariableTest, BuiltinIdsOnInstancesUseTheTableAndOnStructsAreMembers) {
    CInstance* inst = world.Add(100001, 3);
    ZDObjectBase* s = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue v = Num(42), out;
    out.InitUnset();
    ASSERT_TRUE(Instance_AsObject(inst)->SetVariable(xIndex, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_FakeX[inst], 42);
    // FakeX_Set stored the 42 in g_FakeX, so no member may appear on the instance as well; two
    // copies could drift apart.
    EXPECT_EQ(Instance_AsObject(inst)->FindSlot(xIndex), nullptr);
    EXPECT_TRUE(Variable_GetOnObject(Instance_AsObject(inst), idIndex, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 100001);
    ASSERT_TRUE(s->SetVariable(xIndex, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Member(s, xIndex), 42);
    // SetUp gave id no setter, so the write returns false and reports, instead of making a member
    // that hides the built-in.
    EXPECT_FALSE(Instance_AsObject(inst)->SetVariable(idIndex, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(OneError(), "unable to set built in variable id");
}

// Follows the flags of one member: the write that creates it gives 7, a later write keeps whatever
// is there, and a read that turns it into an array starts again from 0.
TEST_F(VariableTest, GlobalVariables) {
    const int score = Slot("score_total");
    RValue v = Num(3), out;
    out.InitUnset();
    ASSERT_TRUE(GlobalObject_SetVariable(score, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_GlobalObject->FindSlot(score)->flags, 7u); // a new member
    // Any value other than 7 would do; it lets the next check tell kept flags from flags set anew
    // by the second write.
    g_GlobalObject->FindSlot(score)->flags = 1;
    v = Num(4);
    ASSERT_TRUE(GlobalObject_SetVariable(score, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_GlobalObject->FindSlot(score)->flags, 1u); // kept
    EXPECT_TRUE(GlobalObject_GetVariable(score, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 4);
    // The checked read of target -5 reads the global object too.
    EXPECT_TRUE(Variable_GetOnInstanceIdChecked(TARGET_GLOBAL, score, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 4);
    // A read that makes the member an array makes a new member value: flags 0.
    GlobalObject_GetVariable(score, 0, &out, true, 0);
    EXPECT_EQ(g_GlobalObject->FindSlot(score)->Kind(), VALUE_ARRAY);
    EXPECT_EQ(g_GlobalObject->FindSlot(score)->flags, 0u);
    out.Release();
}

// The slot abs is named but never written. The read of an unset global falls back to the function
// registered under that name and hands back a method value that wraps it.
TEST_F(VariableTest, UnsetGlobalNamedLikeABuiltinReadsAsItsMethod) {
    Function_Add("abs", FakeBuiltin_Abs, 1, false);
    const int slot = Slot("abs");
    RValue out;
    out.InitUnset();
    ASSERT_TRUE(GlobalObject_GetVariable(slot, ARRAY_INDEX_NONE, &out, false, 0));
    ASSERT_EQ(out.Kind(), VALUE_OBJECT);
    ASSERT_EQ(out.pObject->ObjectKind(), OBJECT_KIND_METHOD);
    EXPECT_EQ(static_cast<CScriptRef*>(out.pObject)->m_pNativeFunction, &FakeBuiltin_Abs);
    // A name that nothing has stays unset.
    RValue other;
    other.InitUnset();
    // The read still returns true for a global without a value, unlike the missing struct member
    // in the earlier test, which gives false. Callers have to look at the kind.
    EXPECT_EQ(GlobalObject_GetVariable(Slot("not_a_function"), ARRAY_INDEX_NONE, &other, false, 0), true);
    EXPECT_EQ(other.kind, VALUE_UNSET);
}

// Sets up one instance for each way to match or miss object 4: direct, by parent, destroyed,
// deactivated, changed within the frame, and unrelated. Writing through 4 must reach the direct
// one, the child and the changed one.
TEST_F(VariableTest, ObjectTargetWritesEveryLiveInstanceOnce) {
    world.SetRoomInPlay(true);
    CInstance* a = world.Add(100001, 4);
    CInstance* b = world.Add(100002, 5); // a child of object 4
    CInstance* dead = world.Add(100003, 4, kInstanceCreated | kInstanceDestroyed);
    CInstance* off = world.Add(100004, 4, kInstanceCreated | kInstanceDeactivated);
    // Changed from object 3 into object 4's child within the frame: only on object 3's list yet.
    CInstance* moved = world.Add(100005, 3);
    world.ChangeObject(moved, 5);
    CInstance* other = world.Add(100006, 3);
    const int hp = Slot("hp");
    RValue v = Num(9);
    EXPECT_TRUE(Variable_SetOnInstanceId(4, hp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Member(Instance_AsObject(a), hp), 9);
    EXPECT_EQ(Member(Instance_AsObject(b), hp), 9);
    EXPECT_EQ(Member(Instance_AsObject(moved), hp), 9);
    // Member gives NaN where hp was never written, so NaN shows that the write passed this
    // instance by.
    EXPECT_TRUE(std::isnan(Member(Instance_AsObject(dead), hp)));
    EXPECT_TRUE(std::isnan(Member(Instance_AsObject(off), hp)));
    EXPECT_TRUE(std::isnan(Member(Instance_AsObject(other), hp)));
    // The read of an object target takes its first live instance.
    v = Num(1);
    // Makes the holders differ: b has 1 while moved, now also of object 5, still has 9. The value
    // read through target 5 then tells which of them answered.
    ASSERT_TRUE(Instance_AsObject(b)->SetVariable(hp, ARRAY_INDEX_NONE, &v));
    RValue out;
    out.InitUnset();
    EXPECT_TRUE(Variable_GetOnTargetId(5, hp, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 1);
    // -3 writes every live instance of the room.
    v = Num(2);
    EXPECT_TRUE(Variable_SetOnInstanceId(TARGET_ALL, hp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Member(Instance_AsObject(other), hp), 2);
    EXPECT_TRUE(std::isnan(Member(Instance_AsObject(dead), hp)));
    // A deactivated instance named by id is still read and written.
    v = Num(6);
    // The deactivated instance was skipped by the object target above, but naming its id reaches
    // it; only the walk over instances leaves it out.
    EXPECT_TRUE(Variable_SetOnInstanceId(100004, hp, ARRAY_INDEX_NONE, &v));
    EXPECT_TRUE(Variable_GetOnTargetId(100004, hp, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 6);
    EXPECT_TRUE(Errors().empty());
}

// The room is still out of play, as SetUp left it, so this also shows that an object target does
// not depend on it, unlike the -3 target in the failure table.
TEST_F(VariableTest, CarriedInstancesAreReachedByObjectTargets) {
    CInstance* kept = world.Add(100010, 3);
    world.Carry(kept);
    const int hp = Slot("hp");
    RValue v = Num(8), out;
    out.InitUnset();
    EXPECT_TRUE(Variable_SetOnInstanceId(3, hp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Member(Instance_AsObject(kept), hp), 8);
    EXPECT_TRUE(Variable_GetOnObjectIndex(3, hp, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 8);
}

// Each row: a setup of the world, one operation, the one error line it reports ("" for none) and
// its result.
struct FailureCase {
    const char* name;
    bool roomInPlay;
    int instanceCount; // instances 100001.. of object 3 (the last destroyed when negative count)
    bool write;        // Variable_SetOnInstanceId instead of the checked read
    int target;
    // ARRAY_INDEX_NONE means the whole variable; messages that print the index show it as
    // -2147483648. -1 is not the same thing: it is a real index that is out of range.
    int arrayIndex;
    // Compared whole, so a change of wording, or of the id given to hp, breaks the rows that
    // contain it.
    const char* error;
    bool result;
};
// The case's name in test listings (not the raw bytes of its pointers).
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the shared fixture with the table, so SetUp and TearDown run around each row and no row
// sees the world of another.
class VariableFailureTest : public VariableTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VariableFailureTest, ReportsTheRightText) {
    const FailureCase& c = GetParam();
    world.SetRoomInPlay(c.roomInPlay);
    // SetUp already named hp, so this only looks its id up again; the expected texts contain it as
    // 100000.
    const int hp = Slot("hp"); // 100000
    for (int i = 0; i < c.instanceCount; ++i) {
        CInstance* inst = world.Add(100001 + i, 3);
        RValue list;
        list.InitUnset();
        list.v64 = 0;
        RValue v = Num(1);
        // hp is an array of two on every instance.
        Instance_AsObject(inst)->SetVariable(hp, 1, &v);
    }
    // Added for all rows, so the cases without live instances still have a dead one of objects 3
    // and 0 to pass over. A target that wrongly accepted a destroyed instance would succeed here.
    world.Add(100009, 3, kInstanceCreated | kInstanceDestroyed);
    world.Add(100020, 0, kInstanceCreated | kInstanceDestroyed); // an instance of object 0
    RValue out, v = Num(5);
    out.InitUnset();
    const bool result = c.write ? Variable_SetOnInstanceId(c.target, hp, c.arrayIndex, &v)
                                : Variable_GetOnInstanceIdChecked(c.target, hp, c.arrayIndex, &out, false, 0);
    EXPECT_EQ(result, c.result);
    const auto errors = Errors();
    if (*c.error) {
        // Has to be an ASSERT: the next line reads errors[0], which does not exist if nothing was
        // reported.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
    } else {
        // The streamed text is evaluated only when the check fails, and then there is a first
        // entry to print.
        EXPECT_TRUE(errors.empty()) << errors[0];
    }
    out.Release();
}

// The range messages show the target, the slot, then slot and index again: element 5 of 100001
// gives 100001.100000(100000,5), with [2] the length. Through target 3 the text starts with 3, the
// target as given and not the instance found. Reads and writes differ on a destroyed id: the read
// is silent and returns true, the write reports and returns false. The row names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, VariableFailureTest,
    ::testing::Values(
        FailureCase{"ReadObjectWithoutInstances", true, 0, false, 3, ARRAY_INDEX_NONE,
                    "Unable to find any instance for object index '3' name 'obj_three'", false},
        FailureCase{"ReadObjectZeroOnlyDestroyed", true, 0, false, 0, ARRAY_INDEX_NONE,
                    "Unable to find any instance for object index '0' name 'obj_zero'", false},
        FailureCase{"ReadUnknownObject", true, 0, false, 77, ARRAY_INDEX_NONE,
                    "Unable to find any instance for object index '77' name '(null)'", false},
        FailureCase{"ReadDestroyedIdIsSilent", true, 1, false, 100009, ARRAY_INDEX_NONE, "", true},
        FailureCase{"ReadMissingIdIsSilent", true, 1, false, 123456, ARRAY_INDEX_NONE, "", true},
        FailureCase{"ReadIndexOutOfRange", true, 1, false, 100001, 5,
                    "Variable Index [5] out of range [2] - 100001.100000(100000,5)", false},
        FailureCase{"ReadNegativeIndex", true, 1, false, 3, -1,
                    "Variable Index [-1] out of range [2] - 3.100000(100000,-1)", false},
        FailureCase{"ReadNoone", true, 0, false, TARGET_NOONE, ARRAY_INDEX_NONE, "", true},
        FailureCase{"ReadAllWithoutRoomFailsSilently", false, 1, false, TARGET_ALL, ARRAY_INDEX_NONE, "", false},
        FailureCase{"ReadAllWithoutLiveInstance", true, 0, false, TARGET_ALL, ARRAY_INDEX_NONE,
                    "Variable Get -3 (100000, -2147483648)", false},
        FailureCase{"ReadOtherCode", true, 1, false, -7, ARRAY_INDEX_NONE, "Variable Get -7 (100000, -2147483648)",
                    false},
        FailureCase{"WriteObjectWithoutInstances", true, 0, true, 3, ARRAY_INDEX_NONE,
                    "Unable to find any instance for object index '3' name 'obj_three'", false},
        FailureCase{"WriteUnknownObject", true, 0, true, 66, ARRAY_INDEX_NONE,
                    "Unable to find any instance for object index '66' name '(null)'", false},
        FailureCase{"WriteDestroyedId", true, 1, true, 100009, ARRAY_INDEX_NONE,
                    "Unable to find any instance for object index '100009'", false},
        FailureCase{"WriteAllWithoutRoomIsSilent", false, 0, true, TARGET_ALL, ARRAY_INDEX_NONE, "", false},
        FailureCase{"WriteAllWithoutLiveInstance", true, 0, true, TARGET_ALL, ARRAY_INDEX_NONE,
                    "Unable to find any instance for object index '-3'", false},
        FailureCase{"WriteOtherNegativeCodeFails", true, 1, true, -7, ARRAY_INDEX_NONE, "", false},
        FailureCase{"WriteObjectSucceeds", true, 2, true, 3, ARRAY_INDEX_NONE, "", true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(VariableTest, AStaleIndexErrorDoesNotLeakIntoALaterMessage) {
    // Plants an index error as if an earlier access had left it. The read below fails because
    // object 3 has no instance, and its message must say so and not mention index 99.
    g_ArrayIndexError.set = true;
    g_ArrayIndexError.first = 99;
    RValue out;
    out.InitUnset();
    EXPECT_FALSE(Variable_GetOnInstanceIdChecked(3, Slot("hp"), ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(OneError(), "Unable to find any instance for object index '3' name 'obj_three'");
}

// Runs the same member through the forms a target value can take: an object pointer, an instance
// reference, a number holding an id, and undefined, which is refused.
TEST_F(VariableTest, ValueTargets) {
    CInstance* inst = world.Add(100001, 3);
    ZDObjectBase* s = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    const int hp = Slot("hp");
    RValue target, v = Num(11), out;
    out.InitUnset();
    target.InitObject(s);
    EXPECT_TRUE(RValue_SetVariableOnTarget(target, hp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Member(s, hp), 11);
    target.InitRef(REFTYPE_INSTANCE, 100001);
    EXPECT_TRUE(RValue_SetVariableOnTarget(target, hp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Member(Instance_AsObject(inst), hp), 11);
    // 100001.7 becomes 100001, so it still names the instance written just before; rounding would
    // give 100002 and miss it.
    target.InitNumber(100001.7); // truncated
    EXPECT_TRUE(RValue_GetVariableOnTarget(target, hp, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 11);
    target.InitUndefined();
    EXPECT_FALSE(RValue_SetVariableOnTarget(target, hp, ARRAY_INDEX_NONE, &v));
    // A struct without the member: the object message names the variable.
    target.InitObject(s);
    EXPECT_FALSE(RValue_GetVariableOnTarget(target, Slot("mana"), ARRAY_INDEX_NONE, &out, false, 0));
    const std::string error = OneError();
    // Compares only the start of the text, since the address after 0x changes from run to run.
    EXPECT_EQ(error.rfind("Unable to get variable mana from object 0x", 0), 0u) << error;
}

TEST_F(VariableTest, SelfAndOtherTargetsTakeTheIdOfAnInstanceOnly) {
    // A method of a struct runs with the struct as self: it has no instance id to take.
    CInstance* inst = world.Add(100001, 3);
    const int hp = Slot("hp");
    RValue v = Num(7);
    ASSERT_TRUE(Instance_AsObject(inst)->SetVariable(hp, ARRAY_INDEX_NONE, &v));
    ZDObjectBase* s = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    // Still a struct, only seen through an instance pointer as self and other are passed; its
    // object kind is what has to keep an id from being taken.
    CInstance* structSelf = Object_AsInstance(s);
    struct Case {
        const char* label;
        int target;
        CInstance *self, *other;
        const char* error; // empty: reads 7
    };
    // Only inst has hp, so reading 7 proves that the right one of self and other was used. In the
    // struct cases no id replaces the target code, and the message shows it as the object index,
    // -1 or -2.
    const Case cases[] = {
        {"instance self", TARGET_SELF, inst, structSelf, ""},
        {"instance other", TARGET_OTHER, structSelf, inst, ""},
        {"struct self", TARGET_SELF, structSelf, inst,
         "Unable to find any instance for object index '-1' name '<undefined>'"},
        {"struct other", TARGET_OTHER, inst, structSelf,
         "Unable to find any instance for object index '-2' name '<undefined>'"},
    };
    for (const Case& c : cases) {
        RValue out;
        out.InitUnset();
        const bool read = Variable_GetOnTargetWithSelf(Num(c.target), hp, ARRAY_INDEX_NONE, &out, c.self, c.other);
        EXPECT_EQ(read, !*c.error) << c.label;
        if (*c.error) {
            EXPECT_EQ(OneError(), c.error) << c.label;
        } else {
            EXPECT_EQ(out.val, 7) << c.label;
            EXPECT_TRUE(Errors().empty()) << c.label;
        }
        out.Release();
    }
}

TEST_F(VariableTest, SetArrayElementOnInstancesIsSilentForMissingTargets) {
    CInstance* a = world.Add(100001, 3);
    const int list = Slot("list");
    RValue v = Num(4), out;
    out.InitUnset();
    EXPECT_TRUE(Variable_SetArrayElementOnInstanceId(3, list, 1, &v));
    EXPECT_TRUE(Variable_GetOnObject(Instance_AsObject(a), list, 1, &out, false, 0));
    EXPECT_EQ(out.val, 4);
    // Neither object 44 nor id 100077 exists, yet both calls return true and write nothing, where
    // Variable_SetOnInstanceId would report object 44. True therefore does not mean that an
    // element was stored; only the unknown code -7 gives false.
    EXPECT_TRUE(Variable_SetArrayElementOnInstanceId(44, list, 1, &v));
    EXPECT_TRUE(Variable_SetArrayElementOnInstanceId(100077, list, 1, &v));
    EXPECT_FALSE(Variable_SetArrayElementOnInstanceId(-7, list, 1, &v));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VariableTest, ManagedObjectsRefuseWrites) {
    // Replaces the objects that SetUp loaded before any instance is added, so that obj_three is
    // managed and obj_zero is not.
    world.Load(Objects(true));
    CInstance* inst = world.Add(100001, 3);
    CInstance* plain = world.Add(100002, 0);
    Managed_SetMode(true);
    const int hp = Slot("hp");
    RValue v = Num(1);
    Managed_SetWritesRefused(true);
    // A refused write still returns true; the message and the missing member are the signs that
    // nothing was stored.
    EXPECT_TRUE(Instance_AsObject(inst)->SetVariable(hp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(OneError(), "Writing to variable 'hp' in managed object 'obj_three' which is read-only. No error");
    EXPECT_EQ(Instance_AsObject(inst)->FindSlot(hp), nullptr);
    Managed_SetWritesRefused(false);
    // Writes are allowed again, but v now refers to instance 100002 of the unmanaged obj_zero. It
    // is the value that is refused this time, and the plain number 3 written after it goes
    // through.
    v.InitRef(REFTYPE_INSTANCE, Instance_GetId(plain));
    EXPECT_TRUE(Instance_AsObject(inst)->SetVariable(hp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(OneError(), "Writing reference to unmanaged object 'obj_zero' to variable 'hp' in managed object "
                          "'obj_three'.");
    v = Num(3);
    EXPECT_TRUE(Instance_AsObject(inst)->SetVariable(hp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Member(Instance_AsObject(inst), hp), 3);
}

// The name comes from the object for an instance and from the class name for a struct: one
// starting with ___struct___ reads as struct, and qfl_Script_Vector2 loses its prefix and reads as
// Vector2.
TEST_F(VariableTest, TargetClassNames) {
    CInstance* inst = world.Add(100001, 3);
    ZDObjectBase* s = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    s->m_pClassName = "___struct___12";
    EXPECT_STREQ(Variable_GetTargetClassName(inst, nullptr, TARGET_SELF, 0), "obj_three");
    EXPECT_STREQ(Variable_GetTargetClassName(Object_AsInstance(s), nullptr, TARGET_SELF, 0), "struct");
    s->m_pClassName = "qfl_Script_Vector2";
    EXPECT_STREQ(Variable_GetTargetClassName(nullptr, Object_AsInstance(s), TARGET_OTHER, 0), "Vector2");
    EXPECT_STREQ(Variable_GetTargetClassName(nullptr, nullptr, 100001, 0), "obj_three");
    // Cleared first, so that the true seen afterwards must have been set by the failed lookup of
    // 100099.
    g_VariableUnknownObject = false;
    EXPECT_STREQ(Variable_GetTargetClassName(nullptr, nullptr, 100099, 0), "<unknown_object>");
    EXPECT_TRUE(g_VariableUnknownObject);
}

TEST_F(VariableTest, SavedGlobalsRoundTrip) {
    // The count is checked when loading: the save is made with 3 and accepted with 3, then refused
    // once the count is 4.
    g_GlobalVariableCount = 3;
    const int a = Slot("saved_a"), b = Slot("saved_b"), c = Slot("saved_c"), d = Slot("saved_d");
    Variable_SetGlobalFlag(a, true);
    RValue v = Num(5);
    GlobalObject_SetVariable(a, ARRAY_INDEX_NONE, &v);
    v.InitUndefined();
    v.SetString("hi");
    GlobalObject_SetVariable(b, ARRAY_INDEX_NONE, &v);
    // v lets go of its string before the save, which still has to find "hi" in the global.
    v.Release();
    v = Num(1);
    // Gives saved_c a number at index 0 and a string at index 1, so the save has to keep the kind
    // of each element and not one for the array.
    GlobalObject_SetVariable(c, 0, &v);
    v.InitUndefined();
    v.SetString("x");
    GlobalObject_SetVariable(c, 1, &v);
    v.Release();
    ZDObjectBase* s = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    v.InitObject(s);
    GlobalObject_SetVariable(d, ARRAY_INDEX_NONE, &v);
    // This global holds an object before the test writes any; its pointer is kept to show that
    // loading does not replace it.
    const int container = Variable_FindSlotOrMinusOne("@@ObjectContainer@@");
    ZDObjectBase* containerObject = g_GlobalObject->FindSlot(container)->pObject;

    IBuffer buffer;
    ASSERT_TRUE(Variable_SaveGlobals(&buffer));
    // Change everything, then load.
    v = Num(0);
    // Overwrites the saved members, and clears the flag of a below, so that the later checks pass
    // only if loading really restored them. d is left alone because its struct is not part of the
    // save.
    GlobalObject_SetVariable(a, ARRAY_INDEX_NONE, &v);
    GlobalObject_SetVariable(b, ARRAY_INDEX_NONE, &v);
    GlobalObject_SetVariable(c, ARRAY_INDEX_NONE, &v);
    Variable_SetGlobalFlag(a, false);
    // Saving moved the buffer's position forward, so it goes back to the start before the load,
    // and again before the second load.
    buffer.Seek(0);
    ASSERT_TRUE(Variable_LoadGlobals(&buffer, true));
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(Variable_IsGlobal(a));
    RValue out;
    out.InitUnset();
    ASSERT_TRUE(GlobalObject_GetVariable(a, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_EQ(out.val, 5);
    ASSERT_TRUE(GlobalObject_GetVariable(b, ARRAY_INDEX_NONE, &out, false, 0));
    EXPECT_STREQ(out.GetStringOrEmpty(), "hi");
    ASSERT_TRUE(GlobalObject_GetVariable(c, 1, &out, false, 0));
    EXPECT_STREQ(out.GetStringOrEmpty(), "x");
    // Object members are not in the saved form: they keep what they held.
    EXPECT_EQ(g_GlobalObject->FindSlot(d)->pObject, s);
    EXPECT_EQ(g_GlobalObject->FindSlot(container)->pObject, containerObject);
    out.Release();

    // A save of another program's globals is refused whole.
    g_GlobalVariableCount = 4;
    buffer.Seek(0);
    EXPECT_FALSE(Variable_LoadGlobals(&buffer, false));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Save game format has changed"});
    // The count is a global that this test changed by hand, so it is put back before the next test
    // runs.
    g_GlobalVariableCount = 0;
}
