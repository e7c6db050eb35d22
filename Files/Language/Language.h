// The language chunk (LANG): entry names and, per language, its name, region and texts.
#pragma once

#include <cstdint>
#include <vector>

struct LanguageTable {
    struct Language {
        const char* name;
        const char* region;
        std::vector<const char*> texts; // one per entry; null where the file holds none
    };
    std::vector<const char*> entryNames;
    std::vector<Language> languages;
    int current = -1; // 0 after a load with languages and entries, else -1
};
extern LanguageTable g_Language;

// Reads the language chunk; false when the tables would run past the chunk (then they stay empty).
bool Language_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
void Language_Reset();
