// 500 skeletons of 30 bones (a chain, one region per bone) playing a wave animation, each a
// frame on per frame: posed alone (Animate: the animation state, its application and the world
// transforms), posed and drawn (AnimateDraw: plus the render loop into the vertex batch, the
// frame finished on the GL context), and beside them a plain C++ loop computing the same world
// transforms from the same keys (PlainTransforms).
#include "BenchWindow.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Skeleton_Instance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kW = 1280, kH = 720, kSkeletons = 500, kBones = 30;
constexpr float kFps = 60, kBoneLength = 10;
// Each bone's turn at the middle key, in degrees: every bone its own, so each takes its own sine.
int Wave(int bone) {
    return 10 + bone % 7;
}

std::string WaveJson() {
    std::string bones = "{\"name\": \"b0\"}", slots, skin, timelines;
    for (int i = 1; i < kBones; ++i)
        bones +=
            ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i - 1) + "\", \"x\": 10}";
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        slots +=
            std::string(i ? ", " : "") + "{\"name\": \"s" + n + "\", \"bone\": \"b" + n + "\", \"attachment\": \"r\"}";
        skin += std::string(i ? ", " : "") + "\"s" + n + "\": {\"r\": {\"x\": 5, \"width\": 10, \"height\": 4}}";
        timelines +=
            std::string(i ? ", " : "") + "\"b" + n +
            "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.5, \"angle\": " + std::to_string(Wave(i)) +
            "}, {\"time\": 1, \"angle\": 0}]}";
    }
    return "{\"bones\": [" + bones + "], \"slots\": [" + slots +
           "], \"skins\": [{\"name\": \"default\", "
           "\"attachments\": {" +
           skin + "}}], \"animations\": {\"wave\": {\"bones\": {" + timelines + "}}}}";
}

const char* kAtlas = "wave.png\nsize: 16,16\nr\n  xy: 0, 0\n  size: 16, 4\n";

struct Scene {
    bool ready = false;
    CSkeletonSprite sprite;
    std::vector<std::unique_ptr<CSkeletonInstance>> skeletons;
    std::vector<float> frames;
    // The plain loop's world transforms: a, b, c, d, x, y per bone.
    std::vector<float> plain;

    // Out of line, so that an instruction count can tell the scene's making from the frames.
    [[gnu::noinline]] void Open() {
        if (ready) return;
        Bench_OpenWindow(kW, kH, 0);
        FrameTimer_SetFPS(&g_MainFrameTimer, kFps);
        Skeleton_SetYDown(true);
        const std::string json = WaveJson();
        if (!sprite.LoadFromTexts(kAtlas, std::strlen(kAtlas), json.data(), json.size(), nullptr)) std::abort();
        std::vector<std::uint32_t> px(16 * 16, 0xFF40C0FFu);
        sprite.SetPageTexture(0, GR_Texture_CreateFromPixels(16, 16, px.data(), 16 * 16 * 4, kSurfaceRGBA8, 0), false);
        for (int i = 0; i < kSkeletons; ++i) {
            skeletons.push_back(std::make_unique<CSkeletonInstance>(&sprite));
            frames.push_back(float(i % 60));
        }
        plain.resize(std::size_t(kSkeletons) * kBones * 6);
        ready = true;
    }
    void Animate() {
        for (int i = 0; i < kSkeletons; ++i) {
            frames[i] = std::fmod(frames[i] + 1, 60.0f);
            skeletons[i]->UpdatePose(frames[i], 1, 1, 0, nullptr, nullptr);
        }
    }
    void Draw() {
        Bench_BeginFrame(kW, kH, 0xFF000000u);
        for (int i = 0; i < kSkeletons; ++i)
            sprite.DrawSkeleton(*skeletons[i]->skeleton, float(20 + (i % 25) * 50), float(40 + (i / 25) * 34), 0xFFFFFF,
                                1, 0);
        GLRecorder_Invalidate();
        GR_EndFrame(true);
        g_GL.Finish();
    }
    // The same keys sampled and the same world transforms, written out by hand: per bone its
    // keys found and interpolated, one sine and cosine, the parent's transform applied.
    void Plain() {
        constexpr float kRad = 3.14159265358979f / 180;
        static const float kTimes[3] = {0, 0.5f, 1};
        for (int i = 0; i < kSkeletons; ++i) {
            frames[i] = std::fmod(frames[i] + 1, 60.0f);
            const float t = frames[i] / kFps;
            float* w = &plain[std::size_t(i) * kBones * 6];
            float pa = 1, pb = 0, pc = 0, pd = -1, px = 0, py = 0;
            for (int b = 0; b < kBones; ++b, w += 6) {
                const float values[3] = {0, float(Wave(b)), 0};
                const int k = int(std::upper_bound(kTimes, kTimes + 3, t) - kTimes) - 1;
                const float angle =
                    k >= 2 ? values[2]
                           : values[k] + (values[k + 1] - values[k]) * (t - kTimes[k]) / (kTimes[k + 1] - kTimes[k]);
                const float sn = std::sin(angle * kRad), cs = std::cos(angle * kRad);
                // Local: rotation only (unit scale, no shear); y turned down at the root.
                const float la = cs, lb = -sn, lc = sn, ld = cs;
                if (b == 0) {
                    w[0] = la, w[1] = lb, w[2] = -lc, w[3] = -ld, w[4] = 0, w[5] = 0;
                } else {
                    w[4] = pa * kBoneLength + px, w[5] = pc * kBoneLength + py;
                    w[0] = pa * la + pb * lc, w[1] = pa * lb + pb * ld, w[2] = pc * la + pd * lc,
                    w[3] = pc * lb + pd * ld;
                }
                pa = w[0], pb = w[1], pc = w[2], pd = w[3], px = w[4], py = w[5];
            }
        }
        benchmark::DoNotOptimize(plain.data());
    }
};
// Never destroyed: at exit the GL context is gone before static destructors would free its textures.
Scene& s_scene = *new Scene;

void Animate(benchmark::State& state) {
    s_scene.Open();
    for (auto _ : state) s_scene.Animate();
    state.counters["bones"] = double(kSkeletons * kBones);
}
void AnimateDraw(benchmark::State& state) {
    s_scene.Open();
    for (int i = 0; i < 3; ++i) { // warm-up: the batch and the ring reach their size
        s_scene.Animate();
        s_scene.Draw();
    }
    const std::int64_t growths = g_VertexBuilderStats.batchGrowths;
    for (auto _ : state) {
        s_scene.Animate();
        s_scene.Draw();
    }
    state.counters["batch_growths"] = double(g_VertexBuilderStats.batchGrowths - growths);
}
void PlainTransforms(benchmark::State& state) {
    s_scene.Open();
    for (auto _ : state) s_scene.Plain();
}
// Five rounds of 60 frames, the fastest kept (the machine is shared: the other rounds show its
// load); QF_BENCH_SMOKE=1 (the CI's smoke run) runs one round of a few frames.
bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}
double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
void Rounds(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->Iterations(Smoke() ? 2 : 60)
        ->Repetitions(Smoke() ? 1 : 5)
        ->ComputeStatistics("min", Fastest)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}
BENCHMARK(PlainTransforms)->Apply(Rounds);
BENCHMARK(Animate)->Apply(Rounds);
BENCHMARK(AnimateDraw)->Apply(Rounds);
} // namespace

BENCHMARK_MAIN();
