// Least bodies of the built-in function library and the system dialogs, which are not built yet
// (see Platform/Least.h).
#include "Files/Function/Function_Services.h"

#include "Files/Function/Function_Video.h"
#include "Platform/Least.h"

// No system dialog yet, so no game file is chosen.
QF_LEAST const char* Platform_ChooseGameFile() {
    return nullptr;
}

QF_LEAST void Runtime_PauseEventStep() {}
QF_LEAST void Runner_RequestPauseEvent() {}
// Of the platform built-ins the video ones that the planner calls are built so far.
QF_LEAST void Function_Zandor_Register() {
    Function_Video_Register();
}
QF_LEAST void Function_Uwp_Register() {}
