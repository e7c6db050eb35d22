// The frame driver: frame timing, the frame budget, spare-time work, sleeping
// and the frame lock around each frame's work.
#pragma once

#include "Platform/Mutex.h"

#include <atomic>
#include <cstdint>

// The frame timer: measures the game speed, or runs in nominal steps of a target speed.
struct FrameTimer {
    std::atomic<std::int64_t> accumulated{0}; // microseconds while not paused
    std::atomic<std::int64_t> lastTick{0};    // clock of the last tick; 0 without a target
    bool paused = false;
    bool useTarget = true;
    std::atomic<double> targetSpeed{0.0}; // frames per second; 0 = none
    std::atomic<std::int64_t> lastDelta{0};
};

void FrameTimer_Tick(FrameTimer* timer);
double FrameTimer_GetFPS(FrameTimer* timer);
void FrameTimer_SetFPS(FrameTimer* timer, double fps);
void FrameTimer_Reset(FrameTimer* timer);

extern FrameTimer g_MainFrameTimer;

// Frame-driver state; some of it is read by other Parts.
extern std::int64_t g_RunLastFrameTime;  // clock at the start of the last frame
extern std::int64_t g_RunFrameStart;     // clock after the last sleep
extern std::int64_t g_RunLastSecondMark; // for the frames-per-second count
extern int g_RunFramesThisSecond;
extern int g_RunFps; // the `fps` value shown to scripts
extern std::int64_t g_RunTotalFrames;
extern std::int64_t g_RunFrameTimeDelta;    // microseconds
extern std::int64_t g_RunFrameTimeNumber;   // frame number of that delta
extern std::int64_t g_RunPreviousFrameTime; // 0 = not set yet
extern int g_RunSpeed;                      // effective speed (60 without a target)
extern bool g_RunHasTarget;
extern bool g_RunFramePacing;  // on by default
extern int g_RunSyncMode;      // 0..3, default 1
extern float g_RunRefreshRate; // display refresh rate, default 60
extern int g_RunVsyncInterval; // frames per presentation
extern bool g_RunVsyncOn;
extern int g_DisplayResetCountdown;
extern bool g_RunWallpaperCovered;
extern int g_RunWallpaperFrameCount;
extern bool g_RunDebuggerHoldsGame;
extern std::int64_t g_RunLastPresentTime; // microseconds after the frame start

// The frame lock, held for the whole of each frame's work (re-entrant, as every runner Mutex is);
// native extensions' buffer entries take it from their own threads.
extern Mutex Run_FrameLock;
void Run_FrameLockEnter();
void Run_FrameLockLeave();
// Scoped hold of the frame lock: an exception leaving the frame cannot leave it held.
class RunFrameLockGuard {
public:
    enum NotHeld { kNotHeld };
    RunFrameLockGuard();
    explicit RunFrameLockGuard(NotHeld) {}
    ~RunFrameLockGuard();
    void Acquire();
    void Release();
    RunFrameLockGuard(const RunFrameLockGuard&) = delete;
    RunFrameLockGuard& operator=(const RunFrameLockGuard&) = delete;

private:
    bool m_held = false;
};

// One frame; returns the frames per second of the main frame timer (60 once the game stopped).
int Run_Frame();
// Runs the collector's queued deferred deletions for at most the budget; returns what is left.
std::int64_t Run_RunPendingWork(std::int64_t budgetMicros);
// The frame budget of step 4 and the vsync pacing of step 5.1 (pure; tested on their own).
std::int64_t Run_ComputeBudget(bool hasTarget, int speed, std::int64_t elapsedMicros);
struct RunPacing {
    int vsyncInterval;
    std::int64_t budget;
};
// presentPaces: the back end's presentation really waits for the display at the interval it is
// given; when it does not, the budget is kept and slept so the game still runs at its speed.
RunPacing Run_ApplyVsyncPacing(int syncMode, bool displayResetUnderWay, bool vsyncOn, bool hasTarget, float refreshRate,
                               int speed, int previousInterval, std::int64_t budget, bool presentPaces = true);

// Resets the frame-time bookkeeping when the game starts (frame start and last-second mark = now).
void Run_ResetFrameTiming();
