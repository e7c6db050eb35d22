// The render-target stack (nine levels of four colour targets and a depth target) and the eight
// texture stages, with the white texture for empty stages and the frame texture the window's image
// is drawn into.
#pragma once

struct NativeTexture;

struct RenderTargetLevel {
    NativeTexture* colour[4];
    NativeTexture* depth;
};

bool GR_D3D_PushTarget();
bool GR_D3D_PopTarget();
bool GR_D3D_SetTarget(int stage, NativeTexture* colour, NativeTexture* depth);
void GR_D3D_ApplyTargets();
void GR_D3D_SetTexture(int stage, NativeTexture* native);
void GR_D3D_BindStageTexture(int stage, NativeTexture* native, bool force);
void GR_D3D_ResetStageTextures();
void GR_D3D_CreateWhiteTexture();
void GR_D3D_CreateFrameTexture();
void GR_D3D_FreeScreenTextures();
void GR_D3D_RecreateScreenTextures();
void GR_D3D_ResizeFrameTexture();

NativeTexture* GR_D3D_FrameTexture();
NativeTexture* GR_D3D_WhiteTexture();
const RenderTargetLevel& GR_D3D_CurrentTargets();
int GR_D3D_TargetLevel();
NativeTexture* GR_D3D_StageTexture(int stage);
// True when the stage has a texture of its own bound on the device (not the white stand-in).
bool GR_D3D_StageHasDeviceTexture(int stage);
// The stage's texture has more than one level on the device.
bool GR_D3D_StageHasMipChain(int stage);
bool GR_D3D_IsColourTargetAnyLevel(NativeTexture* texture);
// Removes a texture from every colour and depth slot of every level and from every stage.
void GR_D3D_RemoveFromTargets(NativeTexture* texture);
// Device texture binds on stages since start (the overlay's "tswaps").
extern long long g_TextureSwaps;
