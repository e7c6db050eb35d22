// Views as the frame draws them: cameras applied to room regions (with a small cache of 2D
// cameras, since UI layers and views apply the same regions again and again), the views' update
// before they are drawn, the ports' scale onto the application surface, and the GUI transform
// that maps GUI coordinates onto the drawn game rectangle.
#include "Files/Room/Layer_Draw.h"

#include "Files/Graphics/AppSurface.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GuiSettings g_GuiSettings;
float g_GuiInverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
std::int64_t g_CameraRegionCacheHits = 0;

namespace {
float s_portScaleX = 1, s_portScaleY = 1;
LayerRect s_cull;

constexpr float kRegionTolerance = 0.0001f;
constexpr int kRegionCacheSize = 16;
struct RegionCacheEntry {
    CCamera camera;
    std::int64_t stamp = -1; // -1: empty
};
RegionCacheEntry s_regionCache[kRegionCacheSize];

bool Near(float a, float b) {
    return std::fabs(a - b) <= kRegionTolerance;
}

// The culling rectangle of a region: its bounding box when it is turned.
void CullFromRegion(float x, float y, float w, float h, float angle) {
    if (std::fabs(angle) < 0.001f) {
        Layer_SetCullRect({x, y, x + w, y + h});
        return;
    }
    const float a = angle * 0.017453292f;
    const float s = std::fabs(std::sin(a)), c = std::fabs(std::cos(a));
    const float W = c * w + s * h, H = s * w + c * h;
    Layer_SetCullRect({x + (w - W) / 2, y + (h - H) / 2, x + (w + W) / 2, y + (h + H) / 2});
}

std::int64_t FrameStamp() {
    return static_cast<std::int64_t>(VertexBuilder_FrameNumber());
}
} // namespace

const LayerRect& Layer_CullRect() {
    return s_cull;
}
void Layer_SetCullRect(const LayerRect& rect) {
    s_cull = rect;
}

int View_CurrentIndex() {
    return g_ViewCurrent;
}
void View_SetCurrentIndex(int index) {
    g_ViewCurrent = index;
}

void View_GetPortScale(float* sx, float* sy) {
    *sx = s_portScaleX;
    *sy = s_portScaleY;
}
void View_SetPortScale(float sx, float sy) {
    s_portScaleX = sx;
    s_portScaleY = sy;
}
void View_ResetPortScale() {
    s_portScaleX = s_portScaleY = 1;
}

void CameraRegionCache_Clear() {
    for (auto& e : s_regionCache) e.stamp = -1;
}

void Camera_ApplyToRegion(float x, float y, float w, float h, float angle, CCamera* camera) {
    if (!camera) return;
    // 1. A camera with a perspective or off-axis projection looks at the region from before it.
    if (!camera->plain2D) {
        const float a = -angle * 0.017453292f;
        const float eye[3] = {x + w / 2, y + h / 2, -w};
        const float target[3] = {x + w / 2, y + h / 2, 0};
        const float up[3] = {std::sin(a), std::cos(a), 0};
        float view[16], projection[16];
        Matrix_BuildLookAt(view, eye, target, up);
        Matrix_BuildPerspective(projection, 1.0f, w != 0 ? -(h / w) : -1.0f, 1.0f, 32000.0f);
        camera->SetViewMatrix(view);
        camera->SetProjMatrix(projection);
        camera->Apply();
        GR_SetClipRect(x, y, w, h, angle);
        CullFromRegion(x, y, w, h, angle);
        return;
    }
    // 2. A 2D camera: the cached copy of the same region, else built and cached.
    const std::int64_t stamp = FrameStamp();
    for (auto& e : s_regionCache) {
        if (e.stamp < 0) continue;
        const CCamera& c = e.camera;
        if (Near(c.height, h) && Near(c.width, w) && Near(c.x, x) && Near(c.y, y) && Near(c.angle, angle)) {
            e.stamp = stamp;
            ++g_CameraRegionCacheHits;
            camera->CopyFrom(c);
            camera->Apply();
            CullFromRegion(x, y, w, h, angle);
            return;
        }
    }
    camera->x = x;
    camera->y = y;
    camera->width = w;
    camera->height = h;
    camera->angle = angle;
    camera->BuildOrthoView(x + w / 2, y + h / 2);
    camera->Apply();
    CullFromRegion(x, y, w, h, angle);
    RegionCacheEntry* slot = nullptr;
    for (auto& e : s_regionCache)
        if (e.stamp < 0) {
            slot = &e;
            break;
        }
    if (!slot) {
        slot = &s_regionCache[0];
        for (auto& e : s_regionCache)
            if (e.stamp < slot->stamp) slot = &e;
    }
    slot->camera.CopyFrom(*camera);
    slot->stamp = stamp;
}

int View_DefaultCamera() {
    return g_CameraManager.GetCamera(g_DefaultCameraId) ? g_DefaultCameraId : g_CameraManager.GetDefault()->id;
}

int View_ApplyCamera(float x, float y, float w, float h, float angle) {
    const CCamera* active = g_CameraManager.GetActive();
    const int before = active ? active->id : -1;
    const int id = View_DefaultCamera();
    Camera_ApplyToRegion(x, y, w, h, angle, g_CameraManager.GetCamera(id));
    g_CameraManager.SetActive(id);
    return before;
}

void Views_Update() {
    CRoom* room = Room_InPlay();
    // 1. Nothing without a room; no window views without views.
    if (!room) return;
    if (!room->viewsEnabled) {
        for (int v = 0; v < 8; ++v) WindowView_Clear(v);
        return;
    }
    // 2. The cameras of the visible views follow their targets or run their scripts.
    for (int v = 0; v < 8; ++v) {
        const CView* view = room->views[v];
        if (!view || !view->visible || view->cameraId == -1) continue;
        View_SetCurrentIndex(v);
        if (CCamera* c = g_CameraManager.GetCamera(view->cameraId)) c->Update();
    }
    View_SetCurrentIndex(0);
    // 3. The window's view table, and the box of the visible ports.
    float left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int v = 0; v < 8; ++v) {
        WindowView_Clear(v);
        const CView* view = room->views[v];
        if (!view || !view->visible) continue;
        WindowView_Set(v, float(view->portX), float(view->portY), float(view->portW), float(view->portH), view->viewX,
                       view->viewY, view->viewW, view->viewH, view->angle, view->surfaceId, view->cameraId);
        left = std::min(left, float(view->portX));
        top = std::min(top, float(view->portY));
        right = std::max(right, float(view->portX + view->portW));
        bottom = std::max(bottom, float(view->portY + view->portH));
    }
    // 4. The ports' scale onto the application surface.
    if (right > left && bottom > top) {
        View_SetPortScale(float(AppSurface_GetWidth()) / (right - left),
                          float(AppSurface_GetHeight()) / (bottom - top));
        AppSurface_SetScale(s_portScaleX, s_portScaleY);
    }
}

void GUI_ComputeTransform(GuiTransform* out) {
    // 1. Identity.
    Matrix_Identity(out->view);
    Matrix_Identity(out->inverse);
    const float W = float(GR_GetWindowWidth()), H = float(GR_GetWindowHeight());
    // 2. The GUI's size: set, else the game image's.
    const bool hasSurface = g_AppSurface.inUse;
    float guiW = g_GuiSettings.width, guiH = g_GuiSettings.height;
    if (guiW <= 0) guiW = hasSurface ? float(AppSurface_GetWidth()) : W;
    if (guiH <= 0) guiH = hasSurface ? float(AppSurface_GetHeight()) : H;
    // 3. The drawn game rectangle.
    int l, t, r, b;
    Window_GetAppSurfaceRect(&l, &t, &r, &b);
    const float rw = float(r - l), rh = float(b - t);
    // 4. Scales and offsets.
    float sx, sy, ox, oy;
    if (g_GuiSettings.maximise) {
        sx = g_GuiSettings.maxScaleX;
        sy = g_GuiSettings.maxScaleY;
        ox = -std::floor(W / 2);
        oy = -std::floor(H / 2);
        if (g_GuiSettings.offsetX != 2147483648.0) ox += float(g_GuiSettings.offsetX);
        if (g_GuiSettings.offsetY != 2147483648.0) oy += float(g_GuiSettings.offsetY);
    } else {
        sx = guiW > 0 ? rw / guiW : 1;
        sy = guiH > 0 ? rh / guiH : 1;
        // The rectangle is centred in the window, so the centred projection puts GUI (0, 0) on
        // its corner.
        ox = -(rw / 2);
        oy = -(rh / 2);
    }
    if (sx == 0) sx = 1;
    if (sy == 0) sy = 1;
    // 5. The view matrix and its inverse.
    out->view[0] = sx;
    out->view[5] = sy;
    out->view[12] = ox;
    out->view[13] = oy;
    out->view[14] = 16000;
    out->inverse[0] = 1 / sx;
    out->inverse[5] = 1 / sy;
    out->inverse[12] = -(W / 2 + ox) / sx;
    out->inverse[13] = -(H / 2 + oy) / sy;
    out->inverse[14] = -1;
    out->scaleX = sx;
    out->scaleY = sy;
    out->offsetX = ox;
    out->offsetY = oy;
}

void GUI_GetRect(LayerRect* out) {
    GuiTransform t;
    GUI_ComputeTransform(&t);
    const float W = float(GR_GetWindowWidth()), H = float(GR_GetWindowHeight());
    out->left = std::trunc(std::floor((-W / 2 - t.offsetX) / t.scaleX));
    out->top = std::trunc(std::floor((-H / 2 - t.offsetY) / t.scaleY));
    out->right = std::trunc(std::ceil((W / 2 - t.offsetX) / t.scaleX));
    out->bottom = std::trunc(std::ceil((H / 2 - t.offsetY) / t.scaleY));
}

void GUI_ApplySize() {
    GuiTransform t;
    GUI_ComputeTransform(&t);
    std::memcpy(g_GuiInverse, t.inverse, sizeof g_GuiInverse);
    // The one window-to-GUI matrix: the GUI mouse events, the virtual keys, the gestures and
    // device_mouse_x_to_gui map window positions by it.
    Input_SetWindowToGuiMatrix(g_GuiInverse);
    Matrix_Set(kMatrixView, t.view);
    LayerRect r;
    GUI_GetRect(&r);
    Layer_SetCullRect(r);
}

void View_ResetToTarget() {
    const int W = GR_GetWindowWidth(), H = GR_GetWindowHeight();
    GR_SetViewport(0, 0, W, H);
    float projection[16];
    Matrix_BuildOrtho(projection, float(W), -float(H), 1.0f, 32000.0f);
    Matrix_Set(kMatrixProjection, projection);
    GUI_ApplySize();
}
