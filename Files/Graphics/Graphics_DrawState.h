// The global draw colour: a word laid out 0xAABBGGRR (scripts see 0xBBGGRR numbers), whose top
// byte is always the draw alpha, and the default colour that game start and draw-state resets
// restore.
#pragma once

#include <cstdint>

// colour word = (alpha byte << 24) | (colour & 0xFFFFFF); the alpha stays. Answers the new word.
std::uint32_t Draw_SetColour(std::uint32_t colour);
// Alpha clamped to 0..1; the alpha byte is the truncation of alpha * 255. Answers the new word.
std::uint32_t Draw_SetAlpha(float alpha);
std::uint32_t Draw_GetColour();
float Draw_GetAlpha();
// The default draw colour ("@@DrawColour" of the options, else opaque white).
void Draw_SetDefaultColour(std::uint32_t colour);
std::uint32_t Draw_GetDefaultColour();

// The depth every 2D writer puts in z, set clamped to -16000..16000 (the layers' drawing), or
// stored as it is (gpu_set_depth, and a depth saved and put back).
void Draw_SetCurrentDepth(float depth);
void Draw_StoreCurrentDepth(float depth);
float Draw_GetCurrentDepth();
// The four corner colours (TL, TR, BR, BL) of a colour and an alpha: the alpha byte is the
// truncation of alpha x 255 (clamped), colour -1 is white; with corner ids on, the low bits of red
// and blue carry the corner's number.
void Draw_GetCornerColours(std::uint32_t colour, float alpha, std::uint32_t out[4]);
void Draw_ApplyCornerIds(std::uint32_t colours[4]);
extern bool g_DrawCornerIds;
