// The game window: creation, the window procedure and the message handler that turn window
// messages into input, activation, sizing and the end of the message loop.
#pragma once

#include "Files/Graphics/Graphics_Window.h"

#include <cstdint>

namespace Host {
class HostWindow;
class HostGLContext;
} // namespace Host

// Style words of the window record. They keep the Windows values so that the record reads the same;
// only compared here, never handed to the system.
constexpr std::uint32_t kWindowStylePopup = 0x80000000u;
constexpr std::uint32_t kWindowStyleSysMenu = 0x00080000u;
constexpr std::uint32_t kWindowStyleCaption = 0x00C00000u;
constexpr std::uint32_t kWindowStyleThickFrame = 0x00040000u;
constexpr std::uint32_t kWindowStyleOverlapped = 0x00CF0000u; // caption, frame, sizing, min/max boxes
constexpr std::uint32_t kWindowStyleFixed = 0x00CA0000u;      // caption, system menu, minimise box
constexpr std::uint32_t kWindowStyleBorderless = 0x80080000u; // popup with system menu
constexpr std::uint32_t kWindowStyleFullscreen = kWindowStylePopup;

// Header option bits that drive creation.
constexpr std::uint32_t kWindowOptFullscreen = 0x1, kWindowOptKeepAspect = 0x10, kWindowOptShowCursor = 0x20,
                        kWindowOptResizable = 0x40, kWindowOptBorderless = 0x4000;

// Window globals (main thread).
extern std::uint32_t g_WindowDecoratedStyle;
extern std::uint32_t g_WindowBorderlessStyle;
extern std::uint32_t g_WindowFullscreenStyle;
extern int g_WindowSavedWidth, g_WindowSavedHeight; // windowed client size restored after full screen
extern int g_WindowBaseWidth, g_WindowBaseHeight;   // the game's configured client size
extern int g_WindowCursorKind;
extern int g_WindowCaptureCount;
extern bool g_WindowSizing;
extern int g_WindowMouseX, g_WindowMouseY; // last WM_MOUSEMOVE position, client coordinates
extern float g_WindowWheelH, g_WindowWheelV;
extern int g_WindowRequestedWidth, g_WindowRequestedHeight; // back-buffer size request, -1 = none
extern bool g_WindowScriptSizeRequest;
extern bool g_WindowActivationLogging;
extern bool g_WindowClosed;

union SDL_Event;

Host::HostWindow& Window_Host();  // the game window (may not exist)
Host::HostGLContext& Window_GL(); // its OpenGL context (may not exist)
void* Window_GetHandle();         // null when there is no window

// Creates the game window with a wanted client size (the header's, with its option flags and the
// options' cursor and Alt+Enter settings); false when no window could be made.
bool Window_Create(int width, int height);
// The program's icon at size x size pixels (RGBA, one 32-bit word a pixel, red in the low byte):
// the window's at 32, the installed PNG files' at 48, 128 and 256.
void Window_DrawIcon(int size, std::uint32_t* pixels);
// Gives the game window the keyboard focus (start-up).
void Window_Focus();
// A system event from the message pump: turned into the window messages it stands for.
void Window_HandleSystemEvent(const SDL_Event& event);
std::int64_t Window_Proc(void* window, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam);
void Window_HandleMessage(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam);
void Window_KeyDown(int virtualKey, bool repeat);
void Window_KeyUp(int virtualKey);
void Window_Destroy(void* window);

// Drains the window messages once (the message pump with a handler of its own); true when the
// quit message (WM_QUIT) was taken. The runner's own drain is Runner_ProcessMessages.
bool Window_ProcessMessages();

// The GL context of the game window, made after the window (the graphics start-up).
bool Window_CreateGraphics();
bool Window_GraphicsReady();
// Presents the frame: the first presentation shows the window; every one counts in the block.
void Window_PresentFrame();
// Presents only an area of the back buffer (GL window pixels), which keeps its content; false,
// with nothing done, when the window's GL cannot.
bool Window_PresentFrameArea(int x, int y, int width, int height);

// The window operations (caption, cursor, full screen ...) are in Graphics_Window.h.
