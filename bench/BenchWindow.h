// The benchmarks' game window on the offscreen driver with its graphics device, the 256 x 256
// texture page of 64 images (32 x 32) that the quad benchmarks draw from.
#pragma once

#include "ThreadCpu.h"

#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// `flags`: the device flags (0x8: linear filtering, as LOVE filters its images).
inline void Bench_OpenWindow(int w, int h, std::uint32_t flags) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    *g_RunnerBlock = SharedRunnerBlock_Default();
    g_GameHeader.optionFlags = 0;
    Window_Create(w, h);
    GR_D3D_Init(Window_GetHandle(), w, h, flags);
}

// The page (a gradient, each image another part of it) and its 64 entries; returns the page.
inline int Bench_ImagePage(std::vector<TexturePageEntry>* entries) {
    std::vector<std::uint32_t> px(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            px[y * 256 + x] = 0xFF000000u | std::uint32_t(x) | std::uint32_t(y) << 8 | std::uint32_t(x ^ y) << 16;
    const int page = GR_Texture_CreateFromPixels(256, 256, px.data(), std::uint32_t(px.size() * 4), kSurfaceRGBA8, 0);
    for (int i = 0; i < 64; ++i) {
        const std::int16_t x = std::int16_t((i % 8) * 32), y = std::int16_t((i / 8) * 32);
        entries->push_back({x, y, 32, 32, 0, 0, 32, 32, 32, 32, std::int16_t(page)});
    }
    return page;
}

// A frame begun over the whole window, cleared to `colour` (0xAABBGGRR).
inline void Bench_BeginFrame(int w, int h, std::uint32_t colour) {
    GR_BeginFrame();
    GR_SetViewport(0, 0, w, h);
    GR_SetupView(0, 0, w, h, 0);
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}

// With QF_BENCH_FRAME_OUT naming a folder, writes the frame image there as "<name>.rgba": a line
// "RGBA <w> <h>", then the pixels as bytes R, G, B, A, rows top first. The comparison scripts set
// it so that the same scene's frame from the peer can be compared with ours.
inline bool Bench_WriteFrame(const char* name, int w, int h) {
    const char* folder = std::getenv("QF_BENCH_FRAME_OUT");
    if (!folder || !*folder) return true;
    std::uint8_t* px = GR_D3D_ReadPixels(GR_D3D_FrameTexture(), 0, 0, w, h);
    if (!px) return false;
    const std::string path = std::string(folder) + "/" + name + ".rgba";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (file) {
        ok = std::fprintf(file, "RGBA %d %d\n", w, h) > 0 &&
             std::fwrite(px, 4, std::size_t(w) * std::size_t(h), file) == std::size_t(w) * std::size_t(h);
        ok = std::fclose(file) == 0 && ok;
    }
    MemoryManager_Free(px);
    if (!ok) std::fprintf(stderr, "could not write the frame to %s\n", path.c_str());
    return ok;
}
