// 10,000 moving instances whose object has a Collision event with the walls, among 100 solid
// walls: one frame is every instance's move by its speed (wrapping in a 2,048-pixel room) and the
// collision pass (the queued boxes flushed into the R-tree, one tree search per moved instance,
// solid pairs moved back and both events raised; the movers' event turns them round). Reports the
// milliseconds per frame (median CPU time) and the R-tree searches per frame.
// bench/love/collisions runs the same scene in LOVE 11.4 with a spatial hash; bench/run_collisions.sh
// runs both.
#include "Files/Object/Collision_Pass.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Sprites.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Object/RTree.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"

#include "BenchObjects.h"
#include "ThreadCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kMovers = 10000, kWalls = 100;
constexpr float kRoom = 2048;
std::int64_t s_events = 0;

// The movers' Collision event with a wall: turn round.
void MoverHitsWall(CInstance* self, CInstance*) {
    ++s_events;
    self->hspeed = -self->hspeed;
    self->vspeed = -self->vspeed;
}
CompiledFunctionRow s_rows[] = {
    {"qfl_Object_ob_mover_Collision_0", reinterpret_cast<void (*)()>(&MoverHitsWall), nullptr}};

// Sprite 0: an 8 x 8 mover; sprite 1: a 32 x 32 wall.
bool Bounds(int s, SpriteCollisionBounds* out) {
    if (s != 0 && s != 1) return false;
    const float n = s == 0 ? 7 : 31;
    *out = {0, 0, n, n, 0, 0};
    return true;
}
int Frames(int) {
    return 1;
}
int Kind(int) {
    return 0;
}

struct Scene {
    std::vector<std::uint8_t> image;
    CRoom room;
    std::vector<CInstance*> movers;
    Scene() {
        Runner_MarkMainThread();
        static CompiledCodeInfo info{};
        info.functionTable = s_rows;
        info.codeEntryCount = 1;
        Code_SetCompiledCode(&info);
        g_InstanceSprites.bounds = &Bounds;
        g_InstanceSprites.frameCount = &Frames;
        g_InstanceSprites.collisionKind = &Kind;
        qfbuild::ObjectDesc wall;
        wall.name = "ob_wall";
        wall.sprite = 1;
        wall.solid = true;
        qfbuild::ObjectDesc mover;
        mover.name = "ob_mover";
        mover.sprite = 0;
        mover.events = {{4, 0, 0}};
        image = BenchObjects_Load({wall, mover});
        Run_Room = &room;
        g_PendingRoom = kRoomNone;
        RTree_ResetAll();
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(0, kRoom - 32), vel(-3, 3);
        for (int i = 0; i < kWalls; ++i)
            Room_CreateInstanceDepth(&room, float(i % 10) * 200 + 50, float(i / 10) * 200 + 50, 0, 0);
        for (int i = 0; i < kMovers; ++i) {
            CInstance* m = Room_CreateInstanceDepth(&room, pos(rng), pos(rng), 0, 1);
            m->hspeed = vel(rng);
            m->vspeed = vel(rng);
            movers.push_back(m);
        }
        RTree_FlushDirty();
    }
    void Frame() {
        for (CInstance* m : movers) {
            m->xprevious = m->x;
            m->yprevious = m->y;
            float x = m->x + m->hspeed, y = m->y + m->vspeed;
            if (x < 0) x += kRoom;
            if (x >= kRoom) x -= kRoom;
            if (y < 0) y += kRoom;
            if (y >= kRoom) y -= kRoom;
            m->SetPosition(x, y);
        }
        Event_CollisionPass();
    }
};

void BM_Collisions10000Movers100Walls(benchmark::State& state) {
    static Scene scene;
    std::vector<double> times;
    const std::int64_t searches0 = g_RTreeSearchCount, events0 = s_events;
    for (auto _ : state) {
        const double t0 = ThreadCpuMicros();
        scene.Frame();
        times.push_back(ThreadCpuMicros() - t0);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    const double n = static_cast<double>(state.iterations());
    state.counters["median_ms"] = times[times.size() / 2] / 1000.0;
    state.counters["searches_per_frame"] = double(g_RTreeSearchCount - searches0) / n;
    state.counters["events_per_frame"] = double(s_events - events0) / n;
    if (s_events == events0) state.SkipWithError("no collision events ran");
}
// QF_BENCH_SMOKE=1 (the CI's smoke run) runs a few frames only.
BENCHMARK(BM_Collisions10000Movers100Walls)
    ->Iterations(std::getenv("QF_BENCH_SMOKE") ? 3 : 300)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
