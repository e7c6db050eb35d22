/*
 * Checks how the shared block passes between processes: an open without the environment variable
 * creates it with defaults, an export sets the variable, and the next open consumes the variable
 * and maps the same memory.
 */
#include "Files/Code/Console.h"
#include "Files/Run/SharedBlock.h"
#include "Host/Process/Env.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedBlock, FreshBlockHoldsTheDefaultsAndAChildInheritsIt) {
    // A variable left in the environment would make the open below inherit a block instead of
    // creating one.
    Host::UnsetEnv(kSharedBlockVariable);
    testing::internal::CaptureStdout();
    Runner_OpenSharedBlock();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(g_SharedBlockUsable);
    EXPECT_TRUE(g_SharedBlockFresh);
    // The second open repoints the global, so the first mapping is kept here for comparison.
    SharedRunnerBlock* parent = g_SharedBlock;
    EXPECT_EQ(parent->width, 640);
    EXPECT_EQ(parent->savedHeight, -1);
    EXPECT_EQ(parent->maxWidth, -1);
    EXPECT_EQ(parent->hasFocus, 1);

    Runner_ExportSharedBlock();
    ASSERT_TRUE(Host::GetEnv(kSharedBlockVariable).has_value());
    // What a child started now does (here the same process maps the same memory again).
    Runner_OpenSharedBlock();
    EXPECT_FALSE(g_SharedBlockFresh);
    EXPECT_FALSE(Host::GetEnv(kSharedBlockVariable).has_value()); // a grandchild gets its own
    ASSERT_NE(g_SharedBlock, parent);
    // The addresses differ but the memory is shared: 3 written through the new mapping is read
    // through the old.
    g_SharedBlock->presentedFrames = 3;
    EXPECT_EQ(parent->presentedFrames, 3);
}

TEST(SharedBlock, AnUnmappableInheritedHandleEndsWithExitCodeOne) {
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const char* text : {"zz", "7FFFFFF0", ""}) {
        // The statement runs in a forked child, so the variable and console flag it sets never
        // reach this process or the next round.
        EXPECT_EXIT(
            {
                g_ConsoleOutputDebugString = true; // the debug console line also goes to stderr
                Host::SetEnv(kSharedBlockVariable, text);
                Runner_OpenSharedBlock();
            },
            testing::ExitedWithCode(1), "Unable to map inherited SharedRunnerBlock \\(error [0-9]+\\)!")
            << text;
    }
}

} // namespace
