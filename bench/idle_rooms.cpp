// Each room a signed-in student meets, left alone: the sign-in room as the program starts, then,
// signed in through a test server of the benchmark's own (with two courses, one planned
// automatically), the day, week, month and year views, the dashboard, the course room and the
// settings window. The planner runs as its tests run it (a forked child with the planner's code
// and data file) in a window on an X server of the benchmark's own (Xvfb, Mesa's llvmpipe). Once
// the room stands and 2 s have passed, the child measures itself for 20 s (QF_BENCH_SMOKE: 2 s):
// the CPU of all its threads and of its main thread in % of one core (and the main thread's time
// in the kernel and its sleeps a second), frames presented a second, and its resident set at the
// end. The program is linked with the planner's placement of its frame functions. The hook that
// plays the frames reads a clock each frame and nothing more while it measures.
// The states' rows (BM_StateIdleCpu) walk the states of the idle tests (tests/planner/IdleStates.h)
// the same way: every state a user reaches in the sign-in screen, a student's calendar views, a
// teacher's dashboard and course window, each measured in turn in one run of its walk.
#include "planner/IdleRooms.h"
#include "planner/IdleStates.h"
#include "planner/PlannerRun.h"
#include "ServedRun.h"

#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/VertexBuilderEnds.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace planner_test;

namespace {

bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}

// The benchmark's own X server on a display number it picks itself.
struct XServer {
    pid_t pid = -1;
    std::string display;
    XServer() {
        const std::string file = TempFolder("idle_rooms_x") + "/display";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            const std::string number = std::to_string(fd);
            execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fd);
        for (int i = 0; i < 10000 && display.empty(); ++i) {
            const std::string text = ReadFile(file);
            if (!text.empty() && text.back() == '\n') display = ":" + text.substr(0, text.size() - 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~XServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Read line by line: the file's size says 0, so a read of the whole file by its size gets nothing.
long ResidentKilobytes() {
    std::ifstream lines("/proc/self/status");
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The CPU of the process and of the calling (main) thread, and the wall clock, in seconds; the
// frames recorded, the batches drawn (and why each ended) and the GL calls recorded so far.
struct Sample {
    double total = 0, main = 0, wall = 0;
    int presented = 0;
    double mainSystem = 0; // of main: the time in the kernel
    long mainWaits = 0;    // the main thread's voluntary context switches (sleeps and waits)
    std::int64_t frames = 0, batches = 0, calls = 0;
    std::int64_t ends[kBatchEndReasons] = {};
    static Sample Take() {
        rusage all{}, own{};
        getrusage(RUSAGE_SELF, &all);
        getrusage(RUSAGE_THREAD, &own);
        Sample s{Seconds(all.ru_utime) + Seconds(all.ru_stime), Seconds(own.ru_utime) + Seconds(own.ru_stime), Now(),
                 g_FramePacing.presentedFrames};
        s.mainSystem = Seconds(own.ru_stime);
        s.mainWaits = own.ru_nvcsw;
        s.frames = g_GLRecorderStats.recordedFrames + g_GLRecorderStats.unchangedFrames + g_GLRecorderStats.liveFrames;
        s.batches = g_VertexBuilderStats.batches;
        s.calls = g_GLRecorderStats.recordedCalls;
        for (int i = 0; i < kBatchEndReasons; ++i) s.ends[i] = g_BatchEnds[i];
        return s;
    }
};

// Per frame of the window: batches, the reasons they ended, recorded calls.
std::string PerFrame(const Sample& start, const Sample& end) {
    const double frames = double(end.frames - start.frames > 0 ? end.frames - start.frames : 1);
    static const char* const kReasons[] = {"texture", "primitive", "format", "state", "strip", "full", "flush"};
    char text[512];
    int n = std::snprintf(text, sizeof text, "frames %lld batches %.1f calls %.1f ends",
                          static_cast<long long>(end.frames - start.frames),
                          double(end.batches - start.batches) / frames, double(end.calls - start.calls) / frames);
    for (int i = 0; i < kBatchEndReasons && n > 0 && n < int(sizeof text); ++i)
        n += std::snprintf(text + n, sizeof text - std::size_t(n), " %s %.1f", kReasons[i],
                           double(end.ends[i] - start.ends[i]) / frames);
    return text;
}

// Frames that wait `seconds` of wall time, then measure the next `window` seconds into the probe,
// under keys that begin with `prefix`.
void AddMeasure(std::vector<Frame>& frames, double settle, double window, const std::string& prefix = "") {
    auto since = std::make_shared<double>(0);
    auto start = std::make_shared<Sample>();
    frames.push_back([since](Probe&) { *since = Now(); });
    frames.push_back(Until([since, settle] { return Now() - *since >= settle; }, "the settling"));
    // Under callgrind the child's counts start again here and are dumped at the window's end (its
    // file cg.<pid>.1): the window's instructions by function over the frames the row prints, which
    // no load moves (scripts/hot-code.sh reads them).
    frames.push_back([start](Probe&) {
        CALLGRIND_ZERO_STATS;
        *start = Sample::Take();
    });
    frames.push_back(Until([start, window] { return Now() - start->wall >= window; }, "the measured window"));
    frames.push_back([start, prefix](Probe& p) {
        const Sample end = Sample::Take();
        CALLGRIND_DUMP_STATS_AT("the measured window");
        const double wall = end.wall - start->wall;
        p.Put(prefix + "total", std::to_string(100.0 * (end.total - start->total) / wall));
        p.Put(prefix + "main", std::to_string(100.0 * (end.main - start->main) / wall));
        p.Put(prefix + "main system", std::to_string(100.0 * (end.mainSystem - start->mainSystem) / wall));
        p.Put(prefix + "main waits", std::to_string(double(end.mainWaits - start->mainWaits) / wall));
        p.Put(prefix + "presents", std::to_string(double(end.presented - start->presented) / wall));
        p.Put(prefix + "rss", std::to_string(double(ResidentKilobytes()) / 1024.0));
        p.Put(prefix + "made because", std::string(g_GLRecorderStats.lastMadeBecause));
        p.Put(prefix + "per frame", PerFrame(*start, end));
    });
}

// Argument: the room's place in IdleRooms().
void BM_RoomIdleCpu(benchmark::State& state) {
    const IdleRoom& room = IdleRooms()[std::size_t(state.range(0))];
    state.SetLabel(room.name);
    XServer x;
    if (x.display.empty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    constexpr const char* kEmail = "ida@example.org";
    constexpr const char* kPassword = "Secret9";
    const auto server = StartBenchServer(state, "idle_rooms_server", kEmail, kPassword);
    if (!server) return;
    for (auto _ : state) {
        std::vector<Frame> frames;
        if (room.enter) AddIdleSignIn(frames, kEmail, kPassword);
        AddEnterIdleRoom(frames, room);
        AddMeasure(frames, 2, Smoke() ? 2 : 20);
        Launch run = WindowRun(x.display, *server, "idle_rooms_save");
        run.hook = PlayFrames(std::move(frames));
        const Result r = RunPlanner(run, 300);
        if (r.Count("total") == 0) {
            state.SkipWithError(("the room was not measured: " + r.First("gave up") + "\n" + r.output).c_str());
            break;
        }
        state.counters["total_cpu_pct"] = std::atof(r.First("total").c_str());
        state.counters["main_cpu_pct"] = std::atof(r.First("main").c_str());
        state.counters["main_sys_pct"] = std::atof(r.First("main system").c_str());
        state.counters["main_waits_per_s"] = std::atof(r.First("main waits").c_str());
        state.counters["presents_per_s"] = std::atof(r.First("presents").c_str());
        state.counters["rss_MB"] = std::atof(r.First("rss").c_str());
        std::printf("%s: %s\n", room.name, r.First("per frame").c_str());
    }
    server->Stop();
}
BENCHMARK(BM_RoomIdleCpu)->ArgName("room")->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kSecond);

// Argument: the walk's place in idle::IdleWalks(). Each state of the walk is entered as a user
// enters it and measured as a room is, for QF_IDLE_STATE_SECONDS (default 5; QF_BENCH_SMOKE: 1)
// after a second to settle, the scripts' clock moving on a frame's time at each frame. A line a
// state is printed; the row's counters are its worst state's (and the largest resident set). The
// smoke run takes the walk's first two states only: it shows that the walk still runs, in seconds
// (every state of every walk took nine minutes of the test command).
void BM_StateIdleCpu(benchmark::State& state) {
    const idle::IdleWalk& walk = idle::IdleWalks()[std::size_t(state.range(0))];
    state.SetLabel(walk.name);
    const char* seconds = std::getenv("QF_IDLE_STATE_SECONDS");
    const double window = Smoke() ? 1 : seconds ? std::atof(seconds) : 5;
    XServer x;
    if (x.display.empty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    const auto server = StartBenchServer(state, "idle_states_server", walk.account.first, walk.account.second);
    if (!server) return;
    const std::vector<idle::IdleState> states(
        walk.states.begin(), walk.states.begin() + std::ptrdiff_t(Smoke() ? std::min<std::size_t>(2, walk.states.size())
                                                                          : walk.states.size()));
    for (auto _ : state) {
        std::vector<Frame> frames;
        if (walk.before) walk.before(frames);
        for (const idle::IdleState& s : states) {
            idle::AddEntry(frames, s);
            AddMeasure(frames, 1, window, s.name + " ");
        }
        Launch run = WindowRun(x.display, *server, "idle_states_save");
        run.clockSeconds = walk.clockSeconds;
        run.hook = idle::PacedFrames(std::move(frames));
        const Result r = RunPlanner(run, int(120 + states.size() * (window + 15)));
        if (r.Count("gave up") > 0) {
            state.SkipWithError(("the walk gave up: " + r.First("gave up") + "\n" + r.output).c_str());
            break;
        }
        double worstTotal = 0, worstMain = 0, worstPresents = 0, rss = 0;
        for (const idle::IdleState& s : states) {
            const std::string key = s.name + " ";
            if (r.Count(key + "total") == 0) {
                state.SkipWithError(("the state was not measured: " + s.name + "\n" + r.output).c_str());
                return;
            }
            const double total = std::atof(r.First(key + "total").c_str()),
                         main = std::atof(r.First(key + "main").c_str()),
                         presents = std::atof(r.First(key + "presents").c_str()),
                         resident = std::atof(r.First(key + "rss").c_str());
            std::printf("%-58s main %5.2f %%  total %5.2f %%  presents/s %5.2f  RSS %5.1f MB\n", s.name.c_str(), main,
                        total, presents, resident);
            worstTotal = std::max(worstTotal, total);
            worstMain = std::max(worstMain, main);
            worstPresents = std::max(worstPresents, presents);
            rss = std::max(rss, resident);
        }
        state.counters["worst_total_cpu_pct"] = worstTotal;
        state.counters["worst_main_cpu_pct"] = worstMain;
        state.counters["worst_presents_per_s"] = worstPresents;
        state.counters["max_rss_MB"] = rss;
    }
    server->Stop();
}
BENCHMARK(BM_StateIdleCpu)->ArgName("walk")->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
