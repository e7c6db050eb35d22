// What the X server records of a window, read over SDL's own connection. Kept apart from the tests
// because Xlib's headers define names (None, Bool, Status) that clash with other headers.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

bool X11Probe_TransientForRoot(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    XSync(display, False);
    ::Window owner = 0;
    return XGetTransientForHint(display, info.info.x11.window, &owner) && owner == DefaultRootWindow(display);
}

// Asks for the window's close from another client, as a window manager's close button does (the
// WM_DELETE_WINDOW message of WM_PROTOCOLS), and waits until the server has sent it.
bool X11Probe_SendCloseFromAnotherClient(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* other = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!other) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = info.info.x11.window;
    e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(other, info.info.x11.window, False, NoEventMask, &e) != 0;
    XSync(other, False);
    XCloseDisplay(other);
    return sent;
}

// Waits (up to `ms`) until SDL's own X connection has something to read.
bool X11Probe_WaitReadable(SDL_Window* window, int ms) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    pollfd p{ConnectionNumber(info.info.x11.display), POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// Gives the keyboard to the root window from another client, as another program's window takes
// it, and answers whether the server then had it there.
bool X11Probe_GiveKeyboardAway(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* other = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!other) return false;
    XSetInputFocus(other, DefaultRootWindow(other), RevertToPointerRoot, CurrentTime);
    XSync(other, False);
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(other, &focused, &revert);
    const bool away = focused == DefaultRootWindow(other);
    XCloseDisplay(other);
    return away;
}

// Whether the server gives the keyboard to the window, after what SDL's connection asked for.
bool X11Probe_HasKeyboard(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XSync(info.info.x11.display, False);
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(info.info.x11.display, &focused, &revert);
    return focused == info.info.x11.window;
}
