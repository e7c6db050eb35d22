// The texture page chunk (TXTR): registers each page and patches the texture page entries.
#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/DataFile_Links.h"

#include <algorithm>
#include "Files/Graphics/Graphics_Services.h"

namespace {
void TextureGroup_Remap() {
    TextureGroup_RemapTextureIds();
    TextureGroup_MarkInternal();
}
} // namespace

bool TXTR_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkView view{chunk, length};
    const ChunkSpan span(image, chunk, length);
    const std::uint64_t count = view.U32(0);
    g_DataFileState.texturePageIds.clear();
    if (!view.Has(4, count * 4)) {
        DataFile_ChunkProblem("TXTR", "the list of %u pages runs past the chunk (%u bytes); no pages", unsigned(count),
                              unsigned(length));
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t offset = view.U32(4 + i * 4);
        const std::uint8_t* entry = offset ? span.At(offset, 28) : nullptr;
        if (offset && !entry)
            DataFile_ChunkProblem("TXTR", "page %u at offset %u lies outside the chunk", unsigned(i), offset);
        if (!entry) {
            g_DataFileState.texturePageIds.push_back(-1);
            continue;
        }
        const std::uint32_t flags = DataFile_U32(entry);
        const std::uint32_t blobLength = DataFile_U32(entry + 8);
        const std::uint32_t blobOffset = DataFile_U32(entry + 24);
        const std::uint8_t* blob = blobOffset ? DataFile_At(blobOffset, blobLength) : nullptr;
        if (blobOffset && !blob)
            DataFile_ChunkProblem("TXTR", "page %u's image (%u bytes at offset %u) lies outside the data file",
                                  unsigned(i), blobLength, blobOffset);
        // A page without a blob is loaded on demand; the graphics area keeps its size then.
        const int id = GR_Texture_AddPage(blob, blob ? blobLength : 0, (flags & 1) != 0);
        g_DataFileState.texturePageIds.push_back(id);
        // The record learns its page, group page number and mip count; a page loaded on demand
        // keeps the size its entry declares until it loads.
        if (TextureRecord* r = GR_Texture_GetRecord(id)) {
            r->pageIndex = std::int32_t(i);
            r->groupPage = std::int32_t(DataFile_U32(entry + 20));
            r->mipCount = std::int32_t(DataFile_U32(entry + 4));
            if (!r->native) {
                const int w = std::max<int>(1, DataFile_U32(entry + 12) & 0xFFFF);
                const int h = std::max<int>(1, DataFile_U32(entry + 16) & 0xFFFF);
                r->width = r->nativeWidth = std::int16_t(w);
                r->height = r->nativeHeight = std::int16_t(h);
                r->texelWidth = 1.0f / float(w);
                r->texelHeight = 1.0f / float(h);
            } else if (r->mipCount != 0) {
                r->native->flags |= kNtWantsMips;
                r->native->mipCount = r->mipCount;
            }
        }
    }

    // Page indices of the texture page entries become texture ids, and so do the groups' pages.
    TextureGroup_Remap();
    std::uint8_t* entries = g_DataFileState.texturePageEntries;
    if (!entries) return true;
    // Script texture values that point into this chunk name page entries.
    GR_Texture_SetEntryRange(entries, entries + g_DataFileState.texturePageEntriesLength);
    const ChunkView pages{entries, g_DataFileState.texturePageEntriesLength};
    const ChunkSpan entrySpan(image, entries, g_DataFileState.texturePageEntriesLength);
    const std::uint64_t entryCount = pages.U32(0);
    if (!pages.Has(4, entryCount * 4)) return true;
    for (std::uint64_t i = 0; i < entryCount; ++i) {
        std::uint8_t* entry = entrySpan.At(pages.U32(4 + i * 4), kTexturePageEntrySize);
        if (!entry) continue;
        std::int16_t page;
        std::memcpy(&page, entry + 20, 2);
        if (page < 0 || std::size_t(page) >= g_DataFileState.texturePageIds.size()) {
            g_DebugConsole->Output("what!!!!\n");
            continue;
        }
        const std::uint16_t id = std::uint16_t(g_DataFileState.texturePageIds[page] & 0xFFFF);
        std::memcpy(entry + 20, &id, 2);
    }
    return true;
}
