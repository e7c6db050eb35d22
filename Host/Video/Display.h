// Displays: their rectangles, refresh rates and the mouse in desktop coordinates.
#pragma once

#include "Host/Video/Window.h"

#include <vector>

namespace Host {

int Display_Count();                  // at least 1 once video is started
WindowRect Display_Bounds(int index); // index 0 is the primary display
WindowRect Display_UsableBounds(int index);
int Display_RefreshRate(int index);              // 0 when unknown
int Display_ForWindow(const HostWindow& window); // -1 without a window
void Display_GlobalMouse(int* x, int* y);
void Display_WarpGlobal(int x, int y);
float Display_Dpi(int index); // 96 when unknown
// The index of the primary display: the display whose rectangle is the X server's primary output
// (RandR), else 0.
int Display_Primary();
// The first of the rectangles equal to r; -1 when none is.
int Display_IndexOf(const std::vector<WindowRect>& displays, const WindowRect& r);
// The X server's primary output's rectangle (RandR); false without X, RandR or a primary output.
bool XPrimaryOutputBounds(WindowRect* out);
// The desktop's mouse buttons as the X server reports their presses, whichever window is under the
// pointer (XInput2 raw events on the root window; the wheel's notches are buttons 4 to 7). Start
// returns false, with the reason in why, without X, libXi or XInput2; Read appends the buttons
// pressed since the last read without waiting.
bool XRawButtons_Start(const char** why);
void XRawButtons_Read(std::vector<int>& buttons);
void XRawButtons_Stop();
// The refresh rate of the current mode of the first display in Hz; 0 when unknown or when no
// video is started.
float DisplayRefreshRate();

} // namespace Host
