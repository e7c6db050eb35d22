// The texture group chunk (TGIN): a version, a count and the absolute offsets of 32-byte group
// entries, each naming its pages, sprites, fonts and tilesets through lists elsewhere in the chunk.
#include "Files/Graphics/TextureGroup_Chunk.h"

#include "Files/Graphics/TextureGroup.h"
#include "Files/Runner/DataFileImage.h"

namespace TextureGroupTable {
void Replace(std::vector<TextureGroup>&& groups);
}

namespace {
std::vector<std::int32_t> ReadList(const ChunkSpan& span, std::uint32_t offset, std::uint32_t group, const char* what) {
    std::vector<std::int32_t> list;
    if (!offset) return list;
    std::uint32_t count = 0;
    const std::uint8_t* words = nullptr;
    if (!span.List(offset, count, words) || !span.Take(count, "TGIN")) {
        DataFile_ChunkProblem("TGIN", "the %s list of group %u lies outside the chunk; none", what, unsigned(group));
        return list;
    }
    for (std::uint32_t i = 0; i < count; ++i) list.push_back(DataFile_I32(words + 4 * i));
    return list;
}
} // namespace

bool TextureGroup_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkView view{chunk, length};
    const ChunkSpan span(image, chunk, length);
    // 1. Versions 0 and 1 share one layout; a later one is not understood.
    const std::uint32_t version = view.U32(0);
    if (version > 1) {
        DataFile_ChunkProblem("TGIN", "version %u is not supported", unsigned(version));
        return false;
    }
    // 2. One record per group; the free indices start after them.
    const std::uint64_t count = view.U32(4);
    if (!view.Has(8, count * 4)) {
        DataFile_ChunkProblem("TGIN", "the list of %u groups runs past the chunk (%u bytes); no groups",
                              unsigned(count), unsigned(length));
        TextureGroupTable::Replace({});
        return false;
    }
    std::vector<TextureGroup> groups(count);
    // 3. Each group's names, kind and lists.
    for (std::uint32_t i = 0; i < count; ++i) {
        TextureGroup& g = groups[i];
        const std::uint8_t* entry = span.At(view.U32(8 + 4 * std::uint64_t(i)), 32);
        if (!entry) {
            DataFile_ChunkProblem("TGIN", "group %u lies outside the chunk", unsigned(i));
            continue;
        }
        const char* name = span.String(DataFile_U32(entry));
        const char* folder = span.String(DataFile_U32(entry + 4));
        const char* extension = span.String(DataFile_U32(entry + 8));
        g.name = name ? name : "";
        g.folder = folder ? folder : "";
        g.extension = extension ? extension : "";
        g.kind = DataFile_I32(entry + 12);
        g.inUse = 1;
        g.loaded = g.kind == 0 ? 1 : 0;
        g.pages = ReadList(span, DataFile_U32(entry + 16), i, "page");
        g.sprites = ReadList(span, DataFile_U32(entry + 20), i, "sprite");
        g.fonts = ReadList(span, DataFile_U32(entry + 24), i, "font");
        g.tilesets = ReadList(span, DataFile_U32(entry + 28), i, "tileset");
    }
    TextureGroupTable::Replace(std::move(groups));
    return true;
}
