// Least bodies of the runner shell's parts that are not built yet (see Platform/Least.h):
// wallpaper mode. Nothing is created, and wallpaper mode is never on.
#include "Files/Runner/DataFile_Links.h"
#include "Files/Runner/ShellServices.h"

#include "Files/Code/Console.h"
#include "Platform/Least.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

QF_LEAST bool Wallpaper_TimerMode() {
    return false;
}
QF_LEAST void Wallpaper_WaitForFrame() {}
QF_LEAST void Wallpaper_ArmFrameTimer() {}
QF_LEAST void Wallpaper_StartNetwork() {}
QF_LEAST void Function_Wallpaper_Register() {}
QF_LEAST void Wallpaper_NetworkStep() {}

QF_LEAST void Runner_ResetProjectName() {}

QF_LEAST void Runner_LogWorkingDirectory(const char* gameFileName) {
    if (g_WorkingDirectoryText || !gameFileName) return;
    const char* slash = std::strrchr(gameFileName, '/');
    if (!slash) slash = std::strrchr(gameFileName, '\\');
    if (!slash) {
        g_WorkingDirectoryText = MemoryManager_StrDup("");
        return;
    }
    const std::string folder(gameFileName, std::size_t(slash - gameFileName + 1));
    g_WorkingDirectoryText = MemoryManager_StrDup(folder.c_str());
    const std::string row(73, '#');
    g_StartupLogConsole->Output("%s\n####!!!!$$$$$$ pwd - %s\n%s\n", row.c_str(), folder.c_str(), row.c_str());
}
