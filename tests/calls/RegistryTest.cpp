// The built-in registry and calls by id.
#include "support/CallsTestSupport.h"

#include "Files/Code/Convert.h"
#include "Files/Code/String.h"

#include "Platform/MemoryManager.h"

#include <stdexcept>
#include <vector>

namespace {
// Registers small built-ins, finds them by name and calls them by id, then checks ids, argument
// passing, reports and the state left behind. The built-ins copy what they see into variables at
// file level, which a test reads after Builtin_Call has returned. An id is the position of a row,
// so the order of the Function_Add calls in a test fixes the ids it uses later. The tests count on
// the fixture to hand them an empty table.
const char* s_seenName = nullptr;
int s_seenArgc = -1;
RValue s_seenArgs[4];

// The name has to be taken during the call, because Builtin_Call restores the previous entry on
// return. At most four arguments are kept: with 20 given, the count says 20 and the first four are
// stored.
void B_Record(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    s_seenName = Function_CurrentName();
    s_seenArgc = argc;
    for (int i = 0; i < argc && i < 4; ++i) s_seenArgs[i] = args[i]; // raw: plain kinds only in tests
}
void B_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Reads its last declared argument (the 3rd, or the 20th) whatever count it was given.
int s_lastKind = -1;
// Does not look at argc, so it depends on Builtin_Call to provide three readable places even when
// one argument was passed.
void B_ReadThird(RValue&, CInstance*, CInstance*, int, RValue* args) {
    s_lastKind = args[2].Kind();
}
void B_ReadTwentieth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    s_lastKind = args[19].Kind();
}
void B_Seven(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitNumber(7);
}
// Leaves by an exception, which skips any plain statement that follows the callback in its caller.
void B_Throws(RValue&, CInstance*, CInstance*, int, RValue*) {
    throw std::runtime_error("from a built-in");
}
// A built-in that reads its first argument's string payload.
int s_stringCount = -1;
// Reads the count while the call is running, which shows whether passing the argument added a
// reference.
void B_StringCount(RValue&, CInstance*, CInstance*, int, RValue* args) {
    s_stringCount = args[0].pString->count;
}
} // namespace

using RegistryTest = CallsTest;

// The duplicate is reported but still gets a row of its own. The name then leads to id 1, while
// code that already holds id 0 keeps calling the first function.
TEST_F(RegistryTest, DuplicateNameReportsOnceAndNameFindsNewerRow) {
    Function_Add("abc", &B_Nothing, 0, false);
    Function_Add("abc", &B_Seven, 1, true);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Function_Add being called twice for the same function name abc"});
    EXPECT_EQ(Function_Count(), 2);
    // A lookup never writes -2: a hit gives 0 or more and a miss gives -1.
    int id = -2;
    ASSERT_TRUE(Function_FindIdByName("abc", &id));
    EXPECT_EQ(id, 1);
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int argc = -5;
    Function_GetEntry(0, &name, &fn, &argc);
    EXPECT_EQ(fn, &B_Nothing); // the older row stays under its id
    EXPECT_EQ(argc, 0);
}

// A table the memory manager refuses to grow (reported) takes no row rather than writing through
// the refused block; the next registration grows it.
TEST_F(RegistryTest, ARefusedGrowthRegistersNothing) {
    // Refusal is on for just this one registration and is switched off right after it, so the next
    // growth succeeds.
    MemoryManager_TestRefuseRequests(1, false);
    Function_Add("refused", &B_Seven, 0, false);
    MemoryManager_TestRefuseRequests(0, false);
    EXPECT_EQ(Function_Count(), 0);
    int id = -2;
    EXPECT_FALSE(Function_FindIdByName("refused", &id));
    Function_Add("taken", &B_Seven, 0, false);
    ASSERT_TRUE(Function_FindIdByName("taken", &id));
    // The refused registration used up no id, so the next one still gets 0.
    EXPECT_EQ(id, 0);
}

// Freeing has to drop the names together with the rows. A name left behind would give the id of a
// row that no longer exists and make the second registration look like a duplicate.
TEST_F(RegistryTest, RegisteringAgainAfterFreeAllIsNoDuplicate) {
    Function_Add("abc", &B_Nothing, 0, false);
    Function_FreeAll();
    int id = -2;
    EXPECT_FALSE(Function_FindIdByName("abc", &id));
    Function_Add("abc", &B_Seven, 1, false);
    EXPECT_TRUE(Errors().empty());
    ASSERT_TRUE(Function_FindIdByName("abc", &id));
    EXPECT_EQ(id, 0);
}

// The name shared is first a built-in in row 1 and then also a script with index 1. The lookup
// gives 1 before the script is added and 100001 afterwards, so a script hides a built-in of the
// same name.
TEST_F(RegistryTest, LookupOrderScriptThenExtensionThenBuiltin) {
    Function_Add("first", &B_Nothing, 0, false);
    Function_Add("shared", &B_Nothing, 0, false);
    int id = -2;
    ASSERT_TRUE(Function_FindIdByName("shared", &id));
    EXPECT_EQ(id, 1);
    Script_AddEntry("zero", 0);
    Script_AddEntry("shared", 1);
    ASSERT_TRUE(Function_FindIdByName("shared", &id));
    EXPECT_EQ(id, 100001);
    // Empty and unknown names: false and -1 without a hit.
    for (const char* name : {"", "missing"}) {
        // Starts at 5, so a -1 afterwards must have been written by the failed lookup.
        id = 5;
        EXPECT_FALSE(Function_FindIdByName(name, &id)) << name;
        EXPECT_EQ(id, -1) << name;
    }
    id = 5;
    EXPECT_FALSE(Function_FindIdByName(nullptr, &id));
    EXPECT_EQ(id, -1);
}

// The table has room for 500 rows and doubles to 1000 when one more arrives. Calling row 7 after
// that shows that the older rows kept their ids and functions.
TEST_F(RegistryTest, Row501GrowsCapacityAndKeepsIds) {
    static std::vector<std::string> names;
    names.clear();
    // All strings are in place before the first c_str() pointer is handed out, and they outlive
    // the test. Growing or clearing the vector later would invalidate those pointers.
    names.reserve(501);
    for (int i = 0; i < 501; ++i) names.push_back("fn" + std::to_string(i));
    for (int i = 0; i < 500; ++i) Function_Add(names[i].c_str(), i == 7 ? &B_Seven : &B_Nothing, -1, false);
    EXPECT_EQ(g_FunctionCapacity, 500);
    Function_Add(names[500].c_str(), &B_Nothing, -1, false);
    EXPECT_EQ(g_FunctionCapacity, 1000);
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("fn7", &id));
    EXPECT_EQ(id, 7);
    RValue result;
    result.InitUndefined();
    Builtin_Call(nullptr, nullptr, result, 0, 7, nullptr);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.val, 7);
    ASSERT_TRUE(Function_FindIdByName("fn500", &id));
    EXPECT_EQ(id, 500);
    EXPECT_TRUE(Errors().empty());
}

// A name that is not registered is passed over without a report. The known row keeps id 0 and gets
// the new function, as the result 7 shows.
TEST_F(RegistryTest, ReplaceCallbackOfUnknownNameChangesNothing) {
    Function_Add("known", &B_Nothing, 0, false);
    Function_ReplaceCallback("unknown", &B_Seven);
    Function_ReplaceCallback("known", &B_Seven);
    RValue result;
    result.InitUndefined();
    Builtin_Call(nullptr, nullptr, result, 0, 0, nullptr);
    EXPECT_EQ(result.val, 7);
    EXPECT_TRUE(Errors().empty());
}

// Outside a call the current name is a fallback text and the current entry is null. Arguments
// arrive with their kinds unchanged, the real as 1.5 and the int32 as -3.
TEST_F(RegistryTest, BuiltinCallNamesRunningEntryPassesRawArgumentsAndRestores) {
    Function_Add("recorder", &B_Record, -1, false);
    RValue a, b;
    a.InitNumber(1.5);
    b.InitInt32(-3);
    RValue* argv[] = {&a, &b};
    RValue result;
    result.InitUndefined();
    EXPECT_STREQ(Function_CurrentName(), "Unknown Function");
    Builtin_Call(nullptr, nullptr, result, 2, 0, argv);
    EXPECT_STREQ(s_seenName, "recorder");
    EXPECT_EQ(s_seenArgc, 2);
    EXPECT_EQ(s_seenArgs[0].val, 1.5);
    EXPECT_EQ(s_seenArgs[1].v32, -3);
    EXPECT_EQ(Function_CurrentEntry, nullptr);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED); // a built-in that writes nothing returns undefined
}

// Of the four combinations only the built-in with 3 declared arguments, called with 17, finds a
// real number. With 1 argument its third place is undefined, and the twentieth place of the other
// is undefined with 1 as well as with 17.
TEST_F(RegistryTest, ArgumentsAFixedCountBuiltinWasNotGivenReadUndefined) {
    Function_Add("three", &B_ReadThird, 3, false);
    Function_Add("twenty", &B_ReadTwentieth, 20, false);
    std::vector<RValue> values(17);
    std::vector<RValue*> argv;
    for (RValue& v : values) {
        v.InitNumber(1);
        argv.push_back(&v);
    }
    RValue result;
    result.InitUndefined();
    for (int id : {0, 1}) {
        for (int argc : {1, 17}) {
            s_lastKind = -1;
            Builtin_Call(nullptr, nullptr, result, argc, id, argv.data());
            const bool given = (id == 0) ? argc >= 3 : argc >= 20;
            EXPECT_EQ(s_lastKind, given ? VALUE_REAL : VALUE_UNDEFINED) << id << " " << argc;
        }
    }
}

// The count seen inside the call equals the one before it, so a built-in only borrows its
// arguments.
TEST_F(RegistryTest, BuiltinCallTakesNoReferenceAndReleasesOldResult) {
    Function_Add("count", &B_StringCount, 1, false);
    RValue text;
    text.InitUndefined();
    text.SetString("shared text");
    int before = text.pString->count;
    RValue* argv[] = {&text};
    RValue result;
    result.InitUndefined();
    // Gives the call an old string to let go of. As the built-in writes nothing, the result must
    // end as plain undefined with no flags left over.
    result.SetString("old result");
    Builtin_Call(nullptr, nullptr, result, 1, 0, argv);
    EXPECT_EQ(s_stringCount, before);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(result.flags, 0u);
    text.Release();
}

// The exception reaches the caller, yet the current entry must be null again, or later messages
// would name a function that is no longer running.
TEST_F(RegistryTest, BuiltinCallRestoresCurrentEntryWhenTheBuiltinThrows) {
    Function_Add("thrower", &B_Throws, 0, false);
    RValue result;
    result.InitUndefined();
    EXPECT_THROW(Builtin_Call(nullptr, nullptr, result, 0, 0, nullptr), std::runtime_error);
    EXPECT_EQ(Function_CurrentEntry, nullptr);
}

// With one row only id 0 is valid: -1 lies below the table, 1 is just past it and 100000 is in the
// script range. The result starts as 3 and ends undefined, whereas Method_Call leaves the result
// alone when it refuses a callee.
TEST_F(RegistryTest, BuiltinCallOutsideTheTableReportsAndLeavesUndefined) {
    Function_Add("only", &B_Seven, 0, false);
    for (int id : {-1, 1, 100000}) {
        RValue result;
        result.InitNumber(3);
        Builtin_Call(nullptr, nullptr, result, 0, id, nullptr);
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << id;
        EXPECT_EQ(Errors(), std::vector<std::string>{"attempting to call invalid function with script index " +
                                                     std::to_string(id)});
    }
}

TEST_F(RegistryTest, ManyArgumentsGoThroughAHeapBlock) {
    Function_Add("recorder", &B_Record, -1, false);
    std::vector<RValue> values(20);
    std::vector<RValue*> argv(20);
    for (int i = 0; i < 20; ++i) {
        values[i].InitNumber(i);
        argv[i] = &values[i];
    }
    RValue result;
    result.InitUndefined();
    Builtin_Call(nullptr, nullptr, result, 20, 0, argv.data());
    EXPECT_EQ(s_seenArgc, 20);
    // The recorder keeps four arguments, so index 3 is the last that can be checked. Its value
    // equals its position, which shows that the order was kept.
    EXPECT_EQ(s_seenArgs[3].val, 3);
}

namespace {
// Positions count from 0 here but from 1 in the message, so position 0 is reported as argument 1.
void B_WantsNumber(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(Arg_GetInt32(args, 0));
}
} // namespace

TEST_F(RegistryTest, ArgumentMessagesNameTheRunningBuiltin) {
    // Occupies row 0 so that the failing built-in has id 1. A message that took its name from the
    // first row would say padding.
    Function_Add("padding", &B_Nothing, 0, false);
    Function_Add("wants_number", &B_WantsNumber, 1, false);
    RValue text;
    text.InitUndefined();
    text.SetString("x");
    RValue* argv[] = {&text};
    RValue result;
    result.InitUndefined();
    Builtin_Call(nullptr, nullptr, result, 1, 1, argv);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"wants_number argument 1 incorrect type (string) expecting a Number (ZDGI32)"});
    text.Release();
}
