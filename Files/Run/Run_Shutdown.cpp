#include "Files/Run/Run_Shutdown.h"
#include "Files/Run/Run_Score.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/IO/LaterWrites.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Runner/DataFile.h"
#include "Files/Code/Function.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Object/Object_Services.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Runner/ShellServices.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sound/Audio_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Services.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Runner/CommandLine.h"
#include "Win32/QuillfenM.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Object/Instance.h"

#include <cstdio>

std::string g_GameChangeFile;
std::string g_GameChangeReturnFile;
bool g_RunnerShuttingDown = false;

bool Runner_GameChangeRequested() {
    return !g_GameChangeFile.empty();
}

void Runner_RequestGameChange(const char* game, const char* returnTo) {
    g_GameChangeFile = game ? game : "";
    g_GameChangeReturnFile = returnTo ? returnTo : "";
}

namespace {
constexpr int kShutdownCommandLineSize = 4096;

template <typename F> void Shutdown_Guarded(F&& body) {
    try {
        body();
    } catch (const ZDQFLException& e) {
        Exception_ReportUnhandled(e.Value());
    }
}
} // namespace

void Run_GameEnd() {
    Shutdown_Guarded([] {
        RunServices& s = g_RunServices;
        // 1. UI layers destroyed
        UILayer_DestroyAll();
        // 2. Room end of the current room, as the game ends
        Run_RoomEnd(true);
        // 3. Every room freed
        for (CRoom*& r : g_RunRooms)
            if (r) {
                s.roomClearAndDelete(r);
                r = nullptr;
            }
        g_RunRooms.ClearAll();
        Run_Room = nullptr;
        g_RunRoomIndex = -1;
        // 4. Extensions finalised; cursor, audio, text, render state, spatial index and effects reset
        if (!Extension_RunFinalisers()) return;
        Window_SetCursor(0);
        Audio_SoundStopAll(1);
        Text_ResetState();
        RenderState_Reset();
        RTree_ResetAll();
        EffectsManager_Clear();
        TimeSource_DestroyInternalRoot();
        s.gcStep(4);
    });
    // What the last room saved as the game ended is on the disk.
    LoadSave_FinishLaterWrites();
}

void Runner_ShutdownInput() {
    IO_Shutdown();
    Profiler_DumpAtExit();
}

void Run_FreePersistentInstances() {
    // While the collector owns instances it frees them itself; otherwise they are deleted here.
    if (!GC_ManagesInstances())
        for (CInstance* i : g_RunCarried) delete i;
    Run_FreeCarriedLists();
}

void Runner_Shutdown() {
    // Dispose methods that run during the collections below must not call into the registry and
    // scripts that are freed first.
    g_RunnerShuttingDown = true;
    LoadSave_FinishLaterWrites();
    Shutdown_Guarded([] {
        // 1. Gestures, sockets, sequences, the high-score table
        Gesture_FreeAll();
        Network_FreeAllSockets();
        Wallpaper_FreeLink();
        Debug_StopServer();
        Sequences_FreeAll();
        HighScore_Save();
        // 2. Functions, motion grids, rooms, instances, object lists
        Function_FreeAll();
        MotionGrid_FreeAll();
        Room_FreeAll();
        Instance_DeleteAll();
        Run_FreePersistentInstances();
        ObjectLists_Free();
        // 3. Particles, sprites, the temporary folder, vertex formats, input, textures
        Particles_FreeAll();
        Sprite_FreeAll();
        Runner_DeleteTempDirectory();
        VertexFormat_FreeAll();
        IO_FreeAtExit();
        GR_Texture_FreeAll();
        // 4. Scripts, built-in variables, fonts, text, files, timelines, time sources
        Script_Free();
        BuiltinVariable_FreeAll();
        Font_ReleaseAll();
        Text_Shutdown();
        Files_CloseAll();
        TimeLine_FreeAll();
        TimeSource_Shutdown();
        // 5. The game data and the time-source table
        Runner_FreeGameData();
        TimeSource_FreeTable();
        // 6. Profiler, audio and graphics
        Profiler_Shutdown();
        Audio_Quit();
        GR_Shutdown();
        // 7. The window
        if (void* w = Window_GetHandle()) Window_Destroy(w);
        // 8. Graphics library shutdown: GDI+ has nothing to stop on this system.
        // 9. Buffers and data structures
        Buffer_FreeAll();
        Ds_FreeAll();
        // 10. The collector's last frames, objects freed between them
        GC_FinishFrameAndFree();
        GC_StepAndWait();
        Object_FreeAll();
        GC_StepAndWait();
        GC_FinishFrame();
    });
    // After the last wait and merge: the thread is joined here, also when a step above failed, and
    // the next pass of the restart loop starts a new one when it loads its data file.
    GC_StopThread();
    // The next pass of the restart loop runs dispose methods again, and starts its game with no
    // room change pending: the end-game request that ended this pass is not the next game's.
    g_RunnerShuttingDown = false;
    g_PendingRoom = kRoomNone;
}

bool Runner_BuildRelaunchCommandLine(const char* game, const char* returnFile, std::string* out) {
    char text[kShutdownCommandLineSize];
    int n;
    if (returnFile && *returnFile)
        n = std::snprintf(text, sizeof text, "-game \"%s\" -exit \"%s\"", game, returnFile);
    else
        n = std::snprintf(text, sizeof text, "-game \"%s\"", game);
    if (n < 0 || n >= static_cast<int>(sizeof text)) {
        *out = "The relaunch command line is longer than 4,095 bytes; the game is not relaunched";
        return false;
    }
    *out = text;
    return true;
}

void Runner_Relaunch() {
    std::string line;
    if (Runner_GameChangeRequested()) {
        // 1. A game change relaunches with the new game. Two long paths may not fit the command
        // line: the process then ends, saying why.
        if (!Runner_BuildRelaunchCommandLine(g_GameChangeFile.c_str(), g_GameChangeReturnFile.c_str(), &line)) {
            g_OutputConsole->Output("%s\n", line.c_str());
        } else {
            // The text is shown when the changed game will return to another.
            if (!g_GameChangeReturnFile.empty()) {
                std::printf("%s\n", line.c_str());
                std::fflush(stdout);
            }
            g_CommandLineText = line;
            g_RestartFlag = true;
        }
        g_GameChangeFile.clear();
        g_GameChangeReturnFile.clear();
        Runner_ResetPathCaches();
        return;
    }
    if (!g_CommandLine.exitGame.empty()) {
        // 2. The exit game: a relaunch with the -exit game
        ErrorDisplay_ClearQuitting();
        if (!Runner_BuildRelaunchCommandLine(g_CommandLine.exitGame.c_str(), nullptr, &line)) {
            g_OutputConsole->Output("%s\n", line.c_str());
        } else {
            g_CommandLineText = line;
            LoadSave_ForgetPrefix();
            g_RestartFlag = true;
        }
        g_CommandLine.exitGame.clear();
        Runner_ResetPathCaches();
        Runner_ResetProjectName();
    }
    // 3. Otherwise the process ends after this pass.
}
