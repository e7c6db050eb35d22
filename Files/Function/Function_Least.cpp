// Least bodies of the built-in function library and the system dialogs, which are not built yet
// (see Platform/Least.h).
#include "Files/Function/Function_Services.h"

#include "Platform/Least.h"

// No system dialog yet, so no game file is chosen.
QF_LEAST const char* Platform_ChooseGameFile() {
    return nullptr;
}
