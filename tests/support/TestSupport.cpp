// Shared helpers for the test programs.
#include "support/TestSupport.h"

#include <cstring>

namespace test_support {

std::vector<std::string> TakeErrorLines(std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    const std::string prefix = "ERROR!!! :: ";
    while ((at = text.find(prefix, at)) != std::string::npos) {
        std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at + prefix.size(), end - at - prefix.size()));
        at = end;
    }
    text.clear();
    return out;
}

std::string TakeOneErrorLine(std::string& text) {
    const std::vector<std::string> lines = TakeErrorLines(text);
    return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " errors>";
}

std::vector<std::uint8_t> ScriptChunkImage(const std::vector<const char*>& names,
                                           const std::vector<std::int32_t>& codes) {
    std::vector<std::uint8_t> image(4 + 4 * names.size());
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
