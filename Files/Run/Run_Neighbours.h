// Services of neighbouring subsystems that the frame loop, the room switch, the window and the
// shutdown call, declared here until their owners declare them. Every body in Run_Neighbours.cpp
// does the least (most do nothing) until the owning subsystem is built.
#pragma once

#include <cstdint>

// Input devices (window messages and per-frame passes).
void IO_KeyDownMsg(int virtualKey, int modifiers, bool repeat);
void IO_KeyUpMsg(int virtualKey, int modifiers);
void IO_CharMsg(int code);
void IO_ButtonDownMsg(int button, int x, int y);
void IO_ButtonUpMsg(int button, int x, int y);
// The wheel flags of mouse device 0: direction +1 up, -1 down, with the modifiers and the position.
void IO_MouseWheelMsg(int direction, int modifiers, int x, int y);
void IO_ClearKeyboard();
void IO_ClearDevice(int device);
void IO_ReadJoystick();
void XInput_OnDeviceChange();
void DInput_OnDeviceChange();
void DInput_CreateSlots();
// The input subsystem's pointer slots (touch contacts): 128 of them; a slot is in use while its
// state is negative.
struct IOPointerSlot {
    std::int32_t state;
    std::int32_t x, y;
    std::int32_t inputOnly;
    std::int32_t pointerId;
};
constexpr int kIOPointerSlotCount = 128;
IOPointerSlot* IO_PointerSlots();
// Position and touch-down flag of input device 0..9.
void IO_SetDeviceTouch(int device, int x, int y, bool down);

// The general runtime functions: the pause event requested for the next frame.
void Runner_RequestPauseEvent();

// The runner clock and sleep of the general runtime functions.
std::int64_t Platform_TimeMicros();
void Platform_SleepMicros(std::int64_t micros, bool precise);


// Debugger, profiler and overlay.
void Profiler_BeginFrame();
void Profiler_EndFrame();
void Profiler_BeginStep();
void Profiler_EndStep();
void Profiler_Push(int kind, int id);
void Profiler_Pop();
bool Profiler_IsProfiling();
std::int64_t Profiler_FrameOwnTime();
void Profiler_Init(const char* dumpFile, int frameCount);
void Profiler_DumpAtExit();
void Profiler_Shutdown();
void DebugOverlay_PushTimingBar(std::uint32_t colour, const char* label);
void DebugOverlay_PopTimingBar();
void Debug_Update();
void Debug_AddMessage(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug_FlushLookupCache();
bool Debug_WaitForDebugger();      // the debugger link asked to wait for a debugger
bool Debug_VariablesChanged();     // the debugger changed variables since the last restart

// Time sources: the global and frame roots advance by each frame's microseconds.
void TimeSource_AdvanceRoots(std::int64_t micros);

// Job manager: main-thread jobs in the frame's spare time; returns the budget left.
std::int64_t JobManager_RunMainThreadJobs(std::int64_t budgetMicros);

// Graphics back end.
void GR_BeginFrameProfiled();
void GR_EndFrame(bool present);
void GR_ResetDevice();
void Display_Refresh();
void GR_Sleep(std::int64_t micros, bool flag);
std::int64_t GR_FrameStatistics();

// Drawing: the per-frame upkeep before the sleep.
void Sprite_FrameUpkeep();
// Input: the virtual keys drawn after the frame step.
void VirtualKeys_Draw();
// Audio: the per-frame service.
void Audio_Tick();

// Instances: the two instance-list-changed flags that activation, deactivation and destruction set.
void Instance_SetListsChanged();

// Shutdown of the subsystems, in the order the runner frees them.
void Gesture_FreeAll();
void Network_FreeAllSockets();
void Sequences_FreeAll();
void HighScore_Save();
void MotionGrid_FreeAll();
void Room_FreeAll();
void Instance_DeleteAll(); // each instance is unpinned from the collector before it is deleted
void ObjectLists_Free();
void Particles_FreeAll();
void Sprite_FreeAll();
void TempFolder_Delete();
void VertexFormat_FreeAll();
void IO_FreeAtExit();
void GR_Texture_FreeAll();
void Font_ReleaseAll();
void Text_Shutdown();
void Files_CloseAll();
void TimeLine_FreeAll();
void TimeSource_Shutdown();
void TimeSource_FreeTable();
void Audio_Quit();
void GR_Shutdown();
void Buffer_FreeAll();
void Ds_FreeAll();
void Object_FreeAll();
void IO_Shutdown();
void Game_FreeState();
// The error display's quitting-after-error flag and the save area's extra folder prefix.
void ErrorDisplay_ClearQuitting();
void LoadSave_ForgetPrefix();
void Runner_ResetSavePathCache();
void Runner_ResetProjectName();

// The collector owns (and frees) instances.
bool GC_ManagesInstances();
// The process command line that the next pass of the restart loop parses.
void Runner_SetCommandLine(const char* text);
const char* Runner_GetCommandLine();
