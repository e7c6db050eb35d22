// One fuzz input: a tile grid's place, size and view, a tileset's grid and frame table, and cell
// words, as rooms and scripts hand them to tile drawing: the visible range must lie inside the
// grid, and every word must give an image tile of the tileset or nothing.
#include "Files/Room/Layer_Draw.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
template <typename T> T Take(const std::uint8_t*& p, std::size_t& left) {
    T v{};
    if (left >= sizeof v) {
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        left -= sizeof v;
    }
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* p = data;
    std::size_t left = size;
    LayerRect view{Take<float>(p, left), Take<float>(p, left), Take<float>(p, left), Take<float>(p, left)};
    const float x = Take<float>(p, left), y = Take<float>(p, left);
    const int tw = Take<std::int16_t>(p, left), th = Take<std::int16_t>(p, left);
    const int width = Take<std::int16_t>(p, left), height = Take<std::int16_t>(p, left);
    int range[4];
    if (Tilemap_VisibleRange(view, x, y, tw, th, width, height, range))
        if (range[0] < 0 || range[1] > width || range[2] < 0 || range[3] > height) __builtin_trap();

    TilesetDrawInfo t;
    t.framesPerTile = Take<std::uint8_t>(p, left);
    const int entries = Take<std::uint8_t>(p, left);
    std::vector<std::uint32_t> frames(std::size_t(entries) + 1);
    for (int k = 0; k < entries; ++k) frames[std::size_t(k)] = Take<std::uint32_t>(p, left);
    t.frames = frames.data();
    t.frameCount = entries;
    const int frame = Take<std::int8_t>(p, left);
    while (left >= 4) {
        const int image = Tileset_ImageTile(t, Take<std::uint32_t>(p, left), frame);
        if (image < 0 || image > 0x7FFFF) __builtin_trap();
    }
    return 0;
}
