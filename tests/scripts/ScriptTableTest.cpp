// The script table: the chunk reader, lookups by name, index and function, calls by id, and the
// start-up preparation that runs the global initialisers.
#include "support/ScriptTestSupport.h"

#include "Files/Code/MethodCall.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/DataFileImage.h"

#include <cstring>

namespace {
// Each initialiser appends its own mark, 1 for greet's and 2 for the ender, so the array shows
// which ran and in what order. SetUp resets only the count, so entries at or past it are stale.
int s_initOrder[8];
int s_initCount = 0;
// Both the greet script and its file initialiser write these two, so a test reads whichever ran
// last.
CInstance* s_seenSelf = nullptr;
CInstance* s_seenOther = nullptr;
std::uint32_t s_seenResultKind = 0;
int s_lastLine = 0;
int s_greetSlot = -1;

// Doubles its first argument, or gives -1 without one: 21 becomes 42. It releases the caller's old
// result before writing the new number over it.
RValue& qfl_Script_greet(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv) {
    TestFrame frame("qfl_Script_greet", self);
    s_seenSelf = self;
    s_seenOther = other;
    result.Release();
    result.InitNumber(argc > 0 ? argv[0]->ToReal() * 2 : -1);
    return result;
}

// Throws its argument count when given more than 16.
RValue& qfl_Script_other(CInstance* self, CInstance*, RValue& result, int argc, RValue**) {
    TestFrame frame("qfl_Script_other", self);
    if (argc > 16) {
        RValue count;
        count.InitNumber(argc);
        // The exception carries the count, so the catching test can check that all 20 arguments
        // were counted.
        throw ZDQFLException(count);
    }
    return result;
}

// The file initialiser of greet: binds global.greet to an unbound method value of the script.
RValue& qfl_GlobalScript_greet(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    TestFrame frame("qfl_GlobalScript_greet", self);
    s_initOrder[s_initCount++] = 1;
    s_seenSelf = self;
    s_seenOther = other;
    // Noted before anything writes to result, so it is the state in which the caller handed it
    // over.
    s_seenResultKind = result.Kind();
    RValue method;
    // The null self leaves the method unbound, so a later call runs it with the caller's self.
    RValue_InitMethod(&method, qfl_Script_greet, nullptr);
    GlobalObject_SetVariable(s_greetSlot, ARRAY_INDEX_NONE, &method);
    return result;
}

// A second initialiser that asks for the game to end: the walk stops after it.
RValue& qfl_GlobalScript_ender(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    TestFrame frame("qfl_GlobalScript_ender", self);
    s_initOrder[s_initCount++] = 2;
    g_PendingRoom = kRoomEndGame;
    return result;
}

void bi_throw(RValue&, CInstance*, CInstance*, int, RValue*) {
    RValue v;
    v.InitNumber(7);
    throw ZDQFLException(v);
}

// Reports from inside the call: the line of the newest trace record, or 99 if there is none, and 1
// or 0 for whether a running entry is set.
void bi_trace_line(RValue& result, CInstance*, CInstance*, int, RValue*) {
    s_lastLine = g_StackTraceHead ? g_StackTraceHead->line : 99;
    result.InitNumber(Function_CurrentEntry ? 1 : 0);
}

// The row order is the code index: 0 and 1 are the scripts, 2 and 3 the initialisers. The chunk
// image, the initialiser lists and the death test all use these numbers, so a row inserted or
// added here changes what they mean.
CompiledFunctionRow s_rows[] = {
    {"qfl_Script_greet", reinterpret_cast<void (*)()>(&qfl_Script_greet), nullptr},
    {"qfl_Script_other", reinterpret_cast<void (*)()>(&qfl_Script_other), nullptr},
    {"qfl_GlobalScript_greet", reinterpret_cast<void (*)()>(&qfl_GlobalScript_greet), nullptr},
    {"qfl_GlobalScript_ender", reinterpret_cast<void (*)()>(&qfl_GlobalScript_ender), nullptr},
};
CompiledCodeInfo s_info = {nullptr, 0, 8, 8, 4, nullptr, nullptr, s_rows, nullptr};

using test_support::ScriptChunkImage;
} // namespace

// Gives each test a freshly loaded table of five slots but leaves Script_Prepare to the test,
// because global initialisers have to be set before it.
class ScriptTableTest : public ScriptTest {
protected:
    // A member, since g_DataFile points into its bytes until TearDown clears it.
    std::vector<std::uint8_t> image;
    void SetUp() override {
        ScriptTest::SetUp();
        Code_SetCompiledCode(&s_info);
        s_initCount = 0;
        s_seenSelf = s_seenOther = nullptr;
        s_greetSlot = Variable_FindOrAddSlot(nullptr, "greet");
        g_PendingRoom = kRoomNone;
        // Names and code indices pair up by slot. Code 0 sits in slots 0 and 4 and code 1 in slots
        // 1 and 2, so each look-up has to choose between duplicates; slot 3 has no name and stays
        // empty.
        image = ScriptChunkImage({"qfl_Script_greet", "other", "qfl_Script_other", nullptr, "qfl_Script_greet"},
                                 {0, 1, 1, 0, 0});
        g_DataFile.base = image.data();
        g_DataFile.size = static_cast<std::uint32_t>(image.size());
        // The image serves as both the chunk and the whole data file, so offsets stored in it
        // index the vector directly.
        ASSERT_TRUE(Script_LoadChunk(image.data(), static_cast<std::uint32_t>(image.size()), image.data()));
    }
    void TearDown() override {
        g_DataFile = DataFileImage{};
        g_PendingRoom = kRoomNone;
        ScriptTest::TearDown();
    }
};

TEST_F(ScriptTableTest, ChunkSlotsNamesAndLookups) {
    EXPECT_EQ(Script_Count(), 5);
    EXPECT_EQ(Script_Get(3), nullptr);
    // An id is 100000 plus the slot, so this is the empty slot 3. A plain slot number works too,
    // as the 1 below shows.
    EXPECT_STREQ(Script_GetName(100003), "<undefined>");
    EXPECT_STREQ(Script_GetName(100000), "greet");
    EXPECT_STREQ(Script_GetName(1), "other");
    EXPECT_TRUE(Script_IsValid(2));
    EXPECT_TRUE(Script_IsValid(100002));
    EXPECT_FALSE(Script_IsValid(100003));
    EXPECT_FALSE(Script_IsValid(100005));
    // Both the plain and the prefixed stored names match; the higher slot wins.
    EXPECT_EQ(Script_FindIndexByName("other"), 100002);
    EXPECT_EQ(Script_FindIndexByName("greet"), 100004);
    // An empty slot answers to this name, which is why the result is slot 3's id and not -1.
    EXPECT_EQ(Script_FindIndexByName("Missing Func"), 100003);
    EXPECT_EQ(Script_FindIndexByName("nothing"), -1);
    // This look-up compares the name exactly as stored and returns the bare slot, not an id.
    EXPECT_EQ(Script_FindByName("qfl_Script_other"), 2);
    EXPECT_EQ(Script_FindByName("greet"), -1);
    int ids[5];
    // The empty slot is counted too, so the buffer needs room for every slot.
    EXPECT_EQ(Script_CollectIds(ids), 5);
    EXPECT_EQ(ids[4], 100004);
}

TEST_F(ScriptTableTest, EntriesOutsideTheDataFileLeaveTheirSlotsEmpty) {
    std::vector<std::uint8_t> bad = ScriptChunkImage({"qfl_Script_greet", "qfl_Script_other"}, {0, 1});
    // Slot n's entry offset is at byte 4 + 4 * n. The value is so near the 32-bit limit that
    // adding 0x100 wraps it to 0.
    DataFile_PutU32(&bad[8], 0xFFFFFF00u);                     // slot 1's entry offset
    DataFile_PutU32(&bad[DataFile_U32(&bad[4])], 0x7FFFFFFFu); // slot 0's name offset
    g_DataFile.base = bad.data();
    g_DataFile.size = static_cast<std::uint32_t>(bad.size());
    // Empties the table of the fixture's five slots, so the count below is 2.
    Script_Init();
    ASSERT_TRUE(Script_LoadChunk(bad.data(), static_cast<std::uint32_t>(bad.size()), bad.data()));
    EXPECT_EQ(Script_Count(), 2);
    EXPECT_EQ(Script_Get(0), nullptr); // its name lies outside
    EXPECT_EQ(Script_Get(1), nullptr); // its entry lies outside
}

TEST_F(ScriptTableTest, FunctionLookupIsCachedIncludingMisses) {
    ASSERT_TRUE(Script_Prepare());
    // Slots 0 and 4 share this function and the lower one is returned, whereas the look-up by name
    // prefers the higher.
    EXPECT_EQ(Script_FindByFunction(qfl_Script_greet), Script_Get(0));
    EXPECT_EQ(Script_FindByFunction(qfl_Script_other), Script_Get(1));
    // The function is in the compiled table but no script slot uses it; the repeated call asks
    // again after the miss.
    EXPECT_EQ(Script_FindByFunction(qfl_GlobalScript_greet), nullptr);
    EXPECT_EQ(Script_FindByFunction(qfl_GlobalScript_greet), nullptr);
    EXPECT_EQ(Script_FindByCodeIndex(12), nullptr);
}

TEST_F(ScriptTableTest, CallsByIdReachScriptsAndBuiltins) {
    ASSERT_TRUE(Script_Prepare());
    RValue args[1];
    args[0].InitNumber(21);
    RValue result;
    result.InitUndefined();
    EXPECT_TRUE(Script_Call(100000, nullptr, nullptr, 1, &result, args));
    EXPECT_EQ(result.val, 42);
    EXPECT_FALSE(Script_Call(100003, nullptr, nullptr, 0, &result, args)); // empty slot
    EXPECT_FALSE(Script_Call(100099, nullptr, nullptr, 0, &result, args));
    Function_Add("trace_line", bi_trace_line, 0, false);
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("trace_line", &id));
    StackTraceRecord outer;
    StackTrace_Push(&outer, "qfl_Script_caller", 4);
    EXPECT_TRUE(Script_Call(id, nullptr, nullptr, 0, &result, args));
    EXPECT_EQ(s_lastLine, -1); // the built-in's own record
    EXPECT_EQ(result.val, 1);
    EXPECT_EQ(g_StackTraceHead, &outer);
    EXPECT_EQ(Function_CurrentEntry, nullptr);
    StackTrace_Pop(&outer);
    // The count is the first id past the last built-in.
    EXPECT_FALSE(Script_Call(Function_Count(), nullptr, nullptr, 0, &result, args));
}

TEST_F(ScriptTableTest, CallsThatThrowLeaveNothingBehind) {
    // A script given more than 16 arguments gets a heap array of them; a built-in gets a trace
    // record and becomes the running entry: all of it goes when they throw (the sanitizer build
    // reports a leaked array).
    ASSERT_TRUE(Script_Prepare());
    RValue args[20];
    for (RValue& a : args) a.InitNumber(1);
    RValue result;
    result.InitUndefined();
    try {
        Script_Call(100001, nullptr, nullptr, 20, &result, args);
        ADD_FAILURE() << "the script did not throw";
    } catch (const ZDQFLException& e) {
        EXPECT_EQ(e.Value().val, 20);
    }
    Function_Add("throw_seven", bi_throw, 0, false);
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("throw_seven", &id));
    StackTraceRecord outer;
    StackTrace_Push(&outer, "qfl_Script_caller", 4);
    EXPECT_THROW(Script_Call(id, nullptr, nullptr, 0, &result, args), ZDQFLException);
    EXPECT_EQ(g_StackTraceHead, &outer);
    EXPECT_EQ(Function_CurrentEntry, nullptr);
    StackTrace_Pop(&outer);
}

TEST_F(ScriptTableTest, GlobalInitialisersDefineUnboundMethods) {
    // This is a row of the compiled table, greet's initialiser, and not script slot 2.
    const std::int32_t ids[] = {2};
    Script_SetGlobalInitialisers(ids, 1);
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(s_initCount, 1);
    EXPECT_EQ(s_seenSelf, reinterpret_cast<CInstance*>(g_GlobalObject));
    EXPECT_EQ(s_seenOther, reinterpret_cast<CInstance*>(g_GlobalObject));
    EXPECT_EQ(s_seenResultKind, VALUE_UNDEFINED);
    EXPECT_EQ(g_StackTraceHead, nullptr);
    RValue method;
    method.InitUnset();
    ASSERT_TRUE(GlobalObject_GetVariable(s_greetSlot, ARRAY_INDEX_NONE, &method, false, 0));
    ASSERT_EQ(method.Kind(), VALUE_OBJECT);
    ASSERT_EQ(method.pObject->ObjectKind(), OBJECT_KIND_METHOD);
    auto* ref = static_cast<CScriptRef*>(method.pObject);
    EXPECT_EQ(ref->m_pCompiledFunction, &qfl_Script_greet);
    EXPECT_EQ(ref->m_pScript, Script_Get(0));
    EXPECT_NE(ref->m_boundSelf.Kind(), VALUE_OBJECT);
    // Called from some self, the script sees that self, not the global object.
    ZDObjectBase* caller = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue arg;
    arg.InitNumber(5);
    // Method_Call takes an array of pointers to values, while Script_Call takes the values
    // themselves.
    RValue* argv[1] = {&arg};
    RValue result;
    result.InitUndefined();
    Method_Call(reinterpret_cast<CInstance*>(caller), nullptr, result, 1, method, argv);
    EXPECT_EQ(result.val, 10);
    EXPECT_EQ(s_seenSelf, reinterpret_cast<CInstance*>(caller));
}

TEST_F(ScriptTableTest, TheInitialiserWalkStopsWhenTheGameEnds) {
    // Row 3, the ender, is put first, so greet's initialiser would raise the count to 2 if the
    // walk went on.
    const std::int32_t ids[] = {3, 2};
    Script_SetGlobalInitialisers(ids, 2);
    ASSERT_TRUE(Script_Prepare());
    ASSERT_EQ(s_initCount, 1);
    EXPECT_EQ(s_initOrder[0], 2);
}

TEST_F(ScriptTableTest, ReportsDuringStartUpBecomeScriptExceptionsOnlyOnceLoaded) {
    Runner_MarkMainThread();
    Error_Report("before %d", 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"before 1"});
    // The only step between the two reports, so it is what turns the second into an exception.
    ASSERT_TRUE(Script_Prepare());
    EXPECT_THROW(Error_Report("after %d", 2), ZDQFLException);
}

using ScriptTableDeathTest = ScriptTableTest;

// EXPECT_EXIT runs its block in a child process, so the entry added by the first block is not in
// the table when the second starts.
TEST_F(ScriptTableDeathTest, ACodeIndexPastTheCompiledTableEndsTheLoad) {
    EXPECT_EXIT(
        {
            g_OutputConsole = &quiet;
            Script_AddEntry("qfl_Script_far", 4); // the table has 4 rows
            Script_Prepare();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            const std::int32_t ids[] = {0x7FFF};
            Script_SetGlobalInitialisers(ids, 1);
            Script_Prepare();
        },
        ::testing::ExitedWithCode(1), "");
}
