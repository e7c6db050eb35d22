/*
 * Decodes the options chunk into g_Options and passes some of the results straight on to the
 * window, the drawing state, the frame timing and the value layer. Options_SetDefaults puts the
 * start values back before a chunk pass, and Options_LoadChunk then overwrites them from a 64-bit
 * word of flags, a window colour and a list of name and value strings. g_CommandLine is both read
 * and written here: it can hold full screen off, while its sleep margin gives way to a constant.
 */
#include "Files/Option/Options.h"

#include "Files/Code/Array.h"
#include "Files/Code/NumberParse.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Sprite/Draw_Shapes.h"

#include <cstdlib>
#include <cstring>

OptionsSettings g_Options;

// The draw colour and the version numbers are not touched either, so they keep what an earlier
// chunk gave them. The constants must be cleared because loading only appends to them.
void Options_SetDefaults() {
    g_Options.fullScreen = false;
    g_Options.showCursor = true;
    g_Options.windowColour = 0xFFFFFF;
    g_Options.altEnterToggle = true;
    g_Options.errorDialogs = true;
    g_CommandLine.noErrors = false;
    g_Options.bit1 = g_Options.bit3 = g_Options.bit5 = g_Options.bit20 = g_Options.bit22 = false;
    g_Options.freezeWhenInactive = false;
    g_Options.errorsFatal = false;
    g_Options.constants.clear();
}

namespace {
bool Options_Bit(std::uint64_t bits, int bit) {
    return (bits >> bit) & 1;
}

// Null text, from a constant without a value, reads as 0. Base 0 follows the prefix, so "0x10"
// gives 16, "010" gives 8 and "10" gives 10.
long long Options_ParseInteger(const char* text, int base) {
    if (!text) return 0;
    return std::strtoll(text, nullptr, base);
}
} // namespace

bool Options_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    const ChunkView view{chunk, length};
    // The first word is tested as a signed number, so only one with its top bit set goes on.
    if (!view.Has(0, 4) || view.I32(0) >= 0) return true; // not the current layout: nothing applied
    if (view.U32(4) != 2) return false;
    if (!view.Has(8, 8)) return false;

    const std::uint64_t bits = view.U64(8);
    g_Options.fullScreen = Options_Bit(bits, 0) && !g_CommandLine.inAWindow;
    g_Options.bit1 = Options_Bit(bits, 1);
    g_Options.bit3 = Options_Bit(bits, 3);
    g_Options.showCursor = Options_Bit(bits, 4);
    g_Options.bit5 = Options_Bit(bits, 5);
    g_Options.altEnterToggle = Options_Bit(bits, 9);
    g_Options.freezeWhenInactive = Options_Bit(bits, 15);
    g_Options.bit20 = Options_Bit(bits, 20);
    g_Options.errorsFatal = Options_Bit(bits, 21);
    g_Options.bit22 = Options_Bit(bits, 22);
    g_Options.collisionCompatibility = Options_Bit(bits, 27);
    g_Options.fileAccess = Options_Bit(bits, 28) && !g_CoreSettings.wallpaper;
    g_Options.arrayCopyOnWrite = Options_Bit(bits, 29);
    // Bits 30 to 33 are stored inverted: a clear bit turns the setting on, so a word of 0 gives
    // true for these four.
    g_Options.jsonSetting = !Options_Bit(bits, 30);
    g_Options.strictNumberParsing = !Options_Bit(bits, 31);
    g_Options.methodCallerIsOther = !Options_Bit(bits, 32);
    g_Options.audioThrowOnError = !Options_Bit(bits, 33);
    g_Options.instanceChangeSetting = Options_Bit(bits, 34);
    g_Options.primitiveOffsets = Options_Bit(bits, 35);
    if (!g_Options.primitiveOffsets) g_DrawPixelOffsetX = g_DrawPixelOffsetY = 0.0f;
    g_Options.keyStateSetting = Options_Bit(bits, 36);
    // The two settings of the value layer take effect for the whole run from here.
    g_ArrayCopyOnWrite = g_Options.arrayCopyOnWrite;
    g_StringParseStrict = g_Options.strictNumberParsing;

    if (view.Has(20, 4)) {
        g_Options.windowColour = view.U32(20);
        Window_SetColour(g_Options.windowColour);
    }

    // The constants: a count whose pairs run past the chunk reads only the pairs inside it.
    std::uint64_t count = view.U32(60);
    // With length 100 and a count of 10 the pairs would end at 144, so count becomes (100 - 64) /
    // 8 = 4. The 64-bit count keeps count * 8 from wrapping, and Has(64, 0) guards the unsigned
    // length - 64.
    if (!view.Has(64, count * 8)) count = view.Has(64, 0) ? (length - 64) / 8 : 0;
    // Two rounds over the same list: the first applies the sleep margin and the draw colour, the
    // second everything else. Among duplicates the later entry wins, except in constants, where
    // both are kept.
    for (int round = 0; round < 2; ++round) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const char* name = view.String(64 + i * 8);
            const char* value = view.String(68 + i * 8);
            if (!name) continue;
            const bool special = std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0;
            if (round == 0) {
                if (std::strcmp(name, "@@SleepMargin") == 0) {
                    // Overrides -sleepmargin and the ini file.
                    g_CommandLine.sleepMargin = int(Options_ParseInteger(value, 10));
                    g_SleepMargin = g_CommandLine.sleepMargin;
                } else if (std::strcmp(name, "@@DrawColour") == 0) {
                    g_Options.drawColour = std::uint32_t(Options_ParseInteger(value, 0));
                    g_Options.drawColourSet = true;
                    Draw_SetDefaultColour(g_Options.drawColour);
                    Draw_SetColour(g_Options.drawColour);
                }
                continue;
            }
            if (special) continue;
            if (std::strcmp(name, "@@VersionMajor") == 0) {
                g_Options.versionMajor = int(Options_ParseInteger(value, 10));
            } else if (std::strcmp(name, "@@VersionMinor") == 0) {
                g_Options.versionMinor = int(Options_ParseInteger(value, 10));
            } else if (std::strcmp(name, "@@VersionBuild") == 0) {
                g_Options.versionBuild = int(Options_ParseInteger(value, 10));
            } else if (std::strcmp(name, "@@VersionRevision") == 0) {
                g_Options.versionRevision = int(Options_ParseInteger(value, 10));
            } else {
                g_Options.constants.emplace_back(name, value ? value : "");
            }
        }
    }
    return true;
}
