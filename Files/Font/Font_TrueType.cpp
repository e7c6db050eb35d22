// Outline fonts: FreeType reads the font file once into a face, the glyph table and kerning come
// from its character map, metrics and raw 'kern' table, and glyphs are rendered when first drawn
// into the cells of a square cache texture, the least recently allocated cell being reused.
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_FreeType.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

// Counts the calls to Allocate that got as far as rendering, over every cache together; an attempt
// that FreeType refused is counted too.
std::int64_t GlyphCache::s_rendered = 0;

namespace {
// One library shared by all faces. Null means not initialised, which OpenFace answers by calling
// FontFT_Init and the spread functions by returning false.
FT_Library s_library = nullptr;

// Rounds a 26.6 fixed-point value up to whole pixels: 64 gives 1, 65 gives 2, and -70 gives -1,
// since the shift rounds down after 63 is added.
int Ceil26(FT_Pos v) {
    return int((v + 63) >> 6);
}

// The folders that stand for the system fonts folder on Linux.
std::vector<std::string> Font_SystemFolders() {
    std::vector<std::string> out = {"/usr/share/fonts/", "/usr/local/share/fonts/"};
    // Without HOME just the two system-wide folders are searched.
    if (const char* home = std::getenv("HOME")) {
        out.push_back(std::string(home) + "/.local/share/fonts/");
        out.push_back(std::string(home) + "/.fonts/");
    }
    return out;
}

bool Font_SameNameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The file a system font name stands for: the name itself or the name + ".ttf", first as a path
// below one of the folders, then (for a bare name, matched without regard to letter case, as the
// system folder of the original platform does) anywhere below them. Empty when there is none.
std::string Font_SystemPath(const char* name) {
    if (!name || !*name) return {};
    const std::string n = name;
    // A leading slash or a ".." anywhere is refused, so the paths built below start in one of the
    // folders and do not climb out by name.
    if (n.find("..") != std::string::npos || n.front() == '/') return {};
    // The exact name is tried in every folder before the name with ".ttf" is tried in any.
    const std::string candidates[2] = {n, n + ".ttf"};
    const std::vector<std::string> folders = Font_SystemFolders();
    for (const std::string& candidate : candidates)
        for (const std::string& folder : folders)
            if (LoadSave_FileExists((folder + candidate).c_str())) return folder + candidate;
    // A name with a slash has had its chance as a path; the walk below compares bare file names,
    // which such a name could not equal.
    if (n.find('/') != std::string::npos) return {};
    for (const std::string& candidate : candidates)
        for (const std::string& folder : folders) {
            // The error-code forms keep a missing or unreadable folder from throwing: the loop
            // ends for that folder and the search goes on with the next.
            std::error_code ec;
            std::filesystem::recursive_directory_iterator it(folder, ec), end;
            for (; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && Font_SameNameNoCase(it->path().filename().string(), candidate))
                    return it->path().string();
        }
    return {};
}
} // namespace

// Calling this again destroys the current library, and FreeType destroys a library's faces with
// it, so faces must be closed and dropped before a second call.
bool FontFT_Init() {
    if (s_library) FT_Done_FreeType(s_library);
    s_library = nullptr;
    const FT_Error e = FT_Init_FreeType(&s_library);
    if (e) {
        g_OutputConsole->Output("Error while initialising FreeType %d\n", int(e));
        // Left null so that the next OpenFace tries the initialisation again.
        s_library = nullptr;
        return false;
    }
    return true;
}

// Faces still open go with the library, so FontFT_CloseFace has to be called for each cache before
// this, not after.
void FontFT_Done() {
    if (s_library) FT_Done_FreeType(s_library);
    s_library = nullptr;
}

// Reads the spread of the "bsdf" module, which turns an already rendered bitmap into a distance
// field, as Allocate does for such caches. On failure *spread is left untouched.
bool FontFT_GetSpread(int* spread) {
    if (!s_library) return false;
    FT_Int value = 0;
    const FT_Error e = FT_Property_Get(s_library, "bsdf", "spread", &value);
    if (e) {
        g_OutputConsole->Output("Couldn't get SDF spread value from FreeType %d\n", int(e));
        return false;
    }
    *spread = int(value);
    return true;
}

// The value belongs to the library, not to one font: it affects later renders of every face, while
// cells already filled keep the field they were drawn with.
bool FontFT_SetSpread(int spread) {
    if (!s_library) return false;
    FT_Int value = spread;
    return FT_Property_Set(s_library, "bsdf", "spread", &value) == 0;
}

// Has to run before the font's file bytes are freed, because the face reads from them. Clearing
// the pointer makes a second call harmless and makes Allocate return null.
void FontFT_CloseFace(GlyphCache& cache) {
    if (cache.face) FT_Done_Face(cache.face);
    cache.face = nullptr;
}

bool Font_FileExists(const char* name) {
    return !Font_SystemPath(name).empty();
}

// The size is zero whenever no file is found. LoadTrueType hands the returned buffer back with
// Mem_Free, not with free.
std::uint8_t* Font_LoadFile(const char* name, std::size_t* size) {
    *size = 0;
    const std::string path = Font_SystemPath(name);
    if (path.empty()) return nullptr;
    return static_cast<std::uint8_t*>(LoadSave_ReadWholeFile(path.c_str(), size));
}

// A failed load is not reported to the caller here; the object exists either way, and its valid
// flag tells whether it can be used.
CFontQF::CFontQF(const char* fileName, float pointSize, bool isBold, bool isItalic, int firstChar, int lastChar) {
    sdfSpread = g_FreeTypeSpread;
    Release();
    // Allocate has this padding written into its arithmetic as 2 on each side and 4 in total, so
    // the two places must change together.
    cache.paddingX = cache.paddingY = 2;
    cache.font = this;
    name = strdup(fileName);
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    // The range is clamped to 0..255 at this point: -5..1000 becomes 0..255. OpenFace later
    // replaces the upper end.
    first = firstChar < 0 ? 0 : firstChar;
    last = lastChar > 255 ? 255 : lastChar;
    charset = 0;
    antialias = g_FontAddAntialias ? 3 : 0;
    LoadTrueType();
}

// Copies the font file into memory owned by the font, then leaves the parsing to OpenFace, which
// Font_CreateFromBytes shares.
bool CFontQF::LoadTrueType() {
    valid = false;
    // 1. The file: the save area, the program's files, the system fonts.
    std::size_t length = 0;
    void* bytes = nullptr;
    // The first place that has the name wins, so a file in the save area hides a bundled one, and
    // a bundled one hides a system font.
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name, &length);
    else if (Font_FileExists(name))
        bytes = Font_LoadFile(name, &length);
    if (!bytes) {
        g_OutputConsole->Output("FreeType :: unable to find font file %s\n", name);
        return false;
    }
    // The bytes move into a malloc block, the same kind Font_CreateFromBytes makes, so the font
    // holds them alike whichever way it was created. At least one byte is asked for, so null means
    // out of memory even for an empty file.
    fileBytes = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(length, 1)));
    if (!fileBytes) {
        Mem_Free(bytes);
        g_OutputConsole->Output("FreeType :: no memory for the font file %s\n", name);
        return false;
    }
    std::memcpy(fileBytes, bytes, length);
    Mem_Free(bytes);
    fileSize = std::int32_t(length);
    return OpenFace();
}

// Needs fileBytes, fileSize, size, first and name to be set. The valid flag becomes true at the
// very end, so any early return leaves the font marked unusable.
bool CFontQF::OpenFace() {
    valid = false;
    if (!s_library) FontFT_Init();
    if (!s_library) return false;
    const std::size_t length = std::size_t(fileSize);

    // 2. The face, 3. the size at 96 dpi, 4. the Unicode map.
    FT_Face face = nullptr;
    // FreeType does not copy a memory face: fileBytes must stay allocated and unmoved until the
    // face is closed.
    FT_Error e = FT_New_Memory_Face(s_library, fileBytes, FT_Long(length), 0, &face);
    if (e) {
        g_OutputConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(e), int(e),
                                name);
        return false;
    }
    // Stored before the remaining steps, so that when one of them fails the face is still
    // reachable for FontFT_CloseFace.
    cache.face = face;
    // The size is in points as 26.6 fixed point, and the zero width means the same as the height.
    // At 96 dpi 12 points are passed as 768 and give 12 * 96 / 72 = 16 pixels.
    e = FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 96, 96);
    if (e) {
        g_OutputConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", unsigned(e), int(e));
        return false;
    }
    e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (e) {
        g_OutputConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                                unsigned(e), int(e));
        return false;
    }

    // 5. The character map walk.
    struct Code {
        FT_ULong code;
        FT_UInt index;
    };
    std::vector<Code> codes;
    int all = 0, highest = 0;
    FT_UInt gi = 0;
    // The end of the map is told by glyph index 0, not by the code, since 0 could itself be a
    // mapped character.
    for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi)) {
        ++all;
        // A glyph's ch has 16 bits, so higher codes get no glyph; they still count in all, which
        // feeds the estimate of the texture size.
        if (c < 0x10000) {
            codes.push_back({c, gi});
            highest = std::max(highest, int(c));
        }
    }
    // Replaces the limit the font was created with, so the kerning range below runs up to the
    // highest code found.
    last = highest;
    // One more than the codes, for the synthetic space that takes slot 0 until the sort.
    glyphCount = int(codes.size()) + 1;
    glyphs = static_cast<FontGlyph**>(std::calloc(std::size_t(glyphCount), sizeof(FontGlyph*)));
    if (!glyphs) {
        // A count that stays at zero keeps loops over glyphCount away from the null table.
        glyphCount = 0;
        g_OutputConsole->Output("FreeType :: no memory for the glyphs of %s\n", name);
        return false;
    }
    ownsGlyphs = true;

    // 6. The synthetic space.
    FontGlyph* space = NewGlyph(0);
    space->ch = 32;
    // The advance rounded up becomes the width of the space. If the face maps no space, FreeType
    // loads its missing-glyph shape and that advance is used.
    if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) space->shift = std::int16_t(Ceil26(face->glyph->advance.x));
    glyphs[0] = space;

    // 7. Kerning: the pairs of the raw 'kern' table by right glyph, and the first character of
    // every glyph index within first..last.
    std::unordered_map<FT_UInt, std::vector<std::pair<FT_UInt, FT_Short>>> pairsByRight;
    std::unordered_map<FT_UInt, FT_ULong> charOfIndex;
    if (FT_HAS_KERNING(face)) {
        FT_ULong kernLength = 0;
        // The first call passes no buffer and just asks for the length; the second one reads. Four
        // bytes are the table's header, so anything shorter holds no subtable.
        if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &kernLength) == 0 && kernLength >= 4) {
            std::vector<std::uint8_t> t(kernLength);
            if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, t.data(), &kernLength) == 0) {
                // Font tables are big-endian. The helper does no bounds check; the conditions
                // around its callers keep at + 1 inside the table.
                auto u16 = [&](std::size_t at) { return std::uint16_t(t[at] << 8 | t[at + 1]); };
                std::size_t at = 4;
                while (at + 6 <= t.size()) {
                    const std::size_t start = at;
                    const std::uint16_t subLength = u16(at + 2), coverage = u16(at + 4);
                    // A subtable that claims to run past the table is cut at the table's end.
                    const std::size_t end = std::min<std::size_t>(t.size(), start + subLength);
                    // Takes horizontal kerning values in format 0 only: the high byte of coverage
                    // is the format, bit 0 means horizontal and bit 1 minimum values. The pairs
                    // start 14 bytes in, after the subtable header and the search fields.
                    if (coverage < 256 && (coverage & 3) == 1 && start + 14 <= end) {
                        const std::size_t fit = (end - (start + 14)) / 6;
                        // The stated pair count is limited to what fits. A subtable from 4 to 36
                        // has room for (36 - 18) / 6 = 3 pairs, so a count of 5 is read as 3.
                        const std::size_t n = std::min<std::size_t>(u16(start + 6), fit);
                        for (std::size_t p = 0; p < n; ++p) {
                            const std::size_t q = start + 14 + 6 * p;
                            // A record is left glyph, right glyph, signed amount. Grouping by the
                            // right glyph lets each glyph carry the pairs for the characters that
                            // may stand before it.
                            pairsByRight[u16(q + 2)].push_back({u16(q), FT_Short(u16(q + 4))});
                        }
                    }
                    // A length of zero would leave the position where it is and loop forever.
                    if (end <= start) break;
                    at = end;
                }
            }
        }
        for (const Code& c : codes)
            if (int(c.code) >= first && int(c.code) <= last) charOfIndex.emplace(c.index, c.code);
    }
    const bool kerning = !pairsByRight.empty();

    // 8. One glyph per code below 0x10000, from its metrics.
    const FT_Size_Metrics& m = face->size->metrics;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Code& c = codes[i];
        std::vector<FontKernPair> pairs;
        // Pairs are gathered just for characters in the range, the same range charOfIndex was
        // filled from; other characters get a glyph without pairs.
        if (kerning && int(c.code) >= first && int(c.code) <= last) {
            auto it = pairsByRight.find(c.index);
            if (it != pairsByRight.end())
                for (const auto& pair : it->second) {
                    auto other = charOfIndex.find(pair.first);
                    if (other == charOfIndex.end()) continue;
                    // Scales font units to 26.6 pixels and rounds to the nearest whole pixel. With
                    // 1000 units per em at 16 pixels, -100 becomes -102, and (-102 + 32) >> 6
                    // gives -2.
                    const int amount = int((FT_MulFix(pair.second, m.x_scale) + 32) >> 6);
                    pairs.push_back({std::int16_t(other->second), std::int16_t(amount)});
                }
            // Compared as unsigned because other is stored in a signed 16-bit field, where codes
            // from 0x8000 up would turn negative and sort first.
            std::sort(pairs.begin(), pairs.end(), [](const FontKernPair& a, const FontKernPair& b) {
                return std::uint16_t(a.other) < std::uint16_t(b.other);
            });
            // Comes after the sort, so a cut drops the pairs with the highest left characters.
            if (pairs.size() > 32767) pairs.resize(32767);
        }
        FontGlyph* g = NewGlyph(int(pairs.size()));
        std::copy(pairs.begin(), pairs.end(), g->Pairs());
        g->ch = std::uint16_t(c.code);
        // -1 marks a glyph that has no cell in the texture, the same mark Rebuild and Allocate set
        // when a glyph loses its cell.
        g->x = g->y = -1;
        if (FT_Load_Glyph(face, c.index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& gm = face->glyph->metrics;
            g->w = std::int16_t(Ceil26(gm.width));
            // The height runs from the top of the line to the bottom of the glyph: with an
            // ascender of 15 pixels, a bearing of 11 and a height of 14 it is 18. Allocate later
            // replaces these figures with those of the rendered bitmap.
            g->h = std::int16_t(Ceil26(m.ascender + gm.height - gm.horiBearingY));
            g->shift = std::int16_t(Ceil26(gm.horiAdvance));
            g->offset = std::int16_t(Ceil26(gm.horiBearingX));
        }
        glyphs[i + 1] = g;
    }
    // 9. In character order (the synthetic space sorts beside the face's own).
    std::stable_sort(glyphs, glyphs + glyphCount, [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    // Runs once the order is final. The stable sort keeps the synthetic space, which came from
    // slot 0, ahead of the face's own character 32.
    IndexGlyphs();
    // 10. The line height.
    lineHeight = Ceil26(m.height);

    // 11. The cache texture: halved while it would hold far more cells than characters.
    int side = std::max(1, g_FontTexturePageSize);
    // The 4 is the padding on both sides. With 20 by 24 cells and all = 96, a side of 512 holds
    // 546 cells, over the limit of 388, so it is halved; 256 holds 136 and stays.
    const long long cellW = Ceil26(m.max_advance) + 4, cellH = lineHeight + 4;
    if (cellW > 0 && cellH > 0)
        while (side > 1 && (long long)side * side / (cellW * cellH) > 4ll * (all + 1)) side /= 2;

    // 12. The texture, with a pixel copy that glyphs are written into.
    cache.cellSpread = sdfSpread;
    cache.font = this;
    const int id = GR_Texture_CreateSurface(side, side, false, kSurfaceRGBA8);
    TextureRecord* record = id >= 0 ? GR_Texture_GetRecord(id) : nullptr;
    if (!record || !record->native || !record->native->cpuPixels) {
        if (id >= 0) GR_Texture_Free(id);
        Error_Report("Couldn't initialise glyph cache due to missing texture");
    } else {
        cache.textureId = id;
        cache.textureRecord = record;
        cache.textureWidth = record->native->width;
        cache.textureHeight = record->native->height;
        // No cell size is known until a glyph is rendered. The -1 makes the first rendered glyph
        // take the growing branch in Allocate, which calls Rebuild.
        cache.cellWidth = cache.cellHeight = -1;
        auto* px = reinterpret_cast<std::uint32_t*>(record->native->cpuPixels);
        // Just the alpha carries a glyph's shape. Keeping empty texels white means that filtering
        // across an edge mixes in no dark colour.
        std::fill(px, px + std::size_t(cache.textureWidth) * cache.textureHeight, 0x00FFFFFFu);
        ownTexture = id;
    }
    // 13. The cell table.
    cells = static_cast<GlyphCacheCell**>(std::calloc(std::size_t(glyphCount), sizeof(GlyphCacheCell*)));
    // The table has glyphCount entries, the length Rebuild clears. The count is at least 1 here,
    // so null means out of memory.
    if (!cells) {
        g_OutputConsole->Output("FreeType :: no memory for the glyph cache of %s\n", name);
        return false;
    }
    valid = true;
    return true;
}

// Makes a font from bytes already in memory. They are copied, so the caller may free its own at
// once, and an object is returned even on failure: check its valid flag.
CFontQF* Font_CreateFromBytes(const char* name, const std::uint8_t* bytes, std::size_t length, float size, int first,
                              int last) {
    auto* f = new CFontQF();
    f->Release();
    f->cache.font = f;
    f->name = strdup(name);
    f->size = size;
    f->first = first < 0 ? 0 : first;
    f->last = last > 255 ? 255 : last;
    f->antialias = g_FontAddAntialias ? 3 : 0;
    f->fileBytes = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(length, 1)));
    if (!f->fileBytes) return f; // refused: a font that is not valid
    // memcpy must not be given a null source even for zero bytes, and an empty input may come with
    // one.
    if (length) std::memcpy(f->fileBytes, bytes, length);
    f->fileSize = std::int32_t(length);
    f->OpenFace();
    return f;
}

// Lets go of the cells and the texture without freeing the texture. Unlike Rebuild it leaves the
// glyphs' x and y as they stand.
void GlyphCache::Clear() {
    for (GlyphCacheCell* c = first; c;) {
        GlyphCacheCell* next = c->next;
        delete c;
        c = next;
    }
    first = last = nullptr;
    cellCount = 0;
    textureId = -1;
    textureRecord = nullptr;
}

void GlyphCache::Rebuild() {
    // 1. The pending batch may still draw from the old cells.
    VertexBuilder_Flush();
    // 2. Every cached glyph becomes uncached.
    for (GlyphCacheCell* c = first; c;) {
        GlyphCacheCell* next = c->next;
        // Back to the uncached mark, so no glyph goes on pointing into a grid that is about to
        // change.
        if (c->glyph) c->glyph->x = c->glyph->y = -1;
        delete c;
        c = next;
    }
    first = last = nullptr;
    cellCount = 0;
    // These entries would otherwise point to the cells just deleted.
    if (font && font->cells) std::fill(font->cells, font->cells + font->glyphCount, nullptr);
    // 3. No cell size yet: no cells.
    if (cellWidth <= 0 || cellHeight <= 0) return;
    // 4.-5. The grid, in order.
    const int pitchX = cellWidth + 2 * paddingX, pitchY = cellHeight + 2 * paddingY;
    // A 256 by 256 texture with 20 by 24 cells and padding 2 has a pitch of 24 by 28, so 9 rows of
    // 10, 90 cells. At least one cell is made even if it does not fit; Allocate then refuses it by
    // its bounds check.
    cellCount = std::max(1, (textureHeight / pitchY) * (textureWidth / pitchX));
    int x = paddingX, y = paddingY;
    for (int i = 0; i < cellCount; ++i) {
        auto* c = new GlyphCacheCell();
        c->x = x;
        c->y = y;
        c->prev = last;
        if (last)
            last->next = c;
        else
            first = c;
        last = c;
        x += pitchX;
        // Wraps when the next cell would not fit with its right padding. In the same example x
        // runs from 2 to 218, and 242 is past 256 - 2 - 20 = 234.
        if (x > textureWidth - paddingX - cellWidth) {
            x = paddingX;
            y += pitchY;
        }
    }
}

// Renders first, because the bitmap's size decides whether the grid must grow, and picks a cell
// afterwards. The face's glyph slot keeps the bitmap meanwhile, so no other glyph may be loaded
// from this face until the pixels are copied.
GlyphCacheCell* GlyphCache::Allocate(FontGlyph* g, std::uint32_t frame, bool aa) {
    if (!face || !font) return nullptr;
    // 1. Render: grey or mono, then as a distance field when the cache holds those.
    bool rendered = false;
    // A character the face does not map gives index 0, the face's missing-glyph shape.
    const FT_UInt index = FT_Get_Char_Index(face, g->ch);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, aa ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        rendered = true;
        // The slot already holds a bitmap, so this pass converts that bitmap into a distance
        // field, with the spread set by FontFT_SetSpread.
        if (sdf) FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF);
    }
    ++s_rendered;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const FT_Size_Metrics& m = face->size->metrics;
    int top = 0;
    // 2. The cells grow to hold the glyph (dropping every cached glyph).
    if (rendered) {
        // The rows between the top of the line and the glyph. A glyph taller than the ascender
        // counts as 0 here, and its overshoot goes to yoffset below.
        top = std::max(0, int((m.ascender - slot->metrics.horiBearingY + 63) >> 6));
        const int needW = int(bm.width), needH = top + int(bm.rows);
        if (cellWidth < needW || cellHeight < needH) {
            // Cells grow and do not shrink, so the costly rebuilds stop once the largest glyph in
            // use has been met.
            cellWidth = std::max(cellWidth, needW);
            cellHeight = std::max(cellHeight, needH);
            Rebuild();
        }
    }
    // A glyph that failed to render before any cell exists has nowhere to go.
    if (!last) return nullptr;
    // 3. The least recently allocated cell becomes the newest.
    GlyphCacheCell* cell = last;
    // With a single cell first and last are the same and there is nothing to relink. After a
    // Rebuild the last cell of the grid is handed out first.
    if (cell != first) {
        last = cell->prev;
        last->next = nullptr;
        cell->prev = nullptr;
        cell->next = first;
        first->prev = cell;
        first = cell;
    }
    // 4. Its old glyph: the batch may draw it this frame.
    if (cell->glyph) {
        // The flush has to come before the pixels are overwritten, or quads already batched would
        // show the new glyph in place of the old.
        if (cell->lastUseFrame == frame) VertexBuilder_Flush();
        cell->glyph->x = cell->glyph->y = -1;
    }
    // 5. The cell holds the glyph.
    cell->glyph = g;
    g->x = std::int16_t(cell->x);
    g->y = std::int16_t(cell->y);
    cell->lastUseFrame = frame;
    // 6. The padded rectangle must lie in the texture.
    const int x0 = cell->x - 2, y0 = cell->y - 2, pw = cellWidth + 4, ph = cellHeight + 4;
    // This is where a single cell larger than the texture ends up. The glyph goes back to
    // uncached, yet the cell is still returned.
    if (x0 < 0 || x0 + pw > textureWidth || y0 < 0 || y0 + ph > textureHeight) {
        g_OutputConsole->Output(
            "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n",
            textureWidth, textureHeight, x0, y0, x0 + pw, y0 + ph);
        g->x = g->y = -1;
        return cell;
    }
    auto* record = static_cast<TextureRecord*>(textureRecord);
    NativeTexture* native = record ? record->native : nullptr;
    if (!native || !native->cpuPixels) return cell;
    auto* px = reinterpret_cast<std::uint32_t*>(native->cpuPixels);
    // 7. Cleared to transparent white.
    for (int y = y0; y < y0 + ph; ++y)
        std::fill(px + std::size_t(y) * textureWidth + x0, px + std::size_t(y) * textureWidth + x0 + pw, 0x00FFFFFFu);
    // 8. The metrics of the rendered glyph, and its pixels.
    if (rendered) {
        g->w = std::int16_t(bm.width);
        g->shift = std::int16_t(Ceil26(slot->advance.x));
        g->offset = std::int16_t(Ceil26(slot->metrics.horiBearingX));
        int t = int((m.ascender - slot->metrics.horiBearingY + 63) >> 6);
        if (t < 0) {
            // Example: an ascender of 15 pixels and a bearing of 17 give -2, so the bitmap starts
            // at the cell's top and yoffset keeps the -2 for placing it.
            g->yoffset = std::int16_t(t);
            t = 0;
        }
        g->h = std::int16_t(t + int(bm.rows));
        const int rows = std::min(int(bm.rows), cellHeight - t);
        const int cols = std::min(int(bm.width), cellWidth);
        for (int r = 0; r < rows; ++r) {
            // Rows are stepped by pitch, not by width, since FreeType may pad them.
            const unsigned char* src = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
            std::uint32_t* dst = px + std::size_t(cell->y + t + r) * textureWidth + cell->x;
            for (int col = 0; col < cols; ++col) {
                int alpha;
                switch (bm.pixel_mode) {
                    case FT_PIXEL_MODE_MONO:
                        // Eight pixels to a byte, the leftmost in the highest bit: column 10 is
                        // bit 0x20 of byte 1.
                        alpha = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                        break;
                    case FT_PIXEL_MODE_GRAY2:
                        alpha = ((src[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 63;
                        break;
                    case FT_PIXEL_MODE_GRAY4:
                        alpha = ((src[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 7;
                        break;
                    case FT_PIXEL_MODE_GRAY:
                    case FT_PIXEL_MODE_LCD:
                    case FT_PIXEL_MODE_LCD_V:
                        alpha = src[col];
                        break;
                    default:
                        alpha = -1;
                        break;
                }
                // Outside the switch, so it leaves the column loop: an unknown pixel format leaves
                // the row transparent.
                if (alpha < 0) break;
                dst[col] = 0x00FFFFFFu | (std::uint32_t(alpha) << 24);
            }
        }
    }
    // 9. Uploaded.
    GR_D3D_UpdateTextureRegion(native, x0, y0, pw, ph);
    return cell;
}
