// The operating-system, display and device queries, the one-frame pause flag and the GUI
// layer's size. Callers that know the pause entry points by other names use the aliases in
// Function_Services.h (Runner_RequestPauseEvent, Runtime_PauseEventStep).
#pragma once

#include <string>

// Registered when the window is deactivated; Platform_Step turns it into the paused flag for
// exactly one frame.
void Platform_RegisterPause();
void Platform_Step();
bool Platform_IsPaused();

// The machine's identifier (the system's machine id), "NOT SUPPORTED" when it cannot be read.
std::string Platform_GetMachineGuid();

// The GUI layer: the size (-1 unset), the maximise flag, scale and offset (2^31 unset).
struct GuiLayerSize {
    int width = -1, height = -1;
    bool maximise = false;
    float xscale = 1, yscale = 1;
    float xoffset = 2147483648.0f, yoffset = 2147483648.0f;
};
const GuiLayerSize& Gui_LayerSize();
int Gui_Width();
int Gui_Height();

// The read-only built-in variables of the system (os_type, os_device, os_browser, os_version,
// browser_width, browser_height).
void Os_RegisterVariables();

// The screen's horizontal and vertical DPI (96 when the system does not say).
int Platform_GetDpiX();
int Platform_GetDpiY();
