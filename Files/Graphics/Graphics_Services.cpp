// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Graphics/Graphics_Services.h"

__attribute__((weak)) bool GR_D3D_Init(void*, int, int, std::uint32_t) {
    return true;
}
__attribute__((weak)) void GR_BeginFrameProfiled() {}
__attribute__((weak)) void GR_EndFrame(bool) {}
__attribute__((weak)) void GR_ResetDevice() {}
__attribute__((weak)) void GR_SetPresentInterval(int) {}
__attribute__((weak)) bool GR_VSyncEnabled() {
    return false;
}
__attribute__((weak)) void Display_Refresh() {}
__attribute__((weak)) void GR_Sleep(std::int64_t, bool) {}
__attribute__((weak)) std::int64_t GR_FrameStatistics() {
    return -1;
}
__attribute__((weak)) bool GR_GetTextureInterpolation() {
    return false;
}
__attribute__((weak)) void GR_SetTextureInterpolation(bool) {}
__attribute__((weak)) void GR_Texture_FreeAll() {}
__attribute__((weak)) void GR_Shutdown() {}
__attribute__((weak)) void VertexBuilder_Flush() {}
__attribute__((weak)) void TextureLoadManager_Create() {}
__attribute__((weak)) void TextureLoadManager_Update() {}
__attribute__((weak)) void TextureGroup_RemapTextureIds() {}
__attribute__((weak)) void TextureGroup_MarkInternal() {}
__attribute__((weak)) void Video_Step() {}
__attribute__((weak)) void Function_Shader_Register() {}
__attribute__((weak)) void Function_VertexBuffer_Register() {}
__attribute__((weak)) void Function_VertexFormat_Register() {}
__attribute__((weak)) void Function_3D_Register() {}
__attribute__((weak)) void Function_VertexBuffer_SelectWriters(bool) {}
__attribute__((weak)) void GR_PrepareForDialog() {}
__attribute__((weak)) void GR_D3D_ReleaseAll() {}
__attribute__((weak)) void Flip() {}
