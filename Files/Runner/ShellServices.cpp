// Minimal bodies of runner services not built yet. Each does the least that start-up and
// shutdown need: nothing is created, no room ever starts (so the running flag stays clear) and no window exists. They
// are weak so that the real code, once linked in, takes their place.
#include "Files/Runner/ShellServices.h"

#include "Files/Runner/CommandLine.h"
#include "Win32/QuillfenM.h"

#define QF_SHELL_LEAST __attribute__((weak))

QF_SHELL_LEAST int Run_Frame() {
    return 60;
}
QF_SHELL_LEAST void Run_Start() {}

QF_SHELL_LEAST void Run_GameEnd() {}
QF_SHELL_LEAST void Runner_ShutdownInput() {}
QF_SHELL_LEAST void Runner_Shutdown() {}

namespace {
std::string s_changeGame, s_changeReturn;
}

QF_SHELL_LEAST void Runner_RequestGameChange(const char* game, const char* returnTo) {
    s_changeGame = game ? game : "";
    s_changeReturn = returnTo ? returnTo : "";
}

// The relaunch decision is small and the restart loop needs it, so it is complete here.
QF_SHELL_LEAST void Runner_Relaunch() {
    char text[4096];
    if (!s_changeGame.empty()) {
        if (!s_changeReturn.empty()) {
            std::snprintf(text, sizeof text, "-game \"%s\" -exit \"%s\"", s_changeGame.c_str(), s_changeReturn.c_str());
            std::printf("%s\n", text);
        } else {
            std::snprintf(text, sizeof text, "-game \"%s\"", s_changeGame.c_str());
        }
        g_CommandLineText = text;
        g_RestartFlag = true;
        s_changeGame.clear();
        s_changeReturn.clear();
        Runner_ResetPathCaches();
    } else if (!g_CommandLine.exitGame.empty()) {
        std::snprintf(text, sizeof text, "-game \"%s\"", g_CommandLine.exitGame.c_str());
        g_CommandLineText = text;
        g_RestartFlag = true;
        g_CommandLine.exitGame.clear();
        Runner_ResetPathCaches();
    }
}

QF_SHELL_LEAST void Crash_InstallHandlers(bool, const char*) {}

QF_SHELL_LEAST bool Window_Create(int, int) {
    return true;
}
QF_SHELL_LEAST void* Window_GetHandle() {
    return nullptr;
}
QF_SHELL_LEAST void Window_Focus() {}
QF_SHELL_LEAST void Window_HandleSystemEvent(const SDL_Event&) {}
QF_SHELL_LEAST void WindowViews_Reset() {}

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

QF_SHELL_LEAST void JobManager_CreateAndInit() {}
QF_SHELL_LEAST void ErrorForm_CreateData() {}
QF_SHELL_LEAST void Runner_CreateTempDirectory() {}
QF_SHELL_LEAST void Run_ClearInstanceLists() {}

QF_SHELL_LEAST void Path_ForgetTable() {}

#undef QF_SHELL_LEAST
