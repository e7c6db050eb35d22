/*
 * Keeps global drawing settings that setters change and drawing code reads back: font, text
 * alignment, circle precision and the current instance. The circle tables hold zeros until
 * Draw_InitCircleTable or Draw_SetCirclePrecision fills them, so one must run before they are
 * read. The text reset leaves the precision and the instance as they are.
 */
#include "Files/Sprite/Draw_State.h"

#include "Files/Sprite/Sprite_Services.h"

#include "Files/Graphics/Graphics_DrawState.h"

#include <cmath>

std::int32_t g_DrawFont = -1;
std::int32_t g_DrawHAlign = 0;
std::int32_t g_DrawVAlign = 0;

namespace {
int s_precision = 24;
float s_cos[kCirclePrecisionMax + 1];
float s_sin[kCirclePrecisionMax + 1];

void FillTables(int n) {
    constexpr float kPi = 3.1415927f;
    for (int i = 0; i <= n; ++i) {
        // Formed as (2i) x pi / n in single precision, so that every user of the tables sees the
        // same points on the circle.
        const float angle = static_cast<float>(2 * i) * kPi / static_cast<float>(n);
        s_cos[i] = std::cos(angle);
        s_sin[i] = std::sin(angle);
    }
}
} // namespace

void Draw_InitCircleTable() {
    s_precision = 24;
    FillTables(24);
}

void Draw_SetCirclePrecision(int n) {
    // A multiple of 4 puts table points on the quarter turns: 30 becomes 28, which fills entries 0
    // to 28.
    if (n < 4)
        n = 4;
    else if (n > kCirclePrecisionMax)
        n = kCirclePrecisionMax;
    else
        n &= ~3;
    s_precision = n;
    FillTables(n);
}

int Draw_GetCirclePrecision() {
    return s_precision;
}

const float* Draw_CircleCos() {
    return s_cos;
}

const float* Draw_CircleSin() {
    return s_sin;
}

void Draw_ResetTextState() {
    g_DrawFont = -1;
    g_DrawHAlign = 0;
    g_DrawVAlign = 0;
    Draw_SetColour(Draw_GetDefaultColour());
    Draw_SetAlpha(1.0f);
}

namespace {
CInstance* s_drawInstance = nullptr;
} // namespace

void Draw_SetCurrentInstance(CInstance* instance) {
    s_drawInstance = instance;
}
CInstance* Draw_GetCurrentInstance() {
    return s_drawInstance;
}
