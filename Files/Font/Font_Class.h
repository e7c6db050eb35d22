// Fonts: the glyph record shared by memory and the data file, the effect block of distance-field
// text, the glyph cache of outline fonts and the font class with glyph lookup, kerning and the
// measuring primitives every text layout is built on.
#pragma once

#include <cstdint>

struct TexturePageEntry;
struct FT_FaceRec_;
struct RValue;
class ZDObjectBase;

// One kerning pair: when the previous character is `other`, the pen moves by `amount` first.
struct FontKernPair {
    std::int16_t other;
    std::int16_t amount;
};

// One glyph, laid out as in the data file (little-endian 16-bit fields); its kerning pairs follow
// it directly, sorted by the other character.
struct FontGlyph {
    std::uint16_t ch;
    std::int16_t x, y, w, h;
    std::int16_t shift, offset, yoffset;
    std::int16_t kerningCount;

    const FontKernPair* Pairs() const { return reinterpret_cast<const FontKernPair*>(this + 1); }
    FontKernPair* Pairs() { return reinterpret_cast<FontKernPair*>(this + 1); }
    // The kerning amount for the previous character, 0 when there is no pair.
    int KerningFor(int previous) const;
};
static_assert(sizeof(FontGlyph) == 18);

// The effect block of distance-field text (outline, glow, drop shadow).
struct FontEffectParams {
    bool enabled = false;
    float thickness = 0;
    std::uint32_t coreColour = 0xFFFFFFFF;
    float coreAlpha = 1;
    bool glowEnable = false;
    float glowStart = 0, glowEnd = 32;
    std::uint32_t glowColour = 0xFFFFFFFF;
    float glowAlpha = 1;
    bool outlineEnable = false;
    float outlineDistance = 1;
    std::uint32_t outlineColour = 0xFFFFFFFF;
    float outlineAlpha = 1;
    bool dropShadowEnable = false;
    float dropShadowSoftness = 0;
    float dropShadowOffsetX = 0, dropShadowOffsetY = 0;
    std::uint32_t dropShadowColour = 0xFF000000;
    float dropShadowAlpha = 1;
};

struct GlyphCacheCell {
    GlyphCacheCell* next = nullptr; // toward older cells
    GlyphCacheCell* prev = nullptr; // toward newer cells
    FontGlyph* glyph = nullptr;
    std::int32_t x = 0, y = 0;
    std::uint32_t lastUseFrame = 0;
};

class CFontQF;

// The square texture of an outline font, divided into equal cells that glyphs are rendered into
// when first drawn; a full cache reuses the least recently allocated cell.
struct GlyphCache {
    GlyphCacheCell* first = nullptr;
    GlyphCacheCell* last = nullptr;
    void* textureRecord = nullptr;
    FT_FaceRec_* face = nullptr;
    std::int32_t textureId = -1;
    std::int32_t cellCount = 0;
    std::int32_t cellWidth = -1, cellHeight = -1;
    std::int32_t textureWidth = 0, textureHeight = 0;
    std::int32_t paddingX = 2, paddingY = 2;
    bool sdf = false;
    std::int32_t cellSpread = 0;
    CFontQF* font = nullptr;
    // Glyphs rendered since start (statistics: a steady frame renders none).
    static std::int64_t s_rendered;

    GlyphCacheCell* Allocate(FontGlyph* glyph, std::uint32_t frame, bool antialias);
    void Rebuild();
    void Clear();
};

class CFontQF {
public:
    // Every field at its default; filled by LoadFromChunk, the sprite, default or outline creators.
    CFontQF();
    virtual ~CFontQF();
    CFontQF(const CFontQF&) = delete;
    CFontQF& operator=(const CFontQF&) = delete;

    // An outline font from a font file (the save area, the program's files or the system fonts).
    CFontQF(const char* fileName, float size, bool bold, bool italic, int first, int last);
    // A sprite font: one frame per character of the UTF-8 map.
    CFontQF(int spriteIndex, const char* utf8Map, int proportional, int separation);

    void Release();
    // One FONT entry; false (with the message in `problem`) when the entry cannot be read.
    bool LoadFromChunk(const std::uint8_t* entry, unsigned version, const char** problem);
    bool LoadTrueType();
    // Steps after the file is read: the face from the font's bytes, its glyphs and the cache.
    bool OpenFace();

    FontGlyph* FindGlyph(std::uint32_t c, bool cache);
    int GetAdvance(std::uint32_t c);
    int GetKernedAdvance(std::int32_t previous, std::uint32_t c);
    int GetLineWidth(const std::uint32_t* text, float spacing);
    float MeasureRun(const std::uint32_t* text, int n, float spacing);
    // A line height stored in the file can be any 32-bit number: the product saturates.
    int GetLineHeight() const {
        const double h = double(lineHeight) * double(scaleY);
        return h >= 2147483647.0 ? 2147483647 : h <= -2147483648.0 ? -2147483647 - 1 : int(h);
    }
    // The page entry (as an address) when the font has one, else its own texture id.
    std::int64_t GetTextureRef() const;
    // The texture id the glyph rectangles lie on, -1 when none.
    int TextureId() const;
    void FreeTexture();

    bool IsBold() const { return bold; }
    bool IsItalic() const { return italic; }
    int GetFirst() const { return first; }
    int GetLast() const { return last; }
    const char* GetFontName() const { return name ? name : ""; }
    float GetSize() const { return size; }
    int GetSDFSpread() const { return sdfSpread; }
    bool IsSDFEnabled() const { return sdfEnabled; }
    bool HasGlyphCache() const { return cells != nullptr; }

    void SetSDFEnabled(bool flag);
    void SetSDFSpread(int spread);
    void SetEffectParams(ZDObjectBase* params);
    ZDObjectBase* GetEffectParams() const;

    // One line of text at a pen position (Graphics_Text.cpp).
    void DrawLine(float x, float y, const std::uint32_t* text, std::uint32_t colour, float alpha);
    void DrawLineColour(float x, float y, const std::uint32_t* text, std::uint32_t c1, std::uint32_t c2,
                        std::uint32_t c3, std::uint32_t c4, float alpha);
    void DrawLineTransformed(float x, float y, const std::uint32_t* text, float xs, float ys, float angle,
                             std::uint32_t colour, float alpha);
    void DrawLineTransformedColour(float x, float y, const std::uint32_t* text, float xs, float ys, float angle,
                                   std::uint32_t c1, std::uint32_t c2, std::uint32_t c3, std::uint32_t c4, float alpha);
    void DrawLineLayout(float x, float y, const std::uint32_t* text, std::uint32_t colour, float alpha, float spacing,
                        float gap, bool baseline);

    // A glyph owned by the font, with room for its kerning pairs.
    FontGlyph* NewGlyph(int pairCount);

    char* name = nullptr;
    const TexturePageEntry* pageEntry = nullptr;
    FontGlyph** glyphs = nullptr;
    std::uint8_t* fileBytes = nullptr;
    GlyphCache cache;
    GlyphCacheCell** cells = nullptr;
    std::int32_t fileSize = 0;
    float size = 12.0f;
    std::int32_t ascenderOffset = 0;
    std::int32_t ascender = 0;
    std::int32_t sdfSpread = 8;
    FontEffectParams effects;
    std::int32_t charset = 0;
    std::int32_t antialias = 0;
    std::int32_t first = 32;
    std::int32_t last = 128;
    std::int32_t spriteIndex = -1;
    std::int32_t lineHeight = 0;
    std::int32_t ownTexture = -1;
    std::int32_t glyphCount = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    bool bold = false, italic = false;
    bool valid = true;
    bool sdfEnabled = false;
    // The glyph records belong to the font (not to the data file): freed with it.
    bool ownsGlyphs = false;
    // The own texture is owned by the font (the default font's image, the glyph cache).
    TexturePageEntry* ownEntry = nullptr;

    // After the glyph table is built or changed: the direct index of the characters below 256.
    void IndexGlyphs();

private:
    // Position in the glyph table of each character below 256 (-1: not in it), so that the common
    // characters are found without a search; the same glyph the search would find.
    std::int16_t lowIndex[256];
    void SortGlyphs();
    void LargestGlyphHeight();
};

// The frames of a sprite font along a line (through the sprite table).
// Unrotated frames put their origin at the glyph position unless `originAtTopLeft` (text items);
// `spacing` is added after every glyph.
void Font_DrawSpriteLine(CFontQF* font, float x, float y, const std::uint32_t* text, float xs, float ys, float angle,
                         std::uint32_t colour, float alpha, float spacing = 0, bool originAtTopLeft = false);
// The gradient form of the colour drawers: each frame drawn whole with its four corner colours
// (c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left across the line), its top-left at
// the glyph position less the sprite's origin (scaled by xs on both axes for transformed text).
void Font_DrawSpriteLineColour(CFontQF* font, float x, float y, const std::uint32_t* text, float xs, float ys,
                               float angle, const std::uint32_t colours[4], float alpha, bool transformed);

// The description of the built-in default font (compiled into the program).
struct DefaultFontDesc {
    float size;
    bool bold, italic;
    std::uint32_t firstWord; // first character, charset and antialias packed as in a FONT entry
    std::int32_t last;
    float scaleX, scaleY;
    int glyphCount;
    const std::int16_t (*glyphs)[7]; // char, x, y, w, h, shift, offset
    int imageWidth, imageHeight;
    const std::uint8_t* coverageRuns; // (run, alpha) pairs over the pixels, top row first
    unsigned long runBytes;
};
extern const DefaultFontDesc g_DefaultFontDesc;
CFontQF* Font_CreateDefault();
// An outline font from bytes in memory (as if read from a file of that name); check `valid`.
CFontQF* Font_CreateFromBytes(const char* name, const std::uint8_t* bytes, std::size_t length, float size, int first,
                              int last);

// The spread that FreeType's distance-field renderer currently holds.
extern int g_FreeTypeSpread;
// The frame counter glyph-cache cells are stamped with.
std::uint32_t Font_CurrentFrame();
// `font_add_enable_aa`: outline fonts made from now on render grey levels (on at start).
extern bool g_FontAddAntialias;
// `font_texture_page_size`: the largest glyph-cache texture (1024 at start).
extern int g_FontTexturePageSize;
