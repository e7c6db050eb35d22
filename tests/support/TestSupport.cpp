// Shared helpers for the test programs.
#include "support/TestSupport.h"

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

} // namespace test_support
