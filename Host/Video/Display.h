// Displays: their rectangles, refresh rates and the mouse in desktop coordinates.
#pragma once

#include "Host/Video/Window.h"

namespace Host {

int Display_Count();                  // at least 1 once video is started
WindowRect Display_Bounds(int index); // index 0 is the primary display
WindowRect Display_UsableBounds(int index);
int Display_RefreshRate(int index);              // 0 when unknown
int Display_ForWindow(const HostWindow& window); // -1 without a window
void Display_GlobalMouse(int* x, int* y);
void Display_WarpGlobal(int x, int y);
float Display_Dpi(int index); // 96 when unknown
// The refresh rate of the current mode of the first display in Hz; 0 when unknown or when no
// video is started.
float DisplayRefreshRate();

} // namespace Host
