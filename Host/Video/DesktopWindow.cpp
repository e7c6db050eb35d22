// The wallpaper's placement and its wheel, the presentation of an area of the frame and the event
// pump's look at the X connection need SDL's window-system header, which brings in Xlib's macros; they are
// kept in a file of their own, out of the unity batches, so that they reach nothing else.
#include "Host/Video/Display.h"
#include "Host/Video/Events.h"
#include "Host/Video/GLContext.h"
#include "Host/Video/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <dlfcn.h>
#include <poll.h>

#include <cstring>
#include <vector>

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

namespace {
bool HasWord(const char* list, const char* word) {
    const std::size_t n = std::strlen(word);
    for (const char* at = std::strstr(list, word); at; at = std::strstr(at + 1, word))
        if ((at == list || at[-1] == ' ') && (at[n] == ' ' || at[n] == '\0')) return true;
    return false;
}
} // namespace

bool HostGLContext::PresentArea(int x, int y, int width, int height) {
    if (!m_context || !m_window || !m_window->Exists()) return false;
    if (!m_areaLooked) {
        // GLX's copy of a part of the back buffer to the window, which leaves the back buffer as
        // it was (GLX_MESA_copy_sub_buffer, as the software rasterizer has it).
        m_areaLooked = true;
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        if (SDL_GetWindowWMInfo(m_window->Handle(), &wm) && wm.subsystem == SDL_SYSWM_X11) {
            using QueryExtensions = const char* (*)(void*, int);
            using DefaultScreen = int (*)(void*);
            auto query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
            void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
            auto screen = xlib ? reinterpret_cast<DefaultScreen>(dlsym(xlib, "XDefaultScreen")) : nullptr;
            const char* extensions =
                query && screen ? query(wm.info.x11.display, screen(wm.info.x11.display)) : nullptr;
            if (extensions && HasWord(extensions, "GLX_MESA_copy_sub_buffer")) {
                m_copyArea = reinterpret_cast<decltype(m_copyArea)>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
                m_display = wm.info.x11.display;
                m_drawable = wm.info.x11.window;
            }
            // SDL holds the library loaded.
            if (xlib) dlclose(xlib);
        }
    }
    if (!m_copyArea) return false;
    if (width > 0 && height > 0) m_copyArea(m_display, m_drawable, x, y, width, height);
    return true;
}

namespace {
// SDL's X connection as the pump sees it between two of its full pumps. Xlib's request numbers are
// plain reads of the connection's fields: the last request sent, and the last one the server is
// known to have answered (a reply, an error or an event carrying a later number).
struct XConnectionWatch {
    void* display = nullptr;
    int fd = -1;
    unsigned long (*nextRequest)(void*) = nullptr;
    unsigned long (*lastRead)(void*) = nullptr;
    int (*queued)(void*, int) = nullptr;
    unsigned long sent = 0, read = 0;
    bool drained = false;
};
XConnectionWatch s_xWatch;
constexpr int kQueuedAlready = 0; // XEventsQueued's mode that reads nothing from the connection
} // namespace

bool XConnection_Watch(SDL_Window* window) {
    XConnection_Forget();
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!xlib) return false;
    using ConnectionNumber = int (*)(void*);
    auto number = reinterpret_cast<ConnectionNumber>(dlsym(xlib, "XConnectionNumber"));
    XConnectionWatch w;
    w.display = wm.info.x11.display;
    w.nextRequest = reinterpret_cast<decltype(w.nextRequest)>(dlsym(xlib, "XNextRequest"));
    w.lastRead = reinterpret_cast<decltype(w.lastRead)>(dlsym(xlib, "XLastKnownRequestProcessed"));
    w.queued = reinterpret_cast<decltype(w.queued)>(dlsym(xlib, "XEventsQueued"));
    w.fd = number && w.display ? number(w.display) : -1;
    // SDL holds the library loaded.
    dlclose(xlib);
    if (w.fd < 0 || !w.nextRequest || !w.lastRead || !w.queued) return false;
    s_xWatch = w;
    return true;
}

void XConnection_Forget() {
    s_xWatch = XConnectionWatch{};
}

void XConnection_NoteDrained() {
    if (!s_xWatch.display) return;
    s_xWatch.sent = s_xWatch.nextRequest(s_xWatch.display);
    s_xWatch.read = s_xWatch.lastRead(s_xWatch.display);
    s_xWatch.drained = true;
}

XConnectionState XConnection_Look() {
    XConnectionWatch& w = s_xWatch;
    if (!w.display || !w.drained) return XConnectionState::Busy;
    // Events already taken off the connection, by Xlib or by anything that waited for a reply,
    // and what the server has sent since.
    if (w.queued(w.display, kQueuedAlready) != 0) return XConnectionState::Incoming;
    pollfd p{w.fd, POLLIN, 0};
    if (poll(&p, 1, 0) != 0) return XConnectionState::Incoming;
    // A request sent or an answer read since the pump: whoever made it may have read events from
    // the connection into a queue of the connection library's own, which only a pump looks in.
    if (w.nextRequest(w.display) != w.sent || w.lastRead(w.display) != w.read) return XConnectionState::Busy;
    return XConnectionState::Quiet;
}

bool XPrimaryOutputBounds(WindowRect* out) {
    // The libraries are looked up rather than linked, as for the placement above: a system
    // without them has no primary output to tell.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!xlib) return false;
    void* xrandr = dlopen("libXrandr.so.2", RTLD_LAZY | RTLD_LOCAL);
    auto open = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"));
    auto close = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"));
    auto root = reinterpret_cast<decltype(&XDefaultRootWindow)>(dlsym(xlib, "XDefaultRootWindow"));
    bool found = false;
    if (xrandr && open && close && root) {
        auto primaryOf = reinterpret_cast<decltype(&XRRGetOutputPrimary)>(dlsym(xrandr, "XRRGetOutputPrimary"));
        auto resourcesOf =
            reinterpret_cast<decltype(&XRRGetScreenResourcesCurrent)>(dlsym(xrandr, "XRRGetScreenResourcesCurrent"));
        auto outputOf = reinterpret_cast<decltype(&XRRGetOutputInfo)>(dlsym(xrandr, "XRRGetOutputInfo"));
        auto crtcOf = reinterpret_cast<decltype(&XRRGetCrtcInfo)>(dlsym(xrandr, "XRRGetCrtcInfo"));
        auto freeResources =
            reinterpret_cast<decltype(&XRRFreeScreenResources)>(dlsym(xrandr, "XRRFreeScreenResources"));
        auto freeOutput = reinterpret_cast<decltype(&XRRFreeOutputInfo)>(dlsym(xrandr, "XRRFreeOutputInfo"));
        auto freeCrtc = reinterpret_cast<decltype(&XRRFreeCrtcInfo)>(dlsym(xrandr, "XRRFreeCrtcInfo"));
        Display* display = primaryOf && resourcesOf && outputOf && crtcOf && freeResources && freeOutput && freeCrtc
                               ? open(nullptr)
                               : nullptr;
        if (display) {
            const Window window = root(display);
            const RROutput primary = primaryOf(display, window);
            XRRScreenResources* resources = primary ? resourcesOf(display, window) : nullptr;
            XRROutputInfo* output = resources ? outputOf(display, resources, primary) : nullptr;
            XRRCrtcInfo* crtc = output && output->crtc ? crtcOf(display, resources, output->crtc) : nullptr;
            if (crtc && crtc->width > 0 && crtc->height > 0) {
                *out = {crtc->x, crtc->y, int(crtc->width), int(crtc->height)};
                found = true;
            }
            if (crtc) freeCrtc(crtc);
            if (output) freeOutput(output);
            if (resources) freeResources(resources);
            close(display);
        }
    }
    if (xrandr) dlclose(xrandr);
    dlclose(xlib);
    return found;
}

namespace {
// The desktop's wheel, followed on a connection of its own: the wheel leaves no pointer state to
// read, so its notches are taken as the X server reports them, as raw button presses (4 and 5 up
// and down, 6 and 7 left and right) that reach the root window whichever window is under the
// pointer. The libraries are looked up rather than linked.
struct XRawButtonsWatch {
    void* xlib = nullptr;
    void* xi = nullptr;
    Display* display = nullptr;
    int opcode = 0;
    decltype(&XCloseDisplay) close = nullptr;
    decltype(&XPending) pending = nullptr;
    decltype(&XNextEvent) next = nullptr;
    decltype(&XGetEventData) data = nullptr;
    decltype(&XFreeEventData) freeData = nullptr;
};
XRawButtonsWatch s_rawButtons;

void XRawButtons_Release(XRawButtonsWatch& w) {
    if (w.display && w.close) w.close(w.display);
    if (w.xi) dlclose(w.xi);
    if (w.xlib) dlclose(w.xlib);
    w = XRawButtonsWatch{};
}
} // namespace

bool XRawButtons_Start(const char** why) {
    if (s_rawButtons.display) return true;
    XRawButtonsWatch w;
    w.xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    w.xi = w.xlib ? dlopen("libXi.so.6", RTLD_LAZY | RTLD_LOCAL) : nullptr;
    if (!w.xi) {
        *why = "the X input library (libXi) is not there";
        XRawButtons_Release(w);
        return false;
    }
    auto open = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(w.xlib, "XOpenDisplay"));
    auto root = reinterpret_cast<decltype(&XDefaultRootWindow)>(dlsym(w.xlib, "XDefaultRootWindow"));
    auto extension = reinterpret_cast<decltype(&XQueryExtension)>(dlsym(w.xlib, "XQueryExtension"));
    auto sync = reinterpret_cast<decltype(&XSync)>(dlsym(w.xlib, "XSync"));
    auto version = reinterpret_cast<decltype(&XIQueryVersion)>(dlsym(w.xi, "XIQueryVersion"));
    auto select = reinterpret_cast<decltype(&XISelectEvents)>(dlsym(w.xi, "XISelectEvents"));
    w.close = reinterpret_cast<decltype(w.close)>(dlsym(w.xlib, "XCloseDisplay"));
    w.pending = reinterpret_cast<decltype(w.pending)>(dlsym(w.xlib, "XPending"));
    w.next = reinterpret_cast<decltype(w.next)>(dlsym(w.xlib, "XNextEvent"));
    w.data = reinterpret_cast<decltype(w.data)>(dlsym(w.xlib, "XGetEventData"));
    w.freeData = reinterpret_cast<decltype(w.freeData)>(dlsym(w.xlib, "XFreeEventData"));
    if (!open || !root || !extension || !sync || !version || !select || !w.close || !w.pending || !w.next || !w.data ||
        !w.freeData) {
        *why = "the X libraries lack the calls it needs";
        XRawButtons_Release(w);
        return false;
    }
    w.display = open(nullptr);
    if (!w.display) {
        *why = "no X display answers";
        XRawButtons_Release(w);
        return false;
    }
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (!extension(w.display, "XInputExtension", &w.opcode, &event, &error) ||
        version(w.display, &major, &minor) != Success || major < 2) {
        *why = "the X server has no XInput2";
        XRawButtons_Release(w);
        return false;
    }
    unsigned char mask[XIMaskLen(XI_RawButtonPress)] = {};
    XISetMask(mask, XI_RawButtonPress);
    XIEventMask selection{XIAllMasterDevices, int(sizeof mask), mask};
    select(w.display, root(w.display), &selection, 1);
    // The server has the selection before the first look, so no notch after this call is lost.
    sync(w.display, False);
    s_rawButtons = w;
    return true;
}

void XRawButtons_Stop() {
    XRawButtons_Release(s_rawButtons);
}

void XRawButtons_Read(std::vector<int>& buttons) {
    XRawButtonsWatch& w = s_rawButtons;
    if (!w.display) return;
    // XPending reads what the connection holds without waiting for more.
    while (w.pending(w.display) > 0) {
        XEvent event;
        w.next(w.display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != w.opcode || !w.data(w.display, cookie)) continue;
        if (cookie->evtype == XI_RawButtonPress)
            buttons.push_back(static_cast<const XIRawEvent*>(cookie->data)->detail);
        w.freeData(w.display, cookie);
    }
}

} // namespace Host
