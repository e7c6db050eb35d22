// Wallpaper mode (-wallpaper) on this system: the game window covers the chosen monitor area,
// sits behind the desktop's icons where the desktop allows it (a window of the desktop type), else
// at the bottom of the stack without borders. Once a subscription asks for the desktop's mouse,
// the frames come from a timer of one frame period, and the pointer's position on the screen and
// its buttons are handed to the window procedure each frame while the wallpaper is not covered, as
// the window messages of a move and of each press and release (there is no global mouse hook
// here; the pointer is read instead). The wheel leaves no pointer state, so its notches are taken
// from the X server's raw button presses since the last frame, each one a wheel message.
#include "Files/Runner/Wallpaper.h"

#include "Files/Code/Console.h"
#include "Files/Run/Run_Main.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Runner/ShellServices.h"
#include "Host/Video/Display.h"
#include "Host/Video/Events.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

int s_timer = -1; // the frame timer while the mouse is followed
bool s_timerMode = false;
int s_originX = 0, s_originY = 0;
int s_lastX = -1000000, s_lastY = -1000000;
std::uint32_t s_lastButtons = 0;
void Wallpaper_MouseToWindow(int message, std::uint64_t wparam, int x, int y);
WallpaperFrameFn s_frame = &Run_Frame;
WallpaperMouseFn s_mouse = &Wallpaper_MouseToWindow;

} // namespace

WallpaperArea Wallpaper_ChooseArea(const std::vector<WallpaperArea>& monitors, int primary, int mode, int number) {
    WallpaperArea area;
    if (monitors.empty()) return area;
    if (mode == 2) {
        int left = monitors[0].x, top = monitors[0].y, right = left + monitors[0].w, bottom = top + monitors[0].h;
        for (const WallpaperArea& m : monitors) {
            left = std::min(left, m.x), top = std::min(top, m.y);
            right = std::max(right, m.x + m.w), bottom = std::max(bottom, m.y + m.h);
        }
        return {left, top, right - left, bottom - top};
    }
    int index = primary >= 0 && primary < int(monitors.size()) ? primary : 0;
    if (mode == 1 && number >= 0 && number < int(monitors.size())) index = number;
    return monitors[std::size_t(index)];
}

std::vector<int> Wallpaper_MouseMessages(std::uint32_t buttonsBefore, std::uint32_t buttons, bool moved) {
    static const struct {
        std::uint32_t mask;
        int down, up;
    } kButtons[] = {
        {SDL_BUTTON_LMASK, Host::HostMsg_LButtonDown, Host::HostMsg_LButtonUp},
        {SDL_BUTTON_RMASK, Host::HostMsg_RButtonDown, Host::HostMsg_RButtonUp},
        {SDL_BUTTON_MMASK, Host::HostMsg_MButtonDown, Host::HostMsg_MButtonUp},
        {SDL_BUTTON_X1MASK, Host::HostMsg_XButtonDown, Host::HostMsg_XButtonUp},
        {SDL_BUTTON_X2MASK, Host::HostMsg_XButtonDown, Host::HostMsg_XButtonUp},
    };
    std::vector<int> messages;
    if (moved) messages.push_back(Host::HostMsg_MouseMove);
    for (const auto& b : kButtons)
        if ((buttonsBefore ^ buttons) & b.mask) messages.push_back(buttons & b.mask ? b.down : b.up);
    return messages;
}

std::vector<WallpaperWheelMessage> Wallpaper_WheelMessages(const std::vector<int>& buttons) {
    // One notch is 120; up and right are positive, as the delta in the message's high word.
    static const struct {
        int button, message, delta;
    } kNotches[] = {
        {4, Host::HostMsg_MouseWheel, 120},
        {5, Host::HostMsg_MouseWheel, -120},
        {6, Host::HostMsg_MouseHWheel, -120},
        {7, Host::HostMsg_MouseHWheel, 120},
    };
    std::vector<WallpaperWheelMessage> messages;
    for (const int button : buttons)
        for (const auto& n : kNotches)
            if (n.button == button)
                messages.push_back({n.message, std::uint64_t(std::uint16_t(std::int16_t(n.delta))) << 16});
    return messages;
}

void Wallpaper_SetOrigin(int x, int y) {
    s_originX = x, s_originY = y;
}

void Wallpaper_SetHooks(WallpaperFrameFn frame, WallpaperMouseFn mouse) {
    s_frame = frame ? frame : &Run_Frame;
    s_mouse = mouse ? mouse : &Wallpaper_MouseToWindow;
}

bool Wallpaper_TimerMode() {
    return s_timerMode;
}

void Wallpaper_SetMouseHook(bool on) {
    if (on && s_timer < 0) {
        g_OutputConsole->Output("#######!!!!!####### Hooking Mouse Input\n");
        s_timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        s_timerMode = true;
        g_RunFramePacing = false;
        Wallpaper_ArmFrameTimer();
        const char* why = "";
        if (!Host::XRawButtons_Start(&why)) g_DebugConsole->Output("Wallpaper: no mouse wheel, %s\n", why);
    } else if (!on && s_timer >= 0) {
        Host::XRawButtons_Stop();
        close(s_timer);
        s_timer = -1;
        s_timerMode = false;
    }
}

std::int64_t Wallpaper_FramePeriodNanos(double fps) {
    // 10,000,000 / fps units of 100 ns, as whole units.
    if (!(fps >= 1.0)) fps = 1.0;
    return std::int64_t(10000000.0 / fps) * 100;
}

void Wallpaper_ArmFrameTimer() {
    if (s_timer < 0) return;
    const std::int64_t period = Wallpaper_FramePeriodNanos(FrameTimer_GetFPS(&g_MainFrameTimer));
    itimerspec next = {};
    next.it_value.tv_sec = period / 1000000000;
    next.it_value.tv_nsec = period % 1000000000;
    if (timerfd_settime(s_timer, 0, &next, nullptr) != 0)
        g_OutputConsole->Output("Unable to setup timer %08x\n", errno);
}

namespace {

// The pointer, read once a frame, goes to the window as its messages while the wallpaper shows.
void Wallpaper_FollowMouse() {
    // Notches turned while the wallpaper is covered are dropped, not kept for later.
    std::vector<int> pressed;
    Host::XRawButtons_Read(pressed);
    if (g_RunWallpaperCovered) return;
    int x = 0, y = 0;
    const std::uint32_t buttons = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetGlobalMouseState(&x, &y) : 0;
    const std::vector<int> messages = Wallpaper_MouseMessages(s_lastButtons, buttons, x != s_lastX || y != s_lastY);
    s_lastX = x, s_lastY = y, s_lastButtons = buttons;
    for (const int message : messages) s_mouse(message, 0, x - s_originX, y - s_originY);
    for (const WallpaperWheelMessage& m : Wallpaper_WheelMessages(pressed))
        s_mouse(m.message, m.wparam, x - s_originX, y - s_originY);
}

// The window procedure takes each message as the desktop's mouse hook gives it: its own number, no
// flags (a wheel's delta in the high word), the client position with x in the low 16 bits and y
// in the high.
void Wallpaper_MouseToWindow(int message, std::uint64_t wparam, int x, int y) {
    void* window = Window_GetHandle();
    if (!window) return;
    const std::int64_t packed = std::int64_t(std::uint16_t(x)) | (std::int64_t(std::uint16_t(y)) << 16);
    Window_Proc(window, std::uint32_t(message), wparam, packed);
}

} // namespace

void Wallpaper_WaitForFrame() {
    if (s_timer < 0) return;
    pollfd p = {s_timer, POLLIN, 0};
    // Messages are looked at again after 33 ms at most, as the loop does between timer frames.
    if (poll(&p, 1, 33) <= 0) return;
    std::uint64_t expirations = 0;
    if (read(s_timer, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return;
    Wallpaper_FollowMouse();
    s_frame();
    Wallpaper_ArmFrameTimer();
}
