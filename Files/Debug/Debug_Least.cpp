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

QF_LEAST void Debug_FlushLookupCache() {}
QF_LEAST void Debug_ResetWatchTable() {}
