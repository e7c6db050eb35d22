#include "Files/Graphics_API/OpenGL/GL_Device.h"

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Console.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/DisplayReset.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_Shader.h"
#include "Files/Graphics_API/OpenGL/GL_Texture.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/StartupTrace.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Host/Video/Display.h"
#include "Host/Video/GLContext.h"
#include "Host/Video/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

bool g_Sync = true;
int g_GRWindowWidth = 640, g_GRWindowHeight = 480;
int g_ActualDisplayWidth = 640, g_ActualDisplayHeight = 480;

namespace {
// The display can change under a running game (another monitor, a new mode): with a window, its
// display's bounds are read again; without one the last size known stays.
void Display_ReadBounds() {
    if (!Window_Host().Exists()) return;
    const Host::WindowRect r = Host::Display_Bounds(std::max(0, Host::Display_ForWindow(Window_Host())));
    if (r.w > 0 && r.h > 0) {
        g_ActualDisplayWidth = r.w;
        g_ActualDisplayHeight = r.h;
    }
}
} // namespace

int g_GRSwapChainWidth = 0, g_GRSwapChainHeight = 0;
std::uint32_t g_GRDisplayFlags = 0;
std::uint32_t g_GRMultisampleMask = 0;
bool g_GRDeviceObjectsReady = false;
int g_GRFallbackTexture = -1;
bool g_GRKeepAspect = false;
bool g_GRDefaultInterpolation = false;

bool GR_DiagnosticsOn() {
    return g_VMDebugFlags.debugActivation;
}

namespace {
bool s_device = false;
bool s_removalReported = false;
bool s_software = false;
int s_deviceMaxTextureSize = 2048, s_maxSamples = 0, s_maxDepthSamples = 0;
float s_maxAnisotropy = 0.0f;
int s_antialias = 0;
bool s_swapChain = false;
bool s_createdSync = false;
std::uint32_t s_createdFlags = 0;
bool s_createdFullscreen = false;
bool s_targetIsWindow = true;
int s_glViewport[4] = {0, 0, 0, 0}, s_glScissor[4] = {0, 0, 0, 0};
int s_glInterval = -2;

void Diagnostic(const char* text) {
    if (GR_DiagnosticsOn()) g_DebugConsole->Output("%s", text);
}

void ApplyViewportRect(const int r[4], bool scissor) {
    int y = r[1];
    if (s_targetIsWindow) {
        int w = 0, h = 0;
        GLDevice_WindowSize(&w, &h);
        y = h - r[1] - r[3];
    }
    if (scissor)
        g_GL.Scissor(r[0], y, std::max(0, r[2]), std::max(0, r[3]));
    else
        g_GL.Viewport(r[0], y, std::max(0, r[2]), std::max(0, r[3]));
}

void CreateDeviceObjects() {
    GR_D3D_UpdateMaxTextureSize();
    GR_D3D_RecreateScreenTextures();
    GR_D3D_ResetStageTextures();
    Runner_StartupMark("window and GL context");
    VertexBuilder_CreateDeviceObjects();
    GR_D3D_RestoreShaders();
    Runner_StartupMark("shaders");
    g_DeviceStateBlock.dirty = 0xFFFFFFFFu;
    g_GRDeviceObjectsReady = true;
}

void ReleaseDeviceObjects() {
    GR_D3D_FreeScreenTextures();
    VertexBuilder_ReleaseDeviceObjects();
    GR_D3D_ReleaseShaders();
    GR_D3D_UnbindAllTextures(true);
    g_DeviceStateBlock.ReleaseAll();
    GLTexture_ReleaseFramebuffers();
    GLTexture_ForgetStageBindings();
    g_GRDeviceObjectsReady = false;
}
} // namespace

bool GR_DeviceExists() {
    return s_device;
}
int GR_DeviceGeneration() {
    return 0;
}
int GR_DeviceAntialiasLevel() {
    return s_antialias;
}
float GR_DeviceMaxAnisotropy() {
    return s_maxAnisotropy;
}
int GLDevice_MaxTextureSize() {
    return s_deviceMaxTextureSize;
}
bool GLDevice_SupportsSamples(int samples) {
    return samples > 1 && (g_GRMultisampleMask & (1u << samples)) != 0;
}
bool GLDevice_IsSoftware() {
    return s_software;
}

void GR_DeviceMessage(const char* text) {
    g_DebugConsole->Output("%s", text);
    Platform_MessageBox(text);
}

void GR_CheckGLError(const char* call, const char* path, int line) {
    if (!s_device || !g_GL.GetError) return;
    const GLenum error = g_GL.GetError();
    if (error == GL_NO_ERROR) return;
    while (g_GL.GetError() != GL_NO_ERROR) {
    }
    if (s_removalReported) return;
    const char* file = path;
    for (const char* p = path; p && *p; ++p)
        if (*p == '/' || *p == '\\') file = p + 1;
    char text[512];
    std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                  unsigned(error), call ? call : "", line, file ? file : "");
    if (error == GL_OUT_OF_MEMORY) s_removalReported = true;
    // GL errors are the driver's verdict on one call; they go to the log, not to a dialog that
    // would stop every frame.
    g_DebugConsole->Output("%s\n", text);
}

namespace {
// The first frame's pacing wait: besides the driver's code, the memory the frame's first draws
// take. The driver clears every texture it makes, and the first frame makes the application
// surface and its depth texture at the window's size, the widgets' surfaces and the driver's
// compiles: about four window-sized targets of new heap (14 MB at 1280 x 720), which the main
// thread otherwise faults in page by page, each page cleared by the system first, while it draws.
void WarmFirstFrame() {
    const std::size_t target =
        std::size_t(std::max(g_GRWindowWidth, 0)) * std::size_t(std::max(g_GRWindowHeight, 0)) * 4;
    MemoryManager_BackHeapTop(4 * target);
    GLDraw_WarmBuiltins();
}
} // namespace

bool GR_D3D_Init(void* window, int width, int height, std::uint32_t flags) {
    // 1. The application surface takes the asked size unless the window is not larger.
    GR_SetAppSurfaceSizeRaw(width, height);
    // 2. Display, device and swap chain.
    GR_D3D_InitDisplay(window, width, height, flags);
    // 3. Matrices, texture table and render states start afresh.
    Matrix_ResetAll();
    GR_Texture_ClearTable();
    g_RenderStateManager.Reset();
    if (s_device) {
        // 4. Device states, then every manager state sent once.
        GR_D3D_ResetDeviceStates();
        g_RenderStateManager.appliedStates[kRsBlendEnable] = 1;
        g_RenderStateManager.SetRenderState(kRsBlendEnable, g_RenderStateManager.states[kRsBlendEnable]);
        GR_D3D_SetTexture(0, nullptr);
        GR_SetTextureInterpolation((flags & 0x8) != 0);
        VertexBuilder_Flush();
        g_RenderStateManager.ApplyAll();
    }
    // 5. The bound targets start black.
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    if (s_device) {
        // 6. The viewport covers the window.
        VertexBuilder_Flush();
        GR_SetViewport(0, 0, g_GRWindowWidth, g_GRWindowHeight);
    }
    // 7. The 2D view of the window; the overlay's frame timers start afresh.
    GR_SetupView(0, 0, float(g_GRWindowWidth), float(g_GRWindowHeight), 0.0f);
    DebugOverlay_ResetFrameTimers();
    // 8. The white texture every untextured shape draws with.
    if (g_GRFallbackTexture < 0) {
        const std::uint32_t white = 0xFFFFFFFFu;
        g_GRFallbackTexture = GR_Texture_CreateFromPixels(1, 1, &white, 4, kSurfaceRGBA8, 0);
    }
    // 9. The software rasterizer makes code of its own on the first draw with each program and
    // keeps it nowhere between runs: a main-thread job has it made in the first frame's pacing
    // wait, which the frame spends sleeping otherwise, instead of in the frame's draws.
    if (s_device && g_JobManager) g_JobManager->AddJob([](void*) { WarmFirstFrame(); }, nullptr, -1, nullptr, 0, true);
    return s_device;
}

bool GR_D3D_InitDisplay(void* window, int width, int height, std::uint32_t flags) {
    SharedRunnerBlock& b = *g_RunnerBlock;
    // 2. Full screen from the flags in the first process, else from the shared block; never for a
    // wallpaper.
    const bool wantFull = (g_RunnerBlockFresh ? (flags & 0x1) != 0 : b.fullScreen != 0) && !g_CoreSettings.wallpaper;
    if (wantFull) {
        b.fullScreen = 1;
        const Host::WindowRect m = Host::Display_Bounds(0);
        if (m.w > 0 && m.h > 0) {
            width = m.w;
            height = m.h;
        }
    } else {
        b.fullScreen = 0;
    }
    // 3. No antialiasing until asked; the sync flag of the display.
    s_antialias = 0;
    g_Sync = (flags & 0x2) != 0;
    // 4. Device, then the swap chain at the window size (full screen applied first).
    GR_D3D_CreateDevice();
    if (wantFull) Window_ApplyDisplayReset();
    int w = width, h = height;
    if (s_device) GLDevice_WindowSize(&w, &h);
    GR_D3D_CreateSwapChain(window, w > 0 ? w : width, h > 0 ? h : height, flags);
    // 5. Device objects; the filtering and aspect flags of the display.
    if (s_device) CreateDeviceObjects();
    g_GRDefaultInterpolation = (flags & 0x8) != 0;
    g_GRKeepAspect = (flags & 0x10) != 0;
    // 6. Sample counts that both colour and depth targets take.
    g_GRMultisampleMask = 0;
    for (int n = 2; n <= 16; n *= 2)
        if (n <= s_maxSamples && n <= s_maxDepthSamples) g_GRMultisampleMask |= 1u << n;
    // 7. The display reset of the window as it now is.
    GraphicsResetM();
    return true;
}

void GR_D3D_CreateDevice() {
    s_removalReported = false;
    if (s_device) return;
    if (!Window_CreateGraphics() || !GL_LoadFunctions()) {
        char text[160];
        std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                      0x80004005u, "", __LINE__, "GL_Device.cpp");
        GR_DeviceMessage(text);
        return;
    }
    s_device = true;
    s_software = Window_GL().IsSoftware();
    g_OutputConsole->Output(s_software ? "DirectX11: Using warp device\n" : "DirectX11: Using hardware device\n");
    GLint v = 0;
    g_GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    s_deviceMaxTextureSize = v > 0 ? v : 2048;
    v = 0;
    g_GL.GetIntegerv(GL_MAX_SAMPLES, &v);
    s_maxSamples = v;
    v = 0;
    g_GL.GetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &v);
    s_maxDepthSamples = v;
    float aniso = 0.0f;
    g_GL.GetIntegerv(0x84FF /* GL_MAX_TEXTURE_MAX_ANISOTROPY */, &v);
    aniso = g_GL.GetError() == GL_NO_ERROR ? float(v) : 0.0f;
    s_maxAnisotropy = aniso > 1.0f ? aniso : 0.0f;
    // The rasterizer's scissor is always on; the viewport sets it.
    g_GL.Enable(GL_SCISSOR_TEST);
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    s_glInterval = -2;
    s_targetIsWindow = true;
}

void GR_D3D_CreateSwapChain(void*, int width, int height, std::uint32_t flags) {
    g_GRDisplayFlags = flags;
    g_GRWindowWidth = width;
    g_GRWindowHeight = height;
    g_RunnerBlock->width = width;
    g_RunnerBlock->height = height;
    g_GRSwapChainWidth = width;
    g_GRSwapChainHeight = height;
    if (Window_Host().Exists() && Window_Host().IsMinimised()) {
        Diagnostic("Not recreating swapchain as current window is minimised\n");
        return;
    }
    if (width < 1 || height < 1) {
        g_DebugConsole->Output("Not recreating swapchain as requested dimensions (%d) by (%d) are invalid\n", width,
                               height);
        return;
    }
    if (!s_device) return;
    // A swap chain resized in place, or made (again, after the old one went).
    const bool recreate = s_swapChain && GR_D3D_SwapChainNeedsRecreate(flags);
    if (s_swapChain && !recreate) {
        if (GR_DiagnosticsOn()) g_DebugConsole->Output("Resizing swap chain to %d by %d...\n", width, height);
    } else {
        if (recreate) Diagnostic("Destroying swap chain for recreation\n");
        if (GR_DiagnosticsOn()) g_DebugConsole->Output("Creating swap chain at %d by %d\n", width, height);
    }
    // The window's default framebuffer follows the window; what remains of a swap chain is its
    // size, its sync and the black first image.
    s_swapChain = true;
    s_createdSync = g_Sync;
    s_createdFlags = flags;
    s_createdFullscreen = g_RunnerBlock->fullScreen != 0;
    Display_ReadBounds();
    if (GR_DiagnosticsOn()) g_DebugConsole->Output("Setting viewport to %d by %d\n\n", width, height);
    NativeTexture* none[4] = {};
    GLTexture_BindTargets(none, nullptr);
    GLDevice_SetViewport(0, 0, width, height);
    const float black[4] = {0, 0, 0, 1};
    GLTexture_ClearBound(black, true, 1, true, 1.0f, true, 0);
    g_WindowRequestedWidth = g_WindowRequestedHeight = -1;
    FramePresent_ResetStatistics();
    // The bound targets of the stack are bound again at the next target change.
    GR_D3D_ApplyTargets();
}

bool GR_D3D_SwapChainNeedsRecreate(std::uint32_t flags) {
    if (g_Sync != s_createdSync) {
        g_DebugConsole->Output("VSync setting changed (was: %d, want: %d) - need to recreate swap chain\n",
                               s_createdSync ? 1 : 0, g_Sync ? 1 : 0);
        return true;
    }
    if (flags != s_createdFlags) {
        g_DebugConsole->Output("Screen flags changed (was: 0x%08X, want: 0x%08X) - need to recreate swap chain\n",
                               s_createdFlags, flags);
        return true;
    }
    const bool full = g_RunnerBlock->fullScreen != 0 && !g_RunnerBlock->borderlessFullScreen;
    if (full != s_createdFullscreen) {
        g_DebugConsole->Output("Fullscreen state changed (was: %d, want: %d) - need to recreate swap chain\n",
                               s_createdFullscreen ? 1 : 0, full ? 1 : 0);
        return true;
    }
    return false;
}

void GR_D3D_RecreateDevice() {
    // GL never loses its device: the same order of releases runs, every GL object is deleted while
    // the context lives, and the objects are made again on the same context.
    VertexBuilder_Flush();
    Surface_ReleaseAll();
    ReleaseDeviceObjects();
    s_swapChain = false;
    GR_D3D_CreateSwapChain(Window_GetHandle(), g_GRSwapChainWidth, g_GRSwapChainHeight, g_GRDisplayFlags);
    CreateDeviceObjects();
}

void GR_D3D_ReleaseAll() {
    if (!s_device) return;
    VertexBuilder_Flush();
    Surface_ReleaseAll();
    ReleaseDeviceObjects();
    DebugOverlay_Noop();
    s_swapChain = false;
    // Every GL object is gone; the context itself belongs to the window.
    GL_ClearFunctions();
    s_device = false;
}

void GR_Shutdown() {
    if (g_GRFallbackTexture >= 0) GR_Texture_Free(g_GRFallbackTexture);
    g_GRFallbackTexture = -1;
    Surface_ReleaseAll();
    VertexBuffer_ReleaseAllNative();
    VertexBuilder_Shutdown();
    if (s_device) {
        GR_D3D_DeleteShaders();
        // Textures still in the table lose their GL objects now, while the context lives.
        for (NativeTexture* t = GR_D3D_TextureList(); t; t = t->next) GR_D3D_ReleaseTextureObjects(t);
    }
    GR_D3D_ReleaseAll();
}

void Display_SetAntialias(int level) {
    s_antialias =
        (level == 2 || level == 4 || level == 8 || level == 16) && (g_GRMultisampleMask & (1u << level)) ? level : 0;
}

void Display_SetVSync(bool on) {
    g_Sync = on;
}

int Display_GetWidth() {
    Display_ReadBounds();
    return g_ActualDisplayWidth;
}
int Display_GetHeight() {
    Display_ReadBounds();
    return g_ActualDisplayHeight;
}
int GR_GetWindowWidth() {
    return g_RunnerBlock->width;
}
int GR_GetWindowHeight() {
    return g_RunnerBlock->height;
}
bool GR_ShadersSupported() {
    return true;
}

void GLDevice_SetTargetIsWindow(bool window) {
    if (window == s_targetIsWindow) return;
    s_targetIsWindow = window;
    if (!s_device) return;
    // D3D's front faces are clockwise on screen: counter-clockwise in a top-row-first target.
    g_GL.FrontFace(window ? GL_CW : GL_CCW);
    ApplyViewportRect(s_glViewport, false);
    ApplyViewportRect(s_glScissor, true);
}

bool GLDevice_TargetIsWindow() {
    return s_targetIsWindow;
}

float GLDevice_FlipY() {
    return s_targetIsWindow ? 1.0f : -1.0f;
}

void GLDevice_SetViewport(int x, int y, int w, int h) {
    s_glViewport[0] = x;
    s_glViewport[1] = y;
    s_glViewport[2] = w;
    s_glViewport[3] = h;
    if (s_device) ApplyViewportRect(s_glViewport, false);
    GLDevice_SetScissor(x, y, w, h);
}

void GLDevice_ViewportSize(int* w, int* h) {
    *w = s_glViewport[2];
    *h = s_glViewport[3];
}

void GLDevice_SetScissor(int x, int y, int w, int h) {
    s_glScissor[0] = x;
    s_glScissor[1] = y;
    s_glScissor[2] = w;
    s_glScissor[3] = h;
    if (s_device) ApplyViewportRect(s_glScissor, true);
}

void GLDevice_WindowSize(int* w, int* h) {
    Window_GL().DrawableSize(w, h);
}

bool (*g_GLPresentArea)(int x, int y, int width, int height) = &Window_PresentFrameArea;

void GLDevice_Present(int interval) {
    if (!s_device) return;
    // The first frame drawn: the code of the programs it left out is made in the next frame's pacing
    // wait.
    if (GLDraw_LaterProgramsDue()) {
        if (g_JobManager)
            g_JobManager->AddJob([](void*) { GLDraw_WarmLaterPrograms(); }, nullptr, -1, nullptr, 0, true);
        else
            GLDraw_WarmLaterPrograms();
    }
    if (interval != s_glInterval) {
        Window_GL().SetSwapInterval(interval);
        s_glInterval = interval;
    }
    // A frame made only where it changed reaches the window as that area, where the window can
    // take an area of the back buffer alone and keep the rest of it as it is.
    int area[4];
    if (GLRecorder_PresentArea(area) && g_GLPresentArea && g_GLPresentArea(area[0], area[1], area[2], area[3])) {
        GLRecorder_Presented(true);
        return;
    }
    Window_PresentFrame();
    GLRecorder_Presented(false);
}
