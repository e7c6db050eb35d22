// A full-screen filter at 1280 x 720 (whole-target mode: the target through the shader into a
// pooled surface and back) against the same two passes drawn by hand in the same run, and a 720p
// clip decoded frame by frame against its own running time. Each iteration ends with a finish, so
// the figures are the GPU's work as well as ours.
#include "BenchWindow.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/Video_Decoder.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Platform/Clock.h"
#include "Win32/QuillfenM.h"
#include "tests/support/ShaderImage.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {
constexpr int kW = 1280, kH = 720;

const char* const kInvert = R"(#version 330 core
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
out vec4 o_colour;
void main() { vec4 c = texture(qf_BaseTexture, v_uv); o_colour = vec4(vec3(c.a) - c.rgb, c.a); }
)";
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Scene {
    std::vector<std::uint8_t> image;
    RValue effect;
    int target = -1, scratch = -1, shader = -1;
    bool ready = false;

    void Open() {
        if (ready) return;
        Runner_MarkMainThread();
        Bench_OpenWindow(kW, kH, 0);
        qfbuild::ShaderStageDesc p;
        p.glsl = kInvert;
        p.samplers = {{"qf_BaseTexture", 0}};
        test_support::LoadShaderImage(
            image, {{"bench_invert_shader", 2, test_support::PassThroughVertex(), p, std::nullopt, 0, {}}});
        shader = Shader_FindByName("bench_invert_shader");
        effect.InitObject(EffectsManager_CreateEffect("bench_invert"));
        GC_PinObject(effect.pObject);
        target = Surface_Create(kW, kH, -1, 6);
        scratch = Surface_Create(kW, kH, -1, 6);
        Surface_SetTarget(target, -1);
        Draw_ClearAlpha(0x336699, 1);
        Surface_ResetTarget();
        Event_CurrentType = 8, Event_CurrentSubtype = 0;
        ready = true;
    }
    static void FullQuad(int surface) {
        Surface_DrawExt(surface, -1, 1, 2.0f / kW, -2.0f / kH, 0, 0xFFFFFF, 1);
        VertexBuilder_Flush();
    }
    // The filter's two passes written out: through the shader into the scratch surface, then back.
    void ByHand() {
        Surface_SetTarget(target, -1);
        Surface_SetTarget(scratch, -1);
        Shader_Set(shader);
        Matrix_SetAll(kIdentity, kIdentity, kIdentity);
        FullQuad(target);
        Shader_Reset();
        Surface_ResetTarget();
        Matrix_SetAll(kIdentity, kIdentity, kIdentity);
        FullQuad(scratch);
        Surface_ResetTarget();
    }
    void Filter() {
        Surface_SetTarget(target, -1);
        EffectInstance_CallLayerHook(effect, "layer_end", 0);
        Surface_ResetTarget();
    }
};
Scene s_scene;

void FullScreenFilter(benchmark::State& state) {
    s_scene.Open();
    const bool byHand = state.range(0) != 0;
    for (int i = 0; i < 3; ++i) byHand ? s_scene.ByHand() : s_scene.Filter();
    for (auto _ : state) {
        byHand ? s_scene.ByHand() : s_scene.Filter();
        g_GL.Finish();
    }
    state.SetLabel(byHand ? "the same passes by hand" : "layer_end of a whole-target filter");
}
BENCHMARK(FullScreenFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 720p clip made by ffmpeg (two seconds at 30 frames a second, MPEG-4 part 2), decoded whole.
void Decode720p(benchmark::State& state) {
    static const std::string clip =
        (std::filesystem::temp_directory_path() / ("qf_bench_720p_" + std::to_string(getpid()) + ".avi")).string();
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=2 -c:v mpeg4 -q:v 4 '" + clip + "' 2>/dev/null";
    if (!std::filesystem::exists(clip) && std::system(make.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    std::int64_t frames = 0, videoUnits = 0;
    for (auto _ : state) {
        VideoDecoder decoder;
        if (!decoder.Open(clip.c_str(), nullptr)) {
            state.SkipWithError("the clip does not open");
            break;
        }
        VideoDecoder::Frame frame;
        while (decoder.Next(frame) == VideoDecoder::kFrame) ++frames;
        videoUnits += decoder.Duration();
    }
    // Seconds of video per second of decoding: 1 is real time.
    state.counters["realtime_x"] = benchmark::Counter(double(videoUnits) / 1e7, benchmark::Counter::kIsRate);
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    std::filesystem::remove(clip);
}
BENCHMARK(Decode720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(std::getenv("QF_BENCH_SMOKE") ? 1 : 5);

} // namespace

BENCHMARK_MAIN();
