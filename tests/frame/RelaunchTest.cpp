// The relaunch decision of the restart loop and the shared runner block.
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Run/Run_Shutdown.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Variable/Variable.h"
#include "Host/Shared/SharedMemory.h"
#include "support/TestSupport.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The shutdown frees what the main thread made.
using ShutdownDispose = test_support::MainThreadTest;

// Runner_Relaunch is driven through global strings: a game to return to or a requested game change
// becomes a new command line plus a raised restart flag, and with neither the flag stays down. The
// fixture empties those strings first, because what one test leaves would decide the next one's
// relaunch. The shared block tests check its field offsets and that a second mapping, in this
// process or in a child, sees the same memory. The last test shows that the shutdown flag hides an
// object's dispose method without removing it.
struct RelaunchFixture : ::testing::Test {
    void SetUp() override {
        g_RestartFlag = false;
        g_CommandLine.exitGame.clear();
        g_GameChangeFile.clear();
        g_GameChangeReturnFile.clear();
        g_CommandLineText.clear();
    }
};

TEST_F(RelaunchFixture, ExitOptionRunsTheReturnGameInTheSameProcess) {
    g_CommandLine.exitGame = "b.win";
    g_GameHeader.projectName = "First";
    Runner_Relaunch();
    EXPECT_TRUE(g_RestartFlag);
    EXPECT_TRUE(g_GameHeader.projectName.empty()); // the next game's save folder is its own
    // The new line carries no -exit, so the game returned to has no further game to go back to.
    EXPECT_EQ(g_CommandLineText, "-game \"b.win\"");
    EXPECT_TRUE(g_CommandLine.exitGame.empty());
    // The next pass without -exit ends the process.
    g_RestartFlag = false;
    Runner_Relaunch();
    EXPECT_FALSE(g_RestartFlag);
}

TEST_F(RelaunchFixture, GameChangeRequestStartsTheRequestedGameWithItsReturn) {
    Runner_RequestGameChange("a.win", "b.win");
    testing::internal::CaptureStdout();
    Runner_Relaunch();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_RestartFlag);
    EXPECT_EQ(g_CommandLineText, "-game \"a.win\" -exit \"b.win\"");
    EXPECT_NE(out.find("-game \"a.win\" -exit \"b.win\""), std::string::npos);
    // The request is used up by the relaunch, otherwise the next pass would start the same game
    // again.
    EXPECT_FALSE(Runner_GameChangeRequested());
}

TEST_F(RelaunchFixture, CommandLineThatDoesNotFitEndsInsteadOfRelaunching) {
    // The two names and the 17 characters of options, quotes and spaces make 8197 characters, too
    // many for the command line.
    g_GameChangeFile = std::string(4090, 'a');
    g_GameChangeReturnFile = std::string(4090, 'b');
    testing::internal::CaptureStdout();
    Runner_Relaunch();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(g_RestartFlag);
    // A request that could not be carried out is dropped as well.
    EXPECT_FALSE(Runner_GameChangeRequested());
    std::string line;
    // A null return game leaves out the -exit part, so the line is the name plus the 8 characters
    // of -game, a space and two quotes: 4093 in all, which still fits.
    EXPECT_TRUE(Runner_BuildRelaunchCommandLine(std::string(4085, 'a').c_str(), nullptr, &line));
    EXPECT_EQ(line.size(), 4085u + 8u);
}

TEST(SharedBlock, LayoutAndDefaults) {
    const SharedRunnerBlock b = SharedRunnerBlock_Default();
    // Two processes can map this block, so they must agree on where each field lies; moving a
    // field breaks that agreement.
    EXPECT_EQ(offsetof(SharedRunnerBlock, minWidth), 48u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, hasFocus), 64u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, windowHandle), 72u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, presentedFrames), 88u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, placement), 92u);
    EXPECT_EQ(b.width, 640);
    EXPECT_EQ(b.savedHeight, -1);
    EXPECT_EQ(b.maxHeight, -1);
    EXPECT_EQ(b.hasFocus, 1);
}

TEST(SharedBlock, AnInheritedHandleMapsTheSameBlock) {
    Host::SharedMemory a, b;
    int stage = 0;
    unsigned error = 0;
    ASSERT_TRUE(Host::SharedMemory_Create(sizeof(SharedRunnerBlock), &a, &stage, &error));
    // Written through the first mapping and read through the second, so a mapping that merely
    // copied the block would fail.
    static_cast<SharedRunnerBlock*>(a.data)->width = 1234;
    ASSERT_TRUE(Host::SharedMemory_OpenInherited(a.handle, sizeof(SharedRunnerBlock), &b, &error));
    EXPECT_EQ(static_cast<SharedRunnerBlock*>(b.data)->width, 1234);
    Host::SharedMemory_Close(&a);
}

TEST(SharedBlockDeathTest, UnmappableInheritedHandleEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv(kRunnerBlockEnvName, "ZZ-not-a-handle", 1);
            Runner_OpenSharedBlock();
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(SharedBlockDeathTest, ChildInheritsTheBlockAndTheVariableIsGone) {
    // In this style the child starts the test program anew and runs this test from its beginning
    // up to the EXPECT_EXIT, so the setup below runs in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent's side: a block with a window size, inheritable, named in the variable.
    Host::SharedMemory parent;
    int stage = 0;
    unsigned error = 0;
    ASSERT_TRUE(Host::SharedMemory_Create(sizeof(SharedRunnerBlock), &parent, &stage, &error));
    // 777 differs from the default width of 640, so a child that fell back to a fresh block would
    // be noticed.
    static_cast<SharedRunnerBlock*>(parent.data)->width = 777;
    ASSERT_TRUE(Host::SharedMemory_SetInheritable(parent, true));
    char text[32];
    // The handle travels as hexadecimal digits without a prefix; 32 characters hold the 16 digits
    // of a 64-bit value and the terminator.
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(parent.handle));
    setenv(kRunnerBlockEnvName, text, 1);
    // The child runner (a new process that inherits the descriptor and the environment).
    EXPECT_EXIT(
        {
            Runner_OpenSharedBlock();
            const bool ok = !g_RunnerBlockFresh && g_RunnerBlockUsable && g_RunnerBlock->width == 777 &&
                            !std::getenv(kRunnerBlockEnvName);
            std::exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    // The child removes the variable from its own environment only, so this process has to remove
    // it too.
    unsetenv(kRunnerBlockEnvName);
    Host::SharedMemory_Close(&parent);
}

TEST_F(ShutdownDispose, NoDisposeMethodIsFoundWhileTheRunnerShutsDown) {
    // The registry and scripts a dispose method calls are freed before the shutdown's collections.
    const bool running = g_Running;
    const std::int32_t savedSlot = g_GCDisposeSlot;
    g_Running = true;
    g_GCDisposeSlot = Variable_FindOrAddSlot(nullptr, "@@Dispose@@");
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    // The method is never called here; the test only asks whether it is found.
    object->SetSlotObject(g_GCDisposeSlot, new CScriptRef(0, VALUE_UNSET), 0);
    EXPECT_NE(object->GetDisposeMethod(), nullptr);
    g_RunnerShuttingDown = true;
    EXPECT_EQ(object->GetDisposeMethod(), nullptr);
    g_RunnerShuttingDown = false;
    // Found again once the flag is down, which shows that the slot kept its reference all along.
    EXPECT_NE(object->GetDisposeMethod(), nullptr);
    g_GCDisposeSlot = savedSlot;
    g_Running = running;
}

} // namespace
