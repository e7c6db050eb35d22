// Minimal bodies of runner services not built yet. Each does the least that start-up and
// shutdown need: nothing is created, no room ever starts (so the running flag stays clear) and no window exists. They
// are weak so that the real code, once linked in, takes their place.
#include "Files/Runner/ShellServices.h"

#include "Files/Runner/CommandLine.h"
#include "Win32/QuillfenM.h"

#define QF_SHELL_LEAST __attribute__((weak))

// The frame driver, room switching, shutdown, relaunch, the shared block and the window are built
// (Files/Run, Files/Graphics/Win32).

QF_SHELL_LEAST void Crash_InstallHandlers(bool, const char*) {}

// WindowViews_Reset is built (Files/Graphics/Graphics_Window).

QF_SHELL_LEAST void Game_InitState() {}
QF_SHELL_LEAST void Game_FreeState() {
    g_GameFileName.clear();
}

QF_SHELL_LEAST bool Wallpaper_TimerMode() {
    return false;
}
QF_SHELL_LEAST void Wallpaper_WaitForFrame() {}
QF_SHELL_LEAST void Wallpaper_ArmFrameTimer() {}
QF_SHELL_LEAST void Wallpaper_StartNetwork() {}
QF_SHELL_LEAST void Function_Wallpaper_Register() {}

QF_SHELL_LEAST void Runner_CreateTempDirectory() {}

QF_SHELL_LEAST void Path_ForgetTable() {}

#undef QF_SHELL_LEAST
