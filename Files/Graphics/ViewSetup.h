// The viewport and scissor, the 2D view (view and projection matrices of a room region), the
// view's clip rectangle and frustum, the application surface's size, and clearing targets.
#pragma once

struct ViewRegion {
    float x = 0, y = 0, w = 0, h = 0, angle = 0;
};
struct ClipRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

void GR_SetViewport(int x, int y, int w, int h);
void GR_D3D_SetViewport(int x, int y, int w, int h);
void GR_D3D_SetScissor(int x, int y, int w, int h);
// The scissor rectangle last set on the device: x, y, w, h.
void GR_D3D_GetScissor(int out[4]);
void GR_GetViewport(int* x, int* y, int* w, int* h);
void GR_GetDeviceViewport(int* x, int* y, int* w, int* h);
void GR_SetupView(float x, float y, float w, float h, float angle);
void GR_SetClipRect(float x, float y, float w, float h, float angle);
void GR_UpdateClipFromMatrices(const float view[16], const float projection[16], const float* inverseView,
                               const float* inverseViewProjection);
const ViewRegion& GR_GetViewRegion();
const ClipRect& GR_GetClipRect();
const float* GR_GetViewFrustum();
void GR_BuildFrustumPlanes(float planes[24], const float m[16]);
void GR_MarkFrustumStale();
// The sign by which the 2D view multiplies the projection height (1: room y grows downwards).
int GR_YFlipMarker();
void GR_SetAppSurfaceSize(int w, int h);
void GR_GetAppSurfaceSize(int* w, int* h);
// Start-up's first step: the asked size, limited by the window only when the window is smaller.
void GR_SetAppSurfaceSizeRaw(int w, int h);

// Clear flags: 1 colour, 2 depth, 4 stencil; with 8, only the colour slots whose bit
// 0x1000000 << slot is set.
void GR_D3D_Clear(unsigned colour, float depth, int stencil, unsigned flags);
// An opaque fill of the whole viewport made as a colour clear (0xAABBGGRR, alpha 255): done and
// true only when the draw would give exactly the clear's pixels, that is when the viewport and
// the scissor take in the whole of a single target and the states in force make the drawn colour
// the result (blending off, or a factor of one on the opaque source and zero on what is there;
// every channel written; no alpha, depth or stencil test; no lighting; no shader). Otherwise
// nothing is done. A frame that starts with such a clear depends on nothing drawn before it.
bool GR_D3D_ClearInsteadOfOpaqueFill(unsigned colour);
