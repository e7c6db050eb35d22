// The game header chunk (GEN8; GEN7 and GENL are read the same way in the header pass).
#pragma once

#include <cstdint>
#include <string>

// Option flags word bits of the header.
enum : std::uint32_t {
    kHeaderFlagFullScreen = 0x1,
    kHeaderFlagLinearFiltering = 0x8, // linear texture filtering by default
    kHeaderFlagKeepAspect = 0x10,
    kHeaderFlagShowCursor = 0x20,
    kHeaderFlagResizable = 0x40,
    kHeaderFlagSteam = 0x1000,
    kHeaderFlagRoamingSaveArea = 0x2000,
    kHeaderFlagBorderless = 0x4000,
    kHeaderFlagExtension = 0x10000,
};

struct GameHeaderState {
    const std::uint8_t* header = nullptr; // the chunk's data inside the image
    std::uint32_t length = 0;
    bool debuggerOff = false;
    unsigned version = 0;
    bool newLayout = false; // the CODE, FUNC and VARI layouts of version 15 and later
    std::string configName = "Default";
    std::string projectName;
    bool hasDisplayName = false;
    std::string displayName;
    std::uint32_t gameId = 0;
    std::uint8_t gameIdExtra[16] = {};
    std::int32_t width = 800; // window client size; also the game's base size
    std::int32_t height = 480;
    std::uint32_t optionFlags = 2;
    std::uint64_t featureMask = ~std::uint64_t(0);
    bool extensionFlag = false; // bit 0x10000, queried by native extensions
    float gameSpeed = 0;        // frames per second; 0 leaves the frame timer without a target
};
extern GameHeaderState g_GameHeader;

// Back to the values a game without a header has.
void GameHeader_Reset();
// The header pass's step: names, sizes and flags (Runner_ReadHeaderFields), then InitQFLFunctions.
bool Runner_ReadHeaderFields(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool Runner_HeaderStep(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// The chunk pass's part: ids, sizes and flags again, the room order and the game speed.
bool Runner_ReadHeader(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
