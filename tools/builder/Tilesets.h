// The tileset chunk (BGND) as the runner's tileset reader reads it: per tileset its name, flags,
// its texture page entry (written inside the chunk, after the entry) and its tile layout with the
// tile ids of every frame.
#pragma once

#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qfbuild {

struct TilesetDesc {
    bool present = true; // false: an empty slot (offset 0)
    std::string name;
    bool preload = false;
    bool hasPageEntry = true;
    std::int32_t entry = -1; // a TPAG entry by index; -1: the entry below, written in the chunk
    // The texture page entry: x, y, width, height on page `page` (offsets 0, crop = original = size).
    std::int16_t pageX = 0, pageY = 0, pageWidth = 0, pageHeight = 0, page = 0;
    bool hasTiles = true; // false: the tile layout marker stays below 2
    std::int32_t tileWidth = 0, tileHeight = 0;
    std::int32_t separationX = 0, separationY = 0, borderX = 0, borderY = 0;
    std::int32_t columns = 0;
    std::int32_t frameCount = 1;
    std::int32_t tileCount = 0;
    std::int32_t sprite = -1;
    std::int64_t frameLengthMicros = 0;
    // tileCount x frameCount ids; missing ones are written as the tile itself (frame 0) or 0.
    std::vector<std::uint32_t> tileIds;
};

// Tilesets that name a TPAG entry need the places the entries were written at.
void WriteTilesets(DataFileWriter& writer, const std::vector<TilesetDesc>& tilesets,
                   const PageEntryPlaces* entries = nullptr);

} // namespace qfbuild
