// Sprite fonts: one sprite frame per character. The sprite table is not built yet, so no sprite
// exists to make one from: such a font is never valid and draws nothing.
#include "Files/Font/Font_Class.h"

#include "Files/Sprite/Sprite_Services.h"

CFontQF::CFontQF(int sprite, const char*, int, int) {
    Release();
    valid = false;
    if (!Sprite_Exists(sprite)) return;
}

void Font_DrawSpriteLine(CFontQF*, float, float, const std::uint32_t*, float, float, float, std::uint32_t, float) {}
