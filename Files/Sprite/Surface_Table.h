// Surfaces: off-screen drawing targets (a colour texture of a format and an optional depth texture)
// in a table keyed by ids that are never given out twice, and the render-target stack that
// redirects drawing into them level by level.
#pragma once

#include <cstdint>

struct SurfaceRecord {
    std::int32_t id = -1;
    std::int32_t texture = -1;      // -1 while the surface is being rebuilt
    std::int32_t depthTexture = -1; // -1: no depth texture
    std::int32_t width = 0, height = 0;
};

constexpr std::uint32_t kRefTypeSurface = 0x8000004;
constexpr std::int32_t kNoApplicationSurface = static_cast<std::int32_t>(0xFEEEDEADu);

// The application surface the room is drawn into (kept by the layer drawer), its stored size, and
// a size asked for by surface_resize that the drawer applies at its next frame.
extern std::int32_t g_ApplicationSurface;
extern std::int32_t g_AppSurfaceWidth, g_AppSurfaceHeight;
extern std::int32_t g_AppSurfaceRequestWidth, g_AppSurfaceRequestHeight;
extern bool g_AppSurfaceResizePending;
// While on, every surface created or rebuilt gets a depth texture.
extern bool g_SurfaceDepthEnabled;

// Creates a surface (id -1) or rebuilds the textures of an existing one; the id, or -1.
int Surface_Create(int width, int height, int id, int format);
// The application surface is freed only when forced.
void Surface_Free(int id, bool force);
bool Surface_Resize(int id, int width, int height);
bool Surface_Exists(int id);
// Every id handed out so far is below this.
int Surface_IdLimit();
SurfaceRecord* Surface_Find(int id);
int Surface_GetWidth(int id);
int Surface_GetHeight(int id);
int Surface_GetTexture(int id);
int Surface_GetDepthTexture(int id);
int Surface_GetFormat(int id);
bool Surface_HasDepth(int id);
// 6 and 9..15.
bool Surface_IsFormatValid(int format);

// Makes a surface the target of a stage (0..3); stage 0 pushes a level. True on success.
bool Surface_SetTargetStage(int stage, int id, int depthId);
// The times the scripts made a surface a target (surface_set_target, _ext) or copied into one
// (surface_copy, surface_copy_part) since the start: a surface drawn again. An idle program adds
// nothing to it (tests and benchmarks).
extern std::int64_t g_SurfaceTargetsSet;
// The application's entry: stage 0, depth -1 meaning the surface's own depth.
bool Surface_SetTarget(int id, int depthId);
bool Surface_ResetTarget();
// A camera is being destroyed: levels that saved it as the active camera fall back to their view
// region when popped.
void Surface_ForgetCamera(int cameraId);
int Surface_GetCurrentTarget();
int Surface_GetTargetDepth();
int Surface_GetTargetStage(int stage);
int Surface_StackLevel();
bool Surface_IsTargetInUse(int id);
// Pops a level when the surface is a current target, then frees its textures; the record or null.
SurfaceRecord* Surface_ReleaseTextures(int id);
// Device loss, reset and shutdown: every surface goes, old ids stay dead.
void Surface_ReleaseAll();
// Fills the buffer area's surface hooks (size, read-back, upload); the first surface made does it.
void Surface_InstallBufferHooks();
