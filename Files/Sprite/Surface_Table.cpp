// The surface table (128 buckets keyed by id & 127) and the render-target stack: each stage-0
// level saves the viewport, the view and its matrices and the five current targets, and pushes a
// native target level only when it changes a target.
#include "Files/Sprite/Surface_Table.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Vector_Cache.h"

#include <cstring>

std::int32_t g_ApplicationSurface = kNoApplicationSurface;
std::int32_t g_AppSurfaceWidth = -1, g_AppSurfaceHeight = -1;
std::int32_t g_AppSurfaceRequestWidth = 0, g_AppSurfaceRequestHeight = 0;
bool g_AppSurfaceResizePending = false;
bool g_SurfaceDepthEnabled = true;

namespace {
struct Node {
    Node* next;
    SurfaceRecord record;
};
constexpr int kBuckets = 128;
Node* s_buckets[kBuckets] = {};
std::int32_t s_nextId = 0;

struct Level {
    int viewport[4];
    ViewRegion view;
    float view16[16], projection16[16];
    int cameraId; // the camera active at the push, -1 for none, -2 once that camera is destroyed
    bool cullingOff; // the gpu_set_sprite_cull setting
    int targets[5]; // stages 0..3, depth
};
constexpr int kMaxLevels = 17;
Level s_levels[kMaxLevels];
int s_levelCount = 0;
int s_targets[5] = {-1, -1, -1, -1, -1}; // stages 0..3, depth

Node*& Bucket(int id) {
    return s_buckets[static_cast<std::uint32_t>(id) & (kBuckets - 1)];
}

void Remove(int id) {
    for (Node** p = &Bucket(id); *p; p = &(*p)->next)
        if ((*p)->record.id == id) {
            Node* dead = *p;
            *p = dead->next;
            delete dead;
            return;
        }
}

NativeTexture* Native(int texture) {
    return texture >= 0 ? GR_Texture_GetHandle(texture) : nullptr;
}

void SetAppSize(int id, int w, int h) {
    if (id == g_ApplicationSurface) g_AppSurfaceWidth = w, g_AppSurfaceHeight = h;
}
} // namespace

bool Surface_IsFormatValid(int format) {
    return format == kSurfaceRGBA8 || (format >= kSurfaceR16F && format <= kSurfaceRGBA32F);
}

SurfaceRecord* Surface_Find(int id) {
    for (Node* n = Bucket(id); n; n = n->next)
        if (n->record.id == id) return &n->record;
    return nullptr;
}

int Surface_IdLimit() {
    return s_nextId;
}

bool Surface_Exists(int id) {
    return Surface_Find(id) != nullptr;
}

int Surface_Create(int width, int height, int id, int format) {
    // 1. A new record, or the existing one to rebuild; from the first surface on, buffers can
    // read and write surfaces.
    static bool s_buffersHooked = false;
    if (!s_buffersHooked) {
        Surface_InstallBufferHooks();
        s_buffersHooked = true;
    }
    SurfaceRecord* r = nullptr;
    if (id == -1) {
        while (Surface_Exists(s_nextId)) ++s_nextId;
        id = s_nextId++;
        Node* n = new Node{Bucket(id), SurfaceRecord()};
        n->record.id = id;
        Bucket(id) = n;
        r = &n->record;
    } else {
        r = Surface_Find(id);
        if (!r) return -1;
    }
    // 2. The colour texture, then the depth texture; a failure leaves no half-made surface.
    const int colour = GR_Texture_CreateSurface(width, height, true, format);
    if (colour < 0) {
        SetAppSize(id, 1, 1);
        Remove(id);
        return -1;
    }
    int depth = -1;
    if (g_SurfaceDepthEnabled) {
        // A depth texture, not a render target: only then is it bound as the target's depth buffer.
        depth = GR_Texture_CreateSurface(width, height, false, kSurfaceDepth);
        if (depth < 0) {
            SetAppSize(id, 1, 1);
            GR_Texture_Free(colour);
            Remove(id);
            return -1;
        }
    }
    r->texture = colour;
    r->depthTexture = depth;
    r->width = width;
    r->height = height;
    SetAppSize(id, width, height);
    return id;
}

SurfaceRecord* Surface_ReleaseTextures(int id) {
    SurfaceRecord* r = Surface_Find(id);
    if (!r) return nullptr;
    bool current = s_targets[4] == id && id >= 0;
    for (int s = 0; s < 4; ++s) current = current || s_targets[s] == id;
    if (current) Surface_ResetTarget();
    if (r->texture >= 0) GR_Texture_Free(r->texture);
    if (r->depthTexture >= 0) GR_Texture_Free(r->depthTexture);
    r->texture = r->depthTexture = -1;
    return r;
}

void Surface_Free(int id, bool force) {
    if (!force && id == g_ApplicationSurface) return;
    VertexBuilder_Flush();
    Surface_ReleaseTextures(id);
    Remove(id);
    if (id == g_ApplicationSurface) g_ApplicationSurface = kNoApplicationSurface;
}

bool Surface_Resize(int id, int width, int height) {
    if (Surface_IsTargetInUse(id)) {
        Error_Report("Surface in use via surface_set_target(). It can not be resized until it has been removed from "
                     "the surface stack.");
        return false;
    }
    const int format = Surface_GetFormat(id);
    VertexBuilder_Flush();
    SurfaceRecord* r = Surface_ReleaseTextures(id);
    if (!r) return false;
    r->texture = -1;
    r->width = r->height = 0;
    SetAppSize(id, 1, 1);
    return Surface_Create(width, height, id, format ? format : kSurfaceRGBA8) == id;
}

int Surface_GetWidth(int id) {
    if (id == g_ApplicationSurface) return g_AppSurfaceWidth;
    const SurfaceRecord* r = Surface_Find(id);
    return r ? r->width : -1;
}

int Surface_GetHeight(int id) {
    if (id == g_ApplicationSurface) return g_AppSurfaceHeight;
    const SurfaceRecord* r = Surface_Find(id);
    return r ? r->height : -1;
}

int Surface_GetTexture(int id) {
    const SurfaceRecord* r = Surface_Find(id);
    return r ? r->texture : -1;
}

int Surface_GetDepthTexture(int id) {
    const SurfaceRecord* r = Surface_Find(id);
    return r ? r->depthTexture : -1;
}

int Surface_GetFormat(int id) {
    const SurfaceRecord* r = Surface_Find(id);
    const NativeTexture* n = r ? Native(r->texture) : nullptr;
    return n ? n->format : 0;
}

bool Surface_HasDepth(int id) {
    const SurfaceRecord* r = Surface_Find(id);
    return r && r->depthTexture != -1;
}

bool Surface_IsTargetInUse(int id) {
    for (int s = 0; s < 4; ++s)
        if (s_targets[s] == id) return true;
    if (id >= 0 && s_targets[4] == id) return true;
    for (int l = 0; l < s_levelCount; ++l)
        for (int t : s_levels[l].targets)
            if (t == id) return true;
    return false;
}

std::int64_t g_SurfaceTargetsSet = 0;

bool Surface_SetTargetStage(int stage, int id, int depthId) {
    // 1. The stage.
    if (stage == 0 && depthId == -1) depthId = id;
    if (stage < 0 || stage > 3) {
        g_OutputConsole->Output("surface_set_target failing as stage not valid %d %d\n", stage, s_levelCount);
        return false;
    }
    const bool changed = id != s_targets[stage] || (stage == 0 && depthId != s_targets[4]);
    if (changed) {
        if (!GR_DeviceExists()) {
            g_OutputConsole->Output("surface_set_target failing as graphics are not valid %d\n", s_levelCount);
            return false;
        }
        VertexBuilder_Flush();
    }
    // 2. The surfaces and their textures.
    const SurfaceRecord* r = Surface_Find(id);
    if (!r) {
        Error_Report("Trying to set a surface target that does not exist.");
        return false;
    }
    NativeTexture* depth = nullptr;
    if (depthId != -1) {
        const SurfaceRecord* d = Surface_Find(depthId);
        if (!d) {
            Error_Report("Trying to use a depth buffer of a surface target that does not exist.");
            return false;
        }
        depth = Native(d->depthTexture);
    }
    NativeTexture* colour = Native(r->texture);
    if (!colour) {
        g_OutputConsole->Output("surface_set_target failing as texture is NULL\n");
        return false;
    }
    if (s_levelCount >= kMaxLevels) {
        Error_Report("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    // 3. Stages 1..3 push no level; the enclosing stage-0 level restores them.
    if (stage > 0) {
        if (!changed) return true;
        s_targets[stage] = id;
        const bool bound = GR_D3D_SetTarget(stage, colour, nullptr);
        if (colour->flags & kNtFresh) {
            GR_D3D_Clear(0, 1.0f, 0, 1u | 8u | (0x1000000u << stage));
            colour->flags &= ~kNtFresh;
        }
        return bound;
    }
    // 4. Stage 0 saves a level: viewport, view and matrices, the gpu_set_sprite_cull setting and the targets.
    Level& level = s_levels[s_levelCount];
    GR_GetViewport(&level.viewport[0], &level.viewport[1], &level.viewport[2], &level.viewport[3]);
    if (const CCamera* camera = g_CameraManager.GetActive()) {
        level.view = ViewRegion{camera->x, camera->y, camera->width, camera->height, camera->angle};
        std::memcpy(level.view16, camera->view, sizeof level.view16);
        std::memcpy(level.projection16, camera->projection, sizeof level.projection16);
        level.cameraId = camera->id;
    } else {
        // No camera: the current view and matrices, so that the pop can put them back as they were.
        level.view = GR_GetViewRegion();
        Matrix_Get(kMatrixView, level.view16);
        Matrix_Get(kMatrixProjection, level.projection16);
        level.cameraId = -1;
    }
    level.cullingOff = Sprite_GetCullingOff();
    for (int k = 0; k < 5; ++k) level.targets[k] = s_targets[k];
    ++s_levelCount;
    if (!changed) return true;
    // 5. The native level; a refused push leaves a level that the matching reset pops harmlessly.
    if (!GR_D3D_PushTarget()) {
        Error_Report("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!GR_D3D_SetTarget(0, colour, depth)) {
        g_OutputConsole->Output("surface_set_target failing as SetRenderTarget failed %d\n", s_levelCount);
        return false;
    }
    // 6. Drawing coordinates become surface pixels, through the current view's camera (else the
    // default camera), which also culls to the surface.
    GR_SetViewport(0, 0, r->width, r->height);
    View_ApplyCamera(0, 0, float(r->width), float(r->height), 0);
    // 7. What is fresh is cleared: colour to transparent black, depth to 1.
    unsigned flags = 0;
    if (colour->flags & kNtFresh) flags |= 1;
    if (depth && (depth->flags & kNtFresh)) flags |= 6;
    if (flags) {
        GR_D3D_Clear(0, 1.0f, 0, flags | 8u | 0x1000000u);
        colour->flags &= ~kNtFresh;
        if (depth) depth->flags &= ~kNtFresh;
    }
    s_targets[0] = id;
    s_targets[4] = depthId;
    return true;
}

bool Surface_SetTarget(int id, int depthId) {
    return Surface_SetTargetStage(0, id, depthId == -1 ? id : depthId);
}

bool Surface_ResetTarget() {
    // 1. Something to pop.
    if (s_levelCount <= 0) {
        Error_Report("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const Level& level = s_levels[s_levelCount - 1];
    bool changed = false;
    for (int k = 0; k < 5; ++k) changed = changed || level.targets[k] != s_targets[k];
    if (changed) {
        if (!GR_DeviceExists()) {
            g_OutputConsole->Output("surface_reset_target failing as graphics not valid %d\n", s_levelCount);
            return false;
        }
        VertexBuilder_Flush();
        if (!GR_D3D_PopTarget()) {
            g_OutputConsole->Output("surface_reset_target failing as RestoreRenderTarget fails %d\n", s_levelCount);
            return false;
        }
    }
    // 2. The targets and the gpu_set_sprite_cull setting; with a change, the viewport and the view as saved.
    --s_levelCount;
    for (int k = 0; k < 5; ++k) s_targets[k] = level.targets[k];
    Sprite_SetCullingOff(level.cullingOff);
    // 3. The last level popped while the GUI draws: the whole target in the GUI's own space.
    if (g_DrawingGui && s_levelCount == 0) {
        View_ResetToTarget();
        return true;
    }
    if (!changed) return true;
    // 4. The viewport, then the camera that was active at the push with its own matrices; the
    // default camera (whose region the push changed), a camera destroyed since or none at all
    // take the saved view region instead.
    GR_SetViewport(level.viewport[0], level.viewport[1], level.viewport[2], level.viewport[3]);
    auto giveMatrices = [&level](CCamera* camera) {
        camera->SetMatrices(level.view16, level.projection16);
        camera->Apply();
    };
    if (CCamera* saved = level.cameraId >= 0 ? g_CameraManager.GetCamera(level.cameraId) : nullptr) {
        g_CameraManager.SetActive(saved->id);
        giveMatrices(saved);
        if (saved->id != View_DefaultCamera()) return true;
    }
    if (CCamera* active = g_CameraManager.GetActive()) {
        Camera_ApplyToRegion(level.view.x, level.view.y, level.view.w, level.view.h, level.view.angle, active);
        // Matrices saved from a camera go back to one; without a camera the region is all there was.
        if (level.cameraId != -1) giveMatrices(active);
    } else {
        GR_SetupView(level.view.x, level.view.y, level.view.w, level.view.h, level.view.angle);
        Matrix_Set(kMatrixView, level.view16);
        Matrix_Set(kMatrixProjection, level.projection16);
    }
    return true;
}

void Surface_ForgetCamera(int cameraId) {
    for (int k = 0; k < s_levelCount; ++k)
        if (s_levels[k].cameraId == cameraId) s_levels[k].cameraId = -2;
}

int Surface_GetCurrentTarget() {
    return s_targets[0];
}

int Surface_GetTargetDepth() {
    return s_targets[4];
}

int Surface_GetTargetStage(int stage) {
    return stage >= 0 && stage <= 3 ? s_targets[stage] : -1;
}

int Surface_StackLevel() {
    return s_levelCount;
}

void Surface_ReleaseAll() {
    // Device loss, reset and shutdown come through here: the vector cache's buffers go with the
    // surfaces.
    VectorCache_ReleaseAll();
    for (int b = 0; b < kBuckets; ++b)
        for (Node* n = s_buckets[b]; n; n = n->next) Surface_ReleaseTextures(n->record.id);
    for (Node*& head : s_buckets)
        while (head) {
            Node* dead = head;
            head = head->next;
            delete dead;
        }
    g_ApplicationSurface = kNoApplicationSurface;
}
