// Wallpaper mode's window side: the monitor area, the frame timer and the pointer following.
#pragma once

#include <cstdint>
#include <vector>

struct WallpaperArea {
    int x = 0, y = 0, w = 0, h = 0;
};

// The area the wallpaper covers: mode 2 spans every monitor; otherwise the primary one, or with
// mode 1 the numbered one when the number names a monitor.
WallpaperArea Wallpaper_ChooseArea(const std::vector<WallpaperArea>& monitors, int primary, int mode, int number);
// The screen position of the area's top-left corner (pointer positions are made relative to it).
void Wallpaper_SetOrigin(int x, int y);
// Follows the desktop's mouse (on) with timer-driven frames, or stops (off).
void Wallpaper_SetMouseHook(bool on);
// One frame period of the timer for a game speed, in nanoseconds (whole 100 ns units).
std::int64_t Wallpaper_FramePeriodNanos(double fps);
// The mouse messages one look at the pointer gives, by their window-message numbers in order: a
// move when it moved, then a press or a release of each button whose state changed (left, right,
// middle, the two side buttons; the masks are SDL's button state).
std::vector<int> Wallpaper_MouseMessages(std::uint32_t buttonsBefore, std::uint32_t buttons, bool moved);
// The wheel messages of the raw button presses of one look, in order: buttons 4 and 5 a notch up
// and down (the wheel message), 6 and 7 left and right (the horizontal one), the delta of 120 a
// notch in the high word of wparam; other buttons give none.
struct WallpaperWheelMessage {
    int message;
    std::uint64_t wparam;
};
std::vector<WallpaperWheelMessage> Wallpaper_WheelMessages(const std::vector<int>& buttons);
// What a timer frame runs and where the mouse messages go, each with its number, its wparam and
// the position relative to the area (the frame driver and the window procedure unless tests set
// others; null restores them).
using WallpaperFrameFn = int (*)();
using WallpaperMouseFn = void (*)(int message, std::uint64_t wparam, int x, int y);
void Wallpaper_SetHooks(WallpaperFrameFn frame, WallpaperMouseFn mouse);
