/*
 * Feeds command lines to the runner's parser and checks the two things it leaves behind: the list
 * of parameters and the global settings that the options change. Both outlive a parse, so the
 * fixture puts the settings back to their defaults before a test, and the table of options does so
 * again before each row. The parser prints a banner to standard output, which the helpers capture
 * to keep it out of the test log. The last test goes the other way, building a line from separate
 * arguments and parsing it back.
 */
#include "Files/Function/Function_Debug.h"
#include "Files/Option/Options.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Runner/CommandLine.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Returns the parameter list after one parse, with the banner captured and dropped. A parse starts
// the list afresh, so tokens from an earlier call do not show up here.
std::vector<std::string> Tokens(const char* line) {
    testing::internal::CaptureStdout();
    Runner_ParseCommandLine(line);
    testing::internal::GetCapturedStdout();
    std::vector<std::string> out;
    for (int i = 0; i < Runner_ParameterCount(); ++i) out.emplace_back(Runner_ParameterString(i));
    return out;
}

class CommandLine : public testing::Test {
protected:
    // The parser itself resets just part of this state, so the rest has to be cleared here.
    // g_Options is not touched, and a test that depends on it must set it.
    void SetUp() override {
        g_CommandLine = CommandLineSettings{};
        g_CoreSettings = CoreSettings{};
        g_DebugOverlay = DebugOverlayState{};
        g_GameFileName.clear();
        // 10 differs from every margin that the table expects, so a row cannot pass on a value
        // left unchanged.
        g_SleepMargin = 10;
    }
    void Parse(const std::string& line) {
        testing::internal::CaptureStdout();
        Runner_ParseCommandLine(line.c_str());
        m_printed = testing::internal::GetCapturedStdout();
    }
    std::string m_printed;
};

struct TokenCase {
    const char* line;
    std::vector<std::string> tokens;
};

TEST(CommandLineTokens, SplitsOnControlBytesAndJoinsQuotedStretches) {
    // The literal with \x01 is split because a hex escape takes in every hex digit after it, and
    // "\x01b" would be one character. The accented row has bytes of 0x80 and up, which are
    // negative where char is signed and must not count as control bytes.
    const TokenCase cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"\"/opt/my app/Tidewell\" -game x", {"/opt/my app/Tidewell", "-game", "x"}},
        {"/opt/my\" \"app/Tidewell", {"/opt/my app/Tidewell"}},
        {"a\x01"
         "b\x1f"
         "c",
         {"a", "b", "c"}},
        {"\"\" x", {"", "x"}},
        {"\"unterminated quote stays open", {"unterminated quote stays open"}},
        {"caf\xc3\xa9 \xe2\x82\xac", {"caf\xc3\xa9", "\xe2\x82\xac"}},
        {"-game\t\"a\"\"b\"", {"-game", "ab"}},
    };
    for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

TEST(CommandLineTokens, NextTokenLeavesTheSeparatorAndReportsTheScanEnd) {
    const char* text = "  ab  ";
    // Offsets 0 and 1 are spaces and "ab" fills 2 and 3, so the scan stops at 4, on the separator
    // and not past it. The next call starts from there.
    EXPECT_EQ(Runner_NextToken(0, text), 4u);
    EXPECT_STREQ(Runner_CurrentToken(), "ab");
    const int before = Runner_ParameterCount();
    EXPECT_EQ(Runner_NextToken(4, text), 6u); // only separators left: nothing added
    EXPECT_STREQ(Runner_CurrentToken(), "");
    EXPECT_EQ(Runner_ParameterCount(), before);
    EXPECT_EQ(Runner_NextToken(3, nullptr), 3u);
}

TEST(CommandLineTokens, LongTokenIsCutAndTheNextTokenStartsRight) {
    // A token of 4,096 bytes or more is cut to 4,095; the rest is read and dropped.
    for (std::size_t length : {4095u, 4096u, 10000u}) {
        // 4,095 bytes fit whole, 4,096 is the first length to be cut, and 10,000 runs far past the
        // buffer. One byte of the buffer is left for the closing null.
        const std::string line = std::string(length, 'a') + " -noaudio";
        const auto tokens = Tokens(line.c_str());
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0].size(), std::min<std::size_t>(length, kTokenBufferBytes - 1));
        EXPECT_EQ(tokens[1], "-noaudio");
        // The token after the cut is also recognised as an option. noAudio is reset by every
        // parse, so it cannot be left over from the length before.
        EXPECT_TRUE(g_CommandLine.noAudio);
    }
}

TEST_F(CommandLine, KeepsEveryTokenBeyondAHundredAndStillParsesOptions) {
    std::string line;
    // Gives 150 tokens, and the three added below make 153. The last one is therefore at index
    // 152, and index 153 gives null.
    for (int i = 0; i < 150; ++i) line += "t" + std::to_string(i) + " ";
    line += "-headless -output log.txt";
    Parse(line);
    EXPECT_EQ(Runner_ParameterCount(), 153);
    EXPECT_STREQ(Runner_ParameterString(120), "t120");
    EXPECT_STREQ(Runner_ParameterString(152), "log.txt");
    EXPECT_EQ(Runner_ParameterString(153), nullptr);
    EXPECT_TRUE(g_CommandLine.headless);
    EXPECT_EQ(g_CoreSettings.outputFile, "log.txt");
}

TEST_F(CommandLine, PrintsTheBannerOnTheOutputConsole) {
    Parse("");
    // The first check wants the row of stars directly above the title, and the second wants the
    // output to begin with a line break and that row.
    EXPECT_NE(m_printed.find("***************************************\n *     Quillfen v"), std::string::npos);
    EXPECT_EQ(m_printed.find("\n***************************************\n"), 0u);
}

TEST_F(CommandLine, OptionsTable) {
    struct Case {
        const char* line;
        // A lambda without captures converts to a plain function pointer, so a check can look at
        // nothing but the global settings.
        bool (*check)();
    };
    // Some rows depend on order or limits. -headless clears fullDump, so it gives a different
    // result before -fullminidump than after it. A port of 70000 or -3 leaves -1, while 0 is
    // accepted. A sleep margin is held to the range of int, reads "12ms" as 12 and gives 0 when
    // there are no digits. Unknown options still count as parameters.
    const Case cases[] = {
        {"-trace", [] { return g_CommandLine.trace; }},
        {"-vmtrace", [] { return g_CommandLine.vmTrace; }},
        {"-ext", [] { return g_CommandLine.noExtensions; }},
        {"-noerrors", [] { return g_CommandLine.noErrors && !g_Options.errorDialogs; }},
        {"-oldexec", [] { return !g_CoreSettings.codeUnitExecutor; }},
        {"-noaudio", [] { return g_CommandLine.noAudio; }},
        {"-inawindow", [] { return g_CommandLine.inAWindow; }},
        {"-minidump", [] { return g_CommandLine.crashDumps && !g_CommandLine.fullDump; }},
        {"-fullminidump", [] { return g_CommandLine.crashDumps && g_CommandLine.fullDump; }},
        {"-outputdebugstring", [] { return g_CommandLine.outputDebugString; }},
        {"-minidumpdir \"/tmp/d d\"", [] { return g_CommandLine.minidumpDir == "/tmp/d d"; }},
        {"-game g.win", [] { return g_GameFileName == "g.win"; }},
        {"-exit back.win", [] { return g_CommandLine.exitGame == "back.win"; }},
        {"-dir d", [] { return g_CommandLine.dir == "d"; }},
        {"-zddebugpath p", [] { return g_CommandLine.zdDebugPath == "p"; }},
        {"-record in.rec", [] { return g_CommandLine.recordInput && g_CommandLine.inputFile == "in.rec"; }},
        {"-record a -playback b", [] { return g_CommandLine.playbackInput && g_CommandLine.inputFile == "b"; }},
        {"-steam", [] { return g_CommandLine.steam; }},
        {"-audiodebug", [] { return g_DebugOverlay.openMask == 0x40000010u && g_DebugOverlay.minimisedMask == 0; }},
        {"-debug -audiodebug",
         [] { return g_DebugOverlay.openMask == 0x40000012u && g_DebugOverlay.minimisedMask == 0x40000002u; }},
        {"-networkdebug", [] { return g_CommandLine.networkDebug; }},
        {"-output o.log", [] { return g_CoreSettings.outputFile == "o.log"; }},
        {"-debugoutput d.log", [] { return g_CoreSettings.debugOutputFile == "d.log"; }},
        {"-headless", [] { return g_CommandLine.headless && g_CommandLine.crashDumps; }},
        {"-fullminidump -headless", [] { return g_CommandLine.crashDumps && !g_CommandLine.fullDump; }},
        {"-headless -fullminidump", [] { return g_CommandLine.crashDumps && g_CommandLine.fullDump; }},
        {"-profiledump prof.txt 30",
         [] { return g_CommandLine.profileDumpFile == "prof.txt" && g_CommandLine.profileDumpInterval == 30; }},
        {"-debugport 0", [] { return g_CommandLine.debugPort == 0; }},
        {"-debugport 6502", [] { return g_CommandLine.debugPort == 6502; }},
        {"-debugport 70000", [] { return g_CommandLine.debugPort == -1; }},
        {"-debugport -3", [] { return g_CommandLine.debugPort == -1; }},
        {"-debug", [] { return g_CommandLine.debugPort == -1; }},
        {"-sleepmargin 4", [] { return g_CommandLine.sleepMarginSet && g_SleepMargin == 4; }},
        {"-sleepmargin", [] { return g_CommandLine.sleepMarginSet && g_SleepMargin == 0; }},
        {"-sleepmargin 99999999999999", [] { return g_SleepMargin == INT_MAX; }},
        {"-sleepmargin -99999999999999", [] { return g_SleepMargin == INT_MIN; }},
        {"-sleepmargin 12ms", [] { return g_SleepMargin == 12; }},
        {"-sleepmargin ms", [] { return g_SleepMargin == 0; }},
        {"-multivb", [] { return !g_CommandLine.multiVB && g_CommandLine.vertexBufferSet; }},
        {"-novb", [] { return g_CommandLine.noVB && g_CommandLine.vertexBufferSet; }},
        {"-manualvsync", [] { return g_CommandLine.manualVSync; }},
        {"-nodirectinput", [] { return g_CommandLine.noDirectInput; }},
        {"-wallpaper", [] { return g_CoreSettings.wallpaper; }},
        {"-monitor 2", [] { return g_CommandLine.monitorMode == 1 && g_CommandLine.monitorIndex == 2; }},
        {"-monitor span", [] { return g_CommandLine.monitorMode == 2; }},
        {"-monitor main", [] { return g_CommandLine.monitorMode == 0; }},
        {"-monitor left", [] { return g_CommandLine.monitorMode == 1 && g_CommandLine.monitorIndex == 0; }},
        {"-normalprocesspriority", [] { return g_CommandLine.normalProcessPriority; }},
        {"-software -intel -vanillaGFX -compresstextures -runTest -unknown stray",
         [] { return Runner_ParameterCount() == 7; }},
        {"-NOAUDIO", [] { return !g_CommandLine.noAudio; }}, // names match case-sensitively
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test and not once per row, so without this call the
        // options of earlier rows would still be set.
        SetUp();
        // Set to true before the parse, so that the -noerrors row proves the option turns it off.
        g_Options.errorDialogs = true;
        Parse(c.line);
        EXPECT_TRUE(c.check()) << c.line;
    }
}

TEST_F(CommandLine, DebugOnlyWhenNoGameFileIsKnownYet) {
    // Options take effect from left to right. The game file is already known when -debug is
    // reached, so -debug changes nothing.
    Parse("-game \"/my games/g.win\" -debug");
    EXPECT_EQ(g_GameFileName, "/my games/g.win");
    EXPECT_FALSE(g_CommandLine.debug);
    EXPECT_EQ(g_DebugOverlay.openMask, 0u);

    // Clears the game file name as well. If the name from the first parse stayed, -debug would be
    // ignored here too.
    SetUp();
    Parse("-debug -game g.win");
    EXPECT_TRUE(g_CommandLine.debug);
    EXPECT_EQ(g_DebugOverlay.openMask, 0x40000002u);
    EXPECT_EQ(g_DebugOverlay.minimisedMask, 0x40000002u);
}

TEST_F(CommandLine, EachParseResetsThePerPassSettingsOnly) {
    // Turns on per-pass settings together with -trace, which is not one, so that the second parse
    // shows which of them go back.
    Parse("prog -noaudio -inawindow -ext -oldexec -trace -debug");
    EXPECT_EQ(Runner_ParameterCount(), 7);
    Parse("prog");
    EXPECT_FALSE(g_CommandLine.noAudio);
    EXPECT_FALSE(g_CommandLine.inAWindow);
    EXPECT_FALSE(g_CommandLine.noExtensions);
    EXPECT_FALSE(g_CommandLine.debug);
    EXPECT_TRUE(g_CoreSettings.codeUnitExecutor);
    EXPECT_TRUE(g_CommandLine.trace); // not a per-pass setting
    EXPECT_EQ(g_DebugOverlay.openMask, 0u);
    EXPECT_EQ(g_DebugOverlay.minimisedMask, 0x40000002u); // only the open mask is reset
    EXPECT_EQ(Runner_ParameterCount(), 1);

    // A null line only prints the banner and resets: the parameter list stays.
    g_CommandLine.noAudio = true;
    testing::internal::CaptureStdout();
    Runner_ParseCommandLine(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Quillfen v"), std::string::npos);
    EXPECT_FALSE(g_CommandLine.noAudio);
    EXPECT_EQ(Runner_ParameterCount(), 1);
}

TEST(CommandLineText, BuiltFromArgumentsReadsBackTheSame) {
    const char* args[] = {"/opt/my app/Tidewell", "-game", "", "plain", "with\ttab"};
    // The cast is there because the function takes char**, the type of main's argument list, while
    // these are literals that must not be written to.
    const std::string line = Runner_BuildCommandLine(5, const_cast<char**>(args));
    // Quotes go around the arguments that would not survive a split: those with a space or a tab,
    // and the empty one, which would vanish without them.
    EXPECT_EQ(line, "\"/opt/my app/Tidewell\" -game \"\" plain \"with\ttab\"");
    EXPECT_EQ(Tokens(line.c_str()),
              (std::vector<std::string>{"/opt/my app/Tidewell", "-game", "", "plain", "with\ttab"}));
}

} // namespace
