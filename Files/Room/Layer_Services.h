// Services of room layers and UI layers that the runner shell and the script runtime call.
#pragma once

#include <cstdint>

class CRoom;
class CInstance;
class CLayer;
class CCameraManager;

void Layer_DrawAll();
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
CLayer* Layer_Create(CRoom* room, int depth, const char* name, int kind);
void Layer_ProcessPending(CRoom* room);
void Layer_DetachUILayers(CRoom* room);
void Layer_ReleaseElementLinks(CRoom* room);
void Layer_CreateSequenceInstances(CRoom* room);
CLayer* Layer_FindById(CRoom* room, int layerId);
CLayer* Layer_FindByName(CRoom* room, const char* name);
void UILayer_CreateForRoom();
void UILayer_LayoutAll();
void UILayer_DestroyAll();
void Function_Layer_Register();
// The effect and layer-effect built-ins (fx_create .. layer_fx_is_enabled), which the resource
// registrar adds at its place.
void Function_LayerFx_Register();
void View_InitDefaultCamera();
void Camera_Register(CCameraManager* manager);
// A camera that is active this frame, and the rebuild of its view from its position and size.
bool Camera_IsActive(int camera);
void Camera_RebuildView(int camera);

