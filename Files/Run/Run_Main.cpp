#include "Files/Run/Run_Main.h"

#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/Input_Services.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Sound/Audio_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Shutdown.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/StartupTrace.h"
#include "Host/Video/Window.h"
#include "Win32/QuillfenM.h"
#include "Files/Object/Object_Services.h"

#include <algorithm>
#include <cmath>

FrameTimer g_MainFrameTimer;

std::int64_t g_RunLastFrameTime = 0;
std::int64_t g_RunFrameStart = 0;
std::int64_t g_RunLastSecondMark = 0;
int g_RunFramesThisSecond = 0;
int g_RunFps = 0;
std::int64_t g_RunTotalFrames = 0;
std::int64_t g_RunFrameTimeDelta = 0;
std::int64_t g_RunFrameTimeNumber = 0;
std::int64_t g_RunPreviousFrameTime = 0;
int g_RunSpeed = 60;
bool g_RunHasTarget = false;
bool g_RunFramePacing = true;
int g_RunSyncMode = 1;
float g_RunRefreshRate = 60.0f;
int g_RunVsyncInterval = 0;
bool g_RunVsyncOn = false;
int g_DisplayResetCountdown = 0;
bool g_RunWallpaperCovered = false;
int g_RunWallpaperFrameCount = 0;
bool g_RunDebuggerHoldsGame = false;
std::int64_t g_RunLastPresentTime = 0;

// ---------------------------------------------------------------------------------------------
// Frame timer

void FrameTimer_Tick(FrameTimer* t) {
    const double target = t->targetSpeed.load(std::memory_order_relaxed);
    const std::int64_t last = t->lastTick.load(std::memory_order_relaxed);
    const std::int64_t tick =
        (t->useTarget && target > 0.0) ? last + static_cast<std::int64_t>(1000000.0 / target) : Platform_TimeMicros();
    const std::int64_t delta = tick - last;
    t->lastDelta.store(delta, std::memory_order_relaxed);
    if (!t->paused) t->accumulated.fetch_add(delta, std::memory_order_relaxed);
    t->lastTick.store(tick, std::memory_order_relaxed);
}

double FrameTimer_GetFPS(FrameTimer* t) {
    const double target = t->targetSpeed.load(std::memory_order_relaxed);
    if (target > 0.0 && t->useTarget) return target;
    const std::int64_t d = t->lastDelta.load(std::memory_order_relaxed);
    if (d > 0) return 1000000.0 / static_cast<double>(d);
    return 30.0;
}

void FrameTimer_SetFPS(FrameTimer* t, double fps) {
    t->targetSpeed.store(fps, std::memory_order_relaxed);
    FrameTimer_Reset(t);
}

void FrameTimer_Reset(FrameTimer* t) {
    t->accumulated.store(0, std::memory_order_relaxed);
    t->lastTick.store(t->targetSpeed.load(std::memory_order_relaxed) > 0.0 ? Platform_TimeMicros() : 0,
                      std::memory_order_relaxed);
    t->lastDelta.store(0, std::memory_order_relaxed);
    t->paused = false;
}

// ---------------------------------------------------------------------------------------------
// Frame lock

// Made on first use when the buffer built-ins' registrar has not made it yet.
Mutex Run_FrameLock;

void Run_FrameLockEnter() {
    Mutex_Lock(&Run_FrameLock);
}
void Run_FrameLockLeave() {
    Mutex_Unlock(&Run_FrameLock);
}

RunFrameLockGuard::RunFrameLockGuard() {
    Acquire();
}
void RunFrameLockGuard::Acquire() {
    if (m_held) return;
    Run_FrameLockEnter();
    m_held = true;
}
RunFrameLockGuard::~RunFrameLockGuard() {
    Release();
}
void RunFrameLockGuard::Release() {
    if (!m_held) return;
    m_held = false;
    Run_FrameLockLeave();
}

// ---------------------------------------------------------------------------------------------
// Budget and pacing

std::int64_t Run_ComputeBudget(bool hasTarget, int speed, std::int64_t elapsedMicros) {
    if (!hasTarget || speed <= 0) return 0;
    // Single precision, as the frame budget has always been computed.
    const float frame = 1000000.0f / static_cast<float>(speed);
    const float left = std::max(0.0f, frame - static_cast<float>(elapsedMicros));
    return std::min<std::int64_t>(1000000, static_cast<std::int64_t>(std::trunc(left)));
}

RunPacing Run_ApplyVsyncPacing(int syncMode, bool displayResetUnderWay, bool vsyncOn, bool hasTarget, float refreshRate,
                               int speed, int previousInterval, std::int64_t budget, bool presentPaces) {
    RunPacing p{previousInterval, budget};
    if ((syncMode != 1 && syncMode != 3) || displayResetUnderWay) return p;
    p.vsyncInterval = vsyncOn ? 1 : 0;
    if (hasTarget && speed > 0) {
        const double ratio = static_cast<double>(refreshRate) / static_cast<double>(speed);
        // Nearest integer; a fraction of exactly one half rounds down.
        const double fl = std::floor(ratio);
        const int r = static_cast<int>(ratio - fl > 0.5 ? fl + 1.0 : fl);
        if (r < 5) {
            p.vsyncInterval = std::max(r, p.vsyncInterval);
            // Only a presentation that waits paces the frame: a game faster than half the refresh
            // rate (interval 0) or a back end whose presentation does not wait keeps its budget.
            if (presentPaces && p.vsyncInterval >= 1) p.budget = 0;
        }
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Deferred deletions

std::int64_t Run_RunPendingWork(std::int64_t budget) {
    // The collector keeps the objects waiting for deletion in one list per kind; it deletes from
    // them until the deadline, checking the clock only every few objects.
    const std::int64_t start = GC_TimeMicros();
    ZDObjectBase_DeletePooled(start + budget);
    return std::max<std::int64_t>(0, budget - (GC_TimeMicros() - start));
}

// ---------------------------------------------------------------------------------------------
// The frame

namespace {
// The wallpaper cover test: on this system a wallpaper window counts as covered while it is
// minimised or hidden (there is no stacking of other programs' windows to cut out).
bool Run_WallpaperCovered() {
    Host::HostWindow& w = Window_Host();
    return !w.Exists() || w.IsMinimised() || !w.IsShown();
}

int Run_FrameBody(RunFrameLockGuard& lock) {
    // 1. Frame nursery freed, profiler frame begun, the overlay's timing bars started afresh (a
    // frame that returned early never closed its bars)
    Nursery_FreeAll();
    Profiler_BeginFrame();
    DebugOverlay_ResetFrameTimers();
    // 2. The clock: frame delta, time sources advanced
    const std::int64_t now = Platform_TimeMicros();
    const std::int64_t delta = now - g_RunLastFrameTime;
    g_RunLastFrameTime = now;
    g_RunFrameStart = std::min(g_RunFrameStart, now);
    TimeSource_AdvanceRoots(delta);
    // 3. The frame speed. A timer without a target whose last frame took over a second measures 0
    // frames a second: the speed is kept at 1 or more so that nothing divides by it.
    FrameTimer_Tick(&g_MainFrameTimer);
    int speed;
    if (g_MainFrameTimer.useTarget) {
        speed = std::max(1, static_cast<int>(FrameTimer_GetFPS(&g_MainFrameTimer)));
        g_RunHasTarget = true;
    } else {
        speed = 60;
        g_RunHasTarget = false;
    }
    g_RunSpeed = speed;
    // 4. The frame budget from the elapsed time
    std::int64_t elapsed = g_RunLastFrameTime - g_RunFrameStart;
    if (Profiler_IsProfiling()) elapsed -= Profiler_FrameOwnTime();
    std::int64_t budget = Run_ComputeBudget(g_RunHasTarget, speed, elapsed);
    // 5. Pacing: vsync, sleep and upkeep within the budget
    bool upkept = false;
    if (g_RunFramePacing && g_RunSyncMode != 2) {
        // The back end says whether vsync is on; the interval chosen here is the one it presents with.
        g_RunVsyncOn = GR_VSyncEnabled();
        const RunPacing p =
            Run_ApplyVsyncPacing(g_RunSyncMode, g_DisplayResetCountdown != 0, g_RunVsyncOn, g_RunHasTarget,
                                 g_RunRefreshRate, speed, g_RunVsyncInterval, budget, GR_PresentPaces());
        if (p.vsyncInterval != g_RunVsyncInterval) GR_SetPresentInterval(p.vsyncInterval);
        g_RunVsyncInterval = p.vsyncInterval;
        budget = p.budget;
        DebugOverlay_PushTimingBar(0xFF804040u, "TimingWait");
        const bool profiling = Profiler_IsProfiling();
        if (profiling) Profiler_Push(kProfileSection, 20);
        budget = JobManager_RunMainThreadJobs(budget);
        if (budget > 0) budget = Run_RunPendingWork(budget);
        Sprite_FrameUpkeep();
        upkept = true;
        g_FrameSleep(budget);
        if (profiling) Profiler_Pop();
        DebugOverlay_PopTimingBar();
    }
    // The per-frame upkeep runs every frame, also without pacing or in sync mode 2, so that its
    // caches are pruned whatever the timing method.
    if (!upkept) Sprite_FrameUpkeep();
    // 6. Stopped: nothing more this frame
    if (!g_Running) {
        Profiler_EndFrame();
        return 60;
    }
    // 7. Frame start and the frames-per-second count
    g_RunFrameStart = Platform_TimeMicros();
    ++g_RunFramesThisSecond;
    if (g_RunFrameStart - g_RunLastSecondMark >= 1000000) {
        g_RunFps = g_RunFramesThisSecond;
        g_RunFramesThisSecond = 0;
        g_RunLastSecondMark = g_RunFrameStart;
    }
    ++g_RunTotalFrames;
    // What the collector's budget reads of the frame.
    g_GCFrameTiming.frameStartMicros.store(GC_TimeMicros(), std::memory_order_relaxed);
    g_GCFrameTiming.framesPerSecond.store(FrameTimer_GetFPS(&g_MainFrameTimer), std::memory_order_relaxed);
    g_GCFrameTiming.timingMethod.store(g_RunSyncMode, std::memory_order_relaxed);
    // 8. Live wallpaper: a covered wallpaper only ticks the audio
    if (g_CoreSettings.wallpaper) {
        ++g_RunWallpaperFrameCount;
        const int every = g_RunWallpaperCovered ? 10 : 60;
        if (g_RunWallpaperFrameCount % every == 0) g_RunWallpaperCovered = Run_WallpaperCovered();
        if (g_RunWallpaperCovered) {
            Audio_Tick();
            Profiler_EndFrame();
            GR_Sleep(1000000 / speed, false);
            return speed;
        }
    }
    // 9. The frame lock, the audio tick
    lock.Acquire();
    Audio_Tick();
    // 10. A game held by the debugger only updates the debugger
    if (g_RunDebuggerHoldsGame) {
        Profiler_EndFrame();
        Debug_Update();
        lock.Release();
        return speed;
    }
    // 11. Display reset countdown
    if (g_DisplayResetCountdown > 1) {
        --g_DisplayResetCountdown;
        Display_Refresh();
    } else if (g_DisplayResetCountdown == 1) {
        GR_ResetDevice();
        g_DisplayResetCountdown = 0;
    }
    // 12. The frame step and the virtual keys
    GR_BeginFrameProfiled();
    Profiler_BeginStep();
    Run_FrameStep();
    Profiler_EndStep();
    VirtualKeys_Draw();
    if (g_RunTotalFrames == 1) Runner_StartupMark("first frame step");
    // 13. Present, and the present time
    GR_EndFrame(g_PendingRoom < 0 && g_RunDrawEventEnabled);
    g_RunLastPresentTime = Platform_TimeMicros() - g_RunFrameStart;
    // 14. A game change ends the game
    if (Runner_GameChangeRequested()) g_PendingRoom = kRoomQuit;
    // 15. The pending room change
    if (Run_HandlePendingRoom()) {
        lock.Release();
        return 60;
    }
    // 16. Profiler and debugger, the frame time delta
    Profiler_EndFrame();
    Debug_Update();
    const std::int64_t stats = GR_FrameStatistics();
    if (stats >= 0)
        g_RunFrameTimeDelta = stats;
    else if (g_RunPreviousFrameTime != 0)
        g_RunFrameTimeDelta = now - g_RunPreviousFrameTime;
    else
        g_RunFrameTimeDelta = 1000000 / (speed > 0 ? speed : 60);
    g_RunPreviousFrameTime = now;
    ++g_RunFrameTimeNumber;
    // 17. The frame lock released, the frame rate returned
    lock.Release();
    return static_cast<int>(FrameTimer_GetFPS(&g_MainFrameTimer));
}
} // namespace

int Run_Frame() {
    // The guard leaves the frame lock when a script exception escapes the frame, before the report
    // shuts the runner down.
    RunFrameLockGuard lock(RunFrameLockGuard::kNotHeld);
    try {
        return Run_FrameBody(lock);
    } catch (const ZDQFLException& e) {
        lock.Release();
        Exception_ReportUnhandled(e.Value());
    }
}

void Run_ResetFrameTiming() {
    const std::int64_t now = Platform_TimeMicros();
    g_RunFrameStart = now;
    g_RunLastSecondMark = now;
    g_RunFps = 0;
    g_RunFramesThisSecond = 0;
}
