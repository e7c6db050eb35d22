// The game window: creation, the window procedure and the message handler that turn window
// messages into input, activation, sizing and the end of the message loop.
#pragma once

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
constexpr std::uint32_t kWindowStyleOverlapped = 0x00CF0000u;   // caption, frame, sizing, min/max boxes
constexpr std::uint32_t kWindowStyleFixed = 0x00CA0000u;        // caption, system menu, minimise box
constexpr std::uint32_t kWindowStyleBorderless = 0x80080000u;   // popup with system menu
constexpr std::uint32_t kWindowStyleFullscreen = kWindowStylePopup;

// Header option bits that drive creation.
constexpr std::uint32_t kWindowOptFullscreen = 0x1, kWindowOptKeepAspect = 0x10, kWindowOptShowCursor = 0x20,
                        kWindowOptResizable = 0x40, kWindowOptBorderless = 0x4000;

// What the window takes from the game header and options; filled by their readers before the window
// is created.
struct WindowGameSettings {
    std::uint32_t optionFlags = 0;
    int configuredWidth = 640, configuredHeight = 480; // the header's window size
    bool showCursor = true;    // option byte
    bool allowAltEnter = true; // option byte
    const char* displayName = "";
};
extern WindowGameSettings g_WindowSettings;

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

Host::HostWindow& Window_Host();   // the game window (may not exist)
Host::HostGLContext& Window_GL();  // its OpenGL context (may not exist)
void* Window_Handle();             // null when there is no window

void Window_Create(int width, int height);
std::int64_t Window_Proc(void* window, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam);
void Window_HandleMessage(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam);
void Window_KeyDown(int virtualKey, bool repeat);
void Window_KeyUp(int virtualKey);
void Window_Destroy(void* window);

// WM_QUIT: the message loop's end. Posting sets the flag; the message drain takes it.
void Window_PostQuit();
bool Window_QuitPosted();
// Drains the window messages once on the main thread (PeekMessage/Translate/Dispatch); returns
// true when WM_QUIT was taken, which the caller turns into the end of the loop.
bool Window_ProcessMessages();

// The GL context of the game window, made after the window (the graphics start-up).
bool Window_CreateGraphics();
bool Window_GraphicsReady();
// Presents the frame: the first presentation shows the window; every one counts in the block.
void Window_PresentFrame();

// Window operations the creation and the game end use: caption and cursor kind.
void Window_SetCaption(const char* utf8);
void Window_SetCursor(int kind);
void Window_SetFullscreen(bool on);
