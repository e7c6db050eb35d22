// Script exceptions: runtime errors raised as ZDQFLException on the main thread of a loaded game,
// caught by compiled try blocks across compiled calls and built-ins; throw of any value; the
// unhandled-exception handler; uncaught exceptions ending the process.
#include "support/ScriptTestSupport.h"
#include "support/TestSupport.h"

#include "Files/Code/Intrinsics.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ScriptRef.h"

#include <thread>

namespace {
int s_failId = -1;
bool s_finallyRan = false;
const char* s_headInCatch = nullptr;
ZDObjectBase* s_ownerInCatch = nullptr;
const char* s_entryInCatch = "unset";

// A built-in that fails with a report.
void bi_fail(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Error_Report("broken argument %d", argc > 0 ? args[0].ToInt32() : -1);
    result.InitNumber(-1); // not reached on a loaded game's main thread
}

// inner(x): line 2 calls the failing built-in.
RValue& qfl_Script_inner(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv) {
    TestFrame frame("qfl_Script_inner", self);
    frame.At(2);
    RValue r;
    r.InitUndefined();
    Builtin_Call(self, other, r, argc, s_failId, argv);
    result.Release();
    result = r;
    r.Release();
    return result;
}

// outer(): try { inner(7) } catch (e) { return e } finally { ... }, the call on line 5.
RValue& qfl_Script_outer(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    TestFrame frame("qfl_Script_outer", self);
    s_finallyRan = false;
    try {
        frame.At(5);
        RValue arg;
        arg.InitNumber(7);
        RValue* argv[1] = {&arg};
        RValue r;
        r.InitUndefined();
        qfl_Script_inner(self, other, r, 1, argv);
        r.Release();
    } catch (const ZDQFLException& e) {
        s_headInCatch = g_StackTraceHead ? g_StackTraceHead->name : nullptr;
        s_ownerInCatch = Array_GetCurrentOwner();
        s_entryInCatch = Function_CurrentEntry ? Function_CurrentEntry->name : nullptr;
        result = e.Value();
    }
    s_finallyRan = true;
    return result;
}

RValue& qfl_Script_thrower(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    TestFrame frame("qfl_Script_thrower", self);
    Exception_Raise(argc > 0 ? *argv[0] : result);
}

RValue& qfl_Script_handler_returns_three(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result.Release();
    result.InitNumber(3);
    return result;
}
RValue& qfl_Script_handler_returns_text_four(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result.Release();
    result.SetString("4");
    return result;
}
RValue& qfl_Script_handler_returns_undefined(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result.Release();
    result.InitUndefined();
    return result;
}
} // namespace

class ExceptionTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Function_Add("bi_fail", bi_fail, -1, false);
        ASSERT_TRUE(Function_FindIdByName("bi_fail", &s_failId));
    }
};

TEST_F(ExceptionTest, ARuntimeErrorIsCaughtAcrossCompiledCallsAndBuiltins) {
    EnterLoadedGame();
    ZDObjectBase* self = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ZDObjectBase* owner = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Array_SetCurrentOwner(owner);
    StackTraceRecord bottom;
    StackTrace_Push(&bottom, "qfl_Object_ob_main_Step_0", 1);
    RValue caught;
    caught.InitUndefined();
    qfl_Script_outer(reinterpret_cast<CInstance*>(self), nullptr, caught, 0, nullptr);
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(s_finallyRan);
    ASSERT_TRUE(Exception_IsExceptionStruct(caught));
    EXPECT_EQ(MemberText(caught, "message"), "broken argument 7");
    EXPECT_EQ(MemberText(caught, "script"), "qfl_Script_inner");
    EXPECT_EQ(MemberText(caught, "longMessage"),
              "ERROR in action number 1\nof <undefined> for object <undefined>:\nbroken argument 7\n");
    EXPECT_EQ(StackLines(caught), (std::vector<std::string>{"qfl_Script_inner (line 2)", "qfl_Script_outer (line 5)",
                                                            "qfl_Object_ob_main_Step_0 (line 1)"}));
    RValue line;
    line.InitUnset();
    ASSERT_TRUE(ValueHook_GetMember(caught.pObject, "line", line));
    EXPECT_EQ(line.Kind(), VALUE_REAL);
    EXPECT_EQ(line.val, 0);
    // Unwinding put back the outer frame's record, its array owner and the running built-in.
    EXPECT_STREQ(s_headInCatch, "qfl_Script_outer");
    EXPECT_EQ(s_ownerInCatch, self);
    EXPECT_EQ(s_entryInCatch, nullptr);
    EXPECT_EQ(g_StackTraceHead, &bottom);
    EXPECT_EQ(Array_GetCurrentOwner(), owner);
    StackTrace_Pop(&bottom);
    Array_SetCurrentOwner(nullptr);
    caught.Release();
}

TEST_F(ExceptionTest, ReportsAreShownWhenNotOnALoadedGamesMainThread) {
    // Loaded, but another thread: shown, and the caller goes on.
    EnterLoadedGame();
    std::thread worker([] { Error_Report("from a worker %d", 1); });
    worker.join();
    EXPECT_EQ(Errors(), std::vector<std::string>{"from a worker 1"});
    // Suppressed: only the flag.
    g_ErrorSuppress = true;
    EXPECT_NO_THROW(Error_Report("hidden"));
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorSuppress = false;
    // Main thread, no game loaded.
    Error_SetGameLoaded(false);
    EXPECT_NO_THROW(Error_Report("early %d", 2));
    EXPECT_EQ(Errors(), std::vector<std::string>{"early 2"});
}

TEST_F(ExceptionTest, ThrowCarriesAnyValue) {
    EnterLoadedGame();
    RValue values[4];
    values[0].InitNumber(42);
    values[1].InitUndefined();
    values[1].SetString("thrown text");
    values[2].InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    values[3].InitUndefined();
    for (RValue& v : values) {
        RValue* argv[1] = {&v};
        RValue result;
        result.InitUndefined();
        try {
            qfl_Script_thrower(nullptr, nullptr, result, 1, argv);
            ADD_FAILURE() << "nothing thrown";
        } catch (const ZDQFLException& e) {
            EXPECT_EQ(e.Value().Kind(), v.Kind());
            EXPECT_TRUE(e.Value() == v);
        }
        EXPECT_EQ(g_StackTraceHead, nullptr);
    }
    // The exception holds its own reference: the text outlives the thrower's copy.
    try {
        RValue local;
        local.InitUndefined();
        local.SetString("only in the exception");
        ZDQFLException e(local);
        local.Release();
        throw e;
    } catch (const ZDQFLException& e) {
        EXPECT_STREQ(e.Value().GetStringOrEmpty(), "only in the exception");
    }
    values[1].Release();
}

TEST_F(ExceptionTest, TheHandlerSearchWithoutByteCodeHandlers) {
    EnterLoadedGame();
    // An exception struct travels on natively.
    char* lines[1] = {MemoryManager_StrDup("qfl_Script_a")};
    RValue exception;
    ZDQFLException_Create(&exception, "m", "long m", "qfl_Script_a", 3, lines, 1);
    EXPECT_EQ(lines[0], nullptr); // taken over
    try {
        Exception_Throw(exception);
        ADD_FAILURE();
    } catch (const ZDQFLException& e) {
        EXPECT_EQ(e.Value().pObject, exception.pObject);
    }
    EXPECT_TRUE(PendingException.pending);
    F_FinishCatch(exception, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(PendingException.pending);
    // Any other value becomes a report, raised again as an exception struct.
    RValue number;
    number.InitNumber(42);
    try {
        Exception_Throw(number);
        ADD_FAILURE();
    } catch (const ZDQFLException& e) {
        EXPECT_EQ(MemberText(e.Value(), "message"), "Unable to find a handler for exception 42\n");
    }
    // The intrinsic form of throw, with a counted value (the sanitizer build checks nothing leaks).
    RValue text0;
    text0.InitUndefined();
    text0.SetString("thrown text");
    try {
        F_Throw(number, nullptr, nullptr, 1, &text0);
        ADD_FAILURE();
    } catch (const ZDQFLException& e) {
        EXPECT_EQ(MemberText(e.Value(), "message"), "Unable to find a handler for exception thrown text\n");
    }
    text0.Release();
    // A value with a call stack reports both.
    ZDObjectBase* error = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue text;
    text.InitUndefined();
    text.SetString("at line 9");
    error->SetMemberValue("callstack", &text, 0);
    text.Release();
    RValue errorValue;
    errorValue.InitObject(error);
    try {
        Exception_Throw(errorValue);
        ADD_FAILURE();
    } catch (const ZDQFLException& e) {
        const std::string message = MemberText(e.Value(), "message");
        EXPECT_EQ(message.rfind("Unable to find a handler for exception ", 0), 0u) << message;
        EXPECT_NE(message.find("\nat line 9\n"), std::string::npos) << message;
    }
}

// A value no handler takes is reported by its string form; one without a string form (a reference
// error has no prototype, so no toString) is reported all the same, by its value text.
TEST_F(ExceptionTest, AnUnhandledValueIsReportedByItsStringForm) {
    EnterLoadedGame();
    RValue big, array;
    big.InitInt64(9007199254740993LL); // not a double: its text keeps the last digit
    array.InitUnset();
    array.kind = VALUE_ARRAY;
    array.pArray = Array_Create();
    const struct {
        const char* what;
        const RValue* value;
        const char* message;
    } cases[] = {
        {"int64", &big, "Unable to find a handler for exception 9007199254740993\n"},
        {"array", &array, "Unable to find a handler for exception [[unknown]]\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::string message = "<not thrown>";
        try {
            Exception_Throw(*k.value);
        } catch (const ZDQFLException& e) {
            message = MemberText(e.Value(), "message");
        }
        EXPECT_EQ(message, k.message);
    }
    std::string message = "<not thrown>";
    try {
        Exception_ThrowReferenceError("no such thing");
    } catch (const ZDQFLException& e) {
        message = MemberText(e.Value(), "message");
    }
    // Its value text is empty, and so is its call stack; what matters is that it is reported.
    EXPECT_EQ(message, "Unable to find a handler for exception \n\n");
    array.Release();
    PendingException.pending = false;
}

TEST_F(ExceptionTest, UnhandledHandlerStoresMethodValuesAndPinsThem) {
    Intrinsics_Register();
    int handlerId = -1;
    ASSERT_TRUE(Function_FindIdByName("exception_unhandled_handler", &handlerId));
    EXPECT_EQ(g_FunctionTable[handlerId].function, &F_ExceptionUnhandledHandler);
    static CompiledFunctionRow rows[] = {
        {"qfl_Script_handler", reinterpret_cast<void (*)()>(&qfl_Script_handler_returns_three), nullptr}};
    static CompiledCodeInfo info = {nullptr, 0, 8, 8, 1, nullptr, nullptr, rows, nullptr};
    Code_SetCompiledCode(&info);
    Script_AddEntry("qfl_Script_handler", 0);
    RValue result, arg;
    result.InitUndefined();
    // A function id is kept as a method value (never the bare number) and its object pinned.
    arg.InitNumber(100000);
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    ASSERT_EQ(g_UnhandledExceptionHandler.Kind(), VALUE_OBJECT);
    ZDObjectBase* first = g_UnhandledExceptionHandler.pObject;
    EXPECT_EQ(first->ObjectKind(), OBJECT_KIND_METHOD);
    EXPECT_TRUE(GC_IsPinned(first));
    // A method value replaces it: the previous one comes back and is unpinned.
    RValue method;
    RValue_InitMethod(&method, qfl_Script_handler_returns_three, nullptr);
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &method);
    EXPECT_EQ(result.Kind(), VALUE_OBJECT);
    EXPECT_EQ(result.pObject, first);
    EXPECT_FALSE(GC_IsPinned(first));
    EXPECT_TRUE(GC_IsPinned(method.pObject));
    // Bad arguments are reported; undefined clears the handler.
    arg.InitNumber(500000);
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &arg);
    arg.InitUndefined();
    arg.SetString("not callable");
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &arg);
    arg.Release();
    // A kind the callable test does not know is reported as such first.
    arg.InitUnset();
    arg.kind = VALUE_ARRAY;
    arg.pArray = Array_Create();
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &arg);
    arg.Release();
    EXPECT_EQ(Errors(), (std::vector<std::string>{"attempting to call invalid function with script index 500000",
                                                  "argument needs to be callable", "unhandled type for JS_IsCallable 2",
                                                  "argument needs to be callable"}));
    arg.InitUndefined();
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(g_UnhandledExceptionHandler.Kind(), VALUE_UNDEFINED);
    result.Release();
}

// On a loaded game the report of a bad handler is raised as a script exception; the argument is
// stored all the same.
TEST_F(ExceptionTest, ABadHandlerIsStoredBeforeItsReportIsRaised) {
    EnterLoadedGame();
    RValue arg, result;
    arg.InitUndefined();
    result.InitUndefined();
    arg.SetString("not callable");
    EXPECT_THROW(F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &arg), ZDQFLException);
    EXPECT_STREQ(g_UnhandledExceptionHandler.GetStringOrEmpty(), "not callable");
    arg.Release();
    result.Release();
    g_UnhandledExceptionHandler.Release();
    g_UnhandledExceptionHandler.InitUndefined();
}

using ExceptionDeathTest = ExceptionTest;

namespace {
test_support::TestConsole s_stderr(test_support::TestConsole::Mode::Stderr);

// What the runner's dispatch points do with an exception that nothing caught.
void RunAsDispatchPoint(CompiledScript script) {
    RValue result;
    result.InitUndefined();
    try {
        script(nullptr, nullptr, result, 0, nullptr);
    } catch (const ZDQFLException& e) {
        Exception_ReportUnhandled(e.Value());
    }
    std::exit(0);
}

RValue& qfl_Script_uncaught(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    TestFrame frame("qfl_Script_uncaught", self, 3);
    RValue arg;
    arg.InitNumber(9);
    RValue* argv[1] = {&arg};
    return qfl_Script_inner(self, other, result, 1, argv);
}
void InstallHandler(CompiledScript handler) {
    RValue method;
    RValue previous;
    previous.InitUndefined();
    RValue_InitMethod(&method, handler, nullptr);
    F_ExceptionUnhandledHandler(previous, nullptr, nullptr, 1, &method);
}
RValue& qfl_Script_throws_42(CInstance* self, CInstance*, RValue&, int, RValue**) {
    TestFrame frame("qfl_Script_throws_42", self);
    RValue v;
    v.InitNumber(42);
    Exception_Raise(v);
}
} // namespace

TEST_F(ExceptionDeathTest, AnUncaughtRuntimeErrorShowsTheFramedReportAndExitsWithOne) {
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_stderr;
            EnterLoadedGame();
            RunAsDispatchPoint(qfl_Script_uncaught);
        },
        ::testing::ExitedWithCode(1),
        "^ERROR!!! :: #{92}\nERROR in action number 1\nof <undefined> for object <undefined>:\nbroken argument "
        "9\n#{92}\nqfl_Script_inner \\(line 2\\)\nqfl_Script_uncaught \\(line 3\\)\n\n$");
}

TEST_F(ExceptionDeathTest, AnUncaughtThrownNumberShowsItsText) {
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_stderr;
            EnterLoadedGame();
            RunAsDispatchPoint(qfl_Script_throws_42);
        },
        ::testing::ExitedWithCode(1), "^ERROR!!! :: 42\n\n$");
}

RValue& qfl_Script_throws_big(CInstance* self, CInstance*, RValue&, int, RValue**) {
    TestFrame frame("qfl_Script_throws_big", self);
    RValue v;
    v.InitInt64(9007199254740993LL);
    Exception_Raise(v);
}

// Any value but an exception struct is shown by its string form: an int64 keeps every digit.
TEST_F(ExceptionDeathTest, AnUncaughtThrownInt64ShowsItsStringForm) {
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_stderr;
            EnterLoadedGame();
            RunAsDispatchPoint(qfl_Script_throws_big);
        },
        ::testing::ExitedWithCode(1), "^ERROR!!! :: 9007199254740993\n\n$");
}

TEST_F(ExceptionDeathTest, TheUnhandledHandlersResultReadAsAnIntegerIsTheExitCode) {
    const struct {
        CompiledScript handler;
        int exitCode;
    } cases[] = {
        {qfl_Script_handler_returns_three, 3},
        {qfl_Script_handler_returns_text_four, 4},
        {qfl_Script_handler_returns_undefined, 0}, // the failed conversion is not reported
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                g_OutputConsole = &s_stderr;
                EnterLoadedGame();
                InstallHandler(c.handler);
                RunAsDispatchPoint(qfl_Script_uncaught);
            },
            ::testing::ExitedWithCode(c.exitCode), "^$")
            << "exit code " << c.exitCode;
    }
}
