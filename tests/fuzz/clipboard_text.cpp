// Fuzz target of the clipboard's cleaning: any bytes that another program leaves on the system
// clipboard come back as valid UTF-8 with no NUL, the text up to the first NUL, and cleaning the
// result again changes nothing.
#include "Host/Video/Clipboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t code = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c >> 6) != 0x2) return false;
            code = (code << 6) | (c & 0x3F);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string clean = Host::Clipboard_Clean(raw);
    if (clean.find('\0') != std::string::npos) std::abort();
    if (!ValidUtf8(clean)) std::abort();
    if (Host::Clipboard_Clean(clean) != clean) std::abort();
    // Everything after the first NUL is dropped, so the text before it cleans the same.
    const std::size_t nul = raw.find('\0');
    if (nul != std::string_view::npos && Host::Clipboard_Clean(raw.substr(0, nul)) != clean) std::abort();
    // Valid text without NUL comes back unchanged.
    if (nul == std::string_view::npos && ValidUtf8(raw) && clean != raw) std::abort();
    return 0;
}
