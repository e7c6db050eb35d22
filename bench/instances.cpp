// A room with 10,000 instances, each with a Step handler that adds 1 to one of its members: CPU
// time of the main thread per frame update (every pass, the Step pass among them), median over
// the frames. bench/lua/instances.lua runs the same loop in Lua 5.4 (a table per instance, a step
// function each); bench/run_instances.sh runs both and prints the ratio.
#include "Files/Code/GarbageCollector.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"

#include "BenchObjects.h"
#include "ThreadCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kInstances = 10000;
constexpr std::int32_t kCounterSlot = 0;

// The compiled Step event: counter += 1, as compiled code adds to a member: a number in place
// (the kind tested, as Lua's addition tests its operands), anything else through the operator.
[[gnu::noinline]] void AddOneToValue(RValue* v) {
    RValue one;
    one.InitNumber(1);
    *v = *v + one;
}
void StepAddsOne(CInstance* self, CInstance*) {
    RValue* v = reinterpret_cast<ZDObjectBase*>(self)->FindOrAddSlot(kCounterSlot);
    if (v->Kind() == VALUE_REAL)
        v->val += 1;
    else
        AddOneToValue(v);
}

CompiledFunctionRow s_rows[] = {{"qfl_Object_ob_step_Step_0", reinterpret_cast<void (*)()>(&StepAddsOne), nullptr}};

struct Game {
    std::vector<std::uint8_t> image;
    CRoom room;
    Game() {
        // The size-class pools, as the runner starts them: the instances, their member maps,
        // cells and list nodes come from where they come from in a game.
        MemoryManager_Init();
        Runner_MarkMainThread();
        static CompiledCodeInfo info{};
        info.functionTable = s_rows;
        info.codeEntryCount = 1;
        Code_SetCompiledCode(&info);
        qfbuild::ObjectDesc o;
        o.name = "ob_step";
        o.events = {{3, 0, 0}};
        image = BenchObjects_Load({o});
        Run_Room = &room;
        g_PendingRoom = kRoomNone;
        for (int i = 0; i < kInstances; ++i) {
            CInstance* inst = Room_CreateInstanceDepth(&room, 0, 0, 0, 0);
            reinterpret_cast<ZDObjectBase*>(inst)->SetSlotReal(kCounterSlot, 0, 0);
        }
    }
};

void Frames(benchmark::State& state, void (*frame)()) {
    static Game game;
    std::vector<double> times;
    for (auto _ : state) {
        const double t0 = ThreadCpuMicros();
        frame();
        times.push_back(ThreadCpuMicros() - t0);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    state.counters["median_cpu_us"] = times[times.size() / 2];
    const RValue* v = reinterpret_cast<ZDObjectBase*>(game.room.active.first)->FindSlot(kCounterSlot);
    if (!v || v->val < static_cast<double>(state.iterations())) state.SkipWithError("the Step events did not run");
}

// The whole frame update: every pass of the frame in order with the pending work after each.
void BM_Update10000Steps(benchmark::State& state) {
    Frames(state, [] { Run_Update(); });
}
BENCHMARK(BM_Update10000Steps)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The Step pass alone.
void BM_StepPass10000(benchmark::State& state) {
    Frames(state, [] { Event_StepPass(kStepNormal); });
}
BENCHMARK(BM_StepPass10000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The frame update inside the profiler's frame and step hooks, profiling off and then on: the
// ratio of the two rows, taken in the same run, is what profiling costs a 10,000-instance frame.
void ProfiledFrames(benchmark::State& state, bool on) {
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(on);
    Frames(state, [] {
        Profiler_BeginFrame();
        Profiler_BeginStep();
        Run_Update();
        Profiler_EndStep();
        Profiler_EndFrame();
    });
    if (on && g_Profiler.frameCount != int(state.iterations())) state.SkipWithError("the frames were not profiled");
    Profiler_Shutdown();
}
void BM_Update10000StepsProfilingOff(benchmark::State& state) {
    ProfiledFrames(state, false);
}
BENCHMARK(BM_Update10000StepsProfilingOff)->Iterations(2000)->Unit(benchmark::kMicrosecond);
void BM_Update10000StepsProfilingOn(benchmark::State& state) {
    ProfiledFrames(state, true);
}
BENCHMARK(BM_Update10000StepsProfilingOn)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
