// Least bodies of what the loader calls in areas that have not landed yet (see the header).
// They are weak so that each owner's own definition takes their place without an edit here.
#include "Files/Runner/DataFile_Links.h"

#include "Files/Code/Console.h"
#include "Files/Script/Script_Chunk.h"

#include <cstring>
#include <string>
#include <vector>

#define QF_DATAFILE_WEAK __attribute__((weak))

namespace {
std::vector<std::string> g_DataFileLinkGlobals;
std::vector<std::string> g_DataFileLinkInstanceNames;
int g_DataFileLinkTextureCount = 0;
} // namespace

DataFileCodeInfo* g_DataFileCodeInfo = nullptr;

QF_DATAFILE_WEAK void InitQFLFunctions() { g_StartupLogConsole->Output("Fini\n"); }

// Scripts only: the registry and the extensions add their ids when they land.
QF_DATAFILE_WEAK int Function_FindIdByName(const char* name) {
    const int slot = ScriptChunk_FindByName(name);
    return slot >= 0 ? 100000 + slot : -1;
}

QF_DATAFILE_WEAK void Variable_InitTables(int globalCount, int instanceCount) {
    g_DataFileLinkGlobals.clear();
    g_DataFileLinkGlobals.reserve(globalCount > 0 ? globalCount : 0);
    g_DataFileLinkInstanceNames.assign(instanceCount > 0 ? instanceCount : 0, std::string());
}
QF_DATAFILE_WEAK int Variable_RegisterGlobal(const char* name) { return Variable_AddGlobalName(name); }
QF_DATAFILE_WEAK int Variable_AddGlobalName(const char* name) {
    if (!name) return -1;
    for (std::size_t i = 0; i < g_DataFileLinkGlobals.size(); ++i)
        if (g_DataFileLinkGlobals[i] == name) return 100000 + int(i);
    g_DataFileLinkGlobals.emplace_back(name);
    return 100000 + int(g_DataFileLinkGlobals.size() - 1);
}
QF_DATAFILE_WEAK void Variable_AddName(const char* name, int id) {
    const int index = id - 100000;
    if (name && index >= 0 && index < int(g_DataFileLinkInstanceNames.size())) g_DataFileLinkInstanceNames[index] = name;
}
QF_DATAFILE_WEAK int Variable_InstanceNameCapacity() { return int(g_DataFileLinkInstanceNames.size()); }
QF_DATAFILE_WEAK const char* Variable_InstanceName(int index) {
    if (index < 0 || index >= int(g_DataFileLinkInstanceNames.size()) || g_DataFileLinkInstanceNames[index].empty())
        return nullptr;
    return g_DataFileLinkInstanceNames[index].c_str();
}

QF_DATAFILE_WEAK DataFileCodeInfo* DataFile_GetCodeInfo() { return g_DataFileCodeInfo; }

QF_DATAFILE_WEAK int GR_Texture_AddPage(const std::uint8_t*, std::uint32_t, bool) {
    return g_DataFileLinkTextureCount++;
}

QF_DATAFILE_WEAK void Platform_MessageBox(const char* text) { g_OutputConsole->Output("%s\n", text ? text : ""); }

QF_DATAFILE_WEAK void Window_SetColour(std::uint32_t) {}

QF_DATAFILE_WEAK void Runner_LogWorkingDirectory(const char* gameFileName) {
    static bool s_logged = false;
    if (s_logged || !gameFileName) return;
    const char* slash = std::strrchr(gameFileName, '/');
    if (!slash) slash = std::strrchr(gameFileName, '\\');
    if (!slash) return;
    s_logged = true;
    const std::string folder(gameFileName, std::size_t(slash - gameFileName + 1));
    const std::string row(73, '#');
    g_StartupLogConsole->Output("%s\n####!!!!$$$$$$ pwd - %s\n%s\n", row.c_str(), folder.c_str(), row.c_str());
}
QF_DATAFILE_WEAK void Runner_CreateGlobalObject(int) {}
QF_DATAFILE_WEAK void GR_Texture_FindFallback() {}
QF_DATAFILE_WEAK void Font_InitSDFShaders() {}
QF_DATAFILE_WEAK int Script_Prepare() { return 1; }
QF_DATAFILE_WEAK bool TimeLine_Prepare() { return true; }

#undef QF_DATAFILE_WEAK
