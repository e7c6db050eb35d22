// Services of drawing, sprites and text that the runner shell and the script runtime call. Minimal bodies
// (Sprite_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

#include <cstdint>

class CSprite;

bool Sprite_InitTextures();
void Sprite_FreeAll();
bool Sprite_Exists(int spriteIndex);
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
