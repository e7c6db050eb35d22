// Sprite fonts: one sprite frame per character of a map, advances from the frames' bounds (or the
// whole sprite when not proportional), a synthetic space when the map has none, and the drawing of
// a line of frames through the sprite table.
#include "Files/Font/Font_Class.h"

#include "Files/Graphics/TextureTable.h"
#include "Files/Sprite/Draw_Colour.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/Support_Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

CFontQF::CFontQF(int sprite, const char* map, int proportional, int separation) {
    // 1. A live sprite with frame page entries.
    Release();
    CSprite* s = Sprite_Data(sprite);
    if (!s || !s->pageEntries || s->pageEntryCount <= 0 || !s->pageEntries[0]) {
        valid = false;
        return;
    }
    // 2. Name and sprite.
    if (s->name) name = strdup(s->name);
    spriteIndex = sprite;
    // 3. The map's characters, 16 bits each.
    std::vector<std::uint16_t> chars;
    bool hasSpace = false;
    for (const char* p = map ? map : ""; *p;) {
        const std::uint16_t c = std::uint16_t(Utf8_DecodeNext(p));
        hasSpace = hasSpace || c == 32;
        chars.push_back(c);
    }
    // 4. One glyph per frame that has a character, and a space when the map has none.
    int n = std::min<int>(s->frameCount, int(chars.size()));
    chars.resize(std::size_t(n));
    const bool synthetic = !hasSpace;
    if (synthetic) {
        chars.push_back(32);
        ++n;
    }
    // 5. Frame j for character j; its box gives the advance and offset.
    glyphs = static_cast<FontGlyph**>(std::calloc(std::size_t(std::max(n, 1)), sizeof(FontGlyph*)));
    if (!glyphs) n = 0; // refused: a font without glyphs
    glyphCount = n;
    ownsGlyphs = true;
    int widest = -999;
    for (int j = 0; j < n; ++j) {
        FontGlyph* g = NewGlyph(0);
        g->ch = chars[std::size_t(j)];
        g->w = std::int16_t(j);
        g->h = std::int16_t(s->height);
        lineHeight = std::max(lineHeight, int(g->h));
        float left = 0, top = 0, right = float(s->width), bottom = float(s->height);
        if (j < s->frameCount && proportional == 1) {
            if (s->kind != kSpriteSwf && s->kind != kSpriteSvg) {
                const TexturePageEntry* e = j < s->pageEntryCount ? s->pageEntries[j] : nullptr;
                if (e) {
                    left = e->xOffset;
                    top = e->yOffset;
                    right = left + e->drawnWidth;
                    bottom = top + e->drawnHeight;
                }
            } else {
                const SpriteRect r = s->GetFrameBounds(j);
                left = r.left;
                top = r.top;
                right = r.right;
                bottom = r.bottom;
            }
        }
        (void)top;
        (void)bottom;
        g->shift = std::int16_t(int(right - left + float(separation)));
        g->offset = std::int16_t(int(-left));
        glyphs[j] = g;
        if (g->ch != 32) widest = std::max(widest, int(g->shift));
    }
    // 6. The synthetic space is as wide as the widest other glyph.
    if (synthetic) glyphs[n - 1]->shift = std::int16_t(widest);
    // 7. In character order.
    std::stable_sort(glyphs, glyphs + glyphCount, [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    first = glyphCount ? glyphs[0]->ch : 32;
    last = first + n;
    IndexGlyphs();
}

void Font_DrawSpriteLine(CFontQF* f, float x, float y, const std::uint32_t* text, float xs, float ys, float angle,
                         std::uint32_t colour, float alpha, float spacing, bool originAtTopLeft) {
    CSprite* s = Sprite_Data(f->spriteIndex);
    if (!s) return;
    const bool rotated = std::fabs(angle) >= 0.001f;
    const float a = angle * 3.1415927f / 180.0f;
    const float sn = rotated ? std::sin(a) : 0.0f, cs = rotated ? std::cos(a) : 1.0f;
    // Rotated text puts each frame's top-left at the glyph position; so does a text item's line.
    if (rotated || originAtTopLeft) {
        const float ox = float(s->originX) * xs, oy = float(s->originY) * (rotated ? xs : ys);
        x += ox * cs + oy * sn;
        y += -ox * sn + oy * cs;
    }
    for (const std::uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = f->FindGlyph(*p, true);
        if (!g) continue;
        if (*p != 32) {
            const float gx = float(g->offset) * xs, gy = float(g->yoffset) * ys;
            s->Draw(float(g->w), x + gx * cs + gy * sn, y - gx * sn + gy * cs, xs, ys, angle, colour, alpha);
        }
        const float step = float(g->shift) * xs + spacing;
        x += step * cs;
        y -= step * sn;
    }
}

void Font_DrawSpriteLineColour(CFontQF* f, float x, float y, const std::uint32_t* text, float xs, float ys, float angle,
                               const std::uint32_t colours[4], float alpha, bool transformed) {
    CSprite* s = Sprite_Data(f->spriteIndex);
    if (!s) return;
    const float a = angle * 3.1415927f / 180.0f;
    const float sn = transformed ? std::sin(a) : 0.0f, cs = transformed ? std::cos(a) : 1.0f;
    // The frames are drawn by their top-left corner: the pen starts back by the origin.
    const float ox = float(s->originX), oy = float(s->originY);
    if (transformed) {
        x -= ox * cs * xs + oy * sn * xs;
        y -= oy * cs * xs - ox * sn * xs;
    } else {
        x -= ox * xs;
        y -= oy * ys;
    }
    // The gradient runs across the line's width, glyph by glyph.
    const float W = float(f->GetLineWidth(text, 0));
    float sum = 0;
    for (const std::uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = f->FindGlyph(*p, true);
        if (!g) continue;
        const float shift = float(g->shift) * f->scaleX;
        if (*p != 32) {
            const float l = sum / W, r = (sum + shift) / W;
            const std::uint32_t tl = Colour_Merge(colours[0], colours[1], l),
                                tr = Colour_Merge(colours[0], colours[1], r);
            const std::uint32_t br = Colour_Merge(colours[3], colours[2], r),
                                bl = Colour_Merge(colours[3], colours[2], l);
            const float gx = float(g->offset) * xs, gy = float(g->yoffset) * ys;
            s->DrawGeneral(float(g->w), 0, 0, float(s->width), float(s->height), x + gx * cs + gy * sn,
                           y - gx * sn + gy * cs, xs, ys, angle, tl, tr, br, bl, alpha);
        }
        const float step = float(g->shift) * xs;
        x += step * cs;
        y -= step * sn;
        sum += shift;
    }
}
