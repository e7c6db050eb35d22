// Window operations (size, position, caption, colour, border, full screen, cursor, mouse lock,
// the list of displays) and the mapping of window positions to the room through the views drawn
// in the last frame.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Window operations

extern int g_WindowMouseDeltaX, g_WindowMouseDeltaY; // mouse movement of the last frame while locked
extern int g_WindowMouseSettle;                      // set to 10 on every lock change
extern bool g_WindowCentreOnReset;                   // the next display reset centres the window
extern bool g_WindowPendingPosition;                 // a move that waits for the display reset
extern int g_WindowPendingX, g_WindowPendingY;

void Window_Center();
void Window_SetBorderlessFullscreen(bool on);
bool Window_GetBorderlessFullscreen();
int Window_GetCursor();
bool Window_IsFullscreen();
int Window_GetClientWidth();
int Window_GetClientHeight();
bool Window_GetShowBorder();
int Window_GetX();
int Window_GetY();
void Window_Minimise();
void Window_Restore();
int Window_GetMouseDeltaX();
int Window_GetMouseDeltaY();
bool Window_GetMouseLocked();
void Window_SetMouseLocked(bool locked);
void Window_SetMousePos(int x, int y);
int Window_GetMouseX();
int Window_GetMouseY();
void Window_SetCursor(int kind);
void Window_SetFullscreen(bool on);
void Window_SetPosition(int x, int y);
void Window_SetShowBorder(bool show);
void Window_SetSize(int width, int height);
void Window_SetRectangle(int x, int y, int width, int height);
void Window_SetMinWidth(int value);
void Window_SetMaxWidth(int value);
void Window_SetMinHeight(int value);
void Window_SetMaxHeight(int value);
const char* Window_GetCaption();
void Window_SetCaption(const char* utf8);
std::uint32_t Window_GetColour();
void Window_SetColour(std::uint32_t colour);
int Window_GetBaseWidth();
int Window_GetBaseHeight();
// Eight numbers per display attached to the desktop (the overlap with the rectangle, left at 0
// when there is none, then the display's rectangle), from the memory manager; the caller frees.
std::int32_t* Display_GetVisibleRects(int x1, int y1, int x2, int y2, int* count);
void Window_ApplyDisplayChange();
void Window_BringToFront();
void WindowViews_Reset();

// The system cursor of a cursor kind: the index of the cursor table (0 arrow .. 15 none), or -1
// for a kind without an entry.
int Window_CursorTableIndex(int kind);
// WM_SETCURSOR over the client area: the remembered cursor, or none without the show-cursor option.
void Window_ApplyCurrentCursor();
// What a display reset does to the window itself (full screen, back-buffer size, pending move,
// centring); the graphics back end calls it when it resets the device.
void Window_ApplyDisplayReset();

// ---------------------------------------------------------------------------------------------
// Window and view coordinates

struct WindowViewSlot {
    std::uint8_t set;
    float viewX, viewY, viewW, viewH;
    float portX, portY, portW, portH;
    float angle;
    std::int32_t surface; // -1: the application surface
    std::int32_t camera;
};
constexpr int kWindowViewSlots = 32;
extern WindowViewSlot g_WindowViews[kWindowViewSlots];
extern int g_WindowViewCount;

// The letterbox condition (the display keeps the aspect ratio, and the application surface is
// drawn automatically), set by WindowViews_Reset and changed by the graphics back end.
extern bool g_WindowViewKeepAspect;
extern bool g_WindowViewAutoDraw;

// What the mapping reads of the graphics back end, the room, its cameras and the input devices,
// in a table that tests fake. The entries read the application surface (the window record while
// frames do not draw into it), the room in play and the cameras; device 0 is at the last mouse
// move until the input module puts the frame's device positions in (IO_Init).
struct WindowViewServices {
    void (*appSurfaceSize)(int* w, int* h);
    void (*backBufferSize)(int* w, int* h);
    bool (*roomSize)(int* w, int* h); // false without a room
    bool (*roomViewVisible)(int view);
    bool (*cameraExists)(int camera);
    void (*cameraInverseMatrix)(int camera, float m[16]);
    void (*cameraViewProjMatrix)(int camera, float m[16]);
    void (*deviceWindowPosition)(int device, int* x, int* y); // client coordinates
};
extern WindowViewServices g_WindowViewServices;
WindowViewServices WindowViewServices_Defaults();

void WindowView_Set(int slot, float portX, float portY, float portW, float portH, float viewX, float viewY, float viewW,
                    float viewH, float angle, int surface, int camera);
void WindowView_Clear(int slot);
void View_WindowToRoom(int slot, int wx, int wy, int* outX, int* outY, bool useCamera);
void View_RoomToWindow(int slot, float rx, float ry, int* outX, int* outY);
void Window_ToRoomCoords(int wx, int wy, int* outX, int* outY, bool useCamera);
int Window_FindViewAt(int wx, int wy);
int Window_MapToViews(int wx, int wy, int* outX, int* outY, bool useCamera); // the view index, or -1
int Window_GetDeviceMouseX(int device);
int Window_GetDeviceMouseY(int device);
int Window_GetViewMouseX(int slot);
int Window_GetViewMouseY(int slot);
void Window_GetAppSurfaceRect(int* x, int* y, int* w, int* h);
// Rectangles are (left, top, right, bottom), four numbers each; the index of the display the
// window is most on, else the nearest when allowed, else -1.
int Display_FindBest(int x, int y, int width, int height, int count, const std::int32_t* rects, bool nearestAllowed);
