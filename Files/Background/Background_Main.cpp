// The tileset table: three parallel arrays of slots (the current record, the record loaded from
// the data file, the name), filled by the BGND reader and changed later only by freeing and
// restoring slots. Slot numbers never move.
#include "Files/Background/Background_Chunk.h"

#include "Files/Runner/DataFileImage.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {

std::vector<CBackground*> s_current;
std::vector<CBackground*> s_loaded;
std::vector<char*> s_names;
int s_loadedCount = 0;

bool Slot(int index) {
    return index >= 0 && index < static_cast<int>(s_current.size());
}

void FreeName(int slot) {
    MemoryManager_Free(s_names[static_cast<std::size_t>(slot)]);
    s_names[static_cast<std::size_t>(slot)] = nullptr;
}

char* CopyName(const char* name) {
    if (!name) return nullptr;
    const std::size_t n = std::strlen(name);
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n + 1, __FILE__, __LINE__, false));
    if (copy) std::memcpy(copy, name, n + 1); // refused (reported): no name
    return copy;
}

// Reads one entry at an absolute offset into a new record; null (reported) when it is damaged.
CBackground* ReadEntry(const ChunkSpan& span, std::uint32_t offset, int slot, const char** name) {
    constexpr std::uint32_t kHead = 24, kTileHead = 72;
    const std::uint8_t* e = span.At(offset, kHead);
    if (!e) {
        DataFile_ChunkProblem("BGND", "entry %d lies outside the chunk; the slot stays empty", slot);
        return nullptr;
    }
    // The tile ids are read in place as 32-bit words: the entry must sit on a word boundary.
    if (reinterpret_cast<std::uintptr_t>(e) % alignof(std::uint32_t) != 0) {
        DataFile_ChunkProblem("BGND", "entry %d at %u is not on a 4-byte boundary; the slot stays empty", slot, offset);
        return nullptr;
    }
    auto* b = new CBackground;
    *name = span.String(DataFile_U32(e));
    b->chunkFlag1 = DataFile_U32(e + 4) != 0;
    b->chunkFlag2 = DataFile_U32(e + 8) != 0;
    b->preload = DataFile_U32(e + 12) != 0;
    if (const std::uint32_t tpe = DataFile_U32(e + 16)) {
        const bool inImage = span.Holds(tpe, kTexturePageEntrySize) ||
                             (span.image == g_DataFile.base && DataFile_InImage(tpe, kTexturePageEntrySize));
        if (inImage) {
            b->pageEntry = span.image + tpe;
            std::int16_t w, h;
            std::memcpy(&w, b->pageEntry + 16, 2);
            std::memcpy(&h, b->pageEntry + 18, 2);
            b->width = w;
            b->height = h;
        } else {
            DataFile_ChunkProblem("BGND", "entry %d: its texture page entry lies outside the file", slot);
        }
    }
    if (DataFile_I32(e + 20) < 2) return b;
    const std::uint8_t* t = span.At(offset, kTileHead);
    if (!t) {
        DataFile_ChunkProblem("BGND", "entry %d: its tile layout runs past the chunk; left out", slot);
        return b;
    }
    const std::int32_t frames = DataFile_I32(t + 52), tiles = DataFile_I32(t + 56);
    const std::uint64_t ids = frames > 0 && tiles > 0 ? std::uint64_t(frames) * std::uint64_t(tiles) : 0;
    if (frames < 0 || tiles < 0 || !span.Holds(std::uint64_t(offset) + kTileHead, ids * 4)) {
        DataFile_ChunkProblem("BGND", "entry %d: %d tiles of %d frames do not fit in the chunk; left out", slot, tiles,
                              frames);
        return b;
    }
    b->tileWidth = DataFile_I32(t + 24);
    b->tileHeight = DataFile_I32(t + 28);
    b->tileSeparationX = DataFile_I32(t + 32);
    b->tileSeparationY = DataFile_I32(t + 36);
    b->tileBorderX = DataFile_I32(t + 40);
    b->tileBorderY = DataFile_I32(t + 44);
    b->tileColumns = DataFile_I32(t + 48);
    b->frameCount = frames;
    b->tileCount = tiles;
    b->spriteIndex = DataFile_I32(t + 60);
    b->frameLength = static_cast<std::int64_t>(DataFile_U64(t + 64));
    b->tileIds = ids ? reinterpret_cast<const std::uint32_t*>(t + kTileHead) : nullptr;
    return b;
}

} // namespace

std::int32_t CBackground::TexturePage() const {
    if (!pageEntry) return texture;
    std::int16_t page;
    std::memcpy(&page, pageEntry + 20, 2);
    return page;
}

bool Background_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkSpan span(image, chunk, length);
    std::uint32_t count = 0;
    const std::uint8_t* words = nullptr;
    if (!span.image || !span.List(static_cast<std::uint32_t>(span.begin), count, words)) {
        if (length) DataFile_ChunkProblem("BGND", "its list of %u tilesets does not fit in the chunk", count);
        count = 0;
    }
    for (std::size_t k = 0; k < s_names.size(); ++k) FreeName(static_cast<int>(k));
    s_current.assign(count, nullptr);
    s_loaded.assign(count, nullptr);
    s_names.assign(count, nullptr);
    s_loadedCount = static_cast<int>(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t offset = DataFile_U32(words + 4 * k);
        if (!offset) continue;
        const char* name = nullptr;
        CBackground* b = ReadEntry(span, offset, static_cast<int>(k), &name);
        s_current[k] = s_loaded[k] = b;
        s_names[k] = b ? CopyName(name) : nullptr;
    }
    return true;
}

CBackground* Background_Get(int index) {
    return Slot(index) ? s_current[static_cast<std::size_t>(index)] : nullptr;
}

bool Background_Exists(int index) {
    return Background_Get(index) != nullptr;
}

int Background_Count() {
    return static_cast<int>(s_current.size());
}

int Background_Find(const char* name) {
    if (!name) return -1;
    for (std::size_t k = 0; k < s_current.size(); ++k)
        if (s_current[k] && s_names[k] && std::strcmp(s_names[k], name) == 0) return static_cast<int>(k);
    return -1;
}

const char* Background_GetName(int index) {
    if (!Background_Exists(index) || !s_names[static_cast<std::size_t>(index)]) return "<undefined>";
    return s_names[static_cast<std::size_t>(index)];
}

void Background_ListIds(std::vector<int>& out) {
    for (std::size_t k = 0; k < s_current.size(); ++k)
        if (s_current[k]) out.push_back(static_cast<int>(k));
}

bool Background_Free(int index) {
    if (!Background_Exists(index)) return false;
    CBackground* b = s_current[static_cast<std::size_t>(index)];
    s_current[static_cast<std::size_t>(index)] = nullptr;
    // The loaded record and its name stay for Background_Restore (freeing them would leave the
    // restored slot dangling); an empty slot is found by no lookup.
    if (b != s_loaded[static_cast<std::size_t>(index)]) {
        delete b;
        FreeName(index);
    }
    return true;
}

int Background_CountLoaded() {
    return s_loadedCount;
}

void Background_Restore(int index) {
    if (index < 0 || index >= s_loadedCount || index >= static_cast<int>(s_loaded.size())) return;
    const auto k = static_cast<std::size_t>(index);
    if (s_current[k] == s_loaded[k]) return;
    delete s_current[k]; // a record made at run time in the slot
    s_current[k] = s_loaded[k];
}

void Background_FreeAll() {
    for (std::size_t k = 0; k < s_current.size(); ++k) {
        if (s_current[k] && s_current[k] != s_loaded[k]) delete s_current[k];
        FreeName(static_cast<int>(k));
    }
    for (CBackground* b : s_loaded) delete b;
    s_current.clear();
    s_names.clear();
    s_loaded.clear();
    s_loadedCount = 0;
}

void Tileset_InitTextures() {
    // Records from the data file have no bitmap of their own: their page entry names the texture
    // and stays. Records made at run time would get their texture here; none are made yet.
    for (CBackground* b : s_current)
        if (b && !b->bitmap) b->texture = -1;
}

bool Tileset_GetAnimation(int tileset, int* frames, std::int64_t* frameMicros) {
    CBackground* b = Background_Get(tileset);
    if (!b || b->frameCount <= 0) return false;
    if (frames) *frames = b->frameCount;
    if (frameMicros) *frameMicros = b->frameLength;
    return true;
}
