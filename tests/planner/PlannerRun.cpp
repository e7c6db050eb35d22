// The child-process runner of the planner's tests.
#include "Host/FS/FileSystem.h"
#include "PlannerRun.h"

#include "Files/IO/LaterWrites.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Variable/InstanceLinks.h"
#include "Host/Dialog/FileDialog.h"
#include "Platform/Clock.h"
#include "Win32/QuillfenM.h"
#include "builder/Project.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace planner_test {
namespace {
const Launch* g_run = nullptr;
Probe g_probe;
int g_step = 0;
void (*g_defaultStep)(int) = nullptr;
int g_cueAsk = -1, g_cueDone = -1; // the child's ends of the two cue pipes

// QF_TEST_FRAME_SLEEP_MS=N: each step sleeps N ms after it, so that replies come within fewer frames
// than on a fast machine (an audit of the tests, with QF_TEST_REPLY_DELAY_MS; see tests/README.md).
int FrameSleepMs() {
    static const int ms = std::getenv("QF_TEST_FRAME_SLEEP_MS") ? std::atoi(std::getenv("QF_TEST_FRAME_SLEEP_MS")) : 0;
    return ms;
}

void StepPass(int kind) {
    if (kind == 0 && g_run && g_run->hook) {
        ++g_step;
        // A hook reads the save area as the frames before it left it, their later writes done.
        LoadSave_FinishLaterWrites();
        bool end = g_run->hook(g_step, g_probe);
        if (g_step >= g_run->maxSteps) end = true;
        if (end) g_PendingRoom = kRoomEndGame;
    }
    g_defaultStep(kind);
    // After the step, where requests are sent: their replies are in by the next frame's events.
    if (kind == 0 && g_run && g_run->hook && FrameSleepMs() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(FrameSleepMs()));
}

bool FirstLive(CInstance* instance, void* out) {
    *static_cast<CInstance**>(out) = instance;
    return false;
}
} // namespace

void Probe::Put(const std::string& key, const std::string& value) {
    std::string flat;
    for (char ch : value) flat += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s=%s\n", key.c_str(), flat.c_str());
    std::fclose(f);
}

void Probe::Put(const std::string& key, const V& value) {
    if (value.kind() == VALUE_STRING) return Put(key, app::Text(value));
    // Undefined first: reading it as a number is a runtime error.
    if (value.undefined()) return Put(key, std::string("undefined"));
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value.real());
    Put(key, std::string(text));
}

std::string Result::First(const std::string& key) const {
    auto it = probe.find(key);
    return it == probe.end() ? std::string("<none>") : it->second;
}

void Cue(const std::string& name) {
    const std::string line = name + "\n";
    if (write(g_cueAsk, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(102);
    char done = 0;
    while (read(g_cueDone, &done, 1) < 0 && errno == EINTR) {
    }
}

void HoldReplies(const std::string& match) {
    Cue(std::string(kHoldCue) + " " + match);
}

void ReleaseReplies(const std::string& match) {
    Cue(std::string(kReleaseCue) + " " + match);
}

void AwaitHeldReplies(const std::string& match, int count) {
    Cue(std::string(kAwaitHeldCue) + " " + std::to_string(count) + " " + match);
}

void ReleaseOneReply(const std::string& match, bool newest) {
    Cue(std::string(newest ? kReleaseNewestCue : kReleaseOneCue) + " " + match);
}

// Runs the cues the child asked for since the last call, answering each once it has run.
void RunCues(const Launch& run, int ask, int done, std::string& pending) {
    char bytes[256];
    for (ssize_t n; (n = read(ask, bytes, sizeof bytes)) > 0;) pending.append(bytes, std::size_t(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string name = pending.substr(0, end);
        pending.erase(0, end + 1);
        auto cue = run.cues.find(name);
        if (cue != run.cues.end())
            cue->second();
        else if (!run.otherCues || !run.otherCues(name))
            ADD_FAILURE() << "the planner asked for a cue the test does not have: " << name;
        const char answer = 1;
        if (write(done, &answer, 1) != 1) ADD_FAILURE() << "the cue " << name << " could not be answered";
    }
}

qf::Ctx Controller() {
    CInstance* instance = nullptr;
    Object_ForEachInstance(app::ob_persistent, &FirstLive, &instance);
    return qf::Ctx{instance, instance};
}

namespace {
// The folders a test program made, removed when it ends: every test runs in a program of its own,
// so without this each run leaves its save areas behind. A forked planner that leaves through
// exit() runs this too, and must not take its parent's folders with it.
struct MadeFolders {
    std::vector<std::string> dirs;
    pid_t owner = getpid();
    ~MadeFolders() {
        if (getpid() != owner) return;
        std::error_code ignored;
        for (const std::string& dir : dirs) std::filesystem::remove_all(dir, ignored);
    }
};
} // namespace

std::string TempFolder(const std::string& name) {
    static int counter = 0;
    static MadeFolders made;
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("qf_planner_" + std::to_string(getpid()) + "_" + name + "_" + std::to_string(++counter)))
                                .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    made.dirs.push_back(dir);
    return dir;
}

std::string SaveFile(const std::string& saveArea, const std::string& name) {
    return saveArea + "/Tidewell/" + name;
}

std::string ReadFile(const std::string& path) {
    // Read in the planner, the file holds what its frames handed to the writer thread.
    LoadSave_FinishLaterWrites();
    // In one read: some files the tests read back are tens of megabytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::string();
    const std::streamoff size = in.tellg();
    if (size < 0) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void StepClock(std::int64_t micros) {
    Platform_StepTestClock(micros);
}

std::string TestProject(const std::string& fonts) {
    std::string json = ReadFile(QF_PLANNER_PROJECT);
    const std::string open = "\n \"fonts\": [";
    const std::size_t from = json.find(open);
    const std::size_t to = json.find("\n ],", from);
    if (from == std::string::npos || to == std::string::npos) return std::string();
    json.replace(from + open.size(), to - from - open.size(), fonts);
    return json;
}

std::string BuildDataFile(const std::string& json, const std::string& manifest) {
    if (json.empty()) return std::string();
    const std::string project = QF_PLANNER_PROJECT;
    qfbuild::Project p;
    std::string error;
    if (!qfbuild::Project_Parse(json, project, project.substr(0, project.rfind('/')), p, error, manifest)) {
        std::fprintf(stderr, "the test data file does not build: %s\n", error.c_str());
        return std::string();
    }
    const std::vector<std::uint8_t> bytes = qfbuild::Project_Build(p);
    const std::string path = TempFolder("data") + "/data.win";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TestDataFile(const std::string& fonts) {
    static std::map<std::string, std::string> built;
    auto it = built.find(fonts);
    if (it != built.end()) return it->second;
    return built[fonts] = BuildDataFile(TestProject(fonts), QF_PLANNER_MANIFEST);
}

std::string BoxFonts() {
    std::string fonts;
    for (int f = 0; f < 20; ++f) {
        // Fonts 18 and 19, the wizard's heading and text, have glyphs of 10 x 20.
        const int height = f >= 18 ? 20 : 14 + 2 * (f / 2);
        fonts += std::string(f ? "," : "") + "{\"name\": \"fnt_box_" + std::to_string(f) + "\", \"solid\": [10, " +
                 std::to_string(height) + ", " + std::to_string(height * 3 / 4) + "], \"first\": 32, \"last\": 255}";
    }
    return fonts;
}

std::string WideFontZero() {
    std::string fonts = BoxFonts();
    const std::string from = "\"fnt_box_0\", \"solid\": [10,";
    fonts.replace(fonts.find(from), from.size(), "\"fnt_box_0\", \"solid\": [30,");
    return fonts;
}

namespace {
constexpr std::uintmax_t kMaxOutputBytes = std::uintmax_t(256) << 20;
constexpr std::size_t kKeptOutputBytes = std::size_t(1) << 20;
} // namespace

Result RunPlanner(const Launch& run, int seconds) {
    Result result;
    const std::string probePath = run.saveArea + "/probe.txt";
    const std::string outputPath = run.saveArea + "/output.txt";
    std::filesystem::remove(probePath);
    // The planner's error handler writes its report and ends the run with code 0, so a script
    // error would otherwise look like a run that simply ended: a report the run wrote is shown.
    const std::string crashPath = SaveFile(run.saveArea, "crash_current.txt");
    const std::string crashBefore = std::filesystem::exists(crashPath) ? ReadFile(crashPath) : std::string();
    std::fflush(nullptr);
    int ask[2], done[2];
    if (pipe(ask) != 0 || pipe(done) != 0) {
        ADD_FAILURE() << "no pipes for the planner's cues";
        return result;
    }
    // The planner's temporary folder goes into a folder of the test's own, so that a planner the
    // test kills (which cannot delete it) leaves nothing behind the test.
    const std::string tempPath = TempFolder("tmp");
    if (run.beforeFork) run.beforeFork();
    const pid_t pid = fork();
    if (pid != 0 && run.afterFork) run.afterFork();
    if (pid == 0) {
        close(ask[0]);
        close(done[1]);
        g_cueAsk = ask[1];
        g_cueDone = done[0];
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        setenv("XDG_DATA_HOME", run.saveArea.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TMPDIR", tempPath.c_str(), 1);
        for (const auto& [k, v] : run.env) {
            // The test's dialog script answers the file dialogs through the Host's stand-in; the
            // planner itself reads no variable for that, so none is set.
            if (k == "QF_FILE_DIALOG")
                Host::FileDialog_SetStandIn(v);
            else
                setenv(k.c_str(), v.c_str(), 1);
        }
        if (!Host::SetWorkingDirectory(run.saveArea)) _exit(101);
        if (run.clockSeconds > 0) Platform_SetTestClock(run.clockSeconds);
        g_run = &run;
        g_probe.path = probePath;
        RunServices services = RunServices_Defaults();
        g_defaultStep = services.eventStepPass;
        services.eventStepPass = &StepPass;
        g_RunServices = services;
        app::Install();
        if (run.inChild) run.inChild();
        std::vector<std::string> args = {"Tidewell", "-game",
                                         run.dataFile.empty() ? std::string(QF_PLANNER_DATA_FILE) : run.dataFile};
        for (const std::string& a : run.args) args.push_back(a);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        const int code = WinMain(static_cast<int>(argv.size()), argv.data());
        std::fflush(nullptr);
        _exit(code);
    }
    close(ask[1]);
    close(done[0]);
    fcntl(ask[0], F_SETFL, fcntl(ask[0], F_GETFL) | O_NONBLOCK);
    int status = 0;
    bool hung = false;
    bool flooding = false;
    std::string pendingCues;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto killAt = std::chrono::steady_clock::time_point::max();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (!run.killAfterKey.empty() && killAt == std::chrono::steady_clock::time_point::max() &&
            ReadFile(probePath).find(run.killAfterKey + "=") != std::string::npos)
            killAt = now + std::chrono::milliseconds(run.killAfterMs);
        // A planner caught in a loop that prints a warning each turn would fill the disk, which the
        // other tests and builds on this machine share, long before the deadline.
        std::error_code sizeError;
        flooding = std::filesystem::file_size(outputPath, sizeError) > kMaxOutputBytes && !sizeError;
        if (now > deadline || now >= killAt || flooding) {
            hung = now > deadline;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // A cue wakes this at once; otherwise the child's end is looked for every 10 ms.
        pollfd cue{ask[0], POLLIN, 0};
        poll(&cue, 1, 10);
        RunCues(run, ask[0], done[1], pendingCues);
    }
    close(ask[0]);
    close(done[1]);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(ReadFile(probePath));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) result.probe.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    result.output = ReadFile(outputPath);
    if (flooding) {
        if (result.output.size() > 2 * kKeptOutputBytes)
            result.output = result.output.substr(0, kKeptOutputBytes) + "\n[... " +
                            std::to_string(result.output.size() - 2 * kKeptOutputBytes) + " bytes left out ...]\n" +
                            result.output.substr(result.output.size() - kKeptOutputBytes);
        result.output +=
            "\n[the planner's output passed " + std::to_string(kMaxOutputBytes >> 20) + " MB and it was killed]\n";
        ADD_FAILURE() << "the planner's output passed " << (kMaxOutputBytes >> 20) << " MB; its end:\n"
                      << result.output.substr(result.output.size() - std::min<std::size_t>(result.output.size(), 4096));
    } else if (hung)
        result.output += "\n[the planner was still running after " + std::to_string(seconds) + " s and was killed]\n";
    else if (WIFSIGNALED(status))
        result.output += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + ")\n";
    if (std::filesystem::exists(crashPath)) {
        const std::string crash = ReadFile(crashPath);
        if (crash != crashBefore) {
            result.output += "\n[the planner wrote a crash report]\n" + crash;
            std::fprintf(stderr, "[the planner wrote a crash report]\n%s\n", crash.c_str());
            if (!run.crashExpected) ADD_FAILURE() << "the planner wrote a crash report:\n" << crash;
        }
    }
    // A scenario's wait that reached its ceiling says what it waited for.
    for (auto [it, end] = result.probe.equal_range("gave up"); it != end; ++it)
        ADD_FAILURE() << "the planner gave up waiting for " << it->second;
    return result;
}

} // namespace planner_test
