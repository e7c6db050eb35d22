// The window operations and the mapping of window positions to the room.
//
// Sections:
//   (top)                          the window record, display and view-services state
//   Window operations              size, position, caption, colour, border, full screen, cursor
//   Window and view coordinates    views of the last frame, window to room and back
//   Built-ins                      the window_* and display_* script functions
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/AppSurface.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Option/Options.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Video/Display.h"
#include "Host/Video/Window.h"
#include "Platform/MemoryManager.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int g_WindowMouseDeltaX = 0, g_WindowMouseDeltaY = 0;
int g_WindowMouseSettle = 0;
bool g_WindowCentreOnReset = false;
bool g_WindowPendingPosition = false;
int g_WindowPendingX = 0, g_WindowPendingY = 0;

WindowViewSlot g_WindowViews[kWindowViewSlots];
int g_WindowViewCount = 0;
bool g_WindowViewKeepAspect = true;
bool g_WindowViewAutoDraw = true;

namespace {
char* s_windowCaption = nullptr;
std::uint32_t s_windowColour = 0xFF000000u;
bool s_windowMouseLocked = false;
int s_windowCursorIndex = 0; // the cursor table entry shown over the client area

constexpr int kCursorNone = 1;

Host::CursorShape Window_CursorShape(int index) {
    static const Host::CursorShape kShapes[16] = {Host::CursorShape::Arrow,    Host::CursorShape::None,
                                                  Host::CursorShape::Cross,    Host::CursorShape::IBeam,
                                                  Host::CursorShape::SizeNESW, Host::CursorShape::SizeNS,
                                                  Host::CursorShape::SizeNWSE, Host::CursorShape::SizeWE,
                                                  Host::CursorShape::Arrow, // up arrow: SDL has none
                                                  Host::CursorShape::Wait,     Host::CursorShape::Hand,
                                                  Host::CursorShape::No,       Host::CursorShape::AppStarting,
                                                  Host::CursorShape::Arrow, // help: SDL has none
                                                  Host::CursorShape::SizeAll,  Host::CursorShape::None};
    return index >= 0 && index < 16 ? kShapes[index] : Host::CursorShape::None;
}

void Window_ShowCursorEntry(int index) {
    if (!Host::Video_IsStarted()) return;
    Window_Host().SetCursor(Window_CursorShape(index));
}

bool Window_Exists() {
    return Window_Host().Exists();
}

// Restyles the window to a style word and keeps its drawing area where it was.
void Window_ApplyStyle(std::uint32_t style) {
    Host::HostWindow& w = Window_Host();
    if (!w.Exists()) return;
    const Host::WindowRect before = w.ClientRect();
    w.SetBordered((style & kWindowStyleCaption) == kWindowStyleCaption);
    // Positions are those of the drawing area on this system, so keeping the client area where it
    // was is placing it at its old position.
    w.SetPosition(before.x, before.y);
}

// Rounding to nearest with halves to even.
double Window_RoundEven(double v) {
    return std::nearbyint(v);
}

int Window_Trunc(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Window operations

void Window_Center() {
    const SharedRunnerBlock& b = *g_RunnerBlock;
    if (b.fullScreen || g_CoreSettings.wallpaper || !Window_Exists()) return;
    Host::HostWindow& w = Window_Host();
    int display = Host::Display_ForWindow(w);
    if (display < 0) display = 0;
    const Host::WindowRect screen = Host::Display_Bounds(display);
    const Host::WindowRect client = w.ClientRect();
    int top = 0, left = 0, bottom = 0, right = 0;
    w.BorderSizes(&top, &left, &bottom, &right);
    // The outer rectangle is centred; the drawing area sits inside it by the borders.
    const int outerW = client.w + left + right, outerH = client.h + top + bottom;
    w.SetPosition(screen.x + (screen.w - outerW) / 2 + left, screen.y + (screen.h - outerH) / 2 + top);
    if (g_DisplayResetCountdown != 0) g_WindowCentreOnReset = true;
}

void Window_SetBorderlessFullscreen(bool on) {
    g_RunnerBlock->borderlessFullScreen = on ? 1 : 0;
}
bool Window_GetBorderlessFullscreen() {
    return g_RunnerBlock && g_RunnerBlock->borderlessFullScreen != 0;
}
int Window_GetCursor() {
    return g_WindowCursorKind;
}
bool Window_IsFullscreen() {
    return g_RunnerBlock->fullScreen != 0;
}
int Window_GetClientWidth() {
    // SDL always knows the size of a window it made: the "GetClientRect failed" path has no
    // counterpart here.
    return Window_Exists() ? Window_Host().ClientRect().w : 0;
}
int Window_GetClientHeight() {
    return Window_Exists() ? Window_Host().ClientRect().h : 0;
}
bool Window_GetShowBorder() {
    return g_RunnerBlock->currentWindowedStyle == g_WindowDecoratedStyle;
}
int Window_GetX() {
    return Window_Exists() ? Window_Host().ClientRect().x : 0;
}
int Window_GetY() {
    return Window_Exists() ? Window_Host().ClientRect().y : 0;
}
void Window_Minimise() {
    Window_Host().Minimise();
}
void Window_Restore() {
    Window_Host().Restore();
}
int Window_GetMouseDeltaX() {
    return g_WindowMouseDeltaX;
}
int Window_GetMouseDeltaY() {
    return g_WindowMouseDeltaY;
}
bool Window_GetMouseLocked() {
    return s_windowMouseLocked;
}

void Window_SetMouseLocked(bool locked) {
    if (locked == s_windowMouseLocked) return;
    g_WindowMouseSettle = 10;
    s_windowMouseLocked = locked;
    Window_SetCursor(g_WindowCursorKind);
}

void Window_SetMousePos(int x, int y) {
    if (!g_RunnerBlock->hasFocus || !Window_Exists()) return;
    // SDL maps the client point to the screen itself.
    Window_Host().WarpMouse(x, y);
}

int Window_GetMouseX() {
    int x = 0, y = 0;
    g_WindowViewServices.deviceWindowPosition(0, &x, &y);
    return x;
}
int Window_GetMouseY() {
    int x = 0, y = 0;
    g_WindowViewServices.deviceWindowPosition(0, &x, &y);
    return y;
}

int Window_CursorTableIndex(int kind) {
    switch (kind) {
        case 0:
        case -2:
            return 0;
        case -1:
        case -5:
            return 1;
        case -3:
            return 2;
        case -4:
            return 3;
        case -6:
            return 4;
        case -7:
            return 5;
        case -8:
            return 6;
        case -9:
            return 7;
        case -10:
            return 8;
        case -11:
            return 9;
        case -12:
        case -21:
            return 10;
        case -19:
            return 12;
        case -22:
            return 14;
        default:
            return kind <= -13 && kind >= -18 ? 11 : -1;
    }
}

void Window_SetCursor(int kind) {
    g_WindowCursorKind = kind;
    const int index = s_windowMouseLocked ? kCursorNone : Window_CursorTableIndex(kind);
    if (index < 0) return; // no entry: the cursor stays as it is
    s_windowCursorIndex = index;
    if (g_Options.showCursor) Window_ShowCursorEntry(index);
}

void Window_ApplyCurrentCursor() {
    Window_ShowCursorEntry(g_Options.showCursor ? s_windowCursorIndex : kCursorNone);
}

void Window_SetFullscreen(bool on) {
    SharedRunnerBlock& b = *g_RunnerBlock;
    // 1. Nothing when the mode is already the asked one
    if ((b.fullScreen != 0) == on) return;
    // 2. The windowed size kept: the back buffer is the size of the drawing area.
    if (!b.fullScreen && Window_Exists()) {
        const Host::WindowRect client = Window_Host().ClientRect();
        g_WindowSavedWidth = b.savedWidth = client.w;
        g_WindowSavedHeight = b.savedHeight = client.h;
    }
    // 3. The new mode
    b.fullScreen = on ? 1 : 0;
    // 4. The display reset switches the display.
    if (!b.borderlessFullScreen) {
        g_DisplayResetCountdown = 1;
        return;
    }
    // 5. A borderless window over the monitor, or back to the windowed style and size.
    const std::uint32_t style = on ? g_WindowBorderlessStyle : b.currentWindowedStyle;
    Window_ApplyStyle(style);
    if (!on && g_WindowSavedWidth > 0 && g_WindowSavedHeight > 0)
        Window_Host().SetClientSize(g_WindowSavedWidth, g_WindowSavedHeight);
    g_DisplayResetCountdown = 1;
}

void Window_SetShowBorder(bool show) {
    SharedRunnerBlock& b = *g_RunnerBlock;
    const std::uint32_t wanted = show ? g_WindowDecoratedStyle : g_WindowBorderlessStyle;
    if (wanted == b.currentWindowedStyle) return;
    b.currentWindowedStyle = wanted;
    if (b.fullScreen) return;
    Window_ApplyStyle(wanted);
    g_DisplayResetCountdown = 1;
}

void Window_SetPosition(int x, int y) {
    if (g_RunnerBlock->fullScreen || g_CoreSettings.wallpaper) return;
    // Window positions on this system are those of the drawing area, so the border arithmetic that
    // finds the outer position for a client position comes out as the client position itself.
    if (g_DisplayResetCountdown != 0) {
        g_WindowPendingPosition = true;
        g_WindowPendingX = x;
        g_WindowPendingY = y;
        return;
    }
    Window_Host().SetPosition(x, y);
}

void Window_SetSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (Window_Exists()) {
        const Host::WindowRect client = Window_Host().ClientRect();
        if (client.w == width && client.h == height) return;
    }
    g_WindowScriptSizeRequest = true;
    g_WindowRequestedWidth = width;
    g_WindowRequestedHeight = height;
    if (!g_RunnerBlock->fullScreen) {
        g_DisplayResetCountdown = 1;
        Display_Refresh();
    }
}

void Window_SetRectangle(int x, int y, int width, int height) {
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
}

namespace {
// SDL has no sizing message to answer with the limits: it is given them at once, and keeps them
// for the user's next sizing of the window.
void Window_PassSizeLimits() {
    const SharedRunnerBlock& b = *g_RunnerBlock;
    Window_Host().SetSizeLimits(b.minWidth, b.minHeight, b.maxWidth, b.maxHeight);
}
} // namespace

void Window_SetMinWidth(int value) {
    g_RunnerBlock->minWidth = value;
    Window_PassSizeLimits();
}
void Window_SetMaxWidth(int value) {
    g_RunnerBlock->maxWidth = value;
    Window_PassSizeLimits();
}
void Window_SetMinHeight(int value) {
    g_RunnerBlock->minHeight = value;
    Window_PassSizeLimits();
}
void Window_SetMaxHeight(int value) {
    g_RunnerBlock->maxHeight = value;
    Window_PassSizeLimits();
}

const char* Window_GetCaption() {
    return s_windowCaption ? s_windowCaption : "";
}

void Window_SetCaption(const char* utf8) {
    if (!utf8) utf8 = "";
    char* copy = MemoryManager_StrDup(utf8);
    if (!copy) return; // refused (reported): the caption stays
    if (s_windowCaption) QF_FREE(s_windowCaption);
    s_windowCaption = copy;
    Window_Host().SetTitle(s_windowCaption); // SDL takes UTF-8 titles
}

std::uint32_t Window_GetColour() {
    return s_windowColour & 0xFFFFFFu;
}
void Window_SetColour(std::uint32_t colour) {
    s_windowColour = colour | 0xFF000000u;
}

int Window_GetBaseWidth() {
    return g_WindowBaseWidth;
}
int Window_GetBaseHeight() {
    return g_WindowBaseHeight;
}

std::int32_t* Display_GetVisibleRects(int x1, int y1, int x2, int y2, int* count) {
    const int n = Host::Video_IsStarted() ? Host::Display_Count() : 0;
    *count = n;
    if (n <= 0) return nullptr;
    auto* out = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t) * 8 * static_cast<std::size_t>(n)));
    if (!out) { // refused (reported): no display is listed
        *count = 0;
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        const Host::WindowRect d = Host::Display_Bounds(i);
        std::int32_t* e = out + 8 * i;
        const int l = std::max(x1, d.x), t = std::max(y1, d.y);
        const int r = std::min(x2, d.x + d.w), bt = std::min(y2, d.y + d.h);
        if (l < r && t < bt) {
            e[0] = l, e[1] = t, e[2] = r, e[3] = bt;
        }
        e[4] = d.x, e[5] = d.y, e[6] = d.x + d.w, e[7] = d.y + d.h;
    }
    return out;
}

void Window_ApplyDisplayChange() {
    if (!Window_Exists()) return;
    const SharedRunnerBlock& b = *g_RunnerBlock;
    const Host::WindowRect client = Window_Host().ClientRect();
    const int x = client.x, y = client.y, w = b.width, h = b.height;
    int count = 0;
    std::int32_t* rects = Display_GetVisibleRects(x, y, x + w, y + h, &count);
    if (!rects) return;
    bool visible = false;
    std::int32_t* displays = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t) * 4 * count));
    if (!displays) { // refused (reported): the window stays where it is
        QF_FREE(rects);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::int32_t* e = rects + 8 * i;
        if (e[0] != 0 || e[1] != 0 || e[2] != 0 || e[3] != 0) visible = true;
        std::memcpy(displays + 4 * i, e + 4, sizeof(std::int32_t) * 4);
    }
    if (!visible) {
        const int best = Display_FindBest(x, y, w, h, count, displays, true);
        if (best >= 0) {
            const std::int32_t* d = displays + 4 * best;
            int nx = x, ny = y;
            if (x + w <= d[0])
                nx = d[0];
            else if (x >= d[2])
                nx = d[2] - w;
            if (y + h <= d[1])
                ny = d[1];
            else if (y >= d[3])
                ny = d[3] - h;
            Window_SetPosition(nx, ny);
            Window_SetSize(b.width, b.height);
        }
    }
    QF_FREE(displays);
    QF_FREE(rects);
}

void Window_BringToFront() {
    Host::HostWindow& w = Window_Host();
    if (!w.Exists()) return;
    w.Show();
    w.Raise(); // window managers may refuse to take the focus from another program
}

void WindowViews_Reset() {
    g_WindowViewKeepAspect = true;
    g_WindowViewAutoDraw = true;
    std::memset(g_WindowViews, 0, sizeof g_WindowViews);
    g_WindowViewCount = 0;
}

void Window_ApplyDisplayReset() {
    SharedRunnerBlock& b = *g_RunnerBlock;
    Host::HostWindow& w = Window_Host();
    if (!w.Exists()) return;
    const bool wantFull = b.fullScreen != 0;
    // The client size the window is given here (the one to centre).
    int width = b.width, height = b.height;
    if (wantFull != (b.displayFullScreen != 0)) {
        w.SetFullscreen(wantFull);
        b.displayFullScreen = wantFull ? 1 : 0;
        if (!wantFull && g_WindowSavedWidth > 0 && g_WindowSavedHeight > 0) {
            w.SetClientSize(g_WindowSavedWidth, g_WindowSavedHeight);
            width = g_WindowSavedWidth;
            height = g_WindowSavedHeight;
        }
    }
    // The requested back-buffer size: a script's request sizes the window; a user's sizing of a
    // resizable window already did. Either way the drawing area now has that size.
    if (!wantFull && g_WindowRequestedWidth > 0 && g_WindowRequestedHeight > 0) {
        if (g_WindowScriptSizeRequest) w.SetClientSize(g_WindowRequestedWidth, g_WindowRequestedHeight);
        b.width = width = g_WindowRequestedWidth;
        b.height = height = g_WindowRequestedHeight;
    }
    g_WindowScriptSizeRequest = false;
    // The window's place: the position request when there is one (a drawing-area position, as on
    // this system), else centred on its display when asked: the frame's top-left at x = display
    // left + (display width - window width + 1) / 2 (and y likewise), the drawing area inside it
    // by the borders.
    if (!wantFull) {
        if (g_WindowPendingPosition) {
            w.SetPosition(g_WindowPendingX, g_WindowPendingY);
        } else if (g_WindowCentreOnReset) {
            const int display = Host::Display_ForWindow(w);
            const Host::WindowRect screen = Host::Display_Bounds(display < 0 ? 0 : display);
            int top = 0, left = 0;
            w.BorderSizes(&top, &left, nullptr, nullptr);
            w.SetPosition(screen.x + (screen.w - width + 1) / 2 + left, screen.y + (screen.h - height + 1) / 2 + top);
        }
    }
    g_WindowPendingPosition = false;
    g_WindowCentreOnReset = false;
}

// ---------------------------------------------------------------------------------------------
// Window and view coordinates

namespace {
void WindowView_DefaultWindowSize(int* w, int* h) {
    *w = g_RunnerBlock->width;
    *h = g_RunnerBlock->height;
}

// The room in play and the camera manager answer for the room, its views and the cameras. A
// camera's matrices are read as they are, rebuilt first when a script moved the view since.
CCamera* WindowView_Camera(int id) {
    CCamera* c = g_CameraManager.GetCamera(id);
    if (c) c->RebuildIfDirty();
    return c;
}
void WindowView_CopyMatrix(float out[16], const float* m) {
    if (m)
        std::memcpy(out, m, 16 * sizeof(float));
    else
        Matrix_Identity(out);
}
} // namespace

WindowViewServices WindowViewServices_Defaults() {
    WindowViewServices s{};
    // The application surface while the frames draw into it; else the window record.
    s.appSurfaceSize = [](int* w, int* h) {
        if (!g_AppSurface.inUse) return WindowView_DefaultWindowSize(w, h);
        AppSurface_GetSize(w, h);
    };
    s.backBufferSize = &WindowView_DefaultWindowSize;
    s.roomSize = [](int* w, int* h) {
        if (!Run_Room) return false;
        *w = Run_Room->width;
        *h = Run_Room->height;
        return true;
    };
    s.roomViewVisible = [](int v) {
        return Run_Room && v >= 0 && v < 8 && Run_Room->views[v] && Run_Room->views[v]->visible;
    };
    s.cameraExists = [](int c) { return g_CameraManager.GetCamera(c) != nullptr; };
    s.cameraInverseMatrix = [](int id, float m[16]) {
        CCamera* c = WindowView_Camera(id);
        WindowView_CopyMatrix(m, c ? c->inverseViewProjection : nullptr);
    };
    s.cameraViewProjMatrix = [](int id, float m[16]) {
        CCamera* c = WindowView_Camera(id);
        WindowView_CopyMatrix(m, c ? c->viewProjection : nullptr);
    };
    s.deviceWindowPosition = [](int device, int* x, int* y) {
        *x = device == 0 ? g_WindowMouseX : 0;
        *y = device == 0 ? g_WindowMouseY : 0;
    };
    return s;
}
WindowViewServices g_WindowViewServices = WindowViewServices_Defaults();

void WindowView_Set(int slot, float portX, float portY, float portW, float portH, float viewX, float viewY, float viewW,
                    float viewH, float angle, int surface, int camera) {
    if (slot < 0 || slot >= kWindowViewSlots) return;
    WindowViewSlot& s = g_WindowViews[slot];
    if (!s.set) ++g_WindowViewCount;
    s.set = 1;
    s.portX = portX, s.portY = portY, s.portW = portW, s.portH = portH;
    s.viewX = viewX, s.viewY = viewY, s.viewW = viewW, s.viewH = viewH;
    s.angle = angle;
    s.surface = surface;
    s.camera = camera;
}

void WindowView_Clear(int slot) {
    if (slot < 0 || slot >= kWindowViewSlots) return;
    WindowViewSlot& s = g_WindowViews[slot];
    if (s.set) --g_WindowViewCount;
    s.set = 0;
}

namespace {
struct WindowMapping {
    int aw, ah;   // application surface
    float sx, sy; // its draw scale
    int bw, bh;   // back buffer
    int w, h;     // the window record's size
    double ox, oy;
    bool usable;       // every divisor of the window-to-surface mapping positive
    bool windowUsable; // the window's drawn width and height positive
};

// What the window-to-surface mapping is made from.
struct WindowMappingInputs {
    int aw, ah;
    float sx, sy;
    int bw, bh;
    int w, h;
    bool keepAspect, autoDraw;
    bool operator==(const WindowMappingInputs&) const = default;
};

WindowMappingInputs Window_MappingInputs() {
    WindowMappingInputs in{};
    const WindowViewServices& s = g_WindowViewServices;
    s.appSurfaceSize(&in.aw, &in.ah);
    AppSurface_GetScale(&in.sx, &in.sy);
    s.backBufferSize(&in.bw, &in.bh);
    in.w = g_RunnerBlock->width;
    in.h = g_RunnerBlock->height;
    in.keepAspect = g_WindowViewKeepAspect;
    in.autoDraw = g_WindowViewAutoDraw;
    return in;
}

// The letterbox offsets and the sizes the mappings divide by. A divisor that is not positive (a
// minimised window, an application surface not made yet) makes the mapping unusable, and the
// callers then keep the window position as it is.
WindowMapping Window_Mapping(const WindowMappingInputs& in) {
    WindowMapping m{};
    m.aw = in.aw, m.ah = in.ah, m.sx = in.sx, m.sy = in.sy, m.bw = in.bw, m.bh = in.bh, m.w = in.w, m.h = in.h;
    m.usable = m.aw > 0 && m.ah > 0 && m.sx > 0.0f && m.sy > 0.0f;
    if (m.usable && m.bw > 0 && m.bh > 0 && in.keepAspect && in.autoDraw) {
        const double aw = m.aw, ah = m.ah, bw = m.bw, bh = m.bh;
        if (bh > bw / (aw / ah))
            m.oy = Window_RoundEven((bh - ah / aw * bw) * 0.5);
        else
            m.ox = Window_RoundEven((bw - aw / ah * bh) * 0.5);
    }
    m.windowUsable = m.w - 2.0 * m.ox > 0.0 && m.h - 2.0 * m.oy > 0.0;
    if (!m.windowUsable) m.usable = false;
    return m;
}
WindowMapping Window_Mapping() {
    return Window_Mapping(Window_MappingInputs());
}

void Window_ToSurface(const WindowMapping& m, int wx, int wy, double* sx, double* sy) {
    if (!m.usable) {
        *sx = wx;
        *sy = wy;
        return;
    }
    *sx = std::trunc((wx - m.ox) * (m.aw / (m.w - 2.0 * m.ox)) / m.sx);
    *sy = std::trunc((wy - m.oy) * (m.ah / (m.h - 2.0 * m.oy)) / m.sy);
}

bool Window_SlotQualifies(int slot) {
    const WindowViewSlot& s = g_WindowViews[slot];
    return s.set && s.surface == -1 && g_WindowViewServices.roomViewVisible(slot);
}

bool Window_PortContains(const WindowViewSlot& s, double sx, double sy) {
    return s.portX <= sx && sx < s.portX + s.portW && s.portY <= sy && sy < s.portY + s.portH;
}

void Window_ViewToRoom(const WindowMapping& m, int slot, int wx, int wy, int* outX, int* outY, bool useCamera);

// The search of the window-to-room mapping: slots 7 down to 0 that qualify; the first whose port
// holds the point, else -1 with the outputs as the last slot tried mapped them.
int Window_SearchViews(const WindowMapping& m, int wx, int wy, int* outX, int* outY, bool useCamera) {
    double sx, sy;
    Window_ToSurface(m, wx, wy, &sx, &sy);
    for (int slot = 7; slot >= 0; --slot) {
        if (!Window_SlotQualifies(slot)) continue;
        Window_ViewToRoom(m, slot, wx, wy, outX, outY, useCamera);
        if (Window_PortContains(g_WindowViews[slot], sx, sy)) return slot;
    }
    return -1;
}

void Window_ViewToRoom(const WindowMapping& m, int slot, int wx, int wy, int* outX, int* outY, bool useCamera) {
    const WindowViewSlot& s = g_WindowViews[slot];
    if (!s.set || s.portW == 0.0f || s.portH == 0.0f) return;
    double sx, sy;
    Window_ToSurface(m, wx, wy, &sx, &sy);
    int x = Window_Trunc(sx - s.portX), y = Window_Trunc(sy - s.portY);
    const WindowViewServices& v = g_WindowViewServices;
    if (useCamera && v.cameraExists(s.camera)) {
        if (Camera_IsActive(s.camera)) Camera_RebuildView(s.camera);
        const double nx = x / static_cast<double>(s.portW) * 2.0 - 1.0;
        const double ny = y / static_cast<double>(s.portH) * 2.0 - 1.0;
        float mat[16];
        v.cameraInverseMatrix(s.camera, mat);
        x = Window_Trunc(mat[4] * ny + mat[0] * nx + mat[12] + 0.5);
        y = Window_Trunc(mat[5] * ny + mat[1] * nx + mat[13] + 0.5);
    }
    *outX = x;
    *outY = y;
}
} // namespace

void View_WindowToRoom(int slot, int wx, int wy, int* outX, int* outY, bool useCamera) {
    if (slot < 0 || slot >= kWindowViewSlots) return;
    Window_ViewToRoom(Window_Mapping(), slot, wx, wy, outX, outY, useCamera);
}

void View_RoomToWindow(int slot, float rx, float ry, int* outX, int* outY) {
    *outX = static_cast<int>(std::lround(rx));
    *outY = static_cast<int>(std::lround(ry));
    if (slot < 0 || slot >= kWindowViewSlots) return;
    const WindowViewSlot& s = g_WindowViews[slot];
    // Mapped through a slot that holds a drawn view with a camera.
    if (!s.set || s.viewW == 0.0f || s.viewH == 0.0f || !g_WindowViewServices.cameraExists(s.camera)) return;
    float v[16];
    g_WindowViewServices.cameraViewProjMatrix(s.camera, v);
    const double x = rx, y = ry;
    const double w = v[3] * x + v[7] * y + v[15];
    *outX = Window_Trunc(((v[0] * x + v[4] * y + v[12]) / w * 0.5 + 0.5) * s.portW + s.portX);
    *outY = Window_Trunc(((v[1] * x + v[5] * y + v[13]) / w * 0.5 + 0.5) * s.portH + s.portY);
}

namespace {
// The window mapped onto the room with no view in play. Scripts read mouse_x and mouse_y dozens of
// times a frame with nothing changed between the reads: the last answer is kept with all that it
// was made from, and given again while every one of those is the same.
struct RoomMappingKept {
    bool valid = false;
    WindowMappingInputs in{};
    bool room = false;
    int rw = 0, rh = 0, wx = 0, wy = 0;
    int x = 0, y = 0;
};
RoomMappingKept s_roomMapping;

void Window_MapOntoRoom(const WindowMappingInputs& in, bool room, int rw, int rh, int wx, int wy, int* outX,
                        int* outY) {
    RoomMappingKept& k = s_roomMapping;
    if (k.valid && k.wx == wx && k.wy == wy && k.room == room && k.rw == rw && k.rh == rh && k.in == in) {
        *outX = k.x;
        *outY = k.y;
        return;
    }
    const WindowMapping m = Window_Mapping(in);
    // Unchanged while the window is unusable
    if (!m.windowUsable) {
        *outX = wx;
        *outY = wy;
    } else {
        const double fx = room ? rw / (m.w - 2.0 * m.ox) : 1.0;
        const double fy = room ? rh / (m.h - 2.0 * m.oy) : 1.0;
        *outX = Window_Trunc((wx - m.ox) * fx);
        *outY = Window_Trunc((wy - m.oy) * fy);
    }
    k = RoomMappingKept{true, in, room, rw, rh, wx, wy, *outX, *outY};
}
} // namespace

void Window_ToRoomCoords(int wx, int wy, int* outX, int* outY, bool useCamera) {
    const WindowMappingInputs in = Window_MappingInputs();
    int rw = 0, rh = 0;
    const bool room = g_WindowViewServices.roomSize(&rw, &rh);
    // 1.-2. With qualifying views, the view under the point maps it (none while no slot is set)
    if (room && g_WindowViewCount > 0) {
        int qualifying = 0;
        for (int slot = 0; slot < 8; ++slot)
            if (Window_SlotQualifies(slot)) ++qualifying;
        if (qualifying > 0) {
            Window_SearchViews(Window_Mapping(in), wx, wy, outX, outY, useCamera);
            return;
        }
    }
    // 3. Otherwise the window maps onto the room
    Window_MapOntoRoom(in, room, rw, rh, wx, wy, outX, outY);
}

int Window_FindViewAt(int wx, int wy) {
    int x = 0, y = 0;
    int rw, rh;
    if (!g_WindowViewServices.roomSize(&rw, &rh)) return -1;
    return Window_SearchViews(Window_Mapping(), wx, wy, &x, &y, false);
}

int Window_MapToViews(int wx, int wy, int* outX, int* outY, bool useCamera) {
    return Window_SearchViews(Window_Mapping(), wx, wy, outX, outY, useCamera);
}

int Window_GetDeviceMouseX(int device) {
    if (device < 0 || device > 9) return 0;
    int wx = 0, wy = 0, x = 0, y = 0;
    g_WindowViewServices.deviceWindowPosition(device, &wx, &wy);
    Window_ToRoomCoords(wx, wy, &x, &y, true);
    return x;
}

int Window_GetDeviceMouseY(int device) {
    if (device < 0 || device > 9) return 0;
    int wx = 0, wy = 0, x = 0, y = 0;
    g_WindowViewServices.deviceWindowPosition(device, &wx, &wy);
    Window_ToRoomCoords(wx, wy, &x, &y, true);
    return y;
}

int Window_GetViewMouseX(int slot) {
    int wx = 0, wy = 0;
    g_WindowViewServices.deviceWindowPosition(0, &wx, &wy);
    int x = wx, y = wy;
    View_WindowToRoom(slot, wx, wy, &x, &y, true);
    return x;
}

int Window_GetViewMouseY(int slot) {
    int wx = 0, wy = 0;
    g_WindowViewServices.deviceWindowPosition(0, &wx, &wy);
    int x = wx, y = wy;
    View_WindowToRoom(slot, wx, wy, &x, &y, true);
    return y;
}

void Window_GetAppSurfaceRect(int* x, int* y, int* w, int* h) {
    const WindowViewServices& s = g_WindowViewServices;
    int aw = 0, ah = 0, bw = 0, bh = 0;
    s.appSurfaceSize(&aw, &ah);
    s.backBufferSize(&bw, &bh);
    *x = 0, *y = 0, *w = bw, *h = bh;
    if (!g_WindowViewKeepAspect || !g_WindowViewAutoDraw || aw <= 0 || ah <= 0) return;
    const double r = static_cast<double>(aw) / ah;
    if (bh > bw / r) {
        const double height = static_cast<double>(ah) / aw * bw;
        const double top = Window_RoundEven((bh - height) * 0.5);
        *y = static_cast<int>(top);
        *h = static_cast<int>(Window_RoundEven(top + height));
    } else {
        const double width = r * bh;
        const double left = Window_RoundEven((bw - width) * 0.5);
        *x = static_cast<int>(left);
        *w = static_cast<int>(Window_RoundEven(left + width));
    }
}

int Display_FindBest(int x, int y, int width, int height, int count, const std::int32_t* rects, bool nearestAllowed) {
    const double l1 = x, t1 = y, r1 = static_cast<double>(x) + width, b1 = static_cast<double>(y) + height;
    int overlapBest = -1, nearBest = -1;
    double bestArea = 0.0, bestDistance = 0.0;
    for (int i = 0; i < count; ++i) {
        const double l2 = rects[4 * i], t2 = rects[4 * i + 1], r2 = rects[4 * i + 2], b2 = rects[4 * i + 3];
        const double ix = std::min(r1, r2) - std::max(l1, l2), iy = std::min(b1, b2) - std::max(t1, t2);
        if (ix > 0.0 && iy > 0.0) {
            const double area = ix * iy;
            if (overlapBest < 0 || area > bestArea) overlapBest = i, bestArea = area;
        } else {
            const double dx = std::max({0.0, l2 - r1, l1 - r2}), dy = std::max({0.0, t2 - b1, t1 - b2});
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (nearBest < 0 || distance < bestDistance) nearBest = i, bestDistance = distance;
        }
    }
    if (overlapBest >= 0) return overlapBest;
    return nearestAllowed ? nearBest : -1;
}

// ---------------------------------------------------------------------------------------------
// Built-ins

namespace {
void F_Int(RValue& r, int v) {
    r.InitNumber(static_cast<double>(v));
}
} // namespace

#define QF_WINDOW_GETTER(name, expr)                                                                                   \
    void name(RValue& result, CInstance*, CInstance*, int, [[maybe_unused]] RValue* args) {                            \
        F_Int(result, (expr));                                                                                         \
    }
#define QF_WINDOW_BOOL(name, expr)                                                                                     \
    void name(RValue& result, CInstance*, CInstance*, int, RValue*) {                                                  \
        result.InitBool((expr));                                                                                       \
    }
#define QF_WINDOW_ACTION(name, call)                                                                                   \
    void name(RValue& result, CInstance*, CInstance*, int, RValue* args) {                                             \
        (void)args;                                                                                                    \
        call;                                                                                                          \
        result.InitUndefined();                                                                                        \
    }

QF_WINDOW_ACTION(F_WindowCenter, Window_Center())
QF_WINDOW_ACTION(F_WindowEnableBorderlessFullscreen, Window_SetBorderlessFullscreen(Arg_GetBool(args, 0)))
QF_WINDOW_GETTER(F_WindowGetBorderlessFullscreen, Window_GetBorderlessFullscreen() ? 1 : 0)
QF_WINDOW_GETTER(F_WindowGetCursor, Window_GetCursor())
QF_WINDOW_GETTER(F_WindowGetFullscreen, Window_IsFullscreen() ? 1 : 0)
QF_WINDOW_GETTER(F_WindowGetHeight, Window_GetClientHeight())
QF_WINDOW_GETTER(F_WindowGetShowBorder, Window_GetShowBorder() ? 1 : 0)
QF_WINDOW_GETTER(F_WindowGetWidth, Window_GetClientWidth())
QF_WINDOW_GETTER(F_WindowGetX, Window_GetX())
QF_WINDOW_GETTER(F_WindowGetY, Window_GetY())
QF_WINDOW_ACTION(F_WindowMinimise, Window_Minimise())
QF_WINDOW_ACTION(F_WindowRestore, Window_Restore())
QF_WINDOW_GETTER(F_WindowMouseGetDeltaX, Window_GetMouseDeltaX())
QF_WINDOW_GETTER(F_WindowMouseGetDeltaY, Window_GetMouseDeltaY())
QF_WINDOW_BOOL(F_WindowMouseGetLocked, Window_GetMouseLocked())
QF_WINDOW_ACTION(F_WindowMouseSetLocked, Window_SetMouseLocked(Arg_GetBool(args, 0)))
QF_WINDOW_ACTION(F_WindowMouseSet, Window_SetMousePos(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)))
QF_WINDOW_GETTER(F_WindowMouseGetX, Window_GetMouseX())
QF_WINDOW_GETTER(F_WindowMouseGetY, Window_GetMouseY())
QF_WINDOW_ACTION(F_WindowSetCursor, Window_SetCursor(Arg_GetInt32(args, 0)))
QF_WINDOW_ACTION(F_WindowSetFullscreen, Window_SetFullscreen(Arg_GetBool(args, 0)))
QF_WINDOW_ACTION(F_WindowSetPosition, Window_SetPosition(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)))
QF_WINDOW_ACTION(F_WindowSetShowBorder, Window_SetShowBorder(Arg_GetBool(args, 0)))
QF_WINDOW_ACTION(F_WindowSetSize, Window_SetSize(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)))
QF_WINDOW_ACTION(F_WindowSetRectangle, Window_SetRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                                           Arg_GetInt32(args, 2), Arg_GetInt32(args, 3)))
QF_WINDOW_ACTION(F_WindowSetMinWidth, Window_SetMinWidth(Arg_GetInt32(args, 0)))
QF_WINDOW_ACTION(F_WindowSetMaxWidth, Window_SetMaxWidth(Arg_GetInt32(args, 0)))
QF_WINDOW_ACTION(F_WindowSetMinHeight, Window_SetMinHeight(Arg_GetInt32(args, 0)))
QF_WINDOW_ACTION(F_WindowSetMaxHeight, Window_SetMaxHeight(Arg_GetInt32(args, 0)))
QF_WINDOW_ACTION(F_WindowSetCaption, Window_SetCaption(Arg_GetString(args, 0)))
QF_WINDOW_ACTION(F_WindowSetColour, Window_SetColour(Arg_GetUInt32(args, 0)))
QF_WINDOW_GETTER(F_DeviceMouseX, Window_GetDeviceMouseX(Arg_GetInt32(args, 0)))
QF_WINDOW_GETTER(F_DeviceMouseY, Window_GetDeviceMouseY(Arg_GetInt32(args, 0)))
QF_WINDOW_GETTER(F_WindowViewMouseGetX, Window_GetViewMouseX(Arg_GetInt32(args, 0)))
QF_WINDOW_GETTER(F_WindowViewMouseGetY, Window_GetViewMouseY(Arg_GetInt32(args, 0)))
QF_WINDOW_GETTER(F_WindowViewsMouseGetX, Window_GetDeviceMouseX(0))
QF_WINDOW_GETTER(F_WindowViewsMouseGetY, Window_GetDeviceMouseY(0))

void F_WindowGetCaption(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitUndefined();
    result.SetString(Window_GetCaption());
}

void F_WindowGetColour(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitNumber(static_cast<double>(Window_GetColour()));
}

// The rectangle's corners are numbers as given: the visible part of each display keeps their
// fractions (only the displays' own rectangles are whole pixels).
void F_WindowGetVisibleRects(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1), x2 = Arg_GetReal(args, 2),
                 y2 = Arg_GetReal(args, 3);
    int count = 0;
    std::int32_t* rects = Display_GetVisibleRects(0, 0, 0, 0, &count);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pArray = Array_Create();
    for (int d = 0; d < count; ++d) {
        const std::int32_t* monitor = rects + 8 * d + 4;
        const double left = monitor[0], top = monitor[1], right = monitor[2], bottom = monitor[3];
        double out[8] = {0, 0, 0, 0, left, top, right, bottom};
        if (x2 > left && x1 < right && y2 > top && y1 < bottom) {
            out[0] = std::max(x1, left), out[1] = std::max(y1, top);
            out[2] = std::min(x2, right), out[3] = std::min(y2, bottom);
        }
        for (int i = 0; i < 8; ++i) {
            RValue v;
            v.InitNumber(out[i]);
            Array_StoreElement(result, v, nullptr, 8 * d + i);
        }
    }
    if (rects) QF_FREE(rects);
}

#undef QF_WINDOW_GETTER
#undef QF_WINDOW_BOOL
#undef QF_WINDOW_ACTION
