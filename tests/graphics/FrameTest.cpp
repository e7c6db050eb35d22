// Frame pacing on a fake clock, and display resets of the window and the frame texture.
#include "support/GraphicsFixture.h"

#include "Files/Graphics/DisplayReset.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Run/Run_Main.h"
#include "support/TestConsole.h"

namespace {

std::int64_t s_now = 0;
std::int64_t FakeClock() {
    return s_now;
}
void FakeSleep(std::int64_t micros) {
    if (micros > 0) s_now += micros;
}

struct PacingTest : ::testing::Test {
    void SetUp() override {
        g_FramePacing = FramePacing{};
        g_FrameClock = &FakeClock;
        g_FrameSleep = &FakeSleep;
        s_now = 1000000;
        g_RunSpeed = 60;
        g_RunSyncMode = 1;
        g_DisplayResetCountdown = 0;
    }
    void TearDown() override {
        g_FramePacing = FramePacing{};
        g_FrameClock = FramePacing_DefaultClock;
        g_FrameSleep = FramePacing_DefaultSleep;
    }
    static std::int64_t (*FramePacing_DefaultClock)();
    static void (*FramePacing_DefaultSleep)(std::int64_t);
};
std::int64_t (*PacingTest::FramePacing_DefaultClock)() = g_FrameClock;
void (*PacingTest::FramePacing_DefaultSleep)(std::int64_t) = g_FrameSleep;

TEST_F(PacingTest, DriftCorrectedSleepHoldsTheFrameLength) {
    struct Case {
        int speed;
        float refresh;
        std::int64_t work;
    };
    for (const Case c : {Case{60, 60.0f, 5000}, Case{30, 144.0f, 12000}, Case{60, 60.0f, 15000}}) {
        SetUp();
        g_RunSpeed = c.speed;
        g_FramePacing.refreshRate = g_FramePacing.compositionRate = c.refresh;
        std::vector<std::int64_t> wakes;
        for (int frame = 0; frame < 200; ++frame) {
            s_now += c.work;
            GR_WaitFrame();
            wakes.push_back(g_FramePacing.lastWake);
        }
        const double length = 1000000.0 / c.speed;
        // Over many frames the wakes keep the game speed, and the drift stays within one refresh.
        const double mean = double(wakes.back() - wakes[10]) / double(wakes.size() - 11);
        EXPECT_NEAR(mean, length, 2.0) << c.speed;
        EXPECT_LE(std::abs(g_FramePacing.drift), std::int64_t(1000000.0f / c.refresh)) << c.speed;
    }
}

TEST_F(PacingTest, LateFramesDoNotSleepAndResetsSuppressTheWait) {
    s_now += 40000; // far beyond one frame
    GR_WaitFrame();
    const std::int64_t before = s_now;
    s_now += 40000;
    EXPECT_TRUE(GR_WaitFrame());
    EXPECT_EQ(s_now, before + 40000);
    g_DisplayResetCountdown = 1;
    EXPECT_FALSE(GR_WaitFrame());
    g_DisplayResetCountdown = 0;
    g_RunSyncMode = 2;
    EXPECT_TRUE(GR_WaitFrame());
}

TEST_F(PacingTest, AFrameThatPresentsNothingIsPacedAsOneThatDoes) {
    // The loop's frame length holds when the swap is left out: a sleep to the next frame time,
    // with the driver's own pacing off and with the swap's vertical sync as the only wait.
    const bool driverPaced = g_RunFramePacing, sync = g_Sync;
    g_RunFramePacing = false;
    for (int method : {1, 0}) {
        SetUp();
        g_RunSyncMode = method;
        g_Sync = method == 0;
        GR_KeepPresented();
        const std::int64_t start = s_now;
        for (int frame = 0; frame < 60; ++frame) {
            s_now += 2000; // the frame's own work
            GR_KeepPresented();
        }
        EXPECT_NEAR(double(s_now - start), 1000000.0, 1000000.0 / 60) << method;
    }
    g_RunFramePacing = driverPaced;
    g_Sync = sync;
}

using ResetTest = GraphicsFixture;

TEST_F(ResetTest, PendingClientSizeResizesTheFrameTextureAndClearsTheRequests) {
    const int w = g_GRWindowWidth, h = g_GRWindowHeight;
    g_WindowRequestedWidth = 200;
    g_WindowRequestedHeight = 150;
    g_WindowScriptSizeRequest = true;
    g_WindowCentreOnReset = true;
    ASSERT_TRUE(GR_ResetDevice());
    EXPECT_EQ(g_GRWindowWidth, 200);
    EXPECT_EQ(g_GRWindowHeight, 150);
    ASSERT_NE(GR_D3D_FrameTexture(), nullptr);
    EXPECT_EQ(GR_D3D_FrameTexture()->width, 200);
    EXPECT_EQ(GR_D3D_FrameTexture()->height, 150);
    EXPECT_EQ(g_WindowRequestedWidth, -1);
    EXPECT_FALSE(g_WindowCentreOnReset);
    int aw = 0, ah = 0;
    GR_GetAppSurfaceSize(&aw, &ah);
    EXPECT_EQ(aw, 200);
    // Back to the fixture's size.
    g_WindowRequestedWidth = w;
    g_WindowRequestedHeight = h;
    g_WindowScriptSizeRequest = true;
    GR_ResetDevice();
    EXPECT_EQ(GR_D3D_FrameTexture()->width, w);
}

TEST_F(ResetTest, ZeroSizedSwapChainRequestKeepsTheOldOne) {
    const int w = g_GRSwapChainWidth;
    GR_D3D_CreateSwapChain(Window_GetHandle(), 0, 0, g_GRDisplayFlags);
    GR_D3D_CreateSwapChain(Window_GetHandle(), w, g_GRSwapChainHeight ? g_GRSwapChainHeight : kGfxH, g_GRDisplayFlags);
    EXPECT_EQ(g_GRSwapChainWidth, w);
}

// The display the window is on is remembered at the first presented frame; a frame presented on
// another one asks for a display reset and starts the vertical-blank statistics afresh.
TEST_F(ResetTest, AFramePresentedOnAnotherDisplayAsksForAReset) {
    g_FramePacing.windowMonitor = -1;
    g_DisplayResetCountdown = 0;
    GR_EndFrame(true);
    EXPECT_EQ(g_DisplayResetCountdown, 0);
    const int display = g_FramePacing.windowMonitor;
    ASSERT_GE(display, 0);
    GR_BeginFrame();
    GR_EndFrame(true);
    EXPECT_EQ(g_DisplayResetCountdown, 0) << "the same display";
    GR_BeginFrame();
    g_FramePacing.windowMonitor = display + 1;
    g_FramePacing.vblankFailed = true;
    g_FramePacing.longWaits = 4;
    g_FramePacing.ringWrite = 7;
    GR_EndFrame(true);
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    EXPECT_EQ(g_FramePacing.windowMonitor, display);
    EXPECT_FALSE(g_FramePacing.vblankFailed);
    EXPECT_EQ(g_FramePacing.longWaits, 0);
    EXPECT_EQ(g_FramePacing.ringWrite, 0);
    g_DisplayResetCountdown = 0;
    GR_BeginFrame();
}

// The swap chain's lines: a recreation is always logged with its reason; the diagnostics of the
// resize or the recreation only once debug_event("DebugActivation") has switched them on.
TEST_F(ResetTest, SwapChainDiagnosticsFollowTheDebugActivation) {
    const int w = g_GRSwapChainWidth, h = g_GRSwapChainHeight;
    const struct {
        bool diagnostics, toggleSync;
        std::string lines;
    } cases[] = {
        {false, false, ""},
        {true, false,
         "Resizing swap chain to " + std::to_string(w) + " by " + std::to_string(h) + "...\nSetting viewport to " +
             std::to_string(w) + " by " + std::to_string(h) + "\n\n"},
        {false, true, "VSync setting changed (was: 1, want: 0) - need to recreate swap chain\n"},
        {true, true,
         "VSync setting changed (was: 1, want: 0) - need to recreate swap chain\nDestroying swap chain for "
         "recreation\nCreating swap chain at " +
             std::to_string(w) + " by " + std::to_string(h) + "\nSetting viewport to " + std::to_string(w) + " by " +
             std::to_string(h) + "\n\n"},
    };
    const bool sync = g_Sync;
    for (const auto& c : cases) {
        g_Sync = true;
        GR_D3D_CreateSwapChain(Window_GetHandle(), w, h, g_GRDisplayFlags);
        test_support::TestConsole console;
        tagIConsole* saved = g_DebugConsole;
        g_DebugConsole = &console;
        g_VMDebugFlags.debugActivation = c.diagnostics;
        if (c.toggleSync) g_Sync = false;
        GR_D3D_CreateSwapChain(Window_GetHandle(), w, h, g_GRDisplayFlags);
        g_VMDebugFlags.debugActivation = false;
        g_DebugConsole = saved;
        EXPECT_EQ(console.text, c.lines) << c.diagnostics << c.toggleSync;
    }
    g_Sync = sync;
    GR_D3D_CreateSwapChain(Window_GetHandle(), w, h, g_GRDisplayFlags);
    GR_D3D_SetTarget(0, GR_D3D_FrameTexture(), GR_D3D_FrameTexture());
}

// A game asking to start in full screen gets a window when it runs as a wallpaper.
TEST_F(ResetTest, AWallpaperDoesNotStartInFullScreen) {
    const bool sync = g_Sync;
    g_CoreSettings.wallpaper = true;
    GR_D3D_InitDisplay(Window_GetHandle(), kGfxW, kGfxH, 0x1);
    g_CoreSettings.wallpaper = false;
    g_Sync = sync;
    EXPECT_EQ(g_RunnerBlock->fullScreen, 0);
    EXPECT_EQ(g_RunnerBlock->displayFullScreen, 0);
    EXPECT_EQ(g_GRWindowWidth, kGfxW);
}

TEST_F(ResetTest, AntialiasLevelsNeedTheirBitInTheMask) {
    for (int level : {3, 0, 32}) {
        Display_SetAntialias(level);
        EXPECT_EQ(GR_DeviceAntialiasLevel(), 0) << level;
    }
    if (g_GRMultisampleMask & 4) {
        Display_SetAntialias(4);
        EXPECT_EQ(GR_DeviceAntialiasLevel(), 4);
        // A multisampled surface draws into its twin and resolves before it is read.
        const int s = GR_Texture_CreateSurface(16, 16, true, kSurfaceRGBA8);
        NativeTexture* n = GR_Texture_GetHandle(s);
        ASSERT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, n, nullptr);
        GR_SetViewport(0, 0, 16, 16);
        GR_SetupView(0, 0, 16, 16, 0);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        FillRect(0, 0, 16, 16, Word(0, 128, 255));
        GR_D3D_PopTarget();
        EXPECT_EQ(n->sampleCount, 4);
        EXPECT_TRUE(PixelIs(ReadTexture(n), 8, 8, {0, 128, 255, 255}));
        GR_Texture_Free(s);
        Display_SetAntialias(0);
    }
}

} // namespace
