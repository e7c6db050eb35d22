/*
 * Parses ini text into sections and pairs held in maps, lets them be looked up and edited, and
 * writes them back as text. The maps order entries by name, so each section and pair also carries
 * a rising number, and Serialise sorts by it to restore creation order. Edits set m_changed;
 * Serialise saves the file only when that is set and a file name is known, then clears it.
 */
#include "Files/Base/IniFile.h"

#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <vector>

namespace {
// Comment characters count as blanks, so trimming a key's end also strips a trailing '#' or ';'.
bool Ini_IsBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';';
}

struct IniCursor {
    const char* text;
    std::size_t size;
    std::size_t pos = 0;
    bool AtEnd() const { return pos >= size; }
    // Does no bounds check; callers test AtEnd first.
    char Peek() const { return text[pos]; }
    // Skips blanks; a comment character runs to the end of its line. True when a line end or a
    // comment was passed.
    bool SkipBlanks() {
        bool passedLine = false;
        while (!AtEnd() && Ini_IsBlank(Peek())) {
            if (Peek() == '#' || Peek() == ';') {
                while (!AtEnd() && Peek() != '\r' && Peek() != '\n') ++pos;
                passedLine = true;
                // The line end stays unread here and is taken by the next pass.
                continue;
            }
            if (Peek() == '\r' || Peek() == '\n') passedLine = true;
            ++pos;
        }
        return passedLine;
    }
};
} // namespace

IniFile::IniFile(const char* fileName, bool bundleOnly) {
    if (fileName) m_fileName = fileName;
    std::size_t size = 0;
    void* bytes = nullptr;
    if (!bundleOnly && LoadSave_SaveFileExists(fileName))
        bytes = LoadSave_ReadSaveFile(fileName, &size);
    else
        bytes = LoadSave_ReadBundleFile(fileName, &size);
    if (bytes) {
        Parse(static_cast<const char*>(bytes), size);
        // Parse copies what it keeps into strings, so the bytes can be freed at once.
        QF_FREE(bytes);
    }
}

IniFile::IniFile(const char* text, std::size_t size) {
    if (text) Parse(text, size);
}

// The name must not exist yet, or the old section would be renumbered. Numbers are not reused, so
// a section deleted and added again moves to the end of the written text.
IniSection& IniFile::AddSection(const std::string& name) {
    IniSection& s = m_sections[name];
    s.name = name;
    s.number = m_nextSection++;
    return s;
}

void IniFile::Parse(const char* text, std::size_t size) {
    IniCursor c{text, size};
    // 1. Byte-order mark.
    if (size >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        c.pos = 3;
    IniSection* current = nullptr;
    bool currentStored = false;
    IniSection discarded;
    auto readHeader = [&]() {
        // At "[": the name runs to the next "]".
        const std::size_t start = ++c.pos;
        while (!c.AtEnd() && c.Peek() != ']') ++c.pos;
        const std::string name(text + start, c.pos - start);
        if (!c.AtEnd()) ++c.pos;
        // A repeated section is parsed but not merged: its pairs are dropped, and the first
        // section of that name stays as it was.
        if (m_sections.count(name)) {
            discarded = IniSection{};
            current = &discarded;
            currentStored = false;
        } else {
            current = &AddSection(name);
            currentStored = true;
        }
    };
    // 2. Everything before the first "[" is ignored.
    while (!c.AtEnd() && c.Peek() != '[') ++c.pos;
    if (!c.AtEnd()) readHeader();
    // 3. Pairs and section headers to the end.
    while (!c.AtEnd()) {
        c.SkipBlanks();
        if (c.AtEnd()) break;
        if (c.Peek() == '[') {
            readHeader();
            continue;
        }
        // 4. The key runs to the next "=", across line ends.
        const std::size_t keyStart = c.pos;
        while (!c.AtEnd() && c.Peek() != '=') ++c.pos;
        // Text left at the end without a "=" is no pair and is dropped.
        if (c.AtEnd()) break;
        std::size_t keyEnd = c.pos;
        while (keyEnd > keyStart && Ini_IsBlank(text[keyEnd - 1])) --keyEnd;
        // Only the ends are trimmed. A line without "=" therefore joins the next one: "junk", a
        // line end and "a=1" give one key holding both lines, and a header in between is swallowed
        // the same way.
        const std::string key(text + keyStart, keyEnd - keyStart);
        ++c.pos;
        // 5. A line end (or comment) before the value drops the pair.
        if (c.SkipBlanks() || c.AtEnd()) continue;
        // 6. Quoted or plain value.
        std::string value;
        const char first = c.Peek();
        // Quotes keep ';', '#' and outer spaces in the value. There are no escapes: the same quote
        // character or the line end closes it, and the rest of the line is ignored, so "x;y"
        // followed by z gives x;y.
        if (first == '"' || first == '\'') {
            const std::size_t start = ++c.pos;
            while (!c.AtEnd() && c.Peek() != first && c.Peek() != '\r' && c.Peek() != '\n') ++c.pos;
            value.assign(text + start, c.pos - start);
            while (!c.AtEnd() && c.Peek() != '\r' && c.Peek() != '\n') ++c.pos;
        } else {
            // A plain value stops at a comment and loses trailing spaces and tabs: 5 ; note gives
            // 5.
            const std::size_t start = c.pos;
            while (!c.AtEnd() && c.Peek() != ';' && c.Peek() != '#' && c.Peek() != '\r' && c.Peek() != '\n') ++c.pos;
            std::size_t end = c.pos;
            while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
            value.assign(text + start, end - start);
        }
        // 7. First occurrence wins; pairs without a stored section are dropped.
        if (!current || !currentStored || current->pairs.count(key)) continue;
        IniPair& p = current->pairs[key];
        p.key = key;
        p.value = value;
        p.number = current->nextKey++;
    }
}

// Names must match exactly, including case. The pointer refers into the map and stays valid until
// that pair or its section is deleted.
const IniPair* IniFile::FindPair(const std::string& section, const std::string& key) const {
    const auto s = m_sections.find(section);
    if (s == m_sections.end()) return nullptr;
    const auto p = s->second.pairs.find(key);
    return p == s->second.pairs.end() ? nullptr : &p->second;
}

const IniSection* IniFile::FindSection(const std::string& name) const {
    const auto s = m_sections.find(name);
    return s == m_sections.end() ? nullptr : &s->second;
}

// Creates the section and the pair when they are missing. An existing pair keeps its number, and
// so its place in the written text; a null value is stored as empty text.
void IniFile::SetValue(const std::string& section, const std::string& key, const char* value) {
    auto s = m_sections.find(section);
    IniSection& sec = s == m_sections.end() ? AddSection(section) : s->second;
    auto p = sec.pairs.find(key);
    if (p == sec.pairs.end()) {
        IniPair& pair = sec.pairs[key];
        pair.key = key;
        pair.number = sec.nextKey++;
        pair.value = value ? value : "";
    } else {
        p->second.value = value ? value : "";
    }
    m_changed = true;
}

// Marks the ini as changed even when nothing was found, so the next Serialise writes the file
// anyway.
bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    m_changed = true;
    auto s = m_sections.find(section);
    return s != m_sections.end() && s->second.pairs.erase(key) > 0;
}

bool IniFile::DeleteSection(const std::string& name) {
    m_changed = true;
    return m_sections.erase(name) > 0;
}

std::string IniFile::Serialise() {
    std::vector<const IniSection*> sections;
    for (const auto& [name, s] : m_sections) sections.push_back(&s);
    std::sort(sections.begin(), sections.end(), [](auto* a, auto* b) { return a->number < b->number; });
    std::string out;
    for (const IniSection* s : sections) {
        // Line ends are CR LF whatever the source used, and comments are not written back because
        // the parser does not keep them.
        out += "[" + s->name + "]\r\n";
        std::vector<const IniPair*> pairs;
        for (const auto& [key, p] : s->pairs) pairs.push_back(&p);
        std::sort(pairs.begin(), pairs.end(), [](auto* a, auto* b) { return a->number < b->number; });
        for (const IniPair* p : pairs) out += p->key + "=\"" + p->value + "\"\r\n";
    }
    if (m_changed && !m_fileName.empty()) LoadSave_WriteSaveFile(m_fileName.c_str(), out.data(), out.size());
    // Cleared also when no file name is known, so a later call writes only after a new change.
    m_changed = false;
    return out;
}
