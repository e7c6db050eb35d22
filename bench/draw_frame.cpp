// A planner-like frame: 500 rectangles (filled and outlined, in alternating colours), 300 runs of
// 12 glyph-sized quads from one page standing in for text, and 40 widget surfaces drawn (4 of
// them redrawn through the target stack each frame), presented and finished on the GL context:
// time per frame, draw calls, texture swaps and heap growth per frame after warm-up.
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {
constexpr int kW = 1280, kH = 720;

struct Scene {
    int font = -1;
    std::vector<TexturePageEntry> glyphs; // 96 cells of 8 x 16 on one 128 x 128 page
    std::vector<int> surfaces;
    bool ready = false;

    void Open() {
        if (ready) return;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        *g_RunnerBlock = SharedRunnerBlock_Default();
        g_GameHeader.optionFlags = 0;
        Window_Create(kW, kH);
        GR_D3D_Init(Window_GetHandle(), kW, kH, 0);
        Draw_InitCircleTable();
        std::vector<std::uint32_t> px(128 * 128);
        for (int i = 0; i < 128 * 128; ++i) px[std::size_t(i)] = (i * 2654435761u) & 0x80 ? 0xFFFFFFFFu : 0u;
        font = GR_Texture_CreateFromPixels(128, 128, px.data(), std::uint32_t(px.size() * 4), kSurfaceRGBA8, 0);
        for (int i = 0; i < 96; ++i) {
            const std::int16_t x = std::int16_t((i % 16) * 8), y = std::int16_t((i / 16) * 16);
            glyphs.push_back({x, y, 8, 16, 0, 0, 8, 16, 8, 16, std::int16_t(font)});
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
        // 3. Text runs of 12 glyphs each.
        for (int r = 0; r < 300; ++r) {
            const float x = float((r * 97) % (kW - 100)), y = float((r * 31) % (kH - 16));
            for (int g = 0; g < 12; ++g)
                GR_Texture_DrawItem(&glyphs[std::size_t((r + g * 7) % 96)], 0, 0, x + float(g * 8), y, 1, 1, 0,
                                    0x202020, 1);
        }
        // 4. The widgets' surfaces.
        for (int i = 0; i < 40; ++i) Surface_Draw(surfaces[std::size_t(i)], float((i % 10) * 125), float((i / 10) * 70));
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
    std::int64_t heapBefore = 0, freeBytes = 0, peak = 0;
    MemoryManager_HeapUsage(&heapBefore, &freeBytes, &peak);
    std::int64_t frames = 0;
    for (auto _ : state) {
        s_scene.Frame(frame++, true);
        ++frames;
    }
    std::int64_t heapAfter = 0;
    MemoryManager_HeapUsage(&heapAfter, &freeBytes, &peak);
    state.counters["draws_per_frame"] = double(g_GLDrawStats.draws - draws) / double(frames);
    state.counters["texture_swaps_per_frame"] = double(g_TextureSwaps - swaps) / double(frames);
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
}
BENCHMARK(PlannerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
