// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Graphics/Graphics_Services.h"

#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Host/Video/GLContext.h"

// Until the back end exists its device is the window's GL 3.3 context, a frame is a cleared window
// presented when asked, and the sleep is the runner clock's sleep with the sleep margin.
__attribute__((weak)) bool GR_D3D_Init(void*, int, int, std::uint32_t optionFlags) {
    if (!Window_CreateGraphics()) return false;
    // A game that starts in full screen switches the display with the device.
    if (optionFlags & kWindowOptFullscreen) {
        g_RunnerBlock->fullScreen = 1;
        Window_ApplyDisplayReset();
    }
    return true;
}
__attribute__((weak)) void GR_BeginFrameProfiled() {
    if (Window_GraphicsReady()) Window_GL().Clear(0.0f, 0.0f, 0.0f, 1.0f);
}
__attribute__((weak)) void GR_EndFrame(bool present) {
    if (present) Window_PresentFrame();
}
// A device reset applies what the window operations asked of the display: full screen, the
// requested back-buffer size, a move that waited for it and the centring.
__attribute__((weak)) void GR_ResetDevice() {
    Window_ApplyDisplayReset();
}
__attribute__((weak)) void GR_SetPresentInterval(int) {}
__attribute__((weak)) bool GR_VSyncEnabled() {
    return false;
}
// The window's context presents without waiting for the display (offscreen and virtual displays
// have no vertical blank to wait for), so the frame driver sleeps the budget itself.
__attribute__((weak)) bool GR_PresentPaces() {
    return false;
}
__attribute__((weak)) void Display_Refresh() {}
__attribute__((weak)) void GR_Sleep(std::int64_t micros, bool) {
    Platform_SleepMicros(micros, true);
}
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
__attribute__((weak)) void AppSurface_ResetState() {}
__attribute__((weak)) void Function_Shader_Register() {}
__attribute__((weak)) void Function_VertexBuffer_Register() {}
__attribute__((weak)) void Function_VertexFormat_Register() {}
__attribute__((weak)) void Function_3D_Register() {}
__attribute__((weak)) void Function_VertexBuffer_SelectWriters(bool) {}
__attribute__((weak)) void GR_PrepareForDialog() {}
__attribute__((weak)) void GR_D3D_ReleaseAll() {}
__attribute__((weak)) void Flip() {}
