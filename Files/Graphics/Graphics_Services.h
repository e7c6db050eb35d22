// Services of the graphics back end that the runner shell and the script runtime call.
#pragma once

#include <cstdint>

class CRoom;

bool GR_D3D_Init(void* window, int width, int height, std::uint32_t optionFlags);
bool GR_BeginFrameProfiled();
bool GR_EndFrame(bool present);
bool GR_ResetDevice();
void GR_SetPresentInterval(int interval);
bool GR_VSyncEnabled();
// True when presenting waits for the display at the present interval (so that it can pace frames).
bool GR_PresentPaces();
void Display_Refresh();
void GR_Sleep(std::int64_t micros, bool flag);
std::int64_t GR_FrameStatistics();
bool GR_GetTextureInterpolation();
void GR_SetTextureInterpolation(bool linear);
void GR_Texture_FreeAll();
void GR_Shutdown();
void VertexBuilder_Flush();
void TextureLoadManager_Create();
void TextureLoadManager_Update();
void TextureGroup_RemapTextureIds();
void TextureGroup_MarkInternal();
void Video_Step();
void Function_Shader_Register();
void Function_VertexBuffer_Register();
void Function_VertexFormat_Register();
void Function_3D_Register();
void Function_VertexBuffer_SelectWriters(bool checked);
void GR_PrepareForDialog();
void GR_D3D_ReleaseAll();
bool Flip();
void VertexFormat_FreeAll();
// Fits the application surface to the room starting.
void AppSurface_FitRoom();
// The application surface's scale on the back buffer (1, 1 until the surface exists).
void AppSurface_GetScale(float* x, float* y);
// The application surface's surface id (application_surface); 0xFEEEDEAD while there is none.
int AppSurface_GetId();
// Registers a texture page with its image blob; answers the texture id, or -1.
int GR_Texture_AddPage(const std::uint8_t* blob, std::uint32_t length, bool mayDownscale);
// After the chunk walk: the fallback texture.
void GR_Texture_FindFallback();
// Saves the GPU state (the end of PrepareGame).
void RenderState_PushState();
// The GPU state stack at a game's start (the saved state taken off and pushed again) and end.
void RenderState_PopPush();
void RenderState_Reset();
// The effects manager: made at a game's start, cleared at its end; its room-start and room-end
// hooks ("room_start", "room_end").
void EffectsManager_Init();
void EffectsManager_Clear();
void Effects_RoomHook(CRoom* room, const char* hook);
// The application surface's state at start: no surface (id 0xFEEEDEAD), size -1 x -1, drawn
// automatically, no resize pending.
void AppSurface_ResetState();
// Calls the named method ("layer_begin", "layer_end") of a layer's effect host with the layer id,
// when the effect value has a host with that method.
struct RValue;
void EffectInstance_CallLayerHook(const RValue& effect, const char* hook, int layerId);
