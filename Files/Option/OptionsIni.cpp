/*
 * Copies the runner's ini keys into g_CommandLine, g_Options and a few other globals. Settings
 * that came from the command line win for the vertex buffers, the sync method and the sleep
 * margin, while Debug and Trace replace whatever was there. A missing key leaves its setting as it
 * was.
 */
#include "Files/Option/OptionsIni.h"

#include "Files/Base/IniFile.h"

#include "Files/Extension/Extension_Chunk.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Option/Options.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Runner/CommandLine.h"

#include <cstdlib>
#include <cstring>

namespace {
// "True" is 1, "False" 0, other text 1 when it reads as a non-zero number.
bool OptionsIni_Flag(const char* text) {
    // The two words are matched with their exact case; other text goes through strtol, so "2" and
    // "-1" are true and "0" is false.
    if (std::strcmp(text, "True") == 0) return true;
    if (std::strcmp(text, "False") == 0) return false;
    return std::strtol(text, nullptr, 10) != 0;
}

// The value of a key, or null when the section or the key is missing.
const char* OptionsIni_Get(const IniFile& ini, const char* section, const char* key) {
    // The pointer looks into the ini's own string, so it holds only while that pair is unchanged.
    const IniPair* pair = ini.FindPair(section, key);
    return pair ? pair->value.c_str() : nullptr;
}
} // namespace

void Runner_ReadOptionsIni(const IniFile* ini) {
    if (!ini) return;
    // Every section is searched, so several sections can each name a library; one without the key
    // is skipped.
    for (const auto& section : ini->Sections()) {
        const char* library = OptionsIni_Get(*ini, section.first.c_str(), "PreGraphicsInitFile");
        if (!library) continue;
        const char* argument = OptionsIni_Get(*ini, section.first.c_str(), "PreGraphicsInitArg");
        Extension_PreGraphicsInit(library, argument ? argument : "");
    }
    if (const char* method = OptionsIni_Get(*ini, "Windows", "VertexBufferMethod");
        method && !g_CommandLine.vertexBufferSet) {
        // 0 sets multiVB, 1 sets neither flag and 2 sets noVB; other numbers change nothing.
        switch (std::strtol(method, nullptr, 10)) {
            case 0:
                g_CommandLine.multiVB = true, g_CommandLine.noVB = false;
                break;
            case 1:
                g_CommandLine.multiVB = false, g_CommandLine.noVB = false;
                break;
            case 2:
                g_CommandLine.multiVB = false, g_CommandLine.noVB = true;
                break;
            default:
                break;
        }
    }
    // The setting is its own guard: a manualVSync that is already true cannot be turned off here.
    if (const char* sync = OptionsIni_Get(*ini, "Windows", "AlternateSyncMethod"); sync && !g_CommandLine.manualVSync)
        g_CommandLine.manualVSync = std::strtol(sync, nullptr, 10) != 0;
    if (const char* margin = OptionsIni_Get(*ini, "Windows", "SleepMargin"); margin && !g_CommandLine.sleepMarginSet) {
        const long value = std::strtol(margin, nullptr, 10);
        g_CommandLine.sleepMargin = value < 0 ? 0 : int(value);
        g_SleepMargin = g_CommandLine.sleepMargin;
    }
    if (const char* v = OptionsIni_Get(*ini, "DEFAULT", "OrientLandscape"))
        g_Options.orientLandscape = OptionsIni_Flag(v);
    if (const char* v = OptionsIni_Get(*ini, "DEFAULT", "OrientLandscapeFlipped"))
        g_Options.orientLandscapeFlipped = OptionsIni_Flag(v);
    if (const char* v = OptionsIni_Get(*ini, "DEFAULT", "OrientPortrait"))
        g_Options.orientPortrait = OptionsIni_Flag(v);
    if (const char* v = OptionsIni_Get(*ini, "DEFAULT", "OrientPortraitFlipped"))
        g_Options.orientPortraitFlipped = OptionsIni_Flag(v);
    if (const char* debug = OptionsIni_Get(*ini, "DEFAULT", "Debug")) {
        // A value of 0 turns debug off even if something earlier turned it on; the overlay mask is
        // written only when debug goes on.
        if (std::strtol(debug, nullptr, 10) != 0) {
            g_CommandLine.debug = true;
            g_DebugOverlay.openMask = 0x40000002;
        } else {
            g_CommandLine.debug = false;
        }
    }
    if (const char* trace = OptionsIni_Get(*ini, "DEFAULT", "Trace"))
        g_CommandLine.trace = g_CoreSettings.trace = std::strtol(trace, nullptr, 10) != 0;
}
