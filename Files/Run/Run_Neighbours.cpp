// Least bodies of the neighbouring services declared in Run_Neighbours.h: each does nothing (or
// keeps the one value it must hand back) until its own subsystem is built.
#include "Files/Run/Run_Neighbours.h"

void IO_KeyDownMsg(int, int, bool) {}
void IO_KeyUpMsg(int, int) {}
void IO_CharMsg(int) {}
void IO_ButtonDownMsg(int, int, int) {}
void IO_ButtonUpMsg(int, int, int) {}
void IO_MouseWheelMsg(int, int, int, int) {}
void IO_ClearKeyboard() {}
void IO_ClearDevice(int) {}
void IO_ReadJoystick() {}
void XInput_OnDeviceChange() {}
void DInput_OnDeviceChange() {}
void DInput_CreateSlots() {}

namespace {
IOPointerSlot s_runNeighbourPointerSlots[kIOPointerSlotCount] = {};
struct RunNeighbourSlotInit {
    RunNeighbourSlotInit() {
        for (auto& s : s_runNeighbourPointerSlots) s.pointerId = -1;
    }
} s_runNeighbourSlotInit;
} // namespace
IOPointerSlot* IO_PointerSlots() { return s_runNeighbourPointerSlots; }
void IO_SetDeviceTouch(int, int, int, bool) {}

void Runner_RequestPauseEvent() {}

// ---------------------------------------------------------------------------------------------
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Services.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Video/GLContext.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

// The command-line settings until the command line is built.
CommandLineSettings g_CommandLine;

namespace {
std::int64_t Neighbour_ClockMicros() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
const std::int64_t s_neighbourClockStart = Neighbour_ClockMicros();
std::string s_neighbourCommandLine;
} // namespace

std::int64_t Platform_TimeMicros() { return Neighbour_ClockMicros() - s_neighbourClockStart; }

void Platform_SleepMicros(std::int64_t micros, bool precise) {
    if (micros <= 0) return;
    if (micros > 3000000) micros = 3000000;
    const std::int64_t end = Platform_TimeMicros() + micros;
    // A coarse sleep that leaves the sleep margin, then spinning on the clock when precise.
    std::int64_t coarse = precise ? micros - static_cast<std::int64_t>(g_RunSleepMargin) * 1000 : micros;
    if (coarse > 0) {
        timespec ts{static_cast<time_t>(coarse / 1000000), static_cast<long>((coarse % 1000000) * 1000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {}
    }
    if (precise)
        while (Platform_TimeMicros() < end) {}
}


void Profiler_BeginFrame() {}
void Profiler_EndFrame() {}
void Profiler_BeginStep() {}
void Profiler_EndStep() {}
void Profiler_Push(int, int) {}
void Profiler_Pop() {}
bool Profiler_IsProfiling() { return false; }
std::int64_t Profiler_FrameOwnTime() { return 0; }
void Profiler_Init(const char*, int) {}
void Profiler_DumpAtExit() {}
void Profiler_Shutdown() {}
void DebugOverlay_PushTimingBar(std::uint32_t, const char*) {}
void DebugOverlay_PopTimingBar() {}
void Debug_Update() {}
void Debug_AddMessage(int, const char*, ...) {}
void Debug_FlushLookupCache() {}
bool Debug_WaitForDebugger() { return false; }
bool Debug_VariablesChanged() { return false; }

void TimeSource_AdvanceRoots(std::int64_t) {}
std::int64_t JobManager_RunMainThreadJobs(std::int64_t budget) { return budget; }

// The graphics back end is not built: a frame is a cleared window, presented when asked.
void GR_BeginFrameProfiled() {
    if (Window_GraphicsReady()) Window_GL().Clear(0.0f, 0.0f, 0.0f, 1.0f);
}
void GR_EndFrame(bool present) {
    if (present) Window_PresentFrame();
}
void GR_ResetDevice() {}
void Display_Refresh() {}
void GR_Sleep(std::int64_t micros, bool) { Platform_SleepMicros(micros, true); }
std::int64_t GR_FrameStatistics() { return -1; }
void Sprite_FrameUpkeep() {}
void VirtualKeys_Draw() {}
void Audio_Tick() {}


void Instance_SetListsChanged() {}
void Gesture_FreeAll() {}
void Network_FreeAllSockets() {}
void Sequences_FreeAll() {}
void HighScore_Save() {}
void MotionGrid_FreeAll() {}
void Room_FreeAll() {}
void Instance_DeleteAll() {}
void ObjectLists_Free() {}
void Particles_FreeAll() {}
void Sprite_FreeAll() {}
void TempFolder_Delete() {}
void VertexFormat_FreeAll() {}
void IO_FreeAtExit() {}
void GR_Texture_FreeAll() {}
void Font_ReleaseAll() {}
void Text_Shutdown() {}
void Files_CloseAll() {}
void TimeLine_FreeAll() {}
void TimeSource_Shutdown() {}
void TimeSource_FreeTable() {}
void Audio_Quit() {}
void GR_Shutdown() {}
void Buffer_FreeAll() {}
void Ds_FreeAll() {}
void Object_FreeAll() {}
void IO_Shutdown() {}
void Game_FreeState() {}
void ErrorDisplay_ClearQuitting() {}
void LoadSave_ForgetPrefix() {}
void Runner_ResetSavePathCache() {}
void Runner_ResetProjectName() {}
bool GC_ManagesInstances() { return true; }
void Runner_SetCommandLine(const char* text) { s_neighbourCommandLine = text ? text : ""; }
const char* Runner_GetCommandLine() { return s_neighbourCommandLine.c_str(); }
