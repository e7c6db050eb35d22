// The wallpaper's placement needs SDL's window-system header, which brings in Xlib's macros; it is
// kept in a file of its own, out of the unity batches, so that they reach nothing else.
#include "Host/Video/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <dlfcn.h>

namespace Host {

bool HostWindow::PlaceAsDesktop() {
    if (!m_window) return false;
    SDL_SetWindowBordered(m_window, SDL_FALSE);
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(m_window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!xlib) return false;
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using ChangeProperty =
        int (*)(void*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int);
    using LowerWindow = int (*)(void*, unsigned long);
    using Flush = int (*)(void*);
    auto intern = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    auto change = reinterpret_cast<ChangeProperty>(dlsym(xlib, "XChangeProperty"));
    auto lower = reinterpret_cast<LowerWindow>(dlsym(xlib, "XLowerWindow"));
    auto flush = reinterpret_cast<Flush>(dlsym(xlib, "XFlush"));
    const bool ok = intern && change && lower && flush;
    if (ok) {
        void* display = wm.info.x11.display;
        const unsigned long window = wm.info.x11.window;
        constexpr unsigned long kXaAtom = 4; // XA_ATOM
        constexpr int kPropModeReplace = 0;
        const unsigned long type = intern(display, "_NET_WM_WINDOW_TYPE_DESKTOP", 0);
        change(display, window, intern(display, "_NET_WM_WINDOW_TYPE", 0), kXaAtom, 32, kPropModeReplace,
               reinterpret_cast<const unsigned char*>(&type), 1);
        const unsigned long states[2] = {intern(display, "_NET_WM_STATE_BELOW", 0),
                                         intern(display, "_NET_WM_STATE_SKIP_TASKBAR", 0)};
        change(display, window, intern(display, "_NET_WM_STATE", 0), kXaAtom, 32, kPropModeReplace,
               reinterpret_cast<const unsigned char*>(states), 2);
        lower(display, window);
        flush(display);
    }
    // SDL holds the library loaded.
    dlclose(xlib);
    return ok;
}

} // namespace Host
