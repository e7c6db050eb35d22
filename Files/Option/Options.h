// The options chunk (OPTN) and the settings it carries.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct OptionsSettings {
    // Reset at the start of every chunk pass.
    bool fullScreen = false; // bit 0
    bool showCursor = true;  // bit 4
    std::uint32_t windowColour = 0xFFFFFF;
    bool altEnterToggle = true; // bit 9
    bool errorDialogs = true;
    bool bit1 = false, bit3 = false, bit5 = false, bit20 = false, bit22 = false; // kept, not read
    bool freezeWhenInactive = false;                                             // bit 15
    bool errorsFatal = false;                                                    // bit 21
    std::vector<std::pair<std::string, std::string>> constants; // every constant without a meaning here

    // Bits 27 to 36 keep their values until an options chunk sets them. Their start values are
    // what an options chunk with every bit clear gives.
    bool collisionCompatibility = false; // bit 27
    bool fileAccess = false;             // bit 28
    bool arrayCopyOnWrite = false;       // bit 29
    bool jsonSetting = true;             // bit 30, inverted
    bool strictNumberParsing = true;     // bit 31, inverted
    bool methodCallerIsOther = true;     // bit 32, inverted: a bound method's caller self becomes other
    bool audioThrowOnError = true;       // bit 33, inverted
    bool instanceChangeSetting = false;  // bit 34
    bool primitiveOffsets = false;       // bit 35: when clear the primitive-drawing offsets are 0
    bool keyStateSetting = false;        // bit 36: the input step reads the cursor every frame

    // Set by the constants.
    bool drawColourSet = false;
    std::uint32_t drawColour = 0xFFFFFF; // default and current drawing colour
    int versionMajor = 0, versionMinor = 0, versionBuild = 0, versionRevision = 0;

    // Read from the options ini file; no effect on this platform.
    bool orientLandscape = true, orientLandscapeFlipped = true, orientPortrait = true, orientPortraitFlipped = true;
};
extern OptionsSettings g_Options;

// Restores the settings that every chunk pass starts from (also turns the error dialogs on again,
// undoing -noerrors). Bits 27 to 36 are left as they are.
void Options_SetDefaults();
// Reads the options chunk; false for an unsupported layout version (the chunk pass goes on).
bool Options_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
