// The child-process runner of the planner's tests.
#include "PlannerRun.h"

#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Variable/InstanceLinks.h"
#include "Win32/QuillfenM.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

void StepPass(int kind) {
    if (kind == 0 && g_run && g_run->hook) {
        ++g_step;
        bool end = g_run->hook(g_step, g_probe);
        if (g_step >= g_run->maxSteps) end = true;
        if (end) g_PendingRoom = kRoomEndGame;
    }
    g_defaultStep(kind);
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
    if (value.kind() == VALUE_STRING) return Put(key, std::string(value.text()));
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value.real());
    if (value.undefined()) std::snprintf(text, sizeof text, "undefined");
    Put(key, std::string(text));
}

std::string Result::First(const std::string& key) const {
    auto it = probe.find(key);
    return it == probe.end() ? std::string("<none>") : it->second;
}

qf::Ctx Controller() {
    CInstance* instance = nullptr;
    Object_ForEachInstance(app::ob_persistent, &FirstLive, &instance);
    return qf::Ctx{instance, instance};
}

std::string TempFolder(const std::string& name) {
    static int counter = 0;
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("qf_planner_" + std::to_string(getpid()) + "_" + name + "_" + std::to_string(++counter)))
                                .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string SaveFile(const std::string& saveArea, const std::string& name) {
    return saveArea + "/Tidewell/" + name;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

Result RunPlanner(const Launch& run, int seconds) {
    Result result;
    const std::string probePath = run.saveArea + "/probe.txt";
    const std::string outputPath = run.saveArea + "/output.txt";
    std::filesystem::remove(probePath);
    std::fflush(nullptr);
    if (run.beforeFork) run.beforeFork();
    const pid_t pid = fork();
    if (pid != 0 && run.afterFork) run.afterFork();
    if (pid == 0) {
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        setenv("XDG_DATA_HOME", run.saveArea.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const auto& [k, v] : run.env) setenv(k.c_str(), v.c_str(), 1);
        if (chdir(run.saveArea.c_str()) != 0) _exit(101);
        g_run = &run;
        g_probe.path = probePath;
        RunServices services = RunServices_Defaults();
        g_defaultStep = services.eventStepPass;
        services.eventStepPass = &StepPass;
        g_RunServices = services;
        app::Install();
        std::vector<std::string> args = {"Tidewell", "-game", QF_PLANNER_DATA_FILE};
        for (const std::string& a : run.args) args.push_back(a);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        const int code = WinMain(static_cast<int>(argv.size()), argv.data());
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto killAt = std::chrono::steady_clock::time_point::max();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (!run.killAfterKey.empty() && killAt == std::chrono::steady_clock::time_point::max() &&
            ReadFile(probePath).find(run.killAfterKey + "=") != std::string::npos)
            killAt = now + std::chrono::milliseconds(run.killAfterMs);
        if (now > deadline || now >= killAt) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(ReadFile(probePath));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) result.probe.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    result.output = ReadFile(outputPath);
    if (WIFSIGNALED(status)) result.output += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + ")\n";
    return result;
}

} // namespace planner_test
