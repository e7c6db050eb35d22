// The built-in default font: its coverage image becomes a texture of its own, described by a page
// entry over the whole texture, and its glyph table is copied into records the font owns.
#include "Files/Font/Font_Class.h"

#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"

#include <algorithm>
#include <vector>

CFontQF* Font_CreateDefault() {
    const DefaultFontDesc& d = g_DefaultFontDesc;
    auto* f = new CFontQF();
    f->Release();
    // The image: white, with the coverage as alpha.
    std::vector<std::uint32_t> pixels(std::size_t(d.imageWidth) * d.imageHeight, 0x00FFFFFFu);
    std::size_t at = 0;
    for (unsigned long i = 0; i + 1 < d.runBytes && at < pixels.size(); i += 2)
        for (int k = 0; k < d.coverageRuns[i] && at < pixels.size(); ++k, ++at)
            pixels[at] = 0x00FFFFFFu | (std::uint32_t(d.coverageRuns[i + 1]) << 24);
    const int id = GR_Texture_CreateFromPixels(d.imageWidth, d.imageHeight, pixels.data(),
                                               std::uint32_t(pixels.size() * 4), kSurfaceRGBA8, 0);
    f->ownTexture = id;
    if (id >= 0) {
        const auto w = std::int16_t(d.imageWidth), h = std::int16_t(d.imageHeight);
        f->ownEntry = new TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, std::int16_t(id)};
        f->pageEntry = f->ownEntry;
    }
    f->size = d.size;
    f->bold = d.bold;
    f->italic = d.italic;
    f->first = int(d.firstWord & 0xFFFF);
    if ((d.firstWord >> 16) & 0xFF) f->charset = int((d.firstWord >> 16) & 0xFF);
    if (d.firstWord >> 24) f->antialias = int(d.firstWord >> 24) - 1;
    f->last = d.last;
    f->scaleX = d.scaleX;
    f->scaleY = d.scaleY;
    f->glyphs = static_cast<FontGlyph**>(std::calloc(std::size_t(d.glyphCount), sizeof(FontGlyph*)));
    f->glyphCount = f->glyphs ? d.glyphCount : 0; // refused: a font without glyphs
    f->ownsGlyphs = true;
    int tallest = 0;
    for (int i = 0; i < f->glyphCount; ++i) {
        FontGlyph* g = f->NewGlyph(0);
        g->ch = std::uint16_t(d.glyphs[i][0]);
        g->x = d.glyphs[i][1];
        g->y = d.glyphs[i][2];
        g->w = d.glyphs[i][3];
        g->h = d.glyphs[i][4];
        g->shift = d.glyphs[i][5];
        g->offset = d.glyphs[i][6];
        g->yoffset = 0;
        f->glyphs[i] = g;
        tallest = std::max<int>(tallest, g->h);
    }
    f->lineHeight = tallest;
    f->IndexGlyphs();
    return f;
}
