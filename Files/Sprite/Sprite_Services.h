// Services of drawing, sprites and text that the runner shell and the script runtime call. Minimal bodies
// (Sprite_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

#include <cstdint>

class CSprite;
class CSequence;

bool Sprite_InitTextures();
void Sprite_FreeAll();
bool Sprite_Exists(int spriteIndex);
// The sprite's playback speed, and whether it is counted per game frame (else per second).
float Sprite_GetPlaybackSpeed(int spriteIndex, bool* perGameFrame);
// The sprite's own frame sequence (sprites whose frames are timed by a sequence), or null.
CSequence* Sprite_GetFrameSequence(int spriteIndex);
CSprite* Sprite_Data(int spriteIndex);
void Font_Init();
void Font_ReleaseAll();
void Text_Shutdown();
void Text_ResetState();
void Draw_InitCircleTable();
void Draw_Clear(std::uint32_t colour);
void EmbeddedImages_Install();
void Sprite_FrameUpkeep();
void Function_Graphics_Register();
int Skeleton_ErrorCount();
const char* Skeleton_LastError();
