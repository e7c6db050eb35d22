// The profiler on a fake clock: the call tree keyed by path, the overhead taken out of the
// figures, the frame hooks, the report text and its file, and the debugger's status block.
#include "Files/Debug/Debug_Wire.h"
#include "Files/Debug/Profiler.h"
#include "support/ShellTempFolder.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::int64_t g_now = 1000;
// Every read of the clock advances it by the step, so that the profiler's own work costs time.
std::int64_t g_step = 0;
std::int64_t FakeClock() {
    const std::int64_t t = g_now;
    g_now += g_step;
    return t;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        g_step = 0;
        Profiler_SetClock(FakeClock);
        m_consoles.To(g_DebugConsole, &m_debug);
        g_GameFileName = "/games/data.win";
    }
    void TearDown() override {
        Profiler_Shutdown();
        Profiler_SetClock(nullptr);
        m_consoles.Restore();
        g_GameFileName.clear();
    }
    // One profiled frame whose step runs body; the clock advances by the given microseconds.
    template <typename Fn> void Frame(Fn&& body) {
        Profiler_BeginFrame();
        Profiler_BeginStep();
        body();
        Profiler_EndStep();
        Profiler_EndFrame();
    }
    static void Timed(int kind, int id, std::int64_t micros) {
        Profiler_Push(kind, id);
        g_now += micros;
        Profiler_Pop();
    }
    std::vector<std::uint8_t> Block() {
        DbgWriter w;
        Profiler_WriteToBuffer(w);
        return w.bytes;
    }
    static std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    test_support::TestConsole m_debug;
    test_support::ConsoleRedirect m_consoles;
};

TEST_F(ProfilerTest, OneUnitUnderTwoParentsMakesTwoNodesAndOneMergedReportLine) {
    Profiler_Init("/nonexistent-folder/profile.txt", 0);
    Frame([] {
        Profiler_Push(kProfileSection, 4); // HandleStep
        Timed(kProfileCode, 3, 10);
        Profiler_Pop();
        Profiler_Push(kProfileSection, 8); // HandleAlarm
        Timed(kProfileCode, 3, 30);
        Profiler_Pop();
    });
    // root, DoAStep, HandleStep, code 3, HandleAlarm, code 3
    ASSERT_EQ(g_Profiler.nodes.size(), 6u);
    EXPECT_EQ(g_Profiler.nodes[3].packedId, g_Profiler.nodes[5].packedId);
    EXPECT_EQ(g_Profiler.nodes[3].time, 10u);
    EXPECT_EQ(g_Profiler.nodes[5].time, 30u);
    const std::string report = Profiler_ReportText();
    // The code unit has no name in the (empty) code list: one line "<?>" with 40 us over 2 calls.
    EXPECT_NE(report.find("<?>                                                0.040        0.020        2.000\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("<?>", report.find("<?>") + 1), std::string::npos) << report;
}

TEST_F(ProfilerTest, TheReportHasItsHeaderLinesAndEntriesLargestFirst) {
    Profiler_Init("/tmp/x", 0);
    for (int f = 0; f < 2; ++f)
        Frame([] {
            Timed(kProfileSection, 0, 500);   // HandleCollision
            Timed(kProfileSection, 12, 1500); // DrawRoom
        });
    const std::string expected =
        "/games/data.win (Win32)\n"
        "\n"
        "Frame Count:                   2\n"
        "Frame total ms:                4\n"
        "Average frame time(ms):        2.00\n"
        "Average step time(ms):         2.00\n"
        "\n"
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
        "[DoAStep]                                          2.000        2.000        1.000\n"
        "[DrawRoom]                                         1.500        1.500        1.000\n"
        "[HandleCollision]                                  0.500        0.500        1.000\n";
    EXPECT_EQ(Profiler_ReportText(), expected);
}

// A report before any frame, and an entry whose marker was never closed, give 0 where the
// averages would divide by zero (never "nan").
TEST_F(ProfilerTest, AveragesOverNoFrameOrNoCallAreZero) {
    Profiler_Init("/tmp/x", 0);
    std::string report = Profiler_ReportText();
    EXPECT_NE(report.find("Average frame time(ms):        0.00\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Average step time(ms):         0.00\n"), std::string::npos) << report;
    Profiler_BeginFrame();
    Profiler_Push(kProfileSection, 12); // left open: the next frame drops the marker
    Profiler_BeginFrame();
    Profiler_EndFrame();
    report = Profiler_ReportText();
    EXPECT_NE(report.find("[DrawRoom]                                         0.000        0.000        0.000\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("nan"), std::string::npos) << report;
}

TEST_F(ProfilerTest, TheOpeningCostIsTakenOutOfEveryFigure) {
    Profiler_Init("/tmp/x", 0);
    g_step = 3; // every clock read costs 3 us
    Frame([] { Timed(kProfileSection, 0, 100); });
    // The marker measures its own body only: the push's two reads are overhead.
    EXPECT_EQ(g_Profiler.nodes[2].time, 100u + 3u) << "one read inside the scope (the pop's) is counted";
    EXPECT_GT(g_ProfilerLastOverhead + g_Profiler.overhead, 0u);
}

TEST_F(ProfilerTest, StatusBlockOfRootOnlyInFrameAndAfterReset) {
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    // No frame yet: a single s32 0, nothing reset.
    EXPECT_EQ(Block(), std::vector<std::uint8_t>(4, 0));
    // A frame with nothing opened: node count 1 and no node records.
    Profiler_BeginFrame();
    g_now += 2000;
    Profiler_EndFrame();
    std::vector<std::uint8_t> b = Block();
    ASSERT_EQ(b.size(), 4u * 6);
    EXPECT_EQ(U32At(b, 0), 1u);
    float frameMs;
    std::memcpy(&frameMs, b.data() + 4, 4);
    EXPECT_FLOAT_EQ(frameMs, 2.0f);
    EXPECT_EQ(U32At(b, 16), 1u);
    EXPECT_EQ(U32At(b, 20), 0u);
    // The request reset the counters.
    EXPECT_EQ(Block(), std::vector<std::uint8_t>(4, 0));
    // Inside a frame the block is empty too.
    Profiler_BeginFrame();
    Timed(kProfileBuiltin, 7, 5);
    EXPECT_EQ(Block(), std::vector<std::uint8_t>(4, 0));
    Profiler_EndFrame();
    b = Block();
    ASSERT_EQ(b.size(), 4u * 6 + 2 * 20);
    // Node records: root then the built-in: kind x 100000 + id, calls, time, first child, sibling.
    EXPECT_EQ(U32At(b, 20 + 20 * 0 + 12), 1u) << "root's first child";
    EXPECT_EQ(U32At(b, 20 + 20 * 1 + 0), 7u);
    EXPECT_EQ(U32At(b, 20 + 20 * 1 + 4), 1u);
    EXPECT_EQ(U32At(b, 20 + 20 * 1 + 8), 5u);
    EXPECT_EQ(U32At(b, 20 + 20 * 1 + 12), 0xFFFFFFFFu);
}

TEST_F(ProfilerTest, SwitchesPausesRoomChangePassesAndUnbalancedCloses) {
    Profiler_Init(nullptr, 0);
    Profiler_BeginFrame();
    EXPECT_FALSE(g_ProfilerFrameActive) << "off until a debugger or a dump file asks";
    Profiler_SetEnabled(true);
    Profiler_SetPaused(true);
    Profiler_BeginFrame();
    EXPECT_FALSE(g_ProfilerFrameActive);
    Profiler_SetPaused(false);
    // A pass that ends on a room change never reaches EndFrame: it is not counted.
    Profiler_BeginFrame();
    EXPECT_TRUE(g_ProfilerFrameActive);
    Profiler_BeginFrame();
    Profiler_Pop(); // nothing open: ignored
    Profiler_Pop();
    Profiler_EndFrame();
    EXPECT_EQ(g_Profiler.frameCount, 1);
    Profiler_SetEnabled(false);
    EXPECT_FALSE(g_ProfilerFrameActive);
}

TEST_F(ProfilerTest, TheDumpFileIsRewrittenEachIntervalAndAnUnopenableOneIsReported) {
    ShellTempFolder dir;
    const std::string path = dir.Path() + "/profile.txt";
    Profiler_Init(path.c_str(), 1);
    EXPECT_TRUE(g_Profiler.enabled);
    for (int f = 0; f < 2; ++f) Frame([] { g_now += 600000; });
    EXPECT_FALSE(std::filesystem::exists(path)) << "the first dump comes one interval after the first frame";
    Frame([] { g_now += 600000; });
    ASSERT_TRUE(std::filesystem::exists(path));
    auto read = [&] {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string first = read();
    EXPECT_NE(first.find("Frame Count:                   3\n"), std::string::npos) << first;
    for (int f = 0; f < 2; ++f) Frame([] { g_now += 600000; });
    const std::string second = read();
    EXPECT_NE(second.find("Frame Count:                   5\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("Frame Count:                   3\n"), std::string::npos) << "rewritten, not appended";
    EXPECT_NE(m_debug.text.find("Dumping profile data to " + path + "\n"), std::string::npos);

    Profiler_Init("/nonexistent-folder/profile.txt", 0);
    Profiler_DumpAtExit();
    EXPECT_NE(m_debug.text.find("Dumping profile data to /nonexistent-folder/profile.txt\n...FAILED to open file\n"),
              std::string::npos)
        << m_debug.text;
}

} // namespace
