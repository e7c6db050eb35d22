// The planner's start-up as a user meets it: the program (Tidewell beside the benchmarks' folder)
// started with exec on an X server of the benchmark's own (Xvfb, Mesa's llvmpipe), timed from just
// before the exec to its first presented frame, with the time split by the phases of the program's
// start-up trace (QF_STARTUP_TRACE). And its memory: the resident set of the sign-in room after 20 s
// idle. The planner's server is an address where nothing listens, so its requests fail at once.
// Mesa and SDL settings in the environment (LP_NUM_THREADS, ...) reach the program.
// QF_BENCH_SMOKE=1 (the CI's smoke run) starts the program once and waits 2 s for the memory.
// And the idle room's CPU, with and without the dropping of frames that change nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}

// QF_BENCH_PROGRAM names another build's program (a RelWithDebInfo one, say).
std::string Program() {
    if (const char* other = std::getenv("QF_BENCH_PROGRAM")) return other;
    char self[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
    if (n <= 0) return {};
    std::string path(self, static_cast<std::size_t>(n));
    path = path.substr(0, path.rfind('/')); // bench/
    return path.substr(0, path.rfind('/')) + "/Tidewell";
}

long long NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for `done` with a ceiling (one minute) that only ends a hang.
template <class Done> bool Await(Done done) {
    for (int i = 0; i < 60000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A temporary folder for the X server's display number, the traces and the planner's files.
struct Scratch {
    std::string path;
    Scratch() {
        char pattern[] = "/tmp/qf_bench_startup_XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~Scratch() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

// Starts a program with the settings added to the environment and no terminal input or output.
pid_t Spawn(const std::vector<std::string>& words, const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The benchmark's own X server on a display number it picks itself.
struct XServer {
    Scratch scratch;
    pid_t pid = -1;
    std::string display;
    XServer() {
        const std::string file = scratch.path + "/display";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        pid = Spawn({"Xvfb", "-displayfd", std::to_string(fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {});
        close(fd);
        Await([&] {
            const std::string text = ReadFile(file);
            if (text.empty() || text.back() != '\n') return false;
            display = ":" + text.substr(0, text.size() - 1);
            return true;
        });
    }
    ~XServer() { Stop(pid); }
};

struct Planner {
    pid_t pid = -1;
    std::string trace;
    long long started = 0;
    // `cache`: the XDG cache folder, where Mesa keeps the shaders it compiled in earlier runs.
    // `more`: settings added to the environment.
    Planner(const XServer& x, const Scratch& scratch, const std::string& name, const std::string& cache,
            std::vector<std::string> more = {}) {
        trace = scratch.path + "/" + name + ".trace";
        started = NowMicros();
        std::vector<std::string> env = {
            "DISPLAY=" + x.display,    "QF_STARTUP_TRACE=" + trace, "XDG_DATA_HOME=" + scratch.path + "/data",
            "XDG_CACHE_HOME=" + cache, "SDL_AUDIODRIVER=dummy",     "TIDEWELL_SERVER=http://127.0.0.1:9"};
        env.insert(env.end(), more.begin(), more.end());
        pid = Spawn({Program()}, env);
    }
    ~Planner() { Stop(pid); }
    bool Presented() const { return ReadFile(trace).find("first frame\t") != std::string::npos; }
    // Microseconds per phase, from the exec; "process start" is the exec to the program's main.
    std::map<std::string, double> Phases() const {
        std::map<std::string, double> phases;
        std::istringstream lines(ReadFile(trace));
        long long previous = started;
        std::string phase, time;
        while (std::getline(lines, phase, '\t') && std::getline(lines, time)) {
            const long long at = std::atoll(time.c_str());
            phases[phase] += static_cast<double>(at - previous);
            previous = at;
            if (phase == "first frame") break;
        }
        phases["total"] = static_cast<double>(previous - started);
        return phases;
    }
};

bool Ready(benchmark::State& state, const XServer& x) {
    if (access(Program().c_str(), X_OK) != 0) {
        state.SkipWithError("no Tidewell beside the benchmarks");
        return false;
    }
    if (x.display.empty()) {
        state.SkipWithError("no Xvfb");
        return false;
    }
    return true;
}

std::string Underscored(std::string name) {
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// Argument 0: a warm start (Mesa's shader cache filled by an untimed run first), as every start
// after the first; 1: a cold one (an empty cache each time), as the first start after installing.
void BM_StartupToFirstFrame(benchmark::State& state) {
    XServer x;
    Scratch scratch;
    if (!Ready(state, x)) return;
    const bool cold = state.range(0) == 1;
    const std::string warmCache = scratch.path + "/cache";
    if (!cold) {
        Planner first(x, scratch, "fill", warmCache);
        Await([&] { return first.Presented(); });
    }
    std::map<std::string, double> sums;
    int run = 0;
    for (auto _ : state) {
        const std::string name = std::to_string(run++);
        Planner planner(x, scratch, name, cold ? scratch.path + "/cache" + name : warmCache);
        if (!Await([&] { return planner.Presented(); })) {
            state.SkipWithError("the planner presented no frame");
            return;
        }
        const std::map<std::string, double> phases = planner.Phases();
        for (const auto& [phase, us] : phases) sums[phase] += us;
        state.SetIterationTime(phases.at("total") / 1e6);
    }
    for (const auto& [phase, us] : sums) state.counters[Underscored(phase) + "_ms"] = us / 1000.0 / run;
}
BENCHMARK(BM_StartupToFirstFrame)
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(Smoke() ? 1 : 10)
    ->Unit(benchmark::kMillisecond);

long ResidentKilobytes(pid_t pid) {
    std::istringstream lines(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void BM_SignInRoomIdleMemory(benchmark::State& state) {
    XServer x;
    Scratch scratch;
    if (!Ready(state, x)) return;
    for (auto _ : state) {
        Planner planner(x, scratch, "idle", scratch.path + "/cache");
        if (!Await([&] { return planner.Presented(); })) {
            state.SkipWithError("the planner presented no frame");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(Smoke() ? 2 : 20));
        state.counters["rss_MB"] = static_cast<double>(ResidentKilobytes(planner.pid)) / 1024.0;
    }
}
BENCHMARK(BM_SignInRoomIdleMemory)->Iterations(1)->Unit(benchmark::kSecond);

// CPU time in clock ticks of the process (all threads) or of one of its threads (utime + stime).
double CpuTicks(const std::string& statPath) {
    const std::string text = ReadFile(statPath);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks;
}

int Count(const std::string& counts, const std::string& name) {
    std::istringstream lines(counts);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + " ", 0) == 0) return std::atoi(line.c_str() + name.size() + 1);
    return 0;
}

// The planner's frame counts: it is sent SIGUSR1 and writes them at the end of its next frame,
// with the number of times it was asked (empty when no answer came).
std::string AskForCounts(const Planner& planner, const std::string& file, int* asked) {
    kill(planner.pid, SIGUSR1);
    const std::string answer = "asked " + std::to_string(++*asked) + "\n";
    std::string counts;
    Await([&] {
        counts = ReadFile(file);
        return counts.find(answer) != std::string::npos;
    });
    return counts;
}

// The sign-in room idle (after its first frame and 2 s to settle) for 20 s: the CPU of all the
// program's threads and of its main thread in % of one core, frames presented a second and the
// resident set at the end. Argument `skip`: 1 with frames that draw what the window shows dropped
// (as shipped), 0 with every frame made and presented (QF_FRAME_SKIP=0, a setting for this only);
// `partial`: 1 with changed frames made only where they changed (as shipped), 0 made whole
// (QF_FRAME_PARTIAL=0, likewise).
void BM_SignInRoomIdleCpu(benchmark::State& state) {
    XServer x;
    Scratch scratch;
    if (!Ready(state, x)) return;
    const bool skip = state.range(0) == 1, partial = state.range(1) == 1;
    const std::string counts = scratch.path + "/counts";
    for (auto _ : state) {
        Planner planner(x, scratch, "cpu", scratch.path + "/cache",
                        {"QF_FRAME_SKIP=" + std::string(skip ? "1" : "0"),
                         "QF_FRAME_PARTIAL=" + std::string(partial ? "1" : "0"), "QF_FRAME_COUNTS=" + counts});
        if (!Await([&] { return planner.Presented(); })) {
            state.SkipWithError("the planner presented no frame");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        int asked = 0;
        const std::string before = AskForCounts(planner, counts, &asked);
        const std::string proc = "/proc/" + std::to_string(planner.pid);
        const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
        const double total0 = CpuTicks(proc + "/stat"),
                     main0 = CpuTicks(proc + "/task/" + std::to_string(planner.pid) + "/stat");
        const long long t0 = NowMicros();
        std::this_thread::sleep_for(std::chrono::seconds(Smoke() ? 2 : 20));
        const double seconds = double(NowMicros() - t0) / 1e6;
        const double total1 = CpuTicks(proc + "/stat"),
                     main1 = CpuTicks(proc + "/task/" + std::to_string(planner.pid) + "/stat");
        const std::string after = AskForCounts(planner, counts, &asked);
        state.counters["total_cpu_pct"] = 100.0 * (total1 - total0) / ticksPerSecond / seconds;
        state.counters["main_cpu_pct"] = 100.0 * (main1 - main0) / ticksPerSecond / seconds;
        state.counters["presents_per_s"] = double(Count(after, "presented") - Count(before, "presented")) / seconds;
        state.counters["partial_per_s"] = double(Count(after, "partial") - Count(before, "partial")) / seconds;
        state.counters["damaged_px"] = Count(after, "damaged");
        state.counters["rss_MB"] = static_cast<double>(ResidentKilobytes(planner.pid)) / 1024.0;
        std::istringstream tasks(ReadFile(proc + "/status"));
        for (std::string line; std::getline(tasks, line);)
            if (line.rfind("Threads:", 0) == 0) state.counters["threads"] = std::atof(line.c_str() + 8);
    }
}
BENCHMARK(BM_SignInRoomIdleCpu)
    ->ArgNames({"skip", "partial"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
