// Services of the data structures that the runner shell and the script runtime call.
#pragma once

#include "Files/Support/DS_Tables.h"

// Registers every data-structure built-in (grid accessors checked).
void Function_DS_Register();
// Rebinds "ds_grid_set" and "ds_grid_get" to their checked (true) or unchecked bodies.
void DsGrid_SelectAccessors(bool checked);
// Destroys the map at the index (quiet: no message for an empty one).
void DestroyDsMap(int mapIndex, bool quiet);
bool DsMap_TryAddString(int index, const char* key, const char* text);
