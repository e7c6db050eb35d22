// The game's temporary folder and its cache folder. The temporary folder is new for every run
// ("<name>.<counter>" under the system's temporary path, the counter starting at the clock's
// seconds) and is deleted with everything in it at shutdown; the cache folder keeps its name from
// run to run and is made on first use. On Linux the temporary path is $TMPDIR, else /tmp, and the
// cache lives where Linux keeps caches, $XDG_CACHE_HOME, else ~/.cache (the temporary path when
// there is no home). Both folders may be read and written by the file built-ins. The texts handed
// out are runner paths ending in "\".
#include "Files/Runner/ShellServices.h"
#include "Files/Runner/DataFile_Links.h"

#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameHeader.h"
#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"
#include "Host/Process/Env.h"
#include "Platform/MemoryManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

std::string s_tempFolder; // runner form; empty until made
std::string s_cacheFolder;

// The system's temporary path in system form, ending in "/".
std::string SystemTempPath() {
    std::string path = "/tmp";
    if (auto v = Host::GetEnv("TMPDIR"); v && !v->empty()) path = *v;
    if (path.back() != '/') path += '/';
    return path;
}

std::string CacheBasePath() {
    if (auto v = Host::GetEnv("XDG_CACHE_HOME"); v && !v->empty()) return *v + "/";
    if (auto home = Host::GetEnv("HOME"); home && !home->empty()) return *home + "/.cache/";
    return SystemTempPath();
}

// Makes the folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& systemPath) {
    for (std::size_t at = 1; at <= systemPath.size(); ++at) {
        if (at < systemPath.size() && systemPath[at] != '/') continue;
        const std::string part = systemPath.substr(0, at);
        if (!Host::FS().IsDirectory(part) && !Host::FS().MakeDirectory(part)) return false;
    }
    return true;
}

// The project name as a folder name: a name that could leave the base folder is not used.
std::string FolderName(const std::string& project) {
    if (project.empty() || project == "." || project == ".." || project.find_first_of("/\\") != std::string::npos)
        return std::string();
    return project;
}

void AllowFolder(const std::string& runnerPath) {
    LoadSave_AllowReadPrefix(runnerPath.c_str());
    LoadSave_AllowWritePrefix(runnerPath.c_str());
}

} // namespace

void Runner_CreateTempDirectory() {
    if (!s_tempFolder.empty()) return;
    const std::string base = SystemTempPath();
    std::string name = FolderName(g_GameHeader.projectName);
    if (name.empty()) name = "Quillfen";
    if (!MakeFolders(base)) {
        g_DebugConsole->Output("Unable to create temporary directory %s (%u)\n", base.c_str(),
                               unsigned(Host::FS().LastError()));
        return;
    }
    // A folder of another run that started in the same second is left alone: the counter moves on.
    // The folder must be made by this run (not merely exist afterwards), or two runs racing for
    // one name would share it and the first to end would delete the other's files.
    for (long long counter = static_cast<long long>(std::time(nullptr));; ++counter) {
        const std::string folder = base + name + "." + std::to_string(counter);
        if (!Host::FS().MakeNewDirectory(folder)) {
            if (Host::FS().LastError() == EEXIST) continue;
            g_DebugConsole->Output("Unable to create temporary directory %s (%u)\n", (folder + "/").c_str(),
                                   unsigned(Host::FS().LastError()));
            return;
        }
        s_tempFolder = Host::Path::ToRunner(folder + "/");
        AllowFolder(s_tempFolder);
        // Runs that end by exit() (a failed load, an unhandled exception) skip the shutdown, and
        // one whose display went away ends by quick_exit().
        static const bool s_atExit = std::atexit([] { Runner_DeleteTempDirectory(); }) == 0;
        static const bool s_atQuickExit = std::at_quick_exit([] { Runner_DeleteTempDirectory(); }) == 0;
        (void)s_atExit;
        (void)s_atQuickExit;
        return;
    }
}

const char* Runner_GetTempDirectory() {
    return s_tempFolder.empty() ? nullptr : s_tempFolder.c_str();
}

void Runner_DeleteTempDirectory() {
    // The cache folder is kept on disk, but the next pass may run another game: it is found again.
    s_cacheFolder.clear();
    if (s_tempFolder.empty()) return;
    File_DeleteTree(Host::Path::ToSystem(s_tempFolder.substr(0, s_tempFolder.size() - 1)));
    s_tempFolder.clear();
}

const char* Runner_GetCacheDirectory() {
    if (!s_cacheFolder.empty()) return s_cacheFolder.c_str();
    const std::string project = FolderName(g_GameHeader.projectName);
    if (project.empty()) return nullptr;
    const std::string folder = CacheBasePath() + project;
    if (!MakeFolders(folder)) {
        g_DebugConsole->Output("Unable to create cache directory %s (%u)\n", (folder + "/").c_str(),
                               unsigned(Host::FS().LastError()));
        return nullptr;
    }
    s_cacheFolder = Host::Path::ToRunner(folder + "/");
    AllowFolder(s_cacheFolder);
    return s_cacheFolder.c_str();
}

// A relaunch starts another game: its save folder is named after its own project.
void Runner_ResetProjectName() {
    g_GameHeader.projectName.clear();
}

// The folder of the game file, once per run, for the start-up log.
void Runner_LogWorkingDirectory(const char* gameFileName) {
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
