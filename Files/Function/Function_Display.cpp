// The display built-ins: the display's size and refresh rate, the cursor in screen pixels, a
// display reset, the frame-timing method and sleep margin, the draw-event switch, and the window
// settings that have no effect on this platform.
#include "Files/Code/Convert.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Host/Video/Window.h"

#include <SDL2/SDL.h>

QF_BUILTIN(F_DisplayGetWidth) {
    Result_Number(result, Display_GetWidth());
}

QF_BUILTIN(F_DisplayGetHeight) {
    Result_Number(result, Display_GetHeight());
}

// The refresh rate of the current mode of the window's display; 0 when it cannot be read.
QF_BUILTIN(F_DisplayGetFrequency) {
    SDL_DisplayMode mode{};
    const int display = Window_Host().Exists() ? SDL_GetWindowDisplayIndex(Window_Host().Handle()) : 0;
    const bool known = SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0;
    Result_Number(result, known ? mode.refresh_rate : 0);
}

QF_BUILTIN(F_ReturnZero) {
    Result_Number(result, 0);
}

QF_BUILTIN(F_ReturnOne) {
    Result_Number(result, 1);
}

QF_BUILTIN(F_DisplayMouseGetX) {
    int x = 0, y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(&x, &y);
    Result_Number(result, x);
}

QF_BUILTIN(F_DisplayMouseGetY) {
    int x = 0, y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(&x, &y);
    Result_Number(result, y);
}

// Moves the cursor only while the window has focus: a game in the background leaves it alone.
QF_BUILTIN(F_DisplayMouseSet) {
    if (Window_Host().Exists() && Window_Host().HasFocus())
        SDL_WarpMouseGlobal(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// Both arguments are read whatever the registered count; the device is reset at the next frame.
QF_BUILTIN(F_DisplayReset) {
    Display_SetAntialias(argc > 0 ? Arg_GetInt32(args, 0) & 0xFF : 0);
    Display_SetVSync(argc > 1 && Arg_GetBool(args, 1));
    if (g_DisplayResetCountdown == 0) g_DisplayResetCountdown = 1;
}

QF_BUILTIN(F_DisplayGetTimingMethod) {
    Result_Number(result, GR_TimingMethod());
}

// 0 to 3; the frame driver sleeps away the rest of a frame except under method 2.
QF_BUILTIN(F_DisplaySetTimingMethod) {
    GR_SetTimingMethod(Arg_GetInt32(args, 0));
}

QF_BUILTIN(F_DisplayGetSleepMargin) {
    Result_Number(result, static_cast<unsigned>(g_SleepMargin));
}

QF_BUILTIN(F_DisplaySetSleepMargin) {
    g_SleepMargin = Arg_GetInt32(args, 0);
}

QF_BUILTIN(F_DrawEnableDrawevent) {
    g_RunDrawEventEnabled = Arg_GetBool(args, 0);
}

QF_BUILTIN(F_NoEffect) {}
