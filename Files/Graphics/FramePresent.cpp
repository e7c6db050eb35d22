#include "Files/Graphics/FramePresent.h"

#include "Files/Code/Console.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/DataFile.h"
#include "Files/Shader/Shader_Records.h"
#include "Host/Sys/FilePages.h"
#include "Host/Video/Display.h"
#include "Host/Video/Window.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

FramePacing g_FramePacing;

namespace {
std::int64_t Clock_Default() {
    return Platform_TimeMicros();
}
void Sleep_Default(std::int64_t micros) {
    GR_Sleep(micros, true);
}
} // namespace

std::int64_t (*g_FrameClock)() = &Clock_Default;
void (*g_FrameSleep)(std::int64_t) = &Sleep_Default;

int GR_TimingMethod() {
    return g_RunSyncMode;
}

void GR_SetTimingMethod(int method) {
    if (method >= 0 && method <= 3) g_RunSyncMode = method;
}

void FramePresent_ResetStatistics() {
    g_FramePacing.lastSyncCounter = -1;
    g_FramePacing.lastPresentCount = 0xFFFFFFFFu;
    g_FramePacing.estimatedFrameTime = 0;
}

bool GR_BeginFrameProfiled() {
    if (!GR_DeviceExists()) return false;
    ProfilerScope timed(kProfileSection, 25);
    GR_BeginFrame();
    return true;
}

void GR_BeginFrame() {
    if (g_FramePacing.frameOpen || !GR_DeviceExists()) return;
    VertexBuilder_Flush(); // what was drawn between frames goes to the GL before the frame
    GLRecorder_BeginFrame();
    VertexBuilder_BeginFrame();
    GR_D3D_ResetStageTextures();
    NativeTexture* frame = GR_D3D_FrameTexture();
    GR_D3D_SetTarget(0, frame, frame);
    g_FramePacing.frameOpen = 1;
    DebugOverlay_Init();
}

void GR_FinishFrame() {
    if (!g_FramePacing.frameOpen) return;
    DebugOverlay_DrawMainMenuBar();
    if (GR_DeviceExists()) {
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    g_FramePacing.frameOpen = 0;
}

bool GR_EndFrame(bool present) {
    if (!GR_DeviceExists()) return false;
    ProfilerScope timed(kProfileSection, 26);
    GR_FinishFrame();
    g_FramePacing.frameEndTime = g_FrameClock();
    if (present) {
        const std::int64_t start = g_FrameClock();
        Flip();
        g_FramePacing.presentTime = (g_FrameClock() - start) - g_FramePacing.pacingTime;
    } else {
        // Made, or dropped as unchanged: nothing is shown either way.
        if (GLRecorder_EndFrame()) VertexBuilder_FrameDropped();
        if (!g_RunFramePacing) GR_WaitFrame();
        g_FramePacing.presentTime = 0;
    }
    FramePresent_WriteCounts();
    return true;
}

void GR_BlitFrameTexture() {
    NativeTexture* frame = GR_D3D_FrameTexture();
    if (!frame) return;
    // 1. The window becomes the target.
    GR_D3D_PushTarget();
    for (int stage = 3; stage >= 0; --stage) GR_D3D_SetTarget(stage, nullptr, nullptr);
    // 2. Identity matrices, the current ones kept.
    float saved[3][16], identity[16];
    Matrix_Get(kMatrixWorld, saved[0]);
    Matrix_Get(kMatrixView, saved[1]);
    Matrix_Get(kMatrixProjection, saved[2]);
    Matrix_Identity(identity);
    Matrix_SetAll(identity, identity, identity);
    // 3. Straight onto the device values, past the render-state manager.
    GR_D3D_ApplyRenderState(12, 0);
    GR_D3D_SaveDeviceStates();
    GR_D3D_ApplyPlainDrawStates();
    // 4. The viewport covers the whole back buffer.
    GR_D3D_SetViewport(0, 0, g_GRSwapChainWidth, g_GRSwapChainHeight);
    // 5. The frame texture over the whole window, drawn with the built-in textured pair.
    CShader* user = Shader_GetApplied();
    if (user) {
        Shader_SetPending(nullptr);
        Shader_Apply();
    }
    auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleStrip, frame, 24, 4));
    v[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
    v[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
    v[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
    v[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
    VertexBuilder_Flush();
    if (user) {
        Shader_SetPending(user);
        Shader_Apply();
    }
    // 6. Matrices and device states back as they were.
    Matrix_SetAll(saved[0], saved[1], saved[2]);
    GR_D3D_RestoreDeviceStates();
    GR_D3D_ApplyRenderState(12, 1);
    // 7. The window viewport, and the previous target back.
    GR_D3D_SetViewport(0, 0, g_GRWindowWidth, g_GRWindowHeight);
    GR_D3D_PopTarget();
}

bool Flip() {
    // 1. The frame texture onto the window, then present: a frame that draws what the window
    // already shows is dropped and only paced.
    GR_BlitFrameTexture();
    if (GLRecorder_EndFrame()) {
        VertexBuilder_FrameDropped();
        GR_KeepPresented();
        FramePresent_CountShownFrame(true);
    } else {
        GR_Present();
        FramePresent_CountShownFrame(false);
    }
    // 2-3. The first presented frame shows the window (the host window's own first present does).
    g_FramePacing.windowNotShown = false;
    // 5. The window moved to another display: its vertical-blank statistics start afresh and the
    // display is reset at the start of the next frame.
    const int monitor = Window_Host().Exists() ? Host::Display_ForWindow(Window_Host()) : -1;
    FramePacing& p = g_FramePacing;
    if (monitor >= 0 && monitor != p.windowMonitor) {
        const bool moved = p.windowMonitor >= 0;
        p.windowMonitor = monitor;
        if (moved) {
            p.vblankFailed = false;
            p.longWaits = 0;
            p.ringWrite = p.ringOldest = 0;
            g_DisplayResetCountdown = 1;
            if (GR_DiagnosticsOn())
                g_DebugConsole->Output("Flip() calling to reset in response to monitor change detection\n");
        }
    }
    // 4, 6. The refresh rate of the window's display.
    const float rate = monitor >= 0 ? float(Host::Display_RefreshRate(monitor)) : Host::DisplayRefreshRate();
    if (rate > 0.0f) g_FramePacing.refreshRate = g_FramePacing.compositionRate = rate;
    return true;
}

void GR_Present() {
    FramePacing& p = g_FramePacing;
    p.pacingTime = 0;
    // 1. A pending display reset shows nothing.
    if (g_DisplayResetCountdown == 1) return;
    const int method = GR_TimingMethod();
    // 2. Tearing: an immediate presentation outside exclusive full screen.
    const bool tearing = p.allowTearing && !(g_RunnerBlock->fullScreen && !g_RunnerBlock->borderlessFullScreen);
    int interval;
    // The frame driver of this runner already sleeps each frame's budget before the frame (it
    // paces methods 1 and 3 itself): a second wait here would stack on it.
    const bool driverPaced = g_RunFramePacing;
    if (method == 2) {
        interval = 0;
    } else if (method == 0 || p.vblankFailed || driverPaced) {
        interval = g_Sync ? 1 : (tearing ? -1 : 0);
    } else {
        const std::int64_t start = g_FrameClock();
        const bool late = method == 3 ? GR_WaitFrameVBlank() : GR_WaitFrame();
        p.pacingTime = g_FrameClock() - start;
        interval = g_Sync ? 1 : 0;
        if (late && g_RunVsyncInterval == 0 && interval == 1) {
            interval = 0;
            ++p.overrideCounter;
            if ((p.overrideCounter & 0xFFF) == 0xFFF)
                g_DebugConsole->Output("Sync overridden g_SyncInterval %d overflow %d g_AllowSoftVSync %d g_Sync %d\n",
                                       g_RunVsyncInterval, 1, p.allowSoftVSync ? 1 : 0, 1);
        }
        if (interval == 0 && tearing) interval = -1;
    }
    GLDevice_Present(interval);
    ++p.presentedFrames;
}

void GR_KeepPresented() {
    FramePacing& p = g_FramePacing;
    p.pacingTime = 0;
    ++p.unchangedFrames;
    if (g_DisplayResetCountdown == 1) return;
    const int method = GR_TimingMethod();
    if (method == 2) return;
    const bool driverPaced = g_RunFramePacing;
    if (method == 0 || p.vblankFailed || driverPaced) {
        // The swap at vertical sync would have held the loop to the display's rate: a sleep to the
        // next frame time instead (the frame driver sleeps its own budget before the frame).
        if (g_Sync && !driverPaced) GR_WaitFrame();
        return;
    }
    const std::int64_t start = g_FrameClock();
    if (method == 3)
        GR_WaitFrameVBlank();
    else
        GR_WaitFrame();
    p.pacingTime = g_FrameClock() - start;
}

namespace {
// What the process holds resident but does not use while nothing draws: the code and constant
// pages of the program and its libraries, the texture pages' images of a mapped data file (their
// textures are made), and the pages the C heap holds free. The heap keeps every block freed since
// the last room change for its next requests (the software GL driver's textures of the surfaces
// made and freed as the user works, the compiler's scratch), which left a room resident at 15-30
// MB above what it uses after a few minutes of use; given back here, each time the window falls
// idle, it costs one walk of the heap, not one a frame.
std::uint64_t ReleaseIdleMemory() {
    MemoryManager_ReturnFreePages();
    return DataFile_ReleaseTexturePixels() + Host::ReleaseFilePages();
}
} // namespace

std::uint64_t (*g_FrameReleaseFilePages)() = &ReleaseIdleMemory;

void FramePresent_CountShownFrame(bool unchanged) {
    // The code and constant pages that start-up touched once (the GL driver's shader compiler
    // above all) are given back when start-up is over, and again whenever the window has shown
    // the same picture for a while, nothing drawing. Counted in frames, not time, so that a slow
    // start or a low game speed waits longer rather than releasing in the middle of the work.
    FramePacing& p = g_FramePacing;
    const bool release = ++p.shownFrames == kFramesBeforeRelease;
    p.idleFrames = unchanged ? p.idleFrames + 1 : 0;
    // A focused field's caret blinks, so its screen is never unchanged for long, yet nothing
    // works: the share of frames presented over the last stretch tells a rest from work.
    std::uint8_t& slot = p.made[p.shownFrames % kRestFrames];
    p.madeInRest += (unchanged ? 0 : 1) - slot;
    slot = unchanged ? 0 : 1;
    const int restLimit = kRestFrames / kRestShare;
    if (!unchanged && p.madeInRest > restLimit) p.restReleased = false;
    const bool idle = p.idleFrames == kFramesBeforeRelease && p.shownFrames > kFramesBeforeRelease;
    const bool rest = p.shownFrames > kRestFrames && p.madeInRest <= restLimit && !p.restReleased;
    if (release || idle || rest) {
        g_FrameReleaseFilePages();
        p.restReleased = true;
    }
}

namespace {
std::atomic<int> s_countsAsked{0};
void AskForCounts(int) {
    s_countsAsked.fetch_add(1, std::memory_order_relaxed);
}
const char* CountsFile() {
    const char* path = std::getenv("QF_FRAME_COUNTS");
    if (path) {
        struct sigaction ask {};
        ask.sa_handler = &AskForCounts;
        sigemptyset(&ask.sa_mask);
        ask.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &ask, nullptr);
    }
    return path;
}
} // namespace

void FramePresent_WriteCounts() {
    // QF_FRAME_COUNTS names a file that gets the frame counts at the end of the frame after each
    // SIGUSR1 the program is sent (benchmarks), with the number of those asked so far. Written
    // only when asked: a file written every second cost the file system about a millisecond each
    // time, a hundredth of an idle planner's main thread, which the benchmark counted as the
    // program's. Written under another name, then renamed, so a reader never sees half of it.
    static const char* const path = CountsFile();
    static int frames = 0, answered = 0;
    if (!path) return;
    ++frames;
    const int asked = s_countsAsked.load(std::memory_order_relaxed);
    if (asked == answered) return;
    answered = asked;
    const std::string written = std::string(path) + ".new";
    if (FILE* f = std::fopen(written.c_str(), "w")) {
        std::fprintf(f, "frames %d\npresented %d\nunchanged %d\npartial %lld\ndamaged %lld\nwhole %s\nmade %s\nasked %d\n",
                     frames, g_FramePacing.presentedFrames, g_FramePacing.unchangedFrames,
                     static_cast<long long>(g_GLRecorderStats.partialFrames),
                     static_cast<long long>(g_GLRecorderStats.lastDamagedPixels), g_GLRecorderStats.lastWholeBecause,
                     g_GLRecorderStats.lastMadeBecause, asked);
        std::fclose(f);
        std::rename(written.c_str(), path);
    }
}

bool GR_WaitFrame() {
    FramePacing& p = g_FramePacing;
    const int method = GR_TimingMethod();
    if (method == 2) return true;
    if (method == 3) return GR_WaitFrameVBlank();
    p.previousWake = p.lastWake;
    std::int64_t now = g_FrameClock();
    if (p.lastWake == -1) p.lastWake = now;
    const int speed = g_RunSpeed > 0 ? g_RunSpeed : 60;
    const float rate = std::abs(float(speed) - p.compositionRate) < 1.0f ? p.compositionRate : float(speed);
    const double L = 1000000.0 / double(rate);
    const std::int64_t Li = std::int64_t(L);
    const std::int64_t B = std::int64_t(1000000.0f / p.refreshRate);
    const std::int64_t target = p.previousWake + p.drift + Li;
    bool late;
    if (g_DisplayResetCountdown == 1) {
        late = false;
    } else if (p.sleepTiming) {
        if (now < target) {
            g_FrameSleep(target - g_FrameClock());
            late = false;
        } else {
            late = true;
        }
    } else {
        late = true;
    }
    p.fraction += L - double(Li);
    if (p.fraction >= 1.0) {
        p.fraction -= 1.0;
        p.drift += 1;
    }
    now = g_FrameClock();
    p.lastWake = now;
    if (p.previousWake != -1) p.drift = std::clamp(p.previousWake + p.drift + Li - now, -B, B);
    return late;
}

bool GR_WaitFrameVBlank() {
    FramePacing& p = g_FramePacing;
    if (GR_TimingMethod() == 2) return true;
    const float P = 1000000.0f / p.refreshRate;
    std::int64_t now = g_FrameClock();
    if (p.lastWake == -1) p.lastWake = now;
    p.previousWake = p.lastWake;
    const int speed = g_RunSpeed > 0 ? g_RunSpeed : 60;
    const std::int64_t F = std::int64_t(1000000.0f / float(speed));
    std::int64_t target = p.drift + p.lastWake + F;
    std::int64_t g = 0, E = 0;
    if (g_RunVsyncInterval > 0 && p.lastVBlank >= 0) {
        const std::int64_t m = target - p.lastVBlank;
        const std::int64_t k = std::int64_t(float(m) / P);
        E = p.lastVBlank + std::int64_t(float(k) * P);
        g = std::int64_t((P * 0.5f - float(std::int64_t(float(m) - float(k) * P))) * 0.125f);
        target += g;
    }
    bool late;
    if (g_DisplayResetCountdown == 1) {
        late = false;
    } else if (p.sleepTiming) {
        const std::int64_t margin = std::int64_t(P * 0.1f);
        int n = int(float(target - margin - now) / P);
        if (n == 0 && E > 0 && now < E - margin) n = 1;
        GR_WaitVBlanks(n);
        if (g_FrameClock() >= target) {
            late = true;
        } else {
            std::int64_t rest = std::clamp<std::int64_t>(target - g_FrameClock(), 0, 1000000);
            rest = Run_RunPendingWork(rest);
            if (rest > 0) g_FrameSleep(rest);
            late = false;
        }
    } else {
        late = true;
    }
    now = g_FrameClock();
    p.lastWake = now;
    if (p.previousWake != -1) p.drift = std::clamp(p.previousWake + p.drift + g + F - now, -F, F);
    return late;
}

bool GR_WaitVBlanks(int count) {
    FramePacing& p = g_FramePacing;
    if (count <= 0) return true;
    // No output of the GL context reports vertical blanks: sleep the frames instead, as when a vertical-blank wait
    // fails.
    g_DebugConsole->Output(
        "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
    p.longWaits = 0;
    p.ringWrite = p.ringOldest = 0;
    p.vblankFailed = true;
    return true;
}

std::int64_t GR_FrameStatistics() {
    // Frame statistics of the output are not available on the GL context.
    return -1;
}

bool GR_VSyncEnabled() {
    return g_Sync;
}

bool GR_PresentPaces() {
    // The presentation's own wait is a sleep, not the display's vertical blank.
    return false;
}

void GR_SetPresentInterval(int) {
    // The interval the frame driver computes is read from g_RunVsyncInterval at present time.
}

void GR_Sleep(std::int64_t micros, bool) {
    Platform_SleepMicros(micros, true);
}
