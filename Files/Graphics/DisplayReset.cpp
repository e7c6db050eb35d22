#include "Files/Graphics/DisplayReset.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Host/Video/Window.h"

bool GR_ResetDevice() {
    Surface_ReleaseAll();
    GraphicsResetM();
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    g_RenderStateManager.ApplyAll();
    return true;
}

void GraphicsResetM() {
    // 1. Diagnostics line; a new reset may try the vertical blank again.
    if (GR_DiagnosticsOn())
        g_DebugConsole->Output("GraphicsResetM called with %d %d\n", g_WindowRequestedWidth, g_WindowRequestedHeight);
    g_FramePacing.vblankFailed = false;
    // 2-8. The window itself: full screen, the pending client size, a move that waited and the
    // centring (the window code applies them to the SDL window).
    Window_ApplyDisplayReset();
    int w = g_RunnerBlock->width, h = g_RunnerBlock->height;
    if (GR_DeviceExists()) GLDevice_WindowSize(&w, &h);
    if (w > 0 && h > 0) {
        g_RunnerBlock->width = w;
        g_RunnerBlock->height = h;
    }
    GR_D3D_CreateSwapChain(Window_GetHandle(), g_RunnerBlock->width, g_RunnerBlock->height, g_GRDisplayFlags);
    // 9. The frame texture follows the new window size.
    if (GR_DeviceExists()) {
        if (GR_D3D_FrameTexture() &&
            (GR_D3D_FrameTexture()->width != g_GRWindowWidth || GR_D3D_FrameTexture()->height != g_GRWindowHeight))
            GR_D3D_ResizeFrameTexture();
        // The frame texture is the target of level 0 again.
        if (GR_D3D_TargetLevel() == 0 && g_FramePacing.frameOpen)
            GR_D3D_SetTarget(0, GR_D3D_FrameTexture(), GR_D3D_FrameTexture());
    }
    GR_SetAppSurfaceSize(g_GRWindowWidth, g_GRWindowHeight);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    // 10. The window requests are used up.
    g_WindowPendingPosition = false;
    g_WindowCentreOnReset = false;
    g_WindowRequestedWidth = g_WindowRequestedHeight = -1;
    g_WindowScriptSizeRequest = false;
}

void Display_RefreshWindowSize() {
    if (g_RunnerBlock->fullScreen || g_WindowRequestedWidth <= 0 || g_WindowRequestedHeight <= 0) return;
    Host::HostWindow& w = Window_Host();
    if (!w.Exists()) return;
    w.SetClientSize(g_WindowRequestedWidth, g_WindowRequestedHeight);
    GR_SetAppSurfaceSize(g_WindowRequestedWidth, g_WindowRequestedHeight);
}

void Display_Refresh() {
    Display_RefreshWindowSize();
}
