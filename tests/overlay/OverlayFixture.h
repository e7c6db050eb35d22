// A window large enough for the overlay's windows, frames ended and read back with the overlay
// drawn over them, and a fake clock for the timing bars.
#pragma once

#include "support/GraphicsFixture.h"
#include "support/InputStart.h"
#include "support/TestSupport.h"

#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Debug.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"

#include <SDL.h>

namespace overlay_test {

inline std::int64_t s_now = 1000000;
inline std::int64_t FakeClock() {
    return s_now;
}

constexpr int kWinW = 640, kWinH = 360;

// A window large enough for the overlay's windows (the graphics tests' own is 160 x 120).
struct OverlayTest : GraphicsFixture {
    test_support::MainThreadMark mainThread; // the overlay runs on the main thread
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        *g_RunnerBlock = SharedRunnerBlock_Default();
        g_RunnerBlockFresh = true;
        g_GameHeader.optionFlags = 0;
        ASSERT_TRUE(Window_Create(kWinW, kWinH));
        ASSERT_TRUE(GR_D3D_Init(Window_GetHandle(), kWinW, kWinH, 0));
    }
    static Image ReadWindow() {
        Image img;
        img.w = kWinW, img.h = kWinH;
        int format = 0;
        std::uint8_t* block = GR_D3D_ReadTargetPixels(0, 0, kWinW, kWinH, &format);
        if (block) {
            img.px.assign(block, block + std::size_t(kWinW) * kWinH * 4);
            Mem_Free(block);
        }
        return img;
    }
    void SetUp() override {
        // What a test before this one left in the windows; the first frame makes them again.
        DebugOverlay_DiscardWindows();
        DebugOverlay_SetSettingsFile(nullptr);
        DebugOverlay_SetClock(FakeClock);
        GraphicsFixture::SetUp();
        GR_SetViewport(0, 0, kWinW, kWinH);
        GR_SetupView(0, 0, kWinW, kWinH, 0);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        test_support::Input_StartClean();
        g_DebugOverlay = DebugOverlayState{};
    }
    void TearDown() override {
        g_DebugOverlay = DebugOverlayState{};
        IO_Shutdown();
        GraphicsFixture::TearDown();
        DebugOverlay_SetClock(nullptr);
    }
    // The overlay shown with its FPS window expanded (show_debug_overlay(true, false)).
    static void ShowFps() {
        g_DebugOverlay.openMask |= 0x40000002u;
        g_DebugOverlay.minimisedMask &= ~0x2u;
    }
    // Ends the frame (the overlay draws into it), reads it back and starts the next one; the
    // frame's phases take `barMicros` of fake time in one "Draw" bar.
    static Image Frame(std::int64_t barMicros = 1000) {
        DebugOverlay_PushTimingBar(0xFF00FFFFu, "Draw");
        s_now += barMicros;
        DebugOverlay_PopTimingBar();
        GR_FinishFrame();
        VertexBuilder_Flush();
        Image img = ReadWindow();
        GR_EndFrame(false);
        Window_ProcessMessages();
        IO_Step();
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        GR_BeginFrame();
        return img;
    }
    // Mouse events as the window system delivers them.
    static void PushMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Window_GetHandle()));
        e.motion.x = x, e.motion.y = y;
        SDL_PushEvent(&e);
    }
    static void PushButton(bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Window_GetHandle()));
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x, e.button.y = y;
        SDL_PushEvent(&e);
    }
    static int LitPixels(const Image& img) {
        int lit = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                const Rgba p = img.At(x, y);
                if (p.r || p.g || p.b) ++lit;
            }
        return lit;
    }
};

} // namespace overlay_test
