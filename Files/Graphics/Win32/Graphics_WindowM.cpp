/*
 * Runs the game's window on top of the Host layer: it creates the window and its GL context,
 * presents frames, and turns window and input messages into state for the runner. Events pumped by
 * Window_ProcessMessages pass through Host::Events_Translate to Window_MessageSink, which sends
 * those for the game's window to Window_Proc and those that name no window straight to
 * Window_HandleMessage. Window_Proc answers each message and hands some on to Window_HandleMessage
 * for the second half of the work. Size, style and focus live in g_RunnerBlock, from which a
 * relaunch takes them over. Window_Create has to succeed before Window_CreateGraphics can, and the
 * window stays hidden until the first Window_PresentFrame.
 */
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"

#include "Files/Code/Console.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Run/Run_Main.h"
#include "Files/IO/Input_Services.h"
#include "Files/Function/Function_Services.h"
#include "Files/Option/Options.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Runner/StartupTrace.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/Wallpaper.h"
#include "Host/Input/VkMap.h"
#include "Host/Video/Display.h"
#include "Host/Video/Events.h"
#include "Host/Video/GLContext.h"
#include "Host/Video/Window.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

std::uint32_t g_WindowDecoratedStyle = kWindowStyleFixed;
std::uint32_t g_WindowBorderlessStyle = kWindowStyleBorderless;
std::uint32_t g_WindowFullscreenStyle = kWindowStyleFullscreen;
// Both stay -1 until Window_Create fills them, either from the header's size on a full-screen or
// wallpaper first launch or from the block on a relaunch.
int g_WindowSavedWidth = -1, g_WindowSavedHeight = -1;
int g_WindowBaseWidth = 640, g_WindowBaseHeight = 480;
int g_WindowCursorKind = 0;
// Mouse buttons now held that count towards the capture. The capture is taken when this goes from
// 0 to 1 and given back when it returns to 0.
int g_WindowCaptureCount = 0;
bool g_WindowSizing = false;
int g_WindowMouseX = 0, g_WindowMouseY = 0;
float g_WindowWheelH = 0.0f, g_WindowWheelV = 0.0f;
// The canvas size asked for by a resize of the window. The pair -1, -1 means that no size is asked
// for, as after minimising.
int g_WindowRequestedWidth = -1, g_WindowRequestedHeight = -1;
// While this is true, a resize message leaves the requested size alone, so that it does not
// overwrite a size set from elsewhere.
bool g_WindowScriptSizeRequest = false;
bool g_WindowActivationLogging = false;
// True from Window_Destroy until the next successful Window_Create. It also starts as false, so
// false alone does not prove that a window exists.
bool g_WindowClosed = false;

void Window_DrawIcon(int size, std::uint32_t* pixels) {
    // A tide-blue square with a light band across it, laid out on a 32 x 32 grid and scaled to the
    // size by nearest cells, so that every size shows the same picture.
    for (int y = 0; y < size; ++y) {
        // Maps the pixel row to one of 32 grid rows, rounding down. At size 16, y = 9, 10 and 11
        // give rows 18, 20 and 22, so the band is three pixels high; at size 32 it is five. A size
        // of 0 never gets here, so nothing is divided by zero.
        const int row = y * 32 / size;
        const bool band = row >= 18 && row <= 22;
        const std::uint8_t r = band ? 0xE0 : 0x1E, g = band ? 0xF0 : 0x5A, b = band ? 0xFF : 0x9C;
        // Red goes in the lowest byte and alpha in the highest: the band is 0xFFFFF0E0 and the
        // rest 0xFF9C5A1E.
        const std::uint32_t pixel = static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
                                    (static_cast<std::uint32_t>(b) << 16) | 0xFF000000u;
        for (int x = 0; x < size; ++x) pixels[y * size + x] = pixel;
    }
}

namespace {
Host::HostWindow s_gameWindow;
Host::HostGLContext s_gameGL;
// Cleared by Window_Create and set by the first Window_PresentFrame. Until then
// Window_PresentFrameArea refuses to present.
bool s_windowShownOnce = false;

// Windows' metrics at 96 DPI, used to size the frame before the window exists: the frame of a
// sizing border (SM_CYFRAME) and the caption bar (SM_CYCAPTION).
constexpr int kWindowFrameMetric = 4;
constexpr int kWindowCaptionMetric = 23;

constexpr int kWindowVkControl = 17, kWindowVkMenu = 18, kWindowVkF4 = 0x73;
constexpr int kWindowVkLControl = 0xA2, kWindowVkRControl = 0xA3, kWindowVkLMenu = 0xA4, kWindowVkRMenu = 0xA5;
constexpr std::uint32_t kWindowMsgResize = Host::HostMsg_User + 4; // private: the resize request

const std::uint32_t* Window_IconPixels() {
    static std::uint32_t pixels[32 * 32];
    static bool made = false;
    // The picture is drawn on the first call only. Callers share this one static buffer and must
    // not free it.
    if (!made) Window_DrawIcon(32, pixels);
    made = true;
    return pixels;
}

bool Window_IsOurs(void* window) {
    // Null is never ours, so a capture change that names no window counts as a loss of the
    // capture.
    return window && window == s_gameWindow.Handle();
}

// The outer rectangle of a client rectangle for a style (AdjustWindowRectEx).
void Window_AdjustRect(std::uint32_t style, int* x, int* y, int* w, int* h) {
    // The whole mask is compared because a style may hold only some of the caption's bits; such a
    // style gets no frame and the rectangle stays as it was.
    if ((style & kWindowStyleCaption) != kWindowStyleCaption) return;
    // A frame that cannot be sized is one pixel thinner. A client of 640 x 480 at 0, 0 becomes 648
    // x 511 at -4, -27 with a sizing frame, and 646 x 509 at -3, -26 without one.
    const int frame = (style & kWindowStyleThickFrame) ? kWindowFrameMetric : kWindowFrameMetric - 1;
    *x -= frame;
    *y -= frame + kWindowCaptionMetric;
    *w += 2 * frame;
    *h += 2 * frame + kWindowCaptionMetric;
}

// The system's default processing of the few messages whose default matters to the game.
std::int64_t Window_DefaultProc(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
    // The Alt bit is tested as well, because the message and the key alone do not prove that Alt
    // is down. The close goes through Window_Proc so that it ends the game in the same way as the
    // window's close button.
    if (message == Host::HostMsg_SysKeyDown && wparam == static_cast<std::uint64_t>(kWindowVkF4) &&
        (lparam & Host::kHostKeyAltBit))
        return Window_Proc(s_gameWindow.Handle(), Host::HostMsg_Close, 0, 0); // Alt+F4 closes
    return 0;
}

void Window_LogActivation(const char* text) {
    // The text is passed as an argument and not as the format, so a percent sign in it would be
    // printed as it is.
    if (g_WindowActivationLogging) g_DebugConsole->Output("%s", text);
}

void Window_ReleaseDownPointers() {
    IOPointerSlot* slots = IO_PointerSlots();
    // Bit 0x2 is in both states a held pointer can have, 0x80000003 after the press and 0x80000002
    // after a move. Without the focus the release may never arrive, so the slot is freed here.
    for (int i = 0; i < kIOPointerSlotCount; ++i)
        if (slots[i].state & 0x2) {
            slots[i].state = 0;
            slots[i].pointerId = -1;
        }
}

// Keeps one slot for each pointer from its press to its release. The result is false when a press
// finds no free slot or when a move or release belongs to no held pointer; nothing is changed
// then.
bool Window_PointerMessage(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
    IOPointerSlot* slots = IO_PointerSlots();
    const int pointerId = static_cast<int>(wparam & 0xFFFF);
    // The message carries screen positions, while the slots hold positions in the client area.
    // With the client at 100, 50, a touch at 130, 90 is stored as 30, 40.
    const Host::WindowRect client = s_gameWindow.ClientRect();
    const int x = Host::HostMsg_Lo(lparam) - client.x, y = Host::HostMsg_Hi(lparam) - client.y;
    int slot = -1;
    if (message == Host::HostMsg_PointerDown) {
        // A held slot has its top bit set and so reads as negative; the first one that is not
        // negative is free.
        for (int i = 0; i < kIOPointerSlotCount && slot < 0; ++i)
            if (slots[i].state >= 0) slot = i;
    } else {
        // The state is tested together with the id, so an id left in a slot that is no longer held
        // cannot match.
        for (int i = 0; i < kIOPointerSlotCount && slot < 0; ++i)
            if (slots[i].pointerId == pointerId && slots[i].state < 0) slot = i;
    }
    if (slot < 0) return false;
    IOPointerSlot& s = slots[slot];
    s.x = x;
    s.y = y;
    if (message == Host::HostMsg_PointerDown) {
        s.pointerId = pointerId;
        // The top bit marks the slot as held, and bit 0 is set only by the press. The first move
        // replaces the value with 0x80000002, which tells a fresh press from a pointer that is
        // merely still down.
        s.state = static_cast<std::int32_t>(0x80000003u);
    } else if (message == Host::HostMsg_PointerUpdate) {
        s.state = static_cast<std::int32_t>(0x80000002u);
    } else {
        s.pointerId = -1;
        s.state = 0;
    }
    // The touch is reported under its slot number and not under the system's pointer id. Slots
    // from 10 upwards are tracked here but not reported.
    if (slot < 10) IO_SetDeviceTouch(slot, x, y, message != Host::HostMsg_PointerUp);
    return true;
}

// Control and Alt arrive as one general code, with the extended bit telling right from left. Each
// is passed on twice, first as the general key and then as the sided one: an extended 17 gives 17
// and then 0xA3. Press and release use the same rule, so both codes go up again.
void Window_KeyMessage(bool down, std::uint64_t wparam, std::int64_t lparam) {
    const int vk = static_cast<int>(wparam);
    const bool repeat = (lparam & Host::kHostKeyRepeatBit) != 0;
    const bool extended = (lparam & Host::kHostKeyExtendedBit) != 0;
    int second = 0;
    if (vk == kWindowVkControl) second = extended ? kWindowVkRControl : kWindowVkLControl;
    if (vk == kWindowVkMenu) second = extended ? kWindowVkRMenu : kWindowVkLMenu;
    if (down) {
        Window_KeyDown(vk, repeat);
        if (second) Window_KeyDown(second, repeat);
    } else {
        Window_KeyUp(vk);
        if (second) Window_KeyUp(second);
    }
}

// A key or button that goes up while a window other than the game's (or one already gone) has
// the keyboard or the mouse: the release still reaches the input state, so that no key or button
// stays held for ever. Everything else for such a window is dropped.
void Window_StrayRelease(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
    switch (message) {
        case Host::HostMsg_KeyUp:
        case Host::HostMsg_SysKeyUp:
            Window_KeyMessage(false, wparam, lparam);
            break;
        case Host::HostMsg_LButtonUp:
            IO_ButtonUpMsg(1, Host::HostMsg_Lo(lparam), Host::HostMsg_Hi(lparam));
            break;
        case Host::HostMsg_RButtonUp:
            IO_ButtonUpMsg(2, Host::HostMsg_Lo(lparam), Host::HostMsg_Hi(lparam));
            break;
        case Host::HostMsg_MButtonUp:
            IO_ButtonUpMsg(3, Host::HostMsg_Lo(lparam), Host::HostMsg_Hi(lparam));
            break;
        case Host::HostMsg_XButtonUp:
            // The high word of wparam says which extra button it is: 1 becomes button 4 and any
            // other value button 5, the same numbering as in Window_Proc.
            IO_ButtonUpMsg(((wparam >> 16) & 0xFFFF) == 1 ? 4 : 5, Host::HostMsg_Lo(lparam), Host::HostMsg_Hi(lparam));
            break;
        default:
            break;
    }
}

bool Window_MessageSink(void*, std::uint32_t windowId, std::uint32_t message, std::uint64_t wparam,
                        std::int64_t lparam) {
    // The window's existence is tested before its id is compared, so events that arrive after
    // Window_Destroy fall through to the stray releases. The result turns false once a quit has
    // been posted, for example by the close message handled just before.
    if (windowId != 0 && s_gameWindow.Exists() && windowId == s_gameWindow.Id())
        Window_Proc(s_gameWindow.Handle(), message, wparam, lparam);
    else if (windowId == 0)
        Window_HandleMessage(message, wparam, lparam); // a thread message: no window named
    else
        Window_StrayRelease(message, wparam, lparam);
    return !Host::QuitPosted();
}
} // namespace

Host::HostWindow& Window_Host() {
    return s_gameWindow;
}
Host::HostGLContext& Window_GL() {
    return s_gameGL;
}
void* Window_GetHandle() {
    return s_gameWindow.Handle();
}

void Window_HandleSystemEvent(const SDL_Event& event) {
    Host::Events_Translate(&event, &Window_MessageSink, nullptr);
}

bool Window_ProcessMessages() {
    // The handler lives on the stack for this one call. A quit is only noted, and the caller
    // learns of it from the return value once the pump has finished.
    struct Drain final : Host::EventHandler {
        bool quit = false;
        void OnQuit() override { quit = true; }
        void OnEvent(const SDL_Event& e) override { Window_HandleSystemEvent(e); }
    } drain;
    Host::PumpEvents(drain);
    return drain.quit;
}

void Window_Focus() {
    if (!s_gameWindow.Exists()) return;
    s_gameWindow.Raise();
    s_gameWindow.TakeFocus();
}

// Builds the window either from the asked size (first launch) or from the inherited block
// (relaunch), as g_RunnerBlockFresh decides. The block, the game header, the options and the
// command line must be filled in beforehand, because they are read from the first steps on. A
// false result means that there is no usable window; a missing display ends the process instead.
bool Window_Create(int width, int height) {
    SharedRunnerBlock& b = *g_RunnerBlock;
    const std::uint32_t opt = g_GameHeader.optionFlags;
    const bool wallpaper = g_CoreSettings.wallpaper;

    // 1. The DirectInput gamepad slots.
    DInput_CreateSlots();

    // The video system; a user without a display gets one clear line instead of a hidden window.
    char reason[256] = "";
    // The two failures differ: without a display the reason goes to stderr and the process exits
    // with 1, while any other failure is logged and left to the caller.
    switch (Host::Video_Start(g_CommandLine.headless, reason, sizeof reason)) {
        case Host::VideoStart::Started:
            break;
        case Host::VideoStart::NoDisplay:
            std::fprintf(stderr, "%s\n", reason);
            std::fflush(stderr);
            std::exit(1);
        case Host::VideoStart::Failed:
            g_OutputConsole->Output("%s\n", reason);
            g_OutputConsole->Output("Failed to create mainwindow\n");
            return false;
    }

    Runner_StartupMark("video start");

    // 3. The screen size.
    const Host::WindowRect screen = Host::Display_Bounds(0);
    int screenW = screen.w, screenH = screen.h;
    // A wallpaper covers the chosen monitor area, whatever size the game asks for.
    WallpaperArea wallArea;
    // Done on a first launch only, since a relaunch takes its size from the block.
    if (wallpaper && g_RunnerBlockFresh) {
        std::vector<WallpaperArea> monitors;
        for (int i = 0; i < Host::Display_Count(); ++i) {
            const Host::WindowRect r = Host::Display_Bounds(i);
            monitors.push_back({r.x, r.y, r.w, r.h});
        }
        // The chosen area replaces the asked size, the screen size and the header's size together.
        // The fitting below then finds nothing to shrink, and the base size taken from the header
        // agrees with the window.
        wallArea = Wallpaper_ChooseArea(monitors, Host::Display_Primary(), g_CommandLine.monitorMode,
                                        g_CommandLine.monitorIndex);
        width = screenW = wallArea.w;
        height = screenH = wallArea.h;
        g_GameHeader.width = wallArea.w;
        g_GameHeader.height = wallArea.h;
        Wallpaper_SetOrigin(wallArea.x, wallArea.y);
    }

    std::uint32_t createStyle;
    // Width is fitted first and height second, and the second step may shrink the width again.
    // With the aspect kept and a sizing frame allowed for, 2560 x 1440 on a 1920 x 1080 screen
    // first becomes 1920 x 1080, then 1864 x 1049.
    if (g_RunnerBlockFresh) {
        // 4. First launch: fit the wanted size to the screen.
        if (width > screenW) {
            // The height has to be worked out before the width is overwritten, because the ratio
            // needs the old width.
            if (opt & kWindowOptKeepAspect)
                height = static_cast<int>(static_cast<float>(screenW) / static_cast<float>(width) *
                                          static_cast<float>(height));
            width = screenW;
        }
        // Room for the frame and caption, 2 * 4 + 23 = 31 pixels, or none for a window without
        // them. The thicker sizing frame is assumed for a fixed window too.
        const int allowance =
            ((opt & kWindowOptBorderless) || wallpaper) ? 0 : 2 * kWindowFrameMetric + kWindowCaptionMetric;
        if (height > screenH - allowance) {
            if (opt & kWindowOptKeepAspect)
                width = static_cast<int>(static_cast<float>(screenH - allowance) / static_cast<float>(height) *
                                         static_cast<float>(width));
            height = screenH - allowance;
        }
        b.width = b.windowWidth = width;
        b.height = b.windowHeight = height;
        g_WindowDecoratedStyle = (opt & kWindowOptResizable) ? kWindowStyleOverlapped : kWindowStyleFixed;
        b.currentWindowedStyle =
            ((opt & kWindowOptBorderless) || wallpaper) ? g_WindowBorderlessStyle : g_WindowDecoratedStyle;
        createStyle = b.currentWindowedStyle;
        // The window is created as a popup, but currentWindowedStyle above keeps the style meant
        // for windowed mode. The saved size is the header's, not the one shrunk to fit the screen.
        if ((opt & kWindowOptFullscreen) || wallpaper) {
            createStyle = kWindowStylePopup;
            g_WindowSavedWidth = g_GameHeader.width;
            g_WindowSavedHeight = g_GameHeader.height;
        }
        // The base size is what the game asked for, so it can be larger than the fitted b.width
        // and b.height.
        g_WindowBaseWidth = g_GameHeader.width;
        g_WindowBaseHeight = g_GameHeader.height;
        // These three are what the relaunch branch and step 11 read back.
        b.style = createStyle;
        b.decoratedStyle = g_WindowDecoratedStyle;
        b.borderlessStyle = g_WindowBorderlessStyle;
    } else {
        // 5. Relaunch: the inherited block holds the size and style.
        b.windowWidth = b.width;
        b.windowHeight = b.height;
        // On this path the width and height arguments are not used; the block's values also
        // replace the header's size.
        g_WindowSavedWidth = b.savedWidth;
        g_WindowSavedHeight = b.savedHeight;
        g_GameHeader.width = g_WindowBaseWidth = b.width;
        g_GameHeader.height = g_WindowBaseHeight = b.height;
        createStyle = b.style;
    }

    // 6. The icons come from the program itself (no resource file on this system), so they never fail.

    // 7. Position: centred on the screen, grown by the style.
    int x, y, w, h;
    if (g_RunnerBlockFresh) {
        // The first x and y only give Window_AdjustRect something to move. What counts is the
        // grown w and h, from which the position is worked out again below.
        w = b.width;
        h = b.height;
        x = (screenW - w) / 2;
        y = (screenH - h) / 2;
        g_StartupLogConsole->Output("AdjustWindowRectEx\n");
        Window_AdjustRect(createStyle, &x, &y, &w, &h);
        // Centres the outer rectangle and adds the display's own origin. A sizable 640 x 480
        // window on a 1920 x 1080 display at 0, 0 has an outer size of 648 x 511 and lands at 636,
        // 284.
        x = screen.x + (screenW - w) / 2;
        y = screen.y + (screenH - h) / 2;
        // The centring used the origin of display 0, but the chosen monitor area may lie
        // elsewhere.
        if (wallpaper) x = wallArea.x, y = wallArea.y;
        b.windowWidth = w;
        b.windowHeight = h;
        b.x = x;
        b.y = y;
    } else {
        x = b.x;
        y = b.y;
        w = b.width;
        h = b.height;
        Window_AdjustRect(createStyle, &x, &y, &w, &h);
    }

    // 8. No window class on this system: the registration cannot fail.
    g_StartupLogConsole->Output("RegisterClassEx\n");

    // 9. Create the window, hidden until the first presented frame (it stands for the DWM cloak).
    g_StartupLogConsole->Output("CreateWindowEx\n");
    Host::HostWindow::CreateInfo info;
    info.title = "";
    const bool decorated = (createStyle & kWindowStyleCaption) == kWindowStyleCaption;
    // SDL places the drawing area; the outer position is the frame's.
    int clientX = x, clientY = y;
    // Takes back the shift that Window_AdjustRect made, with the same frame rule; the two must
    // change together. The outer position 636, 284 from a sizing frame gives a drawing area at
    // 640, 311.
    if (decorated) {
        const int frame = (createStyle & kWindowStyleThickFrame) ? kWindowFrameMetric : kWindowFrameMetric - 1;
        clientX += frame;
        clientY += frame + kWindowCaptionMetric;
    }
    info.x = clientX;
    info.y = clientY;
    // The block's width and height are the client size, so the frame is not added here.
    info.width = b.width;
    info.height = b.height;
    info.bordered = decorated;
    info.resizable = (createStyle & kWindowStyleThickFrame) != 0;
    info.hidden = true;
    if (!s_gameWindow.Create(info)) {
        g_OutputConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    if (wallpaper)
        g_StartupLogConsole->Output(s_gameWindow.PlaceAsDesktop() ? "Wallpaper window placed as the desktop\n"
                                                                  : "Wallpaper window without borders\n");
    // Reset here so that a window created after an earlier one is again kept hidden until its
    // first frame.
    s_windowShownOnce = false;
    g_WindowClosed = false;
    b.windowHandle = s_gameWindow.Handle();

    if (!g_RunnerBlockFresh) {
        // 11. Relaunch: the styles and placement of the block.
        g_WindowDecoratedStyle = b.decoratedStyle ? b.decoratedStyle : g_WindowDecoratedStyle;
        // A zero in the block keeps the style this process already has; the decorated style above
        // is treated alike.
        g_WindowBorderlessStyle = b.borderlessStyle ? b.borderlessStyle : g_WindowBorderlessStyle;
        // The length shows that the placement record was filled in with the layout this build
        // expects. Show command 3 is Windows' code for a maximised window.
        if (b.placement.length == sizeof(WindowPlacementRecord) && b.placement.showCommand == 3)
            s_gameWindow.Maximise();
    }

    // 12. The caption.
    Window_SetCaption(g_GameHeader.hasDisplayName ? g_GameHeader.displayName.c_str() : "");

    // 14. The icons on the game window.
    s_gameWindow.SetIcon(Window_IconPixels(), 32, 32);

    // Size limits of the record (WM_GETMINMAXINFO).
    s_gameWindow.SetSizeLimits(b.minWidth, b.minHeight, b.maxWidth, b.maxHeight);

    // 15. The cursor.
    if ((opt & kWindowOptShowCursor) && g_Options.showCursor)
        Window_SetCursor(0);
    else
        Window_SetCursor(-1);
    return true;
}

void Window_Destroy(void* window) {
    if (!Window_IsOurs(window)) return;
    // The device's GL objects go while their context still lives.
    if (GR_DeviceExists()) GR_D3D_ReleaseAll();
    // The context goes before the window it was created for.
    s_gameGL.Destroy();
    s_gameWindow.Destroy();
    g_RunnerBlock->windowHandle = nullptr;
    g_WindowClosed = true;
}

void Window_KeyDown(int virtualKey, bool repeat) {
    // The modifiers are those held when the message is handled; the message itself does not carry
    // them.
    IO_KeyDownMsg(virtualKey, Host::Keyboard_ModifierMask(), repeat);
}
void Window_KeyUp(int virtualKey) {
    IO_KeyUpMsg(virtualKey, Host::Keyboard_ModifierMask());
}

// Answers the messages of the game's window. There is only one such window, so the handle passed
// in is not looked at. Results follow Windows' convention for each message, which is why some
// cases return 1 where most return 0.
std::int64_t Window_Proc(void* window, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
    SharedRunnerBlock& b = *g_RunnerBlock;
    const bool wallpaper = g_CoreSettings.wallpaper;
    switch (message) {
        case Host::HostMsg_Destroy: // WM_DESTROY
            Host::PostQuit();
            return 0;
        case Host::HostMsg_Size: // WM_SIZE
            GLRecorder_Invalidate();
            // The resize is passed on under a private number with wparam and lparam unchanged: the
            // kind of size change and the client size.
            Window_HandleMessage(kWindowMsgResize, wparam, lparam);
            return 0;
        case Host::HostMsg_Paint: // WM_PAINT: the next frame is presented again, changed or not
            GLRecorder_Invalidate();
            return 0;
        case Host::HostMsg_Activate: // WM_ACTIVATE
            Window_HandleMessage(message, wparam, lparam);
            // Only exclusive full screen is minimised on losing activation and restored on
            // regaining it; a borderless one stays where it is.
            if (b.fullScreen && !b.borderlessFullScreen) {
                if ((wparam & 0xFFFF) == Host::kHostActivateInactive)
                    s_gameWindow.Minimise();
                else
                    s_gameWindow.Restore();
            }
            return 0;
        case Host::HostMsg_SetFocus: // WM_SETFOCUS
            b.hasFocus = 1;
            Window_LogActivation("WM_SETFOCUS setting focus to true\n");
            return 0;
        case Host::HostMsg_KillFocus: // WM_KILLFOCUS
            b.hasFocus = 0;
            Window_LogActivation("WM_KILLFOCUS setting focus to false\n");
            Window_ReleaseDownPointers();
            return 0;
        case Host::HostMsg_Close: // WM_CLOSE: ends the loop; the window stays until shutdown
            g_OutputConsole->Output("###game_end###254\n");
            Host::PostQuit();
            return 0;
        case Host::HostMsg_ActivateApp: { // WM_ACTIVATEAPP
            const int now = wparam != 0 ? 1 : 0;
            if (g_WindowActivationLogging) {
                if (b.hasFocus)
                    g_DebugConsole->Output("WM_ACTIVATEAPP when we do already have focus, setting it to %d\n", now);
                else
                    g_DebugConsole->Output("WM_ACTIVATEAPP when we don't have focus, setting it to %d\n", now);
            }
            Window_HandleMessage(message, wparam, lparam);
            // Written last, so the log lines above still report the focus as it was before this
            // message.
            b.hasFocus = static_cast<std::uint8_t>(now);
            return 0;
        }
        case Host::HostMsg_SetCursor: // WM_SETCURSOR
            if ((lparam & 0xFFFF) == Host::kHostHitClient) {
                Window_ApplyCurrentCursor(); // the kind stays as the game set it
                return 1;
            }
            return 0;
        case Host::HostMsg_EraseBkgnd:
            // Tells the system that the background is already erased, so it does not paint over
            // the GL picture.
            return 1;
        case Host::HostMsg_GetMinMaxInfo: // WM_GETMINMAXINFO: limits are client sizes on this system
            s_gameWindow.SetSizeLimits(b.minWidth, b.minHeight, b.maxWidth, b.maxHeight);
            return 0;
        case Host::HostMsg_NcActivate: // WM_NCACTIVATE
            // A title bar turning active while the focus flag is still off means that the focus
            // message has not been seen, so the focus is taken by hand.
            if (!b.hasFocus && wparam == 1) {
                Window_LogActivation("WM_NCACTIVATE when we don't have focus, forcing focus\n");
                b.hasFocus = 1;
                s_gameWindow.TakeFocus();
            } else {
                Window_LogActivation("WM_NCACTIVATE when we do already have focus\n");
            }
            // The block says exclusive full screen but the display is not in it. The window is
            // restored first if minimised, and the countdown then asks for a display reset.
            if (b.fullScreen && !b.borderlessFullScreen && !b.displayFullScreen) {
                Window_LogActivation("Trying to reset display as we're not in fullscreen but should be\n");
                if (s_gameWindow.IsMinimised()) {
                    Window_LogActivation("Restoring minimized window before retrying fullscreen\n");
                    s_gameWindow.Restore();
                }
                g_DisplayResetCountdown = 1;
            }
            return 0;
        case Host::HostMsg_KeyDown:    // WM_KEYDOWN
        case Host::HostMsg_SysKeyDown: // WM_SYSKEYDOWN
            // F4 in this message goes to the default processing only, so its press never reaches
            // the input state.
            if (message == Host::HostMsg_SysKeyDown && wparam == static_cast<std::uint64_t>(kWindowVkF4))
                return Window_DefaultProc(message, wparam, lparam);
            // Presses with these two codes are dropped. 0xE5 is Windows' VK_PROCESSKEY, a key that
            // the input method has taken for itself.
            if (wparam == 0xE5 || wparam == 0xF2) return 0;
            Window_KeyMessage(true, wparam, lparam);
            return 0;
        case Host::HostMsg_KeyUp:    // WM_KEYUP
        case Host::HostMsg_SysKeyUp: // WM_SYSKEYUP
            Window_KeyMessage(false, wparam, lparam);
            return 0;
        case Host::HostMsg_Char: // WM_CHAR
            Window_HandleMessage(message, wparam, lparam);
            return 0;
        case Host::HostMsg_SysCommand: // WM_SYSCOMMAND: SC_KEYMENU with Return is Alt+Enter
            // The low four bits of a system command are for Windows' own use and are masked off.
            // Alt+Enter counts as handled even when the option for it is off.
            if ((wparam & 0xFFF0) == Host::kHostSysCommandKeyMenu && lparam == 13) {
                if (g_Options.altEnterToggle) Window_SetFullscreen(!b.fullScreen);
                return 0;
            }
            return Window_DefaultProc(message, wparam, lparam);
        case Host::HostMsg_MenuChar:
            return 0x10000;              // MNC_CLOSE: no beep for Alt+letter
        case Host::HostMsg_MouseMove:    // WM_MOUSEMOVE
        case Host::HostMsg_DeviceChange: // WM_DEVICECHANGE
            Window_HandleMessage(message, wparam, lparam);
            return 0;
        case Host::HostMsg_MouseWheel: // WM_MOUSEWHEEL
            // The high word of wparam is the wheel's movement; a message without any is reported
            // as not handled.
            if (Host::HostMsg_Hi(static_cast<std::int64_t>(wparam)) != 0) {
                Window_HandleMessage(message, wparam, lparam);
                return 0;
            }
            return 1;
        case Host::HostMsg_LButtonDown: // WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN
        case Host::HostMsg_RButtonDown:
        case Host::HostMsg_MButtonDown:
        case Host::HostMsg_XButtonDown: {
            int button = message == Host::HostMsg_LButtonDown   ? 1
                         : message == Host::HostMsg_RButtonDown ? 2
                         : message == Host::HostMsg_MButtonDown ? 3
                                                                : (((wparam >> 16) & 0xFFFF) == 1 ? 4 : 5);
            // Left down, right down, left up, right up takes the count through 1, 2, 1, 0: the
            // capture is taken once at the first press and kept until the last release. A
            // wallpaper never takes the mouse.
            if (!wallpaper && g_WindowCaptureCount++ == 0) s_gameWindow.Capture(true);
            IO_ButtonDownMsg(button, Host::HostMsg_Lo(lparam), Host::HostMsg_Hi(lparam));
            return 0;
        }
        case Host::HostMsg_LButtonUp: // WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP
        case Host::HostMsg_RButtonUp:
        case Host::HostMsg_MButtonUp:
        case Host::HostMsg_XButtonUp: {
            int button = message == Host::HostMsg_LButtonUp   ? 1
                         : message == Host::HostMsg_RButtonUp ? 2
                         : message == Host::HostMsg_MButtonUp ? 3
                                                              : (((wparam >> 16) & 0xFFFF) == 1 ? 4 : 5);
            // The count may have been set to 0 by a lost capture while a button was still down;
            // the test keeps the late release from taking it below zero.
            if (!wallpaper && g_WindowCaptureCount > 0 && --g_WindowCaptureCount == 0) s_gameWindow.Capture(false);
            IO_ButtonUpMsg(button, Host::HostMsg_Lo(lparam), Host::HostMsg_Hi(lparam));
            return 0;
        }
        case Host::HostMsg_Sizing:
            g_WindowSizing = true;
            return 0;
        case Host::HostMsg_ExitSizeMove:
            g_WindowSizing = false;
            return 0;
        case Host::HostMsg_CaptureChanged: // WM_CAPTURECHANGED: lparam is the window taking the capture
            // Once another window has the capture, releases that follow must not try to give it
            // back.
            if (!Window_IsOurs(reinterpret_cast<void*>(lparam))) g_WindowCaptureCount = 0;
            return 0;
        case Host::HostMsg_PointerDown: // WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP
        case Host::HostMsg_PointerUpdate:
        case Host::HostMsg_PointerUp:
            return Window_PointerMessage(message, wparam, lparam) ? 0 : 1;
        case Host::HostMsg_ImeNotify: // WM_IME_NOTIFY: IMN_OPENCANDIDATE ends full screen
            if (wparam == 5) Window_SetFullscreen(false);
            return 0;
        case Host::HostMsg_DpiChanged: // WM_DPICHANGED
            g_DebugConsole->Output("WM_DPICHANGED  %d %d\n", static_cast<int>(wparam & 0xFFFF),
                                   static_cast<int>((wparam >> 16) & 0xFFFF));
            return 0;
        default:
            (void)window;
            return Window_DefaultProc(message, wparam, lparam);
    }
}

// The second half of the message handling, reached from Window_Proc and directly for messages that
// name no window. The direct way skips the checks made in Window_Proc, so each case has to stand
// on its own.
void Window_HandleMessage(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
    SharedRunnerBlock& b = *g_RunnerBlock;
    switch (message) {
        case Host::HostMsg_Activate: { // WM_ACTIVATE
            const int state = static_cast<int>(wparam & 0xFFFF);
            // On Windows lparam names the other window involved in the change. The pause event is
            // raised only when the window becomes inactive and no other window is named.
            if (state == static_cast<int>(Host::kHostActivateInactive) && lparam == 0) {
                Runner_RequestPauseEvent();
                if (g_WindowActivationLogging)
                    g_DebugConsole->Output("WM_ACTIVATE called with wParam %d raising pause event\n",
                                           static_cast<int>(wparam));
            } else if (g_WindowActivationLogging) {
                g_DebugConsole->Output("WM_ACTIVATE called with wParam %d being ignored\n", static_cast<int>(wparam));
            }
            break;
        }
        case Host::HostMsg_ActivateApp: // WM_ACTIVATEAPP
            // Runs on gaining and on losing activation alike, since wparam is not looked at. A key
            // held during the switch may be released elsewhere and would otherwise stay down.
            IO_ClearKeyboard();
            IO_ClearDevice(0);
            break;
        case Host::HostMsg_Close: // WM_CLOSE
            g_OutputConsole->Output("###game_end###254\n");
            Host::PostQuit();
            break;
        case Host::HostMsg_Char:
            IO_CharMsg(static_cast<int>(wparam));
            DebugOverlay_AddInputCharacter(static_cast<unsigned>(wparam));
            break;                    // WM_CHAR
        case Host::HostMsg_MouseMove: // WM_MOUSEMOVE
            g_WindowMouseX = Host::HostMsg_Lo(lparam);
            g_WindowMouseY = Host::HostMsg_Hi(lparam);
            break;
        case Host::HostMsg_MouseWheel: { // WM_MOUSEWHEEL
            // The movement is signed, positive for one direction and negative for the other. In
            // mods, bit 2 is asked of the keyboard and the other bits come from the message:
            // Control with the left button held gives 4 + 8 = 12.
            const int delta = Host::HostMsg_Hi(static_cast<std::int64_t>(wparam));
            int mods = 0;
            if (wparam & Host::kHostMkShift) mods |= 1;
            if (Host::Keyboard_ModifierMask() & 2) mods |= 2;
            if (wparam & Host::kHostMkControl) mods |= 4;
            if (wparam & Host::kHostMkLButton) mods |= 8;
            if (wparam & Host::kHostMkRButton) mods |= 16;
            if (wparam & Host::kHostMkMButton) mods |= 32;
            g_WindowWheelH = 0.0f;
            // One notch of a wheel is 120 units, so a delta of -240 stores -2.0, while
            // IO_MouseWheelMsg below gets only the direction, -1.
            g_WindowWheelV = static_cast<float>(delta) / 120.0f;
            if (delta != 0)
                IO_MouseWheelMsg(delta > 0 ? 1 : -1, mods, Host::HostMsg_Lo(lparam), Host::HostMsg_Hi(lparam));
            break;
        }
        case Host::HostMsg_DeviceChange: // WM_DEVICECHANGE
            IO_ReadJoystick();
            XInput_OnDeviceChange();
            // The command line can switch off DirectInput alone; the joystick read and the XInput
            // step run regardless.
            if (!g_CommandLine.noDirectInput) DInput_OnDeviceChange();
            break;
        case kWindowMsgResize: { // WM_USER+4, from WM_SIZE
            // Size messages that come before the GL context exists are ignored.
            if (!Window_GraphicsReady()) break;
            // The mask keeps both sizes within 0 to 65535, because the helpers can return the 16
            // bits as a signed number, as the wheel's delta shows.
            const int cw = Host::HostMsg_Lo(lparam) & 0xFFFF, ch = Host::HostMsg_Hi(lparam) & 0xFFFF;
            if (b.fullScreen) {
                if (g_WindowActivationLogging)
                    g_DebugConsole->Output(
                        "QF_Size missed setting canvas width height to %d by %d wParam %d User request %d\n", cw, ch,
                        static_cast<int>(wparam), g_WindowScriptSizeRequest ? 1 : 0);
                break;
            }
            // Only a game marked as resizable lets the user's resize change its canvas, and a size
            // asked for by script takes precedence.
            if ((g_GameHeader.optionFlags & kWindowOptResizable) && !g_WindowScriptSizeRequest) {
                if (cw != 0 && ch != 0 && wparam != Host::kHostSizeMinimised) {
                    g_WindowRequestedWidth = cw;
                    g_WindowRequestedHeight = ch;
                    if (g_WindowActivationLogging)
                        g_DebugConsole->Output("QF_Size setting canvas width height to %d by %d\n", cw, ch);
                } else {
                    g_WindowRequestedWidth = -1;
                    g_WindowRequestedHeight = -1;
                }
                // Set in both cases, so minimising also leads to a display reset, but one without
                // a requested size.
                g_DisplayResetCountdown = 1;
            }
            break;
        }
        default:
            break;
    }
}

bool Window_CreateGraphics() {
    if (!s_gameWindow.Exists()) return false;
    // A second call keeps the context that exists and reports success.
    if (s_gameGL.Exists()) return true;
    if (!s_gameGL.Create(s_gameWindow)) {
        g_OutputConsole->Output("OpenGL 3.3 core context could not be created: %s\n", Host::HostGLContext::LastError());
        return false;
    }
    // Presenting never waits for the display: the frame driver sleeps the frame's budget itself
    // (a waiting presentation on top of it would halve the speed on a real display).
    s_gameGL.SetSwapInterval(0);
    g_DebugConsole->Output("OpenGL: %s, %s\n", s_gameGL.Renderer(), s_gameGL.Version());
    return true;
}

bool Window_GraphicsReady() {
    return s_gameGL.Exists();
}

bool Window_PresentFrameArea(int x, int y, int width, int height) {
    // The tests run from left to right, so nothing is presented before a whole frame has made the
    // window visible. On false no frame is counted.
    if (!s_gameGL.Exists() || !s_windowShownOnce || !s_gameGL.PresentArea(x, y, width, height)) return false;
    SharedBlock_CountPresentedFrame();
    return true;
}

void Window_PresentFrame() {
    if (!s_gameGL.Exists()) return;
    s_gameGL.Present();
    // Showing comes after presenting, so the window appears with the first frame already in it.
    if (!s_windowShownOnce) {
        // The first presented frame uncloaks the window.
        s_gameWindow.Show();
        s_windowShownOnce = true;
    }
    SharedBlock_CountPresentedFrame();
}
