// Minimal bodies of the parts of this subsystem that are not built yet (drawing, UI layers,
// cameras); rooms and layers themselves are in Room_Layers.cpp.
// Each does the least its callers need: nothing is created or kept, queries find nothing, preparation steps succeed.
// They are weak so that the real code, once linked in, takes their place.
#include "Files/Room/Layer_Services.h"

__attribute__((weak)) void Layer_DrawAll() {}
__attribute__((weak)) void AppSurface_FitRoom() {}
__attribute__((weak)) void UILayer_CreateForRoom() {}
__attribute__((weak)) void UILayer_LayoutAll() {}
__attribute__((weak)) void UILayer_DestroyAll() {}
__attribute__((weak)) void Function_Layer_Register() {}
__attribute__((weak)) void View_InitDefaultCamera() {}
__attribute__((weak)) void Camera_Register(CCameraManager*) {}
