// The program entry: the flattened file names, the restart loop and the start-up settings
// (priorities, the system timer period), plus the process-wide start-up state and paths.
#include "Win32/QuillfenM.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/StartupTrace.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Runner/ShellServices.h"
#include "Files/Sound/Audio_Services.h"
#include "Files/Support/DS_Services.h"
#include "Host/Base/Text.h"
#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"
#include "Host/Process/Env.h"
#include "Host/Process/Process.h"
#include "Host/Process/Signals.h"
#include "Host/Thread/Thread.h"
#include "Host/Time/Clock.h"
#include "Host/Video/Display.h"
#include "Host/Video/Events.h"
#include "Host/Video/GLAhead.h"
#include "Host/Net/HttpClient.h"
#include "Files/Run/Run_Command.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>
#include <vector>

// The command-line settings are defined here, with the rest of the start-up state.
CommandLineSettings g_CommandLine;

std::string g_CommandLineText;
std::string g_GameFileName;
int g_ExitCode = 0;
bool g_RestartFlag = false;
bool g_Running = false;
bool g_QuitMessageSeen = false;
bool g_HighPriorityWanted = true;
std::uint32_t g_MainThreadId = 0;

namespace {
thread_local std::uint32_t t_mainThreadMarker = 0;

Host::TimerCaps s_timerCaps;
int s_schedulerPeriod = 0;
bool s_schedulerSet = false;
int s_savedSleepMargin = 10;

bool s_gameDirectoryCached = false;
std::string s_gameDirectory;
std::string s_savePrefix;
bool s_debugVerbosity = false;

// The window procedure side of the message pump.
class QuillfenM_MessageHandler final : public Host::EventHandler {
public:
    void OnQuit() override {
        g_Running = false;
        g_QuitMessageSeen = true;
    }
    void OnEvent(const SDL_Event& event) override { Window_HandleSystemEvent(event); }
};

// True when a flattened name would spell a path out of the folder: one that starts with "@" (an
// absolute path, "@x" would become "/x") or whose ".." levels climb above it ("..@x" would become
// "../x"; "a@..@x" stays inside).
bool QuillfenM_UnsafeFlattenedName(const std::string& name) {
    if (name.empty() || name[0] == '@') return true;
    int depth = 0;
    for (std::size_t start = 0, at; (at = name.find('@', start)) != std::string::npos; start = at + 1) {
        const std::string folder = name.substr(start, at - start);
        if (folder == "..")
            --depth;
        else if (!folder.empty() && folder != ".")
            ++depth;
        if (depth < 0) return true;
    }
    return false;
}

void QuillfenM_SetPriorities() {
    tagIConsole* con = g_DebugConsole;
    Host::Process& proc = Host::Proc();
    con->Output("Attempting to use high process priority settings\n");
    if (int err = proc.SetPriority(Host::ProcessPriority::High); err == 0) {
        con->Output("Set process priority to HIGH_PRIORITY_CLASS\n");
    } else {
        con->Output("!!! Couldn't set priority class of process to HIGH_PRIORITY_CLASS (error: 0x%08x), trying "
                    "ABOVE_NORMAL_PRIORITY_CLASS\n",
                    static_cast<unsigned>(err));
        if (int err2 = proc.SetPriority(Host::ProcessPriority::AboveNormal); err2 == 0)
            con->Output("Set process priority to ABOVE_NORMAL_PRIORITY_CLASS\n");
        else
            con->Output("!!! Couldn't set priority class of process to ABOVE_NORMAL_PRIORITY_CLASS (error: 0x%08x)\n",
                        static_cast<unsigned>(err2));
    }
    if (int err = proc.SetCurrentThreadHighest(); err == 0)
        con->Output("Set main thread priority to HIGHEST\n");
    else
        con->Output("!!! Couldn't set thread priority to HIGHEST (error: 0x%08x)\n", static_cast<unsigned>(err));
    if (proc.IgnoreTimerResolutionThrottling() != 0) con->Output("!!! Couldn't set process power settings\n");
    if (int err = proc.RegisterGamesTask(); err == 0) {
        con->Output("Registered with MMCSS 'Games' task\n");
        if (int err2 = proc.SetGamesTaskCritical(); err2 == 0)
            con->Output("Set MMCSS thread priority to CRITICAL\n");
        else
            con->Output("!!! Couldn't set MMCSS thread priority to CRITICAL (error: 0x%08x)\n",
                        static_cast<unsigned>(err2));
    } else {
        con->Output("Couldn't set main thread characteristics with AvSetMmThreadCharacteristicsA() - error: 0x%08x\n",
                    static_cast<unsigned>(err));
    }
}

void QuillfenM_EndSchedulerResolution() {
    if (!s_schedulerSet) return;
    Host::Timer().EndPeriod(static_cast<std::uint32_t>(s_schedulerPeriod));
    g_DebugConsole->Output("Unsetting previous scheduler resolution of %d\n", s_schedulerPeriod);
    s_schedulerSet = false;
    g_SleepMargin = s_savedSleepMargin;
}

// The message loop between start-up and shutdown.
void QuillfenM_MessageLoop() {
    bool presented = false;
    while (g_Running) {
        IO_SavePreviousState();
        if (Wallpaper_TimerMode())
            Wallpaper_WaitForFrame();
        else
            Run_Frame();
        if (!presented) Runner_StartupMark("first frame");
        presented = true;
        if (Runner_IsMainThread()) Runner_ProcessMessages();
    }
}
} // namespace

bool Runner_IsMainThread() {
    return t_mainThreadMarker == kMainThreadMarker;
}

void Runner_CheckMainThread(const char* text) {
    if (!Runner_IsMainThread())
        g_DebugConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                               text ? text : "");
}

void Runner_MarkMainThread() {
    t_mainThreadMarker = kMainThreadMarker;
    GC_NoteMainThreadMark(true);
}

void Runner_ClearMainThreadMark() {
    t_mainThreadMarker = 0;
    GC_NoteMainThreadMark(false);
}

void Runner_ProcessMessages() {
    if (!Runner_IsMainThread()) return;
    QuillfenM_MessageHandler handler;
    Host::PumpEvents(handler);
}

void Runner_PostQuit() {
    Audio_Quit();
    Host::PostQuit();
}

void Runner_SetSchedulerResolution(int periodMs) {
    QuillfenM_EndSchedulerResolution();
    if (periodMs <= 0) return;
    std::uint32_t period = static_cast<std::uint32_t>(periodMs);
    if (period > s_timerCaps.periodMax) period = s_timerCaps.periodMax;
    if (period < s_timerCaps.periodMin) period = s_timerCaps.periodMin;
    if (!Host::Timer().BeginPeriod(period)) return; // a refused request changes nothing
    s_schedulerPeriod = static_cast<int>(period);
    s_schedulerSet = true;
    g_DebugConsole->Output("Setting scheduler resolution to %d\n", s_schedulerPeriod);
    s_savedSleepMargin = g_SleepMargin;
    if (static_cast<unsigned>(g_SleepMargin) > period) g_SleepMargin = static_cast<int>(period);
}

int Runner_GetSchedulerResolution() {
    return s_schedulerSet ? s_schedulerPeriod : -1;
}

std::string Runner_GetExePath() {
    return Host::Proc().ExePath();
}

std::string Runner_GetGameDirectory() {
    if (!s_gameDirectoryCached) {
        std::size_t cut = g_GameFileName.rfind('/');
        if (cut == std::string::npos) cut = g_GameFileName.rfind('\\');
        s_gameDirectory = Host::Path::ToRunner(cut == std::string::npos ? "" : g_GameFileName.substr(0, cut)) + "\\";
        s_gameDirectoryCached = true;
    }
    return s_gameDirectory;
}

const std::string& Runner_GetSavePath() {
    const std::string& project = g_GameHeader.projectName;
    if (!s_savePrefix.empty() || project.empty()) return s_savePrefix;
    // %LOCALAPPDATA% is the XDG data folder, %APPDATA% (header option bit 0x2000) the config one.
    const bool roaming = (g_GameHeader.optionFlags & kHeaderFlagRoamingSaveArea) != 0;
    std::string folder;
    if (auto v = Host::GetEnv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME"); v && !v->empty()) {
        folder = *v;
    } else if (auto home = Host::GetEnv("HOME"); home && !home->empty()) {
        folder = *home + (roaming ? "/.config" : "/.local/share");
    } else {
        return s_savePrefix;
    }
    s_savePrefix = Host::Path::ToRunner(folder) + "\\" + project + "\\";
    Crash_SaveFolderKnown();
    // The log is read by people on this system: the path in its own form.
    g_StartupLogConsole->Output("SavePrePend = %s\n", Host::Path::ToSystem(s_savePrefix).c_str());
    return s_savePrefix;
}

void Runner_ResetPathCaches() {
    s_savePrefix.clear();
    s_gameDirectory.clear();
    s_gameDirectoryCached = false;
}

float Display_GetFrequency() {
    return Host::DisplayRefreshRate();
}

int Runner_Printf(const char* format, ...) {
    if (!format) return 0;
    va_list ap;
    va_start(ap, format);
    const int n = std::vprintf(format, ap);
    va_end(ap);
    return n;
}

int Runner_WPrintf(const char16_t* format, ...) {
    if (!format) return 0;
    const std::string utf8 = Host::Utf16ToUtf8(format);
    va_list ap;
    va_start(ap, format);
    const int n = std::vprintf(utf8.c_str(), ap);
    va_end(ap);
    return n;
}

void Runner_SetDebugVerbosity(bool flag) {
    if (g_CoreSettings.wallpaper) return;
    s_debugVerbosity = flag;
    DsGrid_SelectAccessors(flag);
    Function_VertexBuffer_SelectWriters(flag);
}

bool Runner_DebugVerbosity() {
    return s_debugVerbosity;
}

std::string Runner_BuildCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) continue;
        const std::string arg = argv[i];
        if (!line.empty()) line += ' ';
        bool quote = arg.empty();
        for (char c : arg)
            if (static_cast<unsigned char>(c) <= 0x20) quote = true;
        if (quote) line += '"';
        // A double quote cannot be given inside a token (the tokenizer never copies one).
        for (char c : arg)
            if (c != '"') line += c;
        if (quote) line += '"';
    }
    return line;
}

void Runner_UnflattenFileNames(const std::string& folder) {
    Host::FileSystem& fs = Host::FS();
    const std::string base = folder.empty() || folder == "." ? "" : folder + "/";
    constexpr std::uint32_t kSkipMask =
        Host::kAttrReadOnly | Host::kAttrHidden | Host::kAttrSystem | Host::kAttrDirectory;
    for (const Host::DirEntry& entry : fs.List(folder.empty() ? "." : folder)) {
        if (entry.attributes & kSkipMask) continue;
        // Names as the folder listing gives them, at most 259 UTF-16 units.
        const std::string name = Host::Utf8TruncateUnits(entry.name, 259);
        if (name.find('@') == std::string::npos || QuillfenM_UnsafeFlattenedName(name)) continue;
        std::string rebuilt;
        for (char c : name) {
            if (c == '@') {
                fs.MakeDirectory(base + rebuilt); // one level; an existing folder is no error
                rebuilt += '/';
            } else {
                rebuilt += c;
            }
        }
        fs.RenameNoReplace(base + entry.name, base + rebuilt);
    }
}

namespace {
// A start-up error that is not a script exception: its message, then the end of the process.
[[noreturn]] void QuillfenM_StartupFailed(const char* what) {
    g_OutputConsole->Output("ERROR!!! :: Start-up failed: %s\n", what);
    std::fprintf(stderr, "Start-up failed: %s\n", what);
    DataFile_Exit(1);
}
} // namespace

int WinMain(int argc, char** argv) {
    // On every way out of here the libraries' loads begun ahead are over (the GL libraries' thread
    // first: on X11 it began the HTTP library's load, and joins it). A caller that then leaves by
    // `_exit` (a forked test run) runs none of the thread-locals that would otherwise wait for them.
    struct LoadsAheadEnd {
        ~LoadsAheadEnd() {
            Host::GL_LoadAheadEnd();
            Host::HttpLoadLibraryAheadEnd();
        }
    } loadsAheadEnd;
    Runner_StartupMark("process start");
    // The process barrier is registered while this is still the only thread: registered later, by
    // the first table lock of a room, the system first waits out a grace period of every processor
    // (milliseconds, far more on a busy machine).
    Host::EnableProcessBarrier();
    // 1. Exit code, main thread (marked here too, so start-up code may already check it).
    g_ExitCode = 0;
    g_MainThreadId = Host::CurrentThreadId();
    Runner_MarkMainThread();
    // 2. The command line as UTF-8.
    g_CommandLineText = Runner_BuildCommandLine(argc, argv);
    // 3. Flattened file names of the working folder.
    Runner_UnflattenFileNames(".");

    // 4. The restart loop.
    do {
        // 5. "data.win" beside the program.
        g_RestartFlag = false;
        const std::string exe = Runner_GetExePath();
        const std::size_t cut = exe.rfind('/');
        const std::string besideExe = (cut == std::string::npos ? std::string() : exe.substr(0, cut + 1)) + "data.win";
        if (std::FILE* f = Host::FS().Open(besideExe, "rb")) {
            std::fclose(f);
            g_GameFileName = besideExe;
        }
        // 6. The command line.
        Runner_ParseCommandLine(g_CommandLineText.c_str());
        g_HighPriorityWanted = !g_CommandLine.normalProcessPriority;
        // The thread that loads the window's GL libraries (30 ms of the main thread's window and GL
        // context otherwise) while the window system starts; made now, while nothing is loaded. On
        // X11 it begins the HTTP library's load too, after the GL library's: beside the data file's
        // read that load costs the main thread less than beside the window system's start, where
        // the GL driver's load takes the loader now.
        Host::GL_LoadAhead(g_CommandLine.headless, Host::HttpLoadLibraryAhead);
        // 7. Crash dumps.
        if (g_CommandLine.crashDumps || g_CommandLine.headless)
            Crash_InstallHandlers(g_CommandLine.fullDump, g_CommandLine.minidumpDir.c_str());
        // 8. The absolute form of the game file name.
        if (!g_GameFileName.empty()) g_GameFileName = Host::Path::FullPath(g_GameFileName);
        // 9. Platform start-up before the data file
        if (!Runner_EarlyInit()) return 0;
        // 10. The system timer period.
        Host::Timer().GetCaps(s_timerCaps);
        Runner_SetSchedulerResolution(static_cast<int>(s_timerCaps.periodMin));
        // 11. Process priorities; no failure stops start-up.
        if (g_HighPriorityWanted) QuillfenM_SetPriorities();
        // 12. Loading and starting; an error raised on the way ends the run with its message
        // and exit code 1 instead of aborting (nothing above would catch it).
        Runner_StartupMark("other");
        try {
            Runner_LoadAndStart();
        } catch (const ZDQFLException& e) {
            Exception_ReportUnhandled(e.Value());
        } catch (const std::bad_alloc&) {
            QuillfenM_StartupFailed("out of memory");
        } catch (const std::exception& e) {
            QuillfenM_StartupFailed(e.what());
        } catch (...) {
            QuillfenM_StartupFailed("an unknown error");
        }
        Host::StartupSignals_End();
        // Reports of earlier crashes are offered once the save folder is known.
        Crash_OfferEarlierReports(Crash_ReportFolder(g_CommandLine.minidumpDir.c_str()), !g_CommandLine.headless);
        // 13. Focus and the wallpaper's frame timer
        Window_Focus();
        Wallpaper_ArmFrameTimer();
        // 14. The message loop
        if (!g_CommandLine.headless) QuillfenM_MessageLoop();
        // 15. Game end, unless the loop ended it (in headless mode after a successful start the flag
        // is still set).
        if (!g_Running) Run_GameEnd();
        // 16. Shutdown.
        Runner_ShutdownInput();
        Audio_Quit();
        Host::PostQuit();
        Runner_Shutdown();
        Runner_Relaunch();
        Game_FreeState();
        g_Running = false;
        // The quit posted for the window of this pass is not the next pass's.
        if (Host::QuitPosted()) {
            QuillfenM_MessageHandler drain;
            Host::PumpEvents(drain);
        }
        g_QuitMessageSeen = false;
        // 17. Again while a restart is asked for
    } while (g_RestartFlag);

    // 18. The timer period restored, the exit code returned
    QuillfenM_EndSchedulerResolution();
    return g_ExitCode;
}
