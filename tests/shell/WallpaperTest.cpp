// Wallpaper mode's window side: the monitor area it covers, the timer that drives its frames once
// the desktop's mouse is followed, and the pointer moves handed to the window while it shows.
#include "Files/Code/Console.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Wallpaper.h"
#include "Files/Runner/ShellServices.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Wallpaper, TheAreaFollowsTheMonitorChoice) {
    const std::vector<WallpaperArea> two = {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};
    const struct {
        int mode, number;
        WallpaperArea area;
    } cases[] = {
        {2, 0, {-1280, 0, 3200, 1080}}, // span: the smallest corner to the largest
        {0, 1, {0, 0, 1920, 1080}},     // the main monitor
        {1, 1, {-1280, 0, 1280, 1024}}, // a numbered one
        {1, 3, {0, 0, 1920, 1080}},     // a number past the monitors: the main one
        {1, -1, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        const WallpaperArea a = Wallpaper_ChooseArea(two, 0, c.mode, c.number);
        EXPECT_EQ(a.x, c.area.x) << c.mode << " " << c.number;
        EXPECT_EQ(a.y, c.area.y) << c.mode << " " << c.number;
        EXPECT_EQ(a.w, c.area.w) << c.mode << " " << c.number;
        EXPECT_EQ(a.h, c.area.h) << c.mode << " " << c.number;
    }
    const WallpaperArea none = Wallpaper_ChooseArea({}, 0, 2, 0);
    EXPECT_EQ(none.w, 0);
    EXPECT_EQ(Wallpaper_FramePeriodNanos(60), 16666600);
    EXPECT_EQ(Wallpaper_FramePeriodNanos(30), 33333300);
    EXPECT_EQ(Wallpaper_FramePeriodNanos(0), 1000000000);
}

int s_frames = 0;
std::vector<std::pair<int, int>> s_moves;

TEST(Wallpaper, FollowingTheMouseRunsFramesFromTheTimer) {
    test_support::TestConsole console;
    test_support::ConsoleRedirect redirect;
    redirect.To(g_OutputConsole, &console);
    s_frames = 0;
    s_moves.clear();
    Wallpaper_SetHooks([] { return ++s_frames; }, [](int x, int y) { s_moves.emplace_back(x, y); });
    FrameTimer_SetFPS(&g_MainFrameTimer, 60);
    const bool pacing = g_RunFramePacing;
    g_RunWallpaperCovered = false;
    Wallpaper_SetOrigin(-1280, 0);

    EXPECT_FALSE(Wallpaper_TimerMode());
    Wallpaper_WaitForFrame(); // no timer: nothing
    EXPECT_EQ(s_frames, 0);
    Wallpaper_SetMouseHook(true);
    Wallpaper_SetMouseHook(true); // once is enough
    EXPECT_TRUE(Wallpaper_TimerMode());
    EXPECT_FALSE(g_RunFramePacing);
    EXPECT_EQ(console.text, "#######!!!!!####### Hooking Mouse Input\n");
    // Each wait returns after a frame, or after 33 ms without one; the ceiling only ends a hang.
    for (int wait = 0; wait < 100000 && s_frames < 3; ++wait) Wallpaper_WaitForFrame();
    EXPECT_EQ(s_frames, 3);
    // The pointer went to the window once (it did not move after), relative to the area.
    ASSERT_EQ(s_moves.size(), 1u);
    EXPECT_EQ(s_moves[0].first, 0 - (-1280));
    // While the wallpaper is covered the pointer is not followed; the frames still come.
    s_moves.clear();
    g_RunWallpaperCovered = true;
    Wallpaper_SetOrigin(0, 0); // a pointer at the same screen place would read as a move now
    for (int wait = 0; wait < 100000 && s_frames < 4; ++wait) Wallpaper_WaitForFrame();
    EXPECT_TRUE(s_moves.empty());
    Wallpaper_SetMouseHook(false);
    EXPECT_FALSE(Wallpaper_TimerMode());
    const int frames = s_frames;
    Wallpaper_WaitForFrame();
    EXPECT_EQ(s_frames, frames);
    g_RunWallpaperCovered = false;
    g_RunFramePacing = pacing;
    Wallpaper_SetHooks(nullptr, nullptr);
    redirect.Restore();
}

} // namespace
