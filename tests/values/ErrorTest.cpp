// Error reports, warnings, fatal interpreter errors and the end of an uncaught exception.
#include "ValueTestSupport.h"
#include "support/TestSupport.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Exception.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/StackTrace.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstdio>
#include <string>

namespace {
// Checks what an error, a warning or an uncaught exception prints, which flags it leaves behind
// and how the process ends. Reports that return are read from the fixture's console. Those that
// end the process run inside EXPECT_EXIT, in a child process whose stderr and exit code are
// matched; this console writes to stderr so that the pattern can see the output. Changes to
// globals inside such a block stay in the child, while the other tests have to put back the flags
// and hooks they set.
test_support::TestConsole s_errorTestStderr(test_support::TestConsole::Mode::Stderr);

RValue& ErrorTest_ReturnsThree(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result = 3.0;
    return result;
}
// Writes undefined explicitly, so that a value already in result cannot be mistaken for the
// handler's answer.
RValue& ErrorTest_ReturnsNothing(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result = RValue(Undef());
    return result;
}
// A handler that raises an error of its own (as a script that fails inside it does).
RValue& ErrorTest_Throws(CInstance*, CInstance*, RValue& result, int, RValue**) {
    throw ZDQFLException(Num(99));
    return result;
}
// Wraps a native function in a script reference and that in an object value, the form in which a
// handler is stored and called.
RValue ErrorTest_Method(CompiledScript function) {
    auto* ref = new CScriptRef(0, VALUE_UNSET);
    ref->m_pCompiledFunction = function;
    RValue v;
    v.InitObject(ref);
    return v;
}
// True once method values can be called through Method_Call.
bool ErrorTest_MethodCallsRun() {
    RValue m = ErrorTest_Method(ErrorTest_ReturnsThree);
    // Starts at 0, so a 3 afterwards can only come from the called function.
    RValue r = Num(0);
    Method_Call(nullptr, nullptr, r, 0, m, nullptr);
    return r.Kind() == VALUE_REAL && r.val == 3;
}
} // namespace

TEST_F(ValueTest, SuppressedReportsOnlyRaiseTheFlag) {
    g_ErrorSuppress = true;
    Error_Report("hidden %d", 1);
    Error_ReportText("hidden too");
    // While reports are suppressed this flag is their only trace. It stays set until someone
    // clears it, and the later check shows that a report that is displayed does not set it.
    EXPECT_TRUE(g_ErrorRaised);
    EXPECT_TRUE(console.text.empty());
    g_ErrorSuppress = false;
    g_ErrorRaised = false;
    Error_Report("shown %d", 2);
    EXPECT_EQ(OneError(), "shown 2");
    EXPECT_FALSE(g_ErrorRaised);
    // The text must not go through formatting: "% a" would be read as a conversion and fetch an
    // argument that was never passed.
    Error_ReportText("100% as it stands");
    EXPECT_EQ(OneError(), "100% as it stands");
}

TEST_F(ValueTest, LongMessagesAreCut) {
    std::string longText(3000, 'x');
    Error_Report("%s", longText.c_str());
    // The limit applies to the finished text, not the format string: 1023 characters and the
    // terminating zero make 1024 bytes.
    EXPECT_EQ(OneError().size(), 1023u);
    Error_ReportText(longText.c_str());
    EXPECT_EQ(OneError().size(), 1023u);
}

TEST_F(ValueTest, WarningsCarryTheScriptPosition) {
    Warning_Report("first %s", "one");
    EXPECT_EQ(console.text, "Warning! - <unknown>(0) : first one\n");
    console.text.clear();
    StackTraceRecord record;
    // The position is pushed as 11 and printed as 12, one higher. The record is a local, so it has
    // to be popped before the test returns.
    StackTrace_Push(&record, "qfl_Script_sc_test", 11);
    Warning_Report("second");
    StackTrace_Pop(&record);
    EXPECT_EQ(console.text, "Warning! - qfl_Script_sc_test(12) : second\n");
    console.text.clear();

    g_WarningsAsErrors = true;
    // With the flag set the warning takes the error route: the text arrives without the "Warning!"
    // prefix and position, and the call returns 0.
    EXPECT_EQ(Warning_Report("now an error %d", 5), 0);
    g_WarningsAsErrors = false;
    EXPECT_EQ(OneError(), "now an error 5");
}

TEST_F(ValueTest, SuppressedFatalErrorsReturn) {
    g_ErrorSuppress = true;
    // Getting past this call is part of the test, since without suppression it ends the process,
    // as the death test below expects.
    VM_Fatal(nullptr, "stop %d", 1);
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_ErrorRaised);
    EXPECT_TRUE(console.text.empty());
}

using ErrorDeathTest = ValueTest;

TEST_F(ErrorDeathTest, FatalErrorsEndTheProcessWithMinusOne) {
    // An exit code of -1 reaches the parent as its low 8 bits, 255. The ^ and $ anchors make the
    // pattern cover the whole output, so an extra line would fail.
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            VM_Fatal(nullptr, "bad opcode %d", 7);
        },
        ::testing::ExitedWithCode(255),
        "^ERROR!!! :: ERROR in action number 1\nof <undefined> for object <undefined>:\nbad opcode 7\n\n$");
}

TEST_F(ErrorDeathTest, UncaughtValueIsShownAndExitsWithOne) {
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            Exception_ReportUnhandled(Num(42));
        },
        ::testing::ExitedWithCode(1), "^ERROR!!! :: 42\n\n$");
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            Exception_ReportUnhandled(Num(2.5));
        },
        ::testing::ExitedWithCode(1), "^ERROR!!! :: 2.5\n\n$");
}

TEST_F(ErrorDeathTest, UncaughtValueRunsTheShutdownEvenWhenItThrows) {
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            g_ErrorDisplayHooks.shutdown = [] {
                std::fputs("shut down\n", stderr);
                // Throws a plain int, so catching only the script exception type would not be
                // enough to reach exit code 1.
                throw 7;
            };
            Exception_ReportUnhandled(Num(42));
        },
        ::testing::ExitedWithCode(1), "^ERROR!!! :: 42\n\nshut down\n$");
    // An exception left unhandled inside the shutdown is reported, and the shutdown not rerun.
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            g_ErrorDisplayHooks.shutdown = [] {
                std::fputs("shut down\n", stderr);
                // A shutdown that was run again for this nested report would call itself without
                // end; the pattern therefore allows "shut down" just once.
                Exception_ReportUnhandled(Num(5));
            };
            Exception_ReportUnhandled(Num(42));
        },
        ::testing::ExitedWithCode(1), "^ERROR!!! :: 42\n\nshut down\nERROR!!! :: 5\n\n$");
}

TEST_F(ErrorDeathTest, UncaughtRuntimeErrorShowsTheFramedLongMessage) {
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            ZDObjectBase* e = ZDObjectBase_New(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
            e->m_pClassName = "ZDQFLException";
            RValue text;
            text.InitUndefined();
            text.SetString("something broke\n");
            e->SetMemberValue("longMessage", &text, 0);
            RValue stack;
            stack.InitUndefined();
            stack.ArrayElementForWrite(0)->SetString("qfl_Script_a (line 3)");
            stack.ArrayElementForWrite(1)->SetString("qfl_Script_b");
            e->SetMemberValue("stacktrace", &stack, 0);
            RValue v;
            v.InitObject(e);
            Exception_ReportUnhandled(v);
        },
        ::testing::ExitedWithCode(1),
        "^ERROR!!! :: #{92}\nsomething broke\n#{92}\nqfl_Script_a \\(line 3\\)\nqfl_Script_b\n\n$");
}

TEST_F(ErrorDeathTest, HandlerResultIsTheExitCode) {
    if (!ErrorTest_MethodCallsRun()) GTEST_SKIP() << "method values cannot be called yet";
    // The empty pattern shows that a handler replaces the display: 42 is not printed, and the
    // returned 3.0 becomes exit code 3.
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            g_UnhandledExceptionHandler = ErrorTest_Method(ErrorTest_ReturnsThree);
            Exception_ReportUnhandled(Num(42));
        },
        ::testing::ExitedWithCode(3), "^$");
    // A handler that returns nothing: undefined read as an integer is 0, and not reported.
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            g_UnhandledExceptionHandler = ErrorTest_Method(ErrorTest_ReturnsNothing);
            Exception_ReportUnhandled(Num(42));
        },
        ::testing::ExitedWithCode(0), "^$");
}

// A handler that raises an error: nothing is left to catch it, so the handler's exception is shown
// as one without a handler is, and the process still ends (with 1) instead of aborting.
TEST_F(ErrorDeathTest, AHandlerThatRaisesAnErrorStillEndsTheProcessWithOne) {
    if (!ErrorTest_MethodCallsRun()) GTEST_SKIP() << "method values cannot be called yet";
    EXPECT_EXIT(
        {
            g_OutputConsole = &s_errorTestStderr;
            g_UnhandledExceptionHandler = ErrorTest_Method(ErrorTest_Throws);
            Exception_ReportUnhandled(Num(42));
        },
        ::testing::ExitedWithCode(1), "^ERROR!!! :: 99\n\n$");
}

namespace {
// Static members serve as the hooks' state, so they outlive a test and have to be set back by the
// one that uses them.
struct ErrorTestRunner {
    static inline int quits = 0;
    static inline bool fatal = false;
    static bool ErrorsFatal() { return fatal; }
    static void Quit() { ++quits; }
};
} // namespace

TEST_F(ValueTest, ShownErrorsLogTheLongTextAndAnAbortQuitsTheGameOnce) {
    const ErrorDisplayHooks saved = g_ErrorDisplayHooks;
    // With no hooks the error is printed in its long form and nothing quits.
    g_ErrorDisplayHooks = {};
    Error_Report("first %d", 1);
    EXPECT_EQ(console.text,
              "ERROR!!! :: ERROR in action number 1\nof <undefined> for object <undefined>:\nfirst 1\n\n");
    EXPECT_TRUE(Error_Occurred());
    ASSERT_EQ(Error_LastText().Kind(), VALUE_STRING);
    // The stored text ends in one newline; the console adds a second.
    EXPECT_STREQ(Error_LastText().GetStringOrEmpty(),
                 "ERROR in action number 1\nof <undefined> for object <undefined>:\nfirst 1\n");
    console.text.clear();

    // With a game to quit, the first aborting error ends it and later ones are not shown.
    ErrorTestRunner::quits = 0;
    g_ErrorDisplayHooks.quitGame = ErrorTestRunner::Quit;
    Error_DisplayText("shown", true);
    // The first abort has set the quitting state, so this error and the next are dropped
    // completely: one line printed, one quit, and the last text still "shown".
    Error_DisplayText("after the quit", true);
    Error_Report("also after the quit");
    EXPECT_EQ(console.text, "ERROR!!! :: shown\n");
    EXPECT_EQ(ErrorTestRunner::quits, 1);
    EXPECT_STREQ(Error_LastText().GetStringOrEmpty(), "shown");
    console.text.clear();

    // A relaunch clears the flag; without abort nothing quits unless errors are fatal.
    ErrorDisplay_ClearQuitting();
    Error_DisplayText("recoverable", false);
    EXPECT_EQ(ErrorTestRunner::quits, 1);
    ErrorTestRunner::fatal = true;
    // This hook is asked even when the caller passes false for abort, so the same kind of call now
    // quits and the count goes from 1 to 2.
    g_ErrorDisplayHooks.errorsFatal = ErrorTestRunner::ErrorsFatal;
    Error_DisplayText("fatal by option", false);
    EXPECT_EQ(ErrorTestRunner::quits, 2);
    EXPECT_EQ(console.text, "ERROR!!! :: recoverable\nERROR!!! :: fatal by option\n");
    ErrorTestRunner::fatal = false;
    // The fatal error set the quitting state again; left in place, it would silence the errors of
    // later tests.
    ErrorDisplay_ClearQuitting();
    g_ErrorDisplayHooks = saved;
}
