// The OpenGL 3.3 core context of the game window, kept to what the window and the frame need:
// make current, clear, present, read back. The graphics back end builds its device on top of it.
#pragma once

#include <cstdint>

namespace Host {

class HostWindow;

// Leak-checked builds keep the GL driver module, once loaded, for the life of the process: it holds
// its start-up state in its own statics, which would read as lost memory after it is unloaded at
// exit. Elsewhere this does nothing.
void GL_KeepDriverLoaded();

class HostGLContext {
public:
    HostGLContext() = default;
    ~HostGLContext();
    HostGLContext(const HostGLContext&) = delete;
    HostGLContext& operator=(const HostGLContext&) = delete;

    bool Create(HostWindow& window); // false with the reason in LastError()
    void Destroy();
    bool Exists() const { return m_context != nullptr; }
    void* NativeHandle() const { return m_context; } // the system's context, null without one
    static const char* LastError();

    const char* Renderer() const; // GL_RENDERER, "" without a context
    const char* Version() const;  // GL_VERSION
    bool IsSoftware() const;      // llvmpipe / softpipe: the software rasterizer

    // Frames per presentation: 1 vsync, 0 immediate, -1 adaptive. Set only on change.
    bool SetSwapInterval(int interval);
    void Clear(float r, float g, float b, float a);
    void Present();
    // Copies only an area of the back buffer to the window (x, y from the bottom left), leaving
    // the back buffer as it was; false, with nothing done, where the window system cannot.
    bool PresentArea(int x, int y, int width, int height);
    // Reads the default framebuffer into top-row-first RGBA bytes (width * height * 4).
    bool ReadPixels(int width, int height, std::uint8_t* rgba);
    void DrawableSize(int* w, int* h) const;

private:
    void* m_context = nullptr;
    HostWindow* m_window = nullptr;
    int m_swapInterval = -2;
    // The window system's copy of an area (looked up on first use; null where there is none).
    bool m_areaLooked = false;
    void (*m_copyArea)(void* display, unsigned long drawable, int x, int y, int width, int height) = nullptr;
    void* m_display = nullptr;
    unsigned long m_drawable = 0;
    struct Fns {
        void (*clearColor)(float, float, float, float) = nullptr;
        void (*clear)(unsigned) = nullptr;
        void (*viewport)(int, int, int, int) = nullptr;
        void (*readPixels)(int, int, int, int, unsigned, unsigned, void*) = nullptr;
        void (*pixelStorei)(unsigned, int) = nullptr;
        void (*readBuffer)(unsigned) = nullptr;
        void (*bindFramebuffer)(unsigned, unsigned) = nullptr;
        void (*disable)(unsigned) = nullptr;
        void (*colorMask)(unsigned char, unsigned char, unsigned char, unsigned char) = nullptr;
        const unsigned char* (*getString)(unsigned) = nullptr;
    } m_gl;
};

} // namespace Host
