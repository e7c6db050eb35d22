// A planner-like frame: 500 rectangles (filled and outlined, in alternating colours), 300 text runs
// of 12 characters in an outline font (DejaVu Sans through the glyph cache), and 40 widget surfaces
// drawn (4 of them redrawn through the target stack each frame), presented and finished on the GL
// context: time per frame, draw calls, texture swaps, glyphs rendered and heap growth per frame
// after warm-up.
#include "BenchWindow.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Heap allocations of the main thread while counting (the runner's, the memory manager's system
// heap blocks and the GL driver's calls on this thread alike): glibc's allocator is wrapped. A
// sanitizer build keeps its own allocator and counts nothing.
namespace {
thread_local bool t_countAllocations = false;
std::int64_t s_mainThreadAllocations = 0;
} // namespace
#if !defined(QF_ADDRESS_SANITIZER) && !defined(__SANITIZE_THREAD__)
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* malloc(std::size_t n) {
    if (t_countAllocations) ++s_mainThreadAllocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
    if (t_countAllocations) ++s_mainThreadAllocations;
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* block, std::size_t n) {
    if (t_countAllocations) ++s_mainThreadAllocations;
    return __libc_realloc(block, n);
}
#endif

namespace {
constexpr int kW = 1280, kH = 720;

struct Scene {
    int font = -1;
    std::vector<std::string> runs; // 300 labels of 12 characters
    std::vector<int> surfaces;
    bool ready = false;

    void Open() {
        if (ready) return;
        Bench_OpenWindow(kW, kH, 0);
        Draw_InitCircleTable();
        Font_Init();
        font = Font_AddTTF("DejaVuSans", 10, false, false, 32, 127);
        Font_SetCurrent(font);
        static const char* const kWords[] = {"Maths", "Essay", "Lab", "Quiz", "Reading", "Project", "Exam", "Notes"};
        for (int r = 0; r < 300; ++r) {
            char label[16];
            std::snprintf(label, sizeof label, "%-7s %02d:%02d", kWords[r % 8], 8 + r % 10, (r * 5) % 60);
            runs.emplace_back(std::string(label).substr(0, 12));
        }
        for (int i = 0; i < 40; ++i) {
            surfaces.push_back(Surface_Create(120, 60, -1, kSurfaceRGBA8));
            Redraw(i);
        }
        ready = true;
    }

    void Redraw(int i) {
        Surface_SetTarget(surfaces[std::size_t(i)], -1);
        Draw_ClearAlpha(0x303030, 1);
        Draw_SetColour(0x00A0FF);
        Draw_Rectangle(4, 4, 116, 56, false);
        Draw_SetColour(0xFFFFFF);
        Draw_Rectangle(4, 4, 116, 56, true);
        Surface_ResetTarget();
    }

    void Frame(int frame, bool finish) {
        GR_BeginFrame();
        GR_SetViewport(0, 0, kW, kH);
        GR_SetupView(0, 0, kW, kH, 0);
        Draw_Clear(0xFF202020u);
        // 1. Four widgets redraw themselves into their surfaces.
        for (int k = 0; k < 4; ++k) Redraw((frame * 4 + k) % 40);
        // 2. Panels: rectangles, a tenth of them outlined.
        for (int i = 0; i < 500; ++i) {
            Draw_SetColour(i & 1 ? 0xE0E0E0u : 0x404040u);
            const float x = float((i * 53) % (kW - 60)), y = float((i * 29) % (kH - 30));
            Draw_Rectangle(x, y, x + 60, y + 24, i % 10 == 0);
        }
        // 3. Text runs of 12 characters each.
        Draw_SetColour(0x202020);
        for (int r = 0; r < 300; ++r)
            Text_DrawString(float((r * 97) % (kW - 100)), float((r * 31) % (kH - 16)), runs[std::size_t(r)].c_str(), -1,
                            -1);
        // 4. The widgets' surfaces.
        for (int i = 0; i < 40; ++i)
            Surface_Draw(surfaces[std::size_t(i)], float((i % 10) * 125), float((i / 10) * 70));
        // The same picture each frame: made and presented all the same, as a frame that changes.
        GLRecorder_Invalidate();
        GR_EndFrame(true);
        if (finish) g_GL.Finish();
    }
};
Scene s_scene;

void PlannerFrame(benchmark::State& state) {
    s_scene.Open();
    int frame = 0;
    for (int i = 0; i < 10; ++i) s_scene.Frame(frame++, true); // warm-up: batch, ring and pools reach their size
    const std::int64_t draws = g_GLDrawStats.draws;
    const long long swaps = g_TextureSwaps;
    const std::int64_t rendered = GlyphCache::s_rendered;
    std::int64_t heapBefore = 0, freeBytes = 0, peak = 0;
    MemoryManager_HeapUsage(&heapBefore, &freeBytes, &peak);
    std::int64_t frames = 0;
    const std::int64_t allocations = s_mainThreadAllocations;
    t_countAllocations = true;
    for (auto _ : state) {
        s_scene.Frame(frame++, true);
        ++frames;
    }
    t_countAllocations = false;
    std::int64_t heapAfter = 0;
    MemoryManager_HeapUsage(&heapAfter, &freeBytes, &peak);
    state.counters["draws_per_frame"] = double(g_GLDrawStats.draws - draws) / double(frames);
    state.counters["texture_swaps_per_frame"] = double(g_TextureSwaps - swaps) / double(frames);
    state.counters["glyphs_rendered_per_frame"] = double(GlyphCache::s_rendered - rendered) / double(frames);
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
    state.counters["allocations_per_frame"] = double(s_mainThreadAllocations - allocations) / double(frames);
}
BENCHMARK(PlannerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
