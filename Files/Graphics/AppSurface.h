// The application surface: the render target of the game image that the room's views draw into,
// made when first needed, resized and freed with the frame, and presented (letterboxed when the
// window keeps the aspect ratio) in the window.
#pragma once

#include <cstdint>

constexpr int kAppSurfaceNone = static_cast<int>(0xFEEEDEADu);

struct AppSurfaceState {
    int id = kAppSurfaceNone;
    int rememberedWidth = -1, rememberedHeight = -1; // the size when it was last disabled
    bool enabled = true;
    bool inUse = false;   // this frame draws into it
    bool autoDraw = true; // presented in the window by the frame drawing
    bool resizePending = false;
    int resizeWidth = 0, resizeHeight = 0;
    int createdWidth = -1, createdHeight = -1;
    bool creating = false;                 // raised while Surface_Create makes it
    int askedWidth = -1, askedHeight = -1; // the game image's size the surface last followed
    float scaleX = 1, scaleY = 1;          // the ports' scale onto it, as the last views were drawn
};
extern AppSurfaceState g_AppSurface;

// Frame step: create, resize or free it; whether the frame draws into it.
void AppSurface_Prepare();
// Draws the surface into the box (x, y, w, h) of the window, fitted to its aspect when asked;
// opaque switches blending and the tests off for the copy.
void AppSurface_Present(int surface, float x, float y, float w, float h, bool keepAspect, bool opaque);
// The size of the game image (the surface's size while it exists).
int AppSurface_GetWidth();
int AppSurface_GetHeight();
void AppSurface_GetSize(int* w, int* h);
int AppSurface_GetCreatedWidth();
int AppSurface_GetCreatedHeight();
// application_surface_enable: the size is remembered before the flag changes.
void AppSurface_SetEnabled(bool enabled);
// surface_resize on the application surface: applied at the next frame's preparation.
void AppSurface_RequestResize(int width, int height);
void AppSurface_SetScale(float x, float y);
