// Least bodies of the layer work that is not built yet: drawing, UI layers, cameras and the
// layer built-ins (see Platform/Least.h). Rooms and layers themselves are built.
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/ViewSetup.h"

#include "Platform/Least.h"

QF_LEAST void UILayer_CreateForRoom() {}
QF_LEAST void UILayer_LayoutAll() {}
QF_LEAST void UILayer_DestroyAll() {}
QF_LEAST void Function_Layer_Register() {}
QF_LEAST void Camera_Register(CCameraManager*) {}
QF_LEAST bool Camera_IsActive(int) {
    return false;
}
QF_LEAST void Camera_RebuildView(int) {}
// UI layers are not built: an instance element there has no counterpart to refresh.
QF_LEAST void Layer_UpdateUIInstance(CRoom*, CInstance*) {}
// Cameras without scripts or targets: the active one is remembered, applying one sets its view and
// its projection turned to rows growing downwards, and the default one is made on first use.
namespace {
int s_activeCamera = -1;
int s_defaultCamera = -1;
} // namespace
QF_LEAST int Camera_GetActive() {
    return g_CameraManager.GetCamera(s_activeCamera) ? s_activeCamera : -1;
}
QF_LEAST void Camera_SetActive(int camera) {
    s_activeCamera = camera;
}
QF_LEAST int Camera_GetDefault() {
    if (!g_CameraManager.GetCamera(s_defaultCamera)) s_defaultCamera = g_CameraManager.CreateCamera()->id;
    return s_defaultCamera;
}
QF_LEAST void Camera_Apply(CCamera* camera) {
    if (!camera) return;
    camera->Update();
    float projection[16];
    for (int i = 0; i < 16; ++i) projection[i] = (i % 4 == 1) ? -camera->projection[i] : camera->projection[i];
    Matrix_SetAll(nullptr, camera->view, projection);
    GR_UpdateClipFromMatrices(camera->view, projection, nullptr, nullptr);
}
QF_LEAST void Camera_RunBeginScript(CCamera*) {}
QF_LEAST void Camera_RunEndScript(CCamera*) {}
QF_LEAST void Camera_UpdateFrame(CCamera* camera) {
    if (camera) camera->Update();
}
