/*
 * Answers questions about displays and the desktop pointer through SDL, putting a fixed value in
 * place of most failed queries. Display_Primary joins two sources: it takes the X server's primary
 * rectangle and looks for it among the rectangles SDL reports. Nothing is cached, so each call
 * sees the current layout.
 */
#include "Host/Video/Display.h"

#include <SDL2/SDL.h>

namespace Host {

int Display_Count() {
    const int n = Video_IsStarted() ? SDL_GetNumVideoDisplays() : 0;
    // SDL reports failure as a negative number; with 1 instead, a loop over the displays still
    // runs once and Display_Bounds supplies its 640 by 480 default if SDL has no answer.
    return n > 0 ? n : 1;
}

WindowRect Display_Bounds(int index) {
    WindowRect r{0, 0, 640, 480};
    SDL_Rect s;
    if (Video_IsStarted() && SDL_GetDisplayBounds(index, &s) == 0) r = {s.x, s.y, s.w, s.h};
    return r;
}

WindowRect Display_UsableBounds(int index) {
    SDL_Rect s;
    if (Video_IsStarted() && SDL_GetDisplayUsableBounds(index, &s) == 0) return {s.x, s.y, s.w, s.h};
    return Display_Bounds(index);
}

int Display_IndexOf(const std::vector<WindowRect>& displays, const WindowRect& r) {
    for (std::size_t i = 0; i < displays.size(); ++i)
        if (displays[i].x == r.x && displays[i].y == r.y && displays[i].w == r.w && displays[i].h == r.h) return int(i);
    return -1;
}

int Display_Primary() {
    WindowRect primary;
    if (!Video_IsStarted() || !XPrimaryOutputBounds(&primary)) return 0;
    std::vector<WindowRect> displays;
    for (int i = 0; i < Display_Count(); ++i) displays.push_back(Display_Bounds(i));
    // The match is exact in position and size. If a second display at x 1920 is the primary
    // output, the result is 1; mirrored displays with equal rectangles give the lowest index.
    const int index = Display_IndexOf(displays, primary);
    return index >= 0 ? index : 0;
}

int Display_RefreshRate(int index) {
    SDL_DisplayMode m;
    if (Video_IsStarted() && SDL_GetCurrentDisplayMode(index, &m) == 0) return m.refresh_rate;
    return 0;
}

int Display_ForWindow(const HostWindow& window) {
    if (!window.Exists()) return -1;
    return SDL_GetWindowDisplayIndex(window.Handle());
}

void Display_GlobalMouse(int* x, int* y) {
    int gx = 0, gy = 0;
    if (Video_IsStarted()) SDL_GetGlobalMouseState(&gx, &gy);
    if (x) *x = gx;
    if (y) *y = gy;
}

void Display_WarpGlobal(int x, int y) {
    if (Video_IsStarted()) SDL_WarpMouseGlobal(x, y);
}

float Display_Dpi(int index) {
    float h = 0, v = 0;
    if (Video_IsStarted() && SDL_GetDisplayDPI(index, nullptr, &h, &v) == 0 && h > 0) return h;
    return 96.0f;
}

float DisplayRefreshRate() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0.0f;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0.0f;
    return static_cast<float>(mode.refresh_rate);
}

} // namespace Host
