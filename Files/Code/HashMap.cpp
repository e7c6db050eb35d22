// Hashes of the runner's maps.
#include "Files/Code/HashMap.h"

// Mixes the input into h four bytes at a time, folds in the leftover bytes, then scrambles the
// result; String_Hash sends a string's bytes, without the terminator, down the same path.
std::uint32_t Hash_Murmur3(const void* bytes, std::uint32_t length, std::uint32_t seed) {
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    const std::uint32_t c1 = 0xCC9E2D51u, c2 = 0x1B873593u;
    std::uint32_t h = seed;
    const std::uint32_t blocks = length / 4;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        std::uint32_t k;
        // Copied, not read through a cast pointer, because the bytes may not be aligned for a
        // 32-bit read.
        std::memcpy(&k, data + i * 4, 4);
        k *= c1;
        k = (k << 15) | (k >> 17);
        k *= c2;
        h ^= k;
        h = (h << 13) | (h >> 19);
        h = h * 5 + 0xE6546B64u;
    }
    const std::uint8_t* tail = data + blocks * 4;
    std::uint32_t k = 0;
    // With length 7, one block is done and three bytes enter at case 3 and fall through; a
    // multiple of four skips this.
    switch (length & 3) {
        case 3:
            k ^= static_cast<std::uint32_t>(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k ^= static_cast<std::uint32_t>(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = (k << 15) | (k >> 17);
            k *= c2;
            h ^= k;
    }
    h ^= length;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

std::uint32_t String_Hash(const char* text) {
    return Hash_Murmur3(text, static_cast<std::uint32_t>(std::strlen(text)), 0);
}
