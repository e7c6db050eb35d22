// The rest of the global draw state beside the colour word (Files/Graphics/Graphics_DrawState.h):
// the current font and text alignment, and the circle precision with its cosine and sine tables
// that circles and rounded shapes read instead of calling trigonometry per vertex.
#pragma once

#include <cstdint>

constexpr int kCirclePrecisionMax = 64;

// -1: the built-in default font. The text operations set and read these.
extern std::int32_t g_DrawFont;
// 0 left, 1 centre, 2 right / 0 top, 1 middle, 2 bottom.
extern std::int32_t g_DrawHAlign;
extern std::int32_t g_DrawVAlign;

// Precision 24 and its tables; called once at start-up.
void Draw_InitCircleTable();
// Below 4 gives 4, above 64 gives 64, else rounded down to a multiple of 4; the tables follow.
void Draw_SetCirclePrecision(int precision);
int Draw_GetCirclePrecision();
// cos and sin of 2 pi i / precision for i = 0..precision (entry precision closes the circle).
const float* Draw_CircleCos();
const float* Draw_CircleSin();

// The text-state reset of game end and shutdown: default font, left and top, the default draw
// colour, opaque.
void Draw_ResetTextState();
