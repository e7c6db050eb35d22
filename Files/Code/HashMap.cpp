// Hashes of the runner's maps.
#include "Files/Code/HashMap.h"

std::uint32_t String_Hash(const char* text) {
    // MurmurHash3 x86 32-bit, seed 0.
    const auto* data = reinterpret_cast<const std::uint8_t*>(text);
    std::size_t length = std::strlen(text);
    std::uint32_t h = 0;
    const std::uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    std::size_t blocks = length / 4;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint32_t k;
        std::memcpy(&k, data + i * 4, 4);
        k *= c1;
        k = (k << 15) | (k >> 17);
        k *= c2;
        h ^= k;
        h = (h << 13) | (h >> 19);
        h = h * 5 + 0xe6546b64u;
    }
    const std::uint8_t* tail = data + blocks * 4;
    std::uint32_t k = 0;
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
    h ^= static_cast<std::uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}
