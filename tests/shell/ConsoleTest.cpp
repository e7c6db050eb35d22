/*
 * Tests the console objects through what they leave in captured standard output, standard error
 * and log files. The fixture puts the global settings back around each of its tests, so a test
 * sets only what it needs, either directly or through the command line parser. The last two tests
 * need no globals: they check the growing error stream console and the buffer growth rule.
 */
#include "Files/Code/Console.h"
#include "Files/Runner/CommandLine.h"
#include "support/ShellTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Consoles : public testing::Test {
protected:
    void SetUp() override {
        g_CommandLine = CommandLineSettings{};
        g_CoreSettings = CoreSettings{};
        g_ConsoleOutputDebugString = false;
        g_ConsoleOutputCallback = nullptr;
        // The start-up log has a switch of its own besides the settings; parsing -debugoutput
        // turns it on again.
        Console_DisableStartupLog();
    }
    // The same reset runs afterwards, so no path or callback from here reaches other tests of the
    // program.
    void TearDown() override { SetUp(); }
    // Call this before the test's own CaptureStdout: googletest allows one capture of a stream at
    // a time.
    void ParseQuiet(const std::string& line) {
        testing::internal::CaptureStdout();
        Runner_ParseCommandLine(line.c_str());
        testing::internal::GetCapturedStdout();
    }
    ShellTempFolder m_dir;
};

TEST_F(Consoles, StandardOutputFoldsLineBreakPairsTheLogFileKeepsThem) {
    g_CoreSettings.outputFile = m_dir / "out.log";
    testing::internal::CaptureStdout();
    g_OutputConsole->Output("a\r\nb\n");
    // Both "\r\n" and "\n\r" count as a pair. In "\r\r\n" the first "\r" has no partner and stays,
    // giving "\r\n".
    g_OutputConsole->Output("c\n\rd\r\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb\nc\nd\r\n");
    EXPECT_EQ(m_dir.Read("out.log"), "a\r\nb\nc\n\rd\r\r\n");
}

TEST_F(Consoles, EachConsoleAppendsOnlyToItsOwnFile) {
    m_dir.Write("out.log", "earlier\n");
    ParseQuiet("-output \"" + (m_dir / "out.log") + "\" -debugoutput \"" + (m_dir / "debug.log") + "\"");
    testing::internal::CaptureStdout();
    g_OutputConsole->Output("to output %d\n", 1);
    g_DebugConsole->Output("to debug %d\n", 2);
    g_StartupLogConsole->Output("start-up %d\n", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to output 1\nto debug 2\nstart-up 3\n");
    EXPECT_EQ(m_dir.Read("out.log"), "earlier\nto output 1\n");
    EXPECT_EQ(m_dir.Read("debug.log"), "to debug 2\nstart-up 3\n");
}

TEST_F(Consoles, StartupLogIsSilentWithoutDebugOutput) {
    g_CoreSettings.outputFile = m_dir / "out.log";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Even with debug string output on and an output file set, the start-up log stays silent;
    // neither takes the place of -debugoutput.
    g_ConsoleOutputDebugString = true;
    g_StartupLogConsole->Output("Create Window\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(m_dir.Exists("out.log"));
}

TEST_F(Consoles, LinesPassOnInOrderToCallbackDebuggerOutputFileAndStdout) {
    // Static, so that the lambda can reach it without a capture. It outlives the test, hence the
    // clear for repeated runs.
    static std::vector<std::string> seen;
    seen.clear();
    ParseQuiet("-outputdebugstring");
    // Set after parsing, so nothing printed there can land in seen.
    g_ConsoleOutputCallback = [](const char* text) { seen.emplace_back(text); };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    g_DebugConsole->Output("line %s\n", "one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "line one\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "line one\n");
    EXPECT_EQ(seen, std::vector<std::string>{"line one\n"});
}

TEST_F(Consoles, UnopenableLogFileIsSkippedAndTheLineStillPrinted) {
    // The first path is a folder, the second lies in folders that do not exist.
    for (const std::string& bad : {m_dir.Path(), m_dir / "missing/folder/out.log"}) {
        g_CoreSettings.outputFile = bad;
        testing::internal::CaptureStdout();
        g_OutputConsole->Output("still here\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "still here\n") << bad;
    }
}

TEST_F(Consoles, LongLinesAreCut) {
    const std::string big(10000, 'x');
    testing::internal::CaptureStdout();
    g_DebugConsole->Output("%s", big.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 4095u);
    testing::internal::CaptureStdout();
    Console_DebugPrintf("%s", big.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 1023u);
    testing::internal::CaptureStdout();
    // A null format prints nothing.
    g_DebugConsole->Output(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ErrStreamConsole, GrowsAsOftenAsNeededAndKeepsTheWholeText) {
    TErrStreamConsole console;
    EXPECT_STREQ(console.GetText(), "");
    const std::string piece(1000, 'p');
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        console.Output("%s%03d", piece.c_str(), i);
        // Pads as %03d does: 7 gives "007", 42 gives "042".
        expected += piece + (i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i);
    }
    EXPECT_EQ(std::string(console.GetText()), expected);
    // Strictly greater, as the terminator needs a place too.
    EXPECT_GT(console.Capacity(), expected.size());
    // One call takes at most 16,383 characters.
    TErrStreamConsole small;
    small.Output("%s", std::string(20000, 'q').c_str());
    EXPECT_EQ(std::string(small.GetText()).size(), 16383u);
}

struct GrowCase {
    std::uint32_t capacity, used, extra, expected;
};

TEST(TextBuffer, GrowsByHalfOrToHalfAgainTheNeed) {
    const GrowCase cases[] = {
        {0, 0, 100, 150},    // empty: 3/2 of the extra amount
        {100, 90, 20, 150},  // 3/2 of the capacity is enough
        {100, 90, 200, 435}, // not enough: 3/2 of used + extra
        {1000, 0, 1, 1500},
    };
    for (const GrowCase& c : cases) {
        DebugTextBuffer buffer;
        if (c.capacity) {
            buffer.data = static_cast<char*>(std::malloc(c.capacity));
            // Fills the whole capacity, not just the used part, because the check after growing
            // expects every old byte to survive.
            for (std::uint32_t i = 0; i < c.capacity; ++i) buffer.data[i] = char('a' + i % 26);
        }
        buffer.capacity = c.capacity;
        buffer.used = c.used;
        ASSERT_TRUE(TextBuffer_Grow(&buffer, c.extra));
        EXPECT_EQ(buffer.capacity, c.expected) << c.capacity << " " << c.used << " " << c.extra;
        EXPECT_EQ(buffer.used, c.used);
        for (std::uint32_t i = 0; i < c.capacity; ++i) ASSERT_EQ(buffer.data[i], char('a' + i % 26));
        // Growing may move the block, so the pointer to free is the buffer's current one.
        std::free(buffer.data);
    }
}

} // namespace
