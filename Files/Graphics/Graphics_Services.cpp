// Minimal bodies of the parts of this subsystem not built yet (texture loading and groups, video,
// the script registrars of vertex buffers and 3D): each does the least its callers need. They are
// weak so that the real code, once linked in, takes their place.
#include "Files/Graphics/Graphics_Services.h"

__attribute__((weak)) void TextureLoadManager_Create() {}
__attribute__((weak)) void TextureLoadManager_Update() {}
__attribute__((weak)) void TextureGroup_RemapTextureIds() {}
__attribute__((weak)) void TextureGroup_MarkInternal() {}
__attribute__((weak)) void Video_Step() {}
__attribute__((weak)) void AppSurface_ResetState() {}
__attribute__((weak)) void Function_Shader_Register() {}
__attribute__((weak)) void Function_VertexBuffer_Register() {}
__attribute__((weak)) void Function_VertexFormat_Register() {}
__attribute__((weak)) void Function_3D_Register() {}
__attribute__((weak)) void Function_VertexBuffer_SelectWriters(bool) {}
__attribute__((weak)) void GR_PrepareForDialog() {}
