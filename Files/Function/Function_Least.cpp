// Least bodies of the built-in function library and the system dialogs, which are not built yet
// (see Platform/Least.h).
#include "Files/Function/Function_Services.h"

#include "Files/Function/Function_Event.h"
#include "Files/Function/Function_Extension.h"
#include "Platform/Least.h"

// No system dialog yet, so no game file is chosen.
QF_LEAST const char* Platform_ChooseGameFile() {
    return nullptr;
}

QF_LEAST void Runtime_PauseEventStep() {}
QF_LEAST void Runner_RequestPauseEvent() {}
QF_LEAST void Function_Math_Register() {}
// Of the miscellaneous built-ins the event, external and extension ones are built so far; they
// keep their places in the registrar's order.
QF_LEAST void Function_Misc_Register() {
    Function_Event_Register();
    Function_External_Register();
    Function_Extension_Register();
}
QF_LEAST void Function_Zandor_Register() {}
QF_LEAST void Function_Uwp_Register() {}
