// ROOM: the room entries with their views, placed instances, creation order and layer records,
// laid out as the runner's reader reads them.
#pragma once

#include "builder/DataFileWriter.h"
#include "Files/Room/Layer_Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qfbuild {

struct RoomInstanceDesc {
    std::int32_t x = 0, y = 0;
    std::int32_t object = -1;
    std::int32_t id = 0;
    std::int32_t creationCode = -1; // code row, -1 none
    float xscale = 1, yscale = 1;
    float imageSpeed = 1;
    std::int32_t imageIndex = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    float angle = 0;
    std::int32_t preCreateCode = -1;
};

struct RoomViewDesc {
    bool visible = false;
    std::int32_t viewX = 0, viewY = 0, viewW = 640, viewH = 480;
    std::int32_t portX = 0, portY = 0, portW = 640, portH = 480;
    std::int32_t borderH = 32, borderV = 32;
    std::int32_t speedH = -1, speedV = -1;
    std::int32_t follow = -1;
};

struct LayerEffectParamDesc {
    std::uint32_t type = LayerRecord::EffectParam::kNumber;
    std::string name;
    std::string value;
};

struct LayerAssetSpriteDesc {
    std::string name;
    std::int32_t sprite = -1;
    std::int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    std::uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1;
    std::int32_t speedType = 0;
    float imageIndex = 0;
    float angle = 0;
};

// A particle system on an assets layer.
struct LayerAssetParticleDesc {
    std::string name;
    std::int32_t instance = -1, asset = -1;
    std::int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    std::uint32_t colour = 0xFFFFFFFF;
    float angle = 0;
};

// A text item on an assets layer.
struct LayerAssetTextDesc {
    std::string name;
    std::int32_t x = 0, y = 0;
    std::int32_t font = -1;
    float xscale = 1, yscale = 1, angle = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    float xorigin = 0, yorigin = 0;
    std::string text;
    std::uint32_t alignment = 0;
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
    float frameWidth = -1, frameHeight = -1;
    bool wrap = false;
    std::int32_t wrapMode = 0, origin = 0;
};

struct LayerAssetTileDesc {
    std::int32_t x = 0, y = 0;
    std::int32_t sprite = -1;
    std::int32_t sourceLeft = 0, sourceTop = 0;
    std::int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    std::uint32_t colour = 0xFFFFFFFF;
};

struct LayerDesc {
    std::string name;
    std::int32_t id = 0;
    std::int32_t type = LayerRecord::kTypeInstances;
    std::int32_t depth = 0;
    float xoffset = 0, yoffset = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    bool effectEnabled = true;
    std::string effectType; // empty: no effect info
    std::vector<LayerEffectParamDesc> effectParams;
    // Type 2.
    std::vector<std::int32_t> instances;
    // Type 1.
    bool bgVisible = true, bgForeground = false;
    std::int32_t bgSprite = -1;
    bool bgHTiled = false, bgVTiled = false, bgStretch = false;
    std::uint32_t bgColour = 0xFFFFFFFF;
    float bgImageIndex = 0, bgImageSpeed = 0;
    std::int32_t bgSpeedType = 0;
    // Type 3.
    std::vector<LayerAssetTileDesc> tiles;
    std::vector<LayerAssetSpriteDesc> sprites;
    // Sequences share the sprite layout: sprite is the sequence, imageSpeed its speed scale and
    // imageIndex its head position.
    std::vector<LayerAssetSpriteDesc> sequences;
    std::vector<LayerAssetParticleDesc> particleSystems;
    std::vector<LayerAssetTextDesc> texts;
    // Type 4: the tile words, packed by the writer.
    std::int32_t tileset = -1;
    std::int32_t tilemapWidth = 0, tilemapHeight = 0;
    std::vector<std::uint32_t> tileWords;
};

struct RoomDesc {
    bool present = true; // false: an empty slot (offset 0)
    std::string name;
    std::string caption;
    std::int32_t width = 640, height = 480;
    std::int32_t speed = 60;
    bool persistent = false;
    std::int32_t creationCode = -1; // code row, -1 none
    bool viewsEnabled = false;
    bool clearViewBackgrounds = false;
    bool clearDisplay = true;
    std::int16_t layoutVersion = 4;
    std::vector<RoomViewDesc> views; // padded to eight
    std::vector<RoomInstanceDesc> instances;
    std::vector<std::int32_t> creationOrder; // empty: the records' order
    bool usesPhysics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    std::vector<LayerDesc> layers;
};

// Packs tile words as the runner decodes them: runs of equal words, literal runs otherwise.
std::vector<std::uint8_t> PackTileWords(const std::vector<std::uint32_t>& words);

void WriteRooms(DataFileWriter& writer, const std::vector<RoomDesc>& rooms);

} // namespace qfbuild
