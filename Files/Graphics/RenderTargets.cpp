/*
 * Tracks which textures are drawn into and which are sampled, and keeps the device in step with
 * both. Target changes go into the current level of a stack and reach the device through
 * GR_D3D_ApplyTargets; stage changes go through GR_D3D_BindStageTexture, which puts the white
 * texture on an empty stage. The two paths check each other so that a texture is not sampled while
 * it is a target. Target changes flush queued vertices first, because those belong to the old
 * targets.
 */
#include "Files/Graphics/RenderTargets.h"

#include "Files/Debug/DebugOverlay.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Graphics_API/OpenGL/GL_Texture.h"

#include <algorithm>
#include <cstring>

long long g_TextureSwaps = 0;

namespace {
// Level 0 is the base, so nine entries allow eight pushes.
RenderTargetLevel s_rtLevels[9] = {};
int s_rtLevel = 0;
// What the device has on each stage, with null meaning the white texture. It can differ from the
// manager's stageTextures, which holds what was asked for.
NativeTexture* s_rtStages[8] = {};
NativeTexture* s_rtWhite = nullptr;
NativeTexture* s_rtFrame = nullptr;

// Device objects count only for the device generation they were made in. After a change of
// generation the old ones are released and the texture is set up again.
void MakeReady(NativeTexture* t) {
    if (!t->device || t->device->generation != GR_DeviceGeneration()) {
        GR_D3D_ReleaseTextureObjects(t);
        SetupD3DTexture(t, -1, nullptr, 0, 0);
    }
}

void BindWhite(int stage) {
    if (s_rtWhite) {
        MakeReady(s_rtWhite);
        GR_D3D_ResolveTexture(s_rtWhite);
        GLTexture_BindStage(stage, s_rtWhite->device);
    } else {
        GLTexture_BindStage(stage, nullptr);
    }
    ++g_TextureSwaps;
}
} // namespace

NativeTexture* GR_D3D_FrameTexture() {
    return s_rtFrame;
}
NativeTexture* GR_D3D_WhiteTexture() {
    return s_rtWhite;
}
const RenderTargetLevel& GR_D3D_CurrentTargets() {
    return s_rtLevels[s_rtLevel];
}
int GR_D3D_TargetLevel() {
    return s_rtLevel;
}
NativeTexture* GR_D3D_StageTexture(int stage) {
    return (stage >= 0 && stage < 8) ? s_rtStages[stage] : nullptr;
}
bool GR_D3D_StageHasDeviceTexture(int stage) {
    return stage >= 0 && stage < 8 && s_rtStages[stage] != nullptr;
}

bool GR_D3D_StageHasMipChain(int stage) {
    const NativeTexture* t = GR_D3D_StageTexture(stage);
    return t && t->device && t->device->levels > 1;
}

// The new level starts as a copy of the current one, so the device needs no call. After a false
// answer nothing was pushed, and a matching pop would drop a level too many.
bool GR_D3D_PushTarget() {
    if (s_rtLevel >= 8) return false;
    s_rtLevels[s_rtLevel + 1] = s_rtLevels[s_rtLevel];
    ++s_rtLevel;
    return true;
}

// At level 0 it stays there and applies the same targets again.
bool GR_D3D_PopTarget() {
    VertexBuilder_Flush();
    if (s_rtLevel > 0) --s_rtLevel;
    GR_D3D_ApplyTargets();
    return true;
}

bool GR_D3D_SetTarget(int stage, NativeTexture* colour, NativeTexture* depth) {
    VertexBuilder_Flush();
    if (stage < 0 || stage > 3) return false;
    s_rtLevels[s_rtLevel].colour[stage] = colour;
    // Without a depth texture the colour texture fills the depth slot too. Stages 1 to 3 ignore
    // the depth argument.
    if (stage == 0) s_rtLevels[s_rtLevel].depth = depth ? depth : colour;
    GR_D3D_ApplyTargets();
    return true;
}

void GR_D3D_ApplyTargets() {
    if (!GR_DeviceExists()) return;
    RenderTargetLevel& level = s_rtLevels[s_rtLevel];
    for (NativeTexture* t : level.colour) {
        if (!t) continue;
        MakeReady(t);
        if (t->device && (t->device->flags & 2)) t->device->flags |= 1; // the twin is drawn into
        // Sampling a texture that is being drawn into is undefined in OpenGL, so white replaces it
        // on the stages. The manager's record of the stage is not changed by this.
        for (int stage = 0; stage < 8; ++stage)
            if (s_rtStages[stage] == t) GR_D3D_BindStageTexture(stage, nullptr, true);
    }
    // A colour texture standing in the depth slot lacks this flag; the loop above has readied it
    // as a colour target.
    if (level.depth && (level.depth->flags & kNtDepth)) MakeReady(level.depth);
    GLTexture_BindTargets(level.colour, level.depth);
}

void GR_D3D_SetTexture(int stage, NativeTexture* native) {
    // Recorded first and regardless of the outcome: the bind below may refuse the texture, and the
    // manager still remembers the request.
    g_RenderStateManager.SetTexture(stage, native);
    GR_D3D_BindStageTexture(stage, native, false);
}

void GR_D3D_BindStageTexture(int stage, NativeTexture* native, bool force) {
    if (stage < 0 || stage > 7) return;
    if (!force) {
        if (native == s_rtStages[stage]) return;
        // The conflict test applies to pushed levels only. A refused texture leaves the stage with
        // what it had.
        if (native && s_rtLevel > 0) {
            const RenderTargetLevel& level = s_rtLevels[s_rtLevel];
            if (native == level.depth) {
                g_DebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (NativeTexture* c : level.colour)
                if (c == native) {
                    g_DebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
        }
    }
    // Leaves s_rtStages untouched without a device, so a later bind of the same texture is not
    // mistaken for a repeat.
    if (!GR_DeviceExists()) return;
    if (!native) {
        s_rtStages[stage] = nullptr;
        BindWhite(stage);
        return;
    }
    const bool wasEmpty = s_rtStages[stage] == nullptr;
    s_rtStages[stage] = native;
    if (wasEmpty) g_RenderStateManager.MarkStageSamplersDirty(stage);
    GR_D3D_EnsureTexture(native, true, int(g_RenderStateManager.GetAppliedSamplerState(stage, kSsMipEnable)), nullptr,
                         0, 0);
    // No device object came out of the call above, so the stage is recorded as empty and gets
    // white.
    if (!native->device) {
        s_rtStages[stage] = nullptr;
        BindWhite(stage);
        return;
    }
    GLTexture_BindStage(stage, native->device);
    ++g_TextureSwaps;
    DebugOverlay_Count(kDebugOverlayTextureSwaps);
    // The sampler follows whether the texture has levels to filter between.
    if (g_DeviceSamplerMips[stage] != (native->device->levels > 1))
        g_DeviceStateBlock.dirty |= kDsSamplerStage0 << stage;
}

void GR_D3D_ResetStageTextures() {
    if (!GR_DeviceExists()) return;
    for (int stage = 0; stage < 8; ++stage) {
        s_rtStages[stage] = nullptr;
        BindWhite(stage);
    }
}

void GR_D3D_CreateWhiteTexture() {
    s_rtWhite = GR_D3D_NewTexture(16, 16, 1, 0, kSurfaceRGBA8);
    std::uint8_t bytes[1024];
    std::memset(bytes, 0xFF, sizeof bytes);
    // 16 x 16 pixels of 4 bytes are the 1024 bytes, all 0xFF, which is opaque white.
    Graphics::CopySurface(s_rtWhite, 16, 16, bytes, sizeof bytes, kSurfaceRGBA8);
}

void GR_D3D_CreateFrameTexture() {
    // A window side of 0 becomes 1, so the texture has at least one pixel.
    const int w = std::max(1, g_GRWindowWidth), h = std::max(1, g_GRWindowHeight);
    s_rtFrame = GR_D3D_NewTexture(w, h, 1, 0x46, kSurfaceRGBA8);
    s_rtFrame->flags |= kNtWindowOrder; // copied to the window every frame
    SetupD3DTexture(s_rtFrame, -1, nullptr, 0, 0);
    GR_D3D_ResolveTexture(s_rtFrame);
}

void GR_D3D_FreeScreenTextures() {
    // The frame texture is freed while it is still known as such: it may be a target of level 0.
    if (s_rtFrame) GR_D3D_FreeTexture(s_rtFrame);
    s_rtFrame = nullptr;
    if (s_rtWhite) GR_D3D_FreeTexture(s_rtWhite);
    s_rtWhite = nullptr;
}

void GR_D3D_RecreateScreenTextures() {
    // The create functions overwrite the two pointers without freeing, so the old textures have to
    // go first.
    GR_D3D_FreeScreenTextures();
    GR_D3D_CreateWhiteTexture();
    GR_D3D_CreateFrameTexture();
}

// Replaces the frame texture with a new object, so a pointer fetched earlier through
// GR_D3D_FrameTexture is no longer valid.
void GR_D3D_ResizeFrameTexture() {
    if (s_rtFrame) GR_D3D_FreeTexture(s_rtFrame);
    s_rtFrame = nullptr;
    GR_D3D_CreateFrameTexture();
}

// Checks level 0 up to the current one; depth slots are not looked at.
bool GR_D3D_IsColourTargetAnyLevel(NativeTexture* t) {
    for (int l = 0; l <= s_rtLevel; ++l)
        for (NativeTexture* c : s_rtLevels[l].colour)
            if (c == t) return true;
    return false;
}

void GR_D3D_RemoveFromTargets(NativeTexture* t) {
    if (!t) return;
    // Covers the levels above the current one as well, because a pop leaves their old pointers in
    // place.
    for (RenderTargetLevel& level : s_rtLevels) {
        for (NativeTexture*& c : level.colour)
            if (c == t) c = nullptr;
        if (level.depth == t) level.depth = nullptr;
    }
    for (int stage = 0; stage < 8; ++stage)
        if (s_rtStages[stage] == t) {
            g_RenderStateManager.SetTexture(stage, nullptr);
            GR_D3D_BindStageTexture(stage, nullptr, false);
        }
}
