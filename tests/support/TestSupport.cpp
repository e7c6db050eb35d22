// Shared helpers for the test programs.
#include "support/TestSupport.h"

#include <cstring>

namespace test_support {

// Returns the message after each error prefix in order of printing and then empties text, so the
// next call sees only newer output. Text without the prefix is dropped.
std::vector<std::string> TakeErrorLines(std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    const std::string prefix = "ERROR!!! :: ";
    const std::string headline = "ERROR in action number ";
    while ((at = text.find(prefix, at)) != std::string::npos) {
        at += prefix.size();
        // A reported error shows its long text: the headline, then the message up to the empty
        // line that ends the text.
        std::size_t end = std::string::npos;
        // For "ERROR in action number 1 ...:\nbad value\n\n" the result is "bad value": the start
        // moves past the first ":\n" and the end is the blank line. Without a blank line the
        // message stops at the next newline, as for a plain error.
        if (text.compare(at, headline.size(), headline) == 0) {
            const std::size_t place = text.find(":\n", at);
            if (place != std::string::npos) {
                at = place + 2;
                end = text.find("\n\n", at);
            }
        }
        if (end == std::string::npos) end = text.find('\n', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
        if (at == std::string::npos) break;
    }
    text.clear();
    return out;
}

// Any count other than one gives a marker such as "<0 errors>", so a failed comparison shows how
// many there were.
std::string TakeOneErrorLine(std::string& text) {
    const std::vector<std::string> lines = TakeErrorLines(text);
    return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " errors>";
}

// Builds a count, one offset per name, then for each name an 8-byte entry (name offset, code)
// followed by its text. Offsets count from the image's start. Names {"a", null} give 2, 12, 0,
// then the entry at 12 pointing to the text at 20. A null name keeps offset 0, but codes still
// needs an element at the index of every non-null name.
std::vector<std::uint8_t> ScriptChunkImage(const std::vector<const char*>& names,
                                           const std::vector<std::int32_t>& codes) {
    std::vector<std::uint8_t> image(4 + 4 * names.size());
    // Indexes the vector afresh on each call, so it stays valid after the image has grown and
    // moved.
    auto put = [&image](std::size_t at, std::uint32_t v) { std::memcpy(&image[at], &v, 4); };
    put(0, static_cast<std::uint32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i]) {
            put(4 + 4 * i, 0);
            continue;
        }
        const std::size_t entry = image.size();
        image.resize(entry + 8);
        const std::size_t name = image.size();
        image.insert(image.end(), names[i], names[i] + std::strlen(names[i]) + 1);
        put(4 + 4 * i, static_cast<std::uint32_t>(entry));
        put(entry, static_cast<std::uint32_t>(name));
        put(entry + 4, static_cast<std::uint32_t>(codes[i]));
    }
    return image;
}

} // namespace test_support
