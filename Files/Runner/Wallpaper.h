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
// What a timer frame runs and where pointer moves go (the frame driver and the window procedure
// unless tests set others; null restores them).
using WallpaperFrameFn = int (*)();
using WallpaperMouseFn = void (*)(int x, int y);
void Wallpaper_SetHooks(WallpaperFrameFn frame, WallpaperMouseFn mouse);
