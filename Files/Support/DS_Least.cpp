// Least bodies of the data structures, which are not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Support/DS_Services.h"

#include "Platform/Least.h"

QF_LEAST void Function_DS_Register() {}
QF_LEAST void DsGrid_SelectAccessors(bool) {}
QF_LEAST void Ds_FreeAll() {}
QF_LEAST void DsMap_AddReal(int, const char*, double) {}
QF_LEAST void DsMap_AddString(int, const char*, const char*) {}
QF_LEAST void DsMap_TryAddString(int, const char*, const char*) {}
