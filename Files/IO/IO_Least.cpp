// Least bodies of files, buffers and storage, which are not built yet (see Platform/Least.h).
#include "Files/IO/LoadSave.h"

#include "Platform/Least.h"

QF_LEAST void LoadSave_ForgetPrefix() {}
