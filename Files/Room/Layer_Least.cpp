// Least bodies of the layer work that is not built yet: drawing, UI layers, and the layer built-ins
// (see Platform/Least.h). Rooms and layers themselves are built.
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/ViewSetup.h"

#include "Platform/Least.h"

QF_LEAST void UILayer_CreateForRoom() {}
QF_LEAST void UILayer_LayoutAll() {}
QF_LEAST void UILayer_DestroyAll() {}
// UI layers are not built: an instance element there has no counterpart to refresh.
QF_LEAST void Layer_UpdateUIInstance(CRoom*, CInstance*) {}
