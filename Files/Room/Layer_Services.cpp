// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Room/Layer_Services.h"

__attribute__((weak)) void Layer_DrawAll() {}
__attribute__((weak)) void Layer_UpdateInstanceDepth(CRoom*, CInstance*) {}
__attribute__((weak)) void Layer_RemoveInstance(CRoom*, CInstance*) {}
__attribute__((weak)) CLayer* Layer_Create(CRoom*, int, const char*, int) {
    return nullptr;
}
__attribute__((weak)) void Layer_ProcessPending(CRoom*) {}
__attribute__((weak)) void Layer_DetachUILayers(CRoom*) {}
__attribute__((weak)) void Layer_ReleaseElementLinks(CRoom*) {}
__attribute__((weak)) void Layer_CreateSequenceInstances(CRoom*) {}
__attribute__((weak)) CLayer* Layer_FindById(CRoom*, int) {
    return nullptr;
}
__attribute__((weak)) CLayer* Layer_FindByName(CRoom*, const char*) {
    return nullptr;
}
__attribute__((weak)) void AppSurface_FitRoom() {}
__attribute__((weak)) void UILayer_CreateForRoom() {}
__attribute__((weak)) void UILayer_LayoutAll() {}
__attribute__((weak)) void UILayer_DestroyAll() {}
__attribute__((weak)) void Function_Layer_Register() {}
__attribute__((weak)) void View_InitDefaultCamera() {}
__attribute__((weak)) void Camera_Register(CCameraManager*) {}
