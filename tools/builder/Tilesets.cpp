/*
 * Writes one record per present tileset, with the page entry's offset ahead of the tile layout.
 * That offset is filled in last, either with a place in another chunk or with an entry appended
 * after the layout.
 */
#include "builder/Tilesets.h"

#include <stdexcept>

namespace qfbuild {

void WriteTilesets(DataFileWriter& writer, const std::vector<TilesetDesc>& tilesets, const PageEntryPlaces* entries) {
    Chunk& c = writer.Add("BGND");
    const std::vector<std::size_t> slots = c.List(tilesets.size());
    for (std::size_t i = 0; i < tilesets.size(); ++i) {
        const TilesetDesc& t = tilesets[i];
        if (!t.present) continue;
        c.BindHere(slots[i]);
        c.String(t.name);
        c.U32(0);
        c.U32(0);
        c.U32(t.preload ? 1 : 0);
        const std::size_t entryField = c.Offset();
        c.I32(t.hasTiles ? 2 : 0);
        if (t.hasTiles) {
            for (std::int32_t v : {t.tileWidth, t.tileHeight, t.separationX, t.separationY, t.borderX, t.borderY,
                                   t.columns, t.frameCount, t.tileCount, t.sprite})
                c.I32(v);
            c.U64(std::uint64_t(t.frameLengthMicros));
            // Negative counts become 0 before the multiplication. The loop therefore runs only
            // with a frameCount of at least 1, which keeps the division below defined.
            const std::size_t ids = std::size_t(std::max(t.tileCount, 0)) * std::size_t(std::max(t.frameCount, 0));
            for (std::size_t k = 0; k < ids; ++k) {
                // The ids run tile by tile, frames together: with 3 frames, k = 6 is frame 0 of
                // tile 2 and falls back to 2, while k = 7 falls back to 0.
                const std::uint32_t fallback = k % std::size_t(t.frameCount) == 0 ? std::uint32_t(k / t.frameCount) : 0;
                c.U32(k < t.tileIds.size() ? t.tileIds[k] : fallback);
            }
        }
        // An index takes precedence over the inline entry, even when hasPageEntry is set.
        if (t.entry >= 0) {
            if (!entries || !entries->chunk || std::size_t(t.entry) >= entries->positions.size())
                throw std::invalid_argument("tileset \"" + t.name + "\" names no page entry");
            c.Bind(entryField, *entries->chunk, entries->positions[std::size_t(t.entry)]);
        } else if (t.hasPageEntry) {
            c.BindHere(entryField);
            for (std::int16_t v : {t.pageX, t.pageY, t.pageWidth, t.pageHeight, std::int16_t(0), std::int16_t(0),
                                   t.pageWidth, t.pageHeight, t.pageWidth, t.pageHeight, t.page})
                c.I16(v);
            c.Align();
        }
    }
}

} // namespace qfbuild
