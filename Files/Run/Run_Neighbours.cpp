// Least bodies of the services declared in Run_Neighbours.h. They are weak: the subsystem that
// builds one replaces it.
#include "Files/Run/Run_Neighbours.h"

#define QF_RUN_LEAST __attribute__((weak))

QF_RUN_LEAST void IO_MouseWheelMsg(int, int, int, int) {}

namespace {
IOPointerSlot s_runNeighbourPointerSlots[kIOPointerSlotCount] = {};
// Static storage starts as zeros, so the constructor sets each id to -1 before main runs;
// otherwise an untouched slot would read as pointer 0.
struct RunNeighbourSlotInit {
    RunNeighbourSlotInit() {
        for (auto& s : s_runNeighbourPointerSlots) s.pointerId = -1;
    }
} s_runNeighbourSlotInit;
} // namespace

QF_RUN_LEAST IOPointerSlot* IO_PointerSlots() {
    return s_runNeighbourPointerSlots;
}
QF_RUN_LEAST void IO_SetDeviceTouch(int, int, int, bool) {}

// With false, Run_FrameBody pushes no profiler section and takes nothing off the elapsed time.
QF_RUN_LEAST bool Profiler_IsProfiling() {
    return false;
}
QF_RUN_LEAST std::int64_t Profiler_FrameOwnTime() {
    return 0;
}
// False lets Run_StartGame go on to the first room and Run_Start leave the game unheld.
QF_RUN_LEAST bool Debug_WaitForDebugger() {
    return false;
}
QF_RUN_LEAST bool Debug_VariablesChanged() {
    return false;
}
QF_RUN_LEAST bool Debug_PickModeOn() {
    return false;
}
QF_RUN_LEAST void Debug_SetPickedInstance(int) {}

// The frame's delta is dropped here, so no time source advances.
QF_RUN_LEAST void TimeSource_AdvanceRoots(std::int64_t) {}

QF_RUN_LEAST bool GC_ManagesInstances() {
    return true;
}

QF_RUN_LEAST void TempFolder_Delete() {}
QF_RUN_LEAST void VertexFormat_FreeAll() {}
QF_RUN_LEAST void LoadSave_ForgetPrefix() {}
QF_RUN_LEAST void Runner_ResetProjectName() {}

#undef QF_RUN_LEAST
