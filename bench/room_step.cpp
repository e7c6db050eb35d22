// A room with 10,000 instances of one object whose Step event adds 1 to a member of the
// instance: the CPU time of one frame update (every pass of the update, most of them empty),
// against the same loop in Lua 5.4 (bench/lua/room_step.lua, run together by
// bench/run_room_step.sh).
#include "Files/Code/GarbageCollector.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "builder/DataFileWriter.h"
#include "builder/Objects.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kMemberSlot = 3;

void StepAddsOne(CInstance* self, CInstance*) {
    RValue* v = self->FindOrAddSlot(kMemberSlot);
    if (v->Kind() == VALUE_REAL)
        v->val += 1;
    else
        v->InitNumber(1);
}

CompiledFunctionRow g_rows[] = {{"qfl_Object_ob_bench_Step_0", reinterpret_cast<void (*)()>(&StepAddsOne), nullptr}};
CompiledCodeInfo g_code{};
std::vector<std::uint8_t> g_image;

void SetUpRoom(int count) {
    g_code.functionTable = g_rows;
    g_code.codeEntryCount = 1;
    Code_SetCompiledCode(&g_code);
    qfbuild::ObjectDesc o;
    o.name = "ob_bench";
    o.events = {{3, 0, 0}};
    qfbuild::DataFileWriter w;
    qfbuild::WriteObjects(w, {o}, 17);
    g_image = w.Finish();
    g_GameHeader.version = 17;
    Object_InitTable();
    // The OBJT chunk is the first chunk of the file.
    std::uint32_t length;
    std::memcpy(&length, &g_image[12], 4);
    Object_Load(g_image.data() + 16, length, g_image.data());
    ObjectLists_Build();
    Run_Room = new CRoom;
    for (int i = 0; i < count; ++i) Run_Room->CreateInstanceDepth(float(i % 640), float(i / 640), 0, 0);
}

// One frame's update: all passes in their order, the pending pass after each.
void room_step_frame(benchmark::State& state) {
    if (!Run_Room) SetUpRoom(10000);
    for (auto _ : state) Run_Update();
    state.counters["instances"] = double(Run_Room->active.count);
}
BENCHMARK(room_step_frame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The step pass alone.
void room_step_pass(benchmark::State& state) {
    if (!Run_Room) SetUpRoom(10000);
    for (auto _ : state) Event_StepPass(0);
}
BENCHMARK(room_step_pass)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
