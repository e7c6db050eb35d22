// The calendar benchmark's shared pieces: the planner run helpers and the timed job every row
// uses, the recorded draw calls the loops and whole frames issue again, and every row's entry
// for the registrations in calendar.cpp. Private to the benchmark; its rows are in calendar/.
#pragma once

#include "../FrameFigures.h"
#include "../ThreadCpu.h"
#include "planner/PlannerRun.h"
#include "planner/Scenario.h"

#include "Files/Code/Function.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/IO/IO_FrameState.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Room.h"
#include "Platform/MemoryManager.h"
#include "app/calendar/Calendar.h"
#include "app/calendar/Events.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/Widget.h"

#include <SDL2/SDL.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

using namespace planner_test;
using app::At;

namespace calendar_bench {

// ---------------------------------------------------------------------------------------------
// Calls timed inside one step

constexpr double D = 45500;

struct Job {
    int room;
    std::function<void()> setUp; // run once
    std::function<void()> reset; // run before every timed call
    std::function<void()> call;  // the timed call
};

// What a job's calls counted for the benchmark's own counters (set in the planner's process and
// handed back): -1 when the job counts nothing.
constexpr int kCounted = 72;

// The planner thread's own counts of what its processor did (one group, so that every count
// covers the same span), opened only when QF_BENCH_COUNTERS is set: on this virtual machine each
// read of them traps to the host, which adds about a millisecond of the thread's CPU time a frame
// (the cycles counted do not include it), so a row's times are taken without them. Where the
// kernel or the host gives none, every read is -1. A side of a row reads them before and after
// its call and keeps the difference.
class ThreadCounters {
public:
    static constexpr int kCount = 8;
    static constexpr const char* kNames[kCount] = {"cycles",     "instructions", "branch_misses", "l1d_misses",
                                                   "l1i_misses", "l2_misses",    "page_faults",   "context_switches"};
    ThreadCounters() {
        const char* asked = std::getenv("QF_BENCH_COUNTERS");
        if (!asked) return;
        const std::pair<std::uint32_t, std::uint64_t> events[kCount] = {
            {PERF_TYPE_HARDWARE, PERF_COUNT_HW_CPU_CYCLES},
            {PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS},
            {PERF_TYPE_HARDWARE, PERF_COUNT_HW_BRANCH_MISSES},
            {PERF_TYPE_HW_CACHE,
             PERF_COUNT_HW_CACHE_L1D | PERF_COUNT_HW_CACHE_OP_READ << 8 | PERF_COUNT_HW_CACHE_RESULT_MISS << 16},
            {PERF_TYPE_HW_CACHE,
             PERF_COUNT_HW_CACHE_L1I | PERF_COUNT_HW_CACHE_OP_READ << 8 | PERF_COUNT_HW_CACHE_RESULT_MISS << 16},
            // The second-level cache's misses of data and instruction requests on these AMD cores.
            {PERF_TYPE_RAW, 0x964},
            {PERF_TYPE_SOFTWARE, PERF_COUNT_SW_PAGE_FAULTS},
            {PERF_TYPE_SOFTWARE, PERF_COUNT_SW_CONTEXT_SWITCHES}};
        for (int k = 0; k < kCount; ++k) {
            perf_event_attr a{};
            a.size = sizeof a;
            a.type = events[k].first;
            a.config = events[k].second;
            a.disabled = k == 0;
            a.exclude_hv = 1;
            // QF_BENCH_COUNTERS=user: the planner's own code only (not the kernel's work for it).
            a.exclude_kernel = events[k].first != PERF_TYPE_SOFTWARE && std::string(asked) == "user";
            a.read_format = PERF_FORMAT_GROUP | PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
            fds_[k] = int(syscall(SYS_perf_event_open, &a, 0, -1, k ? fds_[0] : -1, 0));
            if (fds_[k] < 0) {
                Close();
                return;
            }
        }
        ioctl(fds_[0], PERF_EVENT_IOC_ENABLE, PERF_IOC_FLAG_GROUP);
    }
    ~ThreadCounters() { Close(); }
    ThreadCounters(const ThreadCounters&) = delete;
    ThreadCounters& operator=(const ThreadCounters&) = delete;
    // The counts so far; -1 each when they are not counted or the group was ever off its counters
    // (the host shares them out by turns, and a scaled count is a guess).
    std::array<double, kCount> Read() const {
        std::array<double, kCount> out;
        out.fill(-1);
        std::uint64_t buffer[3 + kCount] = {};
        if (fds_[0] < 0 || read(fds_[0], buffer, sizeof buffer) != ssize_t(sizeof buffer)) return out;
        if (buffer[0] != kCount || buffer[1] != buffer[2]) return out;
        for (int k = 0; k < kCount; ++k) out[k] = double(buffer[3 + k]);
        return out;
    }

private:
    void Close() {
        for (int& fd : fds_) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }
    int fds_[kCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

qf::Ctx C();
V Make(int object);
V Array(std::initializer_list<V> items);
V Row(double start, double end, double startTime, double endTime, const std::string& title, const V& calendar);
V NewCalendar(const char* id, bool share);
V ManyRows(const V& a, const V& b);
void SetRows(const V& rows);
void Blocks(int object, int days, const V& calendar);
void MonthView();
long ThreadFaults();
double Timed(const std::string& name, const Job& job, int reps, const std::string& feed = "");
int Reps(int full);
void Report(benchmark::State& state, double seconds);

// The store's row count after the last call, and what a job's calls counted (both set in the planner's
// process).
extern double rows;
extern std::array<double, kCounted> counted;

// ---------------------------------------------------------------------------------------------
// Calls recorded and issued again

struct DrawCall {
    BuiltinFunction function;
    BuiltinFunctionEntry* entry;
    CInstance* self;
    CInstance* other;
    std::vector<V> owned;     // the arguments, kept alive
    std::vector<RValue> args; // their bits, as the built-in takes them
};
struct CallFrame {
    std::vector<DrawCall> calls;
    // In whole frames: where each draw pass began (the call count then), so that the loop issues
    // each pass's calls in the same pass of its own frame.
    std::vector<std::size_t> passes;
};
extern std::vector<CallFrame> callFrames;
extern bool recording;
extern std::size_t issued;

void StartRecording();
void StopRecording();
void RecordFrames(int count, const std::function<void()>& reset, const std::function<void()>& frame);
void Issue(const CallFrame& frame, std::size_t from, std::size_t to);
void IssueNextFrame();

// ---------------------------------------------------------------------------------------------
// The rows

void BM_ImportTenThousandEvents(benchmark::State& state);
void BM_ExportTenThousandEvents(benchmark::State& state);
void BM_DeleteFromTenThousandRows(benchmark::State& state);
void BM_DayPassThreeHundredBlocks(benchmark::State& state);
void BM_MonthPassThreeHundredBlocks(benchmark::State& state);
void BM_YearPassTwentyCoursesTenThousandEvents(benchmark::State& state);
void BM_WeekViewFrameIdle(benchmark::State& state);
void BM_WeekViewFrameIdleAfterWarmPass(benchmark::State& state);
void BM_WeekViewFrameIdleSameCalls(benchmark::State& state);
void BM_WeekViewFrameIdleBesideSameCalls(benchmark::State& state);
void BM_WeekViewFrameScrolling(benchmark::State& state);
void BM_WeekViewFrameCppLoop(benchmark::State& state);
void BM_WeekViewFrameCppLoopWithTargets(benchmark::State& state);
void BM_WeekViewFrameCppLoopSameCalls(benchmark::State& state);
void BM_MonthRebuildTenThousandRows(benchmark::State& state);
void BM_MonthRebuildPlainLoop(benchmark::State& state);
void BM_YearViewFrameIdle(benchmark::State& state);
void BM_YearViewFrameRender(benchmark::State& state);
void BM_YearViewFrameCppLoop(benchmark::State& state);
void BM_WeekFramesIdle(benchmark::State& state);
void BM_WeekFramesIdleSameCalls(benchmark::State& state);
void BM_WeekFramesSweeping(benchmark::State& state);
void BM_WeekFramesSweepingSameCalls(benchmark::State& state);
void BM_WeekFramesRepaint(benchmark::State& state);
void BM_WeekFramesRepaintSameCalls(benchmark::State& state);
void BM_WeekFramesStretchDrag(benchmark::State& state);
void BM_WeekFramesStretchDragSameCalls(benchmark::State& state);
void BM_OneDayDragImpactful(benchmark::State& state);
void BM_OneDayDragNeutral(benchmark::State& state);
void BM_WeekFramesPopupOpen(benchmark::State& state);
void BM_MonthViewFrameIdle(benchmark::State& state);
void BM_MonthViewFrameSweep(benchmark::State& state);
void BM_MonthViewFrameSweepSameCalls(benchmark::State& state);
void BM_MonthViewFrameRepaint(benchmark::State& state);
void BM_MonthFramesIdle(benchmark::State& state);
void BM_MonthViewFrameCppLoopIdle(benchmark::State& state);
void BM_MonthViewFrameCppLoopRepaint(benchmark::State& state);
void BM_MonthViewFrameCppLoopSameCalls(benchmark::State& state);
void BM_MonthViewFrameIdleByTurns(benchmark::State& state);
void BM_MonthViewFrameSweepByTurns(benchmark::State& state);
void BM_MonthViewFrameRepaintByTurns(benchmark::State& state);
void BM_MonthDayWindowTwoHundredBars(benchmark::State& state);
void BM_WeekScrolled200Blocks1000Frames(benchmark::State& state);
void BM_MonthIdle400Bars1000Frames(benchmark::State& state);

} // namespace calendar_bench
