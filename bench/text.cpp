// Text: 1,000 lines of wrapped text a frame in an outline font (250 paragraphs wrapped to four
// lines each), drawn, presented and finished: time per frame, draw calls and glyphs rendered into
// the glyph cache in a steady frame (target 0); and string_width of a 100-character string.
// bench/love/text draws and measures the same in LOVE (see README).
#include "BenchWindow.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Host/Video/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kW = 1280, kH = 720;
// About 100 characters: four lines at the wrap width of 300 pixels.
const char* const kParagraph = "Read chapter four of the biology book, answer the questions on page 81 and bring the "
                               "lab notes by Friday morning.";
const char* const kHundred = "Assignment 17: write a two-page essay on the causes of the first world war, due next "
                             "Monday at nine.";

// With QF_BENCH_MARKS set, each measured frame writes three marks to /dev/null (4093 bytes at its
// start, 4094 once its draws are issued, 4095 once it is presented and finished) so that a trace
// of the write calls next to the scheduler's switches (bench/run_text_timeline.sh) can tell each
// thread's share of every phase of the frame. bench/love/text writes the same marks.
struct Marks {
    int fd = -1;
    char bytes[4095] = {};
    Marks() {
        if (std::getenv("QF_BENCH_MARKS")) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    ~Marks() {
        if (fd >= 0) close(fd);
    }
    void Mark(int phase) {
        if (fd >= 0 && write(fd, bytes, std::size_t(4092 + phase)) < 0) fd = -1;
    }
};

struct Scene {
    int font = -1;
    bool ready = false;
    void Open() {
        if (ready) return;
        Bench_OpenWindow(kW, kH, 0);
        Font_Init();
        font = Font_AddTTF("DejaVuSans", 12, false, false, 32, 127); // 16 pixels at 96 dpi
        Font_SetCurrent(font);
        ready = true;
    }
    Marks marks;
    void Frame(bool finish) {
        marks.Mark(1);
        Bench_BeginFrame(kW, kH, 0xFF202020u);
        Draw_SetColour(0xFFFFFF);
        for (int i = 0; i < 250; ++i)
            Text_DrawString(float((i % 4) * 320), float((i / 4) * 11 % (kH - 80)), kParagraph, -1, 300);
        // The same picture each frame: made and presented all the same, as a frame that changes.
        GLRecorder_Invalidate();
        marks.Mark(2);
        GR_EndFrame(true);
        if (finish) g_GL.Finish();
        marks.Mark(3);
    }
};
Scene s_scene;

void WrappedText1000Lines(benchmark::State& state) {
    s_scene.Open();
    // A smaller window (a screen too small for it, less its border) fills fewer pixels than LOVE's
    // and makes the comparison unfair: it is refused, except in the CI's smoke run (QF_BENCH_SMOKE,
    // on a virtual display of its own size), whose figures are not kept.
    const Host::WindowRect area = Window_Host().ClientRect();
    if ((area.w != kW || area.h != kH) && std::getenv("QF_BENCH_SMOKE") == nullptr) {
        state.SkipWithError(("the window opened at " + std::to_string(area.w) + "x" + std::to_string(area.h) +
                             ", not 1280x720: give the display more room")
                                .c_str());
        return;
    }
    const bool finish = state.range(0) != 0;
    TextLines lines;
    Text_SplitLines(kParagraph, 300, lines);
    for (int i = 0; i < 3; ++i) s_scene.Frame(true); // the glyphs reach the cache
    const std::int64_t draws = g_GLDrawStats.draws, rendered = GlyphCache::s_rendered, quads = g_TextGlyphQuads;
    std::int64_t frames = 0;
    for (auto _ : state) {
        s_scene.Frame(finish);
        ++frames;
    }
    state.counters["lines_per_frame"] = double(lines.lines.size() * 250);
    state.counters["draws_per_frame"] = double(g_GLDrawStats.draws - draws) / double(frames);
    state.counters["glyphs_rendered_per_frame"] = double(GlyphCache::s_rendered - rendered) / double(frames);
    state.counters["glyph_quads_per_frame"] = double(g_TextGlyphQuads - quads) / double(frames);
    if (finish && !Bench_WriteFrame("text", kW, kH))
        state.SkipWithError("the frame could not be written to QF_BENCH_FRAME_OUT");
}
BENCHMARK(WrappedText1000Lines)->Arg(1)->Arg(0)->ArgName("finish")->Unit(benchmark::kMillisecond)->UseRealTime();

void StringWidth100(benchmark::State& state) {
    s_scene.Open();
    int width = 0;
    for (auto _ : state) benchmark::DoNotOptimize(width = Text_GetWidth(kHundred, -1));
    state.counters["width"] = width;
    state.counters["characters"] = double(std::string(kHundred).size());
}
BENCHMARK(StringWidth100)->Unit(benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
