/*
 * Converts between UTF-8 and UTF-16 one code point at a time. The functions that read UTF-8 share
 * one decoder, which moves the index past what it read, so conversion, counting and truncation
 * agree on how malformed bytes are measured. A code point from 0x10000 up counts as two units, any
 * other, U+FFFD included, as one.
 */
#include "Host/Base/Text.h"

#include <cstdint>

namespace Host {
namespace {

// Decodes one code point at text[i]; advances i. Malformed input yields U+FFFD and one byte.
char32_t HostText_Decode(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The whole sequence must lie inside the text before its bytes are read. E2 82 at the very end
    // needs a third byte, so E2 alone becomes U+FFFD and 82 is decoded next.
    if (i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        // Only the lead byte is given up, so the byte that broke the sequence is decoded on its
        // own: C3 41 gives U+FFFD, then 'A'.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    // Overlong forms, surrogates and values past 0x10FFFF are rejected after the index has passed
    // the whole sequence: C0 80 decodes to 0, below the minimum 0x80, and gives a single U+FFFD.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

void HostText_Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8, std::size_t maxUnits) {
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = HostText_Decode(utf8, i);
        const std::size_t units = cp >= 0x10000 ? 2 : 1;
        // Stops at the first character that does not fit, even if a shorter one follows, so the
        // result stays a prefix.
        if (out.size() + units > maxUnits) break;
        if (units == 2) {
            // U+1F600 leaves v = 0xF600, which gives the pair D83D DE00.
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        HostText_Append(out, cp);
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) units += HostText_Decode(utf8, i) >= 0x10000 ? 2 : 1;
    return units;
}

std::string Utf8TruncateUnits(std::string_view utf8, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Decodes on a copy of the index, so i stays at the end of the last character that fitted.
        std::size_t next = i;
        const std::size_t u = HostText_Decode(utf8, next) >= 0x10000 ? 2 : 1;
        if (units + u > maxUnits) break;
        units += u;
        i = next;
    }
    return std::string(utf8.substr(0, i));
}

} // namespace Host
