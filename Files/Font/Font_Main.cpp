// The font table and its ids, the FONT reader, and the adding, replacing and deleting of fonts.
#include "Files/Font/Font_Main.h"

#include "Files/Code/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_FreeType.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/Support_Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Fonts live in slots whose position is their id, with their names in a second list of the same
// length. Font_Load fills the slots from the data file and keeps the same pointers in
// s_dataFileFonts, from which Font_RestoreDataFileFont can refill a slot. Adding appends, deleting
// leaves a null slot and replacing swaps the font inside its slot, so the other ids do not move
// until the table is emptied. The table owns its fonts; deleting and replacing first clear the
// font from s_dataFileFonts.
std::vector<CFontQF*> s_fonts;
std::vector<char*> s_names;
std::vector<CFontQF*> s_dataFileFonts;
int s_dataFileCount = 0;

// A data-file font still in its slot is skipped by the first loop because the second one frees it;
// without that test it would be deleted twice.
void Font_EmptyTable() {
    // Data-file fonts that a texture group took out of the table are freed with the others.
    for (std::size_t i = 0; i < s_dataFileFonts.size(); ++i)
        if (s_dataFileFonts[i] && (i >= s_fonts.size() || s_fonts[i] != s_dataFileFonts[i])) delete s_dataFileFonts[i];
    for (CFontQF* f : s_fonts) delete f;
    for (char* n : s_names) std::free(n);
    s_fonts.clear();
    s_names.clear();
    s_dataFileFonts.clear();
    s_dataFileCount = 0;
}

// Grows by five slots when full; answers the new font's index.
int Font_AddToTable(CFontQF* font) {
    if (s_fonts.size() == s_fonts.capacity()) {
        s_fonts.reserve(s_fonts.size() + 5);
        s_names.reserve(s_names.size() + 5);
    }
    // The font passed in belongs to this function, so one whose constructor failed is freed here
    // and the caller gets only -1.
    if (!font->valid) {
        delete font;
        return -1;
    }
    // New fonts go at the end even when deleted slots are free, so a deleted font's id is not
    // handed out again while the table lasts. With 12 slots in use the font gets index 12 and the
    // name "__newfont12".
    const int index = int(s_fonts.size());
    s_fonts.push_back(font);
    char name[32];
    std::snprintf(name, sizeof name, "__newfont%d", index);
    s_names.push_back(strdup(name));
    return index;
}

// The map of one character per frame of the sprite, from the first character on.
std::string Font_SequentialMap(int spriteIndex, int first) {
    // With first at 65 and three frames the map is "ABC".
    std::string map;
    const int frames = Sprite_GetFrameCount(spriteIndex);
    for (int i = 0; i < frames; ++i) {
        char bytes[8] = {};
        char* cursor = bytes;
        Utf8_Encode(cursor, std::uint32_t(first + i));
        map.append(bytes, cursor);
    }
    return map;
}
} // namespace

CFontQF* Font_Data(int index) {
    if (index < 0 || index >= int(s_fonts.size())) return nullptr;
    return s_fonts[index];
}

bool Font_Exists(int index) {
    return Font_Data(index) != nullptr;
}

int Font_Count() {
    return int(s_fonts.size());
}

void* const* Font_Table() {
    // This is the vector's own storage, so the pointer goes stale when an added font makes the
    // table grow.
    return reinterpret_cast<void* const*>(s_fonts.data());
}

int Font_Find(const char* name) {
    if (!name) return -1;
    // Deleted slots are skipped, and of several fonts with the same name the lowest index wins.
    for (std::size_t i = 0; i < s_fonts.size(); ++i)
        if (s_fonts[i] && s_names[i] && std::strcmp(s_names[i], name) == 0) return int(i);
    return -1;
}

const char* Font_GetName(int index) {
    if (!Font_Exists(index)) return "<undefined>";
    return s_names[index] ? s_names[index] : "";
}

// A data-file font that is destroyed can no longer be restored.
static void Font_Forget(CFontQF* font) {
    // The match is by address and must come before the delete: a pointer left here would be put
    // back by a restore or freed again by Font_EmptyTable.
    for (CFontQF*& f : s_dataFileFonts)
        if (f == font) f = nullptr;
}

bool Font_Delete(int index) {
    if (!Font_Exists(index)) return false;
    Font_Forget(s_fonts[index]);
    delete s_fonts[index];
    s_fonts[index] = nullptr;
    std::free(s_names[index]);
    s_names[index] = nullptr;
    return true;
}

bool Font_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    Font_EmptyTable();
    const ChunkView view{chunk, length};
    // Held in 64 bits so that count * 4 cannot wrap: in 32 bits, 0x40000000 fonts would come to 0
    // bytes and pass the check below.
    const std::uint64_t count = view.U32(0);
    if (!view.Has(4, count * 4)) {
        g_DebugConsole->Output("FONT: the list of %u fonts runs past the chunk (%u bytes); no fonts\n", unsigned(count),
                               unsigned(length));
        return false;
    }
    const unsigned version = g_GameHeader.version;
    const std::uint32_t entrySize = version >= 17 ? 60 : 44;
    s_fonts.assign(count, nullptr);
    s_names.assign(count, nullptr);
    for (std::uint64_t i = 0; i < count; ++i) {
        // The offsets follow the count, so font 2 has its offset at byte 12. A zero offset leaves
        // a null slot, which keeps later ids in place.
        const std::uint32_t offset = view.U32(4 + 4 * i);
        if (!offset) continue;
        const std::uint8_t* entry = DataFile_At(offset, entrySize);
        const char* problem = "it lies outside the data file";
        auto* font = new CFontQF();
        if (!entry || !font->LoadFromChunk(entry, version, &problem)) {
            g_DebugConsole->Output("FONT: font %u cannot be read: %s; no fonts\n", unsigned(i), problem);
            // This font is not in the table yet, so emptying the table would not free it.
            delete font;
            Font_EmptyTable();
            return false;
        }
        s_fonts[i] = font;
        if (const char* name = DataFile_String(DataFile_U32(entry))) s_names[i] = strdup(name);
    }
    s_dataFileFonts = s_fonts;
    s_dataFileCount = int(count);
    return true;
}

void Font_Init() {
    // The fonts go before the library is started again: their faces belong to the old one.
    Font_EmptyTable();
    if (FontFT_Init()) {
        int spread = g_FreeTypeSpread;
        if (FontFT_GetSpread(&spread)) g_FreeTypeSpread = spread;
    }
}

void Font_ReleaseAll() {
    // Textures are released while the fonts still exist, since Font_Init deletes them.
    for (CFontQF* f : s_fonts)
        if (f) f->FreeTexture();
    Font_Init();
}

int Font_AddTTF(const char* fileName, float size, bool bold, bool italic, int first, int last) {
    return Font_AddToTable(new CFontQF(fileName ? fileName : "", size, bold, italic, first, last));
}

int Font_AddSprite(int spriteIndex, int first, int proportional, int separation) {
    return Font_AddSpriteExt(spriteIndex, Font_SequentialMap(spriteIndex, first).c_str(), proportional, separation);
}

int Font_AddSpriteExt(int spriteIndex, const char* utf8Map, int proportional, int separation) {
    return Font_AddToTable(new CFontQF(spriteIndex, utf8Map ? utf8Map : "", proportional, separation));
}

bool Font_ReplaceSpriteExt(int fontIndex, int spriteIndex, const char* utf8Map, int proportional, int separation) {
    if (fontIndex < 0 || fontIndex >= int(s_fonts.size())) return false;
    // The new font is built before the old one is touched, so a failure leaves the slot as it was.
    // The slot's name stays the same either way.
    auto* font = new CFontQF(spriteIndex, utf8Map ? utf8Map : "", proportional, separation);
    if (!font->valid) {
        delete font;
        return false;
    }
    Font_Forget(s_fonts[fontIndex]);
    delete s_fonts[fontIndex];
    s_fonts[fontIndex] = font;
    return true;
}

bool Font_ReplaceSprite(int fontIndex, int spriteIndex, int first, int proportional, int separation) {
    return Font_ReplaceSpriteExt(fontIndex, spriteIndex, Font_SequentialMap(spriteIndex, first).c_str(), proportional,
                                 separation);
}

void Font_CollectIds(std::vector<std::int32_t>* ids) {
    for (std::size_t i = 0; i < s_fonts.size(); ++i)
        if (s_fonts[i]) ids->push_back(std::int32_t(i));
}

int Font_DataFileCount() {
    return s_dataFileCount;
}

void Font_RestoreDataFileFont(int index) {
    if (index < 0 || index >= s_dataFileCount || index >= int(s_fonts.size())) return;
    // The font the slot holds instead is freed here rather than lost.
    if (s_fonts[index] != s_dataFileFonts[index]) delete s_fonts[index];
    // For a data-file font that was deleted or replaced the remembered pointer is null, so
    // restoring it empties the slot.
    s_fonts[index] = s_dataFileFonts[index];
}
