// Services of neighbouring subsystems that the frame loop, the room switch, the window and the
// shutdown call and that no subsystem declares yet. Every body in Run_Neighbours.cpp is weak and
// does the least (most do nothing) until the owning subsystem builds it.
#pragma once

#include <cstdint>

// Input devices: the wheel flags of mouse device 0 (direction +1 up, -1 down) with the modifiers
// and the position, and the pointer slots of touch contacts (128; a slot is in use while its
// state is negative) with the position and touch-down flag of devices 0..9.
void IO_MouseWheelMsg(int direction, int modifiers, int x, int y);
struct IOPointerSlot {
    std::int32_t state;
    std::int32_t x, y;
    std::int32_t inputOnly;
    std::int32_t pointerId;
};
constexpr int kIOPointerSlotCount = 128;
IOPointerSlot* IO_PointerSlots();
void IO_SetDeviceTouch(int device, int x, int y, bool down);

// Debugger and profiler.
bool Profiler_IsProfiling();
std::int64_t Profiler_FrameOwnTime(); // the profiler's own time in this frame
bool Debug_WaitForDebugger();         // the debugger link asked to wait for a debugger
bool Debug_VariablesChanged();        // the debugger changed variables since the last restart
bool Debug_PickModeOn();              // the debugger's instance-pick mode
void Debug_SetPickedInstance(int id); // -1: none

// Time sources: the global and frame roots advance by each frame's microseconds.
void TimeSource_AdvanceRoots(std::int64_t micros);
// Job manager: main-thread jobs in the frame's spare time; returns the budget left.
std::int64_t JobManager_RunMainThreadJobs(std::int64_t budgetMicros);

// Instances: the two instance-list-changed flags that activation, deactivation and destruction set.
void Instance_SetListsChanged();
// The instances of the global id map; each is unpinned from the collector before it is deleted,
// so that the collector's pinned set holds no freed instance.
void Instance_DeleteAll();
// The collector owns (and frees) instances.
bool GC_ManagesInstances();

// Shutdown pieces of other areas.
void TempFolder_Delete();
void VertexFormat_FreeAll();
void LoadSave_ForgetPrefix();      // the extra folder prefix of the save-area resolution
void Runner_ResetProjectName();
