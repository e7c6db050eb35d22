// The font class: its fields, release, glyph lookup with the fallback character, kerning and the
// measuring of lines and runs. Outline fonts (FreeType and the glyph cache) are in
// Font_TrueType.cpp, distance-field switches and effects in Font_SDF.cpp.
#include "Files/Font/Font_Class.h"

#include "Files/Font/Font_FreeType.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Graphics/VertexBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Drawn and measured in place of a character the font lacks.
constexpr std::uint32_t kFallbackChar = 9647;
} // namespace

int g_FreeTypeSpread = 8;
bool g_FontAddAntialias = true;
int g_FontTexturePageSize = 1024;

std::uint32_t Font_CurrentFrame() {
    return std::uint32_t(VertexBuilder_FrameNumber());
}

// Halving search over the pairs that follow the record, so they must be in ascending order of
// `other`. A negative `previous` means the start of a line and gives 0.
int FontGlyph::KerningFor(int previous) const {
    if (previous < 0 || kerningCount <= 0) return 0;
    const FontKernPair* pairs = Pairs();
    int lo = 0, hi = kerningCount - 1;
    while (hi >= lo) {
        const int mid = lo + (hi - lo) / 2;
        // Read as unsigned because characters from 32768 up are stored as negative 16-bit numbers:
        // -28672 stands for 36864. Compared signed, such a pair would never match.
        const int other = std::uint16_t(pairs[mid].other);
        if (other == previous) return pairs[mid].amount;
        if (previous < other)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return 0;
}

// `lowIndex` has no default of its own; filled with -1, it makes lookups on a font without glyphs
// miss instead of indexing a null list.
CFontQF::CFontQF() {
    sdfSpread = g_FreeTypeSpread;
    std::fill(lowIndex, lowIndex + 256, std::int16_t(-1));
}

// Needs `glyphs` sorted by character. It halves the list exactly as FindGlyph does, so a character
// listed twice resolves to the same record by either way.
void CFontQF::IndexGlyphs() {
    std::fill(lowIndex, lowIndex + 256, std::int16_t(-1));
    for (int c = 0; c < 256; ++c) {
        int lo = 0, hi = glyphCount - 1;
        while (hi >= lo) {
            const int mid = lo + (hi - lo) / 2;
            const int ch = glyphs[mid]->ch;
            if (ch == c) {
                lowIndex[c] = std::int16_t(mid);
                break;
            }
            if (c < ch)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
    }
}

CFontQF::~CFontQF() {
    Release();
    cache.Clear();
}

// The record and its pairs are one zeroed block, so a single free releases both: three pairs take
// 18 + 3 * 4 = 30 bytes. The count is kept in 16 bits, so `pairCount` must not exceed 32767.
FontGlyph* CFontQF::NewGlyph(int pairCount) {
    // A glyph record is a few bytes that every maker of a font fills at once: without one the
    // runtime cannot go on.
    const std::size_t bytes = sizeof(FontGlyph) + sizeof(FontKernPair) * std::size_t(pairCount);
    auto* g = static_cast<FontGlyph*>(std::calloc(1, bytes));
    if (!g) MemoryManager_StopRefused("a font's glyph record cannot be made", bytes);
    g->kerningCount = std::int16_t(pairCount);
    return g;
}

// Returns the font to an empty state that can be filled again; a second call finds only null
// pointers and -1 and does no harm.
void CFontQF::Release() {
    std::free(name);
    name = nullptr;
    cache.Clear();
    // The face goes before `fileBytes`: FreeType reads a face opened from memory out of that
    // buffer for as long as the face is open.
    FontFT_CloseFace(cache);
    std::free(fileBytes);
    fileBytes = nullptr;
    fileSize = 0;
    // Records taken from the data file lie inside its image and must not be freed; only the list
    // of pointers is the font's own in that case.
    if (glyphs && ownsGlyphs)
        for (int i = 0; i < glyphCount; ++i) std::free(glyphs[i]);
    std::free(glyphs);
    glyphs = nullptr;
    glyphCount = 0;
    ownsGlyphs = false;
    std::fill(lowIndex, lowIndex + 256, std::int16_t(-1));
    std::free(cells);
    cells = nullptr;
    FreeTexture();
    delete ownEntry;
    ownEntry = nullptr;
    pageEntry = nullptr;
    size = 12.0f;
    ascenderOffset = ascender = 0;
    scaleX = scaleY = 1.0f;
    bold = italic = false;
    first = 32;
    last = 128;
    valid = true;
    spriteIndex = -1;
    lineHeight = 0;
    effects.outlineColour = 0xFFFFFFFF;
}

void CFontQF::FreeTexture() {
    if (ownTexture != -1) {
        // Vertices already queued may still refer to this texture, so they are drawn before it is
        // freed.
        VertexBuilder_Flush();
        GR_Texture_Free(ownTexture);
    }
    ownTexture = -1;
}

std::int64_t CFontQF::GetTextureRef() const {
    if (pageEntry) return std::int64_t(reinterpret_cast<std::intptr_t>(pageEntry));
    return ownTexture;
}

int CFontQF::TextureId() const {
    return pageEntry ? pageEntry->texture : ownTexture;
}

// Only the pointers move, so each record keeps the kerning pairs lying behind it. Being stable,
// the sort leaves records of the same character in file order.
void CFontQF::SortGlyphs() {
    std::stable_sort(glyphs, glyphs + glyphCount, [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
}

void CFontQF::LargestGlyphHeight() {
    int tallest = 0;
    for (int i = 0; i < glyphCount; ++i) tallest = std::max<int>(tallest, glyphs[i]->h);
    lineHeight = tallest;
}

// On false, `problem` is set and the font may be partly filled; Release or the destructor reclaims
// what was allocated. The glyph records are used in place, so the data file image must outlive the
// font.
bool CFontQF::LoadFromChunk(const std::uint8_t* entry, unsigned version, const char** problem) {
    auto u32 = [&](int at) {
        std::uint32_t v;
        std::memcpy(&v, entry + at, 4);
        return v;
    };
    auto f32 = [&](int at) {
        float v;
        std::memcpy(&v, entry + at, 4);
        return v;
    };
    // Besides freeing earlier contents, this clears `ownsGlyphs`, which keeps the file's records
    // from being freed later.
    Release();
    const bool current = version >= 17;
    const std::uint32_t pageOffset = u32(28);
    pageEntry = nullptr;
    if (pageOffset) {
        const std::uint8_t* at = DataFile_At(pageOffset, sizeof(TexturePageEntry));
        if (!at) {
            *problem = "its texture page entry lies outside the data file";
            return false;
        }
        pageEntry = reinterpret_cast<const TexturePageEntry*>(at);
    }
    // From version 17 the size is a float whose sign is dropped; before that the same four bytes
    // hold an integer.
    size = current ? std::abs(f32(8)) : float(std::int32_t(u32(8)));
    if (!current && size < 0) size = -size;
    bold = u32(12) != 0;
    italic = u32(16) != 0;
    // Three values share this word, and antialias is stored one higher than its value. 0x02010020
    // gives first 32, charset 1, antialias 1; a zero charset or antialias byte leaves that field
    // as it was.
    const std::uint32_t word = u32(20);
    first = int(word & 0xFFFF);
    if ((word >> 16) & 0xFF) charset = int((word >> 16) & 0xFF);
    if (word >> 24) antialias = int(word >> 24) - 1;
    last = int(u32(24));
    scaleX = f32(32);
    scaleY = f32(36);
    // Every measure of the font is a product with these, turned into whole pixels: a scale that
    // is not a number, infinite or beyond any picture would make those conversions meaningless.
    constexpr float kMostScale = 1024.0f;
    // Written as "not within the limit" because a comparison with a NaN is false: `scale >
    // kMostScale` would let one through.
    if (!(std::fabs(scaleX) <= kMostScale) || !(std::fabs(scaleY) <= kMostScale) || !std::isfinite(size)) {
        *problem = "its size or scale is not a usable number";
        return false;
    }
    std::uint32_t count;
    int listAt;
    if (current) {
        ascenderOffset = std::int32_t(u32(40));
        ascender = std::int32_t(u32(44));
        const std::int32_t spread = std::int32_t(u32(48));
        sdfSpread = spread;
        sdfEnabled = spread > 0;
        lineHeight = std::int32_t(u32(52));
        count = u32(56);
        listAt = 60;
    } else {
        lineHeight = 0;
        count = u32(40);
        listAt = 44;
    }
    const std::uint64_t entryOffset = std::uint64_t(entry - g_DataFile.base);
    // The sum is made in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
    // pass the test.
    if (!DataFile_InImage(entryOffset, std::uint64_t(listAt) + 4ull * count)) {
        *problem = "its glyph list runs past the data file";
        return false;
    }
    // At least one slot is requested, since calloc may return null for zero items and an empty
    // font would then look like a failed allocation.
    glyphs = static_cast<FontGlyph**>(std::calloc(std::max<std::uint32_t>(count, 1), sizeof(FontGlyph*)));
    if (!glyphs) {
        *problem = "its glyph list cannot be allocated";
        return false;
    }
    glyphCount = int(count);
    bool sorted = true;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t offset = u32(listAt + 4 * int(k));
        const std::uint8_t* g = offset ? DataFile_At(offset, sizeof(FontGlyph)) : nullptr;
        // The record's 16-bit fields are read in place, so an odd address is refused too.
        if (!g || (reinterpret_cast<std::uintptr_t>(g) & 1)) {
            *problem = "a glyph lies outside the data file";
            // The slots from `k` on are still null; with a count of 0 no later loop or search
            // reaches them.
            glyphCount = 0;
            return false;
        }
        auto* glyph = reinterpret_cast<FontGlyph*>(const_cast<std::uint8_t*>(g));
        // `kerningCount` may be read only now that the fixed part is known to lie in the image;
        // the second check covers the record together with its pairs.
        if (glyph->kerningCount < 0 ||
            !DataFile_At(offset, std::uint32_t(sizeof(FontGlyph) + sizeof(FontKernPair) * glyph->kerningCount))) {
            *problem = "a glyph's kerning pairs run past the data file";
            glyphCount = 0;
            return false;
        }
        glyphs[k] = glyph;
        if (k && glyphs[k - 1]->ch > glyph->ch) sorted = false;
    }
    // Lookups search by halving: a list out of order is put in order rather than misread.
    if (!sorted) SortGlyphs();
    if (const char* face = DataFile_String(u32(4))) name = strdup(face);
    // Runs for older entries, which carry no line height, and for newer ones that store 0.
    if (lineHeight == 0) LargestGlyphHeight();
    // Must follow the sort, because the index holds positions in the list.
    IndexGlyphs();
    return true;
}

// Characters above 0xFFFF cannot match a 16-bit `ch` and go straight to the fallback. With
// `cacheFlag` set the glyph is also given a place in the cache texture, so measuring passes false
// and renders nothing.
FontGlyph* CFontQF::FindGlyph(std::uint32_t c, bool cacheFlag) {
    FontGlyph* found = nullptr;
    int at = -1;
    if (c < 256) {
        at = lowIndex[c];
        if (at >= 0) found = glyphs[at];
    } else if (c <= 0xFFFF) {
        int lo = 0, hi = glyphCount - 1;
        while (hi >= lo) {
            const int mid = lo + (hi - lo) / 2;
            FontGlyph* g = glyphs[mid];
            if (g->ch == c) {
                found = g;
                at = mid;
                break;
            }
            if (c < g->ch)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
    }
    // The fallback is looked up at most once: if it is missing itself, the result is null and
    // callers count an advance of 0.
    if (!found) return c == kFallbackChar ? nullptr : FindGlyph(kFallbackChar, cacheFlag);
    // Glyphs without area, such as a space, have nothing to render and take no cell. `cells` runs
    // parallel to `glyphs`, hence the shared index `at`.
    if (cacheFlag && cells && found->w > 0 && found->h > 0) {
        // A position of -1, -1 marks a glyph that is not in the texture at present.
        if (found->x == -1 && found->y == -1)
            cells[at] = cache.textureId >= 0 ? cache.Allocate(found, Font_CurrentFrame(), antialias != 0) : nullptr;
        if (cells[at] && found->x != -1) cells[at]->lastUseFrame = Font_CurrentFrame();
    }
    return found;
}

int CFontQF::GetAdvance(std::uint32_t c) {
    const FontGlyph* g = FindGlyph(c, false);
    return g ? g->shift : 0;
}

int CFontQF::GetKernedAdvance(std::int32_t previous, std::uint32_t c) {
    const FontGlyph* g = FindGlyph(c, false);
    return g ? g->shift + g->KerningFor(previous) : 0;
}

// Width in whole pixels, cut down after every character, so it can fall below MeasureRun. With
// scale 1.5, spacing 0 and two advances of 5: 7.5 becomes 7, then 14.5 becomes 14, where
// MeasureRun gives 15.
int CFontQF::GetLineWidth(const std::uint32_t* text, float spacing) {
    if (!text || !*text) return 0;
    std::int32_t previous = -1;
    int b = 0;
    for (const std::uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = FindGlyph(*p, false);
        const int d = g ? g->shift + g->KerningFor(previous) : 0;
        const int r = int(float(d) * scaleX + float(b));
        // Returning here leaves out the spacing after the last character.
        if (!p[1]) return r;
        b = int(float(r) + spacing);
        previous = std::int32_t(*p);
    }
    return 0;
}

// Sums without rounding and stops at `n` characters or the terminating zero, whichever comes
// first.
float CFontQF::MeasureRun(const std::uint32_t* text, int n, float spacing) {
    if (!text || n <= 0) return 0;
    float r = 0;
    std::int32_t previous = -1;
    for (int i = 0; i < n && text[i]; ++i) {
        const FontGlyph* g = FindGlyph(text[i], false);
        const int d = g ? g->shift + g->KerningFor(previous) : 0;
        r = r + float(d) * scaleX;
        // Looks one character ahead, so `text[n]` must be readable. A run cut off in the middle of
        // a text includes the spacing after its last character; one reaching the end of the text
        // does not.
        if (text[i + 1]) r = r + spacing;
        previous = std::int32_t(text[i]);
    }
    return r;
}
