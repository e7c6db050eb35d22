// The options ini file beside the data file ("options.ini").
#pragma once

#include <string>
#include <utility>
#include <vector>

// The sections and keys of an ini file as text: "[section]" lines and "key=value" lines.
// The reader the loader needs before the game starts; the ini built-ins have their own (files area).
struct OptionsIniFile {
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    std::vector<Section> sections;

    static bool Parse(const std::string& text, OptionsIniFile& out);
    static bool Load(const char* path, OptionsIniFile& out);     // false when the file cannot be read
    const char* Get(const char* section, const char* key) const; // null when missing
};

// Reads the ini keys that configure the runner: pre-graphics calls first, then the vertex-buffer
// method, the sync method, the sleep margin, the orientations, "Debug" and "Trace". With no ini
// file nothing is read.
void Runner_ReadOptionsIni(const OptionsIniFile* ini);
