// Ini files: sections in square brackets and key = value lines; the parser, the in-memory model
// (sections and keys kept in creation order for writing) and the writer.
#pragma once

#include <cstddef>
#include <map>
#include <string>

struct IniPair {
    std::string key, value;
    int number = 0;
};

struct IniSection {
    std::string name;
    int number = 0;
    int nextKey = 0;
    std::map<std::string, IniPair> pairs;
};

class IniFile {
public:
    // Reads the named file (save area first unless bundleOnly, else the bundle); a missing file
    // gives an ini with no sections.
    IniFile(const char* fileName, bool bundleOnly);
    // An ini without a file name, parsed from the text.
    explicit IniFile(const char* text, std::size_t size);

    const IniPair* FindPair(const std::string& section, const std::string& key) const;
    const IniSection* FindSection(const std::string& name) const;
    // Every section, by name.
    const std::map<std::string, IniSection>& Sections() const { return m_sections; }
    void SetValue(const std::string& section, const std::string& key, const char* value);
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& name);
    // The written form; also written to the save area when changed and named.
    std::string Serialise();
    void MarkChanged() { m_changed = true; }
    bool HasName() const { return !m_fileName.empty(); }

private:
    void Parse(const char* text, std::size_t size);
    IniSection& AddSection(const std::string& name);

    std::string m_fileName;
    std::map<std::string, IniSection> m_sections;
    int m_nextSection = 0;
    bool m_changed = false;
};
