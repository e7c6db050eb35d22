// The rollback state of one frame: 1,000 managed instances with 10 variables each (numbers, a
// string, a struct and an array among them) saved, loaded back and checksummed, as the sync-test
// back end does every frame. CPU time of the main thread per frame, median over the frames; the
// target is 2 ms for save, load and checksum together.
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "multiplayer/Rollback_State.h"
#include "multiplayer/lib/Sync.h"

#include "BenchObjects.h"
#include "ThreadCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Three rows share one lazily built game and one measuring loop, and differ in whether the saved
// bytes are also hashed and loaded back. The game lives in a function-local static, so it is built
// once, before the first row's loop, and later rows run on the instances that earlier ones left.
// Each iteration saves into the same byte and id buffers, and a loading row reads its state back
// from those same buffers.
constexpr int kInstances = 1000;

struct Game {
    std::vector<std::uint8_t> image;
    CRoom room;
    Game() {
        MemoryManager_Init();
        Runner_MarkMainThread();
        qfbuild::ObjectDesc o;
        o.name = "ob_player";
        image = BenchObjects_Load({o});
        Run_Room = &room;
        g_PendingRoom = kRoomNone;
        static const char* const kNumbers[] = {"hp", "mana", "speed_x", "speed_y", "score", "timer", "level"};
        for (int i = 0; i < kInstances; ++i) {
            CInstance* inst = Room_CreateInstanceDepth(&room, float(i), float(i % 50), 0, 0);
            inst->m_instanceFlags |= kInstanceManaged | kInstanceCreated;
            // The numbers are distinct across all instances: instance 2 gets 14 for hp up to 20
            // for level, and instance 3 starts at 21.
            for (int k = 0; k < 7; ++k) inst->SetMemberReal(kNumbers[k], i * 7 + k, 0);
            inst->SetMemberString("name", "player", 0);
            RValue s;
            RValue_InitNewStruct(&s);
            s.pObject->SetMemberReal("x", i, 0);
            inst->SetMemberValue("target", &s, 0);
            RValue a;
            a.InitUndefined();
            a.kind = VALUE_ARRAY;
            a.pArray = Array_Create();
            for (int k = 0; k < 4; ++k) {
                RValue v;
                v.InitNumber(k);
                *a.ArrayElementForWrite(k) = v;
            }
            inst->SetMemberValue("path", &a, 0);
            a.Release();
        }
    }
};

Game& TheGame() {
    static Game game;
    return game;
}

int Frames(int full) {
    // The variable's presence decides, so even an empty value selects 3 frames. The registrations
    // call this during static initialisation, before main, so the environment must be set before
    // the process starts.
    return std::getenv("QF_BENCH_SMOKE") ? 3 : full;
}

void Measure(benchmark::State& state, bool load, bool checksum) {
    TheGame();
    std::vector<std::uint8_t> bytes, input(2);
    std::vector<std::int32_t> ids;
    std::vector<double> times;
    RollbackGameHeader header;
    std::uint32_t sum = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuMicros();
        RollbackState_SaveGame(header, input.data(), 2, bytes, ids);
        if (checksum) sum ^= StateChecksum(bytes.data(), bytes.size());
        // With load false the call is short-circuited away. SkipWithError does not leave the loop
        // body, so a failed iteration still stores its time and the median below has an element to
        // read.
        if (load &&
            !RollbackState_LoadGame(bytes.data(), bytes.size(), ids.data(), ids.size(), &header, input.data(), 2))
            state.SkipWithError("the state did not load");
        // The clock is read before the vector can grow, so reallocation stays out of the sample.
        times.push_back(ThreadCpuMicros() - t0);
        ++header.frame;
    }
    benchmark::DoNotOptimize(sum);
    // A partial sort is enough to place the middle element: index 250 of 500 samples, or 1 of 3.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    state.counters["median_cpu_us"] = times[times.size() / 2];
    state.counters["state_bytes"] = double(bytes.size());
}

void BM_Save1000x10(benchmark::State& state) {
    Measure(state, false, false);
}
BENCHMARK(BM_Save1000x10)->Iterations(Frames(500))->Unit(benchmark::kMicrosecond);

void BM_SaveChecksum1000x10(benchmark::State& state) {
    Measure(state, false, true);
}
BENCHMARK(BM_SaveChecksum1000x10)->Iterations(Frames(500))->Unit(benchmark::kMicrosecond);

// The frame's whole cost: save, checksum and load.
void BM_SaveLoadChecksum1000x10(benchmark::State& state) {
    Measure(state, true, true);
}
BENCHMARK(BM_SaveLoadChecksum1000x10)->Iterations(Frames(500))->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
