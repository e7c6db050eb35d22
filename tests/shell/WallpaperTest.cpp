// Wallpaper mode's window side: the monitor area it covers, the timer that drives its frames once
// the desktop's mouse is followed, and the pointer moves handed to the window while it shows.
#include "Files/Code/Console.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Wallpaper.h"
#include "Files/Runner/ShellServices.h"
#include "Host/Video/Display.h"
#include "Host/Video/Events.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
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

// One look at the pointer gives the window a move when it moved, then a message of its own
// number for each button pressed or released since the last look.
TEST(Wallpaper, EveryMouseChangeIsItsOwnMessage) {
    const std::uint32_t L = SDL_BUTTON_LMASK, R = SDL_BUTTON_RMASK, M = SDL_BUTTON_MMASK, X1 = SDL_BUTTON_X1MASK,
                        X2 = SDL_BUTTON_X2MASK;
    const struct {
        std::uint32_t before, now;
        bool moved;
        std::vector<int> messages;
    } cases[] = {
        {0, 0, false, {}},
        {0, 0, true, {0x0200}},
        {0, L, false, {0x0201}},
        {L, 0, true, {0x0200, 0x0202}},
        {L, L, false, {}},
        {0, R | M, false, {0x0204, 0x0207}},
        {R | M, M, false, {0x0205}},
        {M, 0, false, {0x0208}},
        {0, X1, false, {0x020B}},
        {X1, X2, false, {0x020C, 0x020B}},
        {L | X2, R, true, {0x0200, 0x0202, 0x0204, 0x020C}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wallpaper_MouseMessages(c.before, c.now, c.moved), c.messages)
            << c.before << " to " << c.now << (c.moved ? " moved" : "");
}

// Each raw press of a wheel button since the last look is one notch: the wheel message (or the
// horizontal one) with 120 in the high word of wparam, positive up and right, as the window
// procedure reads it.
TEST(Wallpaper, EachWheelNotchIsAWheelMessage) {
    const struct {
        std::vector<int> buttons;
        std::vector<std::pair<int, int>> messages; // number, delta
    } cases[] = {
        {{}, {}},
        {{4}, {{0x020A, 120}}},
        {{5}, {{0x020A, -120}}},
        {{6}, {{0x020E, -120}}},
        {{7}, {{0x020E, 120}}},
        {{1, 2, 3, 8, 9, 10}, {}}, // the buttons the pointer's state already shows
        {{4, 4, 1, 5}, {{0x020A, 120}, {0x020A, 120}, {0x020A, -120}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const WallpaperWheelMessage& m : Wallpaper_WheelMessages(c.buttons)) {
            EXPECT_EQ(m.wparam & 0xFFFFu, 0u); // no key flags
            got.emplace_back(m.message, Host::HostMsg_Hi(std::int64_t(m.wparam)));
        }
        EXPECT_EQ(got, c.messages) << ::testing::PrintToString(c.buttons);
    }
}

// The primary monitor is the display whose rectangle the X server names as its primary output;
// without one (no X, as here) it is the first.
TEST(Wallpaper, ThePrimaryDisplayIsFoundByItsRectangle) {
    const std::vector<Host::WindowRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}, {0, 0, 1920, 1080}};
    EXPECT_EQ(Host::Display_IndexOf(displays, {1920, 0, 2560, 1440}), 1);
    EXPECT_EQ(Host::Display_IndexOf(displays, {0, 0, 1920, 1080}), 0);
    EXPECT_EQ(Host::Display_IndexOf(displays, {1920, 0, 2560, 1400}), -1);
    EXPECT_EQ(Host::Display_Primary(), 0);
}

int s_frames = 0;
std::vector<std::pair<int, int>> s_moves;

TEST(Wallpaper, FollowingTheMouseRunsFramesFromTheTimer) {
    test_support::TestConsole console;
    test_support::ConsoleRedirect redirect;
    redirect.To(g_OutputConsole, &console);
    s_frames = 0;
    s_moves.clear();
    Wallpaper_SetHooks([] { return ++s_frames; },
                       [](int message, std::uint64_t wparam, int x, int y) {
                           EXPECT_EQ(message, 0x0200);
                           EXPECT_EQ(wparam, 0u);
                           s_moves.emplace_back(x, y);
                       });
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

std::vector<std::pair<int, int>> s_wheel; // number, delta

// On a real X server (Xvfb), a wheel turned on the desktop itself, over no window of the game,
// reaches the window as a wheel message at the next timer frame.
TEST(Wallpaper, TheDesktopsWheelReachesTheWindow) {
    if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X server and xdotool";
    test_support::TestConsole console;
    test_support::ConsoleRedirect redirect;
    redirect.To(g_OutputConsole, &console);
    s_frames = 0;
    s_wheel.clear();
    Wallpaper_SetHooks([] { return ++s_frames; },
                       [](int message, std::uint64_t wparam, int, int) {
                           if (message == 0x020A || message == 0x020E)
                               s_wheel.emplace_back(message, Host::HostMsg_Hi(std::int64_t(wparam)));
                       });
    FrameTimer_SetFPS(&g_MainFrameTimer, 60);
    const bool pacing = g_RunFramePacing;
    g_RunWallpaperCovered = false;
    Wallpaper_SetMouseHook(true);
    ASSERT_EQ(std::system("xdotool mousemove 5 5 click 4 click 5 click 7"), 0);
    // Each wait returns after a frame or 33 ms; the ceiling only ends a hang.
    for (int wait = 0; wait < 3000 && s_wheel.size() < 3; ++wait) Wallpaper_WaitForFrame();
    const std::vector<std::pair<int, int>> expected = {{0x020A, 120}, {0x020A, -120}, {0x020E, 120}};
    EXPECT_EQ(s_wheel, expected);
    Wallpaper_SetMouseHook(false);
    g_RunFramePacing = pacing;
    Wallpaper_SetHooks(nullptr, nullptr);
    redirect.Restore();
}

} // namespace
