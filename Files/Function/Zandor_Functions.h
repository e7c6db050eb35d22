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

// The GUI layer's width and height as display_get_gui_width and _height give them (the settings
// are g_GuiSettings of Files/Room/Layer_Draw.h).
int Gui_Width();
int Gui_Height();

// The read-only built-in variables of the system (os_type, os_device, os_browser, os_version,
// browser_width, browser_height).
void Os_RegisterVariables();

// The screen's horizontal and vertical DPI (96 when the system does not say).
int Platform_GetDpiX();
int Platform_GetDpiY();
