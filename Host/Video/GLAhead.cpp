// The X11 GL stack loaded on a thread of its own while the main thread starts. The window's GL
// context loads the GL library, its vendor library and the vendor's driver (Mesa's: the driver and
// the LLVM under it, some 30 ms of mapping, relocation and constructors) on the main thread
// otherwise; loaded here first, the window code finds them loaded and only counts a reference up.
// Each library is opened with the flags its own opener uses, so that the opener's call changes
// nothing of how it is bound.
#include "Host/Video/GLAhead.h"

#include "Host/Process/Env.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace Host {

namespace {
// The folder a loaded library was found in, empty when unknown.
std::string GLAhead_Folder(void* handle) {
    char origin[PATH_MAX + 1] = "";
    if (!handle || dlinfo(handle, RTLD_DI_ORIGIN, origin) != 0) return {};
    return origin;
}

// True when the GL library's folder holds a GLX vendor library besides Mesa's: which vendor serves
// a display is the X server's choice then, and only asking it would tell.
bool GLAhead_OtherVendorInstalled(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return true;
    bool other = false;
    while (const dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (std::strncmp(name, "libGLX_", 7) != 0 || !std::strstr(name, ".so")) continue;
        if (std::strncmp(name + 7, "mesa.", 5) == 0 || std::strncmp(name + 7, "indirect.", 9) == 0) continue;
        other = true;
        break;
    }
    closedir(dir);
    return other;
}

// The driver Mesa will load for this display: its folder from the setting Mesa reads, else the
// one beside Mesa's GLX library. Debian's Mesa drivers are one file under many names, and the
// loader keeps a file that is loaded already under another name, so the software driver's name
// serves for a hardware one too.
std::string GLAhead_DriverPath(void* mesa) {
    std::string folder;
    if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH"); paths && *paths) {
        folder = paths;
        folder = folder.substr(0, folder.find(':'));
    } else {
        folder = GLAhead_Folder(mesa);
        if (folder.empty()) return {};
        folder += "/dri";
    }
    const char* override = std::getenv("MESA_LOADER_DRIVER_OVERRIDE");
    return folder + "/" + (override && *override ? override : "swrast") + "_dri.so";
}

// The first part of the load: the GL library (whatever vendor serves the display, SDL opens it),
// then Mesa's GLX library when Mesa is the vendor the GL library will choose. Null when the driver
// is not to be loaded.
void* GLAhead_LoadLibraries() {
    void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL); // as SDL opens it
    if (!gl) return nullptr;
    if (const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME"); vendor && *vendor) {
        if (std::strcmp(vendor, "mesa") != 0) return nullptr;
    } else if (GLAhead_OtherVendorInstalled(GLAhead_Folder(gl))) {
        return nullptr;
    }
    // GLVND opens the vendor library locally first; Mesa then opens itself globally for its driver.
    void* mesa = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_GLOBAL);
    // An indirect context loads no driver.
    return EnvSet("LIBGL_ALWAYS_INDIRECT") ? nullptr : mesa;
}

// The second: Mesa's driver (and LLVM under it, two thirds of the whole), and Xlib's cursor library,
// which Xlib opens itself when the window's first cursor is made.
void GLAhead_LoadDriver(void* mesa, const std::atomic<bool>& ending) {
    const std::string driver = GLAhead_DriverPath(mesa);
    if (!driver.empty()) dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL); // as Mesa's loader opens it
    if (ending.load()) return;
    dlopen("libXcursor.so.1", RTLD_LAZY);
}

// While a library is being loaded, every other use of the loader waits for it: a thread's start (its
// TLS), a thread-local's first use, dlopen and dlsym. The main thread makes many of those before the
// window (its worker threads, the file lookups' thread-locals, the gamepads' and extensions'
// libraries), and the driver's load begun there gave back in waits what it took off the window. So
// the thread loads the two small libraries at once (3 ms, before the main thread's workers start),
// then starts what it was given (the HTTP library's load, 7-14 ms, whose waits in the data file's
// read cost less than beside the driver's), and the driver only when the window system starts,
// which waits on the X server and uses the loader no more until the GL context.
struct GLAheadState {
    std::mutex mutex;
    std::condition_variable wake;
    bool begin = false;
    std::atomic<bool> ending{false};
};
// Never destroyed: a thread that is not the main one may end the program while the load waits.
GLAheadState& s_glAhead = *new GLAheadState;

void GLAhead_Run(void (*then)()) {
    {
        // Once the window system has started, the GL library is loaded whatever follows.
        std::lock_guard<std::mutex> lock(s_glAhead.mutex);
        if (s_glAhead.ending.load() && !s_glAhead.begin) return;
    }
    void* mesa = GLAhead_LoadLibraries();
    if (then && !s_glAhead.ending.load()) then();
    {
        std::unique_lock<std::mutex> lock(s_glAhead.mutex);
        s_glAhead.wake.wait(lock, [] { return s_glAhead.begin || s_glAhead.ending.load(); });
        if (s_glAhead.ending.load()) return;
    }
    if (mesa) GLAhead_LoadDriver(mesa, s_glAhead.ending);
}

// The thread is held by a thread-local of the thread that asked, whose destructor tells it to stop
// after the library it is in (or not to begin) and joins it: a program that ends at once (a display
// that cannot be opened, a missing data file) would otherwise run its exit's clean-up beside a
// library's constructors. The main thread's thread-local destructors run first of all that `exit`
// does. Nothing is ever unloaded: the window system holds the libraries for the rest of the run.
struct GLAheadThread {
    std::thread thread;
    void End() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(s_glAhead.mutex);
            s_glAhead.ending.store(true);
        }
        s_glAhead.wake.notify_all();
        thread.join();
    }
    ~GLAheadThread() { End(); }
};
thread_local GLAheadThread t_glAhead;
bool s_glAheadMade = false;
} // namespace

bool GL_LoadAheadWanted(bool headless) {
    if (headless || !EnvSet("DISPLAY")) return false;
    // Another GL library, or EGL in place of GLX: the window system loads other files.
    if (EnvSet("SDL_OPENGL_LIBRARY") || EnvSet("SDL_VIDEO_X11_FORCE_EGL")) return false;
    // SDL prefers X11 over Wayland when both are there; a driver chosen by name is taken as given.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !driver || !*driver || std::strcmp(driver, "x11") == 0;
}

bool GL_LoadAhead(bool headless, void (*then)()) {
    if (s_glAheadMade || !GL_LoadAheadWanted(headless)) return false;
    try {
        t_glAhead.thread = std::thread(GLAhead_Run, then);
        s_glAheadMade = true;
    } catch (const std::system_error&) {
        // No thread to spare: the window system loads the libraries as it always did.
    }
    return s_glAheadMade;
}

bool GL_LoadAheadMade() {
    return s_glAheadMade;
}

void GL_LoadAheadEnd() {
    t_glAhead.End();
}

void GL_LoadAheadBegin() {
    if (!s_glAheadMade) return;
    {
        std::lock_guard<std::mutex> lock(s_glAhead.mutex);
        s_glAhead.begin = true;
    }
    s_glAhead.wake.notify_all();
}

} // namespace Host
