#include "Files/Graphics/Graphics_DrawState.h"

namespace {
std::uint32_t s_drawColourWord = 0xFFFFFFFFu;
std::uint32_t s_defaultDrawColour = 0xFFFFFFFFu;
} // namespace

std::uint32_t Draw_SetColour(std::uint32_t colour) {
    s_drawColourWord = (s_drawColourWord & 0xFF000000u) | (colour & 0xFFFFFFu);
    return s_drawColourWord;
}

std::uint32_t Draw_SetAlpha(float alpha) {
    if (!(alpha > 0.0f)) alpha = 0.0f; // NaN counts as transparent
    if (alpha > 1.0f) alpha = 1.0f;
    const std::uint32_t alphaByte = static_cast<std::uint32_t>(alpha * 255.0f);
    s_drawColourWord = (alphaByte << 24) | (s_drawColourWord & 0xFFFFFFu);
    return s_drawColourWord;
}

std::uint32_t Draw_GetColour() {
    return s_drawColourWord;
}

float Draw_GetAlpha() {
    return static_cast<float>(s_drawColourWord >> 24) / 255.0f;
}

void Draw_SetDefaultColour(std::uint32_t colour) {
    s_defaultDrawColour = colour;
}

std::uint32_t Draw_GetDefaultColour() {
    return s_defaultDrawColour;
}
