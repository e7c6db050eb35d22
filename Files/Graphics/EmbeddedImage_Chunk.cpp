/*
 * Reads a chunk's list of named images and answers lookups by name with the matching page entry.
 * Loading replaces the list and forgets the fallback, so GR_Texture_FindFallback has to run after
 * it; until then EmbeddedImage_FallbackTexture answers -1. The list holds bare pointers, so what
 * they point to must outlive it.
 */
#include "Files/Graphics/EmbeddedImage_Chunk.h"

#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Runner/DataFileImage.h"

#include <cstring>
#include <vector>

namespace {
struct EmbeddedImage {
    const char* name;
    TexturePageEntry* entry;
};
std::vector<EmbeddedImage> s_images;
TexturePageEntry* s_fallback = nullptr;
} // namespace

bool EmbeddedImage_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkView view{chunk, length};
    const ChunkSpan span(image, chunk, length);
    s_images.clear();
    s_fallback = nullptr;
    const std::uint32_t version = view.U32(0);
    if (version != 1) {
        DataFile_ChunkProblem("EMBI", "version %u is not supported", unsigned(version));
        return false;
    }
    // Held in 64 bits so that count * 8 cannot wrap: 0x20000000 images would come to 0 bytes in 32
    // bits.
    const std::uint64_t count = view.U32(4);
    if (!view.Has(8, count * 8)) {
        DataFile_ChunkProblem("EMBI", "the list of %u images runs past the chunk (%u bytes); no images",
                              unsigned(count), unsigned(length));
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* name = span.String(view.U32(8 + i * 8));
        const std::uint32_t entryOffset = view.U32(12 + i * 8);
        // The entries lie in the TPAG chunk, anywhere in the image.
        auto* entry = entryOffset ? reinterpret_cast<TexturePageEntry*>(DataFile_At(entryOffset, kTexturePageEntrySize))
                                  : nullptr;
        if (entryOffset && !entry)
            DataFile_ChunkProblem("EMBI", "image %u's page entry at offset %u lies outside the data file", unsigned(i),
                                  entryOffset);
        // An image with a zero or bad entry offset is still listed, with a null entry, so the list
        // keeps the chunk's count and order.
        s_images.push_back({name ? name : "", entry});
    }
    return true;
}

TexturePageEntry* EmbeddedImage_Find(const char* name, bool substring) {
    if (!name) return nullptr;
    // The first match ends the search even if its entry is null, so null can also mean a listed
    // image without an entry.
    for (const EmbeddedImage& image : s_images)
        if (substring ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0)
            return image.entry;
    return nullptr;
}

int EmbeddedImage_Count() {
    return int(s_images.size());
}

void EmbeddedImage_Clear() {
    s_images.clear();
    s_fallback = nullptr;
}

void GR_Texture_FindFallback() {
    s_fallback = EmbeddedImage_Find("fallbacktexture", true);
}

int EmbeddedImage_FallbackTexture() {
    // The 16-bit cast gives 0..65535, so no stored value reads as the -1 for no fallback.
    return s_fallback ? int(std::uint16_t(s_fallback->texture)) : -1;
}
