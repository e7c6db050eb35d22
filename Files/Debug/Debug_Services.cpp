// Minimal bodies: the debugger and profiler are not built yet. Each does the least its callers
// need: nothing is profiled, no debugger is ever connected, no text is kept.
#include "Files/Debug/Debug_Services.h"

#include "Files/Run/Run_Frame.h"

void Profiler_BeginFrame() {}
void Profiler_EndFrame() {}
void Profiler_BeginStep() {}
void Profiler_EndStep() {}
void Profiler_Init(const char*, int) {}
std::int64_t Profiler_Push(int, int) {
    return 0;
}
void Profiler_Pop() {}
void Profiler_SetPaused(bool) {}
void Profiler_DumpAtExit() {}
void Profiler_Shutdown() {}
void DebugOverlay_PushTimingBar(std::uint32_t, const char*) {}
void DebugOverlay_PopTimingBar() {}
// The per-frame poll: of the debugger's work only the instance pick exists yet.
void Debug_Update() {
    Debug_PickInstanceAtMouse();
}
void Debug_AddMessage(int, const char*, ...) {}
void Debug_FlushLookupCache() {}
void Debug_ResetWatchTable() {}
void Debug_EvaluateExpression(RValue*, IBuffer*) {}
void Debug_GetHeapUsage(std::int64_t* totalUsed, std::int64_t* freeBytes, std::int64_t* peak) {
    if (totalUsed) *totalUsed = 0;
    if (freeBytes) *freeBytes = 0;
    if (peak) *peak = 0;
}
void Debug_AppendOutput(const char*) {}
bool Debug_IsConnected() {
    return false;
}
bool Debug_ConsoleForwarding() {
    return false;
}
void Debug_RunPausedLoop() {}
void Debug_SetPaused(bool) {}
