// The image side of the data file: page blobs in the compact format (plain "fioq" or packed
// "2zoq"), and the texture group (TGIN) and embedded image (EMBI) chunks.
#pragma once

#include "builder/Chunks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qfbuild {

// RGBA8 pixels (rows from the top) in the compact format; packed wraps the plain image in bzip2.
std::vector<std::uint8_t> CompactImageBlob(const std::uint8_t* rgba, int width, int height, bool packed);

// Sets the page's size from its image (PNG, JPEG, GIF, DDS, compact or "RAW ") and stores the
// blob as asked: "as_is", "png", "compact" or "compact_packed" (decoded and encoded again). False
// with the problem when the image cannot be read or stored so.
bool PageImage_Store(TexturePageDesc& page, const std::string& store, std::string* problem);

// TGIN: version 1 and one entry per group.
struct TextureGroupDesc {
    std::string name;
    std::string folder;     // "" when the page files lie in the base folder
    std::string extension;  // with its dot
    std::uint32_t kind = 0; // 0 default, 1 dynamic
    std::vector<std::uint32_t> pages, sprites, fonts, tilesets;
};
void WriteTextureGroups(DataFileWriter& writer, const std::vector<TextureGroupDesc>& groups, std::uint32_t version = 1);

// EMBI: version 1, per image its name and the page entry it uses (an index into the TPAG entries
// written by WriteTexturePageEntries, or -1 for none).
struct EmbeddedImageDesc {
    std::string name;
    std::int32_t entry = -1;
};
void WriteEmbeddedImages(DataFileWriter& writer, const std::vector<EmbeddedImageDesc>& images,
                         const PageEntryPlaces& entries, std::uint32_t version = 1);

} // namespace qfbuild
