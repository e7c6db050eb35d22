// The layer records of a room entry in the data file, as the room reader reads them and the data
// file builder writes them: the layer types, and the byte offsets of every field from the start
// of its record. Numbers are little-endian; a string or list field holds a file offset (0: none);
// a list is a 32-bit count followed by that many entry offsets.
#pragma once

#include <cstdint>

namespace LayerRecord {

// The type field of a layer record; any other value gives a layer without elements.
enum Type : std::int32_t {
    kTypeBackground = 1,
    kTypeInstances = 2,
    kTypeAssets = 3,
    kTypeTilemap = 4,
    kTypeEffect = 6,
};

// The layer list of a room entry: a count, then the offsets of the layer records.
constexpr std::uint32_t kListCount = 0;
constexpr std::uint32_t kListEntries = 4;

// The layer record head; the effect parameters follow it, then the type data.
constexpr std::uint32_t kName = 0;
constexpr std::uint32_t kId = 4;
constexpr std::uint32_t kType = 8;
constexpr std::uint32_t kDepth = 12;
constexpr std::uint32_t kXOffset = 16;
constexpr std::uint32_t kYOffset = 20;
constexpr std::uint32_t kHSpeed = 24;
constexpr std::uint32_t kVSpeed = 28;
constexpr std::uint32_t kVisible = 32;
constexpr std::uint32_t kEffectEnabled = 36;
constexpr std::uint32_t kEffectType = 40; // string; 0: no effect info, the parameters are not read
constexpr std::uint32_t kEffectParamCount = 44;
constexpr std::uint32_t kHeadSize = 48;

// One effect parameter.
namespace EffectParam {
constexpr std::uint32_t kKind = 0; // 0 number, 1 colour, 2 text
constexpr std::uint32_t kName = 4;
constexpr std::uint32_t kValue = 8;
constexpr std::uint32_t kSize = 12;
enum Kind : std::uint32_t { kNumber = 0, kColour = 1, kText = 2 };
} // namespace EffectParam

// Type data of a background layer.
namespace Background {
constexpr std::uint32_t kVisible = 0;
constexpr std::uint32_t kForeground = 4;
constexpr std::uint32_t kSprite = 8;
constexpr std::uint32_t kHTiled = 12;
constexpr std::uint32_t kVTiled = 16;
constexpr std::uint32_t kStretch = 20;
constexpr std::uint32_t kColour = 24; // low 24 bits the blend colour, top byte the alpha x 255
constexpr std::uint32_t kImageIndex = 28;
constexpr std::uint32_t kImageSpeed = 32;
constexpr std::uint32_t kSpeedType = 36;
constexpr std::uint32_t kSize = 40;
} // namespace Background

// Type data of an instances layer: a count, then that many instance ids.
namespace Instances {
constexpr std::uint32_t kCount = 0;
constexpr std::uint32_t kIds = 4;
} // namespace Instances

// Type data of an assets layer: five list offsets, one per kind of entry.
namespace Assets {
enum ListSlot : std::uint32_t { kTiles = 0, kSprites = 1, kSequences = 2, kParticleSystems = 3, kTexts = 4 };
constexpr std::uint32_t kListCount = 5;
constexpr std::uint32_t kSize = 4 * kListCount;
} // namespace Assets

// A tile entry of an assets layer.
namespace Tile {
constexpr std::uint32_t kX = 0;
constexpr std::uint32_t kY = 4;
constexpr std::uint32_t kSprite = 8;
constexpr std::uint32_t kSourceLeft = 12;
constexpr std::uint32_t kSourceTop = 16;
constexpr std::uint32_t kWidth = 20;
constexpr std::uint32_t kHeight = 24;
constexpr std::uint32_t kUnread = 28; // two words nobody reads
constexpr std::uint32_t kXScale = 36;
constexpr std::uint32_t kYScale = 40;
constexpr std::uint32_t kColour = 44;
constexpr std::uint32_t kSize = 48;
} // namespace Tile

// A sprite or a sequence entry of an assets layer: one layout, the asset-specific fields differ.
namespace Placed {
constexpr std::uint32_t kName = 0;
constexpr std::uint32_t kAsset = 4; // sprite or sequence index
constexpr std::uint32_t kX = 8;
constexpr std::uint32_t kY = 12;
constexpr std::uint32_t kXScale = 16;
constexpr std::uint32_t kYScale = 20;
constexpr std::uint32_t kColour = 24;
constexpr std::uint32_t kSpeed = 28; // image speed, or the sequence's speed scale
constexpr std::uint32_t kSpeedType = 32;
constexpr std::uint32_t kPosition = 36; // image index, or the sequence's head position
constexpr std::uint32_t kAngle = 40;
constexpr std::uint32_t kSize = 44;
} // namespace Placed

// A particle system entry of an assets layer.
namespace ParticleSystem {
constexpr std::uint32_t kName = 0;
constexpr std::uint32_t kInstance = 4;
constexpr std::uint32_t kAsset = 8;
constexpr std::uint32_t kX = 12;
constexpr std::uint32_t kY = 16;
constexpr std::uint32_t kXScale = 20;
constexpr std::uint32_t kYScale = 24;
constexpr std::uint32_t kColour = 28;
constexpr std::uint32_t kAngle = 32;
constexpr std::uint32_t kSize = 36;
} // namespace ParticleSystem

// A text item entry of an assets layer.
namespace Text {
constexpr std::uint32_t kName = 0;
constexpr std::uint32_t kX = 4;
constexpr std::uint32_t kY = 8;
constexpr std::uint32_t kFont = 12;
constexpr std::uint32_t kXScale = 16;
constexpr std::uint32_t kYScale = 20;
constexpr std::uint32_t kAngle = 24;
constexpr std::uint32_t kColour = 28;
constexpr std::uint32_t kXOrigin = 32;
constexpr std::uint32_t kYOrigin = 36;
constexpr std::uint32_t kText = 40;
constexpr std::uint32_t kAlignment = 44;
constexpr std::uint32_t kCharSpacing = 48;
constexpr std::uint32_t kLineSpacing = 52;
constexpr std::uint32_t kParagraphSpacing = 56;
constexpr std::uint32_t kFrameWidth = 60;
constexpr std::uint32_t kFrameHeight = 64;
constexpr std::uint32_t kWrap = 68;
constexpr std::uint32_t kWrapMode = 72;
constexpr std::uint32_t kOrigin = 76;
constexpr std::uint32_t kSize = 80;
} // namespace Text

// Type data of a tilemap layer; the run-length packed tile words follow the head.
namespace Tilemap {
constexpr std::uint32_t kTileset = 0; // negative: no element
constexpr std::uint32_t kWidth = 4;
constexpr std::uint32_t kHeight = 8;
constexpr std::uint32_t kTiles = 12;
} // namespace Tilemap

// The run-length packed tile words: a control byte with this bit set repeats the one word that
// follows ((byte & kRunLength) + 1) times; otherwise (byte & kRunLength) literal words follow.
constexpr std::uint8_t kTileRepeat = 0x80;
constexpr std::uint8_t kTileRunLength = 0x7F;

} // namespace LayerRecord
