// Frame budget, vsync pacing, the frame timer and the sleep of the frame driver.
#include "Files/Code/CoreSettings.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Sprite/Vector_Cache.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(FrameBudget, IsTheRestOfTheFrameAndNeverNegativeNorOverASecond) {
    struct Case {
        bool target;
        int speed;
        std::int64_t elapsed, budget;
    };
    const Case cases[] = {
        {true, 60, 0, 16666}, {true, 60, 6666, 10000}, {true, 60, 40000, 0},          // a long frame sleeps 0
        {false, 60, 0, 0},    {true, 1, 0, 1000000},   {true, 30, -2000000, 1000000}, // cut to one second
        {true, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run_ComputeBudget(c.target, c.speed, c.elapsed), c.budget) << c.speed << " " << c.elapsed;
}

TEST(FramePacing, PresentationPacesTheFrameOnlyForSmallRatios) {
    struct Case {
        int syncMode;
        float refresh;
        int speed;
        int interval;
        std::int64_t budget;
    };
    const Case cases[] = {
        {1, 60.0f, 60, 1, 0},     // 60 on 60 Hz: r = 1, paced by presentation
        {1, 144.0f, 60, 2, 0},    // 2.4 rounds to 2
        {1, 240.0f, 30, 1, 5000}, // r = 8: the budget is slept
        {1, 150.0f, 60, 2, 0},    // exactly 2.5 rounds down
        {2, 60.0f, 60, 0, 5000},  // sync mode 2: untouched
        {0, 60.0f, 60, 0, 5000},
    };
    for (const Case& c : cases) {
        const RunPacing p = Run_ApplyVsyncPacing(c.syncMode, false, true, true, c.refresh, c.speed, 0, 5000);
        EXPECT_EQ(p.vsyncInterval, c.interval) << c.refresh << "/" << c.speed;
        EXPECT_EQ(p.budget, c.budget) << c.refresh << "/" << c.speed;
    }
    // A game faster than twice the refresh rate gets interval 0: nothing would pace it, so its
    // budget is slept. A presentation that does not wait keeps the budget too.
    const RunPacing fast = Run_ApplyVsyncPacing(1, false, false, true, 60.0f, 120, 0, 5000);
    EXPECT_EQ(fast.vsyncInterval, 0);
    EXPECT_EQ(fast.budget, 5000);
    const RunPacing noWait = Run_ApplyVsyncPacing(1, false, true, true, 60.0f, 60, 0, 5000, false);
    EXPECT_EQ(noWait.vsyncInterval, 1);
    EXPECT_EQ(noWait.budget, 5000);
    // A display reset under way leaves everything as it was.
    const RunPacing r = Run_ApplyVsyncPacing(1, true, true, true, 60.0f, 60, 3, 5000);
    EXPECT_EQ(r.vsyncInterval, 3);
    EXPECT_EQ(r.budget, 5000);
}

TEST(FrameTimer, ReportsTargetElseMeasuredElseThirty) {
    FrameTimer t;
    EXPECT_DOUBLE_EQ(FrameTimer_GetFPS(&t), 30.0);
    FrameTimer_SetFPS(&t, 60.0);
    EXPECT_DOUBLE_EQ(FrameTimer_GetFPS(&t), 60.0);
    const std::int64_t start = t.lastTick.load();
    FrameTimer_Tick(&t);
    EXPECT_EQ(t.lastTick.load() - start, 16666); // nominal steps of the target
    EXPECT_EQ(t.accumulated.load(), 16666);
    t.useTarget = false;
    t.lastDelta = 20000;
    EXPECT_DOUBLE_EQ(FrameTimer_GetFPS(&t), 50.0);
    t.paused = true;
    t.useTarget = true;
    FrameTimer_Tick(&t);
    EXPECT_EQ(t.accumulated.load(), 16666); // paused ticks add nothing
}

struct FrameLoopFixture : ::testing::Test {
    void SetUp() override {
        g_RunServices = RunServices_Defaults();
        g_Running = true;
        g_PendingRoom = kRoomNone;
        g_RunFramePacing = true;
        g_RunSyncMode = 0; // the budget is slept, not paced by presentation
        saved = g_SleepMargin;
        g_SleepMargin = 1;
        g_MainFrameTimer.useTarget = true;
        Run_ResetFrameTiming();
        g_RunLastFrameTime = Platform_TimeMicros();
    }
    void TearDown() override {
        g_Running = false;
        g_SleepMargin = saved;
        FrameTimer_SetFPS(&g_MainFrameTimer, 0.0);
    }
    int saved = 10;
};

TEST_F(FrameLoopFixture, OneHundredTwentyFramesTakeTheirBudget) {
    const int speed = 120;
    FrameTimer_SetFPS(&g_MainFrameTimer, speed);
    const std::int64_t t0 = Platform_TimeMicros();
    for (int i = 0; i < 120; ++i) EXPECT_EQ(Run_Frame(), speed);
    const double seconds = static_cast<double>(Platform_TimeMicros() - t0) / 1e6;
    const double expected = 120.0 / speed;
    // Only the lower bound is read from the wall clock: late wake-ups on a machine busy with
    // other test programs have no upper limit. Stacked sleep and presentation waits are pinned on
    // the fake clock (the pacing tests of the graphics area).
    EXPECT_GT(seconds, expected * 0.9);
}

TEST_F(FrameLoopFixture, SyncModeTwoDoesNotWait) {
    // At one frame a second a wait would make the twenty frames last twenty seconds; the bound is
    // half of that, thousands of times what twenty frames that do not wait take, loaded or not.
    FrameTimer_SetFPS(&g_MainFrameTimer, 1);
    g_RunSyncMode = 2;
    g_MainFrameTimer.useTarget = false;
    const std::int64_t t0 = Platform_TimeMicros();
    for (int i = 0; i < 20; ++i) Run_Frame();
    EXPECT_LT(Platform_TimeMicros() - t0, 10000000);
}

// The pacing keeps the same order from the first frame on: the run's first frame waits for its
// frame time as every later one does.
TEST_F(FrameLoopFixture, EveryFrameTheRunsFirstIncludedSleepsItsBudget) {
    // At one frame a second every budget is close to a second; the sleeps are only recorded.
    static std::vector<std::int64_t> s_sleeps;
    s_sleeps.clear();
    void (*const realSleep)(std::int64_t) = g_FrameSleep;
    g_FrameSleep = [](std::int64_t micros) { s_sleeps.push_back(micros); };
    FrameTimer_SetFPS(&g_MainFrameTimer, 1);
    const std::int64_t framesBefore = g_RunTotalFrames;
    g_RunTotalFrames = 0;
    for (int i = 0; i < 3; ++i) Run_Frame();
    g_FrameSleep = realSleep;
    g_RunTotalFrames += framesBefore;
    ASSERT_EQ(s_sleeps.size(), 3u);
    // Only a frame that took a whole second would leave nothing to sleep.
    for (std::int64_t micros : s_sleeps) EXPECT_GT(micros, 0);
}

// A timer without a target whose last frame took seconds measures under one frame a second: the
// frame's speed is kept at 1, so that the covered wallpaper's one-frame sleep (a second) divides by
// it instead of by 0.
TEST_F(FrameLoopFixture, ASpeedMeasuredUnderOneFrameASecondIsKeptAtOne) {
    void (*const realSleep)(std::int64_t) = g_FrameSleep;
    g_FrameSleep = [](std::int64_t) {};
    FrameTimer_SetFPS(&g_MainFrameTimer, 0.0);
    g_MainFrameTimer.lastTick = Platform_TimeMicros() - 5000000;
    g_CoreSettings.wallpaper = true;
    g_RunWallpaperCovered = true;
    g_RunWallpaperFrameCount = 0; // the cover is tested again only every tenth frame
    EXPECT_EQ(Run_Frame(), 1);
    EXPECT_EQ(g_RunSpeed, 1);
    g_CoreSettings.wallpaper = false;
    g_RunWallpaperCovered = false;
    g_RunWallpaperFrameCount = 0;
    g_FrameSleep = realSleep;
}

// The sprites' per-frame upkeep (the vector cache's prune, which reads the cache's frame clock
// once) runs in every frame, also when nothing paces the frames.
TEST_F(FrameLoopFixture, TheUpkeepRunsInFramesThatAreNotPacedToo) {
    static int s_prunes = 0;
    s_prunes = 0;
    VectorCache_SetFrameClock([]() -> std::int64_t { return ++s_prunes; });
    FrameTimer_SetFPS(&g_MainFrameTimer, 60);
    g_RunSyncMode = 2;
    for (int i = 0; i < 3; ++i) Run_Frame();
    g_RunSyncMode = 0;
    g_RunFramePacing = false;
    for (int i = 0; i < 2; ++i) Run_Frame();
    VectorCache_SetFrameClock(nullptr);
    EXPECT_EQ(s_prunes, 5);
}

TEST_F(FrameLoopFixture, EndOfGameEndsTheFrameAndReturnsSixty) {
    FrameTimer_SetFPS(&g_MainFrameTimer, 30);
    g_PendingRoom = kRoomEndGame;
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(Run_Frame(), 60); // keeps returning 60 without work
}

TEST_F(FrameLoopFixture, OtherThreadsWaitForTheFrameToLeaveItsLock) {
    // A native extension's buffer entry on its own thread takes the frame lock: it must wait until
    // the frame's work is done.
    static std::atomic<int> s_stage{0};
    static int s_seen = -1;
    static std::thread* s_thread = nullptr;
    s_stage = 0;
    g_RunServices.eventStepPass = [](int kind) {
        if (kind != 0) return;
        s_thread = new std::thread([] {
            Run_FrameLockEnter();
            s_seen = s_stage.load();
            Run_FrameLockLeave();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        s_stage = 1;
    };
    FrameTimer_SetFPS(&g_MainFrameTimer, 60);
    Run_Frame();
    ASSERT_NE(s_thread, nullptr);
    s_thread->join();
    delete s_thread;
    s_thread = nullptr;
    EXPECT_EQ(s_seen, 1);
    g_RunServices = RunServices_Defaults();
}

} // namespace
