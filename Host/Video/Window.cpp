#include "Host/Video/Window.h"

#include "Host/FS/FileSystem.h"
#include "Host/Process/Env.h"
#include "Host/Video/Events.h"
#include "Host/Video/GLAhead.h"
#include "Host/Video/GLContext.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {
bool s_hostVideoStarted = false;
SDL_Cursor* s_hostCursors[13] = {};

// Xlib is loaded here only, as SDL loads it: two things SDL leaves undone on X11.
// SDL draws a window without borders through the Motif hints, and when the X server has no atom
// "_MOTIF_WM_HINTS" yet (no window manager has made it) it marks the window transient for the root
// window instead, which desktops then treat as a dialog without a task-bar entry. Making the atom
// first, over a connection of our own, keeps SDL on the Motif hints. The atom outlives this
// connection because SDL's own stays open.
// When the X server goes away, Xlib's default handler calls exit(), whose destructors then destroy
// the window over the dead connection and spin for ever; the program ends at once instead, running
// only the handlers registered with at_quick_exit (the deletion of the run's temporary folder).
[[noreturn]] int HostWindow_DisplayLost(void*) {
    std::fprintf(stderr, "The connection to the display was lost; ending.\n");
    std::fflush(nullptr);
    std::quick_exit(1);
}

// Xlib's entry points for those two things, looked up before SDL starts: the GL libraries' load
// ahead begins then, and while it runs every dlopen and dlsym waits for the library being loaded.
struct HostX11Entries {
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using CloseDisplay = int (*)(void*);
    using IOErrorHandler = int (*)(void*);
    using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
    bool looked = false;
    OpenDisplay open = nullptr;
    InternAtom intern = nullptr;
    CloseDisplay close = nullptr;
    SetIOErrorHandler setHandler = nullptr;
} s_x11;

void HostWindow_FindX11() {
    if (s_x11.looked) return;
    s_x11.looked = true;
    // Kept open: SDL holds the library loaded for the program's life anyway, so the handler stays.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!xlib) return;
    s_x11.open = reinterpret_cast<HostX11Entries::OpenDisplay>(dlsym(xlib, "XOpenDisplay"));
    s_x11.intern = reinterpret_cast<HostX11Entries::InternAtom>(dlsym(xlib, "XInternAtom"));
    s_x11.close = reinterpret_cast<HostX11Entries::CloseDisplay>(dlsym(xlib, "XCloseDisplay"));
    s_x11.setHandler = reinterpret_cast<HostX11Entries::SetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
}

void HostWindow_PrepareX11() {
    HostWindow_FindX11();
    if (s_x11.open && s_x11.intern && s_x11.close) {
        if (void* display = s_x11.open(nullptr)) {
            s_x11.intern(display, "_MOTIF_WM_HINTS", 0);
            s_x11.close(display);
        }
    }
    if (s_x11.setHandler) s_x11.setHandler(HostWindow_DisplayLost);
}
} // namespace

std::string Video_OfferComposeCache() {
    if (EnvSet("XCOMPOSECACHE")) return {};
    const std::optional<std::string> home = GetEnv("HOME");
    const bool hasHome = home && !home->empty();
    // A folder the user made for it is Xlib's own choice already.
    if (hasHome && FS().IsDirectory(*home + "/.compose-cache")) return {};
    std::string folder;
    if (const std::optional<std::string> cache = GetEnv("XDG_CACHE_HOME"); cache && !cache->empty())
        folder = *cache;
    else if (hasHome)
        folder = *home + "/.cache";
    else
        return {};
    for (const char* part : {"", "/quillfen", "/quillfen/compose"})
        if (!FS().MakeDirectory(folder + part)) return {};
    folder += "/quillfen/compose";
    return SetEnv("XCOMPOSECACHE", folder.c_str()) ? folder : std::string();
}

namespace {
bool HostVideo_UserBusExists() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// libdbus runs the launcher from its own install folder first, then from PATH.
bool HostVideo_BusLauncherInstalled() {
    if (::access("/usr/bin/dbus-launch", X_OK) == 0) return true;
    return ProgramOnPath("dbus-launch", "/usr/local/bin:/usr/bin:/bin");
}
} // namespace

bool Sdl_StartSubsystems(std::uint32_t sdlFlags) {
    static bool busLookedFor = false;
    bool quietBus = false;
    if (!busLookedFor) {
        busLookedFor = true;
        quietBus = !EnvSet("DBUS_SESSION_BUS_ADDRESS") && !HostVideo_UserBusExists() &&
                   !HostVideo_BusLauncherInstalled() && SetEnv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    const bool started = SDL_InitSubSystem(sdlFlags) == 0;
    if (quietBus) UnsetEnv("DBUS_SESSION_BUS_ADDRESS");
    return started;
}

VideoStart Video_Start(bool headless, char* reason, int reasonSize) {
    if (s_hostVideoStarted) return VideoStart::Started;
    // SDL falls back to its offscreen driver by itself when no display answers, which would run an
    // invisible window for ever; a user without a display must be told instead.
    const bool driverChosen = EnvSet("SDL_VIDEODRIVER");
    const bool display = EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
    if (!driverChosen && !display) {
        if (!headless) {
            if (reason && reasonSize > 0)
                std::snprintf(reason, reasonSize,
                              "No display found: set DISPLAY (an X server), or SDL_VIDEODRIVER=offscreen to run "
                              "without one, or start with -headless");
            return VideoStart::NoDisplay;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else if (!driverChosen && !headless && EnvSet("DISPLAY") != EnvSet("WAYLAND_DISPLAY")) {
        // Only the kind of display named is tried, so a failure speaks of that one alone.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, EnvSet("DISPLAY") ? "x11" : "wayland");
    }
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (EnvSet("DISPLAY") && !headless && (!driverChosen || std::strcmp(chosen, "x11") == 0)) {
        Video_OfferComposeCache();
        // The GL driver begins to load beside SDL's start, which waits on the X server and uses the
        // dynamic loader no more until the window's GL context; what the X11 set-up after it looks
        // up in Xlib is looked up first.
        HostWindow_FindX11();
        GL_LoadAheadBegin();
    }
    // Closing the window is our WM_CLOSE; SDL must not add a quit of its own after it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Pixels are window units: no high-DPI scaling, as for a DPI-aware program.
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
    const bool started = Sdl_StartSubsystems(SDL_INIT_VIDEO);
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (!driverChosen && !headless && (!started || invisible)) {
        // The display named cannot be opened.
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (reason && reasonSize > 0) {
            const char* x = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            std::snprintf(reason, reasonSize,
                          "Cannot open the display %s%s%s%s%s: no display server answers there, or it refuses "
                          "this program; start one, or set SDL_VIDEODRIVER=offscreen to run without one, or "
                          "start with -headless",
                          x && *x ? "DISPLAY=" : "", x && *x ? x : "", x && *x && wayland && *wayland ? " or " : "",
                          wayland && *wayland ? "WAYLAND_DISPLAY=" : "", wayland && *wayland ? wayland : "");
        }
        return VideoStart::NoDisplay;
    }
    if (!started) {
        if (reason && reasonSize > 0) std::snprintf(reason, reasonSize, "SDL video start failed: %s", SDL_GetError());
        return VideoStart::Failed;
    }
    if (driver && std::strcmp(driver, "x11") == 0) HostWindow_PrepareX11();
    s_hostVideoStarted = true;
    return VideoStart::Started;
}

bool Video_IsStarted() {
    return s_hostVideoStarted;
}

void Video_Stop() {
    if (!s_hostVideoStarted) return;
    for (auto& c : s_hostCursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    Pump_WatchWindow(nullptr); // SDL's connection closes
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_hostVideoStarted = false;
}

const char* Video_DriverName() {
    const char* d = s_hostVideoStarted ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

HostWindow::~HostWindow() {
    Destroy();
}

const char* HostWindow::LastError() {
    return SDL_GetError();
}

bool HostWindow::Create(const CreateInfo& info) {
    Destroy();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window only receives the finished frame (drawn with its own depth and stencil into a
    // texture): a depth and stencil buffer of the window's size would never be read.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (info.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (info.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!info.bordered) flags |= SDL_WINDOW_BORDERLESS;
    if (info.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window = SDL_CreateWindow(info.title ? info.title : "", info.x, info.y, info.width > 0 ? info.width : 1,
                                info.height > 0 ? info.height : 1, flags);
    if (!m_window) return false;
    GL_KeepDriverLoaded();
    m_id = SDL_GetWindowID(m_window);
    Pump_WatchWindow(m_window);
    return true;
}

void HostWindow::Destroy() {
    if (!m_window) return;
    Pump_WatchWindow(nullptr);
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
    m_id = 0;
}

void HostWindow::SetTitle(const char* utf8) {
    if (m_window) SDL_SetWindowTitle(m_window, utf8 ? utf8 : "");
}

void HostWindow::SetIcon(const std::uint32_t* rgbaPixels, int width, int height) {
    if (!m_window || !rgbaPixels) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(rgbaPixels), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(m_window, s);
    SDL_FreeSurface(s);
}

void HostWindow::SetBordered(bool bordered) {
    if (m_window) SDL_SetWindowBordered(m_window, bordered ? SDL_TRUE : SDL_FALSE);
}
void HostWindow::SetResizable(bool resizable) {
    if (m_window) SDL_SetWindowResizable(m_window, resizable ? SDL_TRUE : SDL_FALSE);
}
void HostWindow::SetFullscreen(bool on) {
    if (m_window) SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void HostWindow::SetSizeLimits(int minW, int minH, int maxW, int maxH) {
    if (!m_window) return;
    // SDL refuses a minimum of 0: 1 stands for no limit. SDL has no "no limit" value for the
    // maximum: a large one stands for it.
    const int min[2] = {minW > 0 ? minW : 1, minH > 0 ? minH : 1};
    const int max[2] = {maxW > 0 ? maxW : 16384, maxH > 0 ? maxH : 16384};
    // Each pair sent costs the X server round trips (the size hints are read back, the size kept
    // within them); callers give all four when one changes, so a pair SDL already holds is left.
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(m_window, &w, &h);
    if (w != min[0] || h != min[1]) SDL_SetWindowMinimumSize(m_window, min[0], min[1]);
    SDL_GetWindowMaximumSize(m_window, &w, &h);
    if (w != max[0] || h != max[1]) SDL_SetWindowMaximumSize(m_window, max[0], max[1]);
}

void HostWindow::SetPosition(int x, int y) {
    if (m_window) SDL_SetWindowPosition(m_window, x, y);
}
void HostWindow::SetClientSize(int w, int h) {
    if (m_window) SDL_SetWindowSize(m_window, w, h);
}

WindowRect HostWindow::ClientRect() const {
    WindowRect r;
    if (!m_window) return r;
    SDL_GetWindowPosition(m_window, &r.x, &r.y);
    SDL_GetWindowSize(m_window, &r.w, &r.h);
    return r;
}

void HostWindow::BorderSizes(int* top, int* left, int* bottom, int* right) const {
    int t = 0, l = 0, b = 0, r = 0;
    if (m_window && SDL_GetWindowBordersSize(m_window, &t, &l, &b, &r) != 0) t = l = b = r = 0;
    if (top) *top = t;
    if (left) *left = l;
    if (bottom) *bottom = b;
    if (right) *right = r;
}

void HostWindow::Show() {
    if (m_window) SDL_ShowWindow(m_window);
}
void HostWindow::Hide() {
    if (m_window) SDL_HideWindow(m_window);
}
void HostWindow::Minimise() {
    if (m_window) SDL_MinimizeWindow(m_window);
}
void HostWindow::Restore() {
    if (m_window) SDL_RestoreWindow(m_window);
}
void HostWindow::Maximise() {
    if (m_window) SDL_MaximizeWindow(m_window);
}
void HostWindow::Raise() {
    if (m_window) SDL_RaiseWindow(m_window);
}
void HostWindow::TakeFocus() {
    // Window managers may refuse; the focus flag of the runner is set either way.
    if (m_window && IsShown()) SDL_SetWindowInputFocus(m_window);
}
bool HostWindow::HasFocus() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS);
}
bool HostWindow::IsMinimised() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED);
}
bool HostWindow::IsMaximised() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED);
}
bool HostWindow::IsShown() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN);
}

void HostWindow::Capture(bool on) {
    if (m_window) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}
void HostWindow::WarpMouse(int x, int y) {
    if (m_window) SDL_WarpMouseInWindow(m_window, x, y);
}

bool HostWindow::CursorClientPosition(int* x, int* y) const {
    if (!HasFocus()) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(m_window, &wx, &wy);
    *x = gx - wx;
    *y = gy - wy;
    return true;
}

void HostWindow::SetCursor(CursorShape shape) {
    if (shape == CursorShape::None) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    static const SDL_SystemCursor kHostCursorIds[13] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_NO,        SDL_SYSTEM_CURSOR_WAITARROW,
        SDL_SYSTEM_CURSOR_SIZEALL};
    const int i = static_cast<int>(shape);
    if (!s_hostCursors[i]) s_hostCursors[i] = SDL_CreateSystemCursor(kHostCursorIds[i]);
    if (s_hostCursors[i]) SDL_SetCursor(s_hostCursors[i]);
    SDL_ShowCursor(SDL_ENABLE);
}

} // namespace Host
