/*
 * Keeps the current draw colour, alpha and depth in file-level variables, and turns a colour and
 * an alpha into four corner words. The colour and alpha setters write separate bits of one word,
 * so they can be called in either order. Draw_GetCornerColours takes its colour and alpha from its
 * arguments, not from that word.
 */
#include "Files/Graphics/Graphics_DrawState.h"

#include <cmath>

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
    // Truncated, not rounded: 0.5 gives 127, so Draw_GetAlpha then answers 127 / 255, about 0.498.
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

bool g_DrawCornerIds = false;

namespace {
float s_drawDepth = 0.0f;
} // namespace

void Draw_SetCurrentDepth(float depth) {
    s_drawDepth = depth < -16000.0f ? -16000.0f : depth > 16000.0f ? 16000.0f : depth;
}

void Draw_StoreCurrentDepth(float depth) {
    s_drawDepth = depth;
}

float Draw_GetCurrentDepth() {
    return s_drawDepth;
}

void Draw_ApplyCornerIds(std::uint32_t c[4]) {
    if (!g_DrawCornerIds) return;
    // TL both bits 0, TR red bit 1, BR blue bit 1, BL both 1.
    static const std::uint32_t red[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    // Red is the low byte and blue starts at bit 16, so clearing 0x010001 removes the lowest bit
    // of each: four words of 0xFF808080 become 0xFF808080, 0xFF808081, 0xFF818080 and 0xFF818081.
    for (int i = 0; i < 4; ++i) c[i] = (c[i] & ~0x010001u) | red[i] | (blue[i] << 16);
}

namespace {
// The white quads of the last alpha: sprites drawn untinted are the common case, so their four
// words are rebuilt only when the alpha moves by more than 0.0001.
float s_cachedAlpha = 1.0f;
std::uint32_t s_whiteQuad[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
std::uint32_t s_whiteQuadIds[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
} // namespace

void Draw_GetCornerColours(std::uint32_t colour, float alpha, std::uint32_t out[4]) {
    float scaled = alpha * 255.0f;
    if (!(scaled > 0.0f)) scaled = 0.0f; // NaN counts as transparent
    if (scaled > 255.0f) scaled = 255.0f;
    const std::uint32_t a = static_cast<std::uint32_t>(scaled);
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        // s_cachedAlpha is the alpha of the last rebuild, not of the last call, so the small steps
        // of a slow fade add up until they pass the threshold.
        if (std::fabs(alpha - s_cachedAlpha) > 0.0001f) {
            s_cachedAlpha = alpha;
            const std::uint32_t w = (a << 24) | 0xFFFFFFu;
            for (std::uint32_t& c : s_whiteQuad) c = w;
            // Both quads are rebuilt together, so switching g_DrawCornerIds needs no rebuild.
            s_whiteQuadIds[0] = w & 0xFFFEFFFEu;
            s_whiteQuadIds[1] = (w & 0xFFFEFFFEu) | 1u;
            s_whiteQuadIds[2] = (w & 0xFFFEFFFEu) | 0x10000u;
            s_whiteQuadIds[3] = w;
        }
        const std::uint32_t* quad = g_DrawCornerIds ? s_whiteQuadIds : s_whiteQuad;
        for (int i = 0; i < 4; ++i) out[i] = quad[i];
        return;
    }
    const std::uint32_t v = (a << 24) | (colour & 0xFFFFFFu);
    for (int i = 0; i < 4; ++i) out[i] = v;
    Draw_ApplyCornerIds(out);
}
