// Least bodies of the graphics back end, which is not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Graphics/Graphics_Services.h"

#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Host/Video/GLContext.h"
#include "Platform/Least.h"

// Until the back end exists its device is the window's GL 3.3 context, a frame is a cleared window
// presented when asked, and the sleep is the runner clock's sleep with the sleep margin.
QF_LEAST bool GR_D3D_Init(void*, int, int, std::uint32_t optionFlags) {
    if (!Window_CreateGraphics()) return false;
    // A game that starts in full screen switches the display with the device.
    if (optionFlags & kWindowOptFullscreen) {
        g_RunnerBlock->fullScreen = 1;
        Window_ApplyDisplayReset();
    }
    return true;
}
QF_LEAST void GR_BeginFrameProfiled() {
    if (Window_GraphicsReady()) Window_GL().Clear(0.0f, 0.0f, 0.0f, 1.0f);
}
QF_LEAST void GR_EndFrame(bool present) {
    if (present) Window_PresentFrame();
}
// A device reset applies what the window operations asked of the display: full screen, the
// requested back-buffer size, a move that waited for it and the centring.
QF_LEAST void GR_ResetDevice() {
    Window_ApplyDisplayReset();
}
QF_LEAST void GR_SetPresentInterval(int) {}
QF_LEAST bool GR_VSyncEnabled() {
    return false;
}
// The window's context presents without waiting for the display (offscreen and virtual displays
// have no vertical blank to wait for), so the frame driver sleeps the budget itself.
QF_LEAST bool GR_PresentPaces() {
    return false;
}
QF_LEAST void Display_Refresh() {}
QF_LEAST void GR_Sleep(std::int64_t micros, bool) {
    Platform_SleepMicros(micros, true);
}
QF_LEAST std::int64_t GR_FrameStatistics() {
    return -1;
}
QF_LEAST bool GR_GetTextureInterpolation() {
    return false;
}
QF_LEAST void GR_SetTextureInterpolation(bool) {}
QF_LEAST void GR_Texture_FreeAll() {}
QF_LEAST void GR_Shutdown() {}
QF_LEAST void VertexBuilder_Flush() {}
QF_LEAST void TextureLoadManager_Create() {}
QF_LEAST void TextureLoadManager_Update() {}
QF_LEAST void TextureGroup_RemapTextureIds() {}
QF_LEAST void TextureGroup_MarkInternal() {}
QF_LEAST void Video_Step() {}
QF_LEAST void AppSurface_ResetState() {}
QF_LEAST void Function_Shader_Register() {}
QF_LEAST void Function_VertexBuffer_Register() {}
QF_LEAST void Function_VertexFormat_Register() {}
QF_LEAST void Function_3D_Register() {}
QF_LEAST void Function_VertexBuffer_SelectWriters(bool) {}
QF_LEAST void GR_PrepareForDialog() {}
QF_LEAST void GR_D3D_ReleaseAll() {}
QF_LEAST void Flip() {}
QF_LEAST void VertexFormat_FreeAll() {}
QF_LEAST void EmbeddedImages_Install() {}
QF_LEAST void AppSurface_FitRoom() {}
QF_LEAST void AppSurface_GetScale(float* x, float* y) {
    *x = *y = 1.0f;
}

namespace {
int s_leastTextureCount = 0;
} // namespace

// Texture pages get ids in the order they are added, and nothing is kept.
QF_LEAST int GR_Texture_AddPage(const std::uint8_t*, std::uint32_t, bool) {
    return s_leastTextureCount++;
}
QF_LEAST void GR_Texture_FindFallback() {}
QF_LEAST void RenderState_PushState() {}
QF_LEAST void RenderState_PopPush() {}
QF_LEAST void RenderState_Reset() {}
QF_LEAST void EffectsManager_Init() {}
QF_LEAST void EffectsManager_Clear() {}
QF_LEAST void Effects_RoomHook(CRoom*, const char*) {}
