// Nine-slice settings: borders that cut each frame of a sprite into a 3 x 3 grid whose corners keep
// their pixel size when the frame is drawn at another size, and a tile mode for each edge and the
// centre. The settings are a collected object that scripts change through its properties (class
// "NineSlice"); a sprite keeps the object it holds alive through a pinned proxy.
#pragma once

#include "Files/Code/ZDObjectBase.h"

#include <cstdint>

class CSprite;

// Tile modes of the left, top, right and bottom edges and the centre; any other stored value
// draws as one copy.
constexpr int kNineSliceStretch = 0, kNineSliceRepeat = 1, kNineSliceMirror = 2, kNineSliceOneCopy = 3,
              kNineSliceHidden = 4;

// The geometry of the last tiled drawing, replayed while the settings, size, frame and sprite stay
// the same: positions relative to the drawing point before the origin offset, and their texture
// coordinates.
struct NineSliceTileCache {
    bool dirty = true;
    float width = 0, height = 0;
    std::int32_t sprite = -1, frame = -1;
    float originX = 0, originY = 0;
    std::int32_t capacity = 0, count = 0;
    float* positions = nullptr; // x, y pairs
    float* uvs = nullptr;       // u, v pairs
    NineSliceTileCache() = default;
    NineSliceTileCache(const NineSliceTileCache&) = delete;
    NineSliceTileCache& operator=(const NineSliceTileCache&) = delete;
    ~NineSliceTileCache();
    void AddVertex(float x, float y, float u, float v);
    // Builds since start (statistics: an unchanged drawing replays without building).
    static std::int64_t s_builds;
};

class CNineSliceData : public ZDObjectBase {
public:
    // Registered with the collector, borders 0, off, every region stretched.
    CNineSliceData();
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    // A new object with the same borders, switch and modes (its cache starts empty).
    CNineSliceData* Copy() const;
    // After a border or a tile mode changes: the next tiled drawing builds its geometry again.
    void Changed() { cache.dirty = true; }

    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = false;
    std::int32_t tileModes[5] = {0, 0, 0, 0, 0};
    NineSliceTileCache cache;
};

// What keeps a sprite's settings object alive: pinned while the sprite holds settings, it marks them
// whenever the collector marks it.
class Sprite_GCProxy : public ZDObjectBase {
public:
    explicit Sprite_GCProxy(CSprite* owner);
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    CSprite* sprite = nullptr;
};
