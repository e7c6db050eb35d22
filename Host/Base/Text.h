// UTF-8 <-> UTF-16 conversion. "UTF-16" lengths are always counted in char16_t units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Host {

constexpr std::size_t kNoUnitLimit = static_cast<std::size_t>(-1);

// Converts UTF-8 to UTF-16, keeping at most maxUnits units; a surrogate pair is never split.
// Malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8, std::size_t maxUnits = kNoUnitLimit);
// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// The number of UTF-16 units the UTF-8 text converts to.
std::size_t Utf16Length(std::string_view utf8);
// The longest prefix of the UTF-8 text that fits in maxUnits UTF-16 units, cut at a character
// boundary.
std::string Utf8TruncateUnits(std::string_view utf8, std::size_t maxUnits);

} // namespace Host
