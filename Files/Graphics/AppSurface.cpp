// The application surface's life through the frames, its size at room start, and its copy into
// the window.
#include "Files/Graphics/AppSurface.h"

#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Room/Room_Class.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"

#include <algorithm>
#include <cstdint>

AppSurfaceState g_AppSurface;

namespace {
constexpr int kFormatRGBA8 = 6;

bool SurfaceLive() {
    return g_AppSurface.id >= 0 && Surface_Exists(g_AppSurface.id);
}
} // namespace

void AppSurface_ResetState() {
    g_AppSurface = AppSurfaceState{};
}

int AppSurface_GetId() {
    return g_AppSurface.id;
}

void AppSurface_GetSize(int* w, int* h) {
    // One look-up of the surface for both: the mouse's mapping reads the size at every read.
    const int id = g_AppSurface.id;
    const SurfaceRecord* r = id >= 0 ? Surface_Find(id) : nullptr;
    if (!r) return GR_GetAppSurfaceSize(w, h);
    const bool stored = id == g_ApplicationSurface;
    *w = stored ? g_AppSurfaceWidth : r->width;
    *h = stored ? g_AppSurfaceHeight : r->height;
}
int AppSurface_GetWidth() {
    int w, h;
    AppSurface_GetSize(&w, &h);
    return w;
}
int AppSurface_GetHeight() {
    int w, h;
    AppSurface_GetSize(&w, &h);
    return h;
}
int AppSurface_GetCreatedWidth() {
    return g_AppSurface.createdWidth;
}
int AppSurface_GetCreatedHeight() {
    return g_AppSurface.createdHeight;
}

void AppSurface_SetEnabled(bool enabled) {
    // The size is remembered as the surface is disabled (while disabled the size is the window's).
    if (g_AppSurface.enabled && !enabled) {
        g_AppSurface.rememberedWidth = AppSurface_GetWidth();
        g_AppSurface.rememberedHeight = AppSurface_GetHeight();
    }
    g_AppSurface.enabled = enabled;
}

void AppSurface_RequestResize(int width, int height) {
    g_AppSurface.resizePending = true;
    g_AppSurface.resizeWidth = width;
    g_AppSurface.resizeHeight = height;
}

void AppSurface_SetScale(float x, float y) {
    g_AppSurface.scaleX = x;
    g_AppSurface.scaleY = y;
}
void AppSurface_GetScale(float* x, float* y) {
    *x = g_AppSurface.scaleX;
    *y = g_AppSurface.scaleY;
}

void AppSurface_FitRoom() {
    CRoom* room = Room_InPlay();
    if (!room) return;
    // 1. The ports' extent, or the room.
    int w = room->width, h = room->height;
    if (room->viewsEnabled) {
        // Ports may come from a saved game: their sums are taken wide so that none can wrap.
        std::int64_t wide = 8, high = 8;
        for (const CView* v : room->views) {
            if (!v || !v->visible) continue;
            wide = std::max(wide, std::int64_t(v->portX) + v->portW);
            high = std::max(high, std::int64_t(v->portY) + v->portH);
        }
        w = static_cast<int>(std::min<std::int64_t>(wide, INT32_MAX));
        h = static_cast<int>(std::min<std::int64_t>(high, INT32_MAX));
    }
    // 2. No larger than the window.
    w = std::min(w, GR_GetWindowWidth());
    h = std::min(h, GR_GetWindowHeight());
    // 3. Asked for only when it changes.
    if (w != g_AppSurface.createdWidth || h != g_AppSurface.createdHeight) GR_SetAppSurfaceSize(w, h);
}

void AppSurface_Prepare() {
    AppSurfaceState& s = g_AppSurface;
    // The size asked of the game image (room start, display resets): a new one reaches the surface.
    int w, h;
    GR_GetAppSurfaceSize(&w, &h);
    const bool asked = w != s.askedWidth || h != s.askedHeight;
    s.askedWidth = w;
    s.askedHeight = h;
    if (s.enabled) {
        // 1. Back from disabled with its last size; made when missing; a pending resize applied.
        bool fresh = false;
        if (!s.inUse && s.rememberedWidth > 0 && s.rememberedHeight > 0) {
            w = s.rememberedWidth;
            h = s.rememberedHeight;
            s.rememberedWidth = s.rememberedHeight = -1;
            fresh = true;
        }
        if (!SurfaceLive() && w > 0 && h > 0) {
            s.creating = true;
            s.id = Surface_Create(w, h, -1, kFormatRGBA8);
            s.creating = false;
            s.createdWidth = w;
            s.createdHeight = h;
        } else if (SurfaceLive() && !fresh && asked && (Surface_GetWidth(s.id) != w || Surface_GetHeight(s.id) != h)) {
            if (Surface_Resize(s.id, w, h)) {
                s.createdWidth = w;
                s.createdHeight = h;
            }
        }
        if (s.resizePending) {
            s.resizePending = false;
            if (SurfaceLive() && Surface_Resize(s.id, s.resizeWidth, s.resizeHeight)) {
                s.createdWidth = s.resizeWidth;
                s.createdHeight = s.resizeHeight;
            }
        }
    } else {
        // 2. Disabled: the game image is the window, and the surface goes.
        GR_SetAppSurfaceSizeRaw(GR_GetWindowWidth(), GR_GetWindowHeight());
        GR_GetAppSurfaceSize(&s.askedWidth, &s.askedHeight);
        if (SurfaceLive()) Surface_Free(s.id, false);
        s.id = kAppSurfaceNone;
    }
    // 3. In use when enabled and it exists; the window's letterbox follows it.
    s.inUse = s.enabled && SurfaceLive();
    g_WindowViewKeepAspect = g_GRKeepAspect;
    g_WindowViewAutoDraw = s.inUse && s.autoDraw;
}

void AppSurface_Present(int surface, float x, float y, float w, float h, bool keepAspect, bool opaque) {
    // 1. Pending drawing first; nothing without the surface's texture.
    VertexBuilder_Flush();
    if (!Surface_Exists(surface) || !GR_Texture_GetHandle(Surface_GetTexture(surface))) return;
    // 2. An opaque copy: no culling, tests, lighting, fog, blending or shader.
    CShader* shader = nullptr;
    if (opaque) {
        for (int id : {kRsCullMode, kRsZTestEnable, kRsLighting, kRsFogEnable, kRsBlendEnable, kRsAlphaTestEnable,
                       kRsStencilEnable})
            GR_D3D_ApplyRenderState(id, 0);
        shader = Shader_GetSelected();
        Shader_SetPending(nullptr);
        Shader_Apply();
    }
    // 3. The box, fitted to the surface's aspect when asked.
    const float sw = float(Surface_GetWidth(surface)), sh = float(Surface_GetHeight(surface));
    float left = x, top = y, width = w, height = h;
    if (keepAspect && sw > 0 && sh > 0) {
        const float r = w / (sw / sh);
        if (h > r) {
            height = w * sh / sw;
            top = y + (h - height) / 2;
        } else if (h < r) {
            width = h * sw / sh;
            left = x + (w - width) / 2;
        }
    }
    // 4. The copy.
    Surface_DrawStretched(surface, left, top, width, height, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    // 5. The states of before.
    if (opaque) {
        g_RenderStateManager.ApplyAll();
        Shader_SetPending(shader);
        Shader_Apply();
    }
}
