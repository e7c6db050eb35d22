// Least bodies of the input devices and of files, buffers and storage, which are not built yet
// (see Platform/Least.h): nothing is created or kept, queries find nothing, preparation steps
// succeed.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"

#include "Platform/Least.h"

QF_LEAST void IO_FreeAtExit() {}

QF_LEAST void LoadSave_ForgetPrefix() {}
