// A pyramid of 20 rows of 1 m boxes (210 boxes) on a static ground, stepped 600 frames at 60 Hz:
// once through the runner's physics world (instances with bodies, the collision categories, the
// contact stack and the collision events, the write-back into the instances) and once through
// Box2D 2.4 alone, with the same gravity, sizes, materials, iterations and one library step a
// frame. Each iteration builds the scene afresh (not timed) and times the 600 frames; the
// counter is the CPU microseconds per frame. Two more rows add 1,000 physics particles poured onto
// the ground beside the pyramid: through the runner's own particle layer, and in the library
// (which has no particles) as 1,000 small circle bodies; a fifth row gives the runner's particles
// the flags that act through touching particles.
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Particles.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"

#include "BenchObjects.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 20;
constexpr float kHalf = 0.5f;             // box half size, metres
constexpr float kScale = 0.1f;            // metres per pixel
constexpr float kGroundHalfWidth = 40.0f; // metres
constexpr float kGroundHalfHeight = 0.5f; // metres
constexpr float kGroundY = 30.0f;         // metres, the ground's centre (y grows downwards)
constexpr float kDensity = 1, kFriction = 0.2f;
constexpr int kSpeed = 60, kIterations = 10; // the runner world's defaults

// QF_BENCH_SMOKE=1 (the CI's smoke run) steps a few frames only.
int Frames() {
    return std::getenv("QF_BENCH_SMOKE") ? 5 : 600;
}

double ThreadCpuMicros() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The centre of box k of row r, in metres: each row stands on the one below, half a box in.
b2Vec2 BoxCentre(int r, int k) {
    const float x = -static_cast<float>(kRows - 1 - r) * kHalf + static_cast<float>(k) * 2 * kHalf;
    const float y = kGroundY - kGroundHalfHeight - kHalf - static_cast<float>(r) * 2 * kHalf;
    return b2Vec2(x, y);
}

// The particles (or the library's circles): 0.25 m, in a block 40 wide and 25 high above the
// ground beside the pyramid.
constexpr float kParticleRadius = 0.25f;
b2Vec2 ParticleStart(int p) {
    return b2Vec2(15 + 2 * kParticleRadius * static_cast<float>(p % 40),
                  kGroundY - 5 - 2 * kParticleRadius * static_cast<float>(p / 40));
}

// The objects the instances belong to: the ground and the boxes, each with a collision event
// for the other and the boxes with one for themselves, so that every pair touches.
struct Objects {
    std::vector<std::uint8_t> image;
    Objects() {
        Runner_MarkMainThread();
        qfbuild::ObjectDesc ground, box;
        ground.name = "ob_ground";
        ground.events = {{4, 1, -1, false}};
        box.name = "ob_box";
        box.events = {{4, 0, -1, false}, {4, 1, -1, false}};
        image = BenchObjects_Load({ground, box});
    }
};

// The runner's scene: a room in play whose world holds the instances' bodies (and particles,
// for the third row).
struct RunnerScene {
    CRoom room;
    CPhysicsWorld* world;
    explicit RunnerScene(int particles = 0, bool pyramid = true, std::uint32_t particleFlags = 0) {
        static Objects objects;
        Run_Room = &room;
        world = new CPhysicsWorld(kScale, kSpeed);
        room.physicsWorld = world;
        const int groundFixture = PhysicsFixture_Create(), boxFixture = PhysicsFixture_Create();
        PhysicsFixture_SetBoxShape(PhysicsFixture_Find(groundFixture), kGroundHalfWidth, kGroundHalfHeight);
        PhysicsFixture_SetBoxShape(PhysicsFixture_Find(boxFixture), kHalf, kHalf);
        PhysicsFixture_SetDensity(PhysicsFixture_Find(boxFixture), kDensity);
        CInstance* g = Room_CreateInstanceDepth(&room, 0, kGroundY / kScale, 0, 0);
        PhysicsWorld_CreateBody(PhysicsFixture_Find(groundFixture), g, 0, 0, false);
        for (int r = 0; r < kRows && pyramid; ++r)
            for (int k = 0; k < kRows - r; ++k) {
                const b2Vec2 c = BoxCentre(r, k);
                CInstance* i = Room_CreateInstanceDepth(&room, c.x / kScale, c.y / kScale, 0, 1);
                PhysicsWorld_CreateBody(PhysicsFixture_Find(boxFixture), i, 0, 0, false);
            }
        PhysicsFixture_DeleteAll();
        // Particles poured onto the ground beside the pyramid (on it they would keep its boxes
        // awake).
        PhysicsWorld_SetParticleSetting(world, ParticleSetting::Radius, kParticleRadius / kScale);
        for (int p = 0; p < particles; ++p) {
            const b2Vec2 at = ParticleStart(p);
            PhysicsWorld_CreateParticle(world, particleFlags, at.x / kScale, at.y / kScale, 0, 0, 0xFFFFFF, 1, 0);
        }
    }
    ~RunnerScene() {
        delete room.physicsWorld;
        room.physicsWorld = nullptr;
        room.Reset();
        Run_Room = nullptr;
    }
    void Frame() { PhysicsWorld_Step(world, kSpeed, false); }
};

// The same scene in the library alone; the particles, which the library does not have, as as many
// small dynamic circles where the particles start.
struct RawScene {
    b2World world{b2Vec2(0, 10)};
    explicit RawScene(int particles = 0) {
        b2BodyDef groundDef;
        groundDef.position.Set(0, kGroundY);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(kGroundHalfWidth, kGroundHalfHeight);
        b2FixtureDef gf;
        gf.shape = &groundShape;
        gf.friction = kFriction;
        world.CreateBody(&groundDef)->CreateFixture(&gf);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(kHalf, kHalf);
        b2FixtureDef bf;
        bf.shape = &boxShape;
        bf.density = kDensity;
        bf.friction = kFriction;
        for (int r = 0; r < kRows; ++r)
            for (int k = 0; k < kRows - r; ++k) {
                b2BodyDef def;
                def.type = b2_dynamicBody;
                def.position = BoxCentre(r, k);
                world.CreateBody(&def)->CreateFixture(&bf);
            }
        b2CircleShape circle;
        circle.m_radius = kParticleRadius;
        b2FixtureDef cf;
        cf.shape = &circle;
        cf.density = kDensity;
        cf.friction = kFriction;
        for (int p = 0; p < particles; ++p) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = ParticleStart(p);
            world.CreateBody(&def)->CreateFixture(&cf);
        }
    }
    void Frame() { world.Step(1.0f / kSpeed, kIterations, kIterations); }
};

struct RunnerSceneWithParticles : RunnerScene {
    RunnerSceneWithParticles() : RunnerScene(1000) {}
};
// The same particles as a viscous, tensile, colour-mixing fluid with static pressure: the
// behaviours that act through the touching particles.
struct RunnerSceneWithFlaggedParticles : RunnerScene {
    RunnerSceneWithFlaggedParticles()
        : RunnerScene(1000, true,
                      kParticleViscous | kParticleTensile | kParticleColourMixing | kParticleStaticPressure) {}
};
struct RawSceneWithCircles : RawScene {
    RawSceneWithCircles() : RawScene(1000) {}
};

template <class Scene> void RunPyramid(benchmark::State& state) {
    const int frames = Frames();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        const double t0 = ThreadCpuMicros();
        for (int f = 0; f < frames; ++f) scene->Frame();
        total += ThreadCpuMicros() - t0;
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_frame"] = total / (static_cast<double>(state.iterations()) * frames);
}

void BM_PhysicsPyramidRunner(benchmark::State& state) {
    RunPyramid<RunnerScene>(state);
}
void BM_PhysicsPyramidBox2D(benchmark::State& state) {
    RunPyramid<RawScene>(state);
}
void BM_PhysicsPyramidParticlesRunner(benchmark::State& state) {
    RunPyramid<RunnerSceneWithParticles>(state);
}
void BM_PhysicsPyramidFlaggedParticlesRunner(benchmark::State& state) {
    RunPyramid<RunnerSceneWithFlaggedParticles>(state);
}
void BM_PhysicsPyramidCirclesBox2D(benchmark::State& state) {
    RunPyramid<RawSceneWithCircles>(state);
}
BENCHMARK(BM_PhysicsPyramidRunner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsPyramidBox2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsPyramidParticlesRunner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsPyramidFlaggedParticlesRunner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsPyramidCirclesBox2D)->Unit(benchmark::kMillisecond);

// 1,000 boxes packed 25 wide and 40 high on the ground, each touching its neighbours: about 2,000
// touching pairs (1,000 below, 960 beside) whose contacts the stack gathers every frame.
struct PackedScene : RunnerScene {
    PackedScene() : RunnerScene(0, false) {
        const int fixture = PhysicsFixture_Create();
        PhysicsFixture_SetBoxShape(PhysicsFixture_Find(fixture), kHalf, kHalf);
        PhysicsFixture_SetDensity(PhysicsFixture_Find(fixture), kDensity);
        for (int r = 0; r < 40; ++r)
            for (int k = 0; k < 25; ++k) {
                const float x = (static_cast<float>(k) - 12) * 2 * kHalf;
                const float y = kGroundY - kGroundHalfHeight - kHalf - static_cast<float>(r) * 2 * kHalf;
                CInstance* i = Room_CreateInstanceDepth(&room, x / kScale, y / kScale, 0, 1);
                PhysicsWorld_CreateBody(PhysicsFixture_Find(fixture), i, 0, 0, false);
            }
        PhysicsFixture_DeleteAll();
    }
};
void BM_PhysicsPacked2000Contacts(benchmark::State& state) {
    RunPyramid<PackedScene>(state);
}
BENCHMARK(BM_PhysicsPacked2000Contacts)->Unit(benchmark::kMillisecond);

// Binding 1,000 instances of one object in turn (each bind refreshes the filters of the bodies
// that share the object's category); the counter is the CPU microseconds per bind.
void BM_PhysicsBind1000(benchmark::State& state) {
    const int count = std::getenv("QF_BENCH_SMOKE") ? 50 : 1000;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<RunnerScene>(0, false);
        std::vector<CInstance*> instances;
        for (int k = 0; k < count; ++k)
            instances.push_back(Room_CreateInstanceDepth(&scene->room, static_cast<float>(k % 40) * 20,
                                                         static_cast<float>(k / 40) * 20, 0, 1));
        const int fixture = PhysicsFixture_Create();
        PhysicsFixture_SetBoxShape(PhysicsFixture_Find(fixture), kHalf, kHalf);
        state.ResumeTiming();
        const double t0 = ThreadCpuMicros();
        for (CInstance* i : instances) PhysicsWorld_CreateBody(PhysicsFixture_Find(fixture), i, 0, 0, false);
        total += ThreadCpuMicros() - t0;
        state.PauseTiming();
        PhysicsFixture_DeleteAll();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_bind"] = total / (static_cast<double>(state.iterations()) * count);
}
BENCHMARK(BM_PhysicsBind1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
