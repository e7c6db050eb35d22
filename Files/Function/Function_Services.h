// Services of the built-in function library that the runner shell and the script runtime call:
// the sleeps, the environment and message boxes (the text codecs are in
// Files/Support/Support_Text.h), and the one-frame pause: a window losing its focus requests the
// pause event, and the frame's pause-event step turns it into the paused flag for one frame
// (Zandor_Functions.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Clock.h"
#include "Platform/Thread.h"

#include "Files/Support/Support_Text.h"

// Returns at once for 0 or less; caps the time at 3,000,000. Not precise: one sleep of the whole
// time. Precise: a sleep that leaves the sleep margin (g_SleepMargin ms), then a spin on the clock.
void Platform_SleepMicros(std::int64_t micros, bool precise);
// A plain sleep of whole milliseconds (debugger and audio threads).
void Platform_SleepMillis(int millis);
// The variable's value as new UTF-8 text from the memory manager (the caller frees it), or null
// when it is not set.
char* Platform_GetEnvUtf8(const char* name);
// Shows the text in a message box titled with the window caption; on standard error when there
// is no display (headless).
void Platform_MessageBox(const char* text);
// The open-file dialog for a game file; null when nothing was chosen.
const char* Platform_ChooseGameFile();

void Runtime_PauseEventStep();
void Runner_RequestPauseEvent();

void Function_Math_Register();
void Function_Misc_Register();
// clipboard_has_text, clipboard_set_text and clipboard_get_text, and window_handle and
// window_device (both parts of the miscellaneous set, Function_Misc_Register).
void Function_Clipboard_Register();
void Function_WindowHandles_Register();
void Function_Zandor_Register();
void Function_Uwp_Register();
