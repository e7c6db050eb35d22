// Least bodies of what the loader calls in areas that have not landed yet (see the header).
// They are weak so that each owner's own definition takes their place without an edit here.
#include "Files/Runner/DataFile_Links.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Option/Options.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

#define QF_DATAFILE_WEAK __attribute__((weak))



// Window_SetColour is built (Files/Graphics/Graphics_Window).

char* g_WorkingDirectoryText = nullptr;

QF_DATAFILE_WEAK void Runner_LogWorkingDirectory(const char* gameFileName) {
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
QF_DATAFILE_WEAK void GR_Texture_FindFallback() {}
QF_DATAFILE_WEAK void Font_InitSDFShaders() {}
QF_DATAFILE_WEAK bool TimeLine_Prepare() {
    return true;
}

QF_DATAFILE_WEAK void Gamepad_Init() {}

QF_DATAFILE_WEAK void RenderState_PushState() {}

#undef QF_DATAFILE_WEAK
