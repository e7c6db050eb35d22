// The graphics device on the window's OpenGL 3.3 core context: start-up, the swap chain's size and
// sync, release, the device-call check, and the few facts the rest of the back end asks of it.
#pragma once

#include <cstdint>

// Device values (main thread).
extern bool g_Sync; // vertical sync wanted
extern int g_GRWindowWidth, g_GRWindowHeight;
extern int g_ActualDisplayWidth, g_ActualDisplayHeight;
extern int g_GRSwapChainWidth, g_GRSwapChainHeight;
extern std::uint32_t g_GRDisplayFlags;
extern std::uint32_t g_GRMultisampleMask; // bit n: n samples work for colour and depth
extern bool g_GRDeviceObjectsReady;
extern int g_GRFallbackTexture; // the 1 x 1 white texture id, -1 before start-up
extern bool g_GRKeepAspect;
extern bool g_GRDefaultInterpolation;

// The display's diagnostic lines are written once debug_event("DebugActivation") has switched
// them on.
bool GR_DiagnosticsOn();
bool GR_DeviceExists();
int GR_DeviceGeneration();
int GR_DeviceAntialiasLevel();
float GR_DeviceMaxAnisotropy();
int GLDevice_MaxTextureSize();
bool GLDevice_SupportsSamples(int samples);
bool GLDevice_IsSoftware();
// A failure the user is told about in a message box; the program goes on.
void GR_DeviceMessage(const char* text);
// The device-call check: a pending GL error is shown once with the call's text, line and file.
void GR_CheckGLError(const char* call, const char* path, int line);
#define QF_GL_CHECK(call) GR_CheckGLError(call, __FILE__, __LINE__)

bool GR_D3D_Init(void* window, int width, int height, std::uint32_t flags);
bool GR_D3D_InitDisplay(void* window, int width, int height, std::uint32_t flags);
void GR_D3D_CreateDevice();
void GR_D3D_CreateSwapChain(void* window, int width, int height, std::uint32_t flags);
bool GR_D3D_SwapChainNeedsRecreate(std::uint32_t flags);
void GR_D3D_RecreateDevice();
void GR_D3D_ReleaseAll();
void GR_Shutdown();

void Display_SetAntialias(int level);
void Display_SetVSync(bool on);
int Display_GetWidth();
int Display_GetHeight();
int GR_GetWindowWidth();
int GR_GetWindowHeight();
bool GR_ShadersSupported();

// Drawing goes to a framebuffer object (surfaces, the frame texture; rows top first) or to the
// window (rows bottom first): the one y-flip rule of the device follows from it.
void GLDevice_SetTargetIsWindow(bool window);
bool GLDevice_TargetIsWindow();
float GLDevice_FlipY();
// Viewport and scissor in the runner's top-left coordinates.
void GLDevice_SetViewport(int x, int y, int w, int h);
void GLDevice_SetScissor(int x, int y, int w, int h);
void GLDevice_ViewportSize(int* w, int* h);
// The drawable size of the window.
void GLDevice_WindowSize(int* w, int* h);
// Presents the window's back buffer at the sync interval (0 immediate, 1 vsync, -1 adaptive).
void GLDevice_Present(int interval);
// How a frame made only where it changed is presented as an area of the back buffer (GL window
// pixels; false when the window cannot take an area alone). Tests put a fake in.
extern bool (*g_GLPresentArea)(int x, int y, int width, int height);
