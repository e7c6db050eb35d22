// Numbering codes fed arbitrary text (as a course from the library brings it): the expansion ends,
// keeps every character outside the codes it expands, and leaves a text without "<" alone.
#include "app/courses/Courses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const double n = data[0] % 40;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string all = app::courses::ExpandCodes(text, n, false);
    const std::string first = app::courses::ExpandCodes(text, n, true);
    if (text.find('<') == std::string::npos && (all != text || first != text)) std::abort();
    for (const char* style : {"n", "A", "a", "I", "i"}) {
        const std::string value = app::courses::Sequential(style, static_cast<double>(size) - 100);
        if (value.size() > 20) std::abort();
    }
    return 0;
}
