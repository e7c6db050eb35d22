// The overlay's drawing frame: what is drawn between the two calls lands on the frame (which the
// present puts on the window) in window pixels, whatever the game left set; the matrices and device states come back
// afterwards.
#include "Files/Debug/Debug_Services.h"

#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"

#include <cstring>

namespace {
float s_overlaySaved[3][16];
int s_overlayDepth = 0;
} // namespace

void DebugOverlay_BeginRender() {
    if (s_overlayDepth++ > 0) return;
    VertexBuilder_Flush();
    Matrix_Get(kMatrixWorld, s_overlaySaved[0]);
    Matrix_Get(kMatrixView, s_overlaySaved[1]);
    Matrix_Get(kMatrixProjection, s_overlaySaved[2]);
    const float W = float(GR_GetWindowWidth()), H = float(GR_GetWindowHeight());
    float world[16], view[16], projection[16];
    Matrix_Identity(world);
    Matrix_Identity(view);
    view[12] = -W / 2, view[13] = -H / 2, view[14] = 16000;
    Matrix_BuildOrtho(projection, W, -H, 1.0f, 32000.0f);
    Matrix_SetAll(world, view, projection);
    GR_D3D_SaveDeviceStates();
    // As the frame's own blit onto the window, and no lighting.
    GR_D3D_ApplyPlainDrawStates();
    GR_D3D_ApplyRenderState(21, 0);
    GR_D3D_SetViewport(0, 0, int(W), int(H));
}

void DebugOverlay_EndRender() {
    if (s_overlayDepth == 0 || --s_overlayDepth > 0) return;
    VertexBuilder_Flush();
    Matrix_SetAll(s_overlaySaved[0], s_overlaySaved[1], s_overlaySaved[2]);
    GR_D3D_RestoreDeviceStates();
}
