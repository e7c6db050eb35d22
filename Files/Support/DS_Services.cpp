// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Support/DS_Services.h"

__attribute__((weak)) void Function_DS_Register() {}
__attribute__((weak)) void DsGrid_SelectAccessors(bool) {}
__attribute__((weak)) void Ds_FreeAll() {}
__attribute__((weak)) void DsMap_AddReal(int, const char*, double) {}
__attribute__((weak)) void DsMap_AddString(int, const char*, const char*) {}
__attribute__((weak)) void DsMap_TryAddString(int, const char*, const char*) {}
__attribute__((weak)) void DestroyDsMap(int, bool) {}
