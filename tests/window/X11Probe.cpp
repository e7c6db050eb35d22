// What the X server records of a window, read over SDL's own connection. Kept apart from the tests
// because Xlib's headers define names (None, Bool, Status) that clash with other headers.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool X11Probe_TransientForRoot(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    XSync(display, False);
    ::Window owner = 0;
    return XGetTransientForHint(display, info.info.x11.window, &owner) && owner == DefaultRootWindow(display);
}
