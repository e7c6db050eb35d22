// The whole program on a data file made by the builder, with a real window on the offscreen
// driver: the restart loop, the message loop and its frames at the game speed, and the three
// ways a game ends (closing the window, the end-game request with its exit code, a relaunch to
// the -exit game, an unhandled-exception report that ends the process). Each run is a child
// process that ends through exit(), so that the exit hooks and static destructors run as in the
// program; the room is an empty real one and the events are fakes that log to a file.
#include "Host/FS/FileSystem.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Host/Video/Events.h"
#include "Host/Video/Window.h"
#include "Win32/QuillfenM.h"
#include "builder/Project.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The folder of one test: named after the test process, so that the child (started anew by the
// death test) finds the folder its parent reads.
std::string LoopDir(pid_t owner) {
    return (std::filesystem::temp_directory_path() / ("qf_loop_" + std::to_string(owner))).string();
}

enum class Ending { CloseWindow, EndGame, RestartThenEnd, UnhandledException, StartupError, StartupScriptError };

struct LoopRun {
    Ending ending = Ending::CloseWindow;
    int endAtFrame = 30;
    std::FILE* log = nullptr;
    int steps = 0;
    int gameStarts = 0;
    std::int64_t firstStep = 0, lastStep = 0;
};
LoopRun g_run;

void Log(const char* text) {
    std::fprintf(g_run.log, "%s\n", text);
    std::fflush(g_run.log);
}

void InstallOneRoom() {
    RunServices s = RunServices_Defaults();
    s.roomCount = [] { return 1; };
    s.roomGetFirst = [] { return 0; };
    s.roomGetName = [](int) { return "rm_only"; };
    // An empty real room: the room services clear and delete it at the room's end. The start-up
    // endings fail here, while the first room is made.
    s.roomCreateFromAsset = [](int) -> CRoom* {
        if (g_run.ending == Ending::StartupError) throw std::out_of_range("room 2147483647 does not exist");
        if (g_run.ending == Ending::StartupScriptError) {
            RValue thrown;
            thrown.InitNumber(5.0);
            throw ZDQFLException(thrown);
        }
        return new CRoom;
    };
    s.eventPerformAll = [](int type, int number) {
        if (type != 7) return;
        if (number == 2) {
            ++g_run.gameStarts;
            g_run.steps = 0;
            Log("Game Start");
            // Loading the data file has started the collector thread for this game.
            Log(GC_ThreadRunning() ? "collector thread running" : "collector thread stopped");
        }
        if (number == 3) Log("Game End");
        if (number == 4) Log("Room Start");
        if (number == 5) Log("Room End");
    };
    s.eventStepPass = [](int kind) {
        if (kind != 0) return;
        const std::int64_t now = Platform_TimeMicros();
        if (g_run.steps++ == 0) g_run.firstStep = now;
        g_run.lastStep = now;
        if (g_run.steps != g_run.endAtFrame) return;
        switch (g_run.ending) {
            case Ending::CloseWindow: // the user's close button
                Host::Events_PushClose(Window_Host().Id());
                break;
            case Ending::EndGame: // what game_end (7) requests
                g_ExitCode = 7;
                g_PendingRoom = kRoomEndGame;
                break;
            case Ending::UnhandledException: { // the report ends the process with exit code 1
                RValue thrown;
                thrown.InitNumber(3.0);
                Log("throw");
                Exception_ReportUnhandled(thrown);
                break;
            }
            case Ending::StartupError:
            case Ending::StartupScriptError:
                break;
            case Ending::RestartThenEnd:
                if (g_run.gameStarts == 1) {
                    g_PendingRoom = kRoomRestart;
                } else {
                    g_ExitCode = 7;
                    g_PendingRoom = kRoomEndGame;
                }
                break;
        }
    };
    g_RunServices = s;
}

void WriteGame(const std::string& path, const char* name, float speed) {
    qfbuild::Project p;
    p.header.projectName = name;
    p.header.displayName = std::string(name);
    p.header.width = 160;
    p.header.height = 120;
    p.header.roomOrder = {0};
    p.header.gameSpeed = speed;
    const std::vector<std::uint8_t> bytes = qfbuild::Project_Build(p);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// In the child: the games, the fakes, then the entry point itself.
[[noreturn]] void RunChild(Ending ending, std::vector<std::string> args) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The child (the test program started again by the death test) has run the fixture's SetUp
    // too, whose folder, named after the child, is removed: it works in its parent's.
    std::error_code ec;
    std::filesystem::remove_all(LoopDir(getpid()), ec);
    const std::string dir = LoopDir(getppid());
    std::filesystem::current_path(dir);
    Host::ForgetWorkingDirectory();
    WriteGame(dir + "/first.win", "First", 120.0f);
    WriteGame(dir + "/second.win", "Second", 120.0f);
    g_run = LoopRun{};
    g_run.ending = ending;
    g_run.log = std::fopen((dir + "/loop.log").c_str(), "w");
    InstallOneRoom();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("Tidewell"));
    for (std::string& a : args) argv.push_back(a.data());
    const int code = WinMain(static_cast<int>(argv.size()), argv.data());
    std::fprintf(g_run.log, "steps %d\nseconds %.3f\nexit %d\n", g_run.steps,
                 static_cast<double>(g_run.lastStep - g_run.firstStep) / 1e6, code);
    // Shutdown has joined the collector thread.
    std::fprintf(g_run.log, "after shutdown: %s\n", GC_ThreadRunning() ? "thread running" : "thread stopped");
    std::fclose(g_run.log);
    std::exit(code);
}

class RunLoop : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Log() const {
        std::ifstream in(m_dir + "/loop.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    std::string m_dir = LoopDir(getpid());
};

TEST_F(RunLoop, ClosingTheWindowEndsTheGameAfterFramesAtTheGameSpeed) {
    EXPECT_EXIT(RunChild(Ending::CloseWindow, {"-game", "first.win"}), testing::ExitedWithCode(0), "");
    const std::string log = Log();
    EXPECT_EQ(log.find("Game Start\ncollector thread running\nRoom Start\n"), 0u) << log;
    // The close ends the loop after the frame that saw it; the game then ends with its events.
    EXPECT_NE(log.find("Room End\nGame End\nsteps 30\n"), std::string::npos) << log;
    // 29 frame intervals at 120 frames a second at least; a loaded machine can only make them
    // longer, so the upper side is left to the fake-clock pacing tests.
    double seconds = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("seconds "), "seconds %lf", &seconds), 1);
    EXPECT_GT(seconds, 29.0 / 120.0 * 0.9);
}

TEST_F(RunLoop, EndGameEndsTheLoopWithItsExitCode) {
    EXPECT_EXIT(RunChild(Ending::EndGame, {"-game", "first.win"}), testing::ExitedWithCode(7), "");
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Game Start"), 1u);
    EXPECT_NE(log.find("Room End\nGame End\nsteps 30\n"), std::string::npos) << log;
}

TEST_F(RunLoop, RestartAndExitRelaunchGoRoundTheLoopInTheSameProcess) {
    // First: a restart inside the loop (Game End, then Game Start again), then the end of the game;
    // the -exit option then runs the second game in the same process, which ends the same way.
    EXPECT_EXIT(RunChild(Ending::RestartThenEnd, {"-game", "first.win", "-exit", "second.win"}),
                testing::ExitedWithCode(7), "");
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Game Start"), 3u) << log;
    EXPECT_EQ(Count(log, "Game End"), 3u) << log;
    // Each pass of the restart loop loads its data file, which starts the collector thread again.
    const std::string game = "Game Start\ncollector thread running\nRoom Start\nRoom End\nGame End\n";
    EXPECT_EQ(log.find(game + game + game), 0u) << log;
    EXPECT_EQ(Count(log, "collector thread stopped"), 0u) << log;
    EXPECT_NE(log.find("exit 7\nafter shutdown: thread stopped\n"), std::string::npos) << log;
}

TEST_F(RunLoop, UnhandledExceptionReportEndsTheProcessWhileTheCollectorThreadRuns) {
    // The report exits from inside a frame with the thread running: the exit hook joins it, so the
    // process ends with the report's code instead of an abort.
    EXPECT_EXIT(RunChild(Ending::UnhandledException, {"-game", "first.win"}), testing::ExitedWithCode(1), "");
    const std::string log = Log();
    EXPECT_NE(log.find("collector thread running\n"), std::string::npos) << log;
    EXPECT_NE(log.find("throw\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("steps "), std::string::npos) << log;
}

// An error raised while loading and starting ends the process with its message and exit code 1,
// never an abort: a native exception and a script exception alike.
TEST_F(RunLoop, StartupErrorsEndWithTheirMessageAndExitCodeOne) {
    EXPECT_EXIT(RunChild(Ending::StartupError, {"-game", "first.win"}), testing::ExitedWithCode(1),
                "Start-up failed: room 2147483647 does not exist");
    EXPECT_EXIT(RunChild(Ending::StartupScriptError, {"-game", "first.win"}), testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log().find("steps "), std::string::npos);
}

} // namespace
