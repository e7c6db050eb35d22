// Least bodies of the layer area: they stand in for subsystems that are not built yet.
#include "Files/Room/Room_Layers.h"

// UI layers are not built: an instance element there has no counterpart to refresh.
__attribute__((weak)) void Layer_UpdateUIInstance(CRoom*, CInstance*) {}
