/*
 * Creates the window's GL context through SDL, looks up the GL functions it calls at run time, and
 * then clears, presents and reads back the default framebuffer. Create has to succeed first: it
 * fills the function table that the drawing and query methods call through, and those methods do
 * nothing or return an empty result while there is no context. Destroy puts the members it clears
 * back to their starting values, so Create can be called again on the same object.
 */
#include "Host/Video/GLContext.h"

#include "Host/Video/Window.h"

#include <SDL2/SDL.h>

#ifdef QF_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstring>
#include <string>
#include <vector>

namespace Host {

namespace {
// The few GL enumerants used here (values of the OpenGL registry).
constexpr unsigned kGlColorBufferBit = 0x00004000;
constexpr unsigned kGlDepthBufferBit = 0x00000100;
constexpr unsigned kGlStencilBufferBit = 0x00000400;
constexpr unsigned kGlRgba = 0x1908;
constexpr unsigned kGlUnsignedByte = 0x1401;
constexpr unsigned kGlPackAlignment = 0x0D05;
constexpr unsigned kGlBack = 0x0405;
constexpr unsigned kGlFramebuffer = 0x8D40;
constexpr unsigned kGlScissorTest = 0x0C11;
constexpr unsigned kGlRenderer = 0x1F01;
constexpr unsigned kGlVersion = 0x1F02;

// F is deduced from the slot, so the signature declared in Fns is the one the address is cast to.
// A name SDL cannot find leaves the slot null.
template <typename F> void HostGL_Load(F& slot, const char* name) {
    slot = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

} // namespace

#ifdef QF_LEAK_CHECKED
// Leak-checked builds only: the GL driver module that EGL loads keeps its start-up state in its
// own statics and is unloaded again at exit, so that state would read as lost memory. Keeping the
// module loaded for the life of the process leaves the state reachable.
void GL_KeepDriverLoaded() {
    // Names first: the loader's lock is held while the module list is walked.
    std::vector<std::string> names;
    // The lambda captures nothing, as a C callback requires, so the list travels through the void
    // pointer. Returning 0 continues the walk.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "_dri.so")) static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &names);
    // RTLD_NOLOAD only finds a module that is already loaded, and RTLD_NODELETE then pins it.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void GL_KeepDriverLoaded() {}
#endif

HostGLContext::~HostGLContext() {
    Destroy();
}

const char* HostGLContext::LastError() {
    return SDL_GetError();
}

bool HostGLContext::Create(HostWindow& window) {
    Destroy();
    if (!window.Exists()) {
        SDL_SetError("no window");
        return false;
    }
    SDL_GLContext c = SDL_GL_CreateContext(window.Handle());
    if (!c) return false;
    GL_KeepDriverLoaded();
    m_context = c;
    // Borrowed, not owned: the window object must outlive its use here, since later calls
    // dereference this pointer.
    m_window = &window;
    HostGL_Load(m_gl.clearColor, "glClearColor");
    HostGL_Load(m_gl.clear, "glClear");
    HostGL_Load(m_gl.viewport, "glViewport");
    HostGL_Load(m_gl.readPixels, "glReadPixels");
    HostGL_Load(m_gl.pixelStorei, "glPixelStorei");
    HostGL_Load(m_gl.readBuffer, "glReadBuffer");
    HostGL_Load(m_gl.bindFramebuffer, "glBindFramebuffer");
    HostGL_Load(m_gl.disable, "glDisable");
    HostGL_Load(m_gl.colorMask, "glColorMask");
    HostGL_Load(m_gl.getString, "glGetString");
    // These five are called without a null test, so Create fails without them. The other slots are
    // tested at each use.
    if (!m_gl.clearColor || !m_gl.clear || !m_gl.readPixels || !m_gl.getString || !m_gl.viewport) {
        SDL_SetError("OpenGL entry points missing");
        Destroy();
        return false;
    }
    return true;
}

void HostGLContext::Destroy() {
    if (!m_context) return;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    m_context = nullptr;
    m_window = nullptr;
    // -2 equals none of the intervals in use (1, 0, -1), so the first request on a new context
    // always reaches SDL.
    m_swapInterval = -2;
    m_gl = Fns{};
    m_areaLooked = false;
    m_copyArea = nullptr;
    m_display = nullptr;
    m_drawable = 0;
}

const char* HostGLContext::Renderer() const {
    if (!m_context) return "";
    const unsigned char* s = m_gl.getString(kGlRenderer);
    return s ? reinterpret_cast<const char*>(s) : "";
}

const char* HostGLContext::Version() const {
    if (!m_context) return "";
    const unsigned char* s = m_gl.getString(kGlVersion);
    return s ? reinterpret_cast<const char*>(s) : "";
}

bool HostGLContext::IsSoftware() const {
    const char* r = Renderer();
    return std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe");
}

bool HostGLContext::SetSwapInterval(int interval) {
    if (!m_context) return false;
    if (interval == m_swapInterval) return true;
    if (SDL_GL_SetSwapInterval(interval) != 0) {
        // Adaptive vsync is not always offered: fall back to no waiting.
        if (interval != -1 || SDL_GL_SetSwapInterval(0) != 0) return false;
        // Records what is really in force: after a refused -1, a request for 0 returns at once,
        // while another -1 is tried afresh.
        interval = 0;
    }
    m_swapInterval = interval;
    return true;
}

void HostGLContext::DrawableSize(int* w, int* h) const {
    int dw = 0, dh = 0;
    if (m_window && m_window->Exists()) SDL_GL_GetDrawableSize(m_window->Handle(), &dw, &dh);
    if (w) *w = dw;
    if (h) *h = dh;
}

void HostGLContext::Clear(float r, float g, float b, float a) {
    if (!m_context) return;
    int w = 0, h = 0;
    DrawableSize(&w, &h);
    // A bound framebuffer, scissor test or colour mask left by earlier drawing would redirect or
    // limit the clear. The changed state is not restored.
    if (m_gl.bindFramebuffer) m_gl.bindFramebuffer(kGlFramebuffer, 0);
    if (m_gl.disable) m_gl.disable(kGlScissorTest);
    if (m_gl.colorMask) m_gl.colorMask(1, 1, 1, 1);
    m_gl.viewport(0, 0, w, h);
    m_gl.clearColor(r, g, b, a);
    m_gl.clear(kGlColorBufferBit | kGlDepthBufferBit | kGlStencilBufferBit);
}

void HostGLContext::Present() {
    if (m_context && m_window && m_window->Exists()) SDL_GL_SwapWindow(m_window->Handle());
}

bool HostGLContext::ReadPixels(int width, int height, std::uint8_t* rgba) {
    if (!m_context || !rgba || width <= 0 || height <= 0) return false;
    if (m_gl.bindFramebuffer) m_gl.bindFramebuffer(kGlFramebuffer, 0);
    // Read before Present, as a swap leaves the back buffer's contents undefined.
    if (m_gl.readBuffer) m_gl.readBuffer(kGlBack);
    // Rows must be packed tightly for the flip below: at width 3 a row is 12 bytes, which an
    // alignment of 8 would pad to 16.
    if (m_gl.pixelStorei) m_gl.pixelStorei(kGlPackAlignment, 1);
    m_gl.readPixels(0, 0, width, height, kGlRgba, kGlUnsignedByte, rgba);
    // GL gives the bottom row first; callers want the image top first.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from both ends inwards: with height 5, rows 0 and 4, then 1 and 3, while row 2
    // stays put.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rgba + row * y;
        std::uint8_t* b = rgba + row * (height - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

} // namespace Host
