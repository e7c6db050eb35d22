#include "Files/Code/Console.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/OsInfo.h"
#include "Files/Runner/ShellServices.h"
#include "Host/Host.h"
#include "Host/Process/Process.h"
#include "Host/Time/Clock.h"
#include "Win32/QuillfenM.h"
#include "Files/Object/Object_Services.h"
#include "support/ShellTempFolder.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(FlattenedNames, AtSignsBecomeFoldersAndUnsafeOrProtectedNamesStay) {
    ShellTempFolder dir;
    // Each name and where it ends up: "@" is a folder separator, so empty and "." levels name the
    // same folder and a ".." level the one above, as long as the path stays inside the folder.
    const std::pair<const char*, const char*> moved[] = {
        {"a@b@c.txt", "a/b/c.txt"}, {"x@y.png", "x/y.png"}, {"p@@q", "p/q"}, {"r@.@s", "r/s"}, {"m@..@n", "n"},
    };
    // Names out of the folder, protected files and a name that ends in a folder.
    const char* kept[] = {"plain.txt", "@lead", "..@qf_flat_up", "a@..@..@qf_flat_up2", ".hidden@x", "ro@x", "trail@"};
    for (const auto& [name, target] : moved) dir.Write(name, name);
    for (const char* n : kept) dir.Write(n, n);
    ::chmod((dir / "ro@x").c_str(), 0444);
    fs::create_directory(dir / "folder@name"); // folders are left alone
    fs::create_directories(dir / "d");
    dir.Write("d/e", "older");
    dir.Write("d@e", "newer"); // the target exists: a move never overwrites it

    Runner_UnflattenFileNames(dir.Path());

    for (const auto& [name, target] : moved) {
        EXPECT_EQ(dir.Read(target), name) << name;
        EXPECT_FALSE(dir.Exists(name)) << name;
    }
    for (const char* n : kept) EXPECT_EQ(dir.Read(n), n) << n;
    EXPECT_TRUE(fs::is_directory(dir / "trail")); // its folder is made; the move onto it fails
    EXPECT_TRUE(fs::is_directory(dir / "folder@name"));
    EXPECT_EQ(dir.Read("d/e"), "older");
    EXPECT_EQ(dir.Read("d@e"), "newer");
    EXPECT_FALSE(dir.Exists("/lead"));
    for (const char* up : {"qf_flat_up", "qf_flat_up2"})
        EXPECT_FALSE(fs::exists(fs::path(dir.Path()).parent_path() / up));
}

class FakeTimer : public Host::TimerService {
public:
    bool GetCaps(Host::TimerCaps& caps) override {
        caps.periodMin = 1;
        caps.periodMax = 16;
        return true;
    }
    bool BeginPeriod(std::uint32_t period) override {
        begun = period;
        return !refuse;
    }
    void EndPeriod(std::uint32_t period) override { ended = period; }
    std::uint32_t begun = 0, ended = 0;
    bool refuse = false;
};

class FakeProcess : public Host::Process {
public:
    int SetPriority(Host::ProcessPriority p) override {
        return p == Host::ProcessPriority::High ? EACCES : aboveNormal;
    }
    int SetCurrentThreadHighest() override { return EPERM; }
    int aboveNormal = 0;
};

TEST(Startup, SchedulerResolutionLowersTheSleepMarginAndRestoresIt) {
    FakeTimer timer;
    Host::SetTimer(&timer);
    g_SleepMargin = 10;
    testing::internal::CaptureStdout();
    // WinMain reads the caps before the first request; here the defaults (1..1,000,000) apply.
    Runner_SetSchedulerResolution(1);
    EXPECT_EQ(Runner_GetSchedulerResolution(), 1);
    EXPECT_EQ(g_SleepMargin, 1);
    Runner_SetSchedulerResolution(0); // ends the period in force, sets none
    EXPECT_EQ(Runner_GetSchedulerResolution(), -1);
    EXPECT_EQ(g_SleepMargin, 10);
    timer.refuse = true;
    Runner_SetSchedulerResolution(5);
    EXPECT_EQ(Runner_GetSchedulerResolution(), -1);
    EXPECT_EQ(g_SleepMargin, 10);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Setting scheduler resolution to 1\n"), std::string::npos);
    EXPECT_NE(out.find("Unsetting previous scheduler resolution of 1\n"), std::string::npos);
    EXPECT_EQ(timer.ended, 1u);
    Host::SetTimer(nullptr);
}

TEST(Startup, MainThreadMarkerIsPerThread) {
    Runner_MarkMainThread();
    EXPECT_TRUE(Runner_IsMainThread());
    bool other = true;
    testing::internal::CaptureStdout();
    std::thread([&] {
        other = Runner_IsMainThread();
        Runner_CheckMainThread("GC write barrier");
    }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "THREAD SAFETY ERROR, this code can only be executed on the main thread:\nGC write barrier\n");
    testing::internal::CaptureStdout();
    Runner_CheckMainThread("main");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Startup, GameDirectoryIsTheFolderWithABackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/games/data.win", "\\home\\ann\\games\\"},
        {"c\\games\\data.win", "c\\games\\"},
        {"data.win", "\\"},
    };
    for (const auto& [name, folder] : cases) {
        g_GameFileName = name;
        Runner_ResetPathCaches();
        EXPECT_EQ(Runner_GetGameDirectory(), folder) << name;
    }
    g_GameFileName.clear();
    Runner_ResetPathCaches();
}

TEST(Startup, SplashIsLetterboxed) {
    float r[4];
    Splash_FitRect(2.0f, 1.0f, r); // wide window, square image: side bars
    EXPECT_FLOAT_EQ(r[0], 0.25f);
    EXPECT_FLOAT_EQ(r[2], 0.75f);
    EXPECT_FLOAT_EQ(r[1], 0.0f);
    Splash_FitRect(0.5f, 1.0f, r); // tall window: bars above and below
    EXPECT_FLOAT_EQ(r[1], 0.25f);
    EXPECT_FLOAT_EQ(r[3], 0.75f);
    Splash_FitRect(1.0f, 1.0f, r);
    EXPECT_FLOAT_EQ(r[0], 0.0f);
    EXPECT_FLOAT_EQ(r[3], 1.0f);
}

TEST(Startup, ExitGameRelaunchesWithItsOwnCommandLine) {
    g_CommandLine = CommandLineSettings{};
    g_CoreSettings = CoreSettings{};
    testing::internal::CaptureStdout();
    Runner_ParseCommandLine("-game a.win -exit \"/my games/b.win\"");
    testing::internal::GetCapturedStdout();
    g_RestartFlag = false;
    Runner_Relaunch();
    EXPECT_TRUE(g_RestartFlag);
    EXPECT_EQ(g_CommandLineText, "-game \"/my games/b.win\"");
    g_RestartFlag = false;
    Runner_Relaunch(); // the -exit text is used once
    EXPECT_FALSE(g_RestartFlag);
    g_GameFileName.clear();
}

// The whole entry in a child process (a missing game file may end the process), in a scratch
// working folder, with fake priorities and timer. What it did is read from its log files.
class EntryPoint : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        Host::SetProcess(&m_process);
        Host::SetTimer(&m_timer);
        g_CommandLine = CommandLineSettings{};
        g_CoreSettings = CoreSettings{};
        g_GameFileName.clear();
        Console_DisableStartupLog();
    }
    void TearDown() override {
        Host::SetProcess(nullptr);
        Host::SetTimer(nullptr);
    }
    static void RunAndExit(std::vector<const char*> args) {
        args.insert(args.begin(), "Tidewell");
        std::exit(WinMain(static_cast<int>(args.size()), const_cast<char**>(args.data())));
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    FakeProcess m_process;
    FakeTimer m_timer;
    ShellTempFolder m_dir{true};
};

TEST_F(EntryPoint, HeadlessWithoutDataFileEndsWithExitCodeOne) {
    m_dir.Write("icon@2x.png", "png");
    EXPECT_EXIT(RunAndExit({"-headless", "-output", "out.log", "-debugoutput", "debug.log"}),
                testing::ExitedWithCode(1), "");
    EXPECT_EQ(m_dir.Read("icon/2x.png"), "png");
    const std::string debug = m_dir.Read("debug.log");
    EXPECT_NE(debug.find("Setting scheduler resolution to 1\n"), std::string::npos);
    EXPECT_NE(debug.find("Create Error Form\n"), std::string::npos);
    EXPECT_EQ(debug.find("Quillfen v"), std::string::npos); // the banner is an output-console line
    // Priority failures only print their lines.
    EXPECT_NE(debug.find("!!! Couldn't set priority class of process to HIGH_PRIORITY_CLASS (error: 0x0000000d), "
                         "trying ABOVE_NORMAL_PRIORITY_CLASS\n"
                         "Set process priority to ABOVE_NORMAL_PRIORITY_CLASS\n"
                         "!!! Couldn't set thread priority to HIGHEST (error: 0x00000001)\n"),
              std::string::npos);
}

TEST_F(EntryPoint, NormalProcessPriorityLeavesPrioritiesAlone) {
    EXPECT_EXIT(RunAndExit({"-headless", "-normalprocesspriority", "-debugoutput", "debug.log"}),
                testing::ExitedWithCode(1), "");
    const std::string debug = m_dir.Read("debug.log");
    EXPECT_NE(debug.find("Create Error Form\n"), std::string::npos);
    EXPECT_EQ(debug.find("priority"), std::string::npos);
}

TEST_F(EntryPoint, ExitOptionRunsASecondPassOfTheRestartLoop) {
    m_dir.Write("first.win", std::string("FORM\0\0\0\0", 8)); // a container without chunks
    // Whether each game starts is the loader's business; the restart loop must run twice.
    EXPECT_EXIT(
        RunAndExit({"-headless", "-game", "first.win", "-exit", "other.win", "-output", "out.log"}),
        [](int status) { return WIFEXITED(status); }, "");
    // After the first pass the restart loop ran the -exit game. The first
    // banner comes before -output is read, the second pass's goes to the file too.
    EXPECT_EQ(Count(m_dir.Read("out.log"), " *     Quillfen v"), 1u);
}

} // namespace

namespace {

// The system is read once at start-up: scripts get the values of the system the planner was made
// for, the log names the real one.
TEST(Startup, TheSystemIsReadOnceForScriptsAndTheLog) {
    test_support::TestConsole console;
    test_support::ConsoleRedirect redirect;
    redirect.To(g_DebugConsole, &console);
    Runner_InitOsInfo();
    redirect.Restore();
    const RunnerOsInfo& info = Runner_GetOsInfo();
    EXPECT_EQ(info.type, 0);
    EXPECT_EQ(info.version, 10 * 65536);
    EXPECT_EQ(info.description.rfind("Linux ", 0), 0u) << info.description;
    EXPECT_GE(info.processors, 1);
    EXPECT_TRUE(info.is64bit);
    EXPECT_EQ(console.text, "Host system: " + info.description + "\n");
}

} // namespace
