#include "Files/Option/OptionsIni.h"

#include "Files/Extension/Extension_Chunk.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Option/Options.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Runner/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::string OptionsIni_Trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return text.substr(begin, end - begin);
}

// "True" is 1, "False" 0, other text 1 when it reads as a non-zero number.
bool OptionsIni_Flag(const char* text) {
    if (std::strcmp(text, "True") == 0) return true;
    if (std::strcmp(text, "False") == 0) return false;
    return std::strtol(text, nullptr, 10) != 0;
}
} // namespace

bool OptionsIniFile::Parse(const std::string& text, OptionsIniFile& out) {
    out.sections.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        const std::string line = OptionsIni_Trim(text.substr(start, stop - start));
        start = stop + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            out.sections.push_back(
                {OptionsIni_Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || out.sections.empty()) continue;
        out.sections.back().keys.emplace_back(OptionsIni_Trim(line.substr(0, equals)),
                                              OptionsIni_Trim(line.substr(equals + 1)));
    }
    return true;
}

bool OptionsIniFile::Load(const char* path, OptionsIniFile& out) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    std::string text;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return Parse(text, out);
}

const char* OptionsIniFile::Get(const char* section, const char* key) const {
    for (const Section& s : sections) {
        if (s.name != section) continue;
        for (const auto& entry : s.keys)
            if (entry.first == key) return entry.second.c_str();
    }
    return nullptr;
}

void Runner_ReadOptionsIni(const OptionsIniFile* ini) {
    if (!ini) return;
    for (const OptionsIniFile::Section& section : ini->sections) {
        const char* library = ini->Get(section.name.c_str(), "PreGraphicsInitFile");
        if (!library) continue;
        const char* argument = ini->Get(section.name.c_str(), "PreGraphicsInitArg");
        Extension_PreGraphicsInit(library, argument ? argument : "");
    }
    if (const char* method = ini->Get("Windows", "VertexBufferMethod"); method && !g_CommandLine.vertexBufferSet) {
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
    if (const char* sync = ini->Get("Windows", "AlternateSyncMethod"); sync && !g_CommandLine.manualVSync)
        g_CommandLine.manualVSync = std::strtol(sync, nullptr, 10) != 0;
    if (const char* margin = ini->Get("Windows", "SleepMargin"); margin && !g_CommandLine.sleepMarginSet) {
        const long value = std::strtol(margin, nullptr, 10);
        g_CommandLine.sleepMargin = value < 0 ? 0 : int(value);
        g_SleepMargin = g_CommandLine.sleepMargin;
    }
    if (const char* v = ini->Get("DEFAULT", "OrientLandscape")) g_Options.orientLandscape = OptionsIni_Flag(v);
    if (const char* v = ini->Get("DEFAULT", "OrientLandscapeFlipped"))
        g_Options.orientLandscapeFlipped = OptionsIni_Flag(v);
    if (const char* v = ini->Get("DEFAULT", "OrientPortrait")) g_Options.orientPortrait = OptionsIni_Flag(v);
    if (const char* v = ini->Get("DEFAULT", "OrientPortraitFlipped"))
        g_Options.orientPortraitFlipped = OptionsIni_Flag(v);
    if (const char* debug = ini->Get("DEFAULT", "Debug")) {
        if (std::strtol(debug, nullptr, 10) != 0) {
            g_CommandLine.debug = true;
            g_CommandLine.debugOverlayMask = 0x40000002;
        } else {
            g_CommandLine.debug = false;
        }
    }
    if (const char* trace = ini->Get("DEFAULT", "Trace"))
        g_CommandLine.trace = g_CoreSettings.trace = std::strtol(trace, nullptr, 10) != 0;
}
