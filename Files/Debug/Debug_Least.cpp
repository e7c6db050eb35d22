// Least bodies of the debugger and profiler, which is not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Debug/Debug_Services.h"

#include "Platform/Least.h"

QF_LEAST bool Debug_WaitForDebugger() {
    return false;
}
QF_LEAST bool Debug_VariablesChanged() {
    return false;
}
QF_LEAST bool Debug_PickModeOn() {
    return false;
}
QF_LEAST void Debug_SetPickedInstance(int) {}

QF_LEAST void DebugOverlay_PushTimingBar(std::uint32_t, const char*) {}
QF_LEAST void DebugOverlay_PopTimingBar() {}
QF_LEAST void DebugOverlay_Init() {}
QF_LEAST void DebugOverlay_DrawMainMenuBar() {}
QF_LEAST void DebugOverlay_ResetFrameTimers() {}
QF_LEAST void DebugOverlay_Noop() {}
QF_LEAST void Debug_FlushLookupCache() {}
QF_LEAST void Debug_ResetWatchTable() {}
