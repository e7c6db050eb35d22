// UILR: the UI layers, each a tree of flex panels and elements (instances, sequences, sprites,
// text items) with the flex settings of every container, laid out as the runner's reader reads
// them.
#pragma once

#include "builder/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qfbuild {

// A length: a value and its unit (0 undefined, 1 points, 2 percent, 3 auto).
struct UILengthDesc {
    float value = 0;
    std::uint32_t unit = 0;
};
// The flex settings of a layer or panel (the numbers the layout uses for its enumerations).
struct UIContainerDesc {
    std::uint32_t alignItems = 4, flexDirection = 0, wrap = 0, alignContent = 1;
    float rowGap = 0, columnGap = 0;
    UILengthDesc padding[4]; // left, right, top, bottom
    std::uint32_t justify = 0, direction = 1;
};

struct UINodeDesc {
    // 1 panel; 3 instance, 4 sequence, 5 sprite, 6 text item.
    std::uint32_t type = 5;
    std::string name;
    // Panels: sizes, limits, positions, margins and flex values; their children.
    UILengthDesc width, height, minWidth, minHeight, maxWidth, maxHeight;
    UILengthDesc position[4], margin[4]; // left, right, top, bottom
    bool clipContent = false;
    std::uint32_t positionType = 1, alignSelf = 0;
    float grow = 0, shrink = 0;
    UIContainerDesc flex;
    std::vector<UINodeDesc> children;
    // Elements: the asset (object, sequence, sprite or font), placement and look.
    std::int32_t asset = -1;
    std::int32_t instanceId = -1;
    std::int32_t creationCode = -1, preCreateCode = -1; // instances: code entries, -1 none
    std::int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1, angle = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1, imageIndex = 0; // a sequence's head position
    std::int32_t speedType = 0;
    std::string text;
    float frameWidth = -1, frameHeight = -1;
    bool wrap = false;
    std::int32_t anchor = 0;
    bool visible = true, stretchWidth = false, stretchHeight = false, tileHorizontal = false, tileVertical = false,
         keepAspect = false;
};

struct UILayerDesc {
    std::string name;
    std::uint32_t drawSpace = 1; // 1 display (GUI) space, 2 view space
    bool visible = true;
    UIContainerDesc flex;
    std::vector<UINodeDesc> children;
};

void WriteUILayers(DataFileWriter& writer, const std::vector<UILayerDesc>& layers);

} // namespace qfbuild
