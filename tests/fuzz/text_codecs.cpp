// The text codecs over any bytes: UTF-8 stepping, lengths and searches must stay inside the text,
// and base64 decoding inside its buffer, whatever the input holds; the two base64 decoders (the
// shared one and the buffers' and extension options') give the same bytes.
#include "Files/Extension/Extension_Chunk.h"
#include "Files/Support/Support_Text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size); // zero-terminated copy
    const char* t = text.c_str();
    const int length = Utf8_Length(t);
    int stepped = 0;
    for (const char* p = t; *p; ++stepped) Utf8_DecodeNext(p);
    if (stepped > length + static_cast<int>(size)) __builtin_trap();
    Utf8_FindLastOf(t, '/', '\\');
    Utf8_CompareNoCase(t, t);
    Utf8_CompareN(t, "abc", 3);
    Utf8_IsWhitespace(t);
    const int decoded = Base64_DecodedSize(t);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(decoded > 0 ? decoded : 0) + 4);
    Base64_Decode(t, static_cast<int>(out.size()), out.data(), true);
    const std::size_t room = size * 3 / 4 + 4;
    std::vector<std::uint8_t> shared(room + 1), other(room);
    Base64_Decode(t, static_cast<int>(shared.size()), shared.data(), true);
    const std::size_t n = Base64_Decode(t, other.data(), other.size());
    if (n > room || std::memcmp(shared.data(), other.data(), n) != 0 || shared[n] != 0) __builtin_trap();
    std::vector<char> encoded(size * 4 / 3 + 8);
    Base64_Encode(data, static_cast<int>(size), encoded.data(), static_cast<int>(encoded.size()));
    CRC32_Buffer(data, static_cast<int>(size));
    Hash_Murmur3(data, static_cast<std::uint32_t>(size), 0);
    return 0;
}
