/*
 * Fills the one global language table from its chunk. A load first resets the table and checks
 * that all its words lie within the chunk, and only then reads the entry names and language
 * records, so a refused chunk leaves it empty. The table holds bare string pointers and owns no
 * text.
 */
#include "Files/Language/Language.h"

#include "Files/Code/Console.h"
#include "Files/Runner/DataFileImage.h"

LanguageTable g_Language;

void Language_Reset() {
    g_Language = LanguageTable();
}

bool Language_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    Language_Reset();
    const ChunkView view{chunk, length};
    const std::int32_t languages = view.I32(4);
    const std::int32_t entries = view.I32(8);
    if (languages <= 0 || entries <= 0) return true;
    // A record is a name, a region and one text per entry. Two languages of three entries take 12
    // + 4 * (3 + 2 * 5) = 64 bytes.
    const std::uint64_t recordWords = std::uint64_t(entries) + 2;
    // Each count alone must fit the chunk first: the product of two large counts would wrap.
    const std::uint64_t words = length / 4;
    if (std::uint64_t(entries) > words || std::uint64_t(languages) > words ||
        !view.Has(12, 4 * (std::uint64_t(entries) + std::uint64_t(languages) * recordWords))) {
        g_DebugConsole->Output("LANG: %d languages of %d entries run past the chunk (%u bytes)\n", languages, entries,
                               length);
        return false;
    }
    g_Language.entryNames.reserve(entries);
    for (std::int32_t e = 0; e < entries; ++e) g_Language.entryNames.push_back(view.String(12 + 4 * std::uint64_t(e)));
    std::uint64_t at = 12 + 4 * std::uint64_t(entries);
    g_Language.languages.reserve(languages);
    for (std::int32_t l = 0; l < languages; ++l, at += 4 * recordWords) {
        LanguageTable::Language language{view.String(at), view.String(at + 4), {}};
        language.texts.reserve(entries);
        for (std::int32_t e = 0; e < entries; ++e) language.texts.push_back(view.String(at + 8 + 4 * std::uint64_t(e)));
        g_Language.languages.push_back(std::move(language));
    }
    g_Language.current = 0;
    return true;
}
