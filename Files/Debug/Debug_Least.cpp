// Least bodies of the debugger and profiler, which is not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Debug/Debug_Services.h"

#include "Platform/Least.h"

QF_LEAST bool Profiler_IsProfiling() {
    return false;
}
QF_LEAST std::int64_t Profiler_FrameOwnTime() {
    return 0;
}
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

QF_LEAST void Profiler_BeginFrame() {}
QF_LEAST void Profiler_EndFrame() {}
QF_LEAST void Profiler_BeginStep() {}
QF_LEAST void Profiler_EndStep() {}
QF_LEAST void Profiler_Init(const char*, int) {}
QF_LEAST std::int64_t Profiler_Push(int, int) {
    return 0;
}
QF_LEAST void Profiler_Pop() {}
QF_LEAST void Profiler_SetPaused(bool) {}
QF_LEAST void Profiler_DumpAtExit() {}
QF_LEAST void Profiler_Shutdown() {}
QF_LEAST void DebugOverlay_PushTimingBar(std::uint32_t, const char*) {}
QF_LEAST void DebugOverlay_PopTimingBar() {}
QF_LEAST void DebugOverlay_Init() {}
QF_LEAST void DebugOverlay_DrawMainMenuBar() {}
QF_LEAST void DebugOverlay_ResetFrameTimers() {}
QF_LEAST void DebugOverlay_Noop() {}
QF_LEAST void Debug_AddMessage(int, const char*, ...) {}
QF_LEAST void Debug_FlushLookupCache() {}
QF_LEAST void Debug_ResetWatchTable() {}
QF_LEAST void Debug_EvaluateExpression(RValue*, IBuffer*) {}
QF_LEAST void Debug_GetHeapUsage(std::int64_t* totalUsed, std::int64_t* freeBytes, std::int64_t* peak) {
    if (totalUsed) *totalUsed = 0;
    if (freeBytes) *freeBytes = 0;
    if (peak) *peak = 0;
}
QF_LEAST void Debug_AppendOutput(const char*) {}
QF_LEAST bool Debug_IsConnected() {
    return false;
}
QF_LEAST bool Debug_ConsoleForwarding() {
    return false;
}
QF_LEAST void Debug_RunPausedLoop() {}
QF_LEAST void Debug_SetPaused(bool) {}
