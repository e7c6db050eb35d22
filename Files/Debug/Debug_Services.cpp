// The debugger's per-frame poll. The rest of the debugger and profiler has least bodies in
// Debug_Least.cpp.
#include "Files/Debug/Debug_Services.h"

#include "Files/Run/Run_Frame.h"

// The per-frame poll: of the debugger's work only the instance pick exists yet.
void Debug_Update() {
    Debug_PickInstanceAtMouse();
}
